// cockpit with the AHRS emulator (tools/ahrs_sim, model dynon) on port 0: the
// display reads the unit's lines (AHRS_TYPE 1, device kind 28, nothing sent
// back) and the saved frame shows sky and ground on either side of the
// horizon computed from the roll and pitch sent.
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
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

TEST(CockpitDynon, EmulatedUnitBanksTheTapeScreen) {
    std::string missing;
    if (!ToolsBuilt({"ahrs_sim", "nvram_tool"}, &missing)) GTEST_SKIP() << "tools/" << missing << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    PrepareRoot(root, 1);

    const double roll = -15, pitch = 4;
    const std::string simLog = root.Path("ahrs_sim.log");
    Child sim;
    ASSERT_TRUE(sim.Start({kTools + "ahrs_sim", "--root=" + root.root(), "--model=dynon", "--roll=-15", "--pitch=4",
                           "--heading=120", "--log=" + simLog},
                          {}, root.home()));
    ASSERT_TRUE(WaitForText(simLog, "on port 0", 30000)) << ReadFile(simLog);
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    EXPECT_TRUE(WaitForText(simLog, "the display opened the port", 120000)) << ReadFile(simLog);

    std::string counts;
    EXPECT_TRUE(WaitForBankedHorizon(root.Path("screenshots/latest.png"), roll, pitch, &counts))
        << "sky/ground pixels of 49:" << counts << "\n" << LogText(root);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.Wait(30000));

    // Only the first line, with no LF before it, may be dropped, and a line
    // broken where the receive ring over-ran (a display stalled for more than
    // its 16 KB of the line, on a loaded machine, says so in the log); nothing
    // goes to the unit.
    const std::string log = LogText(root);
    EXPECT_LE(CountOf(log, "ERROR: Bad Dynon CRC") + CountOf(log, "ParseDynonMsg() numChars:"),
              1 + CountOf(log, "WARNING: UART:0 Recv over-run"))
        << log;
    EXPECT_EQ(ReadFile(simLog).find("received"), std::string::npos) << ReadFile(simLog);
}
