// The softkey labels: by page, by menu path and by the state each label shows,
// and the knob labels.
#include "ui/softkeys.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "attitude/ahrs.h"
#include "attitude/airdata.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/numeric.h"
#include "core/power.h"
#include "core/recorder.h"
#include "devices/navdata.h"
#include "engine/instruments.h"
#include "engine/units.h"
#include "instruments/autopilot.h"
#include "map/mapstate.h"
#include "map/mapview.h"
#include "setup/setup.h"
#include "ui/alerts.h"
#include "ui/knobs.h"
#include "ui/router.h"
#include "ui/screen.h"
#include "vpx/vpx.h"

char G_softkeyLabels[kSoftkeyLabels][kSoftkeyLabelLen];
int32_t G_softkeyRefresh = 0;
const GRL2_RECT G_softkeyBarRect = {0, 460, 641, 481};

const char* const G_knobFuncNames[32] = {
    nullptr,      " DIM ",     " BARO ",   " CRS ",    " HDG ",    " ALT ",     " MINS ",     " SPD ",
    " VSPD ",     " ZOOM ",    " FASTF ",  " FUEL ",   " TIMER ",  " CLOCK ",   " WINDS ",    " PADJ ",
    " HADJ ",     " RADJ ",    " NRST ",   " DIRECT ", " INFO ",   " MIN ",     " MAX ",      " ROLL/ALT ",
    " LOC/GS ",   nullptr,     " FDGAIN ", " PAN VER ", " PAN LAT ", " PAGELST ", " KNOBLST ", " VP-X ",
};

void SetSoftkeyLabel(int n, const char* text) {
    if (n < 1 || n >= kSoftkeyLabels) return;
    char* cell = G_softkeyLabels[n];
    int i = 0;
    if (text != nullptr)
        for (; i < kSoftkeyLabelLen && text[i] != '\0'; ++i) cell[i] = text[i];
    for (; i < kSoftkeyLabelLen; ++i) cell[i] = '\0';
}

void FormatSoftkeyLabel(int n, const char* fmt, ...) {
    if (n < 1 || n >= kSoftkeyLabels) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(G_softkeyLabels[n], kSoftkeyLabelLen, fmt, ap);
    va_end(ap);
}

namespace {

bool Installed(int32_t module) { return G_modules[module].hwMode != OFFLINE; }
bool TwoKnobPanel() { return G_NVRam.systemType > 1; }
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
const char* OnOff(bool on, const char* onText, const char* offText) { return on ? onText : offText; }

// Name of a navigation-source record for the CRS/BRG labels.
const char* SourceName(int32_t index) {
    if (index < 0 || index > 4) return "NONE";
    const NAV_SOURCE* s = NavSource(index);
    const int32_t name = s->nameIndex;
    if (name == kNavSrcNameNone || name >= kNavSrcNameCount || s->present != 1) return "NONE";
    return G_NavSrcNames[name];
}

// Name of the map source for the SRC label.
const char* MapSourceName(int32_t index) {
    if (index < 0 || index > 4) return "NONE";
    const int32_t name = NavSource(index)->nameIndex;
    return name < kNavSrcNameCount ? G_NavSrcNames[name] : "NONE";
}

// "FD/HITS OFF" .. "FD/HITS ON" by bit 0 (flight director) and bit 2 (highway
// in the sky) of displayOpts.
const char* FdHitsText() {
    static const char* const kTexts[4] = {"FD/HITS OFF", "FD ON", "HITS ON", "FD/HITS ON"};
    const uint8_t opts = G_NVRam.displayOpts;
    return kTexts[(opts & 1) + ((opts >> 2) & 1) * 2];
}

// A gain word in thousandths, shown with two decimals (rounded half up).
void FormatGain(int n, const char* name, uint16_t gain) {
    const int32_t r = static_cast<int32_t>(std::floor(gain * 0.1 + 0.5));
    FormatSoftkeyLabel(n, "%s:%d.%02d", name, r / 100, r % 100);
}

uint16_t Gain(int controller, int term) { return G_NVRam.apGains[ApGainIndex(controller, term)]; }

void TopLevelLabels(int32_t page) {
    const bool mapPage = page == 7 || page == 8;
    SetSoftkeyLabel(2, G_mapRegion.active ? "MAP" : "TIMER");
    const bool engine = Installed(MOD_ENG) && page != 2 && page != 5 && (!mapPage || G_mapEngine != 0);
    SetSoftkeyLabel(3, engine ? "ENGINE" : " ");
    const bool efis =
        (Installed(MOD_AHRS) || Installed(MOD_AIR)) && page != 1 && (!mapPage || G_mapAir != 0);
    SetSoftkeyLabel(4, efis ? "EFIS" : " ");
    SetSoftkeyLabel(5, "CHECK");
}

void EgtPeakSequenceLabel() {
    if (G_egtPeakDetect != 1) {
        SetSoftkeyLabel(4, "");
        return;
    }
    char text[kSoftkeyLabelLen] = "SEQ:";
    const int32_t count = G_egtPeak.count;
    if (count >= 1 && count <= 6) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t cyl = G_egtPeak.order[i];
            text[4 + i] = static_cast<char>('0' + (cyl >= 0 && cyl <= 8 ? cyl + 1 : 0));
        }
        text[4 + count] = '\0';
    }
    SetSoftkeyLabel(4, text);
}

