// The main loop's own cost: one idle pass (no input, no task step or frame due)
// and one start-up-screen frame (list building, GL submission; the rasterising
// of headless Mesa runs on its own threads, so the CPU column is our code).
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/clock.h"
#include "app/mainloop.h"
#include "core/nvram.h"
#include "app/splash.h"
#include "app/startup.h"
#include "app/tasks.h"
#include "core/tick.h"
#include "app/hook_list.h"
#include "platform/egl.h"
#include "grl2/grl2.h"
#include "ui/screen.h"

namespace {

void SetUpLoop() {
    static bool up = false;
    if (up) return;
    if (PlatformEglSurfaceKind() == PLATFORM_SURFACE_NONE) {  // another benchmark may have opened it
        GRL2_Init();
        InitPalette();
    }
    InstallLinkedHooks();
    InitNowTimer();
    ClockSetMainThread();
    memset(&G_NVRam, 0, sizeof G_NVRam);
    InitSysDefaults();
    InitClock();
    G_pageId = kPageStartup;
    InitScreenConfig();
    up = true;
}

// A pass between two frames: every task looks at its stamps, the dispatcher
// finds no slot due, the frame is not due. On a PC the dispatcher then rests
// for its wait (platform/dispatch_wait.h): the time column is mostly that rest,
// the CPU column is the pass's own cost.
void BM_MainLoopIdlePass(benchmark::State& state) {
    SetUpLoop();
    ResetTaskState();
    for (auto _ : state) {
        G_framePacing.startTick = GetNowTicks();  // keeps the frame from falling due
        benchmark::DoNotOptimize(MainLoopPass());
    }
}
BENCHMARK(BM_MainLoopIdlePass);

// One frame of the start-up screen: swap of the previous frame, clearing, the
// page's per-frame lines, rendering of the sixteen lists.
void BM_StartupScreenFrame(benchmark::State& state) {
    SetUpLoop();
    for (auto _ : state) {
        const uint32_t now = GetNowTicks();
        G_framePacing.startTick = now - kFrameIntervalTicks - 1;
        G_framePacing.endTick = now - kFrameGapTicks;
        benchmark::DoNotOptimize(DrawFrame());
    }
}
BENCHMARK(BM_StartupScreenFrame)->Unit(benchmark::kMicrosecond);

// The per-frame lines of the start-up screen alone (list building only).
void BM_SplashInfoLines(benchmark::State& state) {
    SetUpLoop();
    for (auto _ : state) {
        GRL2_ClearFontList(&G_fontList2);
        GRL2_SetCurFontList(&G_fontList2);
        DrawSplashInfo();
        benchmark::DoNotOptimize(G_fontList2.numverts);
    }
}
BENCHMARK(BM_SplashInfoLines);

}  // namespace
