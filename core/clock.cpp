// Date and time: G_dateTime from the system clock and the tick counter, the
// time sources and their priorities, the time texts and the timer.
#include "core/clock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "core/files.h"
#include "core/service_hooks.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/sounds.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/host.h"

DATE_TIME G_dateTime = {};
CLOCK_BASE G_clockBase = {};
int32_t G_timeZone = 0;
int32_t G_timeSource = TIME_SRC_INIT;
int32_t G_clockMode = 10;
int G_clockBox1Jump = 0, G_clockBox2Jump = 0, G_clockBox1Pos = 0, G_clockBox2Pos = 0;
int32_t G_clockTextFormat = 0;
int32_t G_clockEditHour = 0, G_clockEditMinute = 0;
int32_t G_upTime = 0;
int32_t G_newSecond = 0;
int32_t G_timeChanged = 0;

int32_t G_timerSecs = 0;
int32_t G_timerDir = 1;
int32_t G_timerRunning = 0;

namespace {

// The last second step.
uint32_t g_secondTick = 0;
int32_t g_invalidTimeLogs = 0;

// One automatic time source: its previous candidate and whether it has yet to
// set the clock for the first time.
struct TIME_CANDIDATE {
    int32_t firstDetect;
    int32_t seen;
    int64_t time;
    uint32_t tick;
};
TIME_CANDIDATE g_xmTime = {1, 0, 0, 0};
TIME_CANDIDATE g_arincTime = {1, 0, 0, 0};
TIME_CANDIDATE g_nmeaTime = {1, 0, 0, 0};

// What other threads read: the log stamps of the file-transfer and weather
// threads must not read G_dateTime while the main thread writes it.
std::mutex g_publishMutex;
DATE_TIME g_published = {};
int32_t g_publishedZone = 0;
std::thread::id g_mainThread;
bool g_mainThreadSet = false;

void Publish() {
    std::lock_guard<std::mutex> lock(g_publishMutex);
    g_published = G_dateTime;
    g_publishedZone = G_timeZone;
}

void ReadSystemTime(int64_t* sec, int32_t* usec) {
    timeval tv = PlatformGetTimeOfDay();
    *sec = tv.tv_sec;
    *usec = static_cast<int32_t>(tv.tv_usec);
}

// The system time with the tick at which its current second began, so that
// the base second plus the whole seconds of ticks since is the system's
// second, and the ticks past a whole second its fraction: the clock runs on
// without a step when it takes the system time again.
void Rebase(uint32_t now) {
    ReadSystemTime(&G_clockBase.sec, &G_clockBase.usec);
    const uint32_t intoSecond = static_cast<uint32_t>((static_cast<uint64_t>(G_clockBase.usec) << 15) / 1000000u);
    G_clockBase.tick = now - intoSecond;
}

void SecondStep(uint32_t now) {
    G_newSecond = 1;
    g_secondTick = now;
    G_upTime += 1;
    TimerTick();
}

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

tm BreakDownUtc(int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    tm u{};
    gmtime_r(&tt, &u);
    return u;
}

// The calendar fields of G_dateTime from a broken-down UTC time.
void SetDateFields(const tm& u) {
    G_dateTime.year = u.tm_year + 1900;
    G_dateTime.month = u.tm_mon + 1;
    G_dateTime.day = u.tm_mday;
    G_dateTime.hour = u.tm_hour;
    G_dateTime.minute = u.tm_min;
    G_dateTime.second = u.tm_sec;
}

// The ctime text of t (with its newline) for the log.
void TimeText(int64_t t, char (&text)[64]) {
    const time_t tt = static_cast<time_t>(t);
    if (ctime_r(&tt, text) == nullptr) snprintf(text, sizeof text, "%lld\n", static_cast<long long>(t));
}

int CheckTimeSource(TIME_CANDIDATE* c, int64_t t, int32_t source, const char* detectedLine) {
    if (G_timeSource < source) return 0;
    uint32_t now = GetNowTicks();
    int result = 0;
    if (c->seen && TicksSince(now, c->tick) < 65536 && Abs64(c->time - t) <= 2 &&
        (Abs64(t - G_dateTime.tvSec) > 300 || c->firstDetect)) {
        if (SetSysTime(t, source) == 1) {
            c->firstDetect = 0;
            SysLog("%s", detectedLine);
            result = source;
        }
    }
    c->time = t;
    c->tick = now;
    c->seen = 1;
    return result;
}

int TwoDigits(const char* s) {
    if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return -1;
    return (s[0] - '0') * 10 + (s[1] - '0');
}

// The fields of the date and time a text shows, read once.
struct TIME_VIEW {
    DATE_TIME dt;
    int32_t zone;
};

TIME_VIEW Snapshot() {
    TIME_VIEW v;
    if (!g_mainThreadSet || std::this_thread::get_id() == g_mainThread) {
        v.dt = G_dateTime;
        v.zone = G_timeZone;
    } else {
        std::lock_guard<std::mutex> lock(g_publishMutex);
        v.dt = g_published;
        v.zone = g_publishedZone;
    }
    return v;
}

int LocalHour(const TIME_VIEW& v) { return ((v.dt.hour + v.zone) % 24 + 24) % 24; }

// The calendar fields of dt moved on by whole seconds.
void CarrySeconds(DATE_TIME* dt, uint32_t seconds) {
    const tm u = BreakDownUtc(DateTimeToTime(*dt) + seconds);
    dt->year = u.tm_year + 1900;
    dt->month = u.tm_mon + 1;
    dt->day = u.tm_mday;
    dt->hour = u.tm_hour;
    dt->minute = u.tm_min;
    dt->second = u.tm_sec;
}

}  // namespace