void AoaCalValueLabel() {
    const int32_t step = G_AoaState.calStep;
    const int32_t flag = G_AoaState.landing != 0 ? 1 : 0;
    const AOA_CFG& c = G_AoaCfg;
    switch (step) {
    case 1: FormatSoftkeyLabel(4, "%1d0L: %d", flag, flag ? c.ZERO_LIFT_LANDING : c.ZERO_LIFT_CRUISE); break;
    case 2: FormatSoftkeyLabel(4, "%1dAA: %d", flag, flag ? c.WARNING_LANDING : c.WARNING_CRUISE); break;
    case 3: FormatSoftkeyLabel(4, "%1dAP: %d", flag, flag ? c.APPROACH_LANDING : c.APPROACH_CRUISE); break;
    case 4: FormatSoftkeyLabel(4, "%1dPF: %d", flag, flag ? c.PERFORMANCE_LANDING : c.PERFORMANCE_CRUISE); break;
    default: SetSoftkeyLabel(4, ""); break;
    }
}

const char* CdiModeText() {
    const int32_t sel = G_Nav.crsSel;
    if (sel < 0 || sel > 3) return " --- ";
    switch (NavSource(sel)->cdiMode) {
    case 0: return "CDI OFF";
    case 1: return "CDI GPS";
    case 2: return "CDI NAV";
    case 3: return "CDI AUTO";
    default: return "CDI ERR";
    }
}

