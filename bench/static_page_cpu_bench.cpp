// The processor time cockpit takes on a static page: the program runs headless
// on the start-up screen in a temporary root, and the figure is the CPU time of
// the whole process (main loop, tick sampler, Mesa's rasteriser threads) per
// second of wall time; 1.0 is one core kept busy. Reported as the counter
// cpu_per_wall_second. The same figure for page 3 with the synthetic-vision
// scene behind its instruments, and in the set-up mode.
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
#include <vector>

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

int Run(const std::string& command) { return system(command.c_str()); }

// Starts a program headless in the folder, its output to /dev/null.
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

// Starts cockpit headless in the root with the given argument (after the
// simulated I/O processor with the key script, when one is given), waits for
// the log line, lets it settle and sets the counter from three windows of 3 s.
void MeasureCockpit(benchmark::State& state, const std::string& root, const char* arg, const char* upLine,
                    int settleSeconds, const std::string& keys = {}) {
    const std::string home = root + "/home/root";
    std::filesystem::create_directories(home);
    const std::string log = home + "/logs/SYSLOG.QLS";
    pid_t sim = -1;
    if (!keys.empty()) {
        const std::string script = root + "/keys.txt";
        std::ofstream(script) << keys;
        sim = Spawn({IOP_SIM_BIN, "--root=" + root, "--script=" + script, "--quiet"}, home);
        for (int i = 0; i < 600 && !std::filesystem::exists(root + "/dev/qx4spi1.0"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const pid_t pid = Spawn({COCKPIT_BIN, "--root=" + root, arg}, home);
    bool up = false;
    for (int i = 0; i < 1200 && !up; ++i) {
        up = ReadAll(log).find(upLine) != std::string::npos;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!up) state.SkipWithError("cockpit did not come to its page");
    std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));

    double cpu = 0, wall = 0;
    for (auto _ : state) {
        if (!up) break;
        const double c0 = ProcessCpuSeconds(pid), w0 = Now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        cpu += ProcessCpuSeconds(pid) - c0;
        wall += Now() - w0;
    }
    state.counters["cpu_per_wall_second"] = wall > 0 ? cpu / wall : 0;

    for (pid_t p : {pid, sim}) {
        if (p <= 0) continue;
        kill(p, SIGINT);
        int status = 0;
        waitpid(p, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string TempRoot() {
    char dir[] = "/tmp/cockpit-bench-XXXXXX";
    return mkdtemp(dir) != nullptr ? std::string(dir) : std::string();
}

void BM_StaticPageCpuPerWallSecond(benchmark::State& state) {
    const std::string root = TempRoot();
    if (root.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // Up and on the start-up page, then a moment to settle.
    MeasureCockpit(state, root, "0", "CONFIG: MOD_ADSB: ", 1);
}
BENCHMARK(BM_StaticPageCpuPerWallSecond)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// Page 3 with synthetic vision on, as the recipe of docs/synthetic-vision.md runs it: simulation
// mode at the stored position south of Mount Washington, heading 15, the map
// database and its terrain written from the shared test data, restarted past
// the liability screen. The scene's first mesh is built in the first frame.
void BM_SvnPageCpuPerWallSecond(benchmark::State& state) {
    const char* env = getenv("COCKPIT_TESTDATA_DIR");
    const std::string data = env != nullptr && env[0] != '\0' ? env : COCKPIT_TESTDATA_DIR;
    if (!std::filesystem::exists(data + "/terrain/N44W072.hgt")) {
        state.SkipWithError("no shared test data (COCKPIT_TESTDATA_DIR)");
        return;
    }
    const std::string root = TempRoot();
    if (root.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string home = root + "/home/root";
    std::filesystem::create_directories(home + "/cfg");
    std::filesystem::create_directories(home + "/map");
    std::filesystem::create_directories(root + "/media/card");
    std::error_code ec;
    for (const char* f : {"tools/cfg/AIRDATA.QXD", "tools/cfg/AIRDATA.QXC", "scripts/samples/ENGINE.QXD"})
        std::filesystem::copy_file(std::string(COCKPIT_SOURCE_DIR) + "/" + f,
                                   home + "/cfg/" + std::filesystem::path(f).filename().string(), ec);
    std::string terrain;
    for (const auto& e : std::filesystem::directory_iterator(data + "/terrain", ec)) {
        const std::string name = e.path().string();
        if (name.ends_with(".hgt") || name.ends_with(".hgt.zip")) terrain += " --terrain=" + name;
    }
    const std::string nv = home + "/qxsnvram1 " + home + "/qxsnvram2";
    const bool made =
        Run(std::string(MAPDB_BUILD_BIN) + " " + data + "/airports " + home + "/map" + terrain + " >/dev/null") ==
            0 &&
        Run(std::string(NVRAM_TOOL_BIN) + " init " + nv + " >/dev/null") == 0 &&
        Run(std::string(NVRAM_TOOL_BIN) + " set " + nv +
            " systemMode=4 lastLatitude=44.20 lastLongitude=-71.30 hdgBug=15 altBug=5500 screenConfig=3"
            " >/dev/null") == 0;
    if (!made) {
        state.SkipWithError("root not made (mapdb_build, nvram_tool)");
        std::filesystem::remove_all(root, ec);
        return;
    }
    MeasureCockpit(state, root, "1", "PAGE: InitScreenConfig(3)", 3);
}
BENCHMARK(BM_SvnPageCpuPerWallSecond)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// The set-up mode on its menu, entered with the held softkeys through the
// simulated I/O processor.
void BM_CalibrationModeCpuPerWallSecond(benchmark::State& state) {
    const std::string root = TempRoot();
    if (root.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    MeasureCockpit(state, root, "0", "Entering Calibration", 1,
                   "waitlog PAGE: InitScreenConfig(40)\ndown 3\ndown 5\n"
                   "waitlog INFO: Going to Calibration\nup 3\nup 5\n");
}
BENCHMARK(BM_CalibrationModeCpuPerWallSecond)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
