// GDL 90 bytes into port 1's receive ring (kind 25) in pieces, through the
// frame finder, the parser and the handlers; after each piece the ADS-B block
// is rebuilt and message 251 built. The first byte chooses the piece size and
// the clock step; the second whether the own ship sits near the equator or
// at 44 N. The block and the list must stay inside their bounds.
#include <cstdint>
#include <cstdlib>

#include "core/tick.h"
#include "devices/serial.h"
#include "mapdata/mapdb.h"
#include "svn/flightdata_merge.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/port_feed.h"
#include "weather/gdl90.h"
#include "weather/traffic.h"

namespace {
constexpr int32_t kPort = 1;

void Check() {
    if (G_trafficAdsb.count > kTrafficTargets || G_adsbLink.count > kAdsbListSize) abort();
    for (int i = 0; i < G_trafficAdsb.count; ++i) {
        const TRAFFIC_TARGET& t = G_trafficAdsb.targets[i];
        if (t.track < -1 || t.track > 3600 || t.range < 0 || t.range > kAdsbMaxRange) abort();
        if (G_adsbCallsigns.reports[i][26] != 0) abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    const uint8_t where = in.Byte();
    TickUseManualClock(0x20000000u + mode);
    ResetSerialState();
    ResetGdl90State();
    ResetTrafficBlocks();
    ResetFlightData();
    GDL90_Init();
    G_mapReady = 1;
    G_FlightData.lat = (where & 1) ? 44 * 262144 : 1000;
    G_FlightData.lon = (where & 1) ? -71 * 262144 : -1000;
    G_FlightData.airPressAlt = (where & 2) ? 1e30f : 4500.0f;
    fuzz::OnlyDeviceOn(kPort, 25, GDL90_Parse);
    const size_t piece = 1 + (mode & 0x3F) * 7;
    const uint32_t step = (mode & 0x40) ? 200000u : 3277u;
    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    fuzz::FeedPort(kPort, rest, got, piece, GDL90_FindFrame, [&] {
        TickAdvanceManual(step);
        ADSB_BuildTrafficBlock();
        const GDL90_OWNSHIP_251 m = GDL90_BuildOwnship();
        if (m.reserved0 != 0) abort();
        Check();
    });
    G_Serial[kPort].fpMsgParse = nullptr;
    G_mapReady = 0;
    return 0;
}
