// The data around the aircraft: each load-queue operation (a tile read and
// decompressed, a 9-megabyte grid move), a full square-cache reload over the
// densest US squares, and whether the queue stalls frames: map-page frames
// with the queue busy (repeated 10-degree jumps and square changes, a full
// tile in every block) against frames with it idle. The frame interval is
// 1/15 s (66 ms); a frame's work beyond it would stretch the interval.
// frame_fraction: the time of one operation as a fraction of a frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "app/startup.h"
#include "core/clock.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/grl2.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapqueue.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "app/hook_list.h"
#include "platform/egl.h"
#include "platform/paths.h"
#include "tools/mapdb/mapwriter.h"
#include "ui/screen.h"

namespace {

constexpr double kFrameMs = 1000.0 / 15.0;

struct GeoDatabase {
    std::string dir;
    bool ok = false;
    int32_t denseLon = 0, denseLat = 0;
    GeoDatabase() {
        char tmpl[] = "/tmp/cockpit-mapgeo-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root/map");
        if (chdir((dir + "/home/root").c_str()) != 0) abort();
        InitSysLog();
        const char* env = getenv("COCKPIT_TESTDATA_DIR");
        const std::string data = env != nullptr && env[0] != '\0' ? env : COCKPIT_TESTDATA_DIR;
        mapdb::Input in;
        mapdb::Stats st;
        in.name = "MAPUS bench";
        mapdb::HgtTile hgt;
        if (!mapdb::ImportOurAirports(data + "/airports", mapdb::Box{}, &in, &st) ||
            !mapdb::ReadHgt(data + "/terrain/N44W072.hgt", &hgt))
            return;
        const std::vector<uint8_t> map = mapdb::WriteMap(in, &st);
        const MAP_HEADER h = mapdb::ReadHeader(map);
        // The sample tile in every block: every index entry names the same bytes.
        const std::vector<uint8_t> tile = mapdb::CompressTile(mapdb::TerrainTile({hgt}, 40, -70));
        std::vector<uint8_t> ter = mapdb::WriteTerrain({{40, -70, tile}});
        uint32_t entry[2];
        std::memcpy(entry, ter.data() + mapdb::TerrainEntryOffset(40, -70), sizeof entry);
        for (int i = 0; i < 36 * 72; ++i) std::memcpy(ter.data() + 64 + 8 * i, entry, sizeof entry);
        const std::string m = dir + "/home/root/map/";
        if (!mapdb::SaveFile(m + "QX2MAPUS.QXM", map) ||
            !mapdb::SaveFile(m + "QX2VECUS.QXM", mapdb::WriteVector(h.latMin, h.latMax, h.lonMin, h.lonMax, {})) ||
            !mapdb::SaveFile(m + "QX2TERUS.QXM", ter))
            return;
        InstallMapHooks();
        MapInit();
        if (G_mapFileState != 0 || G_terrainFileState != 0) return;
        // The densest 5 x 5 squares: the most airports around one square.
        std::map<std::pair<int32_t, int32_t>, uint32_t> counts;
        for (const mapdb::Airport& a : in.airports) ++counts[{MapSquareKey(a.rec.lon), MapSquareKey(a.rec.lat)}];
        uint32_t best = 0;
        for (const auto& [key, n] : counts) {
            uint32_t around = 0;
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy) {
                    const auto it = counts.find({key.first + dx, key.second + dy});
                    if (it != counts.end()) around += it->second;
                }
            if (around > best) best = around, denseLon = key.first, denseLat = key.second;
        }
        ok = true;
    }
    ~GeoDatabase() {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) abort();
    }
};
GeoDatabase& Db() {
    static GeoDatabase db;
    return db;
}

void RunQueueEmpty() {
    while (MapQueueCount() > 0) MapQueueRun();
}

