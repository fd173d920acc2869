// The engine page end to end: cockpit with the simulated I/O processor in a
// temporary root, the sample engine description and an oil-pressure
// calibration; the saved screen shows the bar pointer where the calibration
// puts it, and in the demonstration mode the CHT marks at their heights.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/saved_frame.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvramTool = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";

struct Png : savedframe::Frame {
    bool Dark(int x, int y) const {
        const uint8_t* p = At(x, y);
        return p[0] < 40 && p[1] < 40 && p[2] < 40;
    }
    bool Yellow(int x, int y) const {
        const uint8_t* p = At(x, y);
        return p[0] > 180 && p[1] > 180 && p[2] < 80;
    }
    bool White(int x, int y) const {
        const uint8_t* p = At(x, y);
        return p[0] > 180 && p[1] > 180 && p[2] > 180;
    }
};

// The saved screen (every second) until `ok` holds for a copy, within a
// generous bound; the last copy read is left in `out`.
template <typename F>
bool ShotWhere(const std::string& path, Png* out, F ok) {
    timespec seen{};
    return savedframe::ShotWhere(path, &seen, out, ok, 90);
}

class EngineProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Exists(kSimBin) || !Exists(kNvramTool)) GTEST_SKIP() << "tools/iop_sim or tools/nvram_tool is not built";
        ASSERT_EQ(mkdir(root_.Path("cfg").c_str(), 0755), 0);
        const std::string sample = ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/scripts/samples/ENGINE.QXD");
        ASSERT_FALSE(sample.empty());
        ASSERT_TRUE(WriteFile(root_.Path("cfg/ENGINE.QXD"), sample));
        // Oil pressure: raw 0 reads 0 psi, raw 4000 reads 100.0 psi.
        ASSERT_TRUE(WriteFile(root_.Path("cfg/ENGINE.QXC"),
                              "OIL_PSI.NUM_CAL_PTS, 2\nOIL_PSI.DISPLAY_VALUE_1, 0\nOIL_PSI.AD_VALUE_1, 0\n"
                              "OIL_PSI.DISPLAY_VALUE_2, 1000\nOIL_PSI.AD_VALUE_2, 4000\n"));
    }

    // The settings record with the engine page as the flight page.
    void Settings(int systemMode) {
        const std::string nv1 = root_.Path("qxsnvram1"), nv2 = root_.Path("qxsnvram2");
        ASSERT_EQ(RunProcess({kNvramTool, "init", nv1, nv2}, {}, root_.home(), 60000).exitCode, 0);
        ASSERT_EQ(RunProcess({kNvramTool, "set", nv1, nv2, "screenConfig=1", "systemMode=" + std::to_string(systemMode)},
                             {}, root_.home(), 60000)
                      .exitCode,
                  0);
    }

    // Runs cockpit and the simulator with the script until the saved screen
    // satisfies ok.
    template <typename F>
    bool Run(const std::string& script, F ok, Png* shot) {
        EXPECT_TRUE(WriteFile(root_.Path("keys.txt"), script));
        Child sim;
        EXPECT_TRUE(sim.Start({kSimBin, "--root=" + root_.root(), "--script=" + root_.Path("keys.txt")}, {},
                              root_.home()));
        EXPECT_TRUE(WaitForPath(root_.Path("/dev/qx4spi1.0"), 60000));
        Child c;
        EXPECT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root_.root(), "1"},
                            HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}), root_.home()));
        EXPECT_TRUE(WaitForText(root_.Path(kSysLogPath), "PAGE: InitScreenConfig(1)", 120000))
            << ReadFile(root_.Path(kSysLogPath));
        const bool shown = ShotWhere(root_.Path("/home/root/screenshots/latest.png"), shot, ok);
        c.Signal(SIGINT);
        EXPECT_TRUE(c.Wait(60000));
        sim.Signal(SIGTERM);
        sim.Wait(10000);
        return shown;
    }

    ProcessTestLock lock_;
    TempRoot root_;
};

// Full page: OIL_PSI at (485, 315), bar 337..424, pointer 6 high with 84
// pixels of travel, seen left of the bar at x 493.
TEST_F(EngineProcess, OilPressurePointerFollowsTheCalibration) {
    Settings(0);
    // Raw 2000: 50.0 psi, 43 % of the sample's 0..115.0 psi, yellow (below 55.0).
    const int percent = 500 * 100 / 1150;
    const int top = 337 + (84 - percent * 84 / 100);
    Png shot;
    const bool ok = Run("analog 16 2000\n", [&](const Png& p) { return p.Yellow(493, top + 3); }, &shot);
    EXPECT_TRUE(ok) << "no yellow pointer at row " << top;
    EXPECT_TRUE(shot.Dark(493, top - 5));
    EXPECT_TRUE(shot.Dark(493, top + 11));
}

// Demonstration values: each CHT mark stands at its share of MIN..MAX; the
// graph at (5, 295), steps of 23 and 115 pixels of travel, cylinders at x 77,
// 139, 201, 263.
TEST_F(EngineProcess, DemonstrationChtMarks) {
    Settings(3);
    const int below[4] = {500, 560, 520, 595};
    const int x[4] = {77, 139, 201, 263};
    int y[4];
    for (int i = 0; i < 4; ++i) {
        const double v = 4350 - below[i];  // YELLOW_HIGH less the spread, MIN 1000, MAX 5000
        const long p = std::lround((v - 1000) * 100 / 4000);
        y[i] = 295 + static_cast<int>(23 + 115 * (1.0 - p / 100.0));
    }
    auto marks = [&](const Png& p) {
        for (int i = 0; i < 4; ++i)
            if (!p.White(x[i] + 8, y[i])) return false;
        return true;
    };
    Png shot;
    EXPECT_TRUE(Run("wait 1\n", marks, &shot)) << "CHT marks not at their rows";
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(shot.White(x[i] + 8, y[i] + 8)) << i;
}

}  // namespace
