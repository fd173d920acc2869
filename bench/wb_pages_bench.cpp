// Weight and balance with a full table of 12 stations: the per-frame drawing
// of the page (results, colours, marker, the loads over the picture) and of
// its configuration page, on the CHECK screen of page 12. A frame is 66 ms;
// each is to take at most 1 % of it (the counter "frame_percent").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "bench/ui_setup.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "setup/aircraft_data.h"
#include "setup/check_pages.h"
#include "setup/setup.h"
#include "ui/screen.h"

namespace {

// One per cent of a frame, in seconds.
constexpr double kFramePercentSeconds = 0.066 / 100.0;

void SetUpTwelveStations() {
    BenchUiUp(1);
    G_pageId = 12;
    InitScreenConfig();
    WB_CONFIG& c = G_wbConfig;
    std::memset(&c, 0, sizeof c);
    std::snprintf(c.aircraft, sizeof c.aircraft, "Four-seat single");
    c.designCgLower = 35.0f;
    c.designCgUpper = 47.3f;
    c.cgLowerX = 120;
    c.cgUpperX = 300;
    c.maxGrossWeight = 2450;
    std::snprintf(c.weightUnits, sizeof c.weightUnits, "lbs");
    std::snprintf(c.lengthUnits, sizeof c.lengthUnits, "in");
    G_wbStationCount = kWbStations;
    for (int i = 0; i < kWbStations; ++i) {
        WB_STATION& s = G_wbStations[i];
        std::snprintf(s.desc, sizeof s.desc, i < 4 ? "TANK%d" : "STATION %d", i + 1);
        std::snprintf(s.type, sizeof s.type, "%s", i % 3 == 0 ? "LIQUID" : "SOLID");
        s.quantity = 20 + 10 * i;
        s.length = 35.0f + static_cast<float>(i);
        s.x = 40 + 28 * i;
        s.y = 60 + 20 * i;
    }
    // The handles the pages change, as the CHECK static layer holds them.
    GRL2_ClearDrawList(&G_drawList2);
    PrepareWbStatic();
    for (int h : {2, 7}) {
        G_checkHandles[h] = GRL2_Translate(&G_drawList2, 0, 0);
        GRL2_Rect(&G_drawList2, 0, 0, 35, 12, GRL2_MODE_TRIFAN);
        GRL2_TRSOff(&G_drawList2);
    }
    G_checkHandles[6] = GRL2_SetColorIndex(&G_drawList2, 5);
    G_checkHandles[5] = GRL2_Translate(&G_drawList2, 0, 0);
    const float line[] = {120, 240, 120, 337};
    GRL2_AddPoints(&G_drawList2, line, 2, 2, 0, 0, GRL2_MODE_LINES);
    GRL2_TRSOff(&G_drawList2);
}

template <typename Page>
void RunFrames(benchmark::State& state, Page page) {
    for (auto _ : state) {
        GRL2_ClearFontList(&G_fontList2);
        GRL2_ClearDrawList(&G_drawList3);
        page();
        benchmark::DoNotOptimize(G_fontList2.numverts);
    }
    state.counters["frame_percent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFramePercentSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    GRL2_ClearDrawList(&G_drawList2);
    std::memset(G_checkHandles, 0, sizeof G_checkHandles);
    G_wbStationCount = 0;
}

void BM_WbPageDraw12Stations(benchmark::State& state) {
    SetUpTwelveStations();
    RunFrames(state, [] { WbPage(0); });
}
BENCHMARK(BM_WbPageDraw12Stations)->Unit(benchmark::kMicrosecond);

void BM_WbConfigPageDraw12Stations(benchmark::State& state) {
    SetUpTwelveStations();
    G_wbCfgSel = 11;
    RunFrames(state, [] { WbConfigPage(0); });
}
BENCHMARK(BM_WbConfigPageDraw12Stations)->Unit(benchmark::kMicrosecond);

}  // namespace
