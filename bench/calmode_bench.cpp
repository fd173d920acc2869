// The set-up mode's cost. One pass (menu, page, softkey bar, lists rendered,
// dispatcher, the three tasks, card poll, swap) of a few pages, with the
// counter pass_share: the pass's processor time as a share of the 1080-tick
// pace (at most 0.10 wanted). The program's own figure in set-up mode is
// BM_CalibrationModeCpuPerWallSecond, beside the static page's.
#include <benchmark/benchmark.h>


#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/mainloop.h"
#include "app/startup.h"
#include "app/tasks.h"
#include "core/clock.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "grl2/grl2.h"
#include "panel/discrete.h"
#include "platform/egl.h"
#include "setup/calmenu.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "ui/screen.h"

namespace {

void SetUpCalMode() {
    static bool up = false;
    if (up) return;
    if (PlatformEglSurfaceKind() == PLATFORM_SURFACE_NONE) {  // another benchmark may have opened it
        GRL2_Init();
        InitPalette();
    }
    InitNowTimer();
    ClockSetMainThread();
    memset(&G_NVRam, 0, sizeof G_NVRam);
    SetNVRamDefaults();
    InitSysDefaults();
    InitClock();
    ResetTaskState();
    up = true;
}

// Processor time of the calling thread (the main loop's), in seconds.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Arg: the page shown right of the menu (0 the menu alone); each pass is
// rendered and shown (a still page's passes are not). pass_share is the
// main thread's processor time of a pass; wall_share its wall time, which on a
// PC also holds the dispatcher's rest (platform/dispatch_wait.h) and the wait
// for Mesa's software rasteriser at the swap.
void BM_CalibrationModePass(benchmark::State& state) {
    SetUpCalMode();
    ResetSetupState();
    G_enterCal = 1;
    G_NVRam.adminUser = 1;
    for (int i = 0; i < kInputCount; ++i) snprintf(G_inputs[i].label, sizeof G_inputs[i].label, "INPUT-%d", i + 1);
    // The sensor page at its longest: the oil-pressure table with 19 points.
    G_instCal[OIL_PSI].NUM_CAL_PTS = 19;
    for (int i = 0; i < 19; ++i) {
        G_instCal[OIL_PSI].points[i].DISPLAY_VALUE = 50 * i;
        G_instCal[OIL_PSI].points[i].AD_VALUE = 100 + 200 * i;
    }
    const int32_t page = static_cast<int32_t>(state.range(0));
    double cpu = 0, wall = 0;
    bool second = false;
    for (auto _ : state) {
        G_calPage = page;
        // The cursor moves between items 1 and 2: every pass draws a new frame.
        G_calMenu = second ? CAL_MENU{1, 66, 2} : CAL_MENU{1, 50, 1};
        second = !second;
        const double c0 = ThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        int32_t passes = 1;
        benchmark::DoNotOptimize(CalibrationModePass(&passes));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += ThreadCpuSeconds() - c0;
    }
    const double pace = static_cast<double>(kCalPassTicks) / kTicksPerSecond;
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["pass_share"] = cpu / n / pace;
    state.counters["wall_share"] = wall / n / pace;
    G_enterCal = 0;
    ResetSetupState();
}
BENCHMARK(BM_CalibrationModePass)
    ->Arg(kCalPageMenu)
    ->Arg(kCalPageAdmin)
    ->Arg(kCalPageOilPsi)
    ->Arg(kCalPageInputs)
    ->Arg(kCalPageSvn)
    ->Unit(benchmark::kMillisecond);


}  // namespace