const char* TimeSourceName(int32_t source) {
    static constexpr const char* kNames[] = {"USER", "XMWX", "FIS-B", "GPS", "INIT"};
    if (source <= 0) return kNames[0];
    if (source > 5) return kNames[4];
    return kNames[source - 1];
}

void ResetTimeSources() {
    G_timeSource = TIME_SRC_INIT;
    g_xmTime = g_arincTime = g_nmeaTime = TIME_CANDIDATE{1, 0, 0, 0};
    g_invalidTimeLogs = 0;
}

void ResetClockState() {
    G_dateTime = {};
    G_clockBase = {};
    G_timeZone = 0;
    G_clockMode = 10;
    G_clockTextFormat = 0;
    G_clockEditHour = G_clockEditMinute = 0;
    G_upTime = 0;
    G_newSecond = 0;
    G_timeChanged = 0;
    G_timerSecs = 0;
    G_timerDir = 1;
    G_timerRunning = 0;
    g_secondTick = 0;
    ResetTimeSources();
}

void ClockSetMainThread() {
    g_mainThread = std::this_thread::get_id();
    g_mainThreadSet = true;
}

void InitClock() {
    uint32_t now = GetNowTicks();
    Rebase(now);
    // Start from the base time so that the first update is no second step.
    SetDateFields(BreakDownUtc(G_clockBase.sec));
    G_dateTime.tick = G_clockBase.tick;
    G_dateTime.tvSec = static_cast<int32_t>(G_clockBase.sec);
    G_dateTime.tvUsec = G_clockBase.usec;
    g_secondTick = now;
    UpdateClock();
    InitTimer();
    if (G_serviceHooks.clockYear != nullptr) G_serviceHooks.clockYear(G_dateTime.year < 2013 ? 2013 : G_dateTime.year);
}

void UpdateClock() {
    uint32_t now = GetNowTicks();
    if (G_clockMode >= 0 && G_clockMode <= 5) {
        if (TicksSince(now, g_secondTick) >= kTicksPerSecond) SecondStep(now);
        return;
    }
    uint32_t elapsed = TicksSince(now, G_clockBase.tick);
    int64_t t = G_clockBase.sec + (elapsed >> 15);
    const tm u = BreakDownUtc(t);
    if (u.tm_sec != G_dateTime.second) {
        // The tick at which this second began, however late this update
        // comes: the time texts count their milliseconds from it.
        G_dateTime.tick = now - (elapsed & 0x7FFF);
        SecondStep(now);
    }
    int64_t tvSec = t;
    int32_t tvUsec = static_cast<int32_t>((static_cast<uint64_t>(elapsed & 0x7FFF) * 1000000u) >> 15);
    if (u.tm_min != G_dateTime.minute) {
        Rebase(now);
        tvSec = G_clockBase.sec;
        tvUsec = G_clockBase.usec;
    }
    SetDateFields(u);
    G_dateTime.tvSec = static_cast<int32_t>(tvSec);
    G_dateTime.tvUsec = tvUsec;
    Publish();
}

