// The flight-plan page's per-frame drawing with seven rows of a 15-waypoint
// plan (no map database: the rows have no symbols), in the view and the edit
// state. A frame is 66 ms; the page is to take at most 2 % of it.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/ui_setup.h"
#include "devices/navdata.h"
#include "grl2/lists.h"
#include "mapdata/flight_plans.h"
#include "map/fltplan_page.h"
#include "menus/router.h"

namespace {

void BM_FltPlanPageDraw(benchmark::State& state) {
    BenchUiUp(1);
    ResetNavState();
    FltPlanResetAll();
    ResetFltPlanPageState();
    G_engRegion.active = 0;
    G_Nav.fltPlan.activePlan = 3;
    G_Nav.flags |= 0x20;
    FLT_PLAN& p = G_Nav.fltPlan.plans[3];
    p.valid = 1;
    p.count = kFltPlanWpts;
    p.curLeg = 2;
    for (int i = 0; i < kFltPlanWpts; ++i) {
        FLT_PLAN_WP& wp = p.wp[i];
        std::snprintf(wp.ident, sizeof wp.ident, "WPT%d", i % 100);
        wp.alt = 3000 + 100 * i;
        wp.seqFlags = static_cast<uint8_t>(kSeqInRoute | (i == 2 ? kSeqActive : 0) | i << 3);
        wp.vnavFlags = i % 2 == 0 ? kVnavAltSet : 0;
        wp.rwyFlags = i == kFltPlanWpts - 1 ? kRwyAirport : 0;
        wp.legDist = 12.5f;
        wp.distToWp = 140.0f;
        wp.ete = 4000 + 60 * i;
        wp.vsFromHere = 500;
    }
    p.sel = 4;
    p.topRow = 1;
    p.editField = 5;
    p.editing = 1;
    G_menuPath = state.range(0) == 0 ? 53 : 535;
    GRL2_ClearDrawList(&G_drawList2);
    FltPlanPageBuild();
    for (auto _ : state) {
        GRL2_ClearFontList(&G_fontList2);
        GRL2_ClearDrawList(&G_drawList3);
        FltPlanPageDraw(0);
        benchmark::DoNotOptimize(G_fontList2.numverts);
    }
    G_menuPath = 0;
}
BENCHMARK(BM_FltPlanPageDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
