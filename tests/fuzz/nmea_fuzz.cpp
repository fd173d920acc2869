// NMEA sentences through the '$' framer, the parser and the navigation-source
// update of port 1 (kind 14). The first byte chooses the system mode, the
// course mode and the time between sentences; the rest is text whose lines get
// their checksum recomputed, so that mutations reach the sentence parsers.
// The source record must stay inside its ranges whatever arrives.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/nmea.h"
#include "devices/serial.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr int32_t kPort = 1;

// The checksum after the first '*' of a line, when there is room for it.
void FixChecksum(std::string& line) {
    const size_t star = line.find('*');
    if (line.empty() || line[0] != '$' || star == std::string::npos || star + 2 >= line.size()) return;
    unsigned x = 0;
    for (size_t i = 1; i < star; ++i) x ^= static_cast<unsigned char>(line[i]);
    static const char kHex[] = "0123456789ABCDEF";
    line[star + 1] = kHex[(x >> 4) & 15];
    line[star + 2] = kHex[x & 15];
}

bool Angle(int32_t a) { return a >= 0 && a < 3600; }

void CheckRecord() {
    const NAV_SOURCE& s = *NavSource(0);
    const float lat = s.lat, lon = s.lon, wptLat = s.wptLat, wptLon = s.wptLon;
    if (!(std::fabs(lat) <= 90.0f && std::fabs(lon) <= 180.0f)) abort();
    if (!(std::fabs(wptLat) <= 90.0f && std::fabs(wptLon) <= 180.0f)) abort();
    if (s.xtk < -9999 || s.xtk > 9999 || s.routeCount > 15) abort();
    if (!Angle(s.trackTrue) || !Angle(s.trackMag) || !Angle(s.dtk) || !Angle(s.brgToWpt)) abort();
    for (const ROUTE_POINT& p : s.route) {
        const float plat = p.lat, plon = p.lon;
        if (!(std::fabs(plat) <= 90.0f && std::fabs(plon) <= 180.0f) || p.id[5] != '\0') abort();
    }
    for (const NMEA_BLOCK& b : G_NmeaBlk) {
        if (b.rte.numWpts < 0 || b.rte.numWpts > kNmeaRouteWpts) abort();
        if (b.rmc.text[kNmeaTextSize - 1] != '\0' || b.rte.routeId[15] != '\0' || b.rmb.destId[7] != '\0') abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    TickUseManualClock(0x10000000u + mode);
    ResetSerialState();
    ResetNmeaState();
    ResetNavUpdateState();
    ResetNVRamState();
    ClearNavData();
    for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
    G_Serial[kPort].func = 14;
    G_Serial[3].func = mode & 0x80 ? 4 : 0;
    G_Serial[kPort].fpMsgParse = ParseNmeaMsg;
    AssignNavSources();
    G_NVRam.systemMode = static_cast<uint8_t>((mode & 3) == 1 ? SYSMODE_GPS_INSTRUMENTS : (mode & 3) == 2 ? SYSMODE_SIMULATION : 0);
    NavSource(0)->obsMode = static_cast<uint8_t>((mode >> 2) & 3);
    const uint32_t step = (mode & 0x10) ? 0x30000u : 1638u;

    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    const std::string text(reinterpret_cast<const char*>(rest), got);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        FixChecksum(line);
        line += "\n";
        SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(line.data()), static_cast<int32_t>(line.size()));
        SerialFrameNmea(kPort);
        UpdateNavSource(kPort);
        TickAdvanceManual(step);
        CheckNmeaTimeouts();
        CheckRecord();
    }
    G_Serial[kPort].fpMsgParse = nullptr;
    return 0;
}
