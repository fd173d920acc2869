// cockpit with the AHRS emulator (tools/ahrs_sim, model ahrs500) on port 0:
// the saved frame shows sky and ground on either side of the horizon computed
// from the roll and pitch sent, and after 30 s of run time the emulator has
// aiding messages with good sums; then the simulated I/O processor's keys run
// the alignment page through a first leveling that the unit lets time out
// (the page pulses the discrete twice while the main loop keeps running and
// the aiding keeps coming) and a second run to "Magnetometer calibration
// successful!".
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

TEST(CockpitAhrs500, EmulatedUnitBanksTheTapeScreenAndTakesAiding) {
    std::string missing;
    if (!ToolsBuilt({"ahrs_sim", "iop_sim", "nvram_tool"}, &missing)) GTEST_SKIP() << "tools/" << missing << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    PrepareRoot(root, 0);
    testsupport::MakeGpioPins(root);  // the alignment pin and the AHRS power
    const double roll = -15, pitch = 4;
    // The I/O processor's supply readings let the battery supervision switch
    // the AHRS power on, which the aiding waits for.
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
    // Aiding once a second from 30 s of run time on, each with a good sum.
    EXPECT_TRUE(WaitForText(simLog, "good\n", 120000)) << ReadFile(simLog).substr(0, 4000);
    sleep(3);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.Wait(30000));
    iop.Signal(SIGTERM);
    EXPECT_TRUE(iop.Wait(30000));
    const std::string log = ReadFile(simLog);
    int good = 0;
    for (const SimLine& l : SimLines(log)) good += l.text.find("aiding: tas") != std::string::npos;
    EXPECT_GE(good, 2) << log.substr(0, 4000);
    EXPECT_EQ(log.find(": bad"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find("stray bytes"), std::string::npos) << log.substr(0, 4000);
    const std::string syslog = LogText(root);
    EXPECT_EQ(syslog.find("XBOW CRC"), std::string::npos) << syslog;
    EXPECT_EQ(syslog.find("False positive"), std::string::npos) << syslog;
    EXPECT_NE(syslog.find("AHRS: Msg:1, Status: 0000 @"), std::string::npos) << syslog;  // then 0100
}

namespace {

// The menu steps wait a second of frames each; the page's own log lines pace
// the rest. The first leveling stalls in the unit and times out after 280 s,
// within the 600 s one wait of the script may last.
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
    "waitlog AHRS: MagAlign Step: 12\n"
    "wait 6\n"       // the pulse's 4 s
    "press 3 0.3\n"  // CONTINUE: again
    "waitlog AHRS: MagAlign Step: 1\n"
    "wait 1\n"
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

TEST(CockpitAhrs500, AlignmentThroughTheKeysWithATimedOutLeveling) {
    std::string missing;
    if (!ToolsBuilt({"ahrs_sim", "iop_sim", "nvram_tool"}, &missing)) GTEST_SKIP() << "tools/" << missing << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    PrepareRoot(root, 0);
    testsupport::MakeGpioPins(root);  // the alignment pin and the AHRS power
    ASSERT_TRUE(WriteFile(root.Path("keys.txt"), kKeys));
    const std::string simLog = root.Path("ahrs_sim.log");
    Child ahrs;
    ASSERT_TRUE(ahrs.Start({kTools + "ahrs_sim", "--root=" + root.root(), "--model=ahrs500", "--stall-first",
                            "--log=" + simLog},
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
                         "AHRS: MagAlign Step: 12\n", "AHRS: MagAlign Step: 1\n", "AHRS: MagAlign Step: 3\n",
                         "AHRS: MagAlign Step: 5\n", "AHRS: MagAlign Step: 7\n", "AHRS: MagAlign Step: 9\n",
                         "AHRS: MagAlign Step: 11\n", "AHRS: MagAlign Step: 15\n"},
                        &failed))
        << "item " << failed << "\n" << LogText(root);
    // The unit saw the phases in order, the first leveling aborted by the pulse.
    const std::string sim = ReadFile(simLog);
    EXPECT_TRUE(InOrder(sim, {"leveling calibration started (it will not finish)",
                              "leveling calibration aborted", "leveling done", "iron done",
                              "heading calibration ended (re-initialised)"},
                        &failed))
        << "item " << failed << "\n" << sim.substr(0, 6000);
    // The double pulse: its edges a second apart, and the aiding messages
    // (sent by the main loop once a second) kept coming between them.
    const std::vector<SimLine> lines = SimLines(sim);
    size_t abort = 0;
    while (abort < lines.size() && lines[abort].text.find("leveling calibration aborted") == std::string::npos) ++abort;
    ASSERT_LT(abort, lines.size());
    std::vector<double> edges;
    for (size_t i = abort - 1; i < lines.size() && edges.size() < 5; ++i)
        if (lines[i].text.find("discrete 92 ->") != std::string::npos) edges.push_back(lines[i].t);
    ASSERT_EQ(edges.size(), 5u) << sim.substr(0, 6000);
    for (size_t i = 1; i < edges.size(); ++i) EXPECT_NEAR(edges[i] - edges[i - 1], 1.0, 0.3) << i;
    int aidingDuringPulse = 0;
    for (const SimLine& l : lines)
        aidingDuringPulse += l.t > edges.front() && l.t < edges.back() && l.text.find("aiding: tas") != std::string::npos;
    EXPECT_GE(aidingDuringPulse, 2) << sim.substr(0, 6000);
    EXPECT_EQ(sim.find(": bad"), std::string::npos);
}
