// cockpit with the AHRS emulator (tools/ahrs_sim, model ahrs500) on port 0:
// the saved frame shows sky and ground on either side of the horizon computed
// from the roll and pitch sent; then the simulated I/O processor's keys run
// the alignment page through the unit's leveling, iron and heading
// calibrations, each started by the discrete the page raises, to
// "Magnetometer calibration successful!", while the aiding messages (from 30 s
// of run time on) come with good sums. (A
// leveling that the unit lets time out, with the page's double pulse, runs
// against the same unit model on the manual clock in
// tests/menus/ahrs500_align_test.cpp: its 280 s are not waited out here.)
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "tests/attitude/ahrs_process_support.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using ahrsprocess::kTools;
using ahrsprocess::PrepareRoot;
using ahrsprocess::SimLine;
using ahrsprocess::SimLines;
using ahrsprocess::ToolsBuilt;
using ahrsprocess::WaitForBankedHorizon;
using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::InOrder;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

TEST(CockpitAhrs500, EmulatedUnitBanksTheTapeScreen) {
    std::string missing;
    if (!ToolsBuilt({"ahrs_sim", "iop_sim", "nvram_tool"}, &missing)) GTEST_SKIP() << "tools/" << missing << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    PrepareRoot(root, 0);
    testsupport::MakeGpioPins(root);  // the alignment pin and the AHRS power
    const double roll = -15, pitch = 4;
    // The I/O processor's supply readings: line power, the AHRS power on.
    Child iop;
    ASSERT_TRUE(iop.Start({kTools + "iop_sim", "--root=" + root.root(), "--quiet"}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    const std::string simLog = root.Path("ahrs_sim.log");
    Child sim;
    ASSERT_TRUE(sim.Start({kTools + "ahrs_sim", "--root=" + root.root(), "--model=ahrs500", "--roll=-15",
                           "--pitch=4", "--status=0x0100", "--log=" + simLog},
                          {}, root.home()));
    ASSERT_TRUE(WaitForText(simLog, "on port 0", 30000)) << ReadFile(simLog);
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    ASSERT_TRUE(WaitForText(simLog, "the display opened the port", 120000)) << ReadFile(simLog);

    std::string counts;
    EXPECT_TRUE(WaitForBankedHorizon(root.Path("screenshots/latest.png"), roll, pitch, &counts))
        << "sky/ground pixels of 49:" << counts;
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.Wait(30000));
    iop.Signal(SIGTERM);
    EXPECT_TRUE(iop.Wait(30000));
    const std::string syslog = LogText(root);
    EXPECT_EQ(syslog.find("XBOW CRC"), std::string::npos) << syslog;
    EXPECT_EQ(syslog.find("False positive"), std::string::npos) << syslog;
    EXPECT_NE(syslog.find("AHRS: Msg:1, Status: 0000 @"), std::string::npos) << syslog;  // then 0100
}

namespace {

// The menu steps wait a second of frames each; the page's own log lines pace
// the rest.
constexpr const char* kKeys =
    "waitlog INFO: Software Version\n"  // the keys of the start are dropped until then
    "press 3 0.3\n"  // I AGREE
    "waitlog PAGE: InitScreenConfig(\n"
    "wait 2\n"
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
    "waitlog AHRS: MagAlign Step: 1\n"
    "press 3 0.3\n"  // CONTINUE: leveling
    "waitlog AHRS: MagAlign Step: 3\n"
    "wait 1\n"
    "press 3 0.3\n"  // CONTINUE: iron
    "waitlog AHRS: MagAlign Step: 9\n"
    "wait 1\n"
    "press 3 0.3\n"  // CONTINUE: heading
    "waitlog AHRS: MagAlign Step: 15\n"
    "wait 2\n";

}  // namespace

TEST(CockpitAhrs500, AlignmentThroughTheKeysToSuccess) {
    std::string missing;
    if (!ToolsBuilt({"ahrs_sim", "iop_sim", "nvram_tool"}, &missing)) GTEST_SKIP() << "tools/" << missing << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    PrepareRoot(root, 0);
    testsupport::MakeGpioPins(root);  // the alignment pin and the AHRS power
    ASSERT_TRUE(WriteFile(root.Path("keys.txt"), kKeys));
    const std::string simLog = root.Path("ahrs_sim.log");
    Child ahrs;
    ASSERT_TRUE(ahrs.Start({kTools + "ahrs_sim", "--root=" + root.root(), "--model=ahrs500", "--log=" + simLog}, {},
                           root.home()));
    ASSERT_TRUE(WaitForText(simLog, "on port 0", 30000)) << ReadFile(simLog);
    Child iop;
    ASSERT_TRUE(iop.Start({kTools + "iop_sim", "--root=" + root.root(), "--script=" + root.Path("keys.txt")}, {},
                          root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    const std::string log = root.Path(kSysLogPath);
    EXPECT_TRUE(WaitForText(log, "AHRS: MagAlign Step: 15\n", 600000)) << LogText(root) << ReadFile(simLog);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    iop.Signal(SIGTERM);
    EXPECT_TRUE(iop.Wait(30000));
    ahrs.Signal(SIGTERM);
    EXPECT_TRUE(ahrs.Wait(30000));

    size_t failed = 0;
    EXPECT_TRUE(InOrder(ReadFile(log),
                        {"PAGE: InitScreenConfig(17)", "AHRS: MagAlign Step: 0\n", "AHRS: MagAlign Step: 2\n",
                         "AHRS: MagAlign Step: 3\n", "AHRS: MagAlign Step: 5\n", "AHRS: MagAlign Step: 7\n",
                         "AHRS: MagAlign Step: 9\n", "AHRS: MagAlign Step: 11\n", "AHRS: MagAlign Step: 15\n"},
                        &failed))
        << "item " << failed << "\n" << LogText(root);
    // The unit saw each phase started by the discrete and ended when it fell
    // after the phase was done.
    const std::string sim = ReadFile(simLog);
    EXPECT_TRUE(InOrder(sim, {"discrete 92 -> 1", "leveling calibration started", "leveling done",
                              "leveling calibration ended (done)", "discrete 92 -> 1", "iron calibration started",
                              "iron done", "iron calibration ended (done)", "discrete 92 -> 1",
                              "heading calibration started", "heading calibration ended (re-initialised)"},
                        &failed))
        << "item " << failed << "\n" << sim.substr(0, 6000);
    EXPECT_EQ(sim.find("aborted"), std::string::npos) << sim.substr(0, 6000);
    // The aiding (sent by the main loop once a second from 30 s of run time
    // on) kept coming through the calibrations.
    const std::vector<SimLine> lines = SimLines(sim);
    double firstAiding = -1, end = -1;
    int aiding = 0;
    for (const SimLine& l : lines) {
        if (l.text.find("heading calibration ended") != std::string::npos) end = l.t;
        if (l.text.find("aiding: tas") == std::string::npos || end >= 0) continue;
        if (firstAiding < 0) firstAiding = l.t;
        ++aiding;
    }
    ASSERT_GE(firstAiding, 0) << sim.substr(0, 6000);
    ASSERT_GT(end, firstAiding) << sim.substr(0, 6000);
    EXPECT_GE(aiding, 2) << sim.substr(0, 6000);
    EXPECT_GE(aiding, static_cast<int>((end - firstAiding) / 2)) << sim.substr(0, 6000);
    EXPECT_EQ(sim.find(": bad"), std::string::npos) << sim.substr(0, 6000);
    EXPECT_EQ(sim.find("stray bytes"), std::string::npos) << sim.substr(0, 6000);
    const std::string syslog = LogText(root);
    EXPECT_EQ(syslog.find("XBOW CRC"), std::string::npos) << syslog;
    EXPECT_EQ(syslog.find("False positive"), std::string::npos) << syslog;
}
