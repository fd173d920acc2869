// cockpit with the simulated I/O processor: battery operation as the pilot
// meets it, and a simulator that goes away.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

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
using testsupport::TempRoot;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";

void SimSend(const TempRoot& root, const std::string& command) {
    testsupport::ProcessResult r =
        testsupport::RunProcess({kSimBin, "--root=" + root.root(), "--send", command}, {}, root.home(), 20000);
    EXPECT_EQ(r.exitCode, 0) << command;
}

class PowerProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Exists(kSimBin)) GTEST_SKIP() << "tools/iop_sim is not built";
        // The aircraft stands: the example air-data curves read the
        // simulator's pitot as 0 kt (uncalibrated, its count would be 100 kt).
        ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
        for (const char* f : {"cfg/AIRDATA.QXD", "cfg/AIRDATA.QXC"})
            ASSERT_TRUE(testsupport::WriteFile(
                root.Path(f), testsupport::ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/tools/" + f)));
        // The battery the warning names, set from the first frame on.
        ASSERT_TRUE(testsupport::WriteFile(root.Path("battery.keys"), "analog 4 1520\n"));
        ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--quiet", "--script=" + root.Path("battery.keys")},
                              {}, root.home()));
        ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 10000));
        ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv(), root.home()));
        // The monitor has seen line power once it has started the fan.
        ASSERT_TRUE(WaitForText(log(), "FAN ON @", 90000)) << LogText(root);
    }
    std::string log() const { return root.Path("logs/SYSLOG.QLS"); }

    ProcessTestLock lock;
    TempRoot root;
    Child sim;
    Child c;
};

// One start for both (the process tests take turns, so each start counts):
// the battery warning and the key that authorises it, line power back; then
// the simulator goes away, which is not a battery to power down on (mended):
// the display keeps running on the values it has.
TEST_F(PowerProcess, BatteryWarningThenTheKeyAuthorisesAndKeepsRunningAfterTheSimulatorStops) {
    SimSend(root, "analog 5 0");
    SimSend(root, "analog 7 0");
    ASSERT_TRUE(WaitForText(log(), "ON BAT PWR 7.6V @", 60000)) << LogText(root);
    SimSend(root, "press 1 0.3");
    ASSERT_TRUE(WaitForText(log(), "BAT OP USER AUTH 7.6V @", 60000)) << LogText(root);
    EXPECT_EQ(LogText(root).find("SHUTDOWN"), std::string::npos);
    SimSend(root, "analog 5 2800");
    SimSend(root, "analog 7 2800");
    ASSERT_TRUE(WaitForText(log(), "Resuming line power at", 60000)) << LogText(root);
    const size_t before = LogText(root).size();

    sim.Signal(SIGTERM);
    ASSERT_TRUE(sim.Wait(10000));
    ASSERT_TRUE(WaitForText(log(), "POWER: no supply readings", 60000)) << LogText(root);
    // Three times the 2 s to a battery decision, which would start the 30 s
    // countdown to a power-down: none comes. (That no countdown starts or runs
    // on without readings, over 40 s, is shown on the manual clock by
    // PowerTest.NoReadingsMeansNoBatteryDecision.)
    EXPECT_FALSE(c.Wait(6000)) << "cockpit ended without data\n" << LogText(root);
    const std::string text = LogText(root).substr(before);
    EXPECT_EQ(text.find("ON BAT PWR"), std::string::npos) << text;
    EXPECT_EQ(text.find("SYSTEM SHUTDOWN"), std::string::npos) << text;
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(30000));
}

}  // namespace
