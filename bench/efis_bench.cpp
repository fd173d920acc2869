// The tape flight display: one frame's update (lists only, no rendering),
// against a budget of 2% of the 67-ms frame (1.34 ms), and the static build of
// a layout change.
#include <benchmark/benchmark.h>

#include "attitude/ahrs.h"
#include "attitude/airdata.h"
#include "bench/ui_setup.h"
#include "devices/navdata.h"
#include "engine/instruments.h"
#include "grl2/grl2.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "svn/svn.h"

namespace {

void TapeScreenUp() {
    BenchUiUp(0);
    for (int inst : {AIRSPEED, ALTITUDE}) G_instLimits[inst].ENABLE = 1;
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
    G_FlightData.roll = 12.5f;
    G_FlightData.pitch = 3.0f;
    G_NVRam.displayOpts = 1;
    G_pageId = 2;
    InitScreenConfig();
}

void BM_DrawTapePfd(benchmark::State& state) {
    TapeScreenUp();
    int k = 0;
    for (auto _ : state) {
        G_AirData.altitude = 4900 + (k & 127);
        G_FlightData.roll = static_cast<float>(k % 60) - 30.0f;
        ++k;
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList3);
        DrawTapePfd();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawTapePfd);

void BM_BuildTapePfd(benchmark::State& state) {
    TapeScreenUp();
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
BENCHMARK(BM_BuildTapePfd);

}  // namespace
