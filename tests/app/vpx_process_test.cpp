// The VP-X controller as a process: cockpit with port 3 set up for the VP-X
// and tools/vpx_box on the port's pty, commanded through a FIFO. The link
// comes online, a faulted output raises its named alert, a burst of frames
// with bad check bytes is logged at most nine times while the good frames keep
// the link, silence takes it offline and talk brings it back. With two
// displays, the one without the wire shows the same alert through item 24.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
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
const std::string kNvramBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
const std::string kBoxBin = std::string(COCKPIT_BUILD_DIR) + "/tools/vpx_box";
constexpr int kBoundMs = 120000;

using testsupport::Count;

// One display: its root with the link keys and the VP-X (on port 3 when it has
// the wire), its simulator and the program.
struct Display {
    Display(int unit, int other, bool wire) {
        EXPECT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
        std::string sys = "NET_ENABLE, 1\nNET_IP_ADR_LOCAL, " + std::to_string(unit) + "\nNET_IP_ADR_OTHER, " +
                          std::to_string(other) + "\nVPX_INSTALLED, 1\n";
        sys += wire ? "SERIAL3_FUNC, 23\n" : "SERIAL3_FUNC, 0\n";
        EXPECT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), sys));
        const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
        EXPECT_EQ(std::system((kNvramBin + " init " + nv + " >/dev/null").c_str()), 0);
        EXPECT_EQ(std::system((kNvramBin + " set " + nv + " systemMode=0 >/dev/null").c_str()), 0);
    }
    bool Start(const std::vector<std::string>& env) {
        if (!sim.Start({kSimBin, "--root=" + root.root(), "--quiet"}, env, root.home())) return false;
        if (!WaitForPath(root.Path("/dev/qx4spi1.0"), 60000)) return false;
        return cockpit.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv(env), root.home());
    }
    void Stop() {
        cockpit.Signal(SIGINT);
        EXPECT_TRUE(cockpit.Wait(60000));
        sim.Signal(SIGTERM);
        sim.Wait(10000);
    }
    std::string log() const { return root.Path("logs/SYSLOG.QLS"); }
    TempRoot root;
    Child sim, cockpit;
};

// The controller on port 3 of a root, commanded through a FIFO.
struct Box {
    bool Start(const TempRoot& root) {
        fifo = root.Path("vpx_box.in");
        out = root.Path("vpx_box.out");
        if (mkfifo(fifo.c_str(), 0644) != 0) return false;
        if (!child.Start({kBoxBin, "--root=" + root.root(), "--port=3", "--input=" + fifo}, {}, root.home(), false,
                         out))
            return false;
        return WaitForText(out, "waiting for the port to be opened", kBoundMs);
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
        const size_t before = Count(ReadFile(out), last);
        for (int i = 0; i < kBoundMs / 50; ++i) {
            if (Count(ReadFile(out), last) > before) return true;
            usleep(50000);
        }
        return false;
    }
    std::string fifo, out;
    Child child;
};

}  // namespace

