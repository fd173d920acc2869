// The screen-event router: a pending confirmation takes every key first; then
// the page decides: the flight pages (softkeys by menu path, knob pushes and
// turns, arrow keys), the CHECK screens, the start-up page. The top level of
// the menu tree and its timer, clock, engine and fuel branches are here; the
// settings and autopilot branch, the configuration overlays and the map branch
// have files of their own.
#include "menus/router.h"

#include <cmath>
#include <cstring>

#include "attitude/ahrs_drivers.h"
#include "core/clock.h"
#include "core/gpio.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/recorder.h"
#include "attitude/syscfg.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "devices/navdata.h"
#include "engine_pages/page.h"
#include "records/engine_values.h"
#include "autopilot/ap_control.h"
#include "map/chart.h"
#include "map/fltplan_page.h"
#include "map/mappan.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "core/numeric.h"
#include "setup/setup.h"
#include "ui/alerts.h"
#include "panel/buttons.h"
#include "menus/knob_actions.h"
#include "ui/knobs.h"
#include "menus/menu_table.h"
#include "ui/messages.h"
#include "menus/router_internal.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "vpx/vpx_link.h"
#include "vpx_pages/vpx_status_page.h"

namespace {
constexpr int32_t kCheckScreenEntry = -999;  // what a CHECK screen receives when it opens
}  // namespace

namespace router {

void Knob0(int32_t function) { SetKnobFunction(&G_knobRight, function); }

void SaveNow() { WriteNVRam(1); }

bool MapUsable() { return G_mapFileState == 0 && G_mapReady != 0; }

void OpenCheckScreen() {
    G_savedPageId = G_pageId;
    // The CHECK screen of each flight page 0..9.
    static constexpr int32_t kCheckPageOf[10] = {
        kPageCheckFull, kPageCheckEms,     kPageCheckEfis,   kPageCheckEfisEms, kPageCheckSixPack,
        kPageCheckEfis, kPageCheckEfisEms, kPageCheckMapEms, kPageCheckMap,     kPageCheckEfisEms};
    const int32_t page = G_pageId;
    G_pageId = page >= 0 && page <= kPageLastFlight ? kCheckPageOf[page] : kPageCheckFull;
    if (ModuleInstalled(MOD_VPX)) {
        Knob0(KNOB_VPX);
        G_checkPage = kCheckPageVpx;
    } else {
        Knob0(KNOB_DIM);
        SelectChecklistByRpm();
    }
    // The key that opened the screen is taken: a sub-page that reads the
    // pending key (the VP-X page) must not see it again.
    G_keyEvent = 0;
    CheckScreenKey(kCheckScreenEntry);
}

void BackToSavedPage() {
    G_pageId = G_savedPageId;
    G_menuPath = kMenuTop;
    UpdateKnobMasks();
    InitScreenConfig();
}

void UpToTopLevel() {
    G_menuPath = kMenuTop;
    UpdateKnobMasks();
    G_NVRam.clockMode = static_cast<uint8_t>(G_clockMode);
    SaveNow();
}

void OpenTimer() {
    G_menuPath = 2;
    G_clockMode = 20;
    if (G_timerDir == -1) Knob0(KNOB_TIMER);
}

void ToggleOatUnits() {
    G_NVRam.oatUnits = 1 - G_NVRam.oatUnits;
    SaveNow();
}

}  // namespace router

