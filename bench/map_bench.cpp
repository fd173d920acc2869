// Map database: the identifier search against std::lower_bound on the same
// list, and the load of the densest square of the US database (written from
// the OurAirports files of the shared test data into a scratch root). The map
// page: a full rebuild of the map lists over the densest view at zoom 5, the
// same with a full route, the data boxes and the own ship against it, a frame
// between rebuilds against it, the nearest lists, the panels with an
// information page open, and the slices of a background build.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench/ui_setup.h"
#include "devices/navdata.h"
#include "mapdata/flight_plans.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/grl2_tex.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapcache.h"
#include "map/maplayers.h"
#include "mapdata/mapqueue.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "platform/paths.h"
#include "tools/mapdb/mapwriter.h"
#include "ui/knobs.h"
#include "menus/router.h"
#include "ui/screen.h"

namespace {

struct UsDatabase {
    std::string dir;
    bool ok = false;
    std::vector<std::string> idents;  // every identifier, in a shuffled order
    int32_t denseLon = 0, denseLat = 0;
    uint32_t denseAirports = 0;
    UsDatabase() {
        char tmpl[] = "/tmp/cockpit-map-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root/map");
        if (chdir((dir + "/home/root").c_str()) != 0) abort();
        InitSysLog();
        mapdb::Input in;
        mapdb::Stats st;
        in.name = "MAPUS bench";
        const char* env = getenv("COCKPIT_TESTDATA_DIR");
        const std::string data = env != nullptr && env[0] != '\0' ? env : COCKPIT_TESTDATA_DIR;
        if (!mapdb::ImportOurAirports(data + "/airports", mapdb::Box{}, &in, &st)) return;
        if (!mapdb::SaveUsSet(dir + "/home/root/map", mapdb::WriteMap(in, &st))) return;
        InstallMapHooks();
        MapInit();
        if (G_mapFileState != 0) return;
        std::map<std::pair<int32_t, int32_t>, uint32_t> counts;
        for (const mapdb::Airport& a : in.airports) ++counts[{MapSquareKey(a.rec.lon), MapSquareKey(a.rec.lat)}];
        for (const auto& [key, n] : counts)
            if (n > denseAirports) denseAirports = n, denseLon = key.first, denseLat = key.second;
        for (uint32_t i = 0; i < G_mapHeader.identCount; ++i)
            idents.emplace_back(G_mapIdentList[i].ident, strnlen(G_mapIdentList[i].ident, 8));
        std::srand(1);
        for (size_t i = idents.size(); i > 1; --i) std::swap(idents[i - 1], idents[static_cast<size_t>(std::rand()) % i]);
        ok = true;
    }
    ~UsDatabase() {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) abort();
    }
};
UsDatabase& Db() {
    static UsDatabase db;
    return db;
}

void BM_MapFindIdent(benchmark::State& state) {
    UsDatabase& db = Db();
    if (!db.ok) return state.SkipWithError("no US database (shared test data absent)");
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MapFindIdent(db.idents[i].c_str()));
        if (++i == db.idents.size()) i = 0;
    }
}
BENCHMARK(BM_MapFindIdent);

// The same searches with std::lower_bound over the same array.
void BM_MapFindIdentLowerBound(benchmark::State& state) {
    UsDatabase& db = Db();
    if (!db.ok) return state.SkipWithError("no US database (shared test data absent)");
    const MAP_IDENT* begin = G_mapIdentList;
    const MAP_IDENT* end = G_mapIdentList + G_mapHeader.identCount;
    size_t i = 0;
    for (auto _ : state) {
        const char* text = db.idents[i].c_str();
        const size_t n = db.idents[i].size();
        const MAP_IDENT* e = std::lower_bound(begin, end, text, [n](const MAP_IDENT& a, const char* t) {
            return std::strncmp(a.ident, t, n < 8 ? n : 8) < 0;
        });
        benchmark::DoNotOptimize(e);
        if (++i == db.idents.size()) i = 0;
    }
}
BENCHMARK(BM_MapFindIdentLowerBound);

// The densest square; a frame is 1/15 s, a 25-square reload must fit one.
void BM_MapLoadDensestSquare(benchmark::State& state) {
    UsDatabase& db = Db();
    if (!db.ok) return state.SkipWithError("no US database (shared test data absent)");
    MAP_SQUARE_HDR sh;
    for (auto _ : state) {
        MapLoadSquareHeader(db.denseLon, db.denseLat, &G_mapHeader, &sh);
        MapLoadSquare(db.denseLon, db.denseLat, &G_mapHeader, &G_mapCache[0], &sh);
    }
    state.counters["airports"] = db.denseAirports;
}
BENCHMARK(BM_MapLoadDensestSquare)->Unit(benchmark::kMicrosecond);

constexpr double kFrameMs = 1000.0 / 15.0;  // 66 ms

