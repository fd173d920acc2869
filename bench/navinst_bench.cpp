// The navigation instruments of the tape screen: one frame of the compass arc,
// GPS course and bearing panels with their pointers, slip ball, G-meter and
// flight path marker appended to the per-frame lists (no rendering), against
// the 67-ms frame; and one flight-path-marker computation.
#include <benchmark/benchmark.h>

#include <cstring>

#include "attitude/ahrs_drivers.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "grl2/backend.h"
#include "grl2/grl2.h"
#include "instruments/instruments.h"
#include "instruments/navinst.h"
#include "svn/flightdata_merge.h"
#include "ui/screen.h"

namespace {

void Grl2Up() {
    static bool up = false;
    if (up) return;
    GRL2_Init();
    InitPalette();
    up = true;
}

// A GPS leg on source 0 as CDI and bearing source, level flight at 120 kt.
void Flight() {
    ResetNavState();
    ResetFlightData();
    ResetNavInstState();
    G_fpm = {};
    G_Nav.flags = 0x10;
    G_Nav.hdgBug = 220;
    G_Nav.crsSel = G_Nav.brgSel = G_Nav.mapSrc = 0;
    NAV_SOURCE* s = NavSource(0);
    s->present = 1;
    s->kind = 1;
    s->activePart = 1;
    s->nameIdx = 1;
    s->gpsFlags = 0x104F;
    s->dtk = 2201;
    s->xtk = -50;
    s->cdiScale = 200;
    s->brgToWpt = 2193;
    s->trackMag = 2205;
    std::memcpy(s->wptId, "KOLM", 5);
    s->gndSpeed = 1200;
    s->distToWpt = 375;
    s->eteSec = 1125;
    G_Ahrs.validCount = 40;
    G_Ahrs.loadFactor = 120;
    G_Ahrs.slip = 30;
    G_AhrsStatus.hdgColor = 31;
    AHRS_CFG cfg = GetAhrsCfg();
    cfg.TARGET_TYPE = 1;
    cfg.G_METER_ON = 1;
    PutAhrsCfg(cfg);
    for (MODULE_CFG& m : G_modules) m.hwMode = INTERNAL;
    SVN_DATA& d = G_FlightData;
    d.heading = 218;
    d.track = 220.5f;
    d.trueTrack = 220.5f;
    d.groundSpeed = 120;
    d.ias = 115;
    d.vs = 500;
    d.roll = 3;
    d.gpsValid = 1;
    d.gpsFlags = 0x1001;
    G_pageId = 2;
    SCREEN_REGION& r = G_efisRegion;
    r.x0 = 0, r.y0 = 0, r.x1 = 640, r.y1 = 340, r.cx = 320, r.cy = 170, r.variant = 0, r.active = 1;
}

void BM_NavInstrumentsFrame(benchmark::State& state) {
    Grl2Up();
    Flight();
    GRL2_ClearDrawList(&G_drawList);
    GRL2_ClearFontList(&G_fontList);
    GRL2_SetCurFontList(&G_fontList);
    BuildCompassArc();
    BuildGMeter();
    BuildSlipIndicator();
    BuildCdi();
    CalcFlightPathMarker();
    for (auto _ : state) {
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList3);
        ClearNavTexts();
        DrawCompassArc();
        DrawGMeter();
        DrawSlipBall();
        DrawGpsBrgPanel();
        DrawGpsCrsPanel();
        PlaceFpm();
        benchmark::DoNotOptimize(G_drawList3.numcmds);
    }
}
BENCHMARK(BM_NavInstrumentsFrame);

void BM_CalcFlightPathMarker(benchmark::State& state) {
    Flight();
    float h = 0;
    for (auto _ : state) {
        G_FlightData.heading = h;
        h = h > 359 ? 0 : h + 0.7f;
        CalcFlightPathMarker();
        benchmark::DoNotOptimize(G_fpm.offsetY);
    }
}
BENCHMARK(BM_CalcFlightPathMarker);

}  // namespace