namespace {

using router::Knob0;
using router::SaveNow;
using router::SendEvent;
using router::UpToTopLevel;

constexpr int32_t kPageFadec = kPageCheckEms;  // the CHECK screen that shows the FADEC status

bool MapPageWithLayers(int32_t page) { return page == kPageMapEngine || page == kPageMap; }

// ---- top level, path 0 ----

bool PageRotationMoves() { return ProbeNextScreen(G_pageId) != G_pageId; }

void NextPage(int32_t) {
    UpdateKnobMasks();
    GetNextScreen();
    InitScreenConfig();
    G_mapPan.active = 0;
}

void TimerOrMapLabel(int n) { SetSoftkeyLabel(n, G_mapRegion.active ? "MAP" : "TIMER"); }

void TimerOrMap(int32_t held) {
    if (held)
        ResetTimer();
    else if (G_mapRegion.active)
        G_menuPath = kMenuMap;
    else
        router::OpenTimer();
}

bool EngineKeyOn() {
    const int32_t page = G_pageId;
    return ModuleInstalled(MOD_ENG) && page != kPageEfis && page != kPageEfisMap &&
           (!MapPageWithLayers(page) || G_mapEngine != 0);
}
bool EfisKeyOn() {
    const int32_t page = G_pageId;
    return (ModuleInstalled(MOD_AHRS) || ModuleInstalled(MOD_AIR)) && page != kPageEms &&
           (!MapPageWithLayers(page) || G_mapAir != 0);
}

void OpenEngine(int32_t) {
    G_menuPath = 3;
    Knob0(KNOB_NONE);
}

void OpenEfis(int32_t) {
    G_menuPath = 4;
    UpdateKnobMasks();
}

void Check(int32_t) { router::OpenCheckScreen(); }

// ---- timer and clock, paths 2, 24, 243 ----

void TimerReturn(int32_t) { UpToTopLevel(); }

void StartStopTimer(int32_t) {
    if (G_timerRunning)
        StopTimer();
    else
        StartTimer();
}

void TimerReset(int32_t) { ResetTimer(); }

void OpenClock(int32_t) {
    G_menuPath = 24;
    G_clockMode = 10;
    Knob0(KNOB_NONE);
}

void TimerDirection(int32_t) {
    ToggleTimerDirection();
    if (G_timerDir == -1)
        Knob0(KNOB_TIMER);
    else
        UpdateKnobMasks();
}

bool ClockShown() { return G_clockMode == 10; }

void ClockReturn(int32_t) {
    G_clockMode = 10;
    UpToTopLevel();
}

void ClockFormat(int32_t) {
    G_clockTextFormat = (G_clockTextFormat + 1) % 3;
    G_NVRam.clockFormat = static_cast<uint8_t>(G_clockTextFormat);
    SaveNow();
}

void ClockSetOrSave(int32_t) {
    if (G_clockMode == 10) {
        G_clockMode = 0;
        Knob0(KNOB_CLOCK);
        G_clockEditHour = G_dateTime.hour;
        G_clockEditMinute = G_dateTime.minute;
    } else {
        DATE_TIME dt = G_dateTime;
        dt.hour = G_clockEditHour;
        dt.minute = G_clockEditMinute;
        dt.second = 0;
        SetSysTime(DateTimeToTime(dt), TIME_SRC_USER);
        G_clockMode = 10;
        Knob0(KNOB_NONE);
    }
}

void ClockNetSync(int32_t) { G_timeChanged = 1; }

void Clock243Return(int32_t) {
    G_menuPath = 24;
    G_clockMode = 10;
    G_NVRam.clockMode = 10;
    SaveNow();
}

// ---- engine, fuel, EGT/CHT, FADEC: paths 3, 32, 33, 34 ----

bool NoEgtMenu() {
    const int32_t type = G_engineCfg.engineType;
    return type == ENGINE_ROTAX || type == ENGINE_M14_9EGT || type == ENGINE_M14_9CHT;
}

bool LitreFuel() { return G_instLimits[FUEL_FLOW].UNITS == 1; }

// After every change of the fuel totals: the fuel computer's values, the log
// line, the event to the other displays, the save.
void FuelTotalsChanged(const char* what) {
    const double used = G_NVRam.galsUsed;
    const double rem = G_NVRam.galsRem;
    G_instValue[FUEL_COMP].value = static_cast<int32_t>(used);
    G_instValue[FUEL_COMP].auxValue = static_cast<int32_t>(rem);
    SysLog("FUEL COMP: %s (%s) Rem:%0.1f Used:%0.1f\n", what, LitreFuel() ? "LTR USED" : "GAL USED", FuelTotalShown(rem),
           FuelTotalShown(used));
    SendEvent(NET_EV_FUEL_TOTALS, static_cast<int32_t>(used), static_cast<int32_t>(rem));
    SaveNow();
}

void EngineReturn(int32_t) { UpToTopLevel(); }

void OpenFuel(int32_t) {
    G_menuPath = 32;
    Knob0(KNOB_FUEL);
    G_NVRam.knobAdjust = 0;
    SaveNow();
}

void OpenEgtCht(int32_t) {
    G_menuPath = kMenuEgtCht;
    UpdateKnobMasks();
}

// The FADEC status page is offered while a port is set up for a FADEC.
bool FadecLinked() { return G_fadec.inUse == 1; }

void OpenFadec(int32_t) {
    G_menuPath = 34;
    G_savedPageId = G_pageId;
    G_pageId = kPageFadec;
    G_checkPage = kCheckPageFadec;
    InitScreenConfig();
}

void OatUnits(int32_t) { router::ToggleOatUnits(); }

void BackToEngine(int32_t) { OpenEngine(0); }

void FuelMode(int32_t) {
    G_NVRam.fuelCompMode = (G_NVRam.fuelCompMode + 1) % 7;
    SaveNow();
}

void FillMains(int32_t) { FuelCompFillMains(); }

void FillAll(int32_t) { FuelCompFillAll(); }

void FuelAdjust(int32_t) {
    const int32_t adjust = G_NVRam.knobAdjust;
    double a = LitreFuel() ? std::round(adjust * 0.264172) : adjust;  // half away from zero
    // No further than the totals the other displays take from this one.
    a = FuelAdjustWithinBounds(G_NVRam.galsUsed, G_NVRam.galsRem, a);
    G_NVRam.galsUsed = G_NVRam.galsUsed - a;
    G_NVRam.galsRem = G_NVRam.galsRem + a;
    G_NVRam.knobAdjust = 0;
    FuelTotalsChanged("Adjust");
}

void ClearPeakRecords() {
    G_egtPeak = EGT_PEAK_ORDER{};
    std::memset(G_egtPeakCyl, 0, sizeof G_egtPeakCyl);
}

void CylBarGraph(int32_t) {
    G_NVRam.cylGaugeType = 0;
    SaveNow();
}

bool PeakDetectOn() { return G_egtPeakDetect == 1; }

void PeakDetect(int32_t) {
    if (NoEgtMenu()) {
        G_egtPeakDetect = 0;
        return;
    }
    G_egtPeakDetect = 1 - G_egtPeakDetect;
    SendEvent(NET_EV_EGT_PEAK, G_egtPeakDetect);
    if (G_egtPeakDetect == 1) {
        ClearPeakRecords();
        G_egtPeak.reserved = 9999;
    }
    InitScreenConfig();
}

// "SEQ:" and the cylinders (1-based) in the order they peaked, while peak
// detection is on.
void PeakSequenceLabel(int n) {
    if (G_egtPeakDetect != 1) {
        SetSoftkeyLabel(n, "");
        return;
    }
    char text[kSoftkeyLabelLen] = "SEQ:";
    const int32_t count = G_egtPeak.peakCount;
    if (count >= 1 && count <= 6) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t cyl = G_egtPeak.peakSeq[i];
            text[4 + i] = static_cast<char>('0' + (cyl >= 0 && cyl <= 8 ? cyl + 1 : 0));
        }
        text[4 + count] = '\0';
    }
    SetSoftkeyLabel(n, text);
}

