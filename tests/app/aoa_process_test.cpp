// cockpit with the run script's example air-data and AOA files and the
// simulated I/O processor: 100 kt on the pitot channel (analog 3 5000) and a
// wing-pressure reading on channel 2 move the AOA ladder of the tape screen in
// the saved frames, from the whole ladder to the warning segment 23 (no green
// and no yellow bars left).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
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

// Green pixels of the ladder's bars (the tape screen's ladder: left 95, top
// 2; green bars from y 65 to 93).
int GreenBars(const std::string& shot) {
    std::vector<uint8_t> rgba(640 * 480 * 4);
    if (!testsupport::ReadScreenshot(shot, rgba.data())) return -1;
    int n = 0;
    for (int y = 64; y < 95; ++y)
        for (int x = 99; x < 132; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4];
            if (p[1] > 150 && p[0] < 90 && p[2] < 90) ++n;
        }
    return n;
}

}  // namespace

TEST(CockpitAoa, WingPressureMovesTheLadder) {
    for (const char* tool : {"iop_sim", "nvram_tool"})
        if (access((kTools + tool).c_str(), X_OK) != 0) GTEST_SKIP() << "tools/" << tool << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    for (const char* f : {"AIRDATA.QXD", "AIRDATA.QXC", "AOA.QXC"})
        ASSERT_TRUE(WriteFile(root.Path(std::string("cfg/") + f),
                              ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/tools/cfg/" + f)));
    const std::string nv1 = root.Path("qxsnvram1"), nv2 = root.Path("qxsnvram2");
    ASSERT_EQ(RunProcess({kTools + "nvram_tool", "init", nv1, nv2}, {}, root.home(), 30000).exitCode, 0);
    ASSERT_EQ(RunProcess({kTools + "nvram_tool", "set", nv1, nv2, "systemMode=0", "screenConfig=2", "aoaGaugeOn=1"},
                         {}, root.home(), 30000)
                  .exitCode,
              0);
    Child sim;
    ASSERT_TRUE(sim.Start({kTools + "iop_sim", "--root=" + root.root(), "--quiet"}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 10000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    ASSERT_TRUE(WaitForText(root.Path("logs/SYSLOG.QLS"), "INFO: AOA Installed:1, AOA.QXC:1, Sensor:", 90000))
        << LogText(root);
    auto send = [&](const std::string& command) {
        EXPECT_EQ(RunProcess({kTools + "iop_sim", "--root=" + root.root(), "--send", command}, {}, root.home(), 20000)
                      .exitCode,
                  0)
            << command;
    };
    const std::string shot = root.Path("screenshots/latest.png");
    auto waitGreen = [&](bool wanted) {
        int g = -1;
        for (int i = 0; i < 120; ++i) {
            usleep(500000);
            g = GreenBars(shot);
            if (wanted ? g > 40 : g == 0) return true;
        }
        ADD_FAILURE() << "green pixels " << g << ", wanted " << (wanted ? "some" : "none");
        return false;
    };
    send("analog 3 5000");
    send("analog 2 1000");
    EXPECT_TRUE(waitGreen(true));  // segment 0: the whole ladder
    send("analog 2 2800");
    EXPECT_TRUE(waitGreen(false));  // segment 23
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.Wait(30000));
}
