// End to end: air-data auto-calibration driven by the calibration peer. In
// administrator mode the set-up mode is entered by keys, the admin page's
// Diagnostics item opens the diagnostics menu and item 8 is STARTed; the
// peer on port 1 runs the 16-point airspeed sequence and SAVE AIRDATA while
// the simulated I/O processor ramps the airspeed input, and cfg/AIRDATA.QXC
// is written with the 16 points. STOP gives the port back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvramBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
const std::string kPeerBin = std::string(COCKPIT_BUILD_DIR) + "/tools/cal_peer";

std::string Presses(int key, int n) {
    std::string s;
    // A pause after each press: a loaded machine may run the set-up passes slowly.
    for (int i = 0; i < n; ++i) s += "press " + std::to_string(key) + " 0.3\nwait 0.2\n";
    return s;
}

// The value of a key in a cfg file's text ("KEY, value" lines).
std::string Value(const std::string& text, const std::string& key) {
    const size_t at = text.find(key + ", ");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return text.substr(from, text.find('\n', from) - from);
}

}  // namespace

TEST(CockpitAutoCal, PeerCalibratesTheAirspeedAndSavesAirdata) {
    for (const std::string& bin : {kSimBin, kNvramBin, kPeerBin})
        if (!testsupport::Exists(bin)) GTEST_SKIP() << bin << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(::mkdir(root.Path("cfg").c_str(), 0755), 0);
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kNvramBin + " init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kNvramBin + " set " + nv + " adminUser=1 >/dev/null").c_str()), 0);
    const std::string log = root.Path(kSysLogPath);
    ASSERT_TRUE(testsupport::WriteFile(
        root.Path("keys.txt"),
        "waitlog PAGE: InitScreenConfig(40)\n"
        "down 3\n"
        "down 5\n"
        "waitlog INFO: Going to Calibration\n"
        "up 3\n"
        "up 5\n"
        "waitlog Entering Calibration\n"
        "wait 0.5\n"
        "press 4 0.3\n" +          // item 1: the admin page
            Presses(2, 21) +       // item 22, Diagnostics
            "press 4 0.3\n"        // the diagnostics menu
            "wait 0.5\n" +
            Presses(2, 7) +        // item 8, Airdata Auto-Calibration
            "press 4 0.3\n"        // START
            "analog 3 400\n"
            "ramp 3 3600 20\n"     // the airspeed input rises through the sequence
            "waitlog into cfg/AIRDATA.QXC\n"
            "wait 0.5\n"
            "press 4 0.3\n"        // STOP
            "wait 1\n"));

    Child peer;
    const std::string peerOut = root.Path("peer.txt");
    ASSERT_TRUE(peer.Start({kPeerBin, "--root=" + root.root(), "--port=1", "--sequence=airspeed", "--send=AIRDATA,SAVE,",
                            "--gap=300", "--exit"},
                           {}, root.home(), true, peerOut));
    ASSERT_TRUE(WaitForText(peerOut, "waiting for the port to be opened", 60000)) << ReadFile(peerOut);
    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--script=" + root.Path("keys.txt"), "--quiet"}, {},
                          root.home()));
    ASSERT_TRUE(cockpitrun::WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv(), root.home()));

    ASSERT_TRUE(WaitForText(peerOut, "cal_peer: the display answers", 240000)) << ReadFile(log) << ReadFile(peerOut);
    ASSERT_TRUE(WaitForText(log, "into cfg/AIRDATA.QXC", 240000)) << ReadFile(log) << ReadFile(peerOut);
    ASSERT_TRUE(peer.Wait(60000)) << ReadFile(peerOut);
    EXPECT_TRUE(peer.Exited());
    EXPECT_EQ(peer.ExitCode(), 0) << ReadFile(peerOut);

    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("INFO: Writing "), std::string::npos);
    const std::string cal = ReadFile(root.Path("cfg/AIRDATA.QXC"));
    EXPECT_EQ(Value(cal, "AIRSPEED.NUM_CAL_PTS"), "16") << cal;
    EXPECT_EQ(Value(cal, "AIRSPEED.DISPLAY_VALUE_2"), "300") << cal;
    EXPECT_EQ(Value(cal, "AIRSPEED.DISPLAY_VALUE_16"), "2200") << cal;
    EXPECT_NE(Value(cal, "AIRSPEED.AD_VALUE_16"), "") << cal;
    EXPECT_EQ(Value(cal, "AIRSPEED.DISPLAY_VALUE_17"), "") << cal;
    // The readings were taken along the ramp: the last point above the first.
    EXPECT_GT(std::atoi(Value(cal, "AIRSPEED.AD_VALUE_16").c_str()), std::atoi(Value(cal, "AIRSPEED.AD_VALUE_1").c_str()))
        << cal;

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
}
