// The elevator trim page end to end: a key script enters the set-up mode, opens
// "28. Elevator Trim", captures the trim input as the UP point and saves, and
// ENGINE.QXC holds the point.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine_pages/setup_mode_script.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

namespace {

TEST(TrimProcess, ElevatorTrimPageCapturesUpAndSavesEngineQxc) {
    if (!testsupport::Exists(setupscript::IopSimBin())) GTEST_SKIP() << "tools/iop_sim is not built";
    cockpitrun::ProcessTestLock lock;
    testsupport::TempRoot root;
    // PREV from item 1: 36, 35, .. 28; SELECT leaves the cursor on UP.
    setupscript::RunSetupPage(root, {"analog 23 1234", 9, "", "cfg/ENGINE.QXC"});
    if (HasFatalFailure()) return;

    const std::string cal = testsupport::ReadFile(root.Path("cfg/ENGINE.QXC"));
    EXPECT_NE(cal.find("ELEV_TRIM.AD_VALUE_1, 1234\n"), std::string::npos) << cal << testsupport::LogText(root);
    EXPECT_NE(cal.find("ELEV_TRIM.NUM_CAL_PTS, 3\n"), std::string::npos) << cal;
}

}  // namespace
