// The map's own navigation step: one MapNavUpdate on a direct-to in flight
// (the navigation task runs it every 100 ms while a source changed).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/nvram.h"
#include "devices/navdata.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "map/map_page.h"

namespace {

int32_t Units(double deg) { return static_cast<int32_t>(static_cast<float>(deg) * 262144.0f); }

void BM_MapNavUpdate(benchmark::State& state) {
    ResetNavState();
    ResetMapState();
    G_mapFileState = 0;
    G_mapReady = 1;
    NAV_SOURCE* gps = NavSource(0);
    gps->present = gps->activePart = 1;
    gps->nameIdx = 1;
    gps->gpsFlags = 0x3009;
    gps->magVar = 150;
    gps->gndSpeed = 1200;
    gps->trackMag = 420;
    gps->lat = 44.40f;
    gps->lon = -71.40f;
    NAV_SOURCE* intfp = NavSource(3);
    intfp->present = intfp->activePart = 1;
    intfp->nameIdx = 9;
    G_Nav.mapGps = 0;
    G_Nav.crsSel = 0;
    G_Nav.brgSel = 4;
    G_mapHeader.posSet = 1;
    G_mapHeader.ownLat = Units(44.40);
    G_mapHeader.ownLon = Units(-71.40);
    G_mapGotoItem.itemKind = 1;
    std::snprintf(G_mapGotoItem.airport.ident, sizeof G_mapGotoItem.airport.ident, "KBML");
    G_mapGotoItem.airport.lat = Units(44.5754);
    G_mapGotoItem.airport.lon = Units(-71.1759);
    const int32_t zero = 0;
    MapNavUpdate();
    MapStartGoto(&zero, 1);
    // A little along the leg and right of it: the waypoint ahead, armed.
    G_mapHeader.ownLat = Units(44.45);
    G_mapHeader.ownLon = Units(-71.30);
    for (auto _ : state) {
        MapNavUpdate();
        benchmark::DoNotOptimize(NavSource(3)->dtk);
    }
    ResetMapState();
    ResetNavState();
}
BENCHMARK(BM_MapNavUpdate);

}  // namespace
