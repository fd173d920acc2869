// The clock and timer widgets the pages draw: the box behind the clock field
// under edit (rendered by Mesa and read back) and the flashing of a count-down
// that has run out.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>

#include "core/clock.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/backend.h"
#include "grl2/grl2.h"
#include "grl2/lists.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"
#include "ui/clock_widgets.h"

using grl2test::Frame;
using grl2test::Rgb;

namespace {

class ClockWidgetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        InitSysLog();
        ClockSetMainThread();
        TickUseManualClock(0x40000000);
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        ResetClockState();
        InitClock();
    }

    testsupport::TempRoot root_;
};

TEST_F(ClockWidgetsTest, ClockBoxMarksTheFieldUnderEdit) {
    auto render = [] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderDrawList(&G_drawList2);
        GRL2_RenderFontList(&G_fontList3);
        Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    };
    auto greenIn = [](const Frame& f, int x0, int x1, int y) {
        int n = 0;
        for (int x = x0; x < x1; ++x) {
            Rgb p = f.At(x, y);
            n += p[1] > 200 && p[0] < 60 && p[2] < 60 ? 1 : 0;
        }
        return n;
    };
    GRL2_ClearDrawList(&G_drawList2);
    GRL2_ClearFontList(&G_fontList3);
    InitClockBoxes();
    GRL2_PushDrawList(&G_drawList2);  // as the page layout does once it is built
    G_clockMode = 10;
    DrawClock(100, 100);
    Frame shown = render();
    EXPECT_EQ(greenIn(shown, 0, 640, 106), 0) << "no box while the clock runs";
    EXPECT_GT(G_fontList3.numverts, 0u);

    G_clockMode = 4;  // the year
    G_clockEditHour = 12;
    G_clockEditMinute = 34;
    GRL2_ClearFontList(&G_fontList3);
    DrawClock(100, 100);
    Frame year = render();
    EXPECT_EQ(greenIn(year, 100, 130, 106), 0) << "the year is not at the start of the row";
    EXPECT_GT(greenIn(year, 130, 640, 106), 15) << "the 36-pixel box behind the year (digits over it)";

    G_clockMode = 0;  // the hour, at the start of the row
    GRL2_ClearFontList(&G_fontList3);
    DrawClock(100, 100);
    Frame hour = render();
    EXPECT_GT(greenIn(hour, 100, 119, 106), 12);
    EXPECT_EQ(greenIn(hour, 130, 640, 106), 0);
    G_clockMode = 10;
}

TEST_F(ClockWidgetsTest, ExpiredCountDownFlashesHalfTheFrames) {
    G_timerSecs = -1;
    G_timerDir = -1;
    int flashing = 0;
    for (int frame = 0; frame < 40; ++frame) {
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        DrawTimer(200, 300);
        flashing += G_drawList3.numcmds > 4 ? 1 : 0;  // colour and box before the arrow
    }
    EXPECT_EQ(flashing, 20);
    G_timerSecs = 5;
    G_timerDir = 1;
    GRL2_ClearDrawList(&G_drawList3);
    DrawTimer(200, 300);
    EXPECT_LE(G_drawList3.numcmds, 4u);
}

}  // namespace
