// Engine timers: the hour meters of the settings record advanced once a second
// on the manual clock at a set date, the start, shutdown and new-day lines,
// the double-precision sums, and the set-up page that corrects the times.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "core/clock.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine/engine.h"
#include "tests/setup/config_pages_fixture.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace {

// 2026-06-01 12:34:56 UTC, day 152 of the year.
constexpr int64_t kStart = 1780317296;
constexpr int32_t kDay = 152;

class EngineTimers : public setuptest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ResetClockState();
        G_clockBase = {kStart, 0, GetNowTicks()};
        ShowTime();
        ResetEngineTimerState();
        ResetTimerPageState();
        G_instValue[RPM] = {};
        SetTimes(10.0f, 20.0f, 3.0f, kDay, 5.0f);
    }
    void TearDown() override {
        ResetEngineTimerState();
        ResetTimerPageState();
        G_instValue[RPM] = {};
        ResetClockState();
        PageTest::TearDown();
    }
    // G_dateTime from the set date and the manual clock, as the clock keeps it
    // (the clock itself would rebase on the PC's wall time at a new minute).
    static void ShowTime() {
        const time_t t = static_cast<time_t>(kStart + (GetNowTicks() - G_clockBase.tick) / 32768u);
        tm u{};
        gmtime_r(&t, &u);
        G_dateTime.hour = u.tm_hour;
        G_dateTime.minute = u.tm_min;
        G_dateTime.second = u.tm_sec;
    }
    static void SetTimes(float hobbs, float tach, float today, int32_t date, float last) {
        G_NVRam.hobbsTime = hobbs;
        G_NVRam.tachTime = tach;
        G_NVRam.todayTime = today;
        G_NVRam.todayDate = date;
        G_NVRam.lastFlight = last;
    }
    // n once-a-second passes at this RPM value (tenths) as the system task runs
    // them on a display that measures its engine; with timers false as on a
    // display that receives the engine data.
    static void Seconds(int32_t rpm, int n, bool timers = true) {
        G_instValue[RPM].value = rpm;
        for (int i = 0; i < n; ++i) {
            TickAdvanceManual(32768);
            ShowTime();
            if (timers) UpdateEngineTimers();
            LogEngineStartStop();
        }
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    void Page() {
        Pass([] { ConfigEngineTimersPage(); });
    }
};

TEST_F(EngineTimers, AnHourAt1200RpmAddsAnHourToAllButTach) {
    Seconds(12000, 1 + 3600);
    EXPECT_NEAR(+G_NVRam.hobbsTime, 11.0, 1e-4);
    EXPECT_NEAR(+G_NVRam.todayTime, 4.0, 1e-4);
    EXPECT_NEAR(+G_NVRam.lastFlight, 1.0, 1e-4);  // restarted at the engine start
    EXPECT_EQ(+G_NVRam.tachTime, 20.0f);
    EXPECT_EQ(+G_NVRam.todayDate, kDay);
    // The instrument values are hundredths of an hour.
    EXPECT_EQ(+G_instValue[HOBBS_TIME].value, 1100);
    EXPECT_EQ(+G_instValue[TACH_TIME].value, 2000);
    EXPECT_EQ(+G_instValue[TODAY_TIME].value, 400);
    EXPECT_EQ(+G_instValue[FLIGHT_TIME].value, 100);
    // Both timer functions count: 2 a pass.
    EXPECT_EQ(G_engineRunCount, 2 * 3601);
    EXPECT_EQ(Count(Log(), "Engine Timers, New day"), 0u);
}

TEST_F(EngineTimers, StartAndShutdownLines) {
    Seconds(24000, 1);
    EXPECT_NE(Log().find("INFO: Engine Started @12:34:57 Tach: 20.00, Hobbs: 10.00\n"), std::string::npos) << Log();
    EXPECT_EQ(Count(Log(), "Engine Started"), 1u) << "the short line is not logged as well";
    Seconds(24000, 1799);
    Seconds(4000, 1);
    EXPECT_NE(Log().find("INFO: Engine Shutdown @13:04:57 Tach: 20.50, Hobbs: 10.50\n"), std::string::npos) << Log();
    EXPECT_EQ(Count(Log(), "Engine Shutdown"), 1u);
    EXPECT_EQ(G_engineRunCount, 0);
    EXPECT_EQ(+G_instValue[TACH_TIME].value, 2050);

    // A display that receives the engine data logs the short lines and counts 1 a pass.
    Seconds(24000, 3, false);
    EXPECT_NE(Log().find("\nEngine Started @13:04:58\n"), std::string::npos) << Log();
    EXPECT_EQ(G_engineRunCount, 3);
    Seconds(0, 1, false);
    EXPECT_NE(Log().find("\nEngine Shutdown @13:05:01\n"), std::string::npos) << Log();
    EXPECT_EQ(G_engineRunCount, 0);
    EXPECT_NEAR(+G_NVRam.hobbsTime, 10.5, 1e-3) << "no timer without UpdateEngineTimers";
}

