// The periodic re-sort of one cache square's obstacle list: 3,500 obstacles in
// a one-degree square, the list sorted from the previous centre and re-sorted
// after the aircraft moved 0.2 s at 120 kt. "frame_pct" is its share of the
// 66 ms frame in percent (the aim: at most 5).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>

#include "mapdata/map_geodesy.h"
#include "mapdata/mapdb.h"
#include "mapdata/maprecords.h"
#include "map/map_view_writers.h"

namespace {

void BM_MapSortSquareObstacles(benchmark::State& state) {
    auto square = std::make_unique<MAP_SQUARE>();
    std::mt19937 rng(52);
    std::uniform_int_distribution<int32_t> within(0, 262143);
    const int32_t lat0 = 44 * 262144, lon0 = -72 * 262144;
    square->numObstacles = kSqObstacles;
    for (int i = 0; i < kSqObstacles; ++i) {
        square->obstacles[i].lat = lat0 + within(rng);
        square->obstacles[i].lon = lon0 + within(rng);
        square->obstacleOrder[i] = i;
    }
    const int32_t saveState = G_mapFileState, saveReady = G_mapReady;
    const MAP_VIEW saveView = G_mapView;
    G_mapFileState = 0;
    G_mapReady = 1;
    G_mapView.centreLat = lat0 + 131072;
    G_mapView.centreLon = lon0 + 131072;
    MapSortSquareObstacles(square.get());
    // 120 kt for 0.2 s: 0.00667 NM, 0.000111 degree, north and back.
    const int32_t step = static_cast<int32_t>(0.2 * 120.0 / 3600.0 / 60.0 * 262144.0);
    int sign = 1;
    for (auto _ : state) {
        G_mapView.centreLat += sign * step;
        sign = -sign;
        MapSortSquareObstacles(square.get());
        benchmark::DoNotOptimize(square->obstacleOrder[0]);
    }
    // Seconds per re-sort / 0.066 s x 100.
    state.counters["frame_pct"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.00066,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    G_mapFileState = saveState;
    G_mapReady = saveReady;
    G_mapView = saveView;
}
BENCHMARK(BM_MapSortSquareObstacles)->Unit(benchmark::kMicrosecond);

}  // namespace