// The 25 squares around the densest one in the cache, the map page at their
// centre, zoom 5, north-up, on the full-screen map page.
bool MapPageUp() {
    UsDatabase& db = Db();
    if (!db.ok) return false;
    static bool up = false;
    if (up) return true;
    BenchUiUp(0);
    MAP_SQUARE_HDR sh;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const int32_t lon = db.denseLon - 2 + i, lat = db.denseLat - 2 + j;
            if (MapLoadSquareHeader(lon, lat, &G_mapHeader, &sh))
                MapLoadSquare(lon, lat, &G_mapHeader, &G_mapCache[5 * i + j], &sh);
        }
    // The public data carries no fuel: give every airport 100LL, so that zoom 5
    // shows the towered and fuelled fields of a real database and more.
    for (MAP_SQUARE& s : G_mapCache)
        for (uint32_t k = 0; k < s.numAirports; ++k) s.airports[k].aptFlags |= 1u << 4;
    G_pageId = kPageMap;
    InitScreenConfig();
    G_mapView.centreLat = db.denseLat * 262144 + 131072;
    G_mapView.centreLon = db.denseLon * 262144 + 131072;
    MapZoom = 5;
    G_NVRam.mapView = 0x20 | 5;
    G_mapPvt = G_mapInts = 1;
    MapSetZoom();
    MapUpdateViewBox();
    MapSetTextureBox();
    up = true;
    return true;
}

void BM_MapFullRebuild(benchmark::State& state) {
    if (!MapPageUp()) return state.SkipWithError("no US database (shared test data absent)");
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        G_mapRegion.redraw = 1;
        MapPageDraw();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
    state.counters["airports_drawn"] = G_mapDrawnAptCount;
    state.counters["frame_share"] = ms / kFrameMs;
}
BENCHMARK(BM_MapFullRebuild)->Unit(benchmark::kMillisecond);

// Both nearest-airport lists over the 25 squares around the densest one, the
// own position at its centre, every airport drawn, the panel shown (the
// bearings are computed); frame_share is the rebuild's part of a 66 ms frame
// (at most 0.1).
void BM_MapUpdateNearest(benchmark::State& state) {
    if (!MapPageUp()) return state.SkipWithError("no US database (shared test data absent)");
    for (MAP_SQUARE& s : G_mapCache)
        for (uint32_t k = 0; k < s.numAirports; ++k) s.airports[k].aptFlags |= kAptDrawMark;
    G_mapHeader.ownLat = G_mapView.centreLat;
    G_mapHeader.ownLon = G_mapView.centreLon;
    G_mapNearest.shown = 1;
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    for (auto _ : state) MapUpdateNearest();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
    G_mapNearest.shown = 0;
    state.counters["listed"] = G_mapNearest.count;
    state.counters["ahead"] = G_svnAirports.count;
    state.counters["frame_share"] = ms / kFrameMs;
}
BENCHMARK(BM_MapUpdateNearest)->Unit(benchmark::kMicrosecond);

// A full route block (15 waypoints, 14 legs from the first) zig-zagging
// across the view with a VNAV descent on the active leg and a runway fan at
// the end, the data boxes with a fix, and the own ship; timed against the
// same rebuild with an empty navigation record. Reports both times and
// their ratio.
void BM_MapRebuildWithRoute(benchmark::State& state) {
    if (!MapPageUp()) return state.SkipWithError("no US database (shared test data absent)");
    // Processor time of the program (one thread), steadier than the wall
    // clock on a shared machine.
    auto rebuildMs = [](int n) {
        const std::clock_t t0 = std::clock();
        for (int i = 0; i < n; ++i) {
            G_mapRegion.redraw = 1;
            MapPageDraw();
        }
        return 1000.0 * static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC / n;
    };
    ResetNavState();
    const double bare = rebuildMs(400);
    G_Nav.mapSrc = 0;
    NAV_SOURCE* s = NavSource(0);
    s->activePart = 1;
    s->gpsFlags = 0x1003;
    s->distToWpt = 123;
    s->gndSpeed = 1205;
    s->eteSec = 3599;
    std::memcpy(s->wptId, "WPT01", 5);
    const double lat0 = G_mapView.centreLat / 262144.0 - 1.4, lon0 = G_mapView.centreLon / 262144.0 - 1.9;
    FLT_PLAN* plan = FltPlanGet(0);
    FltPlanInit(plan);
    plan->count = 15;
    plan->curLeg = 1;
    for (int i = 0; i < 15; ++i) {
        ROUTE_POINT r{};
        r.flags = static_cast<uint8_t>(0x01 | (i == 1 ? 0x02 : 0));
        std::snprintf(r.id, sizeof r.id, "WP%02d", i);
        r.lat = static_cast<float>(lat0 + 0.2 * i);
        r.lon = static_cast<float>(lon0 + ((i & 1) ? 0.9 : 0.0) + 0.15 * i);
        s->route[i] = r;
        FLT_PLAN_WP& wp = plan->wp[i];
        wp.lat = static_cast<int32_t>(r.lat * 262144.0);
        wp.lon = static_cast<int32_t>(r.lon * 262144.0);
        wp.prev = i == 0 ? 0 : i - 1;
        wp.alt = 9000 - 500 * i;
    }
    s->routeCount = 15;
    plan->wp[1].vnavFlags = kVnavTodInLeg;
    plan->wp[1].rwyFlags = kRwyCrossBefore;
    plan->wp[1].todPos = GEO_POS{plan->wp[0].lat + 10000, plan->wp[0].lon + 20000};
    plan->wp[1].crossPos = GEO_POS{plan->wp[1].lat - 10000, plan->wp[1].lon - 20000};
    FLT_PLAN_WP& rwy = plan->wp[14];
    rwy.vnavFlags = kVnavApproach;
    rwy.rwyFlags = kRwyAirport;
    rwy.aimPos = GEO_POS{rwy.lat, rwy.lon};
    rwy.glidePos = GEO_POS{rwy.lat - 30000, rwy.lon - 30000};
    std::snprintf(rwy.rwyName, sizeof rwy.rwyName, "RW23");
    double with = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        with += rebuildMs(10);
        ++rounds;
    }
    with /= static_cast<double>(rounds > 0 ? rounds : 1);
    state.counters["bare_ms"] = bare;
    state.counters["with_route_ms"] = with;
    state.counters["ratio"] = with / bare;
    ResetNavState();
}
BENCHMARK(BM_MapRebuildWithRoute)->Unit(benchmark::kMillisecond);

