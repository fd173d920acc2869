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
#include "tests/fuzz/port_feed.h"

namespace {
constexpr int32_t kPort = 1;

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
    fuzz::OnlyDeviceOn(kPort, 14, ParseNmeaMsg);
    G_Serial[3].func = mode & 0x80 ? 4 : 0;
    AssignNavSources();
    G_NVRam.systemMode = static_cast<uint8_t>((mode & 3) == 1 ? SYSMODE_GPS_INSTRUMENTS : (mode & 3) == 2 ? SYSMODE_SIMULATION : 0);
    NavSource(0)->obsMode = static_cast<uint8_t>((mode >> 2) & 3);
    const uint32_t step = (mode & 0x10) ? 0x30000u : 1638u;

    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    for (std::string line : fuzz::Lines(rest, got)) {
        fuzz::FixNmeaChecksum(line);
        line += "\n";
        const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
        fuzz::FeedPort(kPort, bytes, line.size(), line.size(), SerialFrameNmea, [&] {
            UpdateNavSource(kPort);
            TickAdvanceManual(step);
            CheckNmeaTimeouts();
            CheckRecord();
        });
    }
    G_Serial[kPort].fpMsgParse = nullptr;
    return 0;
}
