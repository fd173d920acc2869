// End to end: cockpit in the simulation mode on the tape page with both bugs
// on and both autopilot modes off, on a two-knob panel (the arrow keys; system
// type 2). The strip's lateral box is black; the left
// arrow asks " AP MODE L:HDG? " and a knob push (YES) makes the lateral mode heading hold:
// the settings file keeps it and the box turns yellow.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::TempRoot;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvramBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
constexpr int kBoundMs = 120000;

struct BoxPixels {
    int yellow = -1, dark = -1;
    int sky = 0, offline = 0;  // the page is up: sky at the top left, no red AHRS box
};

// The lateral mode box of the strip (page 3: the EFIS region's right edge at
// 640, the strip 17 px above its bottom) in the saved frame, with what shows
// that the attitude page runs on the simulated attitude: the boot frames are
// black, the first page frames carry the red "AHRS OFFLINE" box.
BoxPixels LateralBox(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    BoxPixels b;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return b;
    image.format = PNG_FORMAT_RGB;
    if (image.width != 640 || image.height != 480) {
        png_image_free(&image);
        return b;
    }
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return b;
    b.yellow = b.dark = 0;
    for (int y = 322; y < 338; ++y)
        for (int x = 552; x < 592; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3];
            b.yellow += p[0] > 110 && p[1] > 110 && p[2] < 60 ? 1 : 0;
            b.dark += p[0] < 40 && p[1] < 40 && p[2] < 40 ? 1 : 0;
        }
    for (int y = 40; y < 60; ++y)
        for (int x = 100; x < 200; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3];
            b.sky += p[2] > 150 && p[2] > p[0] + 40 && p[2] > p[1] + 40 ? 1 : 0;
        }
    for (int y = 68; y < 86; ++y)
        for (int x = 262; x < 380; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3];
            b.offline += p[0] > 180 && p[1] < 60 && p[2] < 60 ? 1 : 0;
        }
    return b;
}

// The bounds of the polling loops are in time: a loaded machine makes each
// look (a PNG read, a run of nvram_tool) slower.
std::chrono::steady_clock::time_point Deadline(int ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}
bool Before(std::chrono::steady_clock::time_point end) { return std::chrono::steady_clock::now() < end; }

std::string LatMode(const TempRoot& root) {
    std::string out;
    FILE* f = popen((kNvramBin + " get " + root.Path("qxsnvram1") + " apLatMode 2>/dev/null").c_str(), "r");
    if (f == nullptr) return out;
    char buf[64];
    while (fgets(buf, sizeof buf, f) != nullptr) out += buf;
    pclose(f);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

}  // namespace

TEST(CockpitAutopilot, HeadingModeFromTheArrowPrompt) {
    if (!testsupport::Exists(kSimBin) || !testsupport::Exists(kNvramBin)) GTEST_SKIP() << "tools not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(17);
    ASSERT_GT(offset, 0) << "no free port offset";
    TempRoot root;
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kNvramBin + " init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kNvramBin + " set " + nv +
                           " systemMode=4 lastLatitude=44.20 lastLongitude=-71.30 hdgBug=15 altBug=5500"
                           " screenConfig=3 displayOpts=1 navFlags=0x70 apLatMode=0 apVertMode=0 systemType=2 >/dev/null")
                              .c_str()),
              0);
    // The keys wait for the test's go: the left arrow, then YES to
    // " AP MODE L:HDG? " (a push of the main knob). The arrow asks while it
    // is still down (its first repeat, after 0.2 s; a longer press would
    // repeat), so the push that follows it finds the prompt standing; the
    // prompt's 3 s are on the clock, so no wait in frames, which a slow
    // display stretches, comes between them.
    const std::string keys = root.Path("keys.txt");
    ASSERT_TRUE(testsupport::WriteFile(keys, "waitfile /home/root/go\npress 9 0.3\npress 6 0.6\n"));
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset)};
    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--quiet", "--knobs=2", "--script=" + keys}, env,
                          root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    std::vector<std::string> cenv = env;
    cenv.push_back("COCKPIT_SCREENSHOT_SECONDS=1");
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv(cenv), root.home()));
    const std::string log = root.Path(kSysLogPath);
    ASSERT_TRUE(WaitForText(log, "PAGE: InitScreenConfig(3)", kBoundMs)) << LogText(root);

    // Modes off: "L:OFF " on a black box, once the page runs on the
    // simulated attitude (a key before that goes to the start-up screens).
    const std::string shot = root.Path("/home/root/screenshots/latest.png");
    BoxPixels before;
    for (const auto end = Deadline(kBoundMs); (before.dark < 200 || before.sky < 1000 || before.offline > 0) && Before(end);) {
        usleep(100000);
        before = LateralBox(shot);
    }
    ASSERT_GE(before.sky, 1000) << "the attitude page never came up";
    ASSERT_EQ(before.offline, 0) << "the simulated attitude never came";
    EXPECT_GE(before.dark, 200) << "the lateral box before the prompt";
    EXPECT_LT(before.yellow, 20);
    EXPECT_EQ(LatMode(root), "0");

    ASSERT_TRUE(testsupport::WriteFile(root.Path("/home/root/go"), "go\n"));
    EXPECT_TRUE(WaitForText(log, "AP MODE L:HDG?  User Ack YES", 30000)) << LogText(root);
    std::string mode;
    for (const auto end = Deadline(kBoundMs); mode != "1" && Before(end);) {
        usleep(100000);
        mode = LatMode(root);
    }
    EXPECT_EQ(mode, "1") << "apLatMode in the settings file";
    BoxPixels after;
    for (const auto end = Deadline(kBoundMs); after.yellow < 200 && Before(end);) {
        usleep(100000);
        after = LateralBox(shot);
    }
    EXPECT_GE(after.yellow, 200) << "the lateral box after YES";

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
}