int SetSysTime(int64_t t, int32_t source) {
    int64_t sysSec = 0;
    int32_t sysUsec = 0;
    ReadSystemTime(&sysSec, &sysUsec);
    if (t <= kTimeInvalidBefore) {
        if (g_invalidTimeLogs < 9) {
            ++g_invalidTimeLogs;
            char text[64];
            TimeText(t, text);
            SysLog("ERROR: SetSysTime, Invalid Time: %s, from %s\n", text, TimeSourceName(source));
        }
        return 0;
    }
    if (Abs64(t - sysSec) <= 1) return 0;
    if (source != TIME_SRC_USER && source >= G_timeSource) return 0;

    char text[64];
    TimeText(t, text);
    SysLog("INFO: Setting System Time: %s, from %s\n", text, TimeSourceName(source));

    const tm u = BreakDownUtc(t);
    if (FileExists("/dev/rtc0") && FileOpen("/dev/rtc0", kSlotRtc, kFileWrite | kFileNdelay, nullptr)) {
        if (PlatformSetRtc(u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec) != 1) {
            int e = errno;
            SysLog("WARNING: RTC ioctl returned %d <%s>\n", -1, strerror(e));
        }
        FileClose(kSlotRtc);
    } else {
        SysLog("WARNING: RTC unable to open /dev/rtc0\n");
    }

    timeval tv{};
    tv.tv_sec = static_cast<time_t>(t);
    tv.tv_usec = 0;
    PlatformSetSystemClock(tv);

    G_NVRam.timeZone = static_cast<int8_t>(G_timeZone);
    Rebase(GetNowTicks());
    WriteNVRam(1);
    G_timeChanged = 1;
    UpdateClock();

    if (Abs64(t - sysSec) > 300 && G_serviceHooks.clockJump != nullptr) G_serviceHooks.clockJump();
    if (G_serviceHooks.clockYear != nullptr) G_serviceHooks.clockYear(G_dateTime.year);
    G_timeSource = source;
    return 1;
}

int CheckXmTime(const int32_t* receiverTime) {
    if (receiverTime == nullptr) return 0;
    return CheckTimeSource(&g_xmTime, *receiverTime, TIME_SRC_XMWX, "INFO: Valid XM Weather Time Detected\n");
}

int CheckArincGpsTime(const DATE_TIME* gpsTime) {
    if (gpsTime == nullptr) return 0;
    DATE_TIME dt = {};
    dt.year = gpsTime->year;
    dt.month = gpsTime->month;
    dt.day = gpsTime->day;
    dt.hour = gpsTime->hour;
    dt.minute = gpsTime->minute;
    dt.second = gpsTime->second;
    // BCD digits above 9 give fields such as month 25 or hour 79, which the
    // calendar would carry into the next year or day: an invalid candidate
    // (before 2011) instead, which SetSysTime refuses.
    const bool inRange = dt.year >= 2000 && dt.year <= 2199 && dt.month >= 1 && dt.month <= 12 && dt.day >= 1 &&
                         dt.day <= 31 && dt.hour >= 0 && dt.hour <= 23 && dt.minute >= 0 && dt.minute <= 59 &&
                         dt.second >= 0 && dt.second <= 59;
    return CheckTimeSource(&g_arincTime, inRange ? DateTimeToTime(dt) : 0, TIME_SRC_GPS,
                           "INFO: Valid ARINC GPS Time Detected\n");
}

