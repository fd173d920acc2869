// The softkey labels of the menus: by page, by menu path and by the state each
// label shows, and the knob labels.
#include "menus/softkey_labels.h"

#include <cmath>

#include "core/nvram.h"
#include "core/power_state.h"
#include "core/recorder.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "records/engine_values.h"
#include "autopilot/ap_control.h"
#include "menus/menu_table.h"
#include "records/menu.h"
#include "records/setup_mode.h"
#include "setup/setup.h"
#include "ui/alerts.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "vpx/vpx_link.h"

namespace menu {

void ShowSoftkeyLabel(int n, const Softkey& key) {
    if (key.shows != nullptr && !key.shows())
        SetSoftkeyLabel(n, key.blank);
    else if (key.label != nullptr)
        key.label(n);
    else if (key.on != nullptr)
        SetSoftkeyLabel(n, key.on() ? key.text : key.offText);
    else
        SetSoftkeyLabel(n, key.text);
}

}  // namespace menu

namespace {

bool AlertSounding() { return G_currentAlert != -1; }

void Set4(const char* k2, const char* k3, const char* k4, const char* k5) {
    SetSoftkeyLabel(2, k2);
    SetSoftkeyLabel(3, k3);
    SetSoftkeyLabel(4, k4);
    SetSoftkeyLabel(5, k5);
}
void Set6(const char* k2, const char* k3, const char* k4, const char* k5, const char* k6, const char* k7) {
    Set4(k2, k3, k4, k5);
    if (k6 != nullptr) SetSoftkeyLabel(6, k6);
    if (k7 != nullptr) SetSoftkeyLabel(7, k7);
}
// A gain word in thousandths, shown with two decimals (rounded half up).
void FormatGain(int n, const char* name, uint16_t gain) {
    const int32_t r = static_cast<int32_t>(std::floor(gain * 0.1 + 0.5));
    FormatSoftkeyLabel(n, "%s:%d.%02d", name, r / 100, r % 100);
}

uint16_t Gain(int controller, int term) { return G_NVRam.apGains[ApGainIndex(controller, term)]; }

// Softkeys 1 to 5 of a flight page from the menu record of the path; a path
// without one shows RETURN and the top level's labels.
void FlightPageLabels() {
    const menu::MenuPath* m = menu::FindMenuPath(G_menuPath);
    if (AlertSounding())
        SetAlertLabel();
    else if (m != nullptr)
        menu::ShowSoftkeyLabel(1, m->keys[0]);
    else
        SetSoftkeyLabel(1, "RETURN");
    if (m == nullptr || m->topLevelLabels) m = menu::FindMenuPath(0);
    for (int n = 2; n <= menu::kMenuSoftkeys; ++n) menu::ShowSoftkeyLabel(n, m->keys[n - 1]);
    UpdateKnobLabels();
}

void FlightPlanPageLabels(int32_t path) {
    UpdateKnobLabels();
    switch (path) {
    case kMenuChart:
        Set4(" ", "PREV", "NEXT", " ");
        SetSoftkeyLabel(6, "");
        break;
    case kMenuFltPlan: {
        const bool following = G_Nav.crsSel == G_Nav.fltPlan.activePlan && G_NVRam.apVertMode == 7 && G_NVRam.apLatMode == 2;
        Set4("SRCSEL", following ? "SUSPEND" : "ACTIVATE", "CHART", "EDIT");
        break;
    }
    case kMenuFltPlanEdit:
        if (G_Nav.fltPlan.activePlan <= 2)
            Set6("XFR INTFP", " ", " ", " ", "<-(SEL)->", nullptr);
        else
            Set6("FLY LEG", "-D->", "INSERT", "REMOVE", "<-(SEL)->", nullptr);
        break;
    case kMenuFltPlanEntry:
        Set6(" ", " ", "SAVE", " ", "<-(NEXT)->", nullptr);
        break;
    default:
        break;
    }
}

void MaintenanceLabels(int32_t path) {
    switch (path) {
    case kMenuMaint:
        Set6("BALANCE", "ADMIN", "PREV", "NEXT", "(ABOUT)", " ");
        break;
    case kMenuMaintAdmin: {
        const uint8_t mode = G_NVRam.systemMode;
        Set6("DATA LOGS", "SYS LOGS", "CALIBRATION", "UPDATE",
             mode == 0 ? "START REC" : mode == 1 ? "STOP REC" : mode == 2 ? "NEXT" : "", " ");
        break;
    }
    case kMenuMaintDataCopy:
        Set4(" ", " ", "START", "CANCEL");
        FormatSoftkeyLabel(6, "%.1f Hrs", G_dataCopyMinutes / 60.0);
        SetSoftkeyLabel(7, " ");
        break;
    case kMenuMaintLogCopy:
        Set6(" ", " ", "START", "CANCEL", " ", " ");
        break;
    case kMenuMaintSignOff:
        Set6(" ", "YES", "CANCEL", " ", " ", " ");
        break;
    default:
        break;
    }
}

void CheckScreenLabels() {
    if (AlertSounding())
        SetAlertLabel();
    else
        SetSoftkeyLabel(1, "RETURN");
    const int32_t sub = G_checkPage;
    if (sub >= 0 && sub <= 19) {
        Set4("MAINT.", "FLT PLAN", "PREV PG", "NEXT PG");
        UpdateKnobLabels();
        return;
    }
    switch (sub) {
    case kCheckPageMaint:
    case kCheckPagePlayback:  // still on path 523: the recorder key follows the mode it switched
        MaintenanceLabels(G_menuPath);
        break;
    case 21: Set6("PREV", "NEXT", "STATIONS", "SAVE", "<-(NEXT)->", " "); break;
    case 22: Set6("PREV", "NEXT", "BALANCE", "SAVE", "<-(NEXT)->", " "); break;
    case 23:
    case kCheckPageFadec: Set6(" ", " ", " ", " ", " ", " "); break;
    case kCheckPageVpx:
        Set4("NEXT", "PREV", "RESET", "CHECK");
        UpdateKnobLabels();
        break;
    case kCheckPageFlightPlan: FlightPlanPageLabels(G_menuPath); break;
    default: break;  // the labels stay as they were
    }
}

// The knob-0 label when knob 0 has no function: what a push does on the path.
void NoFunctionKnobLabel() {
    const menu::MenuPath* m = menu::FindMenuPath(G_menuPath);
    if (m != nullptr && m->knob0 != nullptr)
        m->knob0(6);
    else
        SetSoftkeyLabel(6, "");
}

void SignedTenths(int n, const char* fmt, int32_t v) {
    const int32_t a = v < 0 ? -v : v;
    FormatSoftkeyLabel(n, fmt, v < 0 ? '-' : '+', a / 10, a % 10);
}

// The label of one knob: label 6 for knob 0, 7 for knob 1.
void KnobLabel(const KNOB& knob) {
    const int n = knob.knobNum == 1 ? 7 : 6;
    const bool knob0 = knob.knobNum != 1;
    const NVRAM_RECORD& nv = G_NVRam;
    const int32_t path = G_menuPath;
    switch (knob.function) {
    case KNOB_NONE:
        if (knob0) NoFunctionKnobLabel();
        return;
    case KNOB_DIM:
        FormatSoftkeyLabel(n, "DIM: %d", static_cast<int>(std::floor(GetDimLevel() * 0.1 + 0.5)));
        return;
    case KNOB_BARO: SetSoftkeyLabel(n, "<-BARO->"); return;
    case KNOB_CRS: SetSoftkeyLabel(n, "<-CRS->"); return;
    case KNOB_HDG: SetSoftkeyLabel(n, "<-HDG->"); return;
    case KNOB_ALT: SetSoftkeyLabel(n, "<-ALT->"); return;
    case KNOB_MINS: SetSoftkeyLabel(n, "<-MINS->"); return;
    case KNOB_SPD: SetSoftkeyLabel(n, "<-SPD->"); return;
    case KNOB_ZOOM: SetSoftkeyLabel(n, "<-ZOOM->"); return;
    case KNOB_VSPD: {
        const int32_t units = G_instLimits[VERTSPEED].UNITS;
        if (units == 0 || units == 2)
            FormatSoftkeyLabel(n, "VS:%d", static_cast<int>(nv.vsBug));
        else
            FormatSoftkeyLabel(n, "VS:%2.1f", nv.vsBug * 0.3048 / 60.0);
        return;
    }
    case KNOB_FASTF: FormatSoftkeyLabel(n, "<-FFx%d->", static_cast<int>(G_playbackSpeed + 1)); return;
    case KNOB_FUEL: {
        const int32_t adj = nv.knobAdjust;
        const int32_t a = adj < 0 ? -adj : adj;
        FormatSoftkeyLabel(n, "%c%d.%d", adj < 0 ? '-' : ' ', a / 10, a % 10);
        return;
    }
    case KNOB_TIMER: SetSoftkeyLabel(n, "<-ADJ->"); return;
    case KNOB_CLOCK:
    case KNOB_DIRECT: SetSoftkeyLabel(n, "<-(NEXT)->"); return;
    case KNOB_WINDS: SetSoftkeyLabel(n, "<-WNDS->"); return;
    case KNOB_PADJ: SignedTenths(n, "ANG: %c%d.%d", nv.pitchAdj); return;
    case KNOB_HADJ: SignedTenths(n, "HDG: %c%d.%d", nv.headingAdj); return;
    case KNOB_RADJ: SignedTenths(n, "ROLL: %c%d.%d", nv.rollAdj); return;
    case KNOB_NRST: SetSoftkeyLabel(n, "<-NEXT->"); return;
    case KNOB_INFO: SetSoftkeyLabel(n, "<-PAGE->"); return;
    case KNOB_MIN: FormatSoftkeyLabel(n, "MIN:%d", ToDisplayUnits(AIRSPEED, nv.apMinSpd * 10) / 10); return;
    case KNOB_MAX: FormatSoftkeyLabel(n, "MAX:%d", ToDisplayUnits(AIRSPEED, nv.apMaxSpd * 10) / 10); return;
    case KNOB_ROLL_ALT:
        if (path == kMenuApLateral) FormatGain(n, "ROLL", Gain(0, 1));
        if (path == kMenuApVertical) FormatGain(n, "ALT", Gain(1, 1));
        return;
    case KNOB_LOC_GS:
        if (path == kMenuApLateral) FormatGain(n, "LOC", Gain(0, 3));
        if (path == kMenuApVertical) FormatGain(n, "GS", Gain(3, 3));
        return;
    case KNOB_FDGAIN:
        if (path == kMenuApVertical) FormatGain(n, "FD", Gain(4, 3));
        return;
    case KNOB_PAN_VER: SetSoftkeyLabel(n, knob0 ? "<-UP/DN->" : " "); return;
    case KNOB_PAN_LAT: SetSoftkeyLabel(n, knob0 ? "<-LFT/RHT->" : " "); return;
    case KNOB_PAGELST:
    case KNOB_KNOBLST: SetSoftkeyLabel(n, "<-OFF/ON->"); return;
    case KNOB_VPX: {
        const int32_t d = G_vpxSelDevice;
        // Always the main knob's cell.
        SetSoftkeyLabel(6, d == 0 || d == 30 ? "<DN/UP>" : d == 29 ? "<LFT/RHT>" : d == 254 ? "<AUTO/ON>" : "<OFF/ON>");
        return;
    }
    default: SetSoftkeyLabel(n, ""); return;
    }
}

}  // namespace

void UpdateKnobLabels() {
    KnobLabel(G_knobRight);
    if (TwoKnobPanel()) KnobLabel(G_knobLeft);
}

void UpdateMenuLabels(int32_t page) {
    if (MenuTreePage(page))
        FlightPageLabels();
    else
        CheckScreenLabels();
}
