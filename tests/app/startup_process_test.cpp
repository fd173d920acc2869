// cockpit as a process: the start-up order and its log lines, the command-line
// argument, the heartbeat, the three ends (leaving the set-up mode, SIGINT,
// frame limit of a test run) and the weather servers left from an earlier run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "weather/wxstate.h"
#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::InOrder;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::Exists;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kStaleBin = COCKPIT_STALE_SERVER_BIN;
const std::string kNvTool = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";

// Runs cockpit to its own end after a number of frames.
Child* RunForFrames(Child* c, const TempRoot& root, const std::vector<std::string>& args, int frames) {
    std::vector<std::string> argv = {COCKPIT_BIN, "--root=" + root.root()};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_TRUE(c->Start(argv, HeadlessEnv({"COCKPIT_EXIT_AFTER_FRAMES=" + std::to_string(frames)}), root.home()));
    EXPECT_TRUE(c->Wait(90000)) << "cockpit did not end";
    return c;
}

// The start-up steps, each by a line it writes, in the order they must run.
const std::vector<std::string> kStartupOrder = {
    "INFO: System Timer Value: ",                     // platform base: log and tick clock
    "GRL2_Init start",                                 // boot: graphics
    "SVN_init Building Shaders\n",                     //   with the scene's programs
    "INFO: ReadNVRam() no settings yet",              // boot: settings record (a fresh root)
    "**** SYSTEM BOOT ",                               // boot line
    "ERROR: Unable to open SPI driver",                // boot: I/O processor link (no simulator)
    "NVRAM Version: V8.08.35\n",                       // devices: the fresh record is of the
                                                       //   current version, so no upgrade runs
    "NET: Open Sockets...",                            // devices: SYSTEM configuration
    "INFO: Writing 67 lines into cfg/NVRAM.QXD",       // devices: settings export
    "INFO: Removing old weather...\n",                 // services: weather
    "INFO: Complete.\n",
    "INFO: Starting File Transfer Server\n",
    "INFO: Starting File Transfer Client\n",
    "PAGE: InitScreenConfig(40)",                      // the start-up page laid out
    "INFO: Software Version  S8.8.35-MV0  - built on Nov 16 2015\n",
    "INFO: OS Version:  ",
    "INFO: FS Version:  ",
    "INFO: IP Address: ",
    "INFO: Unit S/N: ",
    "CONFIG: MOD_AIR: HW:INTERNAL, NET:OFF\n",
    "CONFIG: MOD_AHRS: HW:INTERNAL, NET:OFF\n",
    "CONFIG: MOD_AOA: HW:OFFLINE, NET:OFF\n",
    "CONFIG: MOD_ENG: HW:INTERNAL, NET:OFF\n",
    "CONFIG: MOD_NAVSRC1: HW:EXTERNAL, NET:RCV\n",
    "CONFIG: MOD_NAVSRC2: HW:EXTERNAL, NET:RCV\n",
    "CONFIG: MOD_NAVSRC3: HW:EXTERNAL, NET:RCV\n",
    "CONFIG: MOD_MAP: HW:INTERNAL, NET:RCV\n",
    "CONFIG: MOD_TRAFFIC: HW:EXTERNAL, NET:RCV\n",
    "CONFIG: MOD_SYSTEM: HW:INTERNAL, NET:OFF\n",
    "CONFIG: MOD_WX: HW:OFFLINE, NET:OFF\n",
    "CONFIG: MOD_VPX: HW:OFFLINE, NET:RCV\n",
    "CONFIG: MOD_ADSB: HW:EXTERNAL, NET:RCV\n",
};

