// Settings record storage and key/value configuration files.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cfgfile.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "platform/paths.h"

namespace {

// A scratch root with cfg/; the system log is not created, so logging costs nothing.
struct SettingsBenchRoot {
    std::string dir;
    SettingsBenchRoot() {
        char tmpl[] = "/tmp/cockpit-settings-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root/cfg");
        if (chdir((dir + "/home/root").c_str()) != 0) abort();
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        WriteNVRam(1);
    }
    ~SettingsBenchRoot() {
        for (const char* f : {"qxsnvram1", "qxsnvram2", "cfg/ENGINE.QXD"}) unlink((dir + "/home/root/" + f).c_str());
        rmdir((dir + "/home/root/cfg").c_str());
        rmdir((dir + "/home/root").c_str());
        rmdir((dir + "/home").c_str());
        rmdir(dir.c_str());
    }
};

SettingsBenchRoot& Root() {
    static SettingsBenchRoot root;
    return root;
}

void Stage1024() {
    ClearCfgPairs();
    char key[32];
    for (int i = 0; i < kCfgMaxPairs; ++i) {
        snprintf(key, sizeof key, "INSTRUMENT_%d.RED_HIGH", i);
        StageCfgPair(i, key, "%d", i * 13);
    }
}

}  // namespace

// Start-up read: both copies read, CRCs checked, the start-up repairs.
static void BM_ReadNVRam(benchmark::State& state) {
    Root();
    for (auto _ : state) ReadNVRam();
}
BENCHMARK(BM_ReadNVRam);

// A changed setting: one copy written and flushed to storage.
static void BM_WriteNVRamChanged(benchmark::State& state) {
    Root();
    int32_t v = 0;
    for (auto _ : state) {
        G_NVRam.batTestSeconds = ++v;
        WriteNVRam(0);
    }
}
BENCHMARK(BM_WriteNVRamChanged)->Unit(benchmark::kMicrosecond);

// The periodic call when nothing changed: one CRC, no file access.
static void BM_WriteNVRamUnchanged(benchmark::State& state) {
    Root();
    WriteNVRam(1);
    for (auto _ : state) WriteNVRam(0);
}
BENCHMARK(BM_WriteNVRamUnchanged);

// A forced save: both copies written and flushed.
static void BM_WriteNVRamForced(benchmark::State& state) {
    Root();
    for (auto _ : state) WriteNVRam(1);
}
BENCHMARK(BM_WriteNVRamForced)->Unit(benchmark::kMicrosecond);

static void BM_WriteCfgFile1024Lines(benchmark::State& state) {
    Root();
    for (auto _ : state) {
        Stage1024();
        benchmark::DoNotOptimize(writedatabyline(kCfgMaxPairs, CFG_ENGINE, CFG_EXT_QXD));
    }
}
BENCHMARK(BM_WriteCfgFile1024Lines)->Unit(benchmark::kMicrosecond);

static void BM_ReadCfgFile1024Lines(benchmark::State& state) {
    Root();
    Stage1024();
    writedatabyline(kCfgMaxPairs, CFG_ENGINE, CFG_EXT_QXD);
    for (auto _ : state) benchmark::DoNotOptimize(readdatabyline(CFG_ENGINE, CFG_EXT_QXD));
}
BENCHMARK(BM_ReadCfgFile1024Lines)->Unit(benchmark::kMicrosecond);

static void BM_ExportNVRam(benchmark::State& state) {
    Root();
    for (auto _ : state) benchmark::DoNotOptimize(ExportNVRam());
}
BENCHMARK(BM_ExportNVRam)->Unit(benchmark::kMicrosecond);
