// The CHECK screen's per-frame drawing of a full checklist page: twenty lists
// with a title and twelve lines each, the flap and trim gauges, the density
// altitude and the CO readout blinking its alarm box, in the layout of page 12.
// A frame is 66 ms; the page is to take at most 1 % of it.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "attitude/airdata_sampling.h"
#include "bench/ui_setup.h"
#include "devices/bio_monitor.h"
#include "grl2/lists.h"
#include "setup/aircraft_data.h"
#include "setup/setup.h"

namespace {

void BM_CheckScreenDrawChecklist(benchmark::State& state) {
    BenchUiUp(1);
    for (int j = 0; j < kChecklists; ++j) {
        std::snprintf(G_checklists[j][0], kAircraftText, " Checklist number %d", j + 1);
        for (int k = 1; k < kChecklistStrings; ++k)
            std::snprintf(G_checklists[j][k], kAircraftText, " Step %d of list %d .......... CHECKED", k, j + 1);
    }
    G_NVRam.daltGaugeOn = 1;
    G_AirData.densAlt = 4995;
    G_AirData.oatValid = 1;
    G_bioPresent = 1;
    G_Bio.coPpm = 61;
    G_Bio.bioAlarms = kBioAlarmCoNormal | kBioAlarmCo;
    G_pageId = 12;
    InitScreenConfig();
    G_checkPage = 7;
    for (auto _ : state) {
        GRL2_ClearFontList(&G_fontList2);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_SetCurFontList(&G_fontList2);
        CheckScreenDraw();
        benchmark::DoNotOptimize(G_fontList2.numverts);
    }
    G_bioPresent = 0;
    G_Bio = BIO_RECORD{};
}
BENCHMARK(BM_CheckScreenDrawChecklist)->Unit(benchmark::kMicrosecond);

}  // namespace