// No argument: no heartbeat file, and the start-up screen stays; the run ends
// after its frames as on Ctrl-C. Weather servers left from an earlier run are
// stopped before anything else: one by SIGTERM without a word, one that
// ignores SIGTERM by SIGKILL with a line, and the start-up goes on. (One start
// for all of it: the process tests take turns, so each start counts.)
TEST(CockpitProcess, WithoutArgumentStartsInOrderAfterStoppingStaleServers) {
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    Child stale;
    ASSERT_TRUE(stale.Start({kStaleBin, "30"}, {}, root.home()));
    ASSERT_TRUE(WaitForText("/proc/" + std::to_string(stale.pid()) + "/stat", "(satwxd.QXE)", 60000));
    Child deaf;
    ASSERT_TRUE(deaf.Start({kStaleBin, "--ignore-term", "30"}, {}, root.home()));
    ASSERT_TRUE(WaitForText("/proc/" + std::to_string(deaf.pid()) + "/stat", "(satwxd.QXE)", 60000));
    ASSERT_TRUE(cockpitrun::WaitIgnoring(deaf.pid(), SIGTERM, 60000));
    Child c;
    RunForFrames(&c, root, {}, 10);
    EXPECT_EQ(c.TermSignal(), SIGINT) << "a test run ends as on Ctrl-C";

    ASSERT_TRUE(stale.Wait(30000)) << "the stale server still runs";
    EXPECT_EQ(stale.TermSignal(), SIGTERM);
    ASSERT_TRUE(deaf.Wait(30000));
    EXPECT_EQ(deaf.TermSignal(), SIGKILL);

    const std::string log = LogText(root);
    size_t failed = 0;
    EXPECT_TRUE(InOrder(log, kStartupOrder, &failed)) << "missing or out of order: " << kStartupOrder[failed] << "\n"
                                                      << log;
    const std::string warn = "WARNING: satwxd.QXE (pid " + std::to_string(deaf.pid()) + ") ignores SIGTERM, sending SIGKILL\n";
    EXPECT_TRUE(InOrder(log, {warn, "INFO: System Timer Value: ", "INFO: Software Version"}, &failed))
        << failed << "\n" << log;
    EXPECT_EQ(log.find("(pid " + std::to_string(stale.pid()) + ")"), std::string::npos)
        << "the server that ends on SIGTERM leaves no line\n" << log;
    EXPECT_EQ(log.find("Not first run"), std::string::npos);
    // The factory set-up has devices on serial ports (an ARINC adapter on port
    // 4, whose wake-up is written at start) that a bare root lacks: the writes
    // refused are those of ports whose device is missing, each line naming it.
    const std::string refused = "FILE: write not OK or not write mode -- ";
    EXPECT_NE(log.find(refused), std::string::npos) << "no write to the missing adapter\n" << log;
    for (size_t at = log.find(refused); at != std::string::npos; at = log.find(refused, at + 1)) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        const size_t open = line.find('(');
        const std::string device = line.substr(open + 1, line.find(')', open + 1) - open - 1);
        EXPECT_EQ(device.rfind("/dev/tty", 0), 0u) << line;
        EXPECT_FALSE(Exists(root.Path(device))) << line;
    }
    EXPECT_FALSE(Exists(root.Path("/home/root/heartbeat")));
    // Only the start-up page was laid out.
    EXPECT_EQ(log.find("PAGE: InitScreenConfig(", log.find("PAGE: InitScreenConfig(40)") + 1), std::string::npos)
        << log;
}

// Argument 0: the warning stays until the pilot answers; softkeys 3 and 5 held
// together open the set-up mode. There the menu is walked, a page opened and
// left; on the admin page the logging interval (item 4) turned by three
// detents and saved reaches SYSTEM.QXD in cfg/; RETURN on the page and RETURN
// on the menu end the program in order.
TEST(CockpitProcess, SetupModeIsEnteredWalkedSavedAndLeftByReturn) {
    if (!Exists(kSimBin)) GTEST_SKIP() << "tools/iop_sim is not built";
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_TRUE(WriteFile(root.Path("/home/root/heartbeat"), "ixxxxs"));
    // A stored interval of 7 s, so that the turn cannot meet a wrap.
    ::mkdir(root.Path("cfg").c_str(), 0755);
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), "LOG_ENABLE, 7\n"));
    ASSERT_TRUE(WriteFile(root.Path("keys.txt"),
                          "waitlog PAGE: InitScreenConfig(40)\n"
                          "down 3\n"
                          "down 5\n"
                          "waitlog INFO: Going to Calibration\n"  // held until taken, however slow the program
                          "up 3\n"
                          "up 5\n"
                          "waitlog Entering Calibration\n"
                          "wait 0.5\n"  // the keys' release taken apart from the next press
                          "press 3 0.3\n"  // PREV from item 1: item 36 on the second list
                          "press 2 0.3\n"  // NEXT: item 1 again
                          "press 2 0.3\n"  // item 2
                          "press 4 0.3\n"  // SELECT: the altitude page
                          "wait 0.5\n"
                          "press 1 0.3\n"  // RETURN on the page: back to the menu
                          "wait 0.5\n"
                          "press 3 0.3\n"  // PREV: item 1
                          "press 4 0.3\n"  // SELECT: the admin page
                          "press 2 0.3\n"  // NEXT: item 2
                          "press 2 0.3\n"  // item 3
                          "press 2 0.3\n"  // item 4, the logging interval
                          "wait 0.5\n"     // the page drops detents that come with a key
                          "turn 0 3\n"
                          "wait 0.5\n"
                          "press 5 0.3\n"  // SAVE
                          "waitlog into cfg/SYSTEM.QXD\n"
                          "press 1 0.3\n"  // RETURN on the page: the menu
                          "wait 0.5\n"
                          "press 1 0.3\n"  // RETURN on the menu: the program ends
                          "waitlog Exiting Calibration\n"
                          "quit\n"));
    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--script=" + root.Path("keys.txt"), "--quiet"}, {},
                          root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv(), root.home()));
    ASSERT_TRUE(c.Wait(300000)) << LogText(root);
    sim.Wait(10000);

    EXPECT_TRUE(c.Exited());
    EXPECT_EQ(c.ExitCode(), 0);
    const std::string log = LogText(root);
    size_t failed = 0;
    std::vector<std::string> order = kStartupOrder;
    // The simulator answers on the SPI node: no SPI error line.
    order.erase(std::find(order.begin(), order.end(), "ERROR: Unable to open SPI driver"));
    order.push_back("INFO: Going to Calibration\n");
    order.push_back("Entering Calibration\n");
    order.push_back("INFO: Writing ");
    order.push_back("into cfg/SYSTEM.QXD");
    order.push_back("Exiting Calibration\n");
    EXPECT_TRUE(InOrder(log, order, &failed)) << "missing or out of order: " << order[failed] << "\n" << log;
    EXPECT_EQ(log.find("Not first run"), std::string::npos);
    // The warning page stayed until the request: it was the only page laid out.
    EXPECT_EQ(log.find("PAGE: InitScreenConfig(", log.find("PAGE: InitScreenConfig(40)") + 1), std::string::npos);

    const std::string cfg = ReadFile(root.Path("cfg/SYSTEM.QXD"));
    EXPECT_NE(cfg.find("LOG_ENABLE, 10\n"), std::string::npos) << cfg;
    // The whole file was written, not only the key that changed.
    EXPECT_NE(cfg.find("AHRS_TYPE, "), std::string::npos) << cfg;

    // A heartbeat of an earlier run (written before the start) is gone; each
    // letter replaces the one before, and the orderly end writes the last.
    EXPECT_EQ(ReadFile(root.Path("/home/root/heartbeat")), "c");
}

