// End to end: cockpit run headless with the simulated I/O processor, whose
// script presses the keys: the panel-model combination and I AGREE on the
// start-up page, PAGE, then down the settings menus to the PAGE CONFIG
// overlay. The frames saved before the first key and at the end show the
// labels of the start-up page and of the overlay's menu.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/saved_frame.h"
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

struct Png : savedframe::Frame {
    // The text row of softkey label cell n (1..5) of a single-knob panel.
    int LitCell(int n) const {
        static constexpr std::array<int, 6> kCentre = {0, 83, 178, 273, 368, 463};
        return Lit(kCentre[n] - 40, 462, kCentre[n] + 40, 480);
    }
};

using savedframe::NextShot;

// The script waits for the display at every step: for a log line where the key
// logs one, and for a go-ahead file from the test where it only changes the
// menu (the test gives it once the saved screen shows the new softkey bar), so
// it never runs ahead of a slow program.
TEST(CockpitKeys, FromTheStartupScreenThroughThePagesAndMenus) {
    if (!Exists(kSimBin)) GTEST_SKIP() << "tools/iop_sim is not built";
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(root.Path("keys.txt"),
                          "waitlog PAGE: InitScreenConfig(40)\n"
                          "waitfile /home/root/go-start\n"  // the first frame checked
                          "down 4\n"  // softkeys 4 and 5 held: the next panel model
                          "down 5\n"
                          "waitlog INFO: CFG SYSTEM_TYPE: \n"
                          "up 4\n"
                          "up 5\n"
                          "wait 0.5\n"
                          "press 3 0.3\n"  // I AGREE
                          "waitlog PAGE: InitScreenConfig(3)\n"
                          "wait 0.5\n"
                          "press 1 0.3\n"  // PAGE
                          "waitlog PAGE: InitScreenConfig(4)\n"
                          "waitfile /home/root/go-efis\n"
                          "press 4 0.3\n"  // EFIS
                          "waitfile /home/root/go-settings\n"
                          "press 2 0.3\n"  // SETTINGS
                          "waitfile /home/root/go-more\n"
                          "press 2 0.3\n"  // MORE
                          "waitfile /home/root/go-engine\n"
                          "press 3 0.3\n"  // ENGINE ON/OFF (the dial page)
                          "waitlog INFO: Six Pack Engine \n"
                          "wait 0.5\n"
                          "press 5 0.3\n"));  // (PAGE LIST)
    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--script=" + root.Path("keys.txt")}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    const std::string shot = root.Path("/home/root/screenshots/latest.png");
    const std::string log = root.Path(kSysLogPath);
    timespec seen{};

    // Before any key: the start-up page, only "I AGREE" on the bar.
    Png first;
    ASSERT_TRUE(NextShot(shot, &seen, &first)) << ReadFile(log);
    EXPECT_GT(first.LitCell(3), 40);
    for (int n : {1, 2, 4, 5}) EXPECT_EQ(first.LitCell(n), 0) << "cell " << n;
    ASSERT_TRUE(WriteFile(root.Path("go-start"), ""));

    // The flight page is up: a frame saved after it is the starting point of
    // the menu steps, each of which changes the bar.
    ASSERT_TRUE(WaitForText(log, "PAGE: InitScreenConfig(4)", 120000)) << ReadFile(log);
    Png now;
    ASSERT_TRUE(NextShot(shot, &seen, &now));
    ASSERT_TRUE(NextShot(shot, &seen, &now));
    for (const char* step : {"go-efis", "go-settings", "go-more", "go-engine"}) {
        const std::vector<int> before = now.Bar();
        ASSERT_TRUE(WriteFile(root.Path(step), ""));
        if (std::string(step) == "go-engine") break;  // its own log line follows
        bool changed = false;
        for (int i = 0; i < 120 && !changed && NextShot(shot, &seen, &now); ++i) changed = now.Bar() != before;
        ASSERT_TRUE(changed) << "no new softkey bar after " << step;
    }

    // The last step: PAGE CONFIG at path 4225: RETURN, NEXT, (empty), KNOBLIST, SAVE.
    ASSERT_TRUE(WaitForText(log, "PAGE: InitScreenConfig(32)", 120000)) << ReadFile(log);
    auto final = [](const Png& p) {
        return p.LitCell(1) > 40 && p.LitCell(2) > 40 && p.LitCell(3) == 0 && p.LitCell(4) > 40 &&
               p.LitCell(5) > 40 && p.Lit(0, 343, 640, 458) > 1000;
    };
    bool shown = false;
    for (int i = 0; i < 120 && !shown && NextShot(shot, &seen, &now); ++i) shown = final(now);
    c.Signal(SIGINT);
    ASSERT_TRUE(c.Wait(60000));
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
    EXPECT_TRUE(shown) << "the PAGE CONFIG menu and its rows";
    // The frame saved at the end (SIGINT) is that menu too.
    Png last;
    ASSERT_TRUE(last.Read(shot));
    EXPECT_TRUE(final(last));
}

}  // namespace
