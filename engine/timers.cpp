// Engine timers: the Hobbs, tach, today's and last flight's hours in the
// engine-time block of the settings record, advanced once a second while the
// engine runs, the start and shutdown log lines, and the set-up page that
// corrects them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/nvram_fields.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/config_pages.h"
#include "engine/instruments.h"
#include "engine/setup_page.h"
#include "grl2/drawtext.h"
#include "panel/buttons.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

int32_t G_engineRunCount = 0;

namespace {

// Above 400.0 RPM the engine runs; above 1500.0 RPM the tach meter counts.
constexpr int32_t kEngineRunsAbove = 4000, kTachCountsAbove = 15000;
constexpr double kHoursPerTick = 1.0 / (32768.0 * 3600.0);

// A float32 hour meter of the record summed in double precision: at 1000 h a
// second is less than five units of the float's last place, and from 8192 h
// it is less than half of one, so a float sum would run fast and then stop.
// The double is taken from the record again whenever the record no longer
// holds its float (a page edit, a received engine-time item).
struct HourSum {
    double hours = 0.0;
    bool taken = false;
};

struct TimerState {
    uint32_t stamp = 0;
    HourSum hobbs, tach, today, lastFlight;
};
TimerState g_timers;

double& Sum(HourSum& s, float record) {
    if (!s.taken || static_cast<float>(s.hours) != record) {
        s.hours = static_cast<double>(record);
        s.taken = true;
    }
    return s.hours;
}

int32_t Hundredths(float hours) { return SetupPageRound(static_cast<double>(hours) * 100.0); }

void PublishTimes() {
    const NVRAM_RECORD& nv = G_NVRam;
    G_instValue[HOBBS_TIME].value = Hundredths(nv.hobbsTime);
    G_instValue[TACH_TIME].value = Hundredths(nv.tachTime);
    G_instValue[TODAY_TIME].value = Hundredths(nv.todayTime);
    G_instValue[FLIGHT_TIME].value = Hundredths(nv.lastFlight);
}

bool EngineRunning() { return G_instValue[RPM].value > kEngineRunsAbove; }

}  // namespace

void UpdateEngineTimers() {
    NVRAM_RECORD& nv = G_NVRam;
    const uint32_t now = GetNowTicks();
    double dt = static_cast<double>(now - g_timers.stamp) * kHoursPerTick;
    g_timers.stamp = now;
    if (!EngineRunning()) {
        if (G_engineRunCount != 0)
            SysLog("INFO: Engine Shutdown @%02d:%02d:%02d Tach: %.2f, Hobbs: %.2f\n", G_dateTime.hour,
                   G_dateTime.minute, G_dateTime.second, static_cast<double>(nv.tachTime),
                   static_cast<double>(nv.hobbsTime));
        G_engineRunCount = 0;
    } else {
        if (G_engineRunCount == 0) {
            SysLog("INFO: Engine Started @%02d:%02d:%02d Tach: %.2f, Hobbs: %.2f\n", G_dateTime.hour,
                   G_dateTime.minute, G_dateTime.second, static_cast<double>(nv.tachTime),
                   static_cast<double>(nv.hobbsTime));
            nv.lastFlight = 0.0f;
            const int32_t day = GetDayOfYear();
            if (day != nv.todayDate) {
                SysLog("INFO: Engine Timers, New day (%d != %d), Resetting today time\n", day,
                       static_cast<int32_t>(nv.todayDate));
                nv.todayTime = 0.0f;
                nv.todayDate = day;
                WriteNVRam(1);
            }
            dt = 0.0;
        }
        G_engineRunCount += 1;
        double& hobbs = Sum(g_timers.hobbs, nv.hobbsTime);
        hobbs += dt;
        nv.hobbsTime = static_cast<float>(hobbs);
        double& today = Sum(g_timers.today, nv.todayTime);
        today += dt;
        nv.todayTime = static_cast<float>(today);
        double& flight = Sum(g_timers.lastFlight, nv.lastFlight);
        flight += dt;
        nv.lastFlight = static_cast<float>(flight);
        if (G_instValue[RPM].value > kTachCountsAbove) {
            double& tach = Sum(g_timers.tach, nv.tachTime);
            tach += dt;
            nv.tachTime = static_cast<float>(tach);
        }
    }
    PublishTimes();
}

void LogEngineStartStop() {
    if (EngineRunning()) {
        if (G_engineRunCount == 0)
            SysLog("Engine Started @%02d:%02d:%02d\n", G_dateTime.hour, G_dateTime.minute, G_dateTime.second);
        G_engineRunCount += 1;
    } else {
        if (G_engineRunCount != 0)
            SysLog("Engine Shutdown @%02d:%02d:%02d\n", G_dateTime.hour, G_dateTime.minute, G_dateTime.second);
        G_engineRunCount = 0;
    }
}