TEST_F(EngineTimers, RunningIsAbove400Rpm) {
    const struct {
        int32_t rpm;
        int32_t count;
    } cases[] = {{4000, 0}, {4001, 2}, {0, 0}, {-1, 0}, {15000, 2}};
    for (const auto& c : cases) {
        ResetEngineTimerState();
        ResetTimerPageState();
        Seconds(c.rpm, 1);
        EXPECT_EQ(G_engineRunCount, c.count) << c.rpm;
    }
    // 1500.0 RPM is not yet tach time; above it is.
    SetTimes(10.0f, 20.0f, 3.0f, kDay, 0.0f);
    ResetEngineTimerState();
    ResetTimerPageState();
    Seconds(15000, 1 + 360);
    EXPECT_EQ(+G_NVRam.tachTime, 20.0f);
    Seconds(15001, 360);
    EXPECT_NEAR(+G_NVRam.tachTime, 20.1, 1e-4);
}

TEST_F(EngineTimers, FirstStartOfANewDayRestartsTodayAndForcesAWrite) {
    SetTimes(10.0f, 20.0f, 2.5f, 100, 1.0f);
    const uint32_t writes = +G_NVRam.writeCount;
    Seconds(24000, 1 + 360);
    EXPECT_NE(Log().find("INFO: Engine Timers, New day (152 != 100), Resetting today time\n"), std::string::npos)
        << Log();
    EXPECT_EQ(+G_NVRam.writeCount, writes + 2) << "a forced write saves both copies";
    EXPECT_EQ(+G_NVRam.todayDate, kDay);
    EXPECT_NEAR(+G_NVRam.todayTime, 0.1, 1e-4);

    // The second start of the day neither logs nor writes, and today's time goes on.
    Seconds(0, 5);
    Seconds(24000, 1 + 360);
    EXPECT_EQ(Count(Log(), "New day"), 1u);
    EXPECT_EQ(+G_NVRam.writeCount, writes + 2);
    EXPECT_NEAR(+G_NVRam.todayTime, 0.2, 1e-4);
    EXPECT_NEAR(+G_NVRam.lastFlight, 0.1, 1e-4);
}

// Summed in float32, a second (0.000278 h) at 1000 h rounds to five units of
// the last place instead of 4.55, and at 8192 h to nothing: the meters ran
// fast, then stopped.
TEST_F(EngineTimers, ThreeHoursOfSecondsAtLargeTimes) {
    for (float start : {1000.0f, 8192.0f}) {
        ResetEngineTimerState();
        ResetTimerPageState();
        SetTimes(start, start, start, kDay, 0.0f);
        Seconds(24000, 1 + 3 * 3600);
        for (float t : {+G_NVRam.hobbsTime, +G_NVRam.tachTime, +G_NVRam.todayTime})
            EXPECT_NEAR(t, start + 3.0, 0.001) << start;
        EXPECT_NEAR(+G_NVRam.lastFlight, 3.0, 0.001);
        Seconds(0, 1);
    }
}

TEST_F(EngineTimers, SumsFollowARecordChangedElsewhere) {
    Seconds(24000, 1 + 360);
    EXPECT_NEAR(+G_NVRam.hobbsTime, 10.1, 1e-4);
    // As a received engine-time item or a page edit would set them.
    G_NVRam.hobbsTime = 500.0f;
    G_NVRam.tachTime = 8192.0f;
    Seconds(24000, 3600);
    EXPECT_NEAR(+G_NVRam.hobbsTime, 501.0, 1e-3);
    EXPECT_NEAR(+G_NVRam.tachTime, 8193.0, 1e-3);
    EXPECT_NEAR(+G_NVRam.todayTime, 4.1, 1e-4);
}

