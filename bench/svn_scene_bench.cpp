// The synthetic-vision scene over the White Mountains tile: each build step of
// the terrain mesh at headings 0 and 90, the whole mesh in one call and the
// object step (step 7) over full lists (the tile's airports ahead from a map
// database of the shared airports, 150 cones, 20 traffic targets, a 15-point
// plan under the highway in the sky, about 10,000 area vertices), with
// the instructions each run retires (the "instr" counter, from the processor's
// counter where the kernel allows it; bench/svn_instr.sh counts them under
// callgrind, which collects only inside the counted calls); one frame of page 3 with the mesh built,
// synthetic vision on and off; and each pass of the renderer drawn alone on
// page 3 (BM_SvnPass), finished with glFinish, its CPU time that of the whole
// process (this thread and Mesa's rasteriser threads).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/mainloop.h"
#include "core/geodesy.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "grl2/grl2.h"
#include "mapdata/flight_plans.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "mapdata/mapqueue.h"
#include "mapdata/maprecords.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "platform/paths.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_hgt.h"
#include "svn/svn_state.h"
#include "tools/mapdb/mapwriter.h"
#include "ui/screen.h"
#include "ui_setup.h"
#include "weather/traffic.h"

namespace {

// Instructions retired by this thread in user space; -1 without the counter.
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (fd_ >= 0) close(fd_);
    }
    void Start() {
        CALLGRIND_TOGGLE_COLLECT;
        if (fd_ < 0) return;
        ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
        ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
    }
    double Stop() {
        CALLGRIND_TOGGLE_COLLECT;
        if (fd_ < 0) return -1;
        ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
        long long n = 0;
        if (read(fd_, &n, sizeof n) != sizeof n) return -1;
        return static_cast<double>(n);
    }

private:
    int fd_ = -1;
};

bool WhiteMountains(float heading) {
    static int loaded = -1;
    // Loaded once, and again after the map's start (the object step's
    // airports) has emptied the terrain grid.
    if (loaded < 0 || (loaded == 1 && !TerrainGridValid())) {
        const char* env = getenv("COCKPIT_TESTDATA_DIR");
        const std::string data = env != nullptr && env[0] != '\0' ? env : COCKPIT_TESTDATA_DIR;
        loaded = SVN_LoadHgtGrid((data + "/terrain/N44W072.hgt").c_str(), static_cast<int32_t>(44.5 * 262144),
                                 static_cast<int32_t>(-71.5 * 262144));
    }
    ResetFlightData();
    G_FlightData.lat = static_cast<int32_t>(44.20 * 262144);
    G_FlightData.lon = static_cast<int32_t>(-71.30 * 262144);
    G_FlightData.heading = heading;
    G_FlightData.altMode = 2;
    G_FlightData.baroAlt = 6500.0f;
    G_FlightData.terrainHeight = 3000.0f;
    G_FlightData.aglBaro = 3500.0f;
    G_FlightData.ias = 120.0f;
    return loaded == 1;
}

// A position nm nautical miles from the aircraft at bearing degrees.
void Ahead(float heading, float bearing, float nm, int32_t* lat, int32_t* lon) {
    const double b = (heading + bearing) * M_PI / 180.0, deg = nm / 60.0;
    const double la = G_FlightData.lat / 262144.0, lo = G_FlightData.lon / 262144.0;
    *lat = static_cast<int32_t>((la + deg * std::cos(b)) * 262144.0);
    *lon = static_cast<int32_t>((lo + deg * std::sin(b) / std::cos(la * M_PI / 180.0)) * 262144.0);
}

