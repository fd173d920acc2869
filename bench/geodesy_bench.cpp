/*
 * Times two geodesy calculations separately on fixed positions, passing each result to
 * DoNotOptimize so that the work is not optimised away.
 */
#include <benchmark/benchmark.h>

#include "core/geodesy.h"

// One great-circle distance and one destination, per call.
static void BM_CalcDistanceNm(benchmark::State& state) {
    GEO_POS a{11665408, -18743296}, b{13482197, -121080};  // New York, London
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalcDistanceNm(a, b));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CalcDistanceNm);

static void BM_CalcDestination(benchmark::State& state) {
    GEO_POS start{11665408, -18743296};
    int32_t bearing = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalcDestination(300000, bearing, start));
        // Seven shares no factor with 3600, so all 3600 bearings occur before any repeats; 3598 is
        // followed by 5.
        bearing = (bearing + 7) % 3600;
    }
}
BENCHMARK(BM_CalcDestination);