// Frames between rebuilds; ratio_to_rebuild is their time over a rebuild's.
void BM_MapFrameBetweenRebuilds(benchmark::State& state) {
    if (!MapPageUp()) return state.SkipWithError("no US database (shared test data absent)");
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    for (int i = 0; i < 20; ++i) {
        G_mapRegion.redraw = 1;
        MapPageDraw();
    }
    const double rebuild = std::chrono::duration<double>(Clock::now() - t0).count() / 20;
    G_mapDrawCalls = 100;
    const auto t1 = Clock::now();
    int64_t frames = 0;
    for (auto _ : state) {
        G_mapRedrawTick = GetNowTicks();  // never 0.5 s old
        G_mapRegion.redraw = 0;
        MapPageDraw();
        ++frames;
    }
    const double frame = std::chrono::duration<double>(Clock::now() - t1).count() / static_cast<double>(frames);
    state.counters["ratio_to_rebuild"] = frame / rebuild;
}
BENCHMARK(BM_MapFrameBetweenRebuilds)->Unit(benchmark::kMicrosecond);

// The panels of a frame with Boston's information page open, stepping through
// its pages (general, frequencies, METAR, TAF, runways with the diagram,
// remarks) one a frame; frame_share is the panels' part of a 66-ms frame.
void BM_MapRefreshPanelsInfoPage(benchmark::State& state) {
    if (!MapPageUp()) return state.SkipWithError("no US database (shared test data absent)");
    if (MapLoadAirportByID("KBOS", &G_mapSelItem) != 1) return state.SkipWithError("KBOS not in the database");
    G_mapNearest.shown = 1;
    G_menuPath = 62;
    MapInfoOpen();
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    int64_t frames = 0;
    for (auto _ : state) {
        GRL2_ClearDrawList(&G_drawList4);
        GRL2_ClearFontList(&G_fontList4);
        MapInfoPageStep(1);
        MapRefreshPanels(1);
        ++frames;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / static_cast<double>(frames);
    state.counters["pages"] = G_mapInfo.pageCount;
    state.counters["frame_share"] = ms / kFrameMs;
    MapInfoClose();
}
BENCHMARK(BM_MapRefreshPanelsInfoPage)->Unit(benchmark::kMicrosecond);

// One whole background build on the real clock over a relief of varied codes:
// the calls (slices) it took and the longest one in ticks (limit 3277 plus a row).
void BM_MapTextureBuild(benchmark::State& state) {
    if (!MapPageUp()) return state.SkipWithError("no US database (shared test data absent)");
    G_mapQueue.terrainValid = 1;
    G_mapQueue.refLat = G_mapView.centreLat;
    G_mapQueue.refLon = G_mapView.centreLon;
    G_terrainFileState = 0;
    G_vectorFileState = 3;
    G_mapTerr = 1;
    for (int r = 0; r < kTerrainGridSize; ++r)
        for (int c = 0; c < kTerrainGridSize; ++c) G_terrainGrid[r][c] = static_cast<uint8_t>(5 + (r / 7 + c / 5) % 200);
    G_knobRight.lastTurnTick = G_knobLeft.lastTurnTick = GetNowTicks() - 100000;
    int slices = 0;
    uint32_t longest = 0;
    for (auto _ : state) {
        ResetMapTextureState();
        slices = 0;
        do {
            const uint32_t t = GetNowTicks();
            MapBuildTexture();
            longest = std::max(longest, GetNowTicks() - t);
            ++slices;
        } while (G_mapTexJob.request != 0 && slices < 10000);
    }
    state.counters["slices"] = slices;
    state.counters["longest_slice_ticks"] = longest;
}
BENCHMARK(BM_MapTextureBuild)->Unit(benchmark::kMillisecond);

}  // namespace
