// The settings branch (menu paths 4, 42, 43 and below), the autopilot branch
// (45 and below) and the configuration overlays' paths (4225, 42254) of the
// softkey menu tree on the flight pages: their labels and actions.
#include <cstdint>

#include "attitude/ahrs_drivers.h"
#include "attitude/ahrs500.h"
#include "attitude/vectornav.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/gpio.h"
#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "devices/navsource.h"
#include "autopilot/ap_control.h"
#include "ui/knobs.h"
#include "menus/menu_table.h"
#include "menus/config_overlays.h"
#include "menus/router.h"
#include "menus/router_internal.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace {

using router::Knob0;
using router::SaveNow;
using router::SendEvent;

// Used as the shows condition of the keys that make sense only with an attitude module.
bool Attitude() { return ModuleInstalled(MOD_AHRS); }
bool Admin() { return G_NVRam.adminUser != 0; }
// Port -1 means no such head. This test guards the QXCU sends after a course or mode change.
bool HeadConfigured() { return G_qxcuPort != -1; }

// Back up one level to path, with the masks or with knob 0 := none.
template <int32_t Path>
void UpWithMasks(int32_t) {
    G_menuPath = Path;
    UpdateKnobMasks();
}
template <int32_t Path>
void UpKnobNone(int32_t) {
    // Also used on the way down, for instance from 4 to 42 or from 452 to 4522, wherever the new
    // menu starts with no function on knob 0.
    G_menuPath = Path;
    Knob0(KNOB_NONE);
}
// Knob 0 := function, the path kept.
template <int32_t Function>
void SetKnob0(int32_t) {
    Knob0(Function);
}

// ---- settings, path 4 ----

void SettingsReturn(int32_t) { router::UpToTopLevel(); }
// Changes the path alone; knob 0 keeps the function it had in the settings menu.
void OpenNavigation(int32_t) { G_menuPath = 43; }
void OpenTimer(int32_t) { router::OpenTimer(); }
void OpenAutopilot(int32_t) { G_menuPath = 45; }

// ---- settings, second level, path 42 ----

void OpenGMeter(int32_t) { G_menuPath = 423; }
void OatUnits(int32_t) { router::ToggleOatUnits(); }
// Both are needed: the installed module and the enable setting in its configuration.
bool AoaOffered() { return ModuleInstalled(MOD_AOA) && G_AoaCfg.AOA_ENABLE != 0; }
void OpenAoa(int32_t) {
    G_menuPath = kMenuAoa;
    Knob0(KNOB_NONE);
    // Step 0 means no calibration is running, so the menu opens without one.
    G_AoaState.aoaCapture = 0;
}
void PitchAdjustKnobLabel(int n) { SetSoftkeyLabel(n, Attitude() ? "PITCH ADJ." : ""); }

// ---- display options, path 422 ----

// The dial page's engine strip there, elsewhere the target sight.
void EngineOrTargetLabel(int n) {
    // The page test here must match the one in EngineOrTarget, or the label would name a different
    // switch from the one the key turns.
    const NVRAM_RECORD& nv = G_NVRam;
    if (G_pageId == kPageSixPack)
        SetSoftkeyLabel(n, nv.displayOpts & 0x08 ? "ENGINE ON" : "ENGINE OFF");
    else
        SetSoftkeyLabel(n, nv.targetType != 0 ? "TARGET ON" : "TARGET OFF");
}

void EngineOrTarget(int32_t) {
    if (G_pageId == kPageSixPack) {
        // Bit 3 is the engine strip. XOR leaves the flight director and HITS bits (0 and 2) of the
        // same byte alone. The strip changes the layout of the page, hence the InitScreenConfig,
        // which the target sight does without.
        G_NVRam.displayOpts = static_cast<uint8_t>(G_NVRam.displayOpts ^ 0x08);
        SysLog("INFO: Six Pack Engine %s\n", (G_NVRam.displayOpts & 0x08) ? "ON" : "OFF");
        InitScreenConfig();
    } else {
        // Any nonzero type counts as on. Switching on writes 1, so a type of 2 comes back as 1
        // after off and on.
        G_NVRam.targetType = G_NVRam.targetType != 0 ? 0 : 1;
        SysLog("INFO: Target Sight %s\n", G_NVRam.targetType ? "ON" : "OFF");
    }
    SaveNow();
}

