// The VP-X process tests' set-up: a display's root with the link keys and the
// VP-X (on port 3 when it has the wire), its I/O processor simulator and the
// program; and tools/vpx_box on port 3 of a root, commanded through a FIFO.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

namespace vpxrun {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvramBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
const std::string kBoxBin = std::string(COCKPIT_BUILD_DIR) + "/tools/vpx_box";
constexpr int kBoundMs = 120000;

// One display; settings are more nvram_tool assignments (for example the page).
struct Display {
    Display(int unit, int other, bool wire, const std::string& settings = "") {
        EXPECT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
        std::string sys = "NET_ENABLE, 1\nNET_IP_ADR_LOCAL, " + std::to_string(unit) + "\nNET_IP_ADR_OTHER, " +
                          std::to_string(other) + "\nVPX_INSTALLED, 1\n";
        sys += wire ? "SERIAL3_FUNC, 23\n" : "SERIAL3_FUNC, 0\n";
        EXPECT_TRUE(testsupport::WriteFile(root.Path("cfg/SYSTEM.QXD"), sys));
        const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
        EXPECT_EQ(std::system((kNvramBin + " init " + nv + " >/dev/null").c_str()), 0);
        EXPECT_EQ(std::system((kNvramBin + " set " + nv + " systemMode=0 " + settings + " >/dev/null").c_str()), 0);
    }
    bool Start(const std::vector<std::string>& env) {
        if (!sim.Start({kSimBin, "--root=" + root.root(), "--quiet"}, env, root.home())) return false;
        if (!cockpitrun::WaitForPath(root.Path("/dev/qx4spi1.0"), 60000)) return false;
        return cockpit.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, cockpitrun::HeadlessEnv(env), root.home());
    }
    void Stop() {
        cockpit.Signal(SIGINT);
        EXPECT_TRUE(cockpit.Wait(60000));
        sim.Signal(SIGTERM);
        sim.Wait(10000);
    }
    // A key or knob command of the simulator ("press 2 0.3", "turn 0 1").
    bool Send(const std::string& command) const {
        return testsupport::RunProcess({kSimBin, "--root=" + root.root(), "--send", command}, {}, root.home(), 20000)
                   .exitCode == 0;
    }
    std::string log() const { return root.Path("logs/SYSLOG.QLS"); }
    testsupport::TempRoot root;
    cockpitrun::Child sim, cockpit;
};

// The controller on port 3 of a root.
struct Box {
    bool Start(const testsupport::TempRoot& root) {
        fifo = root.Path("vpx_box.in");
        out = root.Path("vpx_box.out");
        if (mkfifo(fifo.c_str(), 0644) != 0) return false;
        if (!child.Start({kBoxBin, "--root=" + root.root(), "--port=3", "--input=" + fifo}, {}, root.home(), false,
                         out))
            return false;
        return cockpitrun::WaitForText(out, "waiting for the port to be opened", kBoundMs);
    }
    void Command(const std::string& line) const {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        const std::string text = line + "\n";
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    }
    void Stop() {
        child.Signal(SIGTERM);
        EXPECT_TRUE(child.Wait(20000));
    }
    // Waits for one whole query cycle after now (the last output queried
    // again), so that every name has been asked for since the link started.
    bool WaitForCycle() const {
        const std::string last = "vpx_box: rx 11/05 dest 0 len 1: 1E";
        const size_t before = testsupport::Count(testsupport::ReadFile(out), last);
        for (int i = 0; i < kBoundMs / 50; ++i) {
            if (testsupport::Count(testsupport::ReadFile(out), last) > before) return true;
            usleep(50000);
        }
        return false;
    }
    std::string fifo, out;
    cockpitrun::Child child;
};

}  // namespace vpxrun