// The map database of the tile's airports (the shared OurAirports files) in a
// scratch root, loaded as the display loads it; false without the data.
struct TileMap {
    std::string dir;
    bool ok = false;
    TileMap() {
        char tmpl[] = "/tmp/cockpit-svn-bench-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        dir = tmpl;
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root/map");
        const char* env = getenv("COCKPIT_TESTDATA_DIR");
        const std::string data = env != nullptr && env[0] != '\0' ? env : COCKPIT_TESTDATA_DIR;
        mapdb::Input in;
        mapdb::Stats st;
        in.name = "MAPUS bench";
        if (!mapdb::ImportOurAirports(data + "/airports", mapdb::Box{44, 45, -72, -71}, &in, &st)) return;
        if (!mapdb::SaveUsSet(dir + "/home/root/map", mapdb::WriteMap(in, &st))) return;
        InstallMapHooks();
        MapInit();
        ok = G_mapFileState == 0;
    }
    ~TileMap() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

// The airports ahead as the map lists them at the aircraft's position.
void FillAirports() {
    static TileMap map;
    G_svnAirports = MAP_APT_LIST{};
    if (!map.ok) return;
    SVN_DATA& fd = G_FlightData;
    G_mapHeader.ownLat = G_mapView.centreLat = fd.lat;
    G_mapHeader.ownLon = G_mapView.centreLon = fd.lon;
    const int32_t pos[2] = {fd.lat, fd.lon};
    MapPopulateCache(pos, &G_mapHeader, G_mapCache, G_mapVector5Deg);
    MapUpdateNearest();
}

// Four areas ahead, each a 21 x 21 grid of points a quarter mile apart with
// its 800 triangles, in cache slots 1 to 4: 9,600 area vertices where all
// of them lie in the view.
void FillAreas(float heading) {
    constexpr int kN = 20;
    const struct {
        float bearing, nm;
    } at[4] = {{-15, 6}, {15, 6}, {-8, 13}, {8, 13}};
    for (int k = 0; k < 4; ++k) {
        MAP_SQUARE& sq = G_mapCache[1 + k];
        VECTOR_BLOCK& b = sq.vector;
        int32_t cLat, cLon;
        Ahead(heading, at[k].bearing, at[k].nm, &cLat, &cLon);
        const double dLat = 0.25 / 60.0, dLon = dLat / std::cos(cLat / 262144.0 * M_PI / 180.0);
        b.numPoints = 0;
        for (int i = 0; i <= kN; ++i)
            for (int j = 0; j <= kN; ++j)
                b.points[b.numPoints++] =
                    MAP_POINT{cLat + static_cast<int32_t>((i - kN / 2) * dLat * 262144.0),
                              cLon + static_cast<int32_t>((j - kN / 2) * dLon * 262144.0)};
        MAP_CONTOUR outline{};
        outline.flags = 0x0004;
        outline.numPoints = static_cast<uint16_t>(b.numPoints);
        MapBoxFromPoints(&outline.box, &b.points[0], &b.points[0]);
        for (uint32_t n = 1; n < b.numPoints; ++n) MapBoxAddPoint(&outline.box, &b.points[n]);
        MAP_CONTOUR triangles{};
        triangles.flags = 0x8000;
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j) {
                const uint16_t a = static_cast<uint16_t>(i * (kN + 1) + j), c = static_cast<uint16_t>(a + kN + 1);
                const uint16_t tri[2][4] = {{a, static_cast<uint16_t>(a + 1), c, 0},
                                            {static_cast<uint16_t>(a + 1), static_cast<uint16_t>(c + 1), c, 0}};
                for (const auto& t : tri) memcpy(&b.points[b.numPoints++], t, sizeof(MAP_POINT));
            }
        triangles.numPoints = static_cast<uint16_t>(2 * kN * kN);
        b.contours[0] = outline;
        b.contours[1] = triangles;
        b.numContours = 2;
        MapVectorBox(&sq.vectorBox, &b);
    }
}

