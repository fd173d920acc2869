// End to end: cockpit run headless with the simulated I/O processor, whose
// script presses the keys: the panel-model combination and I AGREE on the
// start-up page, PAGE, then down the settings menus to the PAGE CONFIG
// overlay. The frames saved at the start and at the end show the labels of
// the start-up page and of the overlay's menu.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::InOrder;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";

struct Png {
    std::vector<uint8_t> rgb;
    bool Read(const std::string& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        if (image.width != 640 || image.height != 480) {
            png_image_free(&image);
            return false;
        }
        rgb.resize(PNG_IMAGE_SIZE(image));
        return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    }
    // Lit pixels (any channel above 160) in a rectangle.
    int Lit(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3];
                n += (p[0] > 160 || p[1] > 160 || p[2] > 160) ? 1 : 0;
            }
        return n;
    }
    // The text row of softkey label cell n (1..5) of a single-knob panel.
    int LitCell(int n) const {
        static constexpr std::array<int, 6> kCentre = {0, 83, 178, 273, 368, 463};
        return Lit(kCentre[n] - 40, 462, kCentre[n] + 40, 480);
    }
};

TEST(CockpitKeys, FromTheStartupScreenThroughThePagesAndMenus) {
    if (!Exists(kSimBin)) GTEST_SKIP() << "tools/iop_sim is not built";
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(root.Path("keys.txt"),
                          "wait 3\n"
                          "down 4\n"  // softkeys 4 and 5 held: the next panel model
                          "down 5\n"
                          "wait 1.5\n"
                          "up 4\n"
                          "up 5\n"
                          "wait 1\n"
                          "press 3 0.3\n"  // I AGREE
                          "wait 1\n"
                          "press 1 0.3\n"  // PAGE
                          "wait 1\n"
                          "press 4 0.3\n"  // EFIS
                          "wait 0.5\n"
                          "press 2 0.3\n"  // SETTINGS
                          "wait 0.5\n"
                          "press 2 0.3\n"  // MORE
                          "wait 0.5\n"
                          "press 3 0.3\n"  // ENGINE ON (the dial page)
                          "wait 1\n"
                          "press 5 0.3\n"  // (PAGE LIST)
                          "wait 600\n"));
    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--script=" + root.Path("keys.txt"), "--quiet"}, {},
                          root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 10000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=3600"}),
                        root.home()));
    const std::string shot = root.Path("/home/root/screenshots/latest.png");
    const std::string log = root.Path(kSysLogPath);

    // The first frame: the start-up page, only "I AGREE" on the bar.
    ASSERT_TRUE(WaitForPath(shot, 60000)) << ReadFile(log);
    Png first;
    bool read = false;
    for (int i = 0; i < 50 && !read; ++i) {
        read = first.Read(shot);
        if (!read) usleep(100000);
    }
    ASSERT_TRUE(read);
    EXPECT_GT(first.LitCell(3), 40);
    for (int n : {1, 2, 4, 5}) EXPECT_EQ(first.LitCell(n), 0) << "cell " << n;

    ASSERT_TRUE(WaitForText(log, "PAGE: InitScreenConfig(32)", 90000)) << ReadFile(log);
    usleep(1500000);  // the labels of the new path on a few more frames
    c.Signal(SIGINT);
    ASSERT_TRUE(c.Wait(30000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);

    const std::string text = ReadFile(log);
    size_t failed = 0;
    const std::vector<std::string> order = {
        "PAGE: InitScreenConfig(40)",
        "INFO: CFG SYSTEM_TYPE: ",  // the panel model stepped and applied
        "PAGE: InitScreenConfig(3)",
        "PAGE: InitScreenConfig(4)",
        "INFO: Six Pack Engine OFF\n",  // a fresh unit starts with round dials
        "PAGE: InitScreenConfig(32)",
    };
    EXPECT_TRUE(InOrder(text, order, &failed)) << "missing or out of order: " << order[failed] << "\n" << text;

    // The last frame: PAGE CONFIG at path 4225: RETURN, NEXT, (empty), KNOBLIST, SAVE.
    Png last;
    ASSERT_TRUE(last.Read(shot));
    for (int n : {1, 2, 4, 5}) EXPECT_GT(last.LitCell(n), 40) << "cell " << n;
    EXPECT_EQ(last.LitCell(3), 0);
    EXPECT_GT(last.Lit(0, 343, 640, 458), 1000) << "the overlay's rows in the bottom strip";
}

}  // namespace
