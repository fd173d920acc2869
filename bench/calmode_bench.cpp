// The set-up mode's cost. One pass (menu, page, softkey bar, lists rendered,
// dispatcher, the three tasks, card poll, swap) of a few pages, with the
// counter pass_share: the pass's processor time as a share of the 1080-tick
// pace (at most 0.10 wanted). And the program itself in set-up mode: entered with
// the held softkeys through the simulated I/O processor, the CPU time of the
// whole process per second of wall time (counter cpu_per_wall_second, to be
// set beside BM_StaticPageCpuPerWallSecond).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/mainloop.h"
#include "app/startup.h"
#include "app/tasks.h"
#include "core/clock.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "engine/instruments.h"
#include "grl2/grl2.h"
#include "panel/discrete.h"
#include "platform/egl.h"
#include "setup/calmenu.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "ui/screen.h"

namespace {

void SetUpCalMode() {
    static bool up = false;
    if (up) return;
    if (PlatformEglSurfaceKind() == PLATFORM_SURFACE_NONE) {  // another benchmark may have opened it
        GRL2_Init();
        InitPalette();
    }
    InitNowTimer();
    ClockSetMainThread();
    memset(&G_NVRam, 0, sizeof G_NVRam);
    SetNVRamDefaults();
    InitSysDefaults();
    InitClock();
    ResetTaskState();
    up = true;
}

// Processor time of the calling thread (the main loop's), in seconds.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Arg: the page shown right of the menu (0 the menu alone); each pass is
// rendered and shown (a still page's passes are not). pass_share is the
// main thread's processor time of a pass; wall_share its wall time, which on a
// PC also holds the dispatcher's rest (platform/dispatch_wait.h) and the wait
// for Mesa's software rasteriser at the swap.
void BM_CalibrationModePass(benchmark::State& state) {
    SetUpCalMode();
    ResetSetupState();
    G_enterCal = 1;
    G_NVRam.adminUser = 1;
    for (int i = 0; i < kInputCount; ++i) snprintf(G_inputs[i].label, sizeof G_inputs[i].label, "INPUT-%d", i + 1);
    // The sensor page at its longest: the oil-pressure table with 19 points.
    G_instCal[OIL_PSI].NUM_CAL_PTS = 19;
    for (int i = 0; i < 19; ++i) {
        G_instCal[OIL_PSI].points[i].DISPLAY_VALUE = 50 * i;
        G_instCal[OIL_PSI].points[i].AD_VALUE = 100 + 200 * i;
    }
    const int32_t page = static_cast<int32_t>(state.range(0));
    double cpu = 0, wall = 0;
    bool second = false;
    for (auto _ : state) {
        G_calPage = page;
        // The cursor moves between items 1 and 2: every pass draws a new frame.
        G_calMenu = second ? CAL_MENU{1, 66, 2} : CAL_MENU{1, 50, 1};
        second = !second;
        const double c0 = ThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        int32_t passes = 1;
        benchmark::DoNotOptimize(CalibrationModePass(&passes));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += ThreadCpuSeconds() - c0;
    }
    const double pace = static_cast<double>(kCalPassTicks) / kTicksPerSecond;
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["pass_share"] = cpu / n / pace;
    state.counters["wall_share"] = wall / n / pace;
    G_enterCal = 0;
    ResetSetupState();
}
BENCHMARK(BM_CalibrationModePass)
    ->Arg(kCalPageMenu)
    ->Arg(kCalPageAdmin)
    ->Arg(kCalPageOilPsi)
    ->Arg(kCalPageInputs)
    ->Arg(kCalPageSvn)
    ->Unit(benchmark::kMillisecond);

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

double ProcessCpuSeconds(pid_t pid) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t rp = stat.rfind(')');
    if (rp == std::string::npos) return 0;
    std::istringstream fields(stat.substr(rp + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;
    unsigned long long utime = 0, stime = 0;
    fields >> utime >> stime;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

pid_t Spawn(const std::vector<std::string>& args, const std::string& cwd) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        if (chdir(cwd.c_str()) != 0) _exit(127);
        setenv("EGL_PLATFORM", "surfaceless", 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The program in set-up mode on the menu: CPU per wall second.
void BM_CalibrationModeCpuPerWallSecond(benchmark::State& state) {
    char dir[] = "/tmp/cockpit-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = dir;
    std::filesystem::create_directories(root + "/home/root");
    const std::string script = root + "/keys.txt";
    std::ofstream(script) << "waitlog PAGE: InitScreenConfig(40)\ndown 3\ndown 5\n"
                             "waitlog INFO: Going to Calibration\nup 3\nup 5\n";
    const pid_t sim = Spawn({IOP_SIM_BIN, "--root=" + root, "--script=" + script, "--quiet"}, root + "/home/root");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const pid_t pid = Spawn({COCKPIT_BIN, "--root=" + root, "0"}, root + "/home/root");
    const std::string log = root + "/home/root/logs/SYSLOG.QLS";
    bool in = false;
    for (int i = 0; i < 1200 && !in; ++i) {
        in = ReadAll(log).find("Entering Calibration") != std::string::npos;
        if (!in) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!in) state.SkipWithError("cockpit did not enter the set-up mode");
    std::this_thread::sleep_for(std::chrono::seconds(1));

    double cpu = 0, wall = 0;
    for (auto _ : state) {
        if (!in) break;
        const double c0 = ProcessCpuSeconds(pid), w0 = Now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        cpu += ProcessCpuSeconds(pid) - c0;
        wall += Now() - w0;
    }
    state.counters["cpu_per_wall_second"] = wall > 0 ? cpu / wall : 0;

    for (pid_t p : {pid, sim}) {
        kill(p, SIGINT);
        int status = 0;
        waitpid(p, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_CalibrationModeCpuPerWallSecond)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