// The course source's plan: 15 waypoints a mile apart along the heading, the
// leg to the second flown, climbing and descending 500 ft from leg to leg (a
// label at each change), the highway on with the waypoints' own altitudes.
void FillPlan(float heading) {
    FltPlanResetAll();
    FLT_PLAN& p = *FltPlanGet(0);
    FltPlanInit(&p);
    p.valid = 1;
    p.count = 15;
    p.curLeg = 1;
    for (int i = 0; i < 15; ++i) {
        FLT_PLAN_WP& w = p.wp[i];
        snprintf(w.ident, sizeof w.ident, "W%02d", i);
        Ahead(heading, 0, static_cast<float>(i), &w.lat, &w.lon);
        w.alt = 6500 + (i % 2) * 500;
        w.seqFlags = i == 1 ? kSeqInRoute | kSeqActive : kSeqInRoute;
        w.prev = i == 0 ? 0 : i - 1;
        if (i > 0) {
            Ahead(heading, 0, static_cast<float>(i) - 2.0f / 3.0f, &w.todPos.lat, &w.todPos.lon);
            Ahead(heading, 0, static_cast<float>(i) - 1.0f / 3.0f, &w.crossPos.lat, &w.crossPos.lon);
        }
    }
    // The leg flown is a glide path from 6 NM behind to 6 NM ahead, and so is
    // the next one (the same waypoint again): each gives a window of 30 boxes,
    // and set 0 fills up (the build ends there, as it does in flight).
    FLT_PLAN_WP& w = p.wp[1];
    w.setFlags |= kSetApproachDefaults;
    Ahead(heading, 180, 6, &w.glidePos.lat, &w.glidePos.lon);
    Ahead(heading, 0, 6, &w.aimPos.lat, &w.aimPos.lon);
    w.patternAlt = w.fieldElev = 6500;
    p.wp[2] = w;
    p.wp[2].seqFlags = kSeqInRoute;
    p.wp[2].prev = 1;
    G_NVRam.displayOpts |= 0x04;
    G_NVRam.apVertMode = 1;
    G_NVRam.apLatMode = 2;  // under HNAV the view wedge reaches the distance to the waypoint
    G_Nav.crsSel = 0;
    NAV_SOURCE src;
    memcpy(&src, G_Nav.src[0], sizeof src);
    src.distToWpt = 100;
    memcpy(G_Nav.src[0], &src, sizeof src);
    G_FlightData.trueTrack = heading;
}

// The object step's lists full: the airports ahead, 150 cones ahead between
// 1 and 12 NM, tops from 4600 to 9000 ft so that all three cone lists fill, in
// one cached square in distance order; an ADS-B block of 20 targets within
// 6 NM ahead, half of them advisories (spheres), half other traffic
// (diamonds); the areas and the plan above.
void FillObjects(float heading) {
    static const bool models = (SVN_BuildModels(), true);
    (void)models;
    FillAirports();
    WhiteMountains(heading);  // the terrain grid again where the map's start emptied it
    for (MAP_SQUARE& sq : G_mapCache) {
        sq.numObstacles = 0;
        sq.vector.numPoints = sq.vector.numContours = 0;
        sq.vectorBox = MAP_BBOX{};
    }
    memset(G_mapVector5Deg, 0, sizeof G_mapVector5Deg);
    MAP_SQUARE& sq = G_mapCache[0];
    constexpr uint32_t kCones = 150;
    sq.numObstacles = kCones;
    const double la = G_FlightData.lat / 262144.0, lo = G_FlightData.lon / 262144.0;
    sq.obstacleBox = MAP_BBOX{static_cast<int16_t>((lo - 0.5) * 180), static_cast<int16_t>((la - 0.5) * 180),
                              static_cast<int16_t>((lo + 0.5) * 180), static_cast<int16_t>((la + 0.5) * 180)};
    const GEO_POS here{G_FlightData.lat, G_FlightData.lon};
    for (uint32_t i = 0; i < kCones; ++i) {
        MAP_OBSTACLE& o = sq.obstacles[i];
        Ahead(heading, -30.0f + 60.0f * static_cast<float>(i % 15) / 14.0f,
              1.0f + 11.0f * static_cast<float>(i) / kCones, &o.lat, &o.lon);
        o.height = 1200;
        o.elevation = static_cast<int16_t>(4600 + (i % 3) * 2200);
        sq.obstacleOrder[i] = static_cast<int32_t>(i);
        sq.obstacleDist[i] = static_cast<int32_t>(CalcFlatDistance(here, GEO_POS{o.lat, o.lon}) * 262144.0f);
    }
    ResetTrafficBlocks();
    const uint32_t now = GetNowTicks();
    for (TRAFFIC_BLOCK* b : {&G_trafficTis, &G_trafficTcas, &G_trafficAdsb}) b->time = now - 2 * kTrafficClearTicks;
    TRAFFIC_BLOCK& b = G_trafficAdsb;
    b.time = now;
    b.count = 20;
    b.status1 = 2;
    for (uint32_t i = 0; i < 20; ++i) {
        TRAFFIC_TARGET& t = b.targets[i];
        Ahead(heading, -25.0f + 50.0f * static_cast<float>(i % 10) / 9.0f, 1.0f + 0.2f * static_cast<float>(i), &t.lat,
              &t.lon);
        t.relAlt = static_cast<int32_t>(i % 5) * 200 - 400;
        t.flags = i % 2 == 0 ? kTrafficAdvisory : kTrafficOther;
    }
    FillAreas(heading);
    FillPlan(heading);
    G_efisRegion.active = 1;
    SVN_SetupView();  // the far plane, which bounds the airports' signs
}

