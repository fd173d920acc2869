// The autopilot: one pass of the 50-ms tasks (attitude and navigation
// updates, vertical step, roll command) while a GPS course and glide path are
// flown, against a budget of 0.1% of the 50-ms period (50 us); and one frame
// of the annunciator strip, against 0.1% of the 66-ms frame (66 us).
#include <benchmark/benchmark.h>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "bench/ui_setup.h"
#include "devices/navdata.h"
#include "grl2/grl2.h"
#include "autopilot/ap_guidance.h"
#include "autopilot/ap_control.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "svn/flightdata_merge.h"

namespace {

// An approach on a GPS course with its glide path, both captured.
void ApproachUp() {
    BenchUiUp(0);
    ResetAutopilotState();
    G_Nav.flags = 0x70;
    G_Nav.hdgBug = 90;
    G_Nav.altBug = 3000;
    G_Nav.minsBug = 800;
    G_Nav.crsSel = 0;
    NAV_SOURCE* s = NavSource(0);
    s->activePart = 1;
    s->gpsFlags = 0x45;
    s->dtk = 900;
    s->trackMag = 905;
    s->xtk = 5;
    s->vdev = 10;
    s->vdevScale = 100;
    G_Ahrs.validCount = 40;
    G_Ahrs.roll = 20;
    G_Ahrs.pitch = -250;
    G_AirData.validCount = 40;
    G_AirData.ias = G_AirData.tas = 1000;
    G_AirData.altitude = 2500;
    G_AirData.vs = -500;
    G_FlightData.gpsSpeed = G_FlightData.airTas = 100.0f;
    G_FlightData.gpsTrack = G_FlightData.ahrsHeading = 90.5f;
    G_FlightData.validMask = 0x00010101u;
    G_NVRam.apLatMode = 2;
    G_NVRam.apVertMode = 5;
    ApLoadSettings();
    G_Autopilot.present = 1;
}

void BM_AutopilotPass(benchmark::State& state) {
    ApproachUp();
    int k = 0;
    for (auto _ : state) {
        G_AirData.altitude = 2400 + (k & 63);
        G_FlightData.gpsTrack = 89.0f + static_cast<float>(k & 3);
        ++k;
        // Each pass does its steps (they run at most once per 2195 ticks).
        ResetApLateralSteps();
        ResetApVerticalSteps();
        ApAttitudeUpdate();
        ApNavUpdate();
        ApVerticalStep();
        ApRollCommand();
        benchmark::DoNotOptimize(G_Autopilot.lat.rollCmd);
        benchmark::DoNotOptimize(G_Autopilot.vert.pitchCmd);
    }
}
BENCHMARK(BM_AutopilotPass);

void BM_DrawApAnnunciator(benchmark::State& state) {
    ApproachUp();
    G_pageId = 2;
    InitScreenConfig();
    ApAttitudeUpdate();
    ApNavUpdate();
    G_Autopilot.apLinkAlive = 1;
    G_Autopilot.apEngaged = 1;
    for (auto _ : state) {
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList3);
        DrawApAnnunciator();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawApAnnunciator);

}  // namespace