TEST_F(EngineTimers, PageShowsTheTimesOnTheZeroLayout) {
    SetTimes(1234.56f, 987.0f, 1.25f, 45, 0.75f);
    Page();
    EXPECT_EQ(G_pageId, kPageSetupZeroSave);
    EXPECT_STREQ(G_softkeyLabels[4], "ZERO");  // the fourth softkey
    EXPECT_NE(Find("1. Tach Time"), nullptr);
    EXPECT_NE(Find("5. Last Flight Time"), nullptr);
    EXPECT_EQ(RightAt(590.0f, 41.0f), "987.0");
    EXPECT_EQ(RightAt(590.0f, 54.0f), "1234.6");
    EXPECT_EQ(RightAt(590.0f, 67.0f), "1.2");
    EXPECT_EQ(RightAt(590.0f, 80.0f), "45");
    EXPECT_EQ(RightAt(590.0f, 93.0f), "0.8");
}

TEST_F(EngineTimers, PageKnobStepsAndZero) {
    // Step 1: a tenth a detent; the push makes it 10, a whole hour.
    Turn([] { ConfigEngineTimersPage(); }, 3);
    EXPECT_NEAR(+G_NVRam.tachTime, 20.3, 1e-4);
    Key([] { ConfigEngineTimersPage(); }, 6);
    Turn([] { ConfigEngineTimersPage(); }, 2);
    EXPECT_NEAR(+G_NVRam.tachTime, 22.3, 1e-4);
    Key([] { ConfigEngineTimersPage(); }, 22);  // held push: back to 1
    Turn([] { ConfigEngineTimersPage(); }, -3);
    EXPECT_NEAR(+G_NVRam.tachTime, 22.0, 1e-4);

    // ZERO on each item; the date clears to 1.
    const struct {
        int32_t item;
        int32_t event;
    } zeros[] = {{1, 4}, {2, 20}, {3, 4}, {4, 4}, {5, 20}};
    for (const auto& z : zeros) {
        Key([] { ConfigEngineTimersPage(); }, z.event);
        if (z.item < 5) Key([] { ConfigEngineTimersPage(); }, 2);
    }
    EXPECT_EQ(+G_NVRam.tachTime, 0.0f);
    EXPECT_EQ(+G_NVRam.hobbsTime, 0.0f);
    EXPECT_EQ(+G_NVRam.todayTime, 0.0f);
    EXPECT_EQ(+G_NVRam.todayDate, 1);
    EXPECT_EQ(+G_NVRam.lastFlight, 0.0f);
}

// The date stepped (day + detents) remainder 31 could only reach 0..30, and
// any other day was thrown away at the next start as a new day.
TEST_F(EngineTimers, PageDateStepsThroughTheYear) {
    const struct {
        int32_t day, detents, want;
    } cases[] = {{200, 1, 201}, {366, 1, 1}, {1, -1, 366}, {30, 2, 32}, {10, 366, 10}, {0, 1, 1},
                 {5, INT32_MIN, 129}};
    for (const auto& c : cases) {
        ResetEngineTimerState();
        ResetTimerPageState();
        for (int i = 0; i < 3; ++i) Key([] { ConfigEngineTimersPage(); }, 2);
        G_NVRam.todayDate = c.day;
        Turn([] { ConfigEngineTimersPage(); }, c.detents);
        EXPECT_EQ(+G_NVRam.todayDate, c.want) << c.day << " " << c.detents;
    }
}

TEST_F(EngineTimers, PageKnobHoldsTimesInTheRecordRange) {
    Key([] { ConfigEngineTimersPage(); }, 6);  // step 10
    Turn([] { ConfigEngineTimersPage(); }, -30);
    EXPECT_EQ(+G_NVRam.tachTime, 0.0f) << "no negative hours";
    for (int i = 0; i < 3; ++i) Turn([] { ConfigEngineTimersPage(); }, INT32_MAX);
    EXPECT_EQ(+G_NVRam.tachTime, 1e6f) << "finite, and what a restart and the other display accept";
}

TEST_F(EngineTimers, PageSaveForcesTheWrite) {
    const uint32_t writes = +G_NVRam.writeCount;
    TickAdvanceManual(5000);
    Key([] { ConfigEngineTimersPage(); }, 5);
    EXPECT_EQ(+G_NVRam.writeCount, writes + 2);
    EXPECT_EQ(+G_NVRam.lastWriteTick, GetNowTicks());
    EXPECT_TRUE(MessageShown("Saving Engine Timers ... DONE"));
    Key([] { ConfigEngineTimersPage(); }, 21);
    EXPECT_EQ(+G_NVRam.writeCount, writes + 4) << "the held SAVE too, even unchanged";
    Key([] { ConfigEngineTimersPage(); }, 1);
    EXPECT_EQ(G_calPage, 0);
}

}  // namespace
