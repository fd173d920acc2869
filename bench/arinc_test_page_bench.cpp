// One set-up pass of the ARINC adapter test page in its GPS mode with every
// label of the GPS rows received: the budget is 5 % of the set-up loop's
// 1080-tick pass (3.3 ms), counter "pass_share". The page's own work (the
// lists built, a message counted, the test frame written out) is measured
// apart from the pass that also renders the lists with software Mesa.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/ui_setup.h"
#include "devices/arinc.h"
#include "devices/navdata.h"
#include "devices/navupdate.h"
#include "devices/serial.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "setup/arinc_test_page.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"

namespace {

constexpr double kPassSeconds = 1080.0 / 32768.0;
constexpr int32_t kPort = 4;

// The adapter on port 4 (no device behind it) and a block with every label of
// the GPS test received, with values of every width.
void GpsPageUp() {
    BenchUiUp(2);
    ResetSerialState();
    G_Serial[kPort].func = 5;
    ResetArincState();
    ResetArincTestState();
    ARINC_BLOCK& b = G_Arinc[0];
    std::memcpy(b.version, "V1.23", 6);
    ARINC_LABEL* const labels[] = {&b.gpsDate,   &b.utcTime,   &b.gpsEquipId,  &b.gpsDiscrete, &b.gpsCourse,
                                   &b.desiredTrack, &b.wptBearing, &b.crossTrack, &b.latScale,  &b.vertDev,
                                   &b.vertScale, &b.latitude,  &b.longitude,   &b.magHeading,  &b.magVar,
                                   &b.groundSpeed, &b.trackTrue, &b.distToGo,   &b.timeToGo,   &b.rollSteer};
    int32_t v = 1234;
    for (ARINC_LABEL* e : labels) {
        e->valid = 1;
        e->ssm = 3;
        e->word = 0x12345600u | static_cast<uint32_t>(v & 0xFF);
        e->value = v;
        v = v * 7 % 100000 - 50000;
    }
    b.gpsDate.year = 2026, b.gpsDate.month = 12, b.gpsDate.day = 25;
    b.utcTime.hours = 13, b.utcTime.minutes = 45, b.utcTime.seconds = 30;
    b.gpsEquipId.id1 = 24, b.gpsEquipId.id2 = 11;
    b.latitude.degrees = 44.25f, b.longitude.degrees = -71.5f;
    NAV_SOURCE* s = NavSource(0);
    s->gpsFlags = s->gpsFlags | kGpsWptId;
    std::memcpy(s->wptId, "KMPV\0\0\0", 8);
    G_calPage = kCalPageArincGps;
    ArincTestPage(260, 183, 1);  // the visit's first pass: the port found, the adapter woken
}

void Page() {
    G_Serial[kPort].msgParsed = 1;
    G_Serial[kPort].outTick = 0;  // a test frame every pass
    ArincTestPage(260, 183, 1);
}

void Counter(benchmark::State& state) {
    state.counters["pass_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPassSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ArincTestPageGpsBuild(benchmark::State& state) {
    GpsPageUp();
    for (auto _ : state) {
        GRL2_ClearDrawList(&G_drawList2);
        GRL2_ClearFontList(&G_fontList);
        GRL2_SetCurFontList(&G_fontList);
        Page();
    }
    Counter(state);
}
BENCHMARK(BM_ArincTestPageGpsBuild)->Unit(benchmark::kMicrosecond)->UseRealTime();

void RenderedPass() {
    GRL2_ClearDrawList(&G_drawList2);
    GRL2_ClearFontList(&G_fontList);
    GRL2_SetCurFontList(&G_fontList);
    Page();
    GRL2_PushFontList(&G_fontList);
    GRL2_PushDrawList(&G_drawList2);
    GRL2_RenderFontList(&G_fontList);
    GRL2_RenderDrawList(&G_drawList2);
    glFinish();
}

void BM_ArincTestPageGpsPass(benchmark::State& state) {
    GpsPageUp();
    RenderedPass();  // the programs and the font texture up before the clock runs
    for (auto _ : state) RenderedPass();
    Counter(state);
}
BENCHMARK(BM_ArincTestPageGpsPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
