// cockpit started twice on a root whose AIRDATA.QXC was cut short: the first
// start, without a SYSTEM.QXC (which it recreates from the air-data file), and
// the second with one, each read the file once, so each logs its refusal once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using testsupport::Count;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

TEST(AirdataStart, RefusedCalibrationIsReadAndLoggedOncePerStart) {
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    const std::string tools = std::string(COCKPIT_SOURCE_DIR) + "/tools/cfg/";
    const std::string qxc = ReadFile(tools + "AIRDATA.QXC");
    const size_t cut = qxc.find("AIRSPEED.AD_VALUE_2");
    ASSERT_NE(cut, std::string::npos);
    ASSERT_TRUE(WriteFile(root.Path("cfg/AIRDATA.QXD"), ReadFile(tools + "AIRDATA.QXD")));
    ASSERT_TRUE(WriteFile(root.Path("cfg/AIRDATA.QXC"), qxc.substr(0, cut + 9)));
    const std::string refusal = "ERROR: cfg/AIRDATA.QXC line ";
    size_t seen = 0;
    for (const bool systemCal : {false, true}) {
        SCOPED_TRACE(systemCal ? "with SYSTEM.QXC" : "without SYSTEM.QXC");
        EXPECT_EQ(access(root.Path("cfg/SYSTEM.QXC").c_str(), F_OK) == 0, systemCal);
        Child c;
        ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_EXIT_AFTER_FRAMES=5"}),
                            root.home()));
        ASSERT_TRUE(c.Wait(90000)) << "cockpit did not end";
        const std::string log = LogText(root);
        const std::string start = log.substr(seen);
        seen = log.size();
        EXPECT_EQ(Count(start, refusal), 1u) << start;
        EXPECT_EQ(Count(start, "SYSTEM.QXC not present...Creating\n"), systemCal ? 0u : 1u) << start;
        EXPECT_EQ(ReadFile(root.Path("cfg/AIRDATA.QXC")), qxc.substr(0, cut + 9)) << "a refused file stays as it is";
    }
}
