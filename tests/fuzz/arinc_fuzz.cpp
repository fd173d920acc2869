// ARINC adapter frames through the STX/ETX framer, the parser and the
// navigation-source update of port 4 (kind 5, GNAV1). The first byte chooses
// the system mode, the chunk size of the bytes and the time between passes;
// with its bit 6 the next 42 bytes fill the slot's aviation-format companion
// (identifier, active entry, route entries). The rest is the adapter's byte
// stream. The source record must stay inside its ranges and the block's
// receive area inside its data whatever arrives.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/nvram.h"
#include "core/tick.h"
#include "devices/arinc.h"
#include "devices/avtn.h"
#include "devices/navdata.h"
#include "devices/protocols.h"
#include "devices/serial.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/port_feed.h"

namespace {
constexpr int32_t kPort = 4;

bool Angle(int32_t a) { return a >= 0 && a < 3600; }

void Companion(fuzz::Reader& in) {
    AVTN_BLOCK& a = G_AvtnBlk[0];
    a.valid = 1;
    a.tick = GetNowTicks();
    a.activeWpt = in.Byte();
    a.numRouteWpts = in.Byte();
    for (char& c : a.destId) c = static_cast<char>(in.Byte());
    for (int i = 0; i < kAvtnRouteWpts; ++i) {
        const uint8_t b = in.Byte();
        AVTN_ROUTE_WPT& w = a.wpt[i];
        w.present = b & 1;
        w.flags = b;
        std::memcpy(w.ident, "WPT", 4);
        w.lat = static_cast<float>(b) - 100.0f;  // some past 90
        w.lon = static_cast<float>(b) * 1.5f - 190.0f;
    }
}

void CheckRecord() {
    const NAV_SOURCE& s = *NavSource(0);
    const float lat = s.lat, lon = s.lon, wptLat = s.wptLat, wptLon = s.wptLon;
    const float fromLat = s.fromLat, fromLon = s.fromLon;
    if (!(std::fabs(lat) <= 90.0f && std::fabs(lon) <= 180.0f)) abort();
    if (!(std::fabs(wptLat) <= 90.0f && std::fabs(wptLon) <= 180.0f)) abort();
    if (!(std::fabs(fromLat) <= 90.0f && std::fabs(fromLon) <= 180.0f)) abort();
    if (s.xtk < -9999 || s.xtk > 9999 || s.routeCount > 15) abort();
    if (s.gsDev < -120 || s.gsDev > 120) abort();
    if (!Angle(s.trackTrue) || !Angle(s.trackMag) || !Angle(s.dtk) || !Angle(s.brgToWpt)) abort();
    if (s.activePart != 1 && s.activePart != 2 && s.activePart != 0) abort();
    for (const ROUTE_POINT& p : s.route) {
        const float plat = p.lat, plon = p.lon;
        if (!(std::fabs(plat) <= 90.0f && std::fabs(plon) <= 180.0f) || p.id[5] != '\0') abort();
    }
    for (const ARINC_BLOCK& b : G_Arinc) {
        if (b.msgLen < 0 || b.msgLen > kArincDataMax || b.version[5] != '\0') abort();
        if (!Angle(b.vorCourse.value) || !Angle(b.gpsCourse.value) || !Angle(b.trackTrue.value)) abort();
        if (b.magVar.value < -1800 || b.magVar.value > 1800) abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    TickUseManualClock(0x10000000u + mode);
    ResetSerialState();
    ResetArincState();
    ResetNavUpdateState();
    ResetNVRamState();
    ClearNavData();
    std::memset(G_AvtnBlk, 0, sizeof G_AvtnBlk);
    fuzz::OnlyDeviceOn(kPort, 5, ParseArincMsg);
    AssignNavSources();
    G_Nav.crsSel = 0;
    G_NVRam.systemMode = static_cast<uint8_t>((mode & 3) == 1 ? SYSMODE_GPS_INSTRUMENTS : 0);
    NavSource(0)->obsMode = static_cast<uint8_t>((mode >> 2) & 1);
    const size_t chunk = (mode & 0x08) ? 1 : (mode & 0x10) ? 13 : 200;
    const uint32_t step = (mode & 0x20) ? 0x30000u : 1638u;
    if (mode & 0x40) Companion(in);

    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    fuzz::FeedPort(kPort, rest, got, chunk, SerialFrameStxEtx, [&] {
        UpdateNavSource(kPort);
        TickAdvanceManual(step);
        NavSourceTimeouts(0, 1);
        CheckRecord();
    });
    G_Serial[kPort].fpMsgParse = nullptr;
    return 0;
}