void SimSend(const TempRoot& root, const std::string& command) {
    EXPECT_EQ(testsupport::RunProcess({kSimBin, "--root=" + root.root(), "--send", command}, {}, root.home(), 20000)
                  .exitCode,
              0)
        << command;
}

// The value of a settings field in each of the two record files.
std::vector<std::string> NvGet(const TempRoot& root, const std::string& field) {
    std::vector<std::string> values;
    for (const char* file : {"qxsnvram1", "qxsnvram2"}) {
        const std::string out = root.Path("nvget.txt");
        testsupport::RunProcess({kNvTool, "get", root.Path(file), field}, {}, root.home(), 30000, out);
        std::string v = ReadFile(out);
        while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
        values.push_back(v);
    }
    return values;
}

// Waits until the file was modified after the time (bounded).
bool WaitModifiedAfter(const std::string& path, const timespec& t, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 &&
            (st.st_mtim.tv_sec > t.tv_sec || (st.st_mtim.tv_sec == t.tv_sec && st.st_mtim.tv_nsec > t.tv_nsec)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// Argument 1 (with the simulated panel): the start-up in order, and the first
// pass leaves the start-up screen. Then Ctrl-C: the handler only asks; the
// main loop runs the clean-up (here seen by the last frame saved on the way
// out) and the process ends by the signal. A setting the pilot changed just
// before is in the settings files, although the periodic save (every 37 s)
// has not come yet.
TEST(CockpitProcess, ArgumentOneStartsInOrderAndCtrlCKeepsTheLastChange) {
    if (!Exists(kSimBin) || !Exists(kNvTool)) GTEST_SKIP() << "tools/iop_sim or tools/nvram_tool is not built";
    ProcessTestLock lock;
    TempRoot root;
    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--quiet"}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=3600"}),
                        root.home()));
    const std::string log = root.Path("logs/SYSLOG.QLS");
    // The main knob on the flight page turns the baro once it is restored
    // ("BARO: " in the log). The record as the start wrote it:
    ASSERT_TRUE(WaitForText(log, "BARO: ", 90000)) << LogText(root);
    const std::string baro0 = NvGet(root, "baro")[0];
    ASSERT_FALSE(baro0.empty());
    // Three detents, one a frame. Each pass starts with the heartbeat,
    // rewritten every 0.25 s: three rewrites after the turn was sent, and the
    // passes in between have read the frames (75 ms) and handled the detents.
    // (The processor's version packet would mark the read in the log, but its
    // handler saves the record.) The periodic save (every 37 s) must not have
    // come in between, or the turn would not show what Ctrl-C saves: on a
    // machine that slow the turn is made again.
    const std::string beat = root.Path("/home/root/heartbeat");
    int turned = 0;
    bool savedMeanwhile = true;
    for (int attempt = 0; attempt < 3 && savedMeanwhile; ++attempt) {
        const std::vector<std::string> counts = NvGet(root, "writeCount");
        timespec since{};
        clock_gettime(CLOCK_REALTIME, &since);
        SimSend(root, "turn 0 3");
        turned += 30;
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(WaitModifiedAfter(beat, since, 60000));
            struct stat st {};
            ASSERT_EQ(stat(beat.c_str(), &st), 0);
            since = st.st_mtim;
        }
        savedMeanwhile = NvGet(root, "writeCount") != counts;
    }
    ASSERT_FALSE(savedMeanwhile) << "a save came with every turn";
    const std::string shot = root.Path("/home/root/screenshots/latest.png");
    ASSERT_TRUE(WaitForPath(shot, 60000)) << LogText(root);
    ASSERT_EQ(remove(shot.c_str()), 0);
    c.Signal(SIGINT);
    ASSERT_TRUE(c.Wait(60000));
    EXPECT_EQ(c.TermSignal(), SIGINT);
    sim.Signal(SIGTERM);
    sim.Wait(10000);
    EXPECT_TRUE(Exists(shot)) << "the SIGINT end saves the last frame before it closes EGL";
    EXPECT_EQ(ReadFile(root.Path("qxsnvram1")).size(), 989u);
    const std::string want = std::to_string(std::stoi(baro0) + turned);
    for (const std::string& v : NvGet(root, "baro")) EXPECT_EQ(v, want) << LogText(root);
    // With an argument a supervisor runs: the heartbeat file holds the latest
    // letter, "x" once the flight pages are shown; no "c" on Ctrl-C.
    EXPECT_EQ(ReadFile(root.Path("/home/root/heartbeat")), "x");

    const std::string text = LogText(root);
    std::vector<std::string> order = kStartupOrder;
    // The simulator answers on the SPI node: no SPI error line.
    order.erase(std::find(order.begin(), order.end(), "ERROR: Unable to open SPI driver"));
    order.push_back("INFO: Not first run of power cycle, skipping Liability screen\n");
    // The first pass handles key event 3: the start-up page is left for the stored page.
    order.push_back("PAGE: InitScreenConfig(");
    size_t failed = 0;
    EXPECT_TRUE(InOrder(text, order, &failed)) << "missing or out of order: " << order[failed] << "\n" << text;
    EXPECT_EQ(text.find("PAGE: InitScreenConfig(40)", text.find("skipping Liability")), std::string::npos);
    EXPECT_EQ(text.find("SVN_buildShader: no link"), std::string::npos) << text;
}