void WindGauge(int32_t) {
    // Toggles properly only while the saved value is 0 or 1.
    G_NVRam.windsGaugeOn = 1 - G_NVRam.windsGaugeOn;
    SaveNow();
}

void PageList(int32_t) {
    // Outside the range from kPageEms to kPageLastFlight the key does nothing.
    if (G_pageId >= kPageEms && G_pageId <= kPageLastFlight) router::OpenPageConfig();
}

void SvnKnobLabel(int n) { SetSoftkeyLabel(n, G_NVRam.svnFlags & 0x01 ? "SVN ON" : "SVN OFF"); }

// ---- attitude adjustments, path 4222 ----

void OpenMagAlign(int32_t) {
    // The current page has to be kept before it is overwritten, because MagAlignReturn goes back
    // to it. Step 0 makes the key read START.
    G_savedPageId = G_pageId;
    G_pageId = kPageMagAlign;
    G_menuPath = 42224;
    G_MagAlignStep = 0;
    InitScreenConfig();
}

// DEBUG for the administrator, else the slip-ball sensitivity.
void DebugOrSlipLabel(int n) {
    // DebugOrSlip makes the same test, so the label and the action change together with the user.
    if (Admin()) {
        SetSoftkeyLabel(n, "DEBUG");
        return;
    }
    static const char* const kSlip[3] = {"SB SLOW", "SB MED", "SB FAST"};
    // A value beyond the table is repaired to 1, so a stored 7 reads SB MED and the index below
    // stays in range.
    if (G_NVRam.slipSens > 2) G_NVRam.slipSens = 1;
    SetSoftkeyLabel(n, kSlip[G_NVRam.slipSens]);
}

void DebugOrSlip(int32_t) {
    if (Admin()) {
        G_menuPath = 42225;
    } else {
        // The slip-ball sensitivity (saved with the next save).
        const int32_t next = G_NVRam.slipSens + 1;
        // Cycles 0, 1, 2 and back to 0, that is slow, medium, fast.
        G_NVRam.slipSens = static_cast<uint8_t>(next > 2 ? 0 : next);
    }
}

// ---- magnetometer alignment, path 42224 (page 17) ----

bool VectorNav() { return G_AhrsModel == 5; }

void MagAlignReturn(int32_t) {
    // Leaving can happen at any step, so everything the alignment may have started is ended here:
    // the VectorNav gets a reset, and the AHRS500 pulse is stopped whichever unit is fitted.
    if (VectorNav()) SendVnReset(G_AhrsPort);
    EndAhrs500Pulse();
    // Page and path are restored before the screen is set up again, so the setup sees the page the
    // pilot came from. The path goes to the top level, not back to 4222.
    G_pageId = G_savedPageId;
    G_menuPath = kMenuTop;
    UpdateKnobMasks();
    InitScreenConfig();
    // Takes back the output that MagAlignStep raises, so it does not stay high when the pilot
    // leaves halfway.
    SetGpio(92, 0);
}

void MagAlignStepLabel(int n) {
    // Text appears at the steps where the key has something to do. A VectorNav has just the START
    // of step 0; for the other units, steps in between, such as 2 or 10, are blank because the key
    // does not move them on.
    const int32_t step = G_MagAlignStep;
    const char* text = "";
    if (step == 0)
        text = "START";
    else if (VectorNav())
        text = "";
    else if (step == -1 || step == 1 || step == 3 || step == 9 || step == 12)
        text = "CONTINUE";
    SetSoftkeyLabel(n, text);
}

