// A FADEC as a process: cockpit with the engine external (netState 1) and an
// SBC-250 on port 3, tools/fadec_sim on the port's pty sending 2400 RPM with a
// bad check word every fifth frame. The RPM reaches the engine item of the
// display link on loopback, and the bad frames are logged.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/netlink.h"
#include "engine/engine.h"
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
const std::string kFadecBin = std::string(COCKPIT_BUILD_DIR) + "/tools/fadec_sim";
constexpr int kBoundMs = 120000;
constexpr int kEnginePort = 50003;  // the engine module's socket: item 3

// The RPM (tenths) and its valid byte in the last engine item (3) seen on the
// engine module's port; -1 before one came.
int32_t LastRpm(cockpitrun::LinkItemWatch& watch, int8_t* valid = nullptr) {
    const std::vector<uint8_t> d = watch.Last(3);
    if (d.size() != static_cast<size_t>(kEngLinkSize)) return -1;
    const uint8_t* e = d.data() + (RPM - kEngLinkFirst) * kEngLinkEntrySize;
    if (valid != nullptr) *valid = static_cast<int8_t>(e[8]);
    return static_cast<int32_t>(e[0] | (e[1] << 8) | (e[2] << 16) | (static_cast<uint32_t>(e[3]) << 24));
}

template <typename Pred>
bool WaitFor(Pred pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

}  // namespace

TEST(CockpitFadec, RpmReachesTheLinkAndBadFramesAreLogged) {
    for (const std::string& bin : {kSimBin, kNvramBin, kFadecBin})
        if (!Exists(bin)) GTEST_SKIP() << bin << " is not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(11);
    ASSERT_GT(offset, 0) << "no free port offset";
    cockpitrun::LinkItemWatch watch(kEnginePort + offset);
    ASSERT_TRUE(watch.ok());
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"),
                          "NET_ENABLE, 1\nNET_IP_ADR_LOCAL, 175\nNET_IP_ADR_OTHER, 176\nENGINE_INSTALLED, 2\n"
                          "NET_ENG_MODE, 1\nSERIAL1_FUNC, 0\nSERIAL2_FUNC, 0\nSERIAL3_FUNC, 10\nSERIAL4_FUNC, 0\n"));
    // The project's sample engine (RPM enabled, so its value counts as valid).
    ASSERT_TRUE(WriteFile(root.Path("cfg/ENGINE.QXD"),
                          ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/scripts/samples/ENGINE.QXD")));
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kNvramBin + " init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kNvramBin + " set " + nv + " systemMode=0 screenConfig=1 >/dev/null").c_str()), 0);

    const std::string out = root.Path("fadec_sim.out");
    Child fadec;
    ASSERT_TRUE(fadec.Start({kFadecBin, "--root=" + root.root(), "--port=3", "--kind=10", "--rpm=2400",
                             "--bad-every=5", "--split=13", "--garbage=50"},
                            {}, root.home(), false, out));
    ASSERT_TRUE(WaitForText(out, "waiting for the port to be opened", kBoundMs)) << ReadFile(out);
    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--quiet"}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset)};
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv(env), root.home()));
    const std::string log = root.Path("logs/SYSLOG.QLS");
    EXPECT_TRUE(WaitForText(log, "INFO: Serial Port:3, 19200 bps  FADEC SBC-250 \n", kBoundMs)) << LogText(root);
    ASSERT_TRUE(WaitForText(out, "fadec_sim: kind 10 (SBC-250) at 19200 baud", kBoundMs)) << ReadFile(out);
    EXPECT_TRUE(WaitFor([&] { return LastRpm(watch) == 24000; })) << "last RPM " << LastRpm(watch) << "\n" << LogText(root);
    int8_t valid = 0;
    LastRpm(watch, &valid);
    EXPECT_EQ(valid, 1);
    EXPECT_TRUE(WaitForText(log, "ERROR: CalcFadecCrc Calc:", kBoundMs)) << LogText(root);

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    fadec.Signal(SIGTERM);
    EXPECT_TRUE(fadec.Wait(20000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
    const std::string text = LogText(root);
    // Four bad frames at most are logged in a run.
    size_t errors = 0;
    for (size_t at = text.find("ERROR: CalcFadecCrc"); at != std::string::npos;
         at = text.find("ERROR: CalcFadecCrc", at + 1))
        ++errors;
    EXPECT_GE(errors, 1u);
    EXPECT_LE(errors, 4u) << text;
}
