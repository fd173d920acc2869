// Date and time: the clock on the manual tick clock, the time sources and their
// priorities, the time texts (also from other threads) and the timer.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/files.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/host.h"
#include "tests/support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

// "hh:mm:ss.mmm"
bool IsStamp(const char* t) {
    static constexpr char kForm[] = "dd:dd:dd.ddd";
    for (int i = 0; kForm[i] != '\0'; ++i) {
        bool digit = t[i] >= '0' && t[i] <= '9';
        if (kForm[i] == 'd' ? !digit : t[i] != kForm[i]) return false;
    }
    return t[12] == '\0';
}

constexpr uint32_t kStart = 0x12345678;

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        TickUseManualClock(kStart);
        ClockSetMainThread();
        ResetClockState();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        InitClock();
    }
    void TearDown() override {
        // The process's own clock back to the host's.
        timeval now{};
        gettimeofday(&now, nullptr);
        PlatformSetSystemClock(now);
        ResetTimeSources();
    }
    std::string Log() const { return testsupport::LogText(root_); }
    static int64_t SystemNow() { return PlatformGetTimeOfDay().tv_sec; }
    // Waits for the start of a fresh second, so that whole-second comparisons
    // with the system clock do not straddle a second change.
    static void AtSecondStart() {
        while (PlatformGetTimeOfDay().tv_usec > 700000) {
            timespec ts{0, 10000000};
            nanosleep(&ts, nullptr);
        }
    }
    static std::string Hhmmss(int64_t t) {
        time_t tt = static_cast<time_t>(t);
        tm u{};
        gmtime_r(&tt, &u);
        char b[40];
        snprintf(b, sizeof b, "%02d%02d%02d", u.tm_hour, u.tm_min, u.tm_sec);
        return b;
    }
    static std::string Ddmmyy(int64_t t) {
        time_t tt = static_cast<time_t>(t);
        tm u{};
        gmtime_r(&tt, &u);
        char b[40];
        snprintf(b, sizeof b, "%02d%02d%02d", u.tm_mday, u.tm_mon + 1, u.tm_year % 100);
        return b;
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

    TempRoot root_;
};

TEST_F(ClockTest, SecondStepsFollowTheTickClock) {
    // Start inside a minute: at a minute's change the clock takes the system
    // time again, which stands still while the manual ticks move (a start at
    // hh:mm:59 would make the step below read the host's second).
    timeval start{};
    start.tv_sec = 1700000010;  // hh:mm:10
    PlatformSetSystemClock(start);
    InitClock();
    const DATE_TIME before = G_dateTime;
    TickAdvanceManual(16384);
    UpdateClock();
    EXPECT_EQ(G_upTime, 0);
    EXPECT_EQ(G_newSecond, 0);
    TickAdvanceManual(16384);
    UpdateClock();
    EXPECT_EQ(G_upTime, 1);
    EXPECT_EQ(G_newSecond, 1);
    EXPECT_EQ(G_dateTime.second, (before.second + 1) % 60);
    EXPECT_EQ(G_dateTime.tick, GetNowTicks());
    EXPECT_EQ(G_dateTime.tvSec, before.tvSec + 1);

    // While the pilot edits the clock the date stays, but the seconds still count.
    G_clockMode = 2;
    const DATE_TIME edited = G_dateTime;
    TickAdvanceManual(32768 * 3);
    UpdateClock();
    EXPECT_EQ(G_upTime, 2);
    EXPECT_EQ(G_dateTime.second, edited.second);
    EXPECT_EQ(G_dateTime.tvSec, edited.tvSec);
}

TEST_F(ClockTest, SecondsCountAcrossTheTickWrap) {
    // Start well inside a minute: at a minute's change the clock takes the
    // system time again, which stands still while the manual ticks move.
    timeval start{};
    start.tv_sec = 1700000010;  // hh:mm:10
    PlatformSetSystemClock(start);
    TickSetManual(0xFFFFFFFFu - 100);
    InitClock();
    const int32_t sec = G_dateTime.tvSec;
    TickAdvanceManual(32768 + 200);  // wraps past 0
    UpdateClock();
    EXPECT_EQ(G_dateTime.tvSec, sec + 1);
    EXPECT_EQ(G_upTime, 1);
}

