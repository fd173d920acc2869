// The set-up mode's loop on the manual tick clock: a key arrives through the
// dispatcher (a FIFO in the test root read by a FILE slot, as the I/O
// processor's frames are), RETURN on the menu leaves after exactly ten passes
// of "Please Wait...", RETURN on a page and a held RETURN do not, and every
// pass takes at least 1080 ticks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "app/mainloop.h"
#include "app/startup.h"
#include "app/tasks.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/lists.h"
#include "panel/buttons.h"
#include "setup/calmenu.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "tests/support/test_support.h"
#include "ui/screen.h"

namespace {

constexpr int kKeySlot = 85;  // a free slot of the table
int32_t g_arriving = 0;
void KeyArrives(const uint8_t*, int) { G_keyEvent = g_arriving; }

class CalModeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        InitSysLog();
        ClockSetMainThread();
        TickUseManualClock(0x40000000);
        memset(&G_NVRam, 0, sizeof G_NVRam);
        InitSysDefaults();
        ResetTaskState();
        ResetMainLoopState();
        ResetScreenState();
        ResetButtonState();
        ResetSetupState();
        InitClock();
        G_enterCal = 1;
        const std::string fifo = root_.Path("keys");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_EQ(FileOpen("/home/root/keys", kKeySlot, kFileRead | kFileNonblock | kFileNdelay, KeyArrives), 1);
        writer_ = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer_, 0);
    }
    void TearDown() override {
        FileClose(kKeySlot);
        if (writer_ >= 0) close(writer_);
        G_enterCal = 0;
        ResetSetupState();
    }
    // The key reaches G_keyEvent in the dispatcher step of the next pass.
    void Send(int32_t key) {
        g_arriving = key;
        ASSERT_EQ(write(writer_, "k", 1), 1);
    }
    std::string Log() const { return testsupport::LogText(root_); }

    testsupport::TempRoot root_;
    int writer_ = -1;
};

TEST_F(CalModeTest, ReturnOnTheMenuLeavesAfterTenPassesOfPleaseWait) {
    int32_t passes = 1;
    WaitCalPassEnd(CalibrationModePass(&passes));
    EXPECT_EQ(G_pageId, kPageSetupSelect);
    Send(1);
    WaitCalPassEnd(CalibrationModePass(&passes));
    EXPECT_EQ(G_calPage, kCalPageLeaving);
    EXPECT_EQ(passes, kCalLeavingPasses);
    int shown = 0;
    while (passes != 0) {
        const uint32_t framesBefore = G_framePacing.frames;
        WaitCalPassEnd(CalibrationModePass(&passes));
        EXPECT_EQ(G_framePacing.frames, framesBefore + 1);
        if (G_fontList3.numcmds > 0) ++shown;
        ASSERT_LT(shown, 20);
    }
    EXPECT_EQ(shown, 10);
    EXPECT_EQ(G_framePacing.pending, 0) << "every pass is shown";
}

TEST_F(CalModeTest, RunLogsEntryAndExitAndPacesItsPasses) {
    Send(1);  // waiting in the FIFO: the first pass takes it
    const uint32_t start = GetNowTicks();
    const uint32_t framesBefore = G_framePacing.frames;
    G_calPage = 5;  // left from an earlier page: the loop starts on the menu
    RunCalibrationMode();
    EXPECT_EQ(G_framePacing.frames - framesBefore, 11u) << "one menu pass, ten leaving passes";
    EXPECT_GT(TicksSince(GetNowTicks(), start), 11u * kCalPassTicks);
    const std::string log = Log();
    const size_t in = log.find("Entering Calibration\n");
    ASSERT_NE(in, std::string::npos) << log;
    EXPECT_NE(log.find("Exiting Calibration\n", in), std::string::npos) << log;
}

// RETURN while a page is shown belongs to the page; a held RETURN on the menu
// is only a key for the menu. Neither leaves.
TEST_F(CalModeTest, ReturnOnAPageOrHeldDoesNotLeave) {
    int32_t passes = 1;
    G_calPage = kCalPageAltitude;
    Send(1);
    WaitCalPassEnd(CalibrationModePass(&passes));
    EXPECT_EQ(G_calPage, kCalPageAltitude);
    EXPECT_EQ(G_keyEvent, 1);
    WaitCalPassEnd(CalibrationModePass(&passes));
    EXPECT_EQ(G_calPage, kCalPageMenu) << "the page took its RETURN";
    EXPECT_EQ(G_keyEvent, 0);
    Send(17);
    WaitCalPassEnd(CalibrationModePass(&passes));
    WaitCalPassEnd(CalibrationModePass(&passes));
    EXPECT_EQ(G_calPage, kCalPageMenu);
    EXPECT_EQ(G_keyEvent, 0);
    EXPECT_EQ(passes, 1);
}

// A pass whose lists hold what the screen shows draws nothing new: it counts
// as a frame, but is neither rendered nor swapped.
TEST_F(CalModeTest, AStillPageIsNotDrawnAgain) {
    int32_t passes = 1;
    WaitCalPassEnd(CalibrationModePass(&passes));
    WaitCalPassEnd(CalibrationModePass(&passes));
    const uint32_t shownAt = G_framePacing.endTick;
    const uint32_t frames = G_framePacing.frames;
    WaitCalPassEnd(CalibrationModePass(&passes));
    WaitCalPassEnd(CalibrationModePass(&passes));
    EXPECT_EQ(G_framePacing.endTick, shownAt) << "nothing changed: no frame rendered";
    EXPECT_EQ(G_framePacing.frames, frames + 2);
    // NEXT arrives in one pass, moves the cursor after the menu is drawn in the
    // next, and the pass after that draws it.
    Send(2);
    WaitCalPassEnd(CalibrationModePass(&passes));
    WaitCalPassEnd(CalibrationModePass(&passes));
    EXPECT_EQ(G_calMenu.item, 2);
    EXPECT_EQ(G_framePacing.endTick, shownAt);
    WaitCalPassEnd(CalibrationModePass(&passes));
    EXPECT_NE(G_framePacing.endTick, shownAt) << "the moved cursor is drawn";
}

// A pass that ran long is not stretched; a quick one waits out 1080 ticks, also
// across the wrap of the tick counter.
TEST_F(CalModeTest, WaitEndsMoreThan1080TicksAfterThePassStart) {
    TickSetManual(0xFFFFFF00u);
    const uint32_t t0 = GetNowTicks();
    WaitCalPassEnd(t0);
    EXPECT_EQ(TicksSince(GetNowTicks(), t0), kCalPassTicks + 1);
    const uint32_t t1 = GetNowTicks();
    TickAdvanceManual(5000);
    WaitCalPassEnd(t1);
    EXPECT_EQ(TicksSince(GetNowTicks(), t1), 5000u);
}

}  // namespace