void ResetPeaks(int32_t) {
    ClearPeakRecords();
    SysLog("PEAK: Resetting Peak Detect\n");
}

void FadecReturn(int32_t) {
    G_menuPath = kMenuTop;
    UpdateKnobMasks();
    G_pageId = G_savedPageId;
    InitScreenConfig();
}

void PageListKnobLabel(int n) { SetSoftkeyLabel(n, "(PAGE LIST)"); }

using menu::MenuPath;

constexpr MenuPath kCoreMenus[] = {
    {.path = 0,
     .keys = {{.text = "PAGE", .shows = PageRotationMoves, .blank = " ", .action = NextPage, .actsBlank = true},
              {.label = TimerOrMapLabel, .action = TimerOrMap},
              {.text = "ENGINE", .shows = EngineKeyOn, .blank = " ", .action = OpenEngine},
              {.text = "EFIS", .shows = EfisKeyOn, .blank = " ", .action = OpenEfis},
              {.text = "CHECK", .action = Check}}},
    {.path = 2,
     .keys = {{.text = "RETURN", .action = TimerReturn},
              {.text = "STOP", .on = [] { return G_timerRunning != 0; }, .offText = "START", .action = StartStopTimer},
              {.text = "RESET", .action = TimerReset},
              {.text = "CLOCK", .action = OpenClock},
              {.text = "UP/DN", .action = TimerDirection}}},
    {.path = 24,
     .keys = {{.text = "RETURN", .action = ClockReturn},
              // also while the time is being set
              {.text = "FORMAT", .shows = ClockShown, .blank = "", .action = ClockFormat, .actsBlank = true},
              {.text = "SET", .on = ClockShown, .offText = "SAVE", .action = ClockSetOrSave},
              {.text = "NET SYNC", .action = ClockNetSync},
              {.text = ""}}},
    {.path = 243, .keys = {{.text = "RETURN", .action = Clock243Return}}, .topLevelLabels = true},
    {.path = 3,
     .keys = {{.text = "RETURN", .action = EngineReturn},
              {.text = "FUEL", .action = OpenFuel},
              {.text = "EGT/CHT", .shows = [] { return !NoEgtMenu(); }, .blank = " ", .action = OpenEgtCht},
              {.text = "FADEC", .shows = FadecLinked, .blank = " ", .action = OpenFadec},
              {.text = "OAT C/F", .action = OatUnits}},
     .knob0 = PageListKnobLabel},
    {.path = 32,
     .keys = {{.text = "RETURN", .action = BackToEngine},
              {.text = "MODE", .action = FuelMode},
              {.text = "FILL MAINS", .action = FillMains},
              {.text = "FILL ALL", .action = FillAll},
              {.text = "ADJ.", .action = FuelAdjust}}},
    {.path = 33,
     .keys = {{.text = "RETURN", .action = BackToEngine},
              {.text = " ", .action = CylBarGraph},
              {.text = "PK DET ON", .on = PeakDetectOn, .offText = "PK DET OFF", .action = PeakDetect},
              {.label = PeakSequenceLabel, .action = ResetPeaks},
              {.text = ""}}},
    // Shown as a CHECK screen, whose handler takes the keys; on a flight page
    // only RETURN acts.
    {.path = 34, .keys = {{.text = "RETURN", .action = FadecReturn}}, .topLevelLabels = true},
};

