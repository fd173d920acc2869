// The engine timers' set-up page (page 35): the tach, Hobbs, today's and last
// flight's hours and today's date of the settings record, stepped by the knob,
// zeroed, and saved.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/nvram_fields.h"
#include "core/tick.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine_pages/setup_page.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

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

void ResetTimerPageState() { g_timerPage = TimerPageState{}; }