// Build step 7 as the scene builder runs it after a mesh build: the areas
// and the cones rebuilt, the overlays, the airports' runways and signs, the
// highway and the traffic.
void ObjectStep() {
    G_svn.vectorsChanged = 1;
    G_svn.obstacleRebuild = 1;
    G_svnBuild.step = 7;
    G_svnStepsPerCall = 1;
    SVN_buildScene();
}

// Arguments: step 0..5 (6: the whole mesh, 7: the objects), heading.
void BM_SvnMeshStep(benchmark::State& state) {
    const int step = static_cast<int>(state.range(0));
    const float heading = static_cast<float>(state.range(1));
    if (!WhiteMountains(heading)) {
        state.SkipWithError("no N44W072.hgt");
        return;
    }
    SVN_MESH& mesh = G_svn.svn;
    const float attitude[3] = {0, 0, heading};
    SVN_buildMesh(&mesh, attitude);
    if (step == 7) FillObjects(heading);
    InstructionCounter counter;
    double instructions = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        counter.Start();
        switch (step) {
            case 0: SVN_buildLookupLines(&mesh, attitude); break;
            case 1:
                SVN_flattenAirports();
                SVN_buildVerticesList(&mesh);
                break;
            case 2: SVN_buildTriangleList(&mesh); break;
            case 3: SVN_buildFaceNormals(&mesh); break;
            case 4: SVN_buildSurfaceNormals(&mesh); break;
            case 5: SVN_normalizeVertexNormals(&mesh); break;
            case 6: SVN_buildMesh(&mesh, attitude); break;
            default: ObjectStep(); break;
        }
        instructions += counter.Stop();
        ++runs;
        benchmark::DoNotOptimize(mesh.numtriangles);
    }
    if (instructions >= 0 && runs > 0) state.counters["instr"] = instructions / static_cast<double>(runs);
    state.counters["vertices"] = mesh.numvertices;
    state.counters["triangles"] = mesh.numtriangles;
    if (step == 7) {
        const SVN_STATE& s = G_svn;
        state.counters["cones"] =
            s.obstacles100.numInstances + s.obstacles600.numInstances + s.obstacles2000.numInstances;
        state.counters["targets"] = s.trafficSpheres.numInstances + s.trafficDiamonds.numInstances;
        state.counters["airports"] = G_svnAirports.count;
        state.counters["signs"] = s.numRunwayVerts / 36;
        state.counters["overlay"] = s.numOverlayVerts;
        state.counters["glyphs"] = s.numSceneTextVerts + s.numRunwayTextVerts;
        state.counters["pathLines"] = s.pathSets[0].numLines + s.pathSets[1].numLines + s.pathSets[2].numLines;
        state.counters["areaVerts"] = s.numVectorVerts;
        G_NVRam.displayOpts &= static_cast<uint8_t>(~0x04);
    }
}
BENCHMARK(BM_SvnMeshStep)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 90}})
    ->ArgNames({"step", "heading"})
    ->Unit(benchmark::kMicrosecond);