// Labels 2 to 5 of a flight-page menu path; false for a path without its own
// labels (it shows the top level's).
bool MenuPathLabels(int32_t path, int32_t page) {
    const NVRAM_RECORD& nv = G_NVRam;
    const bool ahrs = Installed(MOD_AHRS);
    const uint16_t navFlags = G_Nav.flags;
    switch (path) {
    case 2:
        Set4(G_timerRunning ? "STOP" : "START", "RESET", "CLOCK", "UP/DN");
        return true;
    case 24:
        Set4(G_clockMode == 10 ? "FORMAT" : "", G_clockMode == 10 ? "SET" : "SAVE", "NET SYNC", "");
        return true;
    case 3: {
        const int32_t type = G_engineCfg.engineType;
        const bool noEgtMenu = type == ENGINE_ROTAX || type == ENGINE_M14_9EGT || type == ENGINE_M14_9CHT;
        Set4("FUEL", noEgtMenu ? " " : "EGT/CHT", G_fadec.dataFresh > 0 ? "FADEC" : " ", "OAT C/F");
        return true;
    }
    case 32:
        Set4("MODE", "FILL MAINS", "FILL ALL", "ADJ.");
        return true;
    case 33:
        Set4(" ", OnOff(G_egtPeakDetect == 1, "PK DET ON", "PK DET OFF"), "", "");
        EgtPeakSequenceLabel();
        return true;
    case 4:
        Set4("SETTINGS", ahrs ? "NAVIGATION" : "", "TIMER", "AP/FD");
        return true;
    case 42: {
        const bool aoa = Installed(MOD_AOA) && G_AoaCfg.AOA_ENABLE != 0;
        Set4("MORE", ahrs ? "G METER" : " ", "OAT C/F", aoa ? "AOA" : "");
        return true;
    }
    case 422: {
        const char* k3 = "";
        if (ahrs) {
            k3 = page == 4 ? OnOff(nv.displayOpts & 0x08, "ENGINE ON", "ENGINE OFF")
                           : OnOff(nv.targetType != 0, "TARGET ON", "TARGET OFF");
        }
        Set4(ahrs ? "AHRS" : "", k3, ahrs ? OnOff(nv.windsGaugeOn != 0, "WIND ON", "WIND OFF") : "",
             "(PAGE LIST)");
        return true;
    }
    case 4222: {
        const char* k5 = "DEBUG";
        if (nv.adminUser == 0) {
            static const char* const kSlip[3] = {"SB SLOW", "SB MED", "SB FAST"};
            if (G_NVRam.slipSens > 2) G_NVRam.slipSens = 1;
            k5 = kSlip[G_NVRam.slipSens];
        }
        Set4("HDG ADJ.", "ROLL ADJ.", "MAG ALIGN", k5);
        return true;
    }
    case 42224: {
        const int32_t step = G_MagAlignStep;
        const char* k3 = "";
        if (step == 0)
            k3 = "START";
        else if (G_AhrsModel == 5)
            k3 = "";
        else if (step == 1 || step == 3 || step == 9 || step == 12)
            k3 = "CONTINUE";
        Set4("", k3, "", "");
        return true;
    }
    case 42225:
        Set4(OnOff(nv.ahrsDebug != 0, "DEBUG ON", "DEBUG OFF"), "RESET", " ",
             nv.adminUser != 0 ? OnOff(G_AhrsStatus.aidingOn != 0, "AIDING ON", "AIDING OFF") : "");
        return true;
    case 4225:
        Set4("NEXT", "", "KNOBLIST", "SAVE");
        return true;
    case 42254:
        Set4("NEXT", G_knobSelectMode == 1 ? "TURN SEL" : "PUSH SEL", G_knobConfigSel != 0 ? "PAGELIST" : "KNOBLIST",
             "SAVE");
        return true;
    case 423:
        Set4("RESET", OnOff(nv.gMeterOn != 0, "METER ON", "METER OFF"), "", "");
        return true;
    case 425: {
        const int32_t v = nv.aoaDeclutterOn + 2 * nv.aoaGaugeOn;
        const char* k2 = v == 0 ? "AOA OFF" : (v == 1 || v == 2) ? "AOA ON" : "AOA DCLTR";
        Set4(k2, G_modules[MOD_AIR].netMode == NET_RCV ? "" : "AOA CAL",
             OnOff(G_AoaCfg.AOA_AUDIO != 0, "AUDIO ON", "AUDIO OFF"), "");
        return true;
    }
    case 4253:
        Set4("PAGE", G_AoaState.calStep == 6 ? "SAVE" : "RECORD", "", "");
        AoaCalValueLabel();
        return true;
    case 43:
        FormatSoftkeyLabel(2, "CRS/%s", SourceName(G_Nav.crsSel));
        FormatSoftkeyLabel(3, "BRG/%s", SourceName(G_Nav.brgSel));
        SetSoftkeyLabel(4, CdiModeText());
        SetSoftkeyLabel(5, "BUGS");
        return true;
    case 435:
        Set4(OnOff(navFlags & 0x10, "HDG ON", "HDG OFF"), OnOff(navFlags & 0x20, "ALT ON", "ALT OFF"),
             OnOff(navFlags & 0x40, "SPD ON", "SPD OFF"), "SYNC BUGS");
        return true;
    case 45: {
        static const char* const kLat[4] = {"LAT OFF", "LAT HDG", "LAT NAV", "LAT ARM"};
        const uint8_t lat = nv.apLatMode, vert = nv.apVertMode;
        const char* k4 = vert == 4 ? "VER ALT" : vert == 5 ? "VER VNAV" : vert == 6 ? "VER ARM" : vert == 7 ? "VER FPL"
                                                                                                          : "VER OFF";
        const char* k5 = FdHitsText();
        if (TruTrakFindPort()) {
            const int32_t engaged = G_Autopilot.engaged;
            k5 = engaged == 1 || engaged == 2 ? "DISENGAGE" : "ENGAGE";
        }
        Set4("SETTINGS", kLat[lat <= 3 ? lat : 0], k4, k5);
        return true;
    }
    case 452:
        Set4("LATERAL", "VERTICAL", "MIN SPD", "MAX SPD");
        return true;
    case 4522:
        Set4("ROLLGAIN", "LOCGAIN", "", "");
        return true;
    case 4523:
        Set4("ALTGAIN", "GSGAIN", "FDGAIN", "");
        return true;
    case 6:
        Set4("NRST", "-D->", "SETTINGS", "CHECK");
        return true;
    case 62:
    case 63: {
        const int32_t kind = G_mapSelItem.kind;
        Set4(kind >= 1 && kind <= 3 ? "INFO" : " ", "CHART", "STOPNAV", "GOTO");
        return true;
    }
    case 622:
    case 632:
        Set4("METAR", "CHART", "TAF", "GOTO");
        return true;
    case 633:
        Set4(" ", "PREV", "NEXT", "GOTO");
        return true;
    case 64:
        Set4("MORE", OnOff(G_mapTerr != 0, "TERR ON", "TERR OFF"), "WX", "");
        FormatSoftkeyLabel(5, "SRC/%s", MapSourceName(G_Nav.mapSrc));
        return true;
    case 642:
        Set4(OnOff(G_mapPvt != 0, "PVT ON", "PVT OFF"), OnOff(G_mapInts != 0, "INTS ON", "INTS OFF"),
             OnOff(G_mapAir != 0, "AIR ON", "AIR OFF"), OnOff(G_mapEngine != 0, "ENGINE ON", "ENGINE OFF"));
        return true;
    case 643:
        SetSoftkeyLabel(2, G_mapNxrd == 1 ? "NXRD ON" : "NXRD OFF");
        SetSoftkeyLabel(3, OnOff(G_mapLght != 0, "LGHT ON", "LGHT OFF"));
        SetSoftkeyLabel(4, OnOff(G_mapWnds != 0, "WNDS ON", "WNDS OFF"));
        switch (G_mapWeatherDevice) {
        case 0: SetSoftkeyLabel(5, "WX: OFF"); break;
        case 1: SetSoftkeyLabel(5, "WX: XM"); break;
        case 2: SetSoftkeyLabel(5, "WX: ADS-B"); break;
        default: break;  // the previous label stays
        }
        return true;
    default:
        return false;
    }
}

