// The processor time cockpit takes on a static page: the program runs headless
// on the start-up screen in a temporary root, and the figure is the CPU time of
// the whole process (main loop, tick sampler, Mesa's rasteriser threads) per
// second of wall time; 1.0 is one core kept busy. Reported as the counter
// cpu_per_wall_second.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// User plus system time of the process, in seconds.
double ProcessCpuSeconds(pid_t pid) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t rp = stat.rfind(')');
    if (rp == std::string::npos) return 0;
    std::istringstream fields(stat.substr(rp + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    unsigned long long utime = 0, stime = 0;
    fields >> utime >> stime;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_StaticPageCpuPerWallSecond(benchmark::State& state) {
    char dir[] = "/tmp/cockpit-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = dir;
    const std::string log = root + "/home/root/logs/SYSLOG.QLS";
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        setenv("EGL_PLATFORM", "surfaceless", 1);
        const std::string rootArg = "--root=" + root;
        execl(COCKPIT_BIN, COCKPIT_BIN, rootArg.c_str(), "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Up and on the start-up page, then a moment to settle.
    bool up = false;
    for (int i = 0; i < 600 && !up; ++i) {
        up = ReadAll(log).find("CONFIG: MOD_ADSB: ") != std::string::npos;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!up) state.SkipWithError("cockpit did not start");
    std::this_thread::sleep_for(std::chrono::seconds(1));

    double cpu = 0, wall = 0;
    for (auto _ : state) {
        if (!up) break;
        const double c0 = ProcessCpuSeconds(pid), w0 = Now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        cpu += ProcessCpuSeconds(pid) - c0;
        wall += Now() - w0;
    }
    state.counters["cpu_per_wall_second"] = wall > 0 ? cpu / wall : 0;

    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_StaticPageCpuPerWallSecond)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
