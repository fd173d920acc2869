// The tank page end to end: cockpit with the simulated I/O processor in a
// temporary root and the sample engine description; a key script enters the
// set-up mode, opens "24. Tank 1", captures the tank input into the first
// point's ground column and saves, and TANKS.QXC holds the point.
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

TEST(TankProcess, TankPageCapturesTheInputAndSavesTanksQxc) {
    if (!Exists(kSimBin)) GTEST_SKIP() << "tools/iop_sim is not built";
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    const std::string sample = ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/scripts/samples/ENGINE.QXD");
    ASSERT_FALSE(sample.empty());
    ASSERT_TRUE(WriteFile(root.Path("cfg/ENGINE.QXD"), sample));
    std::string script =
        "waitlog PAGE: InitScreenConfig(40)\n"
        "analog 19 1234\n"
        "down 3\n"
        "down 5\n"
        "waitlog INFO: Going to Calibration\n"
        "up 3\n"
        "up 5\n"
        "waitlog Entering Calibration\n"
        "wait 0.5\n";
    for (int i = 0; i < 13; ++i) script += "press 3 0.3\n";  // PREV from item 1: 36, 35, .. 24
    script +=
        "press 4 0.3\n"  // SELECT: "24. Tank 1"
        "wait 1\n";
    for (int i = 0; i < 7; ++i) script += "press 2 0.3\n";  // NEXT to item 8, the first point
    script +=
        "wait 0.5\n"
        "push 0 0.3\n"  // the ground column
        "wait 0.5\n"
        "press 4 0.3\n"  // capture the input
        "wait 0.5\n"
        "press 5 0.3\n"  // SAVE
        "waitlog into cfg/TANKS.QXC\n"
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

    const std::string tanks = ReadFile(root.Path("cfg/TANKS.QXC"));
    EXPECT_NE(tanks.find("TANK_1.NUM_CAL_PTS, 15\n"), std::string::npos) << tanks;
    EXPECT_NE(tanks.find("TANK_1.AD_VALUE_GND_0, 1234\n"), std::string::npos) << tanks << LogText(root);
    EXPECT_NE(tanks.find("TANK_1.AD_VALUE_FLT_0, 0\n"), std::string::npos) << tanks;
    EXPECT_NE(tanks.find("TANK_4.AD_VALUE_FLT_14, 0\n"), std::string::npos) << tanks;
}

}  // namespace
