// The elevator trim page end to end: cockpit with the simulated I/O processor
// in a temporary root and the sample engine description; a key script enters
// the set-up mode, opens "28. Elevator Trim", captures the trim input as the
// UP point and saves, and ENGINE.QXC holds the point.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using testsupport::Exists;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";

TEST(TrimProcess, ElevatorTrimPageCapturesUpAndSavesEngineQxc) {
    if (!Exists(kSimBin)) GTEST_SKIP() << "tools/iop_sim is not built";
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    const std::string sample = ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/scripts/samples/ENGINE.QXD");
    ASSERT_FALSE(sample.empty());
    ASSERT_TRUE(WriteFile(root.Path("cfg/ENGINE.QXD"), sample));
    std::string script =
        "waitlog PAGE: InitScreenConfig(40)\n"
        "analog 23 1234\n"
        "down 3\n"
        "down 5\n"
        "waitlog INFO: Going to Calibration\n"
        "up 3\n"
        "up 5\n"
        "waitlog Entering Calibration\n"
        "wait 0.5\n";
    for (int i = 0; i < 9; ++i) script += "press 3 0.3\n";  // PREV from item 1: 36, 35, .. 28
    script +=
        "press 4 0.3\n"  // SELECT: "28. Elevator Trim", the cursor on UP
        "wait 1\n"
        "press 4 0.3\n"  // capture the input
        "wait 0.5\n"
        "press 5 0.3\n"  // SAVE
        "waitlog into cfg/ENGINE.QXC\n"
        "press 1 0.3\n"  // RETURN on the page: the menu
        "wait 0.5\n"
        "press 1 0.3\n"  // RETURN on the menu: the program ends
        "waitlog Exiting Calibration\n"
        "quit\n";
    ASSERT_TRUE(WriteFile(root.Path("keys.txt"), script));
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

    const std::string cal = ReadFile(root.Path("cfg/ENGINE.QXC"));
    EXPECT_NE(cal.find("ELEV_TRIM.AD_VALUE_1, 1234\n"), std::string::npos) << cal << LogText(root);
    EXPECT_NE(cal.find("ELEV_TRIM.NUM_CAL_PTS, 3\n"), std::string::npos) << cal;
}

}  // namespace
