// One 50-ms pass of the air-data and AHRS tasks: SampleAirData (five
// instruments through their curves, true airspeed, density altitude, vertical
// speed) and UpdateAhrsStatus. The period is 50 ms; the target is below 0.1%
// of it (50 us). SampleAoa alone as well.
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>
#include <utility>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "panel/iop.h"

namespace {

void Setup() {
    TickUseManualClock(1000000);
    ResetEngineState();
    ResetAirDataState();
    ResetAhrsState();
    InitAnalogChannels();
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    G_modules[MOD_AIR].netMode = NET_OFF;
    G_upTime = 100;
    // Straight-line curves of a few points, as the example files have.
    auto curve = [](int32_t inst, std::initializer_list<std::pair<int32_t, int32_t>> pts) {
        INST_CAL& c = G_instCal[inst];
        c.NUM_CAL_PTS = static_cast<int32_t>(pts.size());
        int i = 0;
        for (auto [display, ad] : pts) {
            c.points[i].DISPLAY_VALUE = display;
            c.points[i].AD_VALUE = ad;
            ++i;
        }
    };
    curve(ALTITUDE, {{-1000, 14000}, {17000, 32000}});
    curve(AIRSPEED, {{0, 1000}, {200, 1800}, {400, 2600}, {2500, 11000}});
    curve(OAT, {{-400, 8000}, {1600, 12000}});
    curve(WINGPRES, {{0, 1000}, {400, 5000}});
    G_analogChannels[ALTITUDE].value = 16000;
    G_analogChannels[AIRSPEED].value = 5000;
    G_analogChannels[OAT].value = 9500;
    InitAirData();
    G_Ahrs.kind = 5;
}

void BM_AirDataAndAhrsPass(benchmark::State& state) {
    Setup();
    int32_t n = 0;
    for (auto _ : state) {
        TickAdvanceManual(1638);
        G_analogChannels[ALTITUDE].value = 16000 + (++n % 1000);  // a changing altitude
        G_analogChannels[ALTITUDE].lastTick = GetNowTicks();
        G_Ahrs.validCount = kAhrsValidCount;
        SampleAirData();
        UpdateAhrsStatus();
        benchmark::DoNotOptimize(G_AirData);
    }
}
BENCHMARK(BM_AirDataAndAhrsPass);

// One AOA sample (part of the pass above) with the example points, the wing
// reading sweeping the ladder.
void BM_SampleAoa(benchmark::State& state) {
    Setup();
    G_AoaCfg = AOA_CFG{100, 569, 726, 1000, 1313, 150, 645, 810, 1100, 1430, 1, 1, 0, 50, 200, 10};
    int32_t n = 0;
    for (auto _ : state) {
        G_analogChannels[WINGPRES].value = 1000 + (++n % 2500);
        SampleAoa();
        benchmark::DoNotOptimize(G_AoaState);
    }
}
BENCHMARK(BM_SampleAoa);

}  // namespace
