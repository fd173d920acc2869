// The flight screens: one frame's update of the tape display (page 2) and of
// the round-gauge screen (page 4), lists only, no rendering, against a budget
// of 2% of the 67-ms frame (1.34 ms) each, and the static build of a layout
// change.
#include <benchmark/benchmark.h>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "bench/ui_setup.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/grl2.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "svn/svn.h"
#include "ui/knobs.h"

namespace {

// A cruise with the altitude and speed bugs on (on the round screen the ALT
// SET and MIN SET boxes, the knob on ALT) and no course source (the DG).
void ScreenUp(int32_t page) {
    BenchUiUp(0);
    for (int inst : {AIRSPEED, ALTITUDE}) G_instLimits[inst].ENABLE = 1;
    G_instLimits[AIRSPEED].MAX = 2000;
    G_airDataScale = AIRSPEED_SCALE{"KTS", 200, 150, 100, 60, 50};
    G_AirData.validCount = 40;
    G_AirData.ias = 1195;
    G_AirData.tas = 1300;
    G_AirData.altitude = 4980;
    G_AirData.vs = 500;
    G_AirData.baro = 29921;
    G_AirData.oatValid = 1;
    G_Ahrs.validCount = 40;
    G_Nav.flags = 0x60;
    G_Nav.altBug = 5500;
    G_Nav.minsBug = 800;
    G_Nav.spdBug = 120;
    G_Nav.crsSel = G_Nav.brgSel = 4;
    G_knobLeft.function = 5;
    G_FlightData.roll = 12.5f;
    G_FlightData.pitch = 3.0f;
    G_FlightData.groundSpeed = 125;
    G_FlightData.gpsValid = 1;
    G_NVRam.displayOpts = 1;
    G_pageId = page;
    InitScreenConfig();
}

void DrawFrames(benchmark::State& state, int32_t page) {
    ScreenUp(page);
    int k = 0;
    for (auto _ : state) {
        G_AirData.altitude = 4900 + (k & 127);
        G_AirData.ias = 1100 + (k & 255);
        G_FlightData.roll = static_cast<float>(k % 60) - 30.0f;
        ++k;
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList3);
        if (page == 4) DrawRoundGauges();
        else DrawTapePfd();
        benchmark::ClobberMemory();
    }
}

void BuildLayouts(benchmark::State& state, int32_t page) {
    ScreenUp(page);
    for (auto _ : state) {
        GRL2_ClearDrawList(&G_drawList);
        GRL2_ClearDrawList(&G_drawList2);
        GRL2_ClearFontList(&G_fontList);
        GRL2_ClearFontList(&G_fontList2);
        GRL2_SetCurFontList(&G_fontList);
        BuildEfisRegion();
        benchmark::ClobberMemory();
    }
}

void BM_DrawTapePfd(benchmark::State& state) { DrawFrames(state, 2); }
void BM_BuildTapePfd(benchmark::State& state) { BuildLayouts(state, 2); }
void BM_DrawRoundGauges(benchmark::State& state) { DrawFrames(state, 4); }
void BM_BuildRoundGauges(benchmark::State& state) { BuildLayouts(state, 4); }
BENCHMARK(BM_DrawTapePfd);
BENCHMARK(BM_BuildTapePfd);
BENCHMARK(BM_DrawRoundGauges);
BENCHMARK(BM_BuildRoundGauges);

}  // namespace
