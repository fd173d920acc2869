// One pass of the airspeed set-up page in administrator mode with 17
// calibration points, read live: lists cleared, the page built, and (in the
// first figure) the lists pushed, rendered and finished. The budget is 5 % of
// the set-up loop's 1080-tick pass (3.3 ms); the counter "pass_share" is the
// share of the wall time. With software Mesa most of a rendered pass is the GL
// pipeline's own cost; the second figure is the page's own work.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "attitude/airdata_sampling.h"
#include "attitude_pages/airdata_pages.h"
#include "bench/ui_setup.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "engine/engine.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "panel/iop.h"
#include "setup/setup.h"

namespace {

constexpr double kPassSeconds = 1080.0 / 32768.0;

void AirspeedPage17Points() {
    BenchUiUp(2);
    InitAnalogChannels();
    G_NVRam.adminUser = 1;
    G_modules[MOD_AIR].hwMode = INTERNAL;
    G_modules[MOD_AIR].netMode = NET_OFF;
    ResetAirdataPagesState();
    INST_CAL& cal = G_instCal[AIRSPEED];
    cal.NUM_CAL_PTS = 17;
    for (int i = 0; i < 17; ++i) cal.points[i] = {100 * i, 100 + 150 * i};
    G_calPage = 3;
}

void Clear() {
    for (GRL2_DRAW_LIST* d : {&G_drawList, &G_drawList2}) GRL2_ClearDrawList(d);
    GRL2_ClearFontList(&G_fontList);
    GRL2_SetCurFontList(&G_fontList);
}

void Share(benchmark::State& state) {
    state.counters["pass_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPassSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AirspeedPagePass17Points(benchmark::State& state) {
    AirspeedPage17Points();
    for (auto _ : state) {
        Clear();
        AirspeedConfigPage();
        GRL2_PushDrawList(&G_drawList);
        GRL2_PushFontList(&G_fontList);
        GRL2_RenderDrawList(&G_drawList);
        GRL2_RenderFontList(&G_fontList);
        glFinish();
    }
    Share(state);
    G_NVRam.adminUser = 0;
}
BENCHMARK(BM_AirspeedPagePass17Points)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AirspeedPageBuild17Points(benchmark::State& state) {
    AirspeedPage17Points();
    for (auto _ : state) {
        Clear();
        AirspeedConfigPage();
    }
    Share(state);
    G_NVRam.adminUser = 0;
}
BENCHMARK(BM_AirspeedPageBuild17Points)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