int CheckNmeaGpsTime(const char* rmcTime, const char* rmcDate) {
    if (rmcTime == nullptr || rmcDate == nullptr) return 0;
    DATE_TIME dt = {};
    dt.day = TwoDigits(rmcDate);
    dt.month = TwoDigits(rmcDate + (dt.day < 0 ? 0 : 2));
    int yy = dt.month < 0 ? -1 : TwoDigits(rmcDate + 4);
    dt.hour = TwoDigits(rmcTime);
    dt.minute = dt.hour < 0 ? -1 : TwoDigits(rmcTime + 2);
    dt.second = dt.minute < 0 ? -1 : TwoDigits(rmcTime + 4);
    // A field that is not two digits makes an invalid candidate (before 2011),
    // which SetSysTime refuses.
    int64_t t = 0;
    if (dt.day >= 0 && dt.month >= 0 && yy >= 0 && dt.hour >= 0 && dt.minute >= 0 && dt.second >= 0) {
        dt.year = 2000 + yy;
        t = DateTimeToTime(dt);
    }
    return CheckTimeSource(&g_nmeaTime, t, TIME_SRC_GPS, "INFO: Valid NMEA GPS Time Detected\n");
}

const char* GetTimeStringBuf(int format, char* out, size_t size) {
    if (out == nullptr || size == 0) return out;
    TIME_VIEW v = Snapshot();
    uint32_t now = GetNowTicks();
    // The seconds and the milliseconds from one reading: the ticks since the
    // last second change, whole seconds carried into the fields when that
    // change is late (a long pass of the main loop), so that the times of
    // successive texts never step backwards.
    const uint32_t since = TicksSince(now, v.dt.tick);
    int ms = static_cast<int>(static_cast<uint64_t>(since % kTicksPerSecond) * 1000u / kTicksPerSecond);
    if (since >= kTicksPerSecond && v.dt.year != 0) CarrySeconds(&v.dt, since / kTicksPerSecond);
    int lh = LocalHour(v);
    const DATE_TIME& d = v.dt;
    switch (format) {
        case 1:
            snprintf(out, size, "%02d:%02d:%02d %s", lh, d.minute, d.second, "L ");
            break;
        case 2:
            snprintf(out, size, "%02d:%02d:%02d %s", d.hour, d.minute, d.second, "Z ");
            break;
        case 4:
            snprintf(out, size, "%02d:%02d:%02d.%03d", lh, d.minute, d.second, ms);
            break;
        case 5:
            snprintf(out, size, "%02d/%02d/%02d @ %02d:%02d:%02d", d.month, d.day, d.year, lh, d.minute, d.second);
            break;
        case 6:
            snprintf(out, size, "%02d:%02d:%02d", lh, d.minute, d.second);
            break;
        case 7: {
            int sinceSecond = static_cast<int>(
                (static_cast<uint64_t>(TicksSince(now, g_secondTick)) * 1000u / 32768u) % 1000u);
            snprintf(out, size, "%d.%03d", G_upTime, sinceSecond);
            break;
        }
        case 8:
            snprintf(out, size, "%02d/%02d/%02d,%02d:%02d:%02d.%03d", d.month, d.day, d.year, lh, d.minute,
                     d.second, ms);
            break;
        case 10:
        case 11: {
            const tm u = BreakDownUtc(d.tvSec);
            if (format == 10) {
                snprintf(out, size, "%02d%02d%02d.%02d", u.tm_hour, u.tm_min, u.tm_sec,
                         static_cast<int>((d.tvUsec / 10000) % 100));
            } else {
                snprintf(out, size, "%02d%02d%02d", u.tm_mday, u.tm_mon + 1, (u.tm_year + 1900) % 100);
            }
            break;
        }
        default: {
            int h12 = lh % 12 == 0 ? 12 : lh % 12;
            snprintf(out, size, "%2d:%02d:%02d %s", h12, d.minute, d.second, lh < 12 ? "AM" : "PM");
            break;
        }
    }
    return out;
}

const char* GetTimeString(int format) {
    // One pair of buffers per thread: a thread's own text is never overwritten
    // by another thread asking at the same moment.
    thread_local char clockText[32];
    thread_local char stampText[32];
    bool stamp = format >= 4 && format <= 11 && format != 9;
    return GetTimeStringBuf(format, stamp ? stampText : clockText, 32);
}