void MagAlignStep(int32_t) {
    // The AHRS500's alignment pulse runs to its end first.
    if (!VectorNav() && Ahrs500PulseRunning()) return;
    // The key moves 0 to 1, 1 to 2, 3 to 4, 9 to 10 and 12 back to 1; from -1 it returns to 0,
    // where START is offered again. At the remaining steps a press changes nothing.
    const int32_t step = G_MagAlignStep;
    if (step == 0 || step == -1) {
        G_MagAlignStep = step + 1;
    } else if (step == 1 || step == 3 || step == 9) {
        // A VectorNav takes no part in the pulse steps: neither the output nor the step changes
        // for it.
        if (!VectorNav()) {
            SetGpio(92, 1);
            G_MagAlignStep = step + 1;
        }
    } else if (step == 12) {
        if (!VectorNav()) G_MagAlignStep = 1;
    }
}

// ---- attitude debug, path 42225 ----

void AhrsDebug(int32_t) {
    // The administrator is tested again here, although DebugOrSlip opens this menu for the
    // administrator alone.
    if (Admin()) {
        G_NVRam.ahrsDebug = G_NVRam.ahrsDebug == 0 ? 1 : 0;
        SaveNow();
    }
}
// RESET works by cutting the power of the unit on its port.
void AhrsReset(int32_t) { DisableAhrsPower(G_AhrsPort); }
// Held in the status variable and not in G_NVRam, so this switch calls for no save.
void Aiding(int32_t) { G_AhrsStatus.aidingOn = G_AhrsStatus.aidingOn ? 0 : 1; }

// ---- G-meter, path 423 ----

void GMeterReset(int32_t) {
    // Read once, so that minimum, maximum and the event carry the same value. Both extremes
    // restart from the present load and not from 0, as a minimum of 0 would hide every later
    // reading above it.
    const int32_t g = G_Ahrs.loadFactor;
    G_NVRam.gMeterMin = g;
    G_NVRam.gMeterMax = g;
    SaveNow();
    SendEvent(NET_EV_GMETER, g, g);
}

void GMeter(int32_t) {
    G_NVRam.gMeterOn = 1 - G_NVRam.gMeterOn;
    SaveNow();
    // Showing or hiding the meter changes the screen, so it is set up again after the flag.
    InitScreenConfig();
}

// ---- angle of attack, paths 425 and 4253 ----

int32_t AoaIndicator() { return G_NVRam.aoaDeclutterOn + 2 * G_NVRam.aoaGaugeOn; }

void AoaIndicatorLabel(int n) {
    // The value is 2 for the gauge alone, 3 for gauge and declutter, and 0 for neither. The value
    // 1, declutter without gauge, is shown as on, the same as 2.
    const int32_t v = AoaIndicator();
    SetSoftkeyLabel(n, v == 0 ? "AOA OFF" : (v == 1 || v == 2) ? "AOA ON" : "AOA DCLTR");
}

// The indicator cycles off, on, decluttered.
void AoaIndicatorStep(int32_t) {
    // The key goes 0 to 2 to 3 and back to 0. A stored 1 goes straight to 3, so the odd state
    // disappears with the first press.
    const int32_t v = AoaIndicator();
    if (v == 0) {
        G_NVRam.aoaGaugeOn = 1;
        G_NVRam.aoaDeclutterOn = 0;
    } else if (v == 1 || v == 2) {
        G_NVRam.aoaGaugeOn = 1;
        G_NVRam.aoaDeclutterOn = 1;
    } else {
        G_NVRam.aoaGaugeOn = 0;
        G_NVRam.aoaDeclutterOn = 0;
    }
    SaveNow();
    // Stepping the indicator also ends a calibration step that was still set.
    G_AoaState.aoaCapture = 0;
}

// Calibration is offered unless the air data comes from another unit over the network.
bool AoaOwnAirData() { return G_modules[MOD_AIR].netMode != NET_RCV; }

void OpenAoaCal(int32_t) {
    G_menuPath = 4253;
    Knob0(KNOB_NONE);
    // Calibration opens at step 1, the zero-lift value in AoaCalValueLabel.
    G_AoaState.aoaCapture = 1;
}

void AoaAudio(int32_t) { G_AoaCfg.AOA_AUDIO = G_AoaCfg.AOA_AUDIO != 0 ? 0 : 1; }  // in memory only

// Serves both RETURN keys, from 425 to 42 and from 4253 to 425. Clearing the capture step first
// means that leaving the calibration abandons the step it was at.
template <int32_t Path>
void AoaReturn(int32_t) {
    G_AoaState.aoaCapture = 0;
    G_menuPath = Path;
    Knob0(KNOB_NONE);
}

