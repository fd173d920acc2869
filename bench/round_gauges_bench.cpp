// The round-gauge screen (page 4): one frame's update of every dial (lists
// only, no rendering), against a budget of 2% of the 67-ms frame (1.34 ms),
// and the static build of a layout change.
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
#include "ui/knobs.h"

namespace {

void RoundScreenUp() {
    BenchUiUp(0);
    for (int inst : {AIRSPEED, ALTITUDE}) G_instLimits[inst].ENABLE = 1;
    G_instLimits[AIRSPEED].MAX = 2000;
    G_airDataScale = AIRSPEED_SCALE{"KTS", 180, 140, 95, 55, 48};
    G_AirData.validCount = 40;
    G_AirData.ias = 1195;
    G_AirData.tas = 1300;
    G_AirData.altitude = 4980;
    G_AirData.vs = 500;
    G_AirData.baro = 29921;
    G_AirData.oatValid = 1;
    G_Ahrs.validCount = 40;
    G_Nav.flags = 0x60;  // altitude and speed bugs on: the ALT SET and MIN SET boxes
    G_Nav.altBug = 5500;
    G_Nav.minsBug = 800;
    G_Nav.crsSel = G_Nav.brgSel = 4;
    G_knobLeft.function = 5;
    G_FlightData.roll = 12.5f;
    G_FlightData.pitch = 3.0f;
    G_FlightData.groundSpeed = 125;
    G_FlightData.gpsValid = 1;
    G_NVRam.displayOpts = 1;
    G_pageId = 4;
    InitScreenConfig();
}

void BM_DrawRoundGauges(benchmark::State& state) {
    RoundScreenUp();
    int k = 0;
    for (auto _ : state) {
        G_AirData.altitude = 4900 + (k & 127);
        G_AirData.ias = 1100 + (k & 255);
        G_FlightData.roll = static_cast<float>(k % 60) - 30.0f;
        ++k;
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList3);
        DrawRoundGauges();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawRoundGauges);

void BM_BuildRoundGauges(benchmark::State& state) {
    RoundScreenUp();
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
BENCHMARK(BM_BuildRoundGauges);

}  // namespace
