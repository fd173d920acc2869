// cockpit upgrading the firmware of the emulated VN-100 (tools/ahrs_sim) on
// port 0 from an image the emulator generated into home/root: every record
// reaches the unit's boot loader, which restarts on the new firmware, and the
// display configures it again.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::InOrder;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {
const std::string kTools = std::string(COCKPIT_BUILD_DIR) + "/tools/";
}  // namespace

TEST(CockpitVn100, FirmwareUpgradeFromAGeneratedImage) {
    for (const char* tool : {"ahrs_sim", "nvram_tool"})
        if (access((kTools + tool).c_str(), X_OK) != 0) GTEST_SKIP() << "tools/" << tool << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), "EFIS_INSTALLED, 1\nAHRS_TYPE, 5\n"));
    const std::string nv1 = root.Path("qxsnvram1"), nv2 = root.Path("qxsnvram2");
    ASSERT_EQ(RunProcess({kTools + "nvram_tool", "init", nv1, nv2}, {}, root.home(), 30000).exitCode, 0);
    // The image and the version file, as the recipe makes them.
    ASSERT_EQ(RunProcess({kTools + "ahrs_sim", "--root=" + root.root(), "--model=vn100", "--write-image=1.1.145.0:120"},
                         {}, root.home(), 30000)
                  .exitCode,
              0);
    ASSERT_NE(ReadFile(root.Path("ahrsInfo.txt")).find("FileName:VN100_1.1.145.0.vnx"), std::string::npos);

    const std::string simLog = root.Path("ahrs_sim.log");
    Child sim;
    ASSERT_TRUE(sim.Start({kTools + "ahrs_sim", "--root=" + root.root(), "--model=vn100", "--firmware=1.1.144.2",
                           "--upgrade-to=1.1.145.0", "--log=" + simLog},
                          {}, root.home()));
    ASSERT_TRUE(WaitForText(simLog, "on port 0", 30000)) << ReadFile(simLog);
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({}), root.home()));
    const std::string sysLog = root.Path("logs/SYSLOG.QLS");
    EXPECT_TRUE(WaitForText(sysLog, "INFO: AHRS Upgrade Complete", 180000)) << LogText(root);
    // After the restart the unit is silent to the boot loader's checksum until
    // the display resets it and configures it again on the new firmware.
    EXPECT_TRUE(WaitForText(sysLog, "INFO: AHRS FW: 1.1.145.0", 120000)) << LogText(root);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.Wait(30000));

    const std::string log = LogText(root);
    size_t failed = 0;
    EXPECT_TRUE(InOrder(log, {"INFO: AHRS FW: 1.1.144.2", "INFO: AHRS Firmware Upgrade Req'd (1.1.144.2 to 1.1.145.0)",
                              "INFO: AHRS Firmware Contains 121 records", "INFO: AHRS Entering Boot Loader",
                              "INFO: AHRS BLDR Version: v1.2.0.4", "INFO: AHRS BLDR Sending Block 0 of 121",
                              "INFO: AHRS BLDR Sending Block 100 of 121", "INFO: AHRS Upgrade Complete",
                              "AHRS: No Data for 5 sec, Sending Reset", "INFO: AHRS FW: 1.1.145.0",
                              "WARNING: AHRS Firmware Version file Not Found"},
                        &failed))
        << "item " << failed << "\n" << log;
    EXPECT_EQ(log.find("ERROR: AHRS BLDR"), std::string::npos);
    const std::string unit = ReadFile(simLog);
    EXPECT_NE(unit.find("boot loader: end record after 120 records"), std::string::npos) << unit.substr(0, 4000);
    EXPECT_EQ(unit.find("code 5"), std::string::npos);
}
