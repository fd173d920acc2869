// Map database: the identifier search against std::lower_bound on the same
// list, and the load of the densest square of the US database (written from
// the OurAirports files of the shared test data into a scratch root).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "map/mapdb.h"
#include "map/mapstate.h"
#include "platform/paths.h"
#include "tools/mapdb/mapwriter.h"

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
        const std::vector<uint8_t> map = mapdb::WriteMap(in, &st);
        const MAP_HEADER h = mapdb::ReadHeader(map);
        const std::string m = dir + "/home/root/map/";
        if (!mapdb::SaveFile(m + "QX2MAPUS.QXM", map) ||
            !mapdb::SaveFile(m + "QX2VECUS.QXM", mapdb::WriteVector(h.latMin, h.latMax, h.lonMin, h.lonMax, {})) ||
            !mapdb::SaveFile(m + "QX2TERUS.QXM", mapdb::WriteTerrain()))
            return;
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

}  // namespace
