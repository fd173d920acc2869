// Flight plans on the US database (written from the OurAirports files of the
// shared test data into a scratch root): the evaluation of a 15-waypoint plan
// that the route builder repeats every 0.25 s (legs, vertical navigation, no
// map or file access), and a new 15-waypoint route with its airport, runway
// and history look-ups and the history written back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "mapdata/flight_plans.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapdb.h"
#include "map/map_page.h"
#include "platform/paths.h"
#include "svn/flightdata_merge.h"
#include "tools/mapdb/mapwriter.h"

namespace {

struct FltPlanDatabase {
    std::string dir;
    bool ok = false;
    std::vector<uint8_t> map;
    FltPlanDatabase() {
        char tmpl[] = "/tmp/cockpit-fltplan-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        mapdb::Input in;
        mapdb::Stats st;
        in.name = "MAPUS bench";
        const char* env = getenv("COCKPIT_TESTDATA_DIR");
        const std::string data = env != nullptr && env[0] != '\0' ? env : COCKPIT_TESTDATA_DIR;
        if (!mapdb::ImportOurAirports(data + "/airports", mapdb::Box{}, &in, &st)) return;
        map = mapdb::WriteMap(in, &st);
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root/map");
        ok = mapdb::SaveUsSet(dir + "/home/root/map", map);
    }
    ~FltPlanDatabase() {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) abort();
    }
};

// The map of this root in service with KBML's square cached, plan 4 (built
// here, not sent on the link) active, and a route block of 15 records: the
// present position, 12 airports of KBML's square and the one south of it, "RW36" at KBML's runway-36
// threshold and KBML as the destination, whose approach the history keeps.
const char* Setup() {
    static FltPlanDatabase db;
    if (!db.ok) return "no US database (shared test data absent)";
    PlatformSetRoot(db.dir.c_str());
    if (chdir((db.dir + "/home/root").c_str()) != 0) return "no scratch root";
    InitSysLog();
    TickUseManualClock(1000000);
    ResetMapState();
    InstallMapHooks();
    MapInit();
    if (G_mapFileState != 0) return "the map did not come up";
    // KBML's square and the one south of it; the route's airports from both.
    MAP_SQUARE_HDR sh;
    const int32_t lats[2] = {44, 43};
    std::vector<const MAP_AIRPORT*> airports;
    for (int k = 0; k < 2; ++k) {
        if (!MapLoadSquareHeader(-72, lats[k], &G_mapHeader, &sh) ||
            !MapLoadSquare(-72, lats[k], &G_mapHeader, &G_mapCache[k], &sh))
            return "KBML's squares did not load";
        for (uint32_t a = 0; a < G_mapCache[k].numAirports && a < kSqAirports; ++a)
            airports.push_back(&G_mapCache[k].airports[a]);
    }
    if (airports.size() < 12) return "too few airports near KBML";
    ResetNavState();
    FltPlanResetAll();
    ResetFltPlanRouteState();
    ResetFlightData();
    G_FlightData.lat = static_cast<int32_t>(44.1 * 262144);
    G_FlightData.lon = static_cast<int32_t>(-71.2 * 262144);
    G_FlightData.groundSpeed = 120.0f;
    G_FlightData.airBaroAlt = 6000.0f;
    G_Nav.altBug = 5500;
    G_Nav.fltPlan.activePlan = 4;
    FLT_PLAN_WP kept{};
    FltPlanWpInit(&kept);
    std::memcpy(kept.ident, "KBML", 4);
    kept.vnavFlags = kVnavApproach;
    FltPlanHistSave(&kept);

    NAV_SOURCE* src = NavSource(4);
    src->routeCount = 15;
    ROUTE_POINT rp[15] = {};
    rp[0] = {0x01, "", 44.1f, -71.2f};
    for (int i = 1; i <= 12; ++i) {
        const MAP_AIRPORT& a = *airports[airports.size() - i];  // southern ones first
        rp[i].flags = static_cast<uint8_t>(0x01 | (i == 1 ? 0x02 : 0) | i << 3);
        std::memcpy(rp[i].id, a.ident, 5);
        rp[i].lat = static_cast<float>(a.lat / 262144.0);
        rp[i].lon = static_cast<float>(a.lon / 262144.0);
    }
    rp[13] = {static_cast<uint8_t>(0x01 | 13 << 3), "RW36", 44.5675011f, -71.1736984f};
    rp[14] = {static_cast<uint8_t>(0x05 | 14 << 3), "KBML", 44.5754013f, -71.1759033f};
    std::memcpy(src->route, rp, sizeof rp);
    return nullptr;
}

// The pass that only evaluates: 15 legs and the current leg's vertical block.
void BM_FltPlanEvaluate15(benchmark::State& state) {
    if (const char* error = Setup()) return state.SkipWithError(error);
    FltPlanUpdate();
    if (G_Nav.fltPlan.plans[4].count != 15) return state.SkipWithError("the route was not built");
    for (auto _ : state) {
        TickAdvanceManual(8193);
        FltPlanUpdate();
    }
}
BENCHMARK(BM_FltPlanEvaluate15)->Unit(benchmark::kMicrosecond);

// A new route each pass (one byte of the block changes), with the look-ups,
// the history and the logs of a rebuild.
void BM_FltPlanNewRoute15(benchmark::State& state) {
    if (const char* error = Setup()) return state.SkipWithError(error);
    NAV_SOURCE* src = NavSource(4);
    uint8_t seq = 0;
    for (auto _ : state) {
        src->route[0].id[5] = static_cast<char>(++seq & 1);
        FltPlanUpdate();
    }
    if (G_Nav.fltPlan.plans[4].count != 15) state.SkipWithError("the route was not built");
}
BENCHMARK(BM_FltPlanNewRoute15)->Unit(benchmark::kMicrosecond);

}  // namespace
