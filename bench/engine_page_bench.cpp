// The engine page's costs on a six-cylinder engine with TIT: one frame of
// page 1 (dials, bar values, the EGT/CHT graph, clock, four tank columns, the
// fuel box on its range figure, the HP box and a FADEC's status lines; texts
// and handle changes, no GL draw) against the 66 ms frame, and the layout
// build of a page change (InitScreenConfig of page 1, with its upload); the
// trim cross and the flap bar of one frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/ui_setup.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "grl2/grl2.h"
#include "menus/router.h"
#include "ui/screen.h"

namespace {

void EngineUp() {
    BenchUiUp(2);
    ResetEngineState();
    G_engineCfg = {6, 6, 1, EGT_1, EGT_1, CHT_1, CHT_1, 0, ENGINE_6CYL_1TURBO, 0};
    for (int32_t n : {VOLTS, BACKVOLTS})
        G_instLimits[n] = {160, 150, 145, 120, 110, 80, 0, 0, 0, 0, 1, 0, 0, 0};
    for (int32_t n = FUEL_COMP; n < INST_COUNT; ++n)
        G_instLimits[n] = {16500, 15000, 14000, 500, 100, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    G_instLimits[RPM] = {30000, 27000, 26000, 20000, 18000, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    G_instLimits[TIT_2].ENABLE = 0;
    G_instLimits[AMPS_HALL].ENABLE = 0;
    for (int32_t n = VOLTS; n < INST_COUNT; ++n) G_instValue[n] = {8000 + 37 * n, 0, 1, 0, {}, 0, {}};
    G_engDataFresh = 40;
    G_menuPath = 0;
    // The fuel box on its busiest figure: the fuel left at the waypoint.
    G_NVRam.fuelCompMode = 5;
    G_fuelRange = {GetNowTicks(), 1, 120.0f, 25.0f, 120.0f, "KOSH"};
    // An SBC-250 in caution and high cruise: both status lines drawn.
    G_fadec.inUse = 1;
    G_fadec.kind = 10;
    G_fadec.freshCount = 40;
    G_fadec.hsa = 1;
}

void ClearFrameLists() {
    GRL2_ClearFontList(&G_fontList2);
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_SetCurFontList(&G_fontList2);
}

// Arg 0: normal style; 1: peak-detect style (the detection runs on every EGT).
void BM_DrawEnginePage(benchmark::State& state) {
    EngineUp();
    G_egtPeakDetect = static_cast<int32_t>(state.range(0));
    G_pageId = kPageEms;
    InitScreenConfig();
    int32_t k = 0;
    for (auto _ : state) {
        ClearFrameLists();
        for (int32_t c = EGT_1; c <= EGT_6; ++c) G_instValue[c].value = 14000 + ((k + c) % 40);
        ++k;
        DrawEnginePage();
        benchmark::DoNotOptimize(G_fontList2.numverts);
    }
    state.counters["glyph verts"] = static_cast<double>(G_fontList2.numverts + G_fontList3.numverts);
    state.counters["static verts"] = static_cast<double>(G_drawList.numverts);
    G_egtPeakDetect = 0;
}
BENCHMARK(BM_DrawEnginePage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A page change onto the engine page: the whole layout of page 1 (clears,
// builders, labels, vertex upload), every time.
void BM_EnginePageLayoutOnly(benchmark::State& state) {
    EngineUp();
    for (auto _ : state) {
        G_pageId = kPageEms;
        InitScreenConfig();
        benchmark::DoNotOptimize(G_drawList.numverts);
    }
}
BENCHMARK(BM_EnginePageLayoutOnly)->Unit(benchmark::kMicrosecond);

// The trim cross and the flap bar of one frame on the full engine page (both
// trims and the flap always shown, moving): the budget is 1 % of the 66 ms
// frame, 660 us.
void BM_DrawTrimAndFlap(benchmark::State& state) {
    EngineUp();
    for (int32_t n : {ELEV_TRIM, AIL_TRIM, FLAP_ANG}) G_instLimits[n].ENABLE = 2;
    G_trimFlapShow = 1;
    G_pageId = kPageEms;
    InitScreenConfig();
    int32_t k = 0;
    for (auto _ : state) {
        ClearFrameLists();
        k = (k + 7) % 1001;
        G_instValue[ELEV_TRIM].value = k;
        G_instValue[AIL_TRIM].value = 1000 - k;
        G_instValue[FLAP_ANG].value = k;
        DrawTrimGauges();
        DrawFlapGauge();
        benchmark::DoNotOptimize(G_drawList3.numverts);
    }
    state.counters["verts"] = static_cast<double>(G_drawList3.numverts);
}
BENCHMARK(BM_DrawTrimAndFlap)->Unit(benchmark::kMicrosecond);

}  // namespace