// Key is the number of the softkey: 2 for PAGE, 3 for RECORD or SAVE.
template <int32_t Key>
void AoaCapture(int32_t) {
    CaptureAoaCal(Key);
}

// The value the calibration step records, cruise or landing.
void AoaCalValueLabel(int n) {
    const int32_t step = G_AoaState.aoaCapture;
    // Reduced to 0 or 1 because it is printed as the first digit of the label: a zero-lift value
    // of 12 reads "00L: 12" for cruise and "10L: 12" for landing.
    const int32_t flag = G_AoaState.aoaLanding != 0 ? 1 : 0;
    const AOA_CFG& c = G_AoaCfg;
    switch (step) {
    case 1: FormatSoftkeyLabel(n, "%1d0L: %d", flag, flag ? c.ZERO_LIFT_LANDING : c.ZERO_LIFT_CRUISE); break;
    case 2: FormatSoftkeyLabel(n, "%1dAA: %d", flag, flag ? c.WARNING_LANDING : c.WARNING_CRUISE); break;
    case 3: FormatSoftkeyLabel(n, "%1dAP: %d", flag, flag ? c.APPROACH_LANDING : c.APPROACH_CRUISE); break;
    case 4: FormatSoftkeyLabel(n, "%1dPF: %d", flag, flag ? c.PERFORMANCE_LANDING : c.PERFORMANCE_CRUISE); break;
    // Steps without a value of their own, among them 6, where key 3 reads SAVE, blank the label.
    default: SetSoftkeyLabel(n, ""); break;
    }
}

// ---- navigation, path 43, and bugs, 435 ----

// Name of a navigation-source record for the CRS/BRG labels.
const char* SourceName(int32_t index) {
    // The range is checked before the record is fetched. A valid record still reads "NONE" if it
    // has no name, if its name lies beyond the table or if the source is not present.
    if (index < 0 || index > 4) return "NONE";
    const NAV_SOURCE* s = NavSource(index);
    const int32_t name = s->nameIdx;
    if (name == kNavSrcNameNone || name >= kNavSrcNameCount || s->present != 1) return "NONE";
    return G_NavSrcNames[name];
}

void CrsLabel(int n) { FormatSoftkeyLabel(n, "CRS/%s", SourceName(G_Nav.crsSel)); }
void BrgLabel(int n) { FormatSoftkeyLabel(n, "BRG/%s", SourceName(G_Nav.brgSel)); }

void CdiModeLabel(int n) {
    const int32_t sel = G_Nav.crsSel;
    const char* text = " --- ";
    // Narrower than SourceName, which accepts 0 to 4: with source 4 on the course the name is
    // shown, but the mode reads " --- ".
    if (sel >= 0 && sel <= 3) {
        switch (NavSource(sel)->kind) {
        case 0: text = "CDI OFF"; break;
        case 1: text = "CDI GPS"; break;
        case 2: text = "CDI NAV"; break;
        case 3: text = "CDI AUTO"; break;
        default: text = "CDI ERR"; break;
        }
    }
    SetSoftkeyLabel(n, text);
}

// Both selections travel in one event, so a change of either one also repeats the other.
void SourceSelectionEvent() { SendEvent(NET_EV_NAV_SOURCES, G_Nav.crsSel, G_Nav.brgSel, 0, 0, router::PrimaryApply()); }

void NextCourseSource(int32_t) {
    // The order matters: ApplyCrsSel takes no argument and works on the selection stored just
    // before, and the event sends what is in G_Nav after it.
    G_Nav.crsSel = NextCrsSource(G_Nav.crsSel, 0);
    ApplyCrsSel();
    if (G_pageId == kPageSixPack) InitScreenConfig();
    SourceSelectionEvent();
    // The head gets the course source; NextBearingSource has no such send.
    if (HeadConfigured()) QXCU_SendCourse();
}

void NextBearingSource(int32_t) {
    G_Nav.brgSel = NextBrgSource(G_Nav.brgSel, 0);
    ApplyBrgSel();
    if (G_pageId == kPageSixPack) InitScreenConfig();
    SourceSelectionEvent();
}

