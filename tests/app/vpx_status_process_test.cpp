// The VP-X page of the CHECK screen end to end: cockpit on page 3 with
// tools/vpx_box on port 3 and the simulated I/O processor. CHECK opens the
// VP-X page, NEXT five times selects output 5 (the outputs the controller
// reports in use are 0 to 16, 29 and 30), the knob turned down switches it off
// at the controller and its dot goes white, turned up switches it on again and
// the dot goes green. The second test does the same on display 176, which
// reaches the controller through display 175 over the display link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/vpx_emulator.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/saved_frame.h"
#include "tests/support/test_support.h"

using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using savedframe::Frame;
using savedframe::NextShot;
using savedframe::ShotWhere;
using testsupport::Exists;
using testsupport::LogText;
using testsupport::ReadFile;
using vpxrun::Box;
using vpxrun::Display;
using vpxrun::kBoundMs;

namespace {

// Page 3's CHECK region is the right-top rectangle: the panel's left edge at
// x 384, its top at 0; list row k at y 132 + 13 k, its dot 12 px left of the
// row and 6 px below it.
constexpr int kPanelLeft = 384;
int RowY(int row) { return 132 + 13 * row; }

bool Green(const uint8_t* p) { return p[1] > 180 && p[0] < 90 && p[2] < 90; }
bool White(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
// Most of the 3 x 3 pixels around the dot of a row pass the test.
template <typename Test>
bool DotIs(const Frame& f, int row, Test test) {
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) n += test(f.At(kPanelLeft + 13 + dx, RowY(row) + 6 + dy)) ? 1 : 0;
    return n >= 6;
}
// The selection box's left edge, 20 px left of the row.
bool Selected(const Frame& f, int row) { return White(f.At(kPanelLeft + 5, RowY(row) + 5)); }

const std::string kLogPower = "INFO: VPX Sending Power ";

// On a display showing its flight page: CHECK, NEXT to output 5, then the
// knob down and up, each seen on the saved frame.
void SwitchOutputFiveFromTheCheckPage(Display& d, Box& box) {
    const std::string shot = d.root.Path("/home/root/screenshots/latest.png");
    timespec seen{};
    Frame frame;
    ASSERT_TRUE(NextShot(shot, &seen, &frame)) << LogText(d.root);
    ASSERT_TRUE(d.Send("press 5 0.3")) << "CHECK";
    ASSERT_TRUE(ShotWhere(shot, &seen, &frame, [](const Frame& f) { return Selected(f, 0) && DotIs(f, 0, Green); }))
        << "the VP-X page with the flaps selected\n"
        << LogText(d.root);
    for (int row = 1; row <= 5; ++row) {
        ASSERT_TRUE(d.Send("press 2 0.3")) << "NEXT";
        ASSERT_TRUE(ShotWhere(shot, &seen, &frame, [row](const Frame& f) { return Selected(f, row); })) << row;
    }
    ASSERT_TRUE(DotIs(frame, 5, Green)) << "output 5 starts on";

    ASSERT_TRUE(d.Send("turn 0 -1"));
    ASSERT_TRUE(WaitForText(box.out, "vpx_box: rx 13/00 dest 0 len 2: 05 00", kBoundMs)) << ReadFile(box.out);
    EXPECT_TRUE(ShotWhere(shot, &seen, &frame, [](const Frame& f) { return DotIs(f, 5, White); }))
        << "off: a white dot";
    ASSERT_TRUE(d.Send("turn 0 1"));
    ASSERT_TRUE(WaitForText(box.out, "vpx_box: rx 13/00 dest 0 len 2: 05 01", kBoundMs)) << ReadFile(box.out);
    EXPECT_TRUE(ShotWhere(shot, &seen, &frame, [](const Frame& f) { return DotIs(f, 5, Green); }))
        << "on again: a green dot";
    const std::string text = LogText(d.root);
    EXPECT_NE(text.find(kLogPower + "OFF to Dev STROBES"), std::string::npos) << text;
    EXPECT_NE(text.find(kLogPower + "ON to Dev STROBES"), std::string::npos) << text;
}

bool Built() {
    for (const std::string& bin : {vpxrun::kSimBin, vpxrun::kNvramBin, vpxrun::kBoxBin})
        if (!Exists(bin)) return false;
    return true;
}

}  // namespace

TEST(CockpitVpxStatus, KnobSwitchesAnOutputOnTheCheckPage) {
    if (!Built()) GTEST_SKIP() << "the emulators are not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(61);
    ASSERT_GT(offset, 0) << "no free port offset";
    Display d(175, 176, true, "screenConfig=3");
    Box box;
    ASSERT_TRUE(box.Start(d.root)) << ReadFile(box.out);
    ASSERT_TRUE(d.Start({"COCKPIT_PORT_OFFSET=" + std::to_string(offset), "COCKPIT_SCREENSHOT_SECONDS=1"}));
    ASSERT_TRUE(WaitForText(d.log(), "INFO: VPX ONLINE @", kBoundMs)) << LogText(d.root);
    ASSERT_TRUE(box.WaitForCycle()) << ReadFile(box.out);
    SwitchOutputFiveFromTheCheckPage(d, box);
    d.Stop();
    box.Stop();
}

TEST(CockpitVpxStatus, KnobOnTheDisplayWithoutTheWireSwitchesThroughTheOther) {
    if (!Built()) GTEST_SKIP() << "the emulators are not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(67);
    ASSERT_GT(offset, 0) << "no free port offset";
    const std::string port = "COCKPIT_PORT_OFFSET=" + std::to_string(offset);
    Display d175(175, 176, true);
    Display d176(176, 175, false, "screenConfig=3");
    Box box;
    ASSERT_TRUE(box.Start(d175.root)) << ReadFile(box.out);
    ASSERT_TRUE(d175.Start({port}));
    ASSERT_TRUE(d176.Start({port, "COCKPIT_SCREENSHOT_SECONDS=1"}));
    ASSERT_TRUE(WaitForText(d175.log(), "INFO: VPX ONLINE @", kBoundMs)) << LogText(d175.root);
    ASSERT_TRUE(WaitForText(d176.log(), "INFO: VPX ONLINE @", kBoundMs)) << LogText(d176.root);
    ASSERT_TRUE(box.WaitForCycle()) << ReadFile(box.out);
    SwitchOutputFiveFromTheCheckPage(d176, box);
    EXPECT_EQ(LogText(d175.root).find(kLogPower), std::string::npos) << "the command is 176's own";
    d176.Stop();
    d175.Stop();
    box.Stop();
}
