// The screen-event router's cost per input event: a softkey that moves down the
// menu tree (and rebuilds the labels), and a knob detent on the heading bug
// (setter, link event, labels). Neither saves the settings record.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/ui_setup.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "panel/buttons.h"
#include "grl2/grl2.h"
#include "ui/knobs.h"
#include "menus/router.h"
#include "ui/screen.h"

namespace {

void RouterUp() {
    static bool up = false;
    if (up) return;
    BenchUiUp(0);
    G_pageId = 3;
    G_menuPath = 0;
    InitScreenConfig();
    up = true;
}

// EFIS then SETTINGS from the top level: two key events.
void BM_RouterMenuDescent(benchmark::State& state) {
    RouterUp();
    for (auto _ : state) {
        G_menuPath = 0;
        G_keyEvent = 4;
        HandleScreenEvent();
        G_keyEvent = 2;
        HandleScreenEvent();
        benchmark::DoNotOptimize(G_menuPath);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RouterMenuDescent);

void BM_RouterHeadingDetent(benchmark::State& state) {
    RouterUp();
    G_menuPath = 0;
    G_Nav.flags = 0x70;
    G_knobRight.function = KNOB_HDG;
    for (auto _ : state) {
        G_knobRight.detents = 1;
        HandleScreenEvent();
        benchmark::DoNotOptimize(G_Nav.hdgBug);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RouterHeadingDetent);

}  // namespace
