// The screen-event router: a pending confirmation takes every key first; then
// the page decides: the flight pages (softkeys by menu path, knob pushes and
// turns, arrow keys), the CHECK screens, the start-up page. The top level of
// the menu tree and its timer, clock, engine and fuel branches are here; the
// settings and autopilot branch, the configuration overlays and the map branch
// have files of their own.
#include "ui/router.h"

#include <cmath>
#include <cstring>

#include "attitude/ahrs.h"
#include "core/clock.h"
#include "core/gpio.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power.h"
#include "core/recorder.h"
#include "setup/syscfg.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/instruments.h"
#include "engine/units.h"
#include "instruments/autopilot.h"
#include "map/mappan.h"
#include "map/mapstate.h"
#include "map/mapview.h"
#include "core/numeric.h"
#include "setup/setup.h"
#include "ui/alerts.h"
#include "panel/buttons.h"
#include "ui/knob_actions.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/router_internal.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

// Turns a key event and the knob detents gathered so far into menu moves, page changes, new
// settings and network events. HandleScreenEvent chooses a handler by page; on the flight pages a
// softkey is then offered to the menu branches in turn, and G_menuPath decides which one takes it.
// The path is a decimal trail that gains a digit per level, as in 2, 24, 243, with 0 as the top.
// Going back from a CHECK page relies on G_savedPageId, which must be set before G_pageId is
// changed.
int32_t G_menuPath = 0;

namespace router {

// All events share the one G_netEvent buffer. It is zeroed first so that no field of the last
// event lingers, and must be complete before the broadcast call.
void SendEvent(int32_t code, int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t apply) {
    std::memset(&G_netEvent, 0, sizeof G_netEvent);
    G_netEvent.msg.code = code;
    G_netEvent.msg.arg[0] = a0;
    G_netEvent.msg.arg[1] = a1;
    G_netEvent.msg.arg[2] = a2;
    G_netEvent.msg.arg[3] = a3;
    G_netEvent.msg.apply = apply;
    QXS_fileBroadcast(9);
}

int32_t PrimaryApply() { return G_netAddr.ownUnit == 175 ? 1 : 0; }

bool Installed(int32_t module) { return G_modules[module].hwMode != OFFLINE; }

void Knob0(int32_t function) { SetKnobFunction(&G_knobRight, function); }

bool MapUsable() { return G_mapFileState == 0 && G_mapReady != 0; }

// Remembers the page for the way back, then swaps it for a CHECK page: 1 gives 12, 7 gives 16, and
// a page outside 0 to 9 gives 11. The results all lie in 10 to 16, the range HandleScreenEvent
// sends to CheckScreenEvent. The menu path is left alone.
void OpenCheckScreen() {
    G_savedPageId = G_pageId;
    static constexpr int32_t kCheckPageOf[10] = {11, 12, 13, 10, 14, 13, 10, 16, 15, 10};
    const int32_t page = G_pageId;
    G_pageId = page >= 0 && page <= 9 ? kCheckPageOf[page] : 11;
    if (Installed(MOD_VPX)) {
        Knob0(KNOB_VPX);
        G_checkPage = kCheckPageVpx;
    } else {
        Knob0(KNOB_DIM);
        SelectChecklistByRpm();
    }
    CheckScreenKey(-999);
}

void BackToSavedPage() {
    G_pageId = G_savedPageId;
    G_menuPath = 0;
    UpdateKnobMasks();
    InitScreenConfig();
}

}  // namespace router