// One frame of page 3 with the mesh built: argument 0 synthetic vision off, 1
// on, 2 on with the object lists full (150 cones, 20 targets).
void BM_SvnPage3Frame(benchmark::State& state) {
    BenchUiUp(0);
    if (G_svn.vertBuf == 0) SVN_Init();
    if (!WhiteMountains(15.0f)) {
        state.SkipWithError("no N44W072.hgt");
        return;
    }
    G_pageId = 3;
    InitScreenConfig();
    SVN_ResetBuild();
    G_NVRam.svnFlags = state.range(0) != 0 ? 3 : 0;
    G_NVRam.svnTawsMinSpd = 60;
    G_svnStepsPerCall = 8;
    SVN_buildScene();
    if (state.range(0) == 2) {
        FillObjects(15.0f);
        ObjectStep();
    }
    G_framePacing.sceneBuilt = 1;
    for (auto _ : state) {
        const uint32_t now = GetNowTicks();
        G_framePacing.startTick = now - kFrameIntervalTicks - 1;
        G_framePacing.endTick = now - kFrameGapTicks;
        G_framePacing.pending = 0;
        benchmark::DoNotOptimize(DrawFrame());
        glFinish();
    }
    state.counters["efis"] = G_efisRegion.active;
    state.counters["built"] = G_svn.built;
    G_NVRam.svnFlags = 0;
    G_NVRam.displayOpts &= static_cast<uint8_t>(~0x04);
}
BENCHMARK(BM_SvnPage3Frame)->Arg(0)->Arg(1)->Arg(2)->ArgName("svn")->Unit(benchmark::kMillisecond)->UseRealTime();

// The renderer's passes, each alone after a frame's clear of colour and depth:
// 0 the clear alone, 1 backdrop, 2 terrain, 3 vector areas, 4 obstacles and
// traffic, 5 overlay lines, triangles and glyphs, 6 highway in the sky,
// 7 runways, 8 the whole scene (SVN_draw); 9 the whole frame (clear, scene,
// the page's lists) and 10 the frame without the scene. A pass's own cost is its figure less
// that of the clear. Page 3 over the White Mountains, heading 15, 6500 ft.
void BM_SvnPass(benchmark::State& state) {
    const int pass = static_cast<int>(state.range(0));
    BenchUiUp(0);
    if (G_svn.vertBuf == 0) SVN_Init();
    if (!WhiteMountains(15.0f)) {
        state.SkipWithError("no N44W072.hgt");
        return;
    }
    G_pageId = 3;
    InitScreenConfig();
    SVN_ResetBuild();
    G_NVRam.svnFlags = 3;
    G_NVRam.svnTawsMinSpd = 60;
    G_svnStepsPerCall = 8;
    SVN_buildScene();
    // One frame as the main loop draws it leaves every list and state in place.
    G_framePacing.sceneBuilt = 1;
    const uint32_t now = GetNowTicks();
    G_framePacing.startTick = now - kFrameIntervalTicks - 1;
    G_framePacing.endTick = now - kFrameGapTicks;
    G_framePacing.pending = 0;
    DrawFrame();
    glFinish();
    for (auto _ : state) {
        if (pass >= 9) {
            // The whole frame as the main loop draws it, with or without the scene.
            G_NVRam.svnFlags = pass == 9 ? 3 : 0;
            const uint32_t t = GetNowTicks();
            G_framePacing.startTick = t - kFrameIntervalTicks - 1;
            G_framePacing.endTick = t - kFrameGapTicks;
            G_framePacing.pending = 0;
            DrawFrame();
            glFinish();
            continue;
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (pass == 8) {
            SVN_draw();
        } else if (pass != 0) {
            SVN_DrawBegin();
            switch (pass) {
                case 1: SVN_DrawBackdrop(); break;
                case 2: SVN_DrawTerrainPass(); break;
                case 3: SVN_DrawVectorPass(); break;
                case 4: SVN_DrawObjectPass(); break;
                case 5: SVN_DrawOverlayPass(); break;
                case 6: SVN_DrawPathPass(); break;
                default: SVN_DrawRunwayPass(); break;
            }
            SVN_DrawEnd();
        }
        glFinish();
    }
    state.counters["triangles"] = G_svn.drawnTriangles;
    G_NVRam.svnFlags = 0;
}
BENCHMARK(BM_SvnPass)
    ->DenseRange(0, 10)
    ->ArgName("pass")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