void CdiMode(int32_t) {
    const int32_t crs = G_Nav.crsSel, brg = G_Nav.brgSel;
    // The course source is taken if it is 0 to 3, else the bearing source, else nothing happens.
    // With course 4 and bearing 2, source 2 is changed, while the label, which looks at the course
    // alone, keeps " --- ".
    const int32_t sel = (crs >= 0 && crs <= 3) ? crs : (brg >= 0 && brg <= 3) ? brg : -1;
    if (sel >= 0) {
        NAV_SOURCE* s = NavSource(sel);
        s->kind = static_cast<uint8_t>(GetSourceClass(s));
    }
}

void OpenBugs(int32_t) { G_menuPath = 435; }

// These masks serve both the 16-bit G_Nav flags and the single byte navFlags, so a bug bit has to
// lie below 0x100.
constexpr uint16_t kHdgBug = 0x10, kAltBug = 0x20, kSpdBug = 0x40;

template <uint16_t Bit>
bool BugOn() {
    return (G_Nav.flags & Bit) != 0;
}

// Toggles a bug bit of the G_Nav flags and its copy in navFlags; returns it.
bool ToggleBug(uint16_t bit) {
    // The saved bit is set from the new state and not toggled itself, so if the two ever differ,
    // one press brings them together again.
    G_Nav.flags = static_cast<uint16_t>(G_Nav.flags ^ bit);
    const bool on = (G_Nav.flags & bit) != 0;
    G_NVRam.navFlags = static_cast<uint8_t>(on ? (G_NVRam.navFlags | bit) : (G_NVRam.navFlags & ~bit));
    return on;
}

void HdgBug(int32_t) {
    // ToggleBug stands on the left so that it runs on every press. Switching the bug off takes
    // away what heading mode steers by, so both autopilot modes go to off, except when the lateral
    // mode is 2 (NAV), which does not fly the bug.
    if (!ToggleBug(kHdgBug) && G_NVRam.apLatMode != 2) {
        G_NVRam.apLatMode = 0;
        G_NVRam.apVertMode = 0;
    }
    SaveNow();
    InitScreenConfig();
}

void AltBug(int32_t) {
    // As for heading, but just the vertical mode is dropped, and mode 5 (VNAV) is kept.
    if (!ToggleBug(kAltBug) && G_NVRam.apVertMode != 5) G_NVRam.apVertMode = 0;
    InitScreenConfig();
    SaveNow();
}

void SpdBug(int32_t) {
    // No autopilot mode is tied to the speed bug here, so the result is not used.
    ToggleBug(kSpdBug);
    InitScreenConfig();
    SaveNow();
}

void SyncBugs(int32_t) {
    SyncHdgBug();
    SyncAltBug();
    // The minimums bug is synchronized too, although this menu has no key to switch it.
    SyncMinsBug();
    SyncSpdBug();
}

// ---- autopilot, paths 45, 452, 4522, 4523 ----

// "FD/HITS OFF" .. "FD/HITS ON" by bit 0 (flight director) and bit 2 (highway
// in the sky) of displayOpts.
const char* FdHitsText() {
    static const char* const kTexts[4] = {"FD/HITS OFF", "FD ON", "HITS ON", "FD/HITS ON"};
    const uint8_t opts = G_NVRam.displayOpts;
    // Bit 0 counts 1 and bit 2 counts 2: 0x04 gives index 2, "HITS ON", and 0x05 gives 3, "FD/HITS
    // ON". Bit 3, the engine strip, does not enter.
    return kTexts[(opts & 1) + ((opts >> 2) & 1) * 2];
}

void OpenAutopilotSettings(int32_t) { UpKnobNone<452>(0); }

void LateralModeLabel(int n) {
    static const char* const kLat[4] = {"LAT OFF", "LAT HDG", "LAT NAV", "LAT ARM"};
    const uint8_t lat = G_NVRam.apLatMode;
    // A saved mode above 3 reads as "LAT OFF" instead of running past the table.
    SetSoftkeyLabel(n, kLat[lat <= 3 ? lat : 0]);
}