namespace {

using router::Installed;
using router::Knob0;
using router::SendEvent;

void SaveNow() { WriteNVRam(1); }

bool MapPageWithLayers(int32_t page) { return page == 7 || page == 8; }

// The conditions of the top-level ENGINE and EFIS keys (and their labels).
bool EngineKeyOn(int32_t page) {
    // Pages 2 and 5 do not offer this key, and pages 7 and 8 do so only while G_mapEngine is set.
    // TopLevelKey ignores the key when this is false.
    return Installed(MOD_ENG) && page != 2 && page != 5 && (!MapPageWithLayers(page) || G_mapEngine != 0);
}
bool EfisKeyOn(int32_t page) {
    return (Installed(MOD_AHRS) || Installed(MOD_AIR)) && page != 1 && (!MapPageWithLayers(page) || G_mapAir != 0);
}

// For these engine types EngineKey does not open path 33, and EgtChtKey holds peak detection off.
bool NoEgtMenu() {
    const int32_t type = G_engineCfg.engineType;
    return type == ENGINE_ROTAX || type == ENGINE_M14_9EGT || type == ENGINE_M14_9CHT;
}

bool LitreFuel() { return G_instLimits[FUEL_FLOW].UNITS == 1; }

// A total in the fuel unit shown: tenths of a gallon through the display
// conversion, back to whole units.
double FuelShown(double gallons) {
    // 12.34 gallons goes into the conversion as 123 tenths, so the result is no finer than a tenth
    // of a gallon, whatever the unit.
    return ToDisplayUnits(FUEL_FLOW, static_cast<int32_t>(std::lround(gallons * 10.0))) * 0.1;
}

// After every change of the fuel totals: the fuel computer's values, the log
// line, the event to the other displays, the save.
void FuelTotalsChanged(const char* what) {
    // G_NVRam must already hold the new totals. The casts below drop the fraction, so 37.9 goes to
    // the instrument and the event as 37 while the saved total keeps it.
    const double used = G_NVRam.galsUsed;
    const double rem = G_NVRam.galsRem;
    G_instValue[FUEL_COMP].value = static_cast<int32_t>(used);
    G_instValue[FUEL_COMP].auxValue = static_cast<int32_t>(rem);
    SysLog("FUEL COMP: %s (%s) Rem:%0.1f Used:%0.1f\n", what, LitreFuel() ? "LTR USED" : "GAL USED", FuelShown(rem),
           FuelShown(used));
    SendEvent(4, static_cast<int32_t>(used), static_cast<int32_t>(rem));
    SaveNow();
}

// Leaving a first-level menu for the top level.
void UpToTopLevel() {
    G_menuPath = 0;
    UpdateKnobMasks();
    // Saves whatever G_clockMode holds, so a caller that wants another mode kept sets it first, as
    // ClockKey does with 10.
    G_NVRam.clockMode = static_cast<uint8_t>(G_clockMode);
    SaveNow();
}

// A key whose condition fails does nothing, yet CoreMenuKey still reports path 0 as handled, so no
// other branch sees it.
void TopLevelKey(int32_t key, int32_t held) {
    const int32_t page = G_pageId;
    switch (key) {
    case 1:
        UpdateKnobMasks();
        GetNextScreen();
        InitScreenConfig();
        G_mapPan.active = 0;
        break;
    case 2:
        if (held) {
            ResetTimer();
        } else if (G_mapRegion.active) {
            G_menuPath = 6;
        } else {
            G_menuPath = 2;
            G_clockMode = 20;
            if (G_timerDir == -1) Knob0(KNOB_TIMER);
        }
        break;
    case 3:
        if (EngineKeyOn(page)) {
            G_menuPath = 3;
            Knob0(KNOB_NONE);
        }
        break;
    case 4:
        if (EfisKeyOn(page)) {
            G_menuPath = 4;
            UpdateKnobMasks();
        }
        break;
    case 5: router::OpenCheckScreen(); break;
    default: break;
    }
}

void TimerKey(int32_t key) {
    switch (key) {
    case 1: UpToTopLevel(); break;
    case 2:
        if (G_timerRunning)
            StopTimer();
        else
            StartTimer();
        break;
    case 3: ResetTimer(); break;
    case 4:
        G_menuPath = 24;
        G_clockMode = 10;
        Knob0(KNOB_NONE);
        break;
    case 5:
        ToggleTimerDirection();
        // Only a timer with direction -1 claims the knob; otherwise UpdateKnobMasks settles its
        // function again.
        if (G_timerDir == -1)
            Knob0(KNOB_TIMER);
        else
            UpdateKnobMasks();
        break;
    default: break;
    }
}

void ClockKey(int32_t key) {
    switch (key) {
    case 1:
        // Leaving during an edit drops it, since the edited hour and minute are not written to the
        // system time.
        G_clockMode = 10;
        UpToTopLevel();
        break;
    case 2:  // also while the time is being set (the label is then empty)
        G_clockTextFormat = (G_clockTextFormat + 1) % 3;
        G_NVRam.clockFormat = static_cast<uint8_t>(G_clockTextFormat);
        SaveNow();
        break;
    case 3:
        // One key both starts and ends an edit. In mode 10 it loads the current time into the edit
        // fields and gives the knob to the clock; in another mode it sets the edited time.
        if (G_clockMode == 10) {
            G_clockMode = 0;
            Knob0(KNOB_CLOCK);
            G_clockEditHour = G_dateTime.hour;
            G_clockEditMinute = G_dateTime.minute;
        } else {
            // The date is the one at this press, not at the start of the edit. An edit to 14:36
            // finished at 14:35:48 sets 14:36:00.
            DATE_TIME dt = G_dateTime;
            dt.hour = G_clockEditHour;
            dt.minute = G_clockEditMinute;
            dt.second = 0;
            SetSysTime(DateTimeToTime(dt), TIME_SRC_USER);
            G_clockMode = 10;
            Knob0(KNOB_NONE);
        }
        break;
    case 4: G_timeChanged = 1; break;
    default: break;
    }
}

void EngineKey(int32_t key) {
    switch (key) {
    case 1: UpToTopLevel(); break;
    case 2:
        G_menuPath = 32;
        Knob0(KNOB_FUEL);
        // Starts the adjustment from zero, so an amount left from an earlier visit is not applied
        // by FuelKey's softkey 5.
        G_NVRam.knobAdjust = 0;
        SaveNow();
        break;
    case 3:
        if (!NoEgtMenu()) {
            G_menuPath = 33;
            UpdateKnobMasks();
        }
        break;
    case 4:
        if (G_fadec.dataFresh > 0) {
            G_menuPath = 34;
            G_savedPageId = G_pageId;
            // Page 12 is a CHECK page, so later keys go to CheckScreenEvent, where path 34 falls
            // to the default case and returns to the page saved just above.
            G_pageId = 12;
            G_checkPage = kCheckPageFadec;
            InitScreenConfig();
        }
        break;
    case 5:
        G_NVRam.oatUnits = 1 - G_NVRam.oatUnits;
        SaveNow();
        break;
    default: break;
    }
}

void FuelKey(int32_t key) {
    switch (key) {
    case 1:
        G_menuPath = 3;
        Knob0(KNOB_NONE);
        break;
    case 2:
        G_NVRam.fuelCompMode = (G_NVRam.fuelCompMode + 1) % 7;
        SaveNow();
        break;
    case 3:
        // Only the mains count as full, so the auxiliary capacity is booked as used: 60 in the
        // mains and 20 in the auxiliary tanks give 60 remaining and 20 used. Fill All gives 80 and
        // 0.
        G_NVRam.galsRem = GetMainTanksSize();
        G_NVRam.galsUsed = GetAuxTanksSize();
        FuelTotalsChanged("Fill Mains");
        break;
    case 4:
        G_NVRam.galsUsed = 0.0;
        G_NVRam.galsRem = GetMainTanksSize() + GetAuxTanksSize();
        FuelTotalsChanged("Fill All");
        break;
    case 5: {
        const int32_t adjust = G_NVRam.knobAdjust;
        // The knob counts in the unit shown but the totals are in gallons, so litres are converted
        // to whole gallons: 10 litres are 2.64 and move 3, 1 litre is 0.26 and moves none. The
        // amount leaves used and joins remaining, which keeps their sum.
        const double a = LitreFuel() ? std::round(adjust * 0.264172) : adjust;  // half away from zero
        G_NVRam.galsUsed = G_NVRam.galsUsed - a;
        G_NVRam.galsRem = G_NVRam.galsRem + a;
        G_NVRam.knobAdjust = 0;
        FuelTotalsChanged("Adjust");
        break;
    }
    default: break;
    }
}

void ClearPeakRecords() {
    G_egtPeak = EGT_PEAK{};
    std::memset(G_egtPeakCyl, 0, sizeof G_egtPeakCyl);
}

void EgtChtKey(int32_t key) {
    switch (key) {
    case 1:
        G_menuPath = 3;
        Knob0(KNOB_NONE);
        break;
    case 2:
        G_NVRam.cylGaugeType = 0;
        SaveNow();
        break;
    case 3:
        if (NoEgtMenu()) {
            G_egtPeakDetect = 0;
            break;
        }
        G_egtPeakDetect = 1 - G_egtPeakDetect;
        SendEvent(15, G_egtPeakDetect);
        if (G_egtPeakDetect == 1) {
            ClearPeakRecords();
            // Must follow ClearPeakRecords, which replaces the whole record and would wipe this
            // value.
            G_egtPeak.reference = 9999;
        }
        InitScreenConfig();
        break;
    case 4:
        ClearPeakRecords();
        SysLog("PEAK: Resetting Peak Detect\n");
        break;
    default: break;
    }
}

// The paths of this file's branches; false for another path.
bool CoreMenuKey(int32_t path, int32_t key, int32_t held) {
    // True means that the path belongs here, even if the key did nothing; that stops MenuKey from
    // asking the other branches.
    switch (path) {
    case 0: TopLevelKey(key, held); return true;
    case 2: TimerKey(key); return true;
    case 24: ClockKey(key); return true;
    case 243:
        if (key == 1) {
            G_menuPath = 24;
            G_clockMode = 10;
            G_NVRam.clockMode = 10;
            SaveNow();
        }
        return true;
    case 3: EngineKey(key); return true;
    case 32: FuelKey(key); return true;
    case 33: EgtChtKey(key); return true;
    case 34:
        if (key == 1) {
            G_menuPath = 0;
            UpdateKnobMasks();
            G_pageId = G_savedPageId;
            InitScreenConfig();
        }
        return true;
    default: return false;
    }
}

bool MenuKey(int32_t path, int32_t key, int32_t held) {
    return CoreMenuKey(path, key, held) || router::SettingsMenuKey(path, key, held) ||
           router::ConfigOverlayKey(path, key) || router::MapMenuKey(path, key);
}

// A softkey (1..5) on the flight pages; held for the events 17..21.
void FlightSoftkey(int32_t key, int32_t held) {
    const int32_t path = G_menuPath;
    if (key != 1) {
        MenuKey(path, key, held);
        return;
    }
    G_keyEvent = 0;
    // While the lock is set softkey 1 does nothing, so a further press after an acknowledgement
    // does not also leave the menu.
    if (G_alertAckLock) return;
    if (G_currentAlert != -1) {
        // Must come before AckAlert, which sets G_currentAlert to -1.
        SendEvent(1, G_currentAlert);
        AckAlert(2);
        G_alertAckLock = 1;
        G_alertAckTick = GetNowTicks();
    } else if (!MenuKey(path, 1, held)) {
        // No branch owns this path, so softkey 1 falls back to the saved page and the top level.
        G_pageId = G_savedPageId;
        G_menuPath = 0;
        UpdateKnobMasks();
        SetGpio(92, 0);
        InitScreenConfig();
    }
    G_NVRam.screenConfig = G_pageId;
    WriteNVRam(0);
}

// Knob 0 pushed: with the pan cursor shown it selects the airport under the
// moved cursor, or closes the map's pages when it has not moved.
void Knob0Pushed() {
    if (!G_mapPan.active) {
        KnobPush(0);
        return;
    }
    if (MapPanMoved()) {
        MapPanAck();
        MapSelectAtCursor();
    } else {
        MapInfoClose();
        G_mapPan.active = 0;
    }
}

// Events 17 to 21 are softkeys 1 to 5 held (17 - 16 = 1), and 22 and 23 become knobs 0 and 1.
// Codes outside the ranges, such as 16, are dropped.
void FlightPageEvent(int32_t event) {
    if (event >= 1 && event <= 5)
        FlightSoftkey(event, 0);
    else if (event >= 17 && event <= 21)
        FlightSoftkey(event - 16, 1);
    else if (event == 6)
        Knob0Pushed();
    else if (event == 7)
        KnobPush(1);
    else if (event == 22 || event == 23)
        KnobPushAction(event - 22);
    else if (event >= 8 && event <= 15)
        AuxKeyAction(event);
}

// The CHECK screens; returns whether the labels are refreshed.
bool CheckScreenEvent(int32_t event, bool refresh) {
    // A short and a held press act alike. A sounding alert uses up the press; otherwise the menu
    // path decides how far back it goes.
    if (event == 1 || event == 17) {
        G_keyEvent = 0;
        if (G_currentAlert != -1) {
            AckAlert(2);
        } else {
            switch (G_menuPath) {
            case 633:
            case 535:
                FltPlanPageKey(1);
                refresh = false;
                break;
            // One level up drops the last digit: 523 becomes 52, and 5232, 5233 and 5235 become
            // 523.
            case 523: G_menuPath = 52; break;
            case 5232:
            case 5233:
            case 5235: G_menuPath = 523; break;
            default:
                G_menuPath = 0;
                UpdateKnobMasks();
                G_pageId = G_savedPageId;
                InitScreenConfig();
                break;
            }
        }
    } else if ((event >= 2 && event <= 5) || (event >= 18 && event <= 21)) {
        // The raw code is passed on, so a held softkey 2 arrives as 18, not as a key with a flag
        // as on the flight pages.
        CheckScreenKey(event);
        refresh = false;
    } else if (event == 6) {
        if (G_menuPath == 523) ToggleRecordMode();
        CheckScreenKey(6);
    } else if ((event >= 7 && event <= 11) || event == 22 || event == 23) {
        CheckScreenKey(event);
    }
    // One call per batch of detents, whatever its size.
    if (G_knobRight.detents != 0) {
        // Only the direction survives: 5 detents send 100 and -3 send -100. The left knob uses 200
        // and -200, which keeps both clear of the key codes.
        CheckScreenKey(G_knobRight.detents > 0 ? 100 : -100);
        G_knobRight.detents = 0;
        refresh = true;
    }
    if (G_knobLeft.detents != 0) {
        CheckScreenKey(G_knobLeft.detents > 0 ? 200 : -200);
        G_knobLeft.detents = 0;
        refresh = true;
    }
    return refresh;
}

void StartupEvent(int32_t event) {
    switch (event) {
    case 3:
    case 6:
    case 7:  // I AGREE, or a knob push
        SendEvent(13);
        if (router::PrimaryApply()) {
            SendAllBugs();
            SendNavSelections();
        }
        G_pageId = G_savedPageId;
        G_keyEvent = 0;
        InitScreenConfig();
        G_Autopilot.present = Installed(MOD_AHRS) ? 1 : 0;
        break;
    case 31:  // softkeys 4 and 5 held: the next panel model
        // Steps through 0 to 4 and wraps; the new type is stored before it is applied.
        G_NVRam.systemType = static_cast<uint8_t>((G_NVRam.systemType + 1) % 5);
        WriteSystemCfg();
        ApplySystemConfig();
        G_NVRam.dimLevel = 1000;
        InitBacklight();
        break;
    case 30:  // softkeys 3 and 5 held: the set-up mode
        G_enterCal = 1;
        SysLog("INFO: Going to Calibration\n");
        break;
    default: break;
    }
}

bool FlightPage(int32_t page) {
    return (page >= 1 && page <= 9) || page == 17 || page == 20 || (page >= 30 && page <= 37);
}

}  // namespace

void HandleScreenEvent() {
    const int32_t event = G_keyEvent;
    bool refresh = false;
    if (event != 0) {
        // A key that is taken ends the pass here. The knob detents are not cleared, so they are
        // left for a later pass.
        if (HandleConfirmKey(event)) {
            G_keyEvent = 0;
            return;
        }
        refresh = true;
    }
    // Read once, so a key that changes G_pageId does not alter which handler gets the detents of
    // the same pass.
    const int32_t page = G_pageId;
    if (FlightPage(page)) {
        if (event != 0) FlightPageEvent(event);
        if (G_knobRight.detents != 0) {
            KnobRotate(0);
            refresh = true;
        }
        if (G_knobLeft.detents != 0) {
            KnobRotate(1);
            refresh = true;
        }
    } else if (page >= 10 && page <= 16) {
        refresh = CheckScreenEvent(event, refresh);
    } else if (page == kPageStartup) {
        StartupEvent(event);
    }
    // Cleared whatever the page, so turns made where the knobs have no use, as on the start-up
    // page, do not carry over to the next one.
    G_keyEvent = 0;
    G_knobRight.detents = 0;
    G_knobLeft.detents = 0;
    if (refresh) UpdateSoftkeys();
}
