// FIS-B NEXRAD painting into the map's 1024 x 1024 background picture: the
// time per block, and the longest slice of a sliced paint on the running
// clock against the 3277-tick (0.1 s) budget of one call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/tick.h"
#include "grl2/grl2_tex.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "platform/counter.h"
#include "weather/fisb_products.h"
#include "weather/wxhandlers.h"
#include "weather/wxstate.h"

namespace {
constexpr double kLat = 37.5, kLon = -122.0;

int32_t Fixed(double d) { return static_cast<int32_t>(d * 262144.0); }

// The picture around San Jose at a zoom level.
void View(int32_t zoom) {
    MapZoom = zoom;
    const auto lonScale = static_cast<int32_t>(std::cos(kLat * M_PI / 180.0) * 262144.0);
    G_mapTexSnap = MAP_TEX_SNAPSHOT{Fixed(kLat), Fixed(kLon), lonScale, zoom};
    const double halfLat = 512.0 * G_mapZoomInvScale[zoom] / 262144.0, halfLon = halfLat * 262144.0 / lonScale;
    auto c = [](double d) { return static_cast<int16_t>(d * 180.0); };
    G_mapView.texBox = MAP_BBOX{c(kLon - halfLon), c(kLat - halfLat), c(kLon + halfLon), c(kLat + halfLat)};
}

// A product of `count` 9 x 9 blocks all over the view centre: each paints
// the whole picture at the close zooms.
void LoadStacked(uint32_t count) {
    std::vector<uint8_t> p(12 + 12 * count + 128, 0);
    const uint32_t magic = kFisbNexradMagic, m = 1;
    std::memcpy(p.data(), &magic, 4);
    std::memcpy(p.data() + 4, &count, 4);
    std::memcpy(p.data() + 8, &m, 4);
    FISB_NEXRAD_BLOCK b{};
    b.number = (static_cast<uint32_t>(kLat * 15.0) - 4) * 450 + static_cast<uint32_t>((kLon + 360.0) / 0.8) - 4;
    b.flags = 2;
    for (uint32_t i = 0; i < count; ++i) std::memcpy(p.data() + 12 + 12 * i, &b, sizeof b);
    for (int k = 0; k < kFisbNexradBins; ++k) p[12 + 12 * count + k] = static_cast<uint8_t>(2 + k % 6);
    const uint8_t stamp[8] = {};
    FISB_NexradHandler(stamp, p.data(), static_cast<int32_t>(p.size()));
}

// A product of bands x columns blocks of one scale around the view, each
// with its own bin array of mixed levels (a quarter of the bins empty).
uint32_t Load(uint32_t bands, uint32_t columns, uint8_t scale) {
    const uint32_t s = scale == 1 ? 5 : scale == 2 ? 9 : 1;
    const uint32_t band0 = static_cast<uint32_t>(kLat * 15.0) - bands * s / 2;
    const uint32_t col0 = static_cast<uint32_t>((kLon + 360.0) / 0.8) - columns * s / 2;
    const uint32_t n = bands * columns;
    std::vector<uint8_t> p(12 + 12 * n + 128 * n, 0);
    const uint32_t magic = kFisbNexradMagic;
    std::memcpy(p.data(), &magic, 4);
    std::memcpy(p.data() + 4, &n, 4);
    std::memcpy(p.data() + 8, &n, 4);
    uint32_t i = 0;
    for (uint32_t r = 0; r < bands; ++r)
        for (uint32_t c = 0; c < columns; ++c, ++i) {
            FISB_NEXRAD_BLOCK b{};
            b.number = (band0 + r * s) * 450 + col0 + c * s;
            b.flags = scale;
            b.binIndex = static_cast<uint16_t>(i);
            std::memcpy(p.data() + 12 + 12 * i, &b, sizeof b);
            for (int k = 0; k < kFisbNexradBins; ++k) p[12 + 12 * n + 128 * i + k] = static_cast<uint8_t>((k + i) % 8);
        }
    const uint8_t stamp[8] = {};
    FISB_NexradHandler(stamp, p.data(), static_cast<int32_t>(p.size()));
    return n;
}

// One paint of the whole product in one call (the clock stands still).
void FISB_PaintNexradPerBlock(benchmark::State& state) {
    const auto zoom = static_cast<int32_t>(state.range(0));
    const auto scale = static_cast<uint8_t>(state.range(1));
    TickUseManualClock(1);
    View(zoom);
    const uint32_t n = scale == 0 ? Load(60, 30, 0) : Load(12, 8, scale);
    for (auto _ : state) {
        G_mapTexJob.nexradResume = 0;
        benchmark::DoNotOptimize(FISB_PaintNexrad());
        benchmark::ClobberMemory();
    }
    // Seconds per block (of processor time), shown as such.
    state.counters["blocks"] = n;
    state.counters["per_block"] = benchmark::Counter(
            static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    PlatformUseManualCounter(false);
}
// Regional blocks at the close zooms, CONUS-style 5 x 5 and 9 x 9 blocks wide.
BENCHMARK(FISB_PaintNexradPerBlock)->Args({5, 0})->Args({8, 0})->Args({2, 1})->Args({5, 2})->Unit(benchmark::kMillisecond);

// A sliced paint on the running clock: the longest call, in ticks, against
// the budget; a call ends after the block that passes 3277 ticks, so it may
// run over by one block. 300 blocks each covering the whole picture at
// zoom 9, 12; and the 1800 regional blocks at zoom 5.
void FISB_PaintNexradLongestSlice(benchmark::State& state) {
    static bool started = (InitNowTimer(), true);
    (void)started;
    PlatformUseManualCounter(false);
    View(static_cast<int32_t>(state.range(0)));
    if (state.range(0) == 5) Load(60, 30, 0);
    else LoadStacked(300);
    double longest = 0.0, slices = 0.0, paints = 0.0;
    for (auto _ : state) {
        G_mapTexJob.nexradResume = 0;
        for (;;) {
            const auto t0 = std::chrono::steady_clock::now();
            const int done = FISB_PaintNexrad();
            const double ticks = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() *
                                 kTicksPerSecond;
            longest = ticks > longest ? ticks : longest;
            slices += 1.0;
            if (done != 0) break;
        }
        paints += 1.0;
    }
    state.counters["longest_slice_ticks"] = longest;
    state.counters["budget_ticks"] = 3277;
    state.counters["slices_per_paint"] = slices / paints;
}
BENCHMARK(FISB_PaintNexradLongestSlice)->Arg(5)->Arg(9)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
