// Date and time: the current UTC date and time G_dateTime, kept from the system
// clock and the tick counter; the time sources that may set the system clock
// and the real-time clock (the pilot, the XM weather receiver, GPS); the time
// texts of the program; the count-up/count-down timer and the two widgets that
// draw the clock and the timer.
#pragma once
#include <cstddef>
#include <cstdint>

// The current UTC date and time (also the head of every flight-data store
// record and the payload of two link items, hence packed).
#pragma pack(push, 1)
struct DATE_TIME {
    int32_t year;    // e.g. 2015
    int32_t month;   // 1..12
    uint32_t tick;   // the tick at which second last changed
    int32_t day;     // 1..31
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t tvSec;   // seconds since 1970
    int32_t tvUsec;  // microseconds within the second (from the tick count)
};
#pragma pack(pop)
static_assert(sizeof(DATE_TIME) == 36, "DATE_TIME is nine 32-bit words");
extern DATE_TIME G_dateTime;

// The system time read at the last minute change or setting, and the tick then.
struct CLOCK_BASE {
    int64_t sec;
    int32_t usec;
    uint32_t tick;
};
extern CLOCK_BASE G_clockBase;

// Time sources: the number is the priority (lower wins).
enum : int32_t {
    TIME_SRC_USER = 1,
    TIME_SRC_XMWX = 2,
    TIME_SRC_FISB = 3,
    TIME_SRC_GPS = 4,
    TIME_SRC_INIT = 5,
};
// The name a source number is logged with ("USER" for 0 and below, "INIT" above 5).
const char* TimeSourceName(int32_t source);

// Times at or before this (2010-12-31 23:59:59 UTC) are refused; also the
// result of ParseTimeString for a text it cannot read.
constexpr int64_t kTimeInvalidBefore = 1293839999;

extern int32_t G_timeZone;         // local time = UTC + G_timeZone hours, -12..12
extern int32_t G_timeSource;       // the source that last set the clock (5 at start)
extern int32_t G_clockMode;        // 0..5 editing that field, 10 clock shown, 20 timer shown
extern int32_t G_clockTextFormat;  // GetTimeString format of the clock widget
extern int32_t G_clockEditHour, G_clockEditMinute;  // held while the clock is edited
extern int32_t G_upTime;           // seconds since program start
extern int32_t G_newSecond;        // 1 at every second step; the system task clears it
extern int32_t G_timeChanged;      // 1 after SetSysTime; the system task broadcasts it

// Start-up: base from the system time, UpdateClock, InitTimer, the magnetic
// model's year.
void InitClock();
// Brings G_dateTime up to date (every 200 ms from the system task).
void UpdateClock();
// Sets the system clock and the real-time clock to t from source s by the
// priority rules. Returns 1 when the clock was set.
int SetSysTime(int64_t t, int32_t source);

// Time-source checks; each returns the source number when it set the clock.
int CheckXmTime(const int32_t* receiverTime);
// The ARINC GPS date and time (year, month, day, hour, minute, second).
int CheckArincGpsTime(const DATE_TIME* gpsTime);
// The NMEA block's RMC time "hhmmss" and date "ddmmyy" as received.
int CheckNmeaGpsTime(const char* rmcTime, const char* rmcDate);

// The time text of a format id (see GetTimeStringBuf). Safe from any thread:
// each thread has its own two buffers, formats 1, 2 and the 12-hour default
// sharing one and formats 4 to 11 the other, so a caller copies the text before
// it asks again for a format of the same group.
const char* GetTimeString(int format);
// The same into the caller's buffer; returns out.
const char* GetTimeStringBuf(int format, char* out, size_t size);

int64_t DateTimeToTime(const DATE_TIME& dt);
// "1430 2015-11-16" (form 9) to seconds since 1970; 1293839999 when unreadable.
int64_t ParseTimeString(const char* text, int form);
// Local time as seconds.
void GetLocalTime(int64_t* seconds);
float TimevalDiff(int32_t aSec, int32_t aUsec, int32_t bSec, int32_t bUsec);
int GetDayOfYear();

// The timer.
extern int32_t G_timerSecs;     // negative after a count-down has run out
extern int32_t G_timerDir;      // +1 up, -1 down
extern int32_t G_timerRunning;  // 1/0
void StartTimer();
void StopTimer();
void AddTimer(int32_t seconds);
void ResetTimer();
void ToggleTimerDirection();
void InitTimer();
void TimerTick();

// The jump and position handles of the clock widgets' two boxes in the
// page's list (0 while not built). The widgets themselves are the screen
// toolkit's (ui/clock_widgets.h), which the pages call.
extern int G_clockBox1Jump, G_clockBox2Jump, G_clockBox1Pos, G_clockBox2Pos;

// Back to the start: source 5 (INIT), no candidates, first-detection flags
// set, the invalid-time log count at 0 (tests).
void ResetTimeSources();
// The whole clock, timer and time sources back to their start state (tests).
void ResetClockState();

// Called by the start-up sequence: the main thread is the one that may read
// G_dateTime directly; other threads take the copy the clock publishes.
void ClockSetMainThread();