bool MenuKey(int32_t path, int32_t key, int32_t held) {
    const menu::MenuPath* m = menu::FindMenuPath(path);
    if (m == nullptr) return false;
    menu::PressSoftkey(m->keys[key - 1], held);
    return true;
}

// A softkey (1..5) on the flight pages; held for the events 17..21.
void FlightSoftkey(int32_t key, int32_t held) {
    const int32_t path = G_menuPath;
    if (key != 1) {
        MenuKey(path, key, held);
        return;
    }
    G_keyEvent = 0;
    if (G_alertAckLock) return;
    if (G_currentAlert != -1) {
        SendEvent(NET_EV_ALERT_ACK, G_currentAlert);
        AckAlert(2);
        G_alertAckLock = 1;
        G_alertAckTick = GetNowTicks();
    } else if (!MenuKey(path, 1, held)) {
        G_pageId = G_savedPageId;
        G_menuPath = kMenuTop;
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

bool Softkey(int32_t event) { return event >= kKeySoftkey1 && event <= kKeySoftkey5; }
bool HeldSoftkey(int32_t event) { return event >= kKeySoftkey1Held && event <= kKeySoftkey5Held; }

void FlightPageEvent(int32_t event) {
    if (Softkey(event))
        FlightSoftkey(event - kKeySoftkey1 + 1, 0);
    else if (HeldSoftkey(event))
        FlightSoftkey(event - kKeySoftkey1Held + 1, 1);
    else if (event == kKeyKnob0Push)
        Knob0Pushed();
    else if (event == kKeyKnob1Push)
        KnobPush(1);
    else if (event == kKeyKnob0Held || event == kKeyKnob1Held)
        KnobPushAction(event - kKeyKnob0Held);
    else if (event >= kKeyArrowFirst && event <= kKeyDiagonalLast)
        AuxKeyAction(event);
}

// A knob push, hold or turn or an arrow key that a CHECK screen's sub-page
// left: what the knob's function does with it, as on the flight pages (the
// pan cursor's push is the flight-plan page's own).
void CheckScreenKnobAction(int32_t event) {
    switch (event) {
    case kKeyKnob0Push:
    case kKeyKnob1Push: KnobPush(event - kKeyKnob0Push); break;
    case kKeyKnob0Held:
    case kKeyKnob1Held: KnobPushAction(event - kKeyKnob0Held); break;
    case kKeyKnob0Turn:
    case -kKeyKnob0Turn: KnobRotate(0); break;
    case kKeyKnob1Turn:
    case -kKeyKnob1Turn: KnobRotate(1); break;
    default:
        if (event >= kKeyArrowFirst && event <= kKeyArrowLast) {
            AuxKeyAction(event);
            G_keyEvent = 0;  // the arrow key is taken
        }
        break;
    }
}

// An event on a CHECK screen: the sub-page takes it, or leaves it to the knob
// action.
void CheckScreenInput(int32_t event) {
    if (CheckScreenKey(event)) return;
    const bool chartWasOpen = G_chart.open != 0;
    CheckScreenKnobAction(event);
    // A chart page that could not be read closed the chart (path 633 on a
    // CHECK screen is the flight-plan page's chart): the page leaves its chart
    // state, as after its own keys.
    if (G_menuPath == kMenuChart && chartWasOpen && !G_chart.open) FltPlanPageLeaveChart();
}

// The CHECK screens; returns whether the labels are refreshed.
bool CheckScreenEvent(int32_t event, bool refresh) {
    if (event == kKeySoftkey1 || event == kKeySoftkey1Held) {
        G_keyEvent = 0;
        if (G_currentAlert != -1) {
            AckAlert(2);
        } else {
            switch (G_menuPath) {
            case kMenuChart:
            case kMenuFltPlanEdit:
                FltPlanPageKey(kKeySoftkey1);
                refresh = false;
                break;
            case kMenuMaintAdmin: G_menuPath = kMenuMaint; break;
            case kMenuMaintDataCopy:
            case kMenuMaintLogCopy:
            case kMenuMaintSignOff: G_menuPath = kMenuMaintAdmin; break;
            default:
                G_menuPath = kMenuTop;
                UpdateKnobMasks();
                G_pageId = G_savedPageId;
                InitScreenConfig();
                break;
            }
        }
    } else if (Softkey(event) || HeldSoftkey(event)) {  // softkeys 2 to 5
        CheckScreenInput(event);
        refresh = false;
    } else if (event == kKeyKnob0Push) {
        if (G_menuPath == kMenuMaintAdmin) ToggleRecordMode();
        CheckScreenInput(kKeyKnob0Push);
    } else if ((event >= kKeyKnob1Push && event <= kKeyArrowLast) || event == kKeyKnob0Held ||
               event == kKeyKnob1Held) {
        CheckScreenInput(event);  // the diagonals go nowhere
    }
    // One call per batch of detents, whatever its size.
    if (G_knobRight.detents != 0) {
        CheckScreenInput(G_knobRight.detents > 0 ? kKeyKnob0Turn : -kKeyKnob0Turn);
        G_knobRight.detents = 0;
        refresh = true;
    }
    if (G_knobLeft.detents != 0) {
        CheckScreenInput(G_knobLeft.detents > 0 ? kKeyKnob1Turn : -kKeyKnob1Turn);
        G_knobLeft.detents = 0;
        refresh = true;
    }
    return refresh;
}

void StartupEvent(int32_t event) {
    switch (event) {
    case kKeySoftkey3:  // I AGREE
    case kKeyKnob0Push:
    case kKeyKnob1Push:
        SendEvent(NET_EV_STARTUP_ACCEPTED);
        if (router::PrimaryApply()) {
            SendAllBugs();
            SendNavSelections();
        }
        G_pageId = G_savedPageId;
        G_keyEvent = 0;
        InitScreenConfig();
        G_Autopilot.present = ModuleInstalled(MOD_AHRS) ? 1 : 0;
        break;
    case kKeySoftkeys4And5:  // the next panel model
        G_NVRam.systemType = static_cast<uint8_t>((G_NVRam.systemType + 1) % 5);
        WriteSystemCfg();
        ApplySystemConfig();
        G_NVRam.dimLevel = 1000;
        InitBacklight();
        break;
    case kKeySoftkeys3And5:  // the set-up mode
        G_enterCal = 1;
        SysLog("INFO: Going to Calibration\n");
        break;
    default: break;
    }
}

}  // namespace

std::span<const menu::MenuPath> menu::CoreMenus() { return kCoreMenus; }

void HandleScreenEvent() {
    const int32_t event = G_keyEvent;
    bool refresh = false;
    if (event != 0) {
        if (HandleConfirmKey(event)) {
            G_keyEvent = 0;
            return;
        }
        refresh = true;
    }
    const int32_t page = G_pageId;
    if (MenuTreePage(page)) {
        const bool chartWasOpen = G_chart.open != 0;
        if (event != 0) FlightPageEvent(event);
        if (G_knobRight.detents != 0) {
            KnobRotate(0);
            refresh = true;
        }
        if (G_knobLeft.detents != 0) {
            KnobRotate(1);
            refresh = true;
        }
        // A chart page that could not be read closed the chart: the chart's
        // keys go with it, as after a chart that fails to open.
        if (G_menuPath == kMenuChart && chartWasOpen && !G_chart.open) {
            router::LeaveChart();
            refresh = true;
        }
    } else if (CheckScreenPage(page)) {
        refresh = CheckScreenEvent(event, refresh);
    } else if (page == kPageStartup) {
        StartupEvent(event);
    }
    G_keyEvent = 0;
    G_knobRight.detents = 0;
    G_knobLeft.detents = 0;
    if (refresh) UpdateSoftkeys();
}
