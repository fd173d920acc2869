// Aviation-format blocks through the STX/ETX framer, the parser and the
// navigation-source update of port 2 (kind 22). The first byte chooses the
// system mode, the course mode, an ARINC adapter on port 4 (the navigator's
// companion), the size of the pieces the bytes arrive in and the time between
// them; the rest is the byte stream. The whole rest also goes to the parser
// as one message. The blocks and the source record must stay inside their
// ranges whatever arrives.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/nvram.h"
#include "core/tick.h"
#include "devices/avtn.h"
#include "devices/navdata.h"
#include "devices/protocols.h"
#include "devices/serial.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/port_feed.h"

namespace {
constexpr int32_t kPort = 2;

bool Angle(int32_t a) { return a >= 0 && a < 3600; }
bool OnEarth(float lat, float lon) { return std::fabs(lat) <= 90.0f && std::fabs(lon) <= 180.0f; }

void CheckRecords() {
    for (int n = 0; n < 3; ++n) {
        const NAV_SOURCE& s = *NavSource(n);
        if (!OnEarth(s.lat, s.lon) || !OnEarth(s.wptLat, s.wptLon) || !OnEarth(s.fromLat, s.fromLon)) abort();
        if (s.xtk < -9999 || s.xtk > 9999 || s.routeCount > 15) abort();
        if (!Angle(s.trackTrue) || !Angle(s.trackMag) || !Angle(s.dtk) || !Angle(s.brgToWpt)) abort();
        for (const ROUTE_POINT& p : s.route)
            if (!OnEarth(p.lat, p.lon) || p.id[5] != '\0') abort();
    }
    for (const AVTN_BLOCK& b : G_AvtnBlk) {
        if (b.destId[7] != '\0' || b.numRouteWpts > 31 || b.activeWpt >= kAvtnRouteWpts) abort();
        for (const AVTN_ROUTE_WPT& w : b.wpt) {
            if (w.ident[5] != '\0' || w.number > kAvtnRouteWpts) abort();
            if (w.present && !OnEarth(w.lat, w.lon)) abort();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    TickUseManualClock(0x10000000u + mode);
    ResetSerialState();
    ResetAvtnState();
    ResetNavUpdateState();
    ResetNVRamState();
    ClearNavData();
    fuzz::OnlyDeviceOn(kPort, 22, ParseAvaiationMsg);
    AssignNavSources();
    ClearAvtnBlocks();
    if (mode & 0x80) {
        // Port 2 serves no source; what it reads goes to the adapter's slot.
        G_Serial[4].func = 5;
        G_Nav.srcPort[0] = 4;
        G_Nav.srcPort[1] = 5;
    }
    G_NVRam.systemMode = static_cast<uint8_t>((mode & 3) == 1 ? SYSMODE_GPS_INSTRUMENTS : (mode & 3) == 2 ? SYSMODE_SIMULATION : 0);
    NavSource(0)->obsMode = static_cast<uint8_t>((mode >> 2) & 3);
    const uint32_t step = (mode & 0x10) ? 0x30000u : 1638u;
    const size_t piece = (mode & 0x60) == 0 ? 1024 : (mode & 0x60) == 0x20 ? 7 : (mode & 0x60) == 0x40 ? 64 : 300;

    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    fuzz::FeedPort(kPort, rest, got, piece, SerialFrameNav, [&] {
        UpdateNavSource(kPort);
        UpdateNavSource(4);
        TickAdvanceManual(step);
        for (int s = 0; s < 3; ++s) NavSourceTimeouts(s, s + 1);
        CheckRecords();
    });
    // The whole stream as one message, as a framer that cut nothing would hand it over.
    std::vector<uint8_t> msg(rest, rest + got);
    msg.push_back(0);
    ParseAvaiationMsg(msg.data(), static_cast<int32_t>(got), kPort);
    UpdateNavSource(kPort);
    CheckRecords();
    G_Serial[kPort].fpMsgParse = nullptr;
    return 0;
}