TEST_F(ClockTest, InvalidTimesAreRefusedAndLoggedNineTimes) {
    const int64_t hostBefore = time(nullptr);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(SetSysTime(kTimeInvalidBefore, TIME_SRC_USER), 0);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "ERROR: SetSysTime, Invalid Time: "), 9u) << log;
    EXPECT_NE(log.find(", from USER\n"), std::string::npos);
    EXPECT_EQ(G_timeChanged, 0);

    // One second later is the first valid time: the process's clock moves, the
    // host's does not.
    EXPECT_EQ(SetSysTime(kTimeInvalidBefore + 1, TIME_SRC_USER), 1);
    EXPECT_LE(std::llabs(SystemNow() - (kTimeInvalidBefore + 1)), 1);
    EXPECT_GE(time(nullptr), hostBefore);
    EXPECT_EQ(G_dateTime.year, 2011);
    EXPECT_EQ(G_dateTime.month, 1);
    EXPECT_EQ(G_dateTime.day, 1);
    EXPECT_EQ(G_timeChanged, 1);
    EXPECT_EQ(G_timeSource, TIME_SRC_USER);
    const std::string after = Log();
    EXPECT_NE(after.find("INFO: Setting System Time: "), std::string::npos);
    EXPECT_NE(after.find("WARNING: RTC unable to open /dev/rtc0\n"), std::string::npos);
    // The settings record was written at once.
    EXPECT_EQ(ReadFile(root_.Path("qxsnvram1")).size(), 989u);
}

TEST_F(ClockTest, OneSecondAwayIsNotSetTwoSecondsIs) {
    AtSecondStart();
    const int64_t now = SystemNow();
    EXPECT_EQ(SetSysTime(now + 1, TIME_SRC_USER), 0);
    EXPECT_EQ(SetSysTime(now - 1, TIME_SRC_USER), 0);
    EXPECT_EQ(SetSysTime(now + 2, TIME_SRC_USER), 1);
}

TEST_F(ClockTest, TimeSourcesKeepTheirPriority) {
    AtSecondStart();
    const int64_t now = SystemNow();
    // The XM receiver: two consistent readings 1 s apart, 400 s off.
    int32_t xm = static_cast<int32_t>(now + 400);
    EXPECT_EQ(CheckXmTime(&xm), 0);  // the first reading only remembered
    TickAdvanceManual(32768);
    xm += 1;
    EXPECT_EQ(CheckXmTime(&xm), TIME_SRC_XMWX);
    EXPECT_NE(Log().find("INFO: Valid XM Weather Time Detected\n"), std::string::npos);
    EXPECT_EQ(G_timeSource, TIME_SRC_XMWX);
    UpdateClock();

    // A GPS ten minutes off never overrides the receiver.
    int64_t gps = SystemNow() + 600;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CheckNmeaGpsTime(Hhmmss(gps).c_str(), Ddmmyy(gps).c_str()), 0);
        TickAdvanceManual(32768);
        gps += 1;
    }
    EXPECT_EQ(G_timeSource, TIME_SRC_XMWX);
    // The receiver itself does not set the clock twice.
    int64_t later = SystemNow() + 400;
    xm = static_cast<int32_t>(later);
    CheckXmTime(&xm);
    TickAdvanceManual(32768);
    xm += 1;
    EXPECT_EQ(CheckXmTime(&xm), 0);
    // The pilot always can.
    EXPECT_EQ(SetSysTime(SystemNow() + 1000, TIME_SRC_USER), 1);
    EXPECT_EQ(G_timeSource, TIME_SRC_USER);
}

TEST_F(ClockTest, NmeaReadingsMustBeConsistent) {
    AtSecondStart();
    const int64_t now = SystemNow();
    // Readings 3 s apart in content but taken 1 s apart: no setting.
    int64_t t = now + 400;
    EXPECT_EQ(CheckNmeaGpsTime(Hhmmss(t).c_str(), Ddmmyy(t).c_str()), 0);
    TickAdvanceManual(32768);
    EXPECT_EQ(CheckNmeaGpsTime(Hhmmss(t + 3).c_str(), Ddmmyy(t + 3).c_str()), 0);
    // Readings that agree but come more than 2 s apart: no setting.
    TickAdvanceManual(65536);
    EXPECT_EQ(CheckNmeaGpsTime(Hhmmss(t + 5).c_str(), Ddmmyy(t + 5).c_str()), 0);
    EXPECT_EQ(G_timeSource, TIME_SRC_INIT);
    // Two consistent readings 1 s apart, 400 s off: set.
    TickAdvanceManual(32768);
    EXPECT_EQ(CheckNmeaGpsTime(Hhmmss(t + 6).c_str(), Ddmmyy(t + 6).c_str()), TIME_SRC_GPS);
    EXPECT_NE(Log().find("INFO: Valid NMEA GPS Time Detected\n"), std::string::npos);
    EXPECT_LE(std::llabs(SystemNow() - (t + 6)), 1);
    // Texts that are not numbers never set the clock.
    ResetTimeSources();
    EXPECT_EQ(CheckNmeaGpsTime("12ab56", "161115"), 0);
    TickAdvanceManual(32768);
    EXPECT_EQ(CheckNmeaGpsTime("12ab57", "161115"), 0);
}