void BM_MapQueueTileLoad(benchmark::State& state) {
    GeoDatabase& db = Db();
    if (!db.ok) return state.SkipWithError("no US database or SRTM tile (shared test data absent)");
    RunQueueEmpty();
    int32_t i = 0;
    for (auto _ : state) {
        const int32_t c = i % 5, r = (i / 5) % 5;
        MapQueueLoadTile(c, r, -70 + 5 * (c - 2), 40 + 5 * (2 - r));
        MapQueueRun();
        ++i;
    }
    state.counters["frame_fraction"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * (kFrameMs / 1000.0),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MapQueueTileLoad)->Unit(benchmark::kMillisecond);

void BM_MapQueueGridMove(benchmark::State& state) {
    GeoDatabase& db = Db();
    if (!db.ok) return state.SkipWithError("no US database or SRTM tile (shared test data absent)");
    RunQueueEmpty();
    int32_t code = kMapOpMoveNorth;
    for (auto _ : state) {
        MapQueueOp(code, 0);
        MapQueueRun();
        code = code == kMapOpMoveEast ? kMapOpMoveNorth : code + 1;
    }
    state.counters["frame_fraction"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * (kFrameMs / 1000.0),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MapQueueGridMove)->Unit(benchmark::kMillisecond);

// Everything reloaded around the densest squares: 25 squares with their
// vector data, the 25 coarse blocks, the full terrain schedule and its first
// two operations.
void BM_MapPopulateCacheDensest(benchmark::State& state) {
    GeoDatabase& db = Db();
    if (!db.ok) return state.SkipWithError("no US database or SRTM tile (shared test data absent)");
    const int32_t position[2] = {static_cast<int32_t>((db.denseLat + 0.5) * 262144),
                                 static_cast<int32_t>((db.denseLon + 0.5) * 262144)};
    for (auto _ : state) {
        ResetMapCacheState();
        MapPopulateCache(position, &G_mapHeader, G_mapCache, G_mapVector5Deg);
    }
    uint32_t airports = 0;
    for (const MAP_SQUARE& s : G_mapCache) airports += s.numAirports;
    state.counters["airports"] = airports;
    state.counters["frame_fraction"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * (kFrameMs / 1000.0),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    RunQueueEmpty();
}
BENCHMARK(BM_MapPopulateCacheDensest)->Unit(benchmark::kMillisecond);

double Percentile99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(0.99 * v.size())) - 1)];
}

// Map-page frames: the queue's operation of the pass and the frame itself.
// Busy: the position jumps 10 degrees every 40 frames (a full schedule of 29
// operations) and changes square every 10 frames. The interval of a frame is
// the 66 ms of the pacing unless its work takes longer.
void BM_MapFrameQueueBusyOverIdle(benchmark::State& state) {
    GeoDatabase& db = Db();
    if (!db.ok) return state.SkipWithError("no US database or SRTM tile (shared test data absent)");
    if (PlatformEglSurfaceKind() == PLATFORM_SURFACE_NONE) {
        GRL2_Init();
        InitPalette();
    }
    InstallLinkedHooks();
    G_pageId = kPageMap;
    InitScreenConfig();
    RunQueueEmpty();
    constexpr int kFrames = 400;
    // One pass's map work: the centre update's reload (when due), the queue's
    // operation and the frame.
    const auto frame = [](std::vector<double>* out, const int32_t* moveTo) {
        const auto t0 = std::chrono::steady_clock::now();
        if (moveTo != nullptr) MapPopulateCache(moveTo, &G_mapHeader, G_mapCache, G_mapVector5Deg);
        MapQueueRun();
        DrawFrame();
        out->push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    };
    double ratio = 0, busyP99 = 0, idleP99 = 0;
    for (auto _ : state) {
        std::vector<double> idle, busy;
        for (int f = 0; f < kFrames; ++f) frame(&idle, nullptr);
        double lat = 44.5, lon = -71.5;
        for (int f = 0; f < kFrames; ++f) {
            if (f % 40 == 0) lon = lon > -100 ? lon - 10 : -71.5;
            if (f % 10 == 0) lat = lat > 44 ? lat - 1 : lat + 1;
            const int32_t p[2] = {static_cast<int32_t>(lat * 262144), static_cast<int32_t>(lon * 262144)};
            frame(&busy, f % 10 == 0 ? p : nullptr);
        }
        idleP99 = Percentile99(idle);
        busyP99 = Percentile99(busy);
        ratio = std::max(busyP99, kFrameMs) / std::max(idleP99, kFrameMs);
        RunQueueEmpty();
    }
    state.counters["idle_p99_ms"] = idleP99;
    state.counters["busy_p99_ms"] = busyP99;
    state.counters["interval_ratio"] = ratio;
}
BENCHMARK(BM_MapFrameQueueBusyOverIdle)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
