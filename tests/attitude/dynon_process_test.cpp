// cockpit with the AHRS emulator (tools/ahrs_sim, model dynon) on port 0: the
// display reads the unit's lines (AHRS_TYPE 1, device kind 28, nothing sent
// back) and the saved frame shows sky and ground on either side of the
// horizon computed from the roll and pitch sent.
#include <gtest/gtest.h>

#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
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
    bool Read(const std::string& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_RGBA;
        if (image.width != 640 || image.height != 480) {
            png_image_free(&image);
            return false;
        }
        return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
    }
    // Sky (blue well above red) or ground (red above blue) pixels in a 7x7 box.
    int Count(double cx, double cy, bool sky) const {
        int n = 0;
        for (int y = static_cast<int>(cy) - 3; y <= static_cast<int>(cy) + 3; ++y)
            for (int x = static_cast<int>(cx) - 3; x <= static_cast<int>(cx) + 3; ++x) {
                if (x < 0 || y < 0 || x >= 640 || y >= 480) continue;
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4];
                n += sky ? p[2] > p[0] + 30 : p[0] > p[2] + 20;
            }
        return n;
    }
};

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

TEST(CockpitDynon, EmulatedUnitBanksTheTapeScreen) {
    for (const char* tool : {"ahrs_sim", "nvram_tool"})
        if (access((kTools + tool).c_str(), X_OK) != 0) GTEST_SKIP() << "tools/" << tool << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), "EFIS_INSTALLED, 1\nAHRS_TYPE, 1\n"));
    const std::string nv1 = root.Path("qxsnvram1"), nv2 = root.Path("qxsnvram2");
    ASSERT_EQ(RunProcess({kTools + "nvram_tool", "init", nv1, nv2}, {}, root.home(), 30000).exitCode, 0);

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

    // The tape screen: the horizon turned by the roll about the attitude centre
    // (about 320, 160) and 12 px per degree of pitch below it. Points 45 px to
    // either side of it, 150 px along it from its foot, are sky and ground.
    const double r = roll * M_PI / 180, d = 12 * pitch;
    const double footX = 320 + d * sin(r), footY = 160 + d * cos(r);
    std::vector<std::pair<double, double>> sky, ground;
    for (double t : {-150.0, 150.0}) {
        const double x = footX + t * cos(r), y = footY - t * sin(r);
        sky.push_back({x - 45 * sin(r), y - 45 * cos(r)});
        ground.push_back({x + 45 * sin(r), y + 45 * cos(r)});
    }
    const std::string shot = root.Path("screenshots/latest.png");
    bool seen = false;
    std::string counts;
    for (int i = 0; i < 240 && !seen; ++i) {
        usleep(500000);
        Shot s;
        if (!s.Read(shot)) continue;
        seen = true;
        counts.clear();
        for (size_t k = 0; k < sky.size(); ++k) {
            const int a = s.Count(sky[k].first, sky[k].second, true);
            const int b = s.Count(ground[k].first, ground[k].second, false);
            counts += " " + std::to_string(a) + "/" + std::to_string(b);
            seen = seen && a > 40 && b > 40;
        }
    }
    EXPECT_TRUE(seen) << "sky/ground pixels of 49:" << counts << "\n" << LogText(root);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.Wait(30000));

    // Only the first line, with no LF before it, may be dropped; nothing goes
    // to the unit.
    const std::string log = LogText(root);
    EXPECT_LE(CountOf(log, "ERROR: Bad Dynon CRC") + CountOf(log, "ParseDynonMsg() numChars:"), 1) << log;
    EXPECT_EQ(ReadFile(simLog).find("received"), std::string::npos) << ReadFile(simLog);
}
