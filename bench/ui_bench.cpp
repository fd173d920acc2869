// The UI frame's fixed costs: the softkey labels rebuilt and the bar drawn, as
// every frame does while a message is shown, and the layout rebuilt for a page
// change (the region builders of the subsystems not built yet draw only frames).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/ui_setup.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "grl2/grl2.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "menus/router.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace {

void UiUp() { BenchUiUp(2); }

void ClearFrameLists() {
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_ClearDrawList(&G_drawList4);
    GRL2_ClearFontList(&G_fontList4);
}

// Arg 0: the labels of page 6's top level. Arg 1: the same with a plain
// message shown and knob 0's function list open (the busiest bar).
void BM_SoftkeyBarFrame(benchmark::State& state) {
    UiUp();
    G_pageId = 6;
    G_menuPath = 0;
    InitScreenConfig();
    std::memset(G_msgRing, 0, sizeof G_msgRing);
    G_knobRight.function = KNOB_BARO;
    G_knobRight.allowedMask = 0x43FE;
    G_knobRight.quickSelect = 0;
    for (auto _ : state) {
        if (state.range(0) == 1) {
            ShowMessage(6, 320, 240, 0x7FFFFFFF, "PICTURE TAKEN");
            G_knobRight.listOpen = 1;
            G_knobRight.listTick = GetNowTicks();
        }
        ClearFrameLists();
        UpdateSoftkeys();
        DrawSoftkeyBar();
        benchmark::DoNotOptimize(G_fontList3.numverts);
    }
    state.counters["bar verts"] = static_cast<double>(G_drawList3.numverts);
    state.counters["glyph verts"] = static_cast<double>(G_fontList3.numverts + G_fontList4.numverts);
    G_knobRight.listOpen = 0;
    G_knobRight.listShown = 0;
    std::memset(G_msgRing, 0, sizeof G_msgRing);
}
BENCHMARK(BM_SoftkeyBarFrame)->Arg(0)->Arg(1);

// A page change: pages 3 and 6 in turn (clears, layout, builders, labels,
// separator, vertex upload of the static lists).
void BM_InitScreenConfigPageChange(benchmark::State& state) {
    UiUp();
    int i = 0;
    for (auto _ : state) {
        G_pageId = (i++ & 1) ? 6 : 3;
        G_menuPath = 0;
        InitScreenConfig();
        benchmark::DoNotOptimize(G_drawList.numverts);
    }
}
BENCHMARK(BM_InitScreenConfigPageChange);

}  // namespace
