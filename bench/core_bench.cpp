/*
 * Times two basic calls, a read of the tick clock and the writing of one formatted log line. Each
 * benchmark keeps its own static scratch directory, made on first entry and removed at exit, so
 * repeated runs of the function do not pay for it again.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/syslog.h"
#include "core/tick.h"
#include "platform/paths.h"

namespace {
// A scratch root so that the benchmark's log lines go nowhere that matters.
struct BenchRoot {
    std::string dir;
    BenchRoot() {
        char tmpl[] = "/tmp/cockpit-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root");
        if (chdir((dir + "/home/root").c_str()) != 0) abort();
        InitSysLog();
    }
    // Removes from the deepest entry upwards, because rmdir takes only empty directories.
    ~BenchRoot() {
        unlink((dir + "/home/root/logs/SYSLOG.QLS").c_str());
        rmdir((dir + "/home/root/logs").c_str());
        rmdir((dir + "/home/root").c_str());
        rmdir((dir + "/home").c_str());
        rmdir(dir.c_str());
    }
};
}  // namespace

static void BM_GetNowTicks(benchmark::State& state) {
    static BenchRoot root;
    static bool started = (InitNowTimer(), true);
    (void)started;
    for (auto _ : state) benchmark::DoNotOptimize(GetNowTicks());
}
BENCHMARK(BM_GetNowTicks);

static void BM_SysLog(benchmark::State& state) {
    static BenchRoot root;
    for (auto _ : state) SysLog("INFO: benchmark line %d @%s\n", 42, "12:34:56.789");
}
BENCHMARK(BM_SysLog);