// ---- set-up page 35 ----

namespace {

constexpr int32_t kTimerItems = 5, kTimerFirstY = 41, kTimerDateItem = 4;
constexpr int32_t kDaysInYear = 366;

struct TimerPageState {
    SetupPageCursor cursor{1, kTimerFirstY};
    int32_t step = 1;  // tenths of an hour per detent: 1 or 10
};
TimerPageState g_timerPage;

// The byte offset in the record of the hours of item k; 0 for the date.
size_t TimerOffset(int32_t item) {
    switch (item) {
        case 1: return offsetof(NVRAM_RECORD, tachTime);
        case 2: return offsetof(NVRAM_RECORD, hobbsTime);
        case 3: return offsetof(NVRAM_RECORD, todayTime);
        case 5: return offsetof(NVRAM_RECORD, lastFlight);
        default: return 0;
    }
}
// The record is packed: its floats are copied, never addressed.
float ReadHours(size_t offset) {
    float v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&G_NVRam) + offset, sizeof v);
    return v;
}
void WriteHours(size_t offset, float v) {
    std::memcpy(reinterpret_cast<uint8_t*>(&G_NVRam) + offset, &v, sizeof v);
}

// hours + detents x step tenths, in double precision, held to what the
// record's start check and the peer's link check accept (0 to 10^6 hours), so
// that no turn of the knob makes a time that the next start would throw away.
float AddTenths(float hours, size_t offset, int64_t detents, int32_t step) {
    double v = static_cast<double>(hours) + static_cast<double>(detents) * step * 0.1;
    if (const NVField* f = NVFieldAt(offset)) {
        if (v < f->min) v = f->min;
        if (v > f->max) v = f->max;
    }
    return static_cast<float>(v);
}

// The day of the year stepped within 1..366, wrapping at both ends.
int32_t StepDay(int32_t day, int64_t detents) {
    const int64_t r = (static_cast<int64_t>(day) - 1 + detents) % kDaysInYear;
    return static_cast<int32_t>((r < 0 ? r + kDaysInYear : r) + 1);
}

void DrawTimerPage() {
    const NVRAM_RECORD& nv = G_NVRam;
    SetupPageTitle("Set Tach and Hobbs Time");
    const int32_t sel = g_timerPage.cursor.item;
    const float y0 = static_cast<float>(kTimerFirstY);
    const float row = static_cast<float>(kSetupPageRow);
    SetupPageItemF(y0, "1. Tach Time", sel == 1, "%.1f", static_cast<double>(nv.tachTime));
    SetupPageItemF(y0 + row, "2. Hobbs Time", sel == 2, "%.1f", static_cast<double>(nv.hobbsTime));
    SetupPageItemF(y0 + 2 * row, "3. Today's Time", sel == 3, "%.1f", static_cast<double>(nv.todayTime));
    SetupPageItemF(y0 + 3 * row, "4. Today's Date", sel == 4, "%d", static_cast<int32_t>(nv.todayDate));
    SetupPageItemF(y0 + 4 * row, "5. Last Flight Time", sel == 5, "%.1f", static_cast<double>(nv.lastFlight));
    SetupPageMark(g_timerPage.cursor);
}

}  // namespace

void ConfigEngineTimersPage() {
    G_pageId = kPageSetupZeroSave;
    UpdateSoftkeys();
    DrawTimerPage();
    NVRAM_RECORD& nv = G_NVRam;
    SetupPageItems items;
    items.count = kTimerItems;
    items.firstY = kTimerFirstY;
    const int32_t item = g_timerPage.cursor.item;
    switch (SetupPageTakeEvent(g_timerPage.cursor, items)) {
        case kCalKeySelect:  // ZERO
            if (item == kTimerDateItem) nv.todayDate = 1;
            else if (const size_t at = TimerOffset(item); at != 0) WriteHours(at, 0.0f);
            break;
        case kCalKeySave:
            nv.lastWriteTick = GetNowTicks();
            WriteNVRam(1);
            ShowMessage(6, 320, 240, 32768, "Saving Engine Timers ... DONE");
            break;
        case kCalKeyPush:
        case kSetupPageHeldPush: g_timerPage.step = g_timerPage.step == 1 ? 10 : 1; break;
        default: break;
    }
    if (const int32_t d = SetupPageTakeDetents(); d != 0) {
        const int32_t sel = g_timerPage.cursor.item;
        if (sel == kTimerDateItem) nv.todayDate = StepDay(nv.todayDate, d);
        else if (const size_t at = TimerOffset(sel); at != 0)
            WriteHours(at, AddTenths(ReadHours(at), at, d, g_timerPage.step));
    }
}

void ResetEngineTimerState() {
    G_engineRunCount = 0;
    g_timers = TimerState{};
    g_timerPage = TimerPageState{};
}
