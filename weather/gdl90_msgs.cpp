// GDL 90 messages: the handlers of the received messages (own-ship report,
// traffic report, and those accepted and ignored) and the own-ship message
// 251 sent back to the receiver five times a second.
#include <sys/time.h>

#include <bit>
#include <cstring>
#include <ctime>

#include "core/chars.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "grl2/drawtext.h"
#include "records/flightdata.h"
#include "weather/gdl90.h"
#include "weather/traffic.h"

uint32_t G_gdl90ShortReports = 0;
static_assert(std::endian::native == std::endian::little, "message 251 is sent as laid out in memory");

namespace {
// Frame bytes: flag, identifier, payload, CRC (2), flag.
constexpr int32_t kFrameOverhead = 5;
constexpr int32_t kCallsignByte = 20;

void SystemClock(int64_t* seconds, int32_t* microseconds) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    *seconds = tv.tv_sec;
    *microseconds = static_cast<int32_t>(tv.tv_usec);
}
UtcClockFn g_utcClock = SystemClock;
}  // namespace

void GDL90_Ignore(uint8_t*, int32_t) {}

void GDL90_Ownship(uint8_t*, int32_t) {
    // The pressure altitude truncated. Without valid air data, or with an
    // altitude GDL 90 cannot carry (not a number, or outside -1000 to 101350
    // ft, its 12-bit code in 25-ft steps), the altitude is marked invalid as
    // GDL 90 marks it, never taken as some plausible number of feet.
    const float alt = G_FlightData.airPressAlt;
    const bool carried = alt >= static_cast<float>(kAdsbOwnAltLowest) && alt <= static_cast<float>(kAdsbOwnAltHighest);
    G_adsbLink.ownAlt = G_FlightData.airValid != 0 && carried ? static_cast<int32_t>(alt) : kAdsbNoOwnAlt;
    G_adsbLink.ownLat = G_FlightData.lat;
    G_adsbLink.ownLon = G_FlightData.lon;
    G_trafficAdsb.time = GetNowTicks();
    G_trafficAdsb.status1 = 4;
    G_trafficAdsb.status2 = 1;
}

void GDL90_Traffic(uint8_t* frame, int32_t length) {
    if (frame == nullptr || (frame[2] & 0x0F) == 4) return;
    // A report shorter than its 27 bytes would be read past its end.
    if (length - kFrameOverhead < kAdsbReportBytes) {
        if (++G_gdl90ShortReports <= 9) SysLog("ADSB Short Traffic Report %d\n", static_cast<int>(length));
        return;
    }
    G_trafficAdsb.time = GetNowTicks();
    if (IsAlphaNum(frame[kCallsignByte]))
        TrimTrailingSpace(reinterpret_cast<char*>(frame + kCallsignByte), length - kCallsignByte);
    ADSB_UpdateTarget(frame + 2);
    MODULE_CFG& m = G_modules[MOD_TRAFFIC];
    if (!(m.netState == 1 && m.netMode == NET_TXD && m.tick[4] == 1)) {
        m.netState = 1;
        m.netMode = NET_TXD;
        m.tick[4] = 1;
        SysLog("INFO: ADS-B TRAFFIC Data Recvd switching source to SERIAL\n");
    }
}

// ---- output --------------------------------------------------------------------

void UtcClockSet(UtcClockFn clock) { g_utcClock = clock != nullptr ? clock : SystemClock; }

float UtcSecondsOfDay() {
    int64_t seconds = 0;
    int32_t micro = 0;
    g_utcClock(&seconds, &micro);
    const time_t t = static_cast<time_t>(seconds);
    tm cal{};
    gmtime_r(&t, &cal);
    const int64_t midnight = seconds - (cal.tm_hour * 3600 + cal.tm_min * 60 + cal.tm_sec);
    return static_cast<float>(static_cast<double>(seconds - midnight) + micro * 1e-6);
}

GDL90_OWNSHIP_251 GDL90_BuildOwnship() {
    GDL90_OWNSHIP_251 m{};
    constexpr double kUnit = 1.0 / 262144.0;
    m.reserved0 = G_adsbLink.ownReserved;
    m.lat = G_adsbLink.ownLat * kUnit;
    m.lon = G_adsbLink.ownLon * kUnit;
    m.altitude = G_adsbLink.ownAlt;
    m.utcSeconds = UtcSecondsOfDay();
    m.speed = G_FlightData.gpsSpeed * 0.5144445f;
    m.track = G_FlightData.gpsTrack;
    return m;
}

void GDL90_SendOwnship(int32_t port) {
    const GDL90_OWNSHIP_251 m = GDL90_BuildOwnship();
    uint8_t payload[sizeof m];
    std::memcpy(payload, &m, sizeof m);  // the board and the PC are little-endian
    GDL90_WriteFrame(port, kGdl90OwnshipId, payload, sizeof payload);
}

void GDL90_PeriodicOutput(int32_t port) {
    if (GDL90_Heard()) GDL90_SendOwnship(port);
}

void GDL90_SendAltitude(int32_t port, int32_t feet) {
    const uint32_t tens = static_cast<uint32_t>(feet / 10);
    const uint8_t payload[4] = {static_cast<uint8_t>(tens >> 24), static_cast<uint8_t>(tens >> 16),
                                static_cast<uint8_t>(tens >> 8), static_cast<uint8_t>(tens)};
    GDL90_WriteFrame(port, kGdl90AltitudeId, payload, 4);
}
