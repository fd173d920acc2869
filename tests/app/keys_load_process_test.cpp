// Keys and knob detents of the simulated I/O processor reach a display slowed
// down by a busy loop on its processor whole: none lost behind a pending key
// event, none merged with the next into one count. The display and the
// simulator share one processor with a loop that never sleeps; a burst of 20
// single detents and 20 presses goes to the simulator's command port at once.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvTool = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
constexpr int kBoundMs = 600000;

size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// This thread, and the processes it starts, on one processor (the last one it
// may use); the old set back at the end.
class OneProcessor {
public:
    OneProcessor() {
        sched_getaffinity(0, sizeof old_, &old_);
        int last = -1;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &old_)) last = c;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(last, &one);
        ok_ = last >= 0 && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof old_, &old_); }
    bool ok() const { return ok_; }

private:
    cpu_set_t old_{};
    bool ok_ = false;
};

// Commands to the simulator's port under the root, each waited for while the
// simulator has no room: none is dropped.
bool SendCommands(const TempRoot& root, const std::vector<std::string>& commands) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = root.Path("/dev/iop_sim");
    if (path.size() >= sizeof addr.sun_path) return false;
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    bool ok = fd >= 0;
    for (const std::string& c : commands)
        ok = ok && sendto(fd, c.data(), c.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr) ==
                       static_cast<ssize_t>(c.size());
    if (fd >= 0) close(fd);
    return ok;
}

// Page 8 (the moving map) with the main knob on ZOOM at level 8, past the
// start-up screen; the engine and air-data files of ./run.sh's root, with
// which the simulator's readings raise no alert (softkey 1 would acknowledge
// one first). Twenty single detents, in and out in turn, each give a zoom
// level of their own (a detent merged with the next would give none, one
// dropped would leave its level out). Then twenty presses of softkey 1: the
// first is the map menu's RETURN, the other nineteen step the pages (1 to 7
// in turn; page 8 is not in the page list).
TEST(KeysUnderLoad, ABurstOfDetentsAndPressesReachesASlowedDisplayWhole) {
    if (!Exists(kSimBin) || !Exists(kNvTool)) GTEST_SKIP() << "tools/iop_sim or tools/nvram_tool is not built";
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    const std::string src = COCKPIT_SOURCE_DIR;
    for (const auto& [from, to] : {std::pair{"/tools/cfg/AIRDATA.QXD", "cfg/AIRDATA.QXD"},
                                   std::pair{"/tools/cfg/AIRDATA.QXC", "cfg/AIRDATA.QXC"},
                                   std::pair{"/scripts/samples/ENGINE.QXD", "cfg/ENGINE.QXD"},
                                   std::pair{"/tools/cfg/EGTCHT.QXC", "cfg/EGTCHT.QXC"},
                                   std::pair{"/tools/cfg/TANKS.QXC", "cfg/TANKS.QXC"}})
        ASSERT_TRUE(WriteFile(root.Path(to), ReadFile(src + from))) << from;
    const std::string nv1 = root.Path("qxsnvram1"), nv2 = root.Path("qxsnvram2");
    ASSERT_EQ(testsupport::RunProcess({kNvTool, "init", nv1, nv2}, {}, root.home(), 60000).exitCode, 0);
    ASSERT_EQ(testsupport::RunProcess({kNvTool, "set", nv1, nv2, "screenConfig=8", "knobFuncs=9", "mapView=40"}, {},
                                      root.home(), 60000)
                  .exitCode,
              0);

    const OneProcessor pin;
    ASSERT_TRUE(pin.ok());
    Child busy, sim, c;
    ASSERT_TRUE(busy.Start({"/bin/sh", "-c", "while :; do :; done"}, {}, root.home()));
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--quiet"}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/iop_sim"), kBoundMs));
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv(), root.home()));
    const std::string log = root.Path(kSysLogPath);
    ASSERT_TRUE(WaitForText(log, "PAGE: InitScreenConfig(8)", kBoundMs)) << ReadFile(log);
    ASSERT_TRUE(WaitForText(log, "FAN ON @", kBoundMs)) << "the simulator's frames are read\n" << ReadFile(log);

    const size_t start = ReadFile(log).size();
    std::vector<std::string> burst;
    for (int i = 0; i < 10; ++i) {
        burst.push_back("turn 0 1");
        burst.push_back("turn 0 -1");
    }
    for (int i = 0; i < 20; ++i) burst.push_back("press 1 0.3");
    ASSERT_TRUE(SendCommands(root, burst));
    auto pages = [&] { return CountOf(ReadFile(log).substr(start), "PAGE: InitScreenConfig("); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (pages() < 19 && std::chrono::steady_clock::now() < deadline) usleep(100000);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(kBoundMs));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
    busy.Kill();

    const std::string text = ReadFile(log).substr(start);
    const size_t firstPage = text.find("PAGE: InitScreenConfig(");
    ASSERT_NE(firstPage, std::string::npos) << text;
    // The detents, all taken before the first press.
    std::string levels;
    for (size_t p = text.find("INFO: MapZoom Level:"); p < firstPage; p = text.find("INFO: MapZoom Level:", p + 1))
        levels += text.substr(p + 20, text.find('\n', p) - p - 20) + " ";
    EXPECT_EQ(levels, "9 8 9 8 9 8 9 8 9 8 9 8 9 8 9 8 9 8 9 8 ") << text;
    std::string order;
    for (size_t p = firstPage; p != std::string::npos; p = text.find("PAGE: InitScreenConfig(", p + 1))
        order += text.substr(p + 23, 1);
    EXPECT_EQ(order, "1234567123456712345") << text;
}

}  // namespace
