// TIS traffic link: the DLE frame finder on a port's receive ring, the parser
// (stuffing, checksum, source switch) and the decoder of the traffic message
// into G_trafficTis; a request and a test-target generator for the bench.
#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "core/geodesy.h"
#include "core/netlink.h"
#include "core/log_sites.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "records/flightdata.h"
#include "weather/tis.h"
#include "weather/traffic.h"

uint32_t G_tisResyncCount = 0;

namespace {
constexpr int kMask = kSerialRingSize - 1;
constexpr uint8_t kFrameIds[] = {0x35, 0x36, 0x06, 0x22, 0x4B, 0x8C};

struct TisFramer {
    int32_t hunting = 1;
    int32_t skipped = 0;
};
TisFramer g_framer[kSerialPortCount];

bool StartsFrame(uint8_t b) {
    for (uint8_t id : kFrameIds)
        if (b == id) return true;
    return false;
}

int32_t Wrap(int32_t i) { return i & kMask; }

bool MapGpsValid() {
    const int32_t src = G_Nav.mapSrc;
    if (src < 0 || src > 4) return false;
    return (NavSource(src)->gpsFlags & 1u) != 0;
}
}  // namespace

void ResetTisState() {
    for (TisFramer& f : g_framer) f = TisFramer{};
    G_tisResyncCount = 0;
}

void TIS_FindFrame(int32_t port) {
    if (port < 0 || port >= kSerialPortCount) return;
    SERIAL_RX_BUF& s = G_SerialRx[port];
    TisFramer& f = g_framer[port];
    if (s.rP < 0 || s.rP >= kSerialRingSize) s.rP = 0;
    const int32_t end = Wrap(s.wP);
    while (s.rP != end) {
        const int32_t i = s.rP;
        const uint8_t c0 = s.ring[i], c1 = s.ring[Wrap(i - 1)], c2 = s.ring[Wrap(i - 2)];
        if (f.hunting != 0) {
            if (c1 == kTisDle && StartsFrame(c0)) {
                if (f.skipped > 1 && ++G_tisResyncCount <= 9) {
                    char when[32];
                    SysLog("Port:%d, %d tossed for resync readPtr:%d, bomPtr:%d @%s\n", static_cast<int>(port),
                           static_cast<int>(Wrap(i - s.eom)), static_cast<int>(i), static_cast<int>(s.bom),
                           GetTimeStringBuf(4, when, sizeof when));
                }
                s.bom = s.eom = Wrap(i - 1);
                f.hunting = 0;
                f.skipped = 0;
            } else {
                ++f.skipped;
            }
        } else if (c2 == kTisDle && c1 == kTisEtx && c0 == kTisDle) {
            // The next frame begins: this one ends at the ETX.
            s.rP = Wrap(i - 1);
            s.eom = s.rP;
            const SerialParseFn parse = G_Serial[port].fpMsgParse;
            if (parse != nullptr) {
                const int32_t length = SerialCopyMsg(&s);
                parse(s.msg, length, port);
            }
            s.bom = Wrap(s.eom + 1);
            f.hunting = 1;
        }
        s.rP = Wrap(s.rP + 1);
    }
}

