// The maintenance page of the CHECK screen (sub-page 20): the items of
// MAINT.QXD with their last sign-off, interval and next due point, a red row
// bar for each item that is due, the sign-off, the copies of recorded data and
// of the system log to the card, the about page, the playback menu and the way
// into the set-up mode.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/datastore.h"
#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/sdcard.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/drawtext.h"
#include "grl2/lists.h"
#include "setup/aircraft_data.h"
#include "setup/check_pages.h"
#include "setup/setup.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "records/menu.h"
#include "records/setup_mode.h"
#include "ui/screen.h"

int32_t G_maintSel = 0;
MAINT_NOTICE G_maintNotice = {};

namespace {

// Menu paths of the page.
constexpr int32_t kPathList = kMenuMaint, kPathAdmin = kMenuMaintAdmin, kPathDataCopy = kMenuMaintDataCopy,
                  kPathLogCopy = kMenuMaintLogCopy, kPathSignOff = kMenuMaintSignOff;
constexpr int32_t kPathBalance = 522;
// Handles of G_checkHandles the page moves or switches.
constexpr int32_t kNoticeNoCard = 1, kNoticeAreYouSure = 2;
constexpr uint32_t kNoticeTicks = 65536;  // 2 s
constexpr int32_t kKeyCalibrationHeld = 4 + 16;
// Minutes of data one step of the knob adds or takes off.
constexpr int32_t kCopyStepMinutes = 30;
// The data store keeps 36000 records, one every logging interval.
constexpr int64_t kStoreRecords = 36000;
// Pixels between an item's interval and its unit.
constexpr float kUnitsGap = 6.0f;

void SetNotice(int32_t kind) {
    const uint32_t now = GetNowTicks();
    G_maintNotice.kind = kind;
    G_maintNotice.start = now != 0 ? now : 1;  // 0 means "not shown"
    G_maintNotice.duration = kNoticeTicks;
}

void ToMenu(int32_t path) {
    G_menuPath = path;
    RequestSoftkeyUpdate();
}

// Today's date as the items hold it.
void Today(char* text, size_t size) {
    std::snprintf(text, size, "%02d/%02d/%04d", static_cast<int>(G_dateTime.month), static_cast<int>(G_dateTime.day),
                  static_cast<int>(G_dateTime.year));
}

// A sign-off of the selected item; nothing when there is no item to sign.
void SignOff() {
    if (G_maintSel < 0 || G_maintSel >= G_maintCount || G_maintSel >= kMaintItems) return;
    MAINT_ITEM& item = G_maintItems[G_maintSel];
    Today(item.lastDate, sizeof item.lastDate);
    item.lastTach = G_NVRam.tachTime;
    WriteMaintFile();
}

// The knob on the data-copy prompt: whole half hours, from 0 to what the
// data store holds.
void StepCopyMinutes() {
    int64_t minutes = static_cast<int64_t>(G_dataCopyMinutes / kCopyStepMinutes) * kCopyStepMinutes;
    minutes += G_knobRight.detents > 0 ? kCopyStepMinutes : -kCopyStepMinutes;
    const int64_t cap = static_cast<int64_t>(G_logInterval) * kStoreRecords / 60;
    if (minutes <= 0)
        minutes = 0;
    else if (minutes > cap)
        minutes = cap > 0 ? cap : 0;
    G_dataCopyMinutes = static_cast<int32_t>(minutes);
    RequestSoftkeyUpdate();
}

// One event; false when the page is not to be drawn after it.
bool HandleEvent(int32_t event) {
    const int32_t path = G_menuPath;
    const bool cardReady = G_sdCard.state == kSdCardReady;
    switch (event) {
    case 2:
        if (path == kPathList) {
            G_pageId = ModuleInstalled(MOD_ENG) ? 12 : 11;
            InitScreenConfig();
            G_checkPage = kCheckPageWb;
            ToMenu(kPathBalance);
            LoadAircraftPicture();
            return false;
        }
        if (path == kPathAdmin) ToMenu(kPathDataCopy);
        break;
    case 3:
        if (path == kPathList) {
            G_menuPath = kPathAdmin;
            SetKnobFunction(&G_knobRight, KNOB_NONE);
            RequestSoftkeyUpdate();
        } else if (path == kPathAdmin) {
            ToMenu(kPathLogCopy);
        } else if (path == kPathSignOff) {
            SignOff();
            ToMenu(kPathList);
        }
        break;
    case 4:
        if (path == kPathList) {
            G_maintSel = WrapIndex(G_maintSel, G_maintCount, -1);
        } else if (path == kPathDataCopy || path == kPathLogCopy) {
            if (!cardReady)
                SetNotice(kNoticeNoCard);
            else if (path == kPathDataCopy)
                StartDatastoreToSD(G_dataCopyMinutes);
            else
                CopySysLogToSD();
            ToMenu(kPathAdmin);
        } else if (path == kPathSignOff) {
            ToMenu(kPathAdmin);
        }
        break;
    case 5:
        if (path == kPathList) {
            G_maintSel = WrapIndex(G_maintSel, G_maintCount, 1);
        } else if (path == kPathAdmin) {
            SetNotice(kNoticeAreYouSure);
            ToMenu(kPathSignOff);
        } else if (path == kPathDataCopy || path == kPathLogCopy) {
            ToMenu(kPathAdmin);
        }
        break;
    case 6:
        // At 523 the key router has toggled the recorder before this call.
        if (path == kPathList || path == kPathAdmin) {
            G_checkPage = path == kPathList ? kCheckPageAbout : kCheckPagePlayback;
            RequestSoftkeyUpdate();
            return false;  // the next frame draws the page chosen
        }
        break;
    case kKeyCalibrationHeld:
        // Only where the key reads CALIBRATION: elsewhere it is PREV, START or
        // CANCEL, and holding one of those must not end the flight display.
        if (path == kPathAdmin) {
            G_enterCal = 1;
            SysLog("INFO: Going to Calibration\n");
            return false;
        }
        break;
    case 100:
    case -100:
        if (path == kPathDataCopy) StepCopyMinutes();
        G_knobRight.detents = 0;
        break;
    default: break;
    }
    return true;
}

// The item's due state and the text of its next due point; due is -1 for
// units that are neither tach hours nor days (their bar is left alone).
int DueState(const MAINT_ITEM& item, char* next, size_t size) {
    next[0] = '\0';
    const char unit = item.units[0];
    if (unit == 'T' || unit == 't') {
        const double due = static_cast<double>(item.interval) + item.lastTach;
        std::snprintf(next, size, "%1.2f", due);
        return due < G_NVRam.tachTime ? 1 : 0;
    }
    if (unit == 'D' || unit == 'd') {
        std::snprintf(next, size, "%.32s", item.lastDate);
        if (AddDaysToDate(next, item.interval) != 0) return 0;  // no date, or beyond the calendar
        return CompareDateToToday(next) == -1 ? 1 : 0;
    }
    return -1;
}

void DrawItems(const SCREEN_REGION& r) {
    const float left = static_cast<float>(r.x0);
    const float top = static_cast<float>(r.y0);
    DrawText(31, 17, DT_TEXT_LEFT, left + 3, top + 83, "Description");
    DrawText(31, 17, DT_TEXT_LEFT, 200, top + 83, "Date");
    DrawText(31, 17, DT_TEXT_LEFT, 290, top + 83, "Tach");
    DrawText(31, 17, DT_TEXT_LEFT, 350, top + 83, "Interval");
    DrawText(31, 17, DT_TEXT_LEFT, 510, top + 83, "Next");
    const int32_t count = G_maintCount < kMaintItems ? G_maintCount : kMaintItems;
    for (int32_t i = 0; i < count; ++i) {
        const MAINT_ITEM& item = G_maintItems[i];
        const float y = top + 105 + 20.0f * static_cast<float>(i);
        if (i == G_maintSel) CheckHandleMove(kMaintCursor, 0, y);
        char next[40];
        const int due = DueState(item, next, sizeof next);
        if (due >= 0 && G_checkRowBars[i] > 0) ChangeSkip(&G_drawList2, G_checkRowBars[i], due != 0 ? 0 : 1);
        const int colour = due == 1 ? 2 : 31;
        DrawText(colour, 13, DT_TEXT_LEFT, left + 3, y, "%.*s", kAircraftText, item.desc);
        DrawText(colour, 13, DT_TEXT_LEFT, 200, y, "%.*s", kAircraftText, item.lastDate);
        DrawText(colour, 13, DT_TEXT_LEFT, 290, y, "%1.2f", static_cast<double>(item.lastTach));
        const int intervalEnd = DrawText(colour, 13, DT_TEXT_LEFT, 350, y, "%.1d", static_cast<int>(item.interval));
        // An interval of four digits or more pushes its unit right instead of
        // running into it.
        const float unitsX = std::max(380.0f, static_cast<float>(intervalEnd) + kUnitsGap);
        DrawText(colour, 13, DT_TEXT_LEFT, unitsX, y, "%.*s", kAircraftText, item.units);
        if (next[0] != '\0') DrawText(colour, 13, DT_TEXT_LEFT, 510, y, "%s", next);
    }
}

void DrawNotice() {
    const uint32_t now = GetNowTicks();
    if (G_menuPath == kPathSignOff) {
        G_maintNotice.start = now != 0 ? now : 1;
    } else if (G_maintNotice.kind == kNoticeAreYouSure) {
        G_maintNotice.start = 0;
        CheckHandleShow(kNoticeGroup, false);
    }
    if (G_maintNotice.start == 0) return;
    if (TicksSince(now, G_maintNotice.start) < G_maintNotice.duration) {
        CheckHandleShow(kNoticeGroup, true);
        DrawText(31, 27, DT_TEXT_LEFT, 247, 242, "%s",
                 G_maintNotice.kind == kNoticeNoCard ? "NO SD CARD" : "ARE YOU SURE?");
    } else {
        CheckHandleShow(kNoticeGroup, false);
        G_maintNotice.kind = 0;
        G_maintNotice.start = 0;
    }
}

}  // namespace

void MaintenancePage(int32_t event) {
    if (G_pageId < kPageCheckFull || G_pageId > kPageCheckEfis) return;
    GRL2_FONT_LIST* previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList2);
    if (event != 0 && !HandleEvent(event)) {
        GRL2_SetCurFontList(previous);
        return;
    }
    const SCREEN_REGION& r = G_checkRegion;
    const float cx = static_cast<float>(r.cx);
    DrawText(31, 27, DT_TEXT_CENTER, cx, static_cast<float>(r.y0 + 5), "Aircraft Maintenance");
    DrawText(31, 17, DT_TEXT_CENTER, cx, static_cast<float>(r.y0 + 35), "Engine/Flight Timers (hours)");
    DrawText(31, 17, DT_TEXT_CENTER, cx, static_cast<float>(r.y0 + 55),
             "  Tach: %1.2f    Hobbs: %1.2f    Today: %1.2f    Last Flight: %1.2f  ",
             static_cast<double>(G_NVRam.tachTime), static_cast<double>(G_NVRam.hobbsTime),
             static_cast<double>(G_NVRam.todayTime), static_cast<double>(G_NVRam.lastFlight));
    DrawItems(r);
    DrawNotice();
    GRL2_SetCurFontList(previous);
}