void FlightPageLabels(int32_t page) {
    const int32_t path = G_menuPath;
    if (AlertSounding()) {
        SetAlertLabel();
    } else if (path == 0) {
        SetSoftkeyLabel(1, ProbeNextScreen(page) == page ? " " : "PAGE");
    } else if (path == 6 && page == 8 && !Installed(MOD_AHRS) && !Installed(MOD_ENG) && !Installed(MOD_AIR)) {
        SetSoftkeyLabel(1, " ");
    } else {
        SetSoftkeyLabel(1, "RETURN");
    }
    if (path == 0 || !MenuPathLabels(path, page)) TopLevelLabels(page);
    UpdateKnobLabels();
}

void FlightPlanPageLabels(int32_t path) {
    UpdateKnobLabels();
    switch (path) {
    case 633:
        Set4(" ", "PREV", "NEXT", " ");
        SetSoftkeyLabel(6, "");
        break;
    case 53: {
        const bool following = G_Nav.crsSel == G_Nav.activePlan && G_NVRam.apVertMode == 7 && G_NVRam.apLatMode == 2;
        Set4("SRCSEL", following ? "SUSPEND" : "ACTIVATE", "CHART", "EDIT");
        break;
    }
    case 535:
        if (G_Nav.activePlan <= 2)
            Set6("XFR INTFP", " ", " ", " ", "<-(SEL)->", nullptr);
        else
            Set6("FLY LEG", "-D->", "INSERT", "REMOVE", "<-(SEL)->", nullptr);
        break;
    case 5354:
        Set6(" ", " ", "SAVE", " ", "<-(NEXT)->", nullptr);
        break;
    default:
        break;
    }
}