TEST_F(ClockTest, TimeTextsByFormat) {
    struct Case {
        int hour, minute, second, zone, format;
        const char* want;
    };
    const Case cases[] = {
        {0, 30, 0, 0, 0, "12:30:00 AM"},   {12, 5, 0, 0, 0, "12:05:00 PM"},    {13, 0, 0, 0, 3, " 1:00:00 PM"},
        {3, 0, 0, -5, 6, "22:00:00"},       {20, 4, 9, -5, 1, "15:04:09 L "},   {20, 4, 9, -5, 2, "20:04:09 Z "},
        {20, 4, 9, -5, 5, "11/16/2015 @ 15:04:09"}, {20, 4, 9, -5, 4, "15:04:09.250"},
        {20, 4, 9, -5, 8, "11/16/2015,15:04:09.250"}, {20, 4, 9, 0, 10, "200409.00"},
        {20, 4, 9, 0, 11, "161115"},        {23, 59, 59, 12, 9, "11:59:59 AM"},
    };
    for (const Case& c : cases) {
        G_dateTime.year = 2015;
        G_dateTime.month = 11;
        G_dateTime.day = 16;
        G_dateTime.hour = c.hour;
        G_dateTime.minute = c.minute;
        G_dateTime.second = c.second;
        G_dateTime.tvSec = 1447704249;  // 2015-11-16 20:04:09 UTC
        G_dateTime.tvUsec = 0;
        G_dateTime.tick = GetNowTicks() - 8192;  // a quarter second ago
        G_timeZone = c.zone;
        EXPECT_STREQ(GetTimeString(c.format), c.want) << c.format << " " << c.hour << ":" << c.minute;
    }
}

// The log stamp (format 4) and the data-log time (format 8) take their
// seconds and milliseconds from one reading: however late the update of the
// second comes (a long pass of the main loop), and when it comes, each stamp
// is the time since the start to the millisecond, so none steps backwards.
TEST_F(ClockTest, StampsNeverStepBackWhenTheSecondIsUpdatedLate) {
    timeval start{};
    start.tv_sec = 1700000010;  // 22:13:30 UTC, well inside its minute
    start.tv_usec = 500000;
    PlatformSetSystemClock(start);
    InitClock();
    const uint32_t t0 = GetNowTicks();
    auto msOf = [](const char* text) {
        int h = -1, m = -1, sec = -1, ms = -1;
        if (sscanf(text, "%d:%d:%d.%d", &h, &m, &sec, &ms) != 4) return -1LL;
        return ((h * 60LL + m) * 60 + sec) * 1000 + ms;
    };
    const long long first = msOf(GetTimeString(4));
    EXPECT_EQ(first % 60000, 30500) << GetTimeString(4);
    // Steps of 0.03 to 0.95 s, 24 s in all (within the minute: at a minute's
    // change the clock takes the system time again, which stands still while
    // the manual ticks move); the second is updated after every fifth step,
    // once after about 4 s without an update.
    const uint32_t steps[] = {1000, 9000, 29000, 3000, 20000, 26000, 30000, 1200, 25000, 7000, 31000, 18000};
    long long last = first;
    for (int i = 0; i < 48; ++i) {
        TickAdvanceManual(steps[i % 12]);
        if (i % 5 == 4 && i != 34) UpdateClock();
        for (const int format : {4, 8}) {
            const char* text = GetTimeString(format);
            const long long ms = msOf(format == 8 ? strchr(text, ',') + 1 : text);
            const long long want = first + static_cast<long long>(TicksSince(GetNowTicks(), t0)) * 1000 / 32768;
            EXPECT_GE(ms, last) << format << " " << text << " at step " << i;
            EXPECT_LE(std::llabs(ms - want), 1) << format << " " << text << " at step " << i;
            last = ms;
        }
    }
}

TEST_F(ClockTest, TimeTextsFromOtherThreadsAreTheirOwn) {
    UpdateClock();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<const char*> buffers(4, nullptr);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < 3000; ++i) {
                const char* t = GetTimeString(4);
                buffers[w] = t;
                if (!IsStamp(t)) ++bad;
            }
        });
    }
    for (int i = 0; i < 3000; ++i) {
        TickAdvanceManual(1000);
        UpdateClock();
        if (!IsStamp(GetTimeString(4))) ++bad;
    }
    stop = true;
    for (auto& t : workers) t.join();
    EXPECT_EQ(bad.load(), 0);
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) EXPECT_NE(buffers[a], buffers[b]);
    EXPECT_NE(buffers[0], GetTimeString(4));
}

