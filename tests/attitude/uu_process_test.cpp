// cockpit with the AHRS emulator (tools/ahrs_sim, model uu) on port 0: the
// saved frame shows sky and ground on either side of the horizon computed from
// the roll and pitch sent, and after 30 s of run time the emulator has checked
// "GD" aiding packets with good sums.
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
using cockpitrun::WaitForPath;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;

TEST(CockpitUu, EmulatedUnitBanksTheTapeScreenAndIsAided) {
    std::string missing;
    if (!ToolsBuilt({"ahrs_sim", "iop_sim", "nvram_tool"}, &missing)) GTEST_SKIP() << "tools/" << missing << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    PrepareRoot(root, 2);
    // The AHRS power pin's node, so that the display's writes land where the
    // emulator reads them.
    testsupport::MakeGpioPins(root);

    const double roll = -15, pitch = 4;
    const std::string simLog = root.Path("ahrs_sim.log");
    Child sim;
    ASSERT_TRUE(sim.Start({kTools + "ahrs_sim", "--root=" + root.root(), "--model=uu", "--roll=-15", "--pitch=4",
                           "--log=" + simLog},
                          {}, root.home()));
    ASSERT_TRUE(WaitForText(simLog, "on port 0", 30000)) << ReadFile(simLog);
    // The I/O processor's supply readings let the battery supervision switch
    // the AHRS power on, which the aiding waits for.
    Child iop;
    ASSERT_TRUE(iop.Start({kTools + "iop_sim", "--root=" + root.root()}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    ASSERT_TRUE(WaitForText(simLog, "the display opened the port", 120000)) << ReadFile(simLog);

    std::string counts;
    EXPECT_TRUE(WaitForBankedHorizon(root.Path("screenshots/latest.png"), roll, pitch, &counts))
        << "sky/ground pixels of 49:" << counts;
    // Aiding once a second from 30 s of run time on.
    EXPECT_TRUE(WaitForText(simLog, "GD ok: airspeed", 120000)) << ReadFile(simLog) << LogText(root);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    iop.Signal(SIGTERM);
    EXPECT_TRUE(iop.Wait(30000));
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.Wait(30000));

    const std::string log = ReadFile(simLog);
    EXPECT_EQ(log.find("bad CRC"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find("not a command"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find("warning"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(LogText(root).find("Bad CRC"), std::string::npos) << LogText(root);
    EXPECT_NE(LogText(root).find("INFO: Enable AHRS Power"), std::string::npos);
}