int64_t DateTimeToTime(const DATE_TIME& dt) {
    // The unit keeps its clock in UTC, so the calendar conversion is UTC too.
    tm u{};
    u.tm_year = dt.year - 1900;
    u.tm_mon = dt.month - 1;
    u.tm_mday = dt.day;
    u.tm_hour = dt.hour;
    u.tm_min = dt.minute;
    u.tm_sec = dt.second;
    return static_cast<int64_t>(timegm(&u));
}

int64_t ParseTimeString(const char* text, int form) {
    if (form != 9 || text == nullptr) return kTimeInvalidBefore;
    int hour = TwoDigits(text);
    int minute = hour < 0 ? -1 : TwoDigits(text + 2);
    if (hour < 0 || minute < 0 || (text[4] != ' ' && text[4] != '-')) return kTimeInvalidBefore;
    const char* p = text + 5;
    char* end = nullptr;
    long year = strtol(p, &end, 10);
    if (end == p || (*end != '-' && *end != '/')) return kTimeInvalidBefore;
    p = end + 1;
    long month = strtol(p, &end, 10);
    if (end == p || (*end != '-' && *end != '/')) return kTimeInvalidBefore;
    p = end + 1;
    long day = strtol(p, &end, 10);
    if (end == p) return kTimeInvalidBefore;
    DATE_TIME dt = {};
    dt.year = static_cast<int32_t>(year);
    dt.month = static_cast<int32_t>(month);
    dt.day = static_cast<int32_t>(day);
    dt.hour = hour;
    dt.minute = minute;
    return DateTimeToTime(dt);
}

void GetLocalTime(int64_t* seconds) {
    if (seconds == nullptr) return;
    *seconds = G_clockBase.sec + TicksSince(GetNowTicks(), G_clockBase.tick) / kTicksPerSecond +
               static_cast<int64_t>(G_timeZone) * 3600;
}

float TimevalDiff(int32_t aSec, int32_t aUsec, int32_t bSec, int32_t bUsec) {
    // The times come from status records of other programs: any two values,
    // so the differences are taken in 64 bits.
    const int64_t sec = int64_t{aSec} - bSec, usec = int64_t{aUsec} - bUsec;
    return static_cast<float>(sec) + static_cast<float>(usec) * 0.000001f;
}

int GetDayOfYear() {
    int64_t local = 0;
    GetLocalTime(&local);
    const tm u = BreakDownUtc(local);
    int year = u.tm_year + 1900;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return kBefore[u.tm_mon] + u.tm_mday + (leap && u.tm_mon > 1 ? 1 : 0);
}

// ---- timer ----

void StartTimer() { G_timerRunning = 1; }
void StopTimer() { G_timerRunning = 0; }

void AddTimer(int32_t seconds) {
    int64_t v = static_cast<int64_t>(G_timerSecs) + seconds;
    if (v < 0) v = 0;
    if (v > 5940) v = 5940;
    G_timerSecs = static_cast<int32_t>(v);
    G_NVRam.timerPreset = static_cast<uint16_t>(G_timerSecs);
}

void ResetTimer() { G_timerSecs = G_timerDir > 0 ? 0 : static_cast<int32_t>(G_NVRam.timerPreset); }

void InitTimer() {
    G_timerRunning = 0;
    G_timerDir = (G_NVRam.displayOpts & 0x02) ? -1 : 1;
    ResetTimer();
}

void ToggleTimerDirection() {
    G_timerDir = -G_timerDir;
    uint8_t opts = G_NVRam.displayOpts;
    opts = static_cast<uint8_t>(G_timerDir < 0 ? (opts | 0x02) : (opts & ~0x02));
    G_NVRam.displayOpts = opts;
    WriteNVRam(1);
}

void TimerTick() {
    if (!G_timerRunning) return;
    G_timerSecs += G_timerDir;
    if (G_timerDir < 0 && G_timerSecs == 0) {
        PlaySound(17);
        SysLog("INFO: Timer\n");
    }
}