void MaintenanceLabels(int32_t path) {
    switch (path) {
    case 52:
        Set6("BALANCE", "ADMIN", "PREV", "NEXT", "(ABOUT)", " ");
        break;
    case 523: {
        const uint8_t mode = G_NVRam.systemMode;
        Set6("DATA LOGS", "SYS LOGS", "CALIBRATION", "UPDATE",
             mode == 0 ? "START REC" : mode == 1 ? "STOP REC" : mode == 2 ? "NEXT" : "", " ");
        break;
    }
    case 5232:
        Set4(" ", " ", "START", "CANCEL");
        FormatSoftkeyLabel(6, "%.1f Hrs", G_dataCopyMinutes / 60.0);
        SetSoftkeyLabel(7, " ");
        break;
    case 5233:
        Set6(" ", " ", "START", "CANCEL", " ", " ");
        break;
    case 5235:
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
    case kCheckPageMaint: MaintenanceLabels(G_menuPath); break;
    case 21: Set6("PREV", "NEXT", "STATIONS", "SAVE", "<-(NEXT)->", " "); break;
    case 22: Set6("PREV", "NEXT", "BALANCE", "SAVE", "<-(NEXT)->", " "); break;
    case 23:
    case 25: Set6(" ", " ", " ", " ", " ", " "); break;
    case kCheckPageVpx:
        Set4("NEXT", "PREV", "RESET", "CHECK");
        UpdateKnobLabels();
        break;
    case kCheckPageFlightPlan: FlightPlanPageLabels(G_menuPath); break;
    default: break;  // the labels stay as they were
    }
}

void SetupLabels(int32_t page) {
    struct SetupSet {
        int32_t page;
        const char* labels[7];
    };
    static constexpr SetupSet kSets[] = {
        {51, {"RETURN", "NEXT", "PREV", "SELECT", "", "<-ADJ->", " "}},
        {52, {"RETURN", "NEXT", "PREV", "COPY", "SAVE", "<-(COL)->", " "}},
        {53, {"RETURN", "NEXT", "PREV", "SELECT", "SAVE", "<-ADJ->", " "}},
        {54, {"RETURN", "NEXT", "PREV", "ZERO", "SAVE", "<-ADJ->", " "}},
        {55, {"RETURN", " ", " ", " ", "SAVE", "<-ADJ->", " "}},
        {61, {"RETURN", " ", " ", " ", " ", " ", " "}},
    };
    for (const SetupSet& s : kSets) {
        if (s.page != page) continue;
        for (int n = 0; n < 7; ++n) SetSoftkeyLabel(n + 1, s.labels[n]);
    }
}

// The knob-0 label when knob 0 has no function: what a push does on the path.
void NoFunctionKnobLabel() {
    switch (G_menuPath) {
    case 64: SetSoftkeyLabel(6, G_NVRam.mapView & 0x20 ? "NORTH UP" : "TRACK UP"); break;
    case 3: SetSoftkeyLabel(6, "(PAGE LIST)"); break;
    case 42: SetSoftkeyLabel(6, Installed(MOD_AHRS) ? "PITCH ADJ." : ""); break;
    case 422: SetSoftkeyLabel(6, G_NVRam.svnFlags & 0x01 ? "SVN ON" : "SVN OFF"); break;
    case 642: {
        static const char* const kUnits[3] = {"KTS/NM", "MPH/SM", "KPH/KM"};
        if (G_navUnits < 0 || G_navUnits > 2) {
            G_navUnits = 0;
            G_NVRam.mapOpts = static_cast<uint8_t>(G_NVRam.mapOpts & ~0xC0);
        }
        SetSoftkeyLabel(6, kUnits[G_navUnits]);
        break;
    }
    case 452:
        if (TruTrakFindPort()) SetSoftkeyLabel(6, FdHitsText());
        break;
    default: SetSoftkeyLabel(6, ""); break;
    }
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
        if (path == 4522) FormatGain(n, "ROLL", Gain(0, 1));
        if (path == 4523) FormatGain(n, "ALT", Gain(1, 1));
        return;
    case KNOB_LOC_GS:
        if (path == 4522) FormatGain(n, "LOC", Gain(0, 3));
        if (path == 4523) FormatGain(n, "GS", Gain(3, 3));
        return;
    case KNOB_FDGAIN:
        if (path == 4523) FormatGain(n, "FD", Gain(4, 3));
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

void UpdateSoftkeys() {
    G_softkeyRefresh = 1;
    const int32_t page = G_pageId;
    if ((page >= 1 && page <= 9) || page == 17 || page == 20 || (page >= 30 && page <= 37)) {
        FlightPageLabels(page);
    } else if (page >= 10 && page <= 16) {
        CheckScreenLabels();
    } else if (page == kPageStartup) {
        SetSoftkeyLabel(1, " ");
        Set6(" ", "I AGREE", " ", " ", " ", " ");
    } else {
        SetupLabels(page);
    }
}
