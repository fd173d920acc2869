// One set-up pass of the admin page and of the sensor page with 19
// calibration points: lists cleared, the page drawn, the static lists pushed
// and everything rendered and finished. The budget is 10 % of the set-up
// loop's 1080-tick pass (3.3 ms); the counter "pass_share" is the share of
// the wall time. With software Mesa most of it is the GL pipeline's own cost
// of a non-empty frame (one filled rectangle alone takes about 1 ms there),
// which the empty pass shows is not paid for nothing drawn. The engine
// monitor's EGT page with its 24-row table has a budget of 5 %; its own
// work, the lists built without rendering, is measured apart.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "bench/ui_setup.h"
#include "core/syslog.h"
#include "core/netlink.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine/engine.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "panel/iop.h"
#include "setup/install_pages.h"
#include "setup/setup.h"

namespace {

constexpr double kPassSeconds = 1080.0 / 32768.0;

template <typename Page>
void RunPasses(benchmark::State& state, Page page) {
    for (auto _ : state) {
        for (GRL2_DRAW_LIST* d : {&G_drawList, &G_drawList2}) GRL2_ClearDrawList(d);
        GRL2_ClearFontList(&G_fontList);
        GRL2_SetCurFontList(&G_fontList);
        page();
        GRL2_PushDrawList(&G_drawList);
        GRL2_PushFontList(&G_fontList);
        GRL2_PushDrawList(&G_drawList2);
        GRL2_RenderDrawList(&G_drawList);
        GRL2_RenderFontList(&G_fontList);
        GRL2_RenderDrawList(&G_drawList2);
        glFinish();
    }
    state.counters["pass_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPassSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same pass with nothing drawn: what rendering the lists costs anyway.
void BM_EmptySetupPass(benchmark::State& state) {
    BenchUiUp(2);
    RunPasses(state, [] {});
}

BENCHMARK(BM_EmptySetupPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AdminPagePass(benchmark::State& state) {
    BenchUiUp(2);
    G_NVRam.adminUser = 1;  // all 31 items
    ResetAdminPageState();
    G_calPage = 1;
    RunPasses(state, [] { AdminSettingsPage(); });
    G_NVRam.adminUser = 0;
}
BENCHMARK(BM_AdminPagePass)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SensorPagePass19Points(benchmark::State& state) {
    BenchUiUp(2);
    InitAnalogChannels();
    G_NVRam.adminUser = 1;  // the table is shown
    ResetSensorPageState();
    INST_CAL& cal = G_instCal[OIL_PSI];
    cal.NUM_CAL_PTS = kSensorMaxCalPoints;
    for (int i = 0; i < kSensorMaxCalPoints; ++i) cal.points[i] = {50 * i, 100 + 150 * i};
    G_calPage = 17;
    RunPasses(state, [] { SensorConfigPage(OIL_PSI); });
    G_NVRam.adminUser = 0;
}
BENCHMARK(BM_SensorPagePass19Points)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The EGT page in administrator mode with all 24 calibration rows, read live.
void EgtPage24Rows() {
    BenchUiUp(2);
    InitAnalogChannels();
    G_NVRam.adminUser = 1;
    G_modules[MOD_ENG].hwMode = INTERNAL;
    G_modules[MOD_ENG].netMode = NET_OFF;
    ResetInstrumentPagesState();
    INST_CAL& cal = G_instCal[EGT_1];
    cal.NUM_CAL_PTS = kCalMaxPoints;
    for (int i = 0; i < kCalMaxPoints; ++i) cal.points[i] = {1000 * i, 100 + 150 * i};
    G_calPage = 19;
}

void BM_EgtChtPagePass24Rows(benchmark::State& state) {
    EgtPage24Rows();
    RunPasses(state, [] { ConfigEgtChtPage(EGT_1); });
    G_NVRam.adminUser = 0;
}
BENCHMARK(BM_EgtChtPagePass24Rows)->Unit(benchmark::kMicrosecond)->UseRealTime();
// The same page's own work: the lists built, nothing rendered.
void BM_EgtChtPageBuild24Rows(benchmark::State& state) {
    EgtPage24Rows();
    for (auto _ : state) {
        for (GRL2_DRAW_LIST* d : {&G_drawList, &G_drawList2}) GRL2_ClearDrawList(d);
        GRL2_ClearFontList(&G_fontList);
        GRL2_SetCurFontList(&G_fontList);
        ConfigEgtChtPage(EGT_1);
    }
    state.counters["pass_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPassSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    G_NVRam.adminUser = 0;
}
BENCHMARK(BM_EgtChtPageBuild24Rows)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