TEST(CockpitVpx, AlertsCheckFailuresAndSilenceWithTheEmulator) {
    for (const std::string& bin : {kSimBin, kNvramBin, kBoxBin})
        if (!Exists(bin)) GTEST_SKIP() << bin << " is not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(53);
    ASSERT_GT(offset, 0) << "no free port offset";
    Display d(175, 176, true);
    Box box;
    ASSERT_TRUE(box.Start(d.root)) << ReadFile(box.out);
    ASSERT_TRUE(d.Start({"COCKPIT_PORT_OFFSET=" + std::to_string(offset)}));
    const std::string log = d.log();
    ASSERT_TRUE(WaitForText(log, "INFO: Serial Port:3, 57600 bps", kBoundMs)) << LogText(d.root);
    ASSERT_TRUE(WaitForText(box.out, "vpx_box: rx 10/01", kBoundMs)) << ReadFile(box.out);
    ASSERT_TRUE(WaitForText(log, "INFO: VPX ONLINE @", kBoundMs)) << LogText(d.root);
    // The query cycle and the EFIS data reach the controller.
    EXPECT_TRUE(WaitForText(box.out, "vpx_box: rx 11/05", kBoundMs)) << ReadFile(box.out);
    EXPECT_TRUE(WaitForText(box.out, "vpx_box: rx 15/00 dest 64 len 13", kBoundMs)) << ReadFile(box.out);
    ASSERT_TRUE(box.WaitForCycle()) << ReadFile(box.out);

    box.Command("fault 9 8");
    EXPECT_TRUE(WaitForText(log, "ALERT: VP-X AVIONICS -- Playing", kBoundMs)) << LogText(d.root);

    box.Command("unknown");
    EXPECT_TRUE(WaitForText(log, "Unknown packet type. Major: 0x16", kBoundMs)) << LogText(d.root);
    // 30 frames with a bad check byte (a few seconds of the controller's
    // traffic); the good frames around them keep the link online.
    box.Command("bad-check 30");
    EXPECT_TRUE(WaitForText(log, "WARNING: VPX_CheckCrc crc Fail", kBoundMs)) << LogText(d.root);
    EXPECT_TRUE(WaitForText(box.out, "command: bad-check 30", kBoundMs));

    box.Command("silence 8");
    EXPECT_TRUE(WaitForText(log, "WARNING: VPX OFFLINE @", kBoundMs)) << LogText(d.root);
    const auto online = [&] { return Count(ReadFile(log), "INFO: VPX ONLINE @") >= 2; };
    for (int i = 0; i < kBoundMs / 100 && !online(); ++i) usleep(100000);
    EXPECT_TRUE(online()) << LogText(d.root);

    d.Stop();
    box.Stop();
    const std::string text = LogText(d.root);
    EXPECT_GE(Count(text, "WARNING: VPX_CheckCrc"), 1u);
    EXPECT_LE(Count(text, "WARNING: VPX_CheckCrc") + Count(text, "INFO: VPX CRC Not Valid"), 18u) << text;
    EXPECT_LE(Count(text, "WARNING: VPX_CheckCrc"), 9u) << text;
    EXPECT_EQ(Count(text, "WARNING: VPX OFFLINE @"), 1u) << text;
}

TEST(CockpitVpx, BothDisplaysShowTheCircuitAlert) {
    for (const std::string& bin : {kSimBin, kNvramBin, kBoxBin})
        if (!Exists(bin)) GTEST_SKIP() << bin << " is not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(59);
    ASSERT_GT(offset, 0) << "no free port offset";
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset)};
    Display d175(175, 176, true);
    Display d176(176, 175, false);
    Box box;
    ASSERT_TRUE(box.Start(d175.root)) << ReadFile(box.out);
    ASSERT_TRUE(d175.Start(env));
    ASSERT_TRUE(d176.Start(env));
    ASSERT_TRUE(WaitForText(d175.log(), "INFO: VPX ONLINE @", kBoundMs)) << LogText(d175.root);
    ASSERT_TRUE(WaitForText(d176.log(), "INFO: VPX ONLINE @", kBoundMs)) << LogText(d176.root);
    ASSERT_TRUE(box.WaitForCycle()) << ReadFile(box.out);
    box.Command("fault 9 8");
    EXPECT_TRUE(WaitForText(d175.log(), "ALERT: VP-X AVIONICS -- Playing", kBoundMs)) << LogText(d175.root);
    EXPECT_TRUE(WaitForText(d176.log(), "ALERT: VP-X AVIONICS -- Playing", kBoundMs)) << LogText(d176.root);
    // The second display's own queries reach the controller through the first.
    d176.Stop();
    d175.Stop();
    box.Stop();
    EXPECT_EQ(Count(LogText(d175.root), "not sent to the VP-X"), 0u) << LogText(d175.root);
}