TEST_F(ClockTest, CountDownTimerSoundsOnceAndRunsOver) {
    G_NVRam.displayOpts = 0x02;  // counting down
    G_NVRam.timerPreset = 3;
    InitTimer();
    EXPECT_EQ(G_timerSecs, 3);
    EXPECT_EQ(G_timerDir, -1);
    StartTimer();
    for (int i = 0; i < 5; ++i) TimerTick();
    EXPECT_EQ(G_timerSecs, -2);
    EXPECT_EQ(Count(Log(), "INFO: Timer\n"), 1u);

    G_NVRam.displayOpts = 0;
    InitTimer();
    EXPECT_EQ(G_timerSecs, 0);
    AddTimer(6000);
    EXPECT_EQ(G_timerSecs, 5940);
    EXPECT_EQ(G_NVRam.timerPreset, 5940);
    AddTimer(-7000);
    EXPECT_EQ(G_timerSecs, 0);
}

TEST_F(ClockTest, TextAndCalendarConversions) {
    EXPECT_EQ(ParseTimeString("1430 2015-11-16", 9), 1447684200);
    EXPECT_EQ(ParseTimeString("1430-2015/11/16", 9), 1447684200);
    EXPECT_EQ(ParseTimeString("1430 2015-11", 9), kTimeInvalidBefore);
    EXPECT_EQ(ParseTimeString("14 2015-11-16", 9), kTimeInvalidBefore);
    EXPECT_EQ(ParseTimeString("1430 2015-11-16", 8), kTimeInvalidBefore);
    DATE_TIME dt = {};
    dt.year = 2015;
    dt.month = 11;
    dt.day = 16;
    dt.hour = 20;
    dt.minute = 4;
    dt.second = 9;
    EXPECT_EQ(DateTimeToTime(dt), 1447704249);
    EXPECT_FLOAT_EQ(TimevalDiff(10, 250000, 8, 500000), 1.75f);
    EXPECT_FLOAT_EQ(TimevalDiff(10, -250000, 10, 250000), -0.5f);  // negative microseconds
    // Stamps from outside may be anything: no overflow, the true difference.
    EXPECT_FLOAT_EQ(TimevalDiff(INT32_MAX, 0, INT32_MIN, 0), 4294967295.0f);
    EXPECT_FLOAT_EQ(TimevalDiff(0, INT32_MIN, 0, INT32_MAX), -4294.967295f);
    EXPECT_STREQ(TimeSourceName(0), "USER");
    EXPECT_STREQ(TimeSourceName(3), "FIS-B");
    EXPECT_STREQ(TimeSourceName(9), "INIT");
}

}  // namespace

TEST_F(ClockTest, ArincFieldsOutOfRangeNeverSetTheClock) {
    AtSecondStart();
    const int64_t t = SystemNow() + 400;
    const time_t tt = static_cast<time_t>(t);
    tm u{};
    gmtime_r(&tt, &u);
    auto reading = [&u](int month, int hour, int second) {
        DATE_TIME dt = {};
        dt.year = u.tm_year + 1900;
        dt.month = month;
        dt.day = u.tm_mday;
        dt.hour = hour;
        dt.minute = u.tm_min;
        dt.second = second;
        return dt;
    };
    // BCD digits above 9: month 25, hour 79, second 90; each twice, 1 s apart.
    const DATE_TIME bad[] = {reading(25, u.tm_hour, u.tm_sec), reading(u.tm_mon + 1, 79, u.tm_sec),
                             reading(u.tm_mon + 1, u.tm_hour, 90)};
    for (const DATE_TIME& dt : bad) {
        EXPECT_EQ(CheckArincGpsTime(&dt), 0);
        TickAdvanceManual(32768);
        EXPECT_EQ(CheckArincGpsTime(&dt), 0);
        TickAdvanceManual(32768);
    }
    EXPECT_EQ(G_timeSource, TIME_SRC_INIT);
    // The same time with its fields in range sets it.
    const DATE_TIME good = reading(u.tm_mon + 1, u.tm_hour, u.tm_sec);
    EXPECT_EQ(CheckArincGpsTime(&good), 0);
    TickAdvanceManual(32768);
    const time_t t1 = static_cast<time_t>(t + 1);
    gmtime_r(&t1, &u);
    const DATE_TIME next = reading(u.tm_mon + 1, u.tm_hour, u.tm_sec);
    EXPECT_EQ(CheckArincGpsTime(&next), TIME_SRC_GPS);
}
