// The engine value update and the loading of the engine configuration files.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "panel/iop.h"
#include "platform/paths.h"

namespace {

// A scratch root with the three engine files as the set-up pages write them:
// the sample limits, 24-point curves for the engine sensors and the
// thermocouples.
struct EngineBenchRoot {
    std::string dir;
    EngineBenchRoot() {
        char tmpl[] = "/tmp/cockpit-engine-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root/cfg");
        if (chdir((dir + "/home/root").c_str()) != 0) abort();
        ResetEngineState();
        G_engineCfg.engineType = ENGINE_STD_6CYL;
        for (int32_t inst = FUEL_COMP; inst < INST_COUNT; ++inst) {
            INST_LIMITS& l = G_instLimits[inst];
            l = {5000, 4500, 4000, 1000, 500, 0, 0, 0, 0, 0, 1, 1, 0, 0};
            INST_CAL& c = G_instCal[inst];
            c.NUM_CAL_PTS = kCalMaxPoints;
            for (int p = 0; p < kCalMaxPoints; ++p) c.points[p] = {p * 200, p * 170};
        }
        WriteEngineCfgFile();
        WriteEngineCalFile();
        WriteEgtChtCalFile();
    }
    ~EngineBenchRoot() {
        for (const char* f : {"cfg/ENGINE.QXD", "cfg/ENGINE.QXC", "cfg/EGTCHT.QXC"})
            unlink((dir + "/home/root/" + f).c_str());
        rmdir((dir + "/home/root/cfg").c_str());
        rmdir((dir + "/home/root").c_str());
        rmdir((dir + "/home").c_str());
        rmdir(dir.c_str());
    }
};

EngineBenchRoot& Root() {
    static EngineBenchRoot root;
    return root;
}

}  // namespace

// One 50 ms pass over instruments 10..47 with own inputs and 24-point curves
// (the budget is 0.1 % of the period: 50 us).
static void BM_UpdateInstruments(benchmark::State& state) {
    Root();
    LoadEngineCfgFile();
    LoadEngineCalFile();
    LoadEgtChtCalFile();
    InitAnalogChannels();
    G_modules[MOD_ENG].netState = 0;
    G_NVRam.systemMode = SYSMODE_NORMAL;
    int32_t raw = 0;
    for (auto _ : state) {
        for (int32_t ch = 0; ch < kAnalogChannelCount; ++ch) G_analogChannels[ch].value = (raw + ch * 97) & 4095;
        raw += 13;
        benchmark::DoNotOptimize(UpdateInstruments());
        // The OAT of an off-line air-data module, as the engine task samples it.
        if (G_modules[MOD_AIR].hwMode == OFFLINE) SampleAirdataChannel(OAT);
    }
}
BENCHMARK(BM_UpdateInstruments);

// The three files read and applied at start (the budget is one frame: 66 ms).
static void BM_LoadEngineFiles(benchmark::State& state) {
    Root();
    for (auto _ : state) {
        LoadEngineCfgFile();
        LoadEngineCalFile();
        LoadEgtChtCalFile();
    }
}
BENCHMARK(BM_LoadEngineFiles)->Unit(benchmark::kMillisecond);
