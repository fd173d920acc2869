// cockpit in the normal mode on the round-gauge page with the example air-data
// files and the simulated I/O processor: a pitot reading of 100 kt on analog
// channel 3 turns the airspeed needle of the saved frame to 146.7 degrees
// (full scale 200 kt at 330 degrees, 20 kt at the top).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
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

struct Shot {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(640 * 480 * 4);
    bool Read(const std::string& path) { return testsupport::ReadScreenshot(path, rgba.data()); }
    bool White(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4];
        return p[0] > 180 && p[1] > 180 && p[2] > 180;
    }
    bool WhiteNear(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (White(x + dx, y + dy)) return true;
        return false;
    }
    // The needle of the dial at (cx, cy), radius r, lies along deg (clockwise
    // from 12 o'clock): white on it, none 30 degrees either side.
    bool NeedleAt(float cx, float cy, float r, float deg) const {
        for (float f : {0.3f, 0.5f, 0.8f}) {
            auto at = [&](float d, int* x, int* y) {
                const double a = d * M_PI / 180.0;
                *x = static_cast<int>(std::lround(cx + f * r * std::sin(a)));
                *y = static_cast<int>(std::lround(cy - f * r * std::cos(a)));
            };
            int x, y;
            at(deg, &x, &y);
            if (!WhiteNear(x, y)) return false;
            for (float off : {-30.f, 30.f}) {
                at(deg + off, &x, &y);
                if (White(x, y)) return false;
            }
        }
        return true;
    }
};

}  // namespace

TEST(CockpitRoundGauges, PitotReadingTurnsTheAirspeedNeedle) {
    for (const char* tool : {"iop_sim", "nvram_tool"})
        if (access((kTools + tool).c_str(), X_OK) != 0) GTEST_SKIP() << "tools/" << tool << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    // The example air-data files: full scale 200 kt, raw 5000 on channel 3 reads 100.0 kt.
    for (const char* f : {"AIRDATA.QXD", "AIRDATA.QXC"})
        ASSERT_TRUE(WriteFile(root.Path(std::string("cfg/") + f),
                              ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/tools/cfg/" + f)));
    const std::string nv1 = root.Path("qxsnvram1"), nv2 = root.Path("qxsnvram2");
    ASSERT_EQ(RunProcess({kTools + "nvram_tool", "init", nv1, nv2}, {}, root.home(), 30000).exitCode, 0);
    ASSERT_EQ(RunProcess({kTools + "nvram_tool", "set", nv1, nv2, "systemMode=0", "screenConfig=4"}, {}, root.home(), 30000)
                  .exitCode,
              0);
    // The rows of page 4: 85 with the engine gauges kept (display option bit 3), else 123.75.
    const std::string opts = root.Path("opts.txt");
    RunProcess({kTools + "nvram_tool", "get", nv1, "displayOpts"}, {}, root.home(), 30000, opts);
    const float cy = (std::atoi(ReadFile(opts).c_str()) & 0x08) != 0 ? 85.0f : 123.75f;

    ASSERT_TRUE(WriteFile(root.Path("keys.txt"), "analog 3 5000\n"));
    Child sim;
    ASSERT_TRUE(sim.Start({kTools + "iop_sim", "--root=" + root.root(), "--script=" + root.Path("keys.txt")}, {},
                          root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    EXPECT_TRUE(WaitForText(root.Path("logs/SYSLOG.QLS"), "PAGE: InitScreenConfig(4)", 120000)) << LogText(root);
    const std::string shot = root.Path("screenshots/latest.png");
    bool seen = false;
    bool resting = false;
    for (int i = 0; i < 180 && !seen; ++i) {
        usleep(500000);
        Shot s;
        if (!s.Read(shot)) continue;
        seen = s.NeedleAt(141.5f, cy, 85, 146.67f);
        resting = resting || s.NeedleAt(141.5f, cy, 85, 0);
    }
    EXPECT_TRUE(seen) << "no needle at 146.7 degrees" << (resting ? " (seen at the top mark)" : "");
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
}