void VerticalModeLabel(int n) {
    const uint8_t vert = G_NVRam.apVertMode;
    // Modes 4 to 7 have names; anything else, 1 to 3 included, reads "VER OFF".
    SetSoftkeyLabel(n, vert == 4   ? "VER ALT"
                       : vert == 5 ? "VER VNAV"
                       : vert == 6 ? "VER ARM"
                       : vert == 7 ? "VER FPL"
                                   : "VER OFF");
}

void ApModesChanged() {
    // The modes are read back from G_NVRam, so this has to follow the call that sets them.
    SendEvent(NET_EV_AP_MODES, G_NVRam.apLatMode, G_NVRam.apVertMode, 0, 0, router::PrimaryApply());
    if (HeadConfigured()) QXCU_SendModes();
}

void LateralMode(int32_t) {
    SetApLateralMode(G_NVRam.apLatMode, 0);
    ApModesChanged();
}

void VerticalMode(int32_t) {
    SetApVerticalMode(G_NVRam.apVertMode, 0);
    ApModesChanged();
}

// States 1 and 2 both count as engaged. EngageOrFdHits uses the same two, so DISENGAGE appears
// exactly when a press would ask for it.
bool AutopilotEngaged() {
    const int32_t engaged = G_Autopilot.apEngaged;
    return engaged == 1 || engaged == 2;
}

// With a TruTrak autopilot, engaging it; else the flight director and HITS.
void EngageOrFdHitsLabel(int n) {
    if (TruTrakFindPort())
        SetSoftkeyLabel(n, AutopilotEngaged() ? "DISENGAGE" : "ENGAGE");
    else
        SetSoftkeyLabel(n, FdHitsText());
}

void EngageOrFdHits(int32_t) {
    if (TruTrakFindPort()) {
        // Read once for both tests: if the request to engage changed the state, a second reading
        // could make the same press disengage again. States other than 0, 1 and 2 send no request.
        const int32_t engaged = G_Autopilot.apEngaged;
        if (engaged == 0) TruTrakRequestEngage(2);
        if (engaged == 1 || engaged == 2) TruTrakRequestEngage(0);
    } else {
        router::AdvanceFdHits();
        // AdvanceFdHits changes the options in memory without saving them, so the save is left to
        // its caller.
        SaveNow();
    }
}

// Leaves the label as it was without a TruTrak autopilot.
void FdHitsKnobLabel(int n) {
    // With a TruTrak, key 5 of menu 45 is taken by ENGAGE, so the flight director and HITS state
    // is shown on knob 0 of menu 452 instead.
    if (TruTrakFindPort()) SetSoftkeyLabel(n, FdHitsText());
}

void GainsReturn(int32_t) {
    G_menuPath = 452;
    // Knob 0 is set after the masks, so it ends as none whatever UpdateKnobMasks chose. This drops
    // the gain function the knob had in the menu being left.
    UpdateKnobMasks();
    Knob0(KNOB_NONE);
}

// ---- configuration overlays, paths 4225 and 42254 ----

template <void (*Fn)(int32_t), int32_t Key>
void OverlayKey(int32_t) {
    // The two overlays each handle their keys in one function, so the number given here must match
    // the place of the key in its list.
    Fn(Key);
}

// Mode 1 selects by turning; any other value shows PUSH SEL.
bool TurnSelect() { return G_knobSelectMode == 1; }
bool SecondKnobShown() { return G_knobConfigSel != 0; }

using menu::MenuPath;

