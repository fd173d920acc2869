// TIS frames and TCAS lines through their framers and parsers (ports 2 and 3),
// then both drawings (map and chart) over block and call-sign bytes taken from
// the input. The first byte chooses the path, the piece size and the map zoom
// and rotation; nothing may be read past a block or a table.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "mapdata/mapdb.h"
#include "map/map_view_writers.h"
#include "svn/flightdata_merge.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/port_feed.h"
#include "ui/screen.h"
#include "weather/tcas.h"
#include "weather/tis.h"
#include "weather/traffic.h"
#include "weather_pages/traffic_draw.h"

namespace {
// The lists both drawings append to, in memory (no GL).
void ListsOnce() {
    static bool made = false;
    if (made) return;
    made = true;
    static GRL2_VERTEX drawVerts[2][20000];
    static GRL2_TEXVERTEX fontVerts[2][20000];
    GRL2_CreateDrawList(&G_drawListMap3, drawVerts[0], 20000, 0, "fuzz");
    GRL2_CreateDrawList(&G_drawList3, drawVerts[1], 20000, 0, "fuzz");
    GRL2_CreateFontList(&G_fontListMap3, fontVerts[0], 20000, 0, "fuzz", 0, GRL2_PROGRAM{});
    GRL2_CreateFontList(&G_fontList3, fontVerts[1], 20000, 0, "fuzz", 0, GRL2_PROGRAM{});
    G_curFontList = &G_fontList3;
}

void CheckBlocks() {
    if (G_trafficTis.count > kTisTargets || G_trafficTcas.count > kTrafficTargets || G_tcas.count > kTcasSlots) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    TickUseManualClock(0x30000000u + mode);
    ResetSerialState();
    ResetTisState();
    ResetTcasState();
    ResetTrafficBlocks();
    ResetFlightData();
    G_Nav.mapSrc = 0;
    NavSource(0)->gpsFlags = mode & 1;
    G_FlightData.lat = 44 * 262144;
    G_FlightData.lon = -71 * 262144;
    const size_t piece = 1 + ((mode >> 1) & 0x1F) * 5;
    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    if ((mode & 0x40) == 0) {
        fuzz::OnlyDeviceOn(2, 20, TIS_Parse);
        fuzz::FeedPort(2, rest, got, piece, TIS_FindFrame, CheckBlocks);
    } else {
        fuzz::OnlyDeviceOn(3, 26, TCAS_Parse);
        fuzz::FeedPort(3, rest, got, piece, TCAS_FindFrame, [] {
            TickAdvanceManual(20000);
            TCAS_AgeTargets();
            CheckBlocks();
        });
    }
    G_Serial[2].fpMsgParse = G_Serial[3].fpMsgParse = nullptr;
    NavSource(0)->gpsFlags = 0;

    // Both drawings over the input's bytes as blocks from the other display.
    ListsOnce();
    std::memcpy(&G_trafficAdsb, rest, got < sizeof G_trafficAdsb ? got : sizeof G_trafficAdsb);
    if (got > sizeof G_trafficAdsb) {
        const size_t n = got - sizeof G_trafficAdsb;
        std::memcpy(&G_adsbCallsigns, rest + sizeof G_trafficAdsb, n < sizeof G_adsbCallsigns ? n : sizeof G_adsbCallsigns);
    }
    G_trafficAdsb.time = GetNowTicks();
    G_trafficTcas.time = G_trafficTis.time = GetNowTicks() - kTrafficClearTicks * 2;
    G_mapRegion.x0 = 0, G_mapRegion.y0 = 0, G_mapRegion.x1 = 640, G_mapRegion.y1 = 460, G_mapRegion.active = 1;
    G_mapReady = 1;
    G_mapView.centreLat = 44 * 262144;
    G_mapView.centreLon = -71 * 262144;
    MapZoom = (mode & 0x80) ? 9 : 4;
    G_mapRotation = (mode & 0x20) ? 2700 : 0;
    GRL2_ClearDrawList(&G_drawListMap3);
    GRL2_ClearFontList(&G_fontListMap3);
    Traffic_DrawPage();
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList3);
    CHART_GEOREF geo{};
    std::memcpy(&geo, rest, got < sizeof geo ? got : sizeof geo);
    const int16_t clip[4] = {0, 0, 639, 459};
    Traffic_DrawMap(&geo, clip, mode);
    G_mapReady = 0;
    MapZoom = 5;
    G_mapRotation = 0;
    return 0;
}