// The name must be the process name, not a part of another one's.
TEST(CockpitProcess, FindProcessMatchesTheNameExactly) {
    ProcessTestLock lock;
    TempRoot root;
    // The same program under a longer name that contains the server's.
    const std::string other = root.Path("satwxd.QXE.old");
    ASSERT_EQ(symlink(kStaleBin.c_str(), other.c_str()), 0);
    Child longer;
    ASSERT_TRUE(longer.Start({other, "30"}, {}, root.home()));
    ASSERT_TRUE(WaitForText("/proc/" + std::to_string(longer.pid()) + "/stat", "(satwxd.QXE.old)", 60000));
    EXPECT_EQ(FindProcess(kXmServerName), 0);
    EXPECT_EQ(StopProcessByName(kXmServerName, kStopLimits, nullptr), 1);
    EXPECT_FALSE(longer.Wait(100)) << "a process of another name must not be stopped";

    Child server;
    ASSERT_TRUE(server.Start({kStaleBin, "30"}, {}, root.home()));
    ASSERT_TRUE(WaitForText("/proc/" + std::to_string(server.pid()) + "/stat", "(satwxd.QXE)", 60000));
    EXPECT_EQ(FindProcess(kXmServerName), server.pid());
    // A shorter or longer name does not match (a prefix no program has: the
    // satwxd of other tests on the machine may be running).
    EXPECT_EQ(FindProcess("satwxd.QX"), 0);
    EXPECT_EQ(FindProcess("atwxd.QXE"), 0);
    EXPECT_EQ(StopProcessByName(kXmServerName, STOP_PROCESS_LIMITS{2, 5000}, nullptr), 1);
    // Ended but not yet reaped by its parent (this test): no longer a running server.
    EXPECT_EQ(FindProcess(kXmServerName), 0);
    ASSERT_TRUE(server.Wait(30000));
    EXPECT_EQ(server.TermSignal(), SIGTERM);
    EXPECT_FALSE(longer.Wait(0));
}

}  // namespace