// Each list holds the five keys in order. A key with a shows condition displays its blank text
// while the condition is false, and EngineOrTarget is the one here marked to act even then. Keys
// without an action just fill their place or, as AoaCalValueLabel does, display a value. A knob0
// function writes the label of knob 0 for its menu.
constexpr MenuPath kSettingsMenus[] = {
    {.path = 4,
     .keys = {{.text = "RETURN", .action = SettingsReturn},
              {.text = "SETTINGS", .action = UpKnobNone<42>},
              {.text = "NAVIGATION", .shows = Attitude, .blank = "", .action = OpenNavigation},
              {.text = "TIMER", .action = OpenTimer},
              {.text = "AP/FD", .action = OpenAutopilot}}},
    {.path = 42,
     .keys = {{.text = "RETURN", .action = UpWithMasks<4>},
              {.text = "MORE", .action = UpKnobNone<422>},
              {.text = "G METER", .shows = Attitude, .blank = " ", .action = OpenGMeter},
              {.text = "OAT C/F", .action = OatUnits},
              {.text = "AOA", .shows = AoaOffered, .blank = "", .action = OpenAoa}},
     .knob0 = PitchAdjustKnobLabel},
    {.path = 422,
     .keys = {{.text = "RETURN", .action = [](int32_t) { G_menuPath = 42; }},
              {.text = "AHRS", .shows = Attitude, .blank = "", .action = UpKnobNone<4222>},
              // acts also without attitude, when its label is empty
              {.label = EngineOrTargetLabel, .shows = Attitude, .blank = "", .action = EngineOrTarget,
               .actsBlank = true},
              {.text = "WIND ON",
               .on = [] { return G_NVRam.windsGaugeOn != 0; },
               .offText = "WIND OFF",
               .shows = Attitude,
               .blank = "",
               .action = WindGauge},
              {.text = "(PAGE LIST)", .action = PageList}},
     .knob0 = SvnKnobLabel},
    {.path = 4222,
     .keys = {{.text = "RETURN", .action = UpKnobNone<422>},
              {.text = "HDG ADJ.", .action = SetKnob0<KNOB_HADJ>},
              {.text = "ROLL ADJ.", .action = SetKnob0<KNOB_RADJ>},
              {.text = "MAG ALIGN", .action = OpenMagAlign},
              {.label = DebugOrSlipLabel, .action = DebugOrSlip}}},
    {.path = 42224,
     .keys = {{.text = "RETURN", .action = MagAlignReturn},
              {.text = ""},
              {.label = MagAlignStepLabel, .action = MagAlignStep},
              {.text = ""},
              {.text = ""}}},
    {.path = 42225,
     .keys = {{.text = "RETURN", .action = UpKnobNone<4222>},
              {.text = "DEBUG ON", .on = [] { return G_NVRam.ahrsDebug != 0; }, .offText = "DEBUG OFF",
               .action = AhrsDebug},
              {.text = "RESET", .action = AhrsReset},
              {.text = " "},
              {.text = "AIDING ON",
               .on = [] { return G_AhrsStatus.aidingOn != 0; },
               .offText = "AIDING OFF",
               .shows = Admin,
               .blank = "",
               .action = Aiding}}},
    {.path = 4225,
     .keys = {{.text = "RETURN", .action = OverlayKey<router::PageConfigKey, 1>},
              {.text = "NEXT", .action = OverlayKey<router::PageConfigKey, 2>},
              {.text = ""},
              {.text = "KNOBLIST", .action = OverlayKey<router::PageConfigKey, 4>},
              {.text = "SAVE", .action = OverlayKey<router::PageConfigKey, 5>}}},
    {.path = 42254,
     .keys = {{.text = "RETURN", .action = OverlayKey<router::KnobConfigKey, 1>},
              {.text = "NEXT", .action = OverlayKey<router::KnobConfigKey, 2>},
              {.text = "TURN SEL", .on = TurnSelect, .offText = "PUSH SEL",
               .action = OverlayKey<router::KnobConfigKey, 3>},
              {.text = "PAGELIST", .on = SecondKnobShown, .offText = "KNOBLIST",
               .action = OverlayKey<router::KnobConfigKey, 4>},
              {.text = "SAVE", .action = OverlayKey<router::KnobConfigKey, 5>}}},
    {.path = 423,
     .keys = {{.text = "RETURN", .action = UpKnobNone<42>},
              {.text = "RESET", .action = GMeterReset},
              {.text = "METER ON", .on = [] { return G_NVRam.gMeterOn != 0; }, .offText = "METER OFF",
               .action = GMeter},
              {.text = ""},
              {.text = ""}}},
    {.path = 425,
     .keys = {{.text = "RETURN", .action = AoaReturn<42>},
              {.label = AoaIndicatorLabel, .action = AoaIndicatorStep},
              {.text = "AOA CAL", .shows = AoaOwnAirData, .blank = "", .action = OpenAoaCal},
              {.text = "AUDIO ON", .on = [] { return G_AoaCfg.AOA_AUDIO != 0; }, .offText = "AUDIO OFF",
               .action = AoaAudio},
              {.text = ""}}},
    {.path = 4253,
     .keys = {{.text = "RETURN", .action = AoaReturn<425>},
              {.text = "PAGE", .action = AoaCapture<2>},
              {.text = "SAVE", .on = [] { return G_AoaState.aoaCapture == 6; }, .offText = "RECORD",
               .action = AoaCapture<3>},
              {.label = AoaCalValueLabel},
              {.text = ""}}},
    {.path = 43,
     .keys = {{.text = "RETURN", .action = UpWithMasks<4>},
              {.label = CrsLabel, .action = NextCourseSource},
              {.label = BrgLabel, .action = NextBearingSource},
              {.label = CdiModeLabel, .action = CdiMode},
              {.text = "BUGS", .action = OpenBugs}}},
    {.path = 435,
     .keys = {{.text = "RETURN", .action = UpWithMasks<43>},
              {.text = "HDG ON", .on = BugOn<kHdgBug>, .offText = "HDG OFF", .action = HdgBug},
              {.text = "ALT ON", .on = BugOn<kAltBug>, .offText = "ALT OFF", .action = AltBug},
              {.text = "SPD ON", .on = BugOn<kSpdBug>, .offText = "SPD OFF", .action = SpdBug},
              {.text = "SYNC BUGS", .action = SyncBugs}}},
    {.path = 45,
     .keys = {{.text = "RETURN", .action = UpWithMasks<4>},
              {.text = "SETTINGS", .action = OpenAutopilotSettings},
              {.label = LateralModeLabel, .action = LateralMode},
              {.label = VerticalModeLabel, .action = VerticalMode},
              {.label = EngageOrFdHitsLabel, .action = EngageOrFdHits}}},
    {.path = 452,
     .keys = {{.text = "RETURN", .action = UpWithMasks<45>},
              {.text = "LATERAL", .action = UpKnobNone<4522>},
              {.text = "VERTICAL", .action = UpKnobNone<4523>},
              {.text = "MIN SPD", .action = SetKnob0<KNOB_MIN>},
              {.text = "MAX SPD", .action = SetKnob0<KNOB_MAX>}},
     .knob0 = FdHitsKnobLabel},
    {.path = 4522,
     .keys = {{.text = "RETURN", .action = GainsReturn},
              {.text = "ROLLGAIN", .action = SetKnob0<KNOB_ROLL_ALT>},
              {.text = "LOCGAIN", .action = SetKnob0<KNOB_LOC_GS>},
              {.text = ""},
              {.text = ""}}},
    {.path = 4523,
     .keys = {{.text = "RETURN", .action = GainsReturn},
              {.text = "ALTGAIN", .action = SetKnob0<KNOB_ROLL_ALT>},
              {.text = "GSGAIN", .action = SetKnob0<KNOB_LOC_GS>},
              {.text = "FDGAIN", .action = SetKnob0<KNOB_FDGAIN>},
              {.text = ""}}},
};

}  // namespace

namespace router {

void AdvanceFdHits() {
    const uint8_t opts = G_NVRam.displayOpts;
    // The two bits are read as a number from 0 to 3 and advanced by one, giving off, FD, HITS,
    // both, off. With the engine strip on, 0x09 (FD) becomes 2, stored as 0x0C (HITS), then 0x0D,
    // 0x08 and 0x09 again. Masking with ~0x05 preserves the strip and the other bits.
    const int32_t n = ((opts & 0x01) + 2 * ((opts >> 2) & 0x01) + 1) % 4;
    G_NVRam.displayOpts = static_cast<uint8_t>((opts & ~0x05) | (n & 1) | ((n >> 1) << 2));
}

}  // namespace router

// The table is constexpr data of this unit and lasts as long as the program, so the span stays
// valid.
std::span<const menu::MenuPath> menu::SettingsMenus() { return kSettingsMenus; }
