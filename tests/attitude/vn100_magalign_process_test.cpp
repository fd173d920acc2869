// cockpit with the AHRS emulator taxiing circles on port 0 and the simulated
// I/O processor pressing the keys: EFIS, SETTINGS, MORE, AHRS, MAG ALIGN and
// START open the calibration page and start it; the display measures the
// circle, writes the compensation the emulator accepts, saves it and shows
// "Calibration Completed". The key script is the one of the recipe in docs/serial-devices.md.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::InOrder;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kTools = std::string(COCKPIT_BUILD_DIR) + "/tools/";

// Each menu step waits a second of frames, so a slow program gets its keys
// in order; the page's own log lines pace the rest.
constexpr const char* kKeys =
    "waitlog INFO: Software Version\n"  // the keys of the start are dropped until then
    "press 3 0.3\n"  // I AGREE
    "waitlog PAGE: InitScreenConfig(\n"
    "waitlog INFO: AHRS Async Rate: 25Hz\n"
    "press 4 0.3\n"  // EFIS
    "wait 1\n"
    "press 2 0.3\n"  // SETTINGS
    "wait 1\n"
    "press 2 0.3\n"  // MORE
    "wait 1\n"
    "press 2 0.3\n"  // AHRS
    "wait 1\n"
    "press 4 0.3\n"  // MAG ALIGN
    "waitlog AHRS: MagAlign Step: 0\n"
    "press 3 0.3\n"  // START
    "waitlog AHRS: MagAlign Step: 9\n"
    "waitlog AHRS: MagAlign Step: 17\n"
    "wait 2\n";

}  // namespace

TEST(CockpitVn100, MagAlignThroughTheKeysWhileTheEmulatorTaxis) {
    for (const char* tool : {"ahrs_sim", "iop_sim", "nvram_tool"})
        if (access((kTools + tool).c_str(), X_OK) != 0) GTEST_SKIP() << "tools/" << tool << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), "EFIS_INSTALLED, 1\nAHRS_TYPE, 5\n"));
    const std::string nv1 = root.Path("qxsnvram1"), nv2 = root.Path("qxsnvram2");
    ASSERT_EQ(RunProcess({kTools + "nvram_tool", "init", nv1, nv2}, {}, root.home(), 30000).exitCode, 0);
    ASSERT_TRUE(WriteFile(root.Path("keys.txt"), kKeys));

    const std::string simLog = root.Path("ahrs_sim.log");
    Child ahrs;
    ASSERT_TRUE(ahrs.Start({kTools + "ahrs_sim", "--root=" + root.root(), "--model=vn100", "--taxi=15:4",
                            "--hard-iron=0.08,-0.05,0.03", "--uptime=40", "--log=" + simLog},
                           {}, root.home()));
    ASSERT_TRUE(WaitForText(simLog, "on port 0", 30000)) << ReadFile(simLog);
    Child iop;
    ASSERT_TRUE(iop.Start({kTools + "iop_sim", "--root=" + root.root(), "--script=" + root.Path("keys.txt")}, {},
                          root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    const std::string log = root.Path(kSysLogPath);
    EXPECT_TRUE(WaitForText(log, "AHRS: MagAlign Step: 17\n", 400000)) << LogText(root);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    iop.Signal(SIGTERM);
    EXPECT_TRUE(iop.Wait(30000));
    ahrs.Signal(SIGTERM);
    EXPECT_TRUE(ahrs.Wait(30000));

    size_t failed = 0;
    EXPECT_TRUE(InOrder(ReadFile(log),
                        {"PAGE: InitScreenConfig(17)", "AHRS: MagAlign Step: 0\n", "AHRS: MagAlign Step: 9\n",
                         "AHRS: Iron Comp Matrix\n", "AHRS: MagAlign Step: 17\n"},
                        &failed))
        << "item " << failed << "\n" << LogText(root);
    // The unit took every command of the page and saved the compensation.
    const std::string sim = ReadFile(simLog);
    EXPECT_TRUE(InOrder(sim, {"cmd $VNWRG,07,5*", "cmd $VNWRG,44,1,0,5*", "cmd $VNWRG,23,1,0,0,0,1,0,0,0,1,0,0,0*",
                              "cmd $VNRRG,26*", "cmd $VNRRG,252*", "cmd $VNWRG,23,+", "cmd $VNWRG,44,1,3,1*",
                              "cmd $VNWRG,07,25*", "cmd $VNWNV*"},
                        &failed))
        << "item " << failed << "\n" << sim.substr(0, 4000);
    EXPECT_EQ(sim.find("refused"), std::string::npos);
}
