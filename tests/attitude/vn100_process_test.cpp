// cockpit with the AHRS emulator (tools/ahrs_sim, model vn100) on port 0: the
// display configures the unit in order with commands the emulator accepts, the
// saved frame shows sky and ground on either side of the horizon computed from
// the roll and pitch sent, and the emulator logged the aiding writes.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/attitude/ahrs_process_support.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using ahrsprocess::kTools;
using ahrsprocess::PrepareRoot;
using ahrsprocess::ToolsBuilt;
using ahrsprocess::WaitForBankedHorizon;
using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::InOrder;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;

TEST(CockpitVn100, EmulatedUnitIsConfiguredAidedAndBanksTheTapeScreen) {
    std::string missing;
    if (!ToolsBuilt({"ahrs_sim", "nvram_tool"}, &missing)) GTEST_SKIP() << "tools/" << missing << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    PrepareRoot(root, 5);

    const double roll = 20, pitch = 5;
    const std::string simLog = root.Path("ahrs_sim.log");
    Child sim;
    ASSERT_TRUE(sim.Start({kTools + "ahrs_sim", "--root=" + root.root(), "--model=vn100", "--roll=20", "--pitch=5",
                           "--uptime=40", "--log=" + simLog},
                          {}, root.home()));
    ASSERT_TRUE(WaitForText(simLog, "on port 0", 30000)) << ReadFile(simLog);
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    EXPECT_TRUE(WaitForText(root.Path("logs/SYSLOG.QLS"), "INFO: AHRS Async Rate: 25Hz", 120000)) << LogText(root);

    std::string counts;
    EXPECT_TRUE(WaitForBankedHorizon(root.Path("screenshots/latest.png"), roll, pitch, &counts))
        << "sky/ground pixels of 49:" << counts;
    EXPECT_TRUE(WaitForText(simLog, "cmd $VNWRG,50,", 30000));
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.Wait(30000));

    // The configuration in order, every command accepted by the unit.
    const std::string log = ReadFile(simLog);
    size_t failed = 0;
    EXPECT_TRUE(InOrder(log, {"cmd $VNWRG,30,3,1,0,0,1,0,1*", "cmd $VNWRG,07,5*", "cmd $VNRRG,1*", "cmd $VNRRG,3*",
                              "cmd $VNRRG,23*", "cmd $VNRRG,4*", "cmd $VNRRG,6*", "cmd $VNWRG,06,246*",
                              "cmd $VNRRG,35*", "cmd $VNWRG,35,1,0,1,1*", "cmd $VNRRG,44*", "cmd $VNWRG,44,0,1,1*",
                              "cmd $VNRRG,7*", "cmd $VNWRG,07,25*", "cmd $VNRRG,7*", "cmd $VNWNV*"},
                        &failed))
        << "item " << failed << "\n" << log.substr(0, 4000);
    EXPECT_EQ(log.find("refused"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find("bad checksum"), std::string::npos);
    EXPECT_NE(log.find("reply $VNWRG,50,0,0,0"), std::string::npos);
    EXPECT_EQ(LogText(root).find("Communications error"), std::string::npos) << LogText(root);
}
