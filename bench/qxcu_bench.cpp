// The control head: one repeat of the state while the head is silent (baro,
// modes, bugs, course, dim: seven writes) built and written to port 3, a
// pseudo-terminal whose other side the benchmark empties between repeats.
// It runs once a second; its share of the budget of the periodic outputs
// (0.05 % of a core, 500 us a second) is small.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "attitude/airdata_sampling.h"
#include "core/files.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "autopilot/ap_control.h"
#include "autopilot/qxcu.h"
#include "platform/paths.h"

namespace {
constexpr int32_t kPort = 3;

struct HeadBenchRoot {
    std::string dir;
    int master = -1;
    HeadBenchRoot() {
        char tmpl[] = "/tmp/cockpit-qxcu-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root");
        PlatformMakeDirs("/dev");
        if (chdir((dir + "/home/root").c_str()) != 0) abort();
        InitSysLog();
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) abort();
        if (symlink(ptsname(master), (dir + "/dev/ttyS0").c_str()) != 0) abort();
    }
    ~HeadBenchRoot() {
        close(master);
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) abort();
    }
};
}  // namespace

static void BM_QxcuHeadRepeat(benchmark::State& state) {
    static HeadBenchRoot root;
    TickUseManualClock(0x100000);
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    SetNVRamDefaults();
    G_AirData.baro = 29921;
    G_Nav.hdgBug = 270;
    G_Nav.altBug = 4500;
    G_Nav.crsSel = G_Nav.brgSel = 4;
    ResetQxcuState();
    G_Serial[kPort].func = 27;
    G_Serial[kPort].txLogOn = 0;
    G_qxcuPort = kPort;
    if (!FileOpenSerial("/dev/ttyS0", 5, kSlotSerial0 + kPort, 0x362, nullptr)) abort();
    char sink[4096];
    size_t bytes = 0;
    for (auto _ : state) {
        TickAdvanceManual(0x8000);
        QXCU_KeepAlive(kPort);
        state.PauseTiming();
        for (ssize_t n; (n = read(root.master, sink, sizeof sink)) > 0;) bytes += static_cast<size_t>(n);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    FileClose(kSlotSerial0 + kPort);
    ResetQxcuState();
}
BENCHMARK(BM_QxcuHeadRepeat);