void TIS_Parse(uint8_t* msg, int32_t length, int32_t port) {
    if (msg == nullptr || length < 6 || length >= kTisFrameMax || msg[1] != kTisTrafficId) return;
    uint8_t frame[kTisFrameMax];
    int32_t n = 0;
    frame[n++] = kTisDle;
    for (int32_t i = 1; i < length; ++i) {
        if (msg[i] == kTisDle) {
            if (i + 1 < length && msg[i + 1] == kTisDle) {
                frame[n++] = kTisDle;
                ++i;
            }
            continue;
        }
        frame[n++] = msg[i];
    }
    // DLE, identifier, size, checksum and ETX at least.
    if (n < 5) return;
    uint8_t sum = 0;
    for (int32_t i = 1; i < n - 2; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
    const uint8_t expected = static_cast<uint8_t>(-sum);
    if (expected != frame[n - 2]) {
        if (LogSiteDue(kLogSiteTisChecksum)) SysLog("TRAFFIC: bgc %x/%x\n", expected, frame[n - 2]);
        return;
    }
    MODULE_CFG& m = G_modules[MOD_TRAFFIC];
    if (m.netMode == NET_RCV && m.netState == 2) {
        m.netMode = NET_TXD;
        m.netState = 1;
        m.tick[4] = 0;
        SysLog("INFO: Serial Data Recvd on Port:%d switch to SERIAL\n", static_cast<int>(port));
    }
    TIS_Decode(frame, n);
}

int TIS_Decode(const uint8_t* frame, int32_t length) {
    TRAFFIC_BLOCK& b = G_trafficTis;
    std::memset(b.targets, 0, sizeof b.targets);
    b.time = GetNowTicks();
    if (!MapGpsValid()) {
        b.count = 0;  // no targets at the own ship
        return 0;
    }
    // The data bytes that arrived: between the size and the checksum.
    const int32_t arrived = frame != nullptr && length > 5 ? length - 5 : 0;
    uint8_t head[8] = {};
    std::memcpy(head, frame + 3, static_cast<size_t>(arrived < 8 ? arrived : 8));
    const uint8_t* targets = frame + 3 + 8;
    int32_t sent = arrived > 8 ? (arrived - 8) / 8 : 0;
    int32_t count = head[2] < kTisTargets ? head[2] : kTisTargets;
    if (count > sent) count = sent;  // announced but not sent: not decoded
    b.count = static_cast<uint8_t>(count);
    b.status1 = head[0];
    b.status2 = head[1];
    const int32_t reference = head[4] | head[5] << 8;
    const int32_t variation = static_cast<int32_t>(std::lround(std::isfinite(G_FlightData.variation)
                                                                    ? std::fmax(-3600.0, std::fmin(3600.0, G_FlightData.variation * 10.0))
                                                                    : 0.0));
    const GEO_POS own{G_FlightData.lat, G_FlightData.lon};
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = targets + 8 * i;
        TRAFFIC_TARGET& t = b.targets[i];
        t.altitude = -10000;
        t.bearing = (reference + (p[4] | p[5] << 8)) * 10;
        t.track = p[2] * 450;
        t.range = p[3] * 100 / 8;
        t.relAlt = static_cast<int16_t>(p[6] | p[7] << 8) * 100;
        t.flags = p[1] == 1 || p[1] == 2 ? p[1] : 0;
        if (p[0] == 1) t.flags |= kTrafficAdvisory;
        else if (t.relAlt > 1199 || t.relAlt < -1199 || t.range >= 600) t.flags |= kTrafficOther;
        else t.flags |= kTrafficProximate;
        const int32_t trueBearing = ((t.bearing - variation) % 3600 + 3600) % 3600;
        const GEO_POS* pos = CalcDestination(t.range, trueBearing, own);
        t.lat = pos->lat;
        t.lon = pos->lon;
    }
    return 1;
}

void TIS_SendRequest(int32_t port) {
    const uint8_t data[2] = {0x8C, 0x00};  // ask for the traffic message
    uint8_t out[32];
    const int32_t n = TIS_BuildFrame(0x06, data, 2, out, sizeof out);
    SerialWrite(port, out, n);
}

void TIS_TestTargets(uint32_t step) {
    TRAFFIC_BLOCK& b = G_trafficTis;
    std::memset(&b, 0, sizeof b);
    b.time = GetNowTicks();
    b.count = 3;
    b.status1 = 2;
    const GEO_POS own{G_FlightData.lat, G_FlightData.lon};
    for (int i = 0; i < 3; ++i) {
        TRAFFIC_TARGET& t = b.targets[i];
        t.altitude = -10000;
        t.bearing = static_cast<int32_t>((step * 20 + static_cast<uint32_t>(i) * 1200) % 3600);
        t.range = 200 + 150 * i;
        t.track = (t.bearing + 900) % 3600;
        t.relAlt = (i - 1) * 500;
        t.flags = (i == 0 ? kTrafficAdvisory : i == 1 ? kTrafficProximate : kTrafficOther) | (i == 2 ? 1u : 0u);
        const GEO_POS* pos = CalcDestination(t.range, t.bearing, own);
        t.lat = pos->lat;
        t.lon = pos->lon;
    }
}
