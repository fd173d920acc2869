// The tank page end to end: a key script enters the set-up mode, opens
// "24. Tank 1", captures the tank input into the first point's ground column
// and saves, and TANKS.QXC holds the point.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine_pages/setup_mode_script.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

namespace {

TEST(TankProcess, TankPageCapturesTheInputAndSavesTanksQxc) {
    if (!testsupport::Exists(setupscript::IopSimBin())) GTEST_SKIP() << "tools/iop_sim is not built";
    cockpitrun::ProcessTestLock lock;
    testsupport::TempRoot root;
    std::string keys;
    for (int i = 0; i < 7; ++i) keys += "press 2 0.3\n";  // NEXT to item 8, the first point
    keys +=
        "wait 0.5\n"
        "push 0 0.3\n"  // the ground column
        "wait 0.5\n";
    // PREV from item 1: 36, 35, .. 24.
    setupscript::RunSetupPage(root, {"analog 19 1234", 13, keys, "cfg/TANKS.QXC"});
    if (HasFatalFailure()) return;

    const std::string tanks = testsupport::ReadFile(root.Path("cfg/TANKS.QXC"));
    EXPECT_NE(tanks.find("TANK_1.NUM_CAL_PTS, 15\n"), std::string::npos) << tanks;
    EXPECT_NE(tanks.find("TANK_1.AD_VALUE_GND_0, 1234\n"), std::string::npos) << tanks << testsupport::LogText(root);
    EXPECT_NE(tanks.find("TANK_1.AD_VALUE_FLT_0, 0\n"), std::string::npos) << tanks;
    EXPECT_NE(tanks.find("TANK_4.AD_VALUE_FLT_14, 0\n"), std::string::npos) << tanks;
}

}  // namespace
