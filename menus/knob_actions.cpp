// Knob turn, push and held-push actions by knob function, and the arrow keys.
#include "menus/knob_actions.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/nvram_fields.h"
#include "core/power_state.h"
#include "core/recorder.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "autopilot/ap_control.h"
#include "autopilot/setters.h"
#include "map/chart.h"
#include "map/mappan.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "panel/buttons.h"
#include "grl2/grl2_tex.h"
#include "grl2/palette.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "menus/config_overlays.h"
#include "menus/menu_table.h"
#include "menus/router.h"
#include "menus/router_internal.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "vpx/vpx_link.h"
#include "weather/wxstate.h"

namespace {

using router::Knob0;
using router::SendEvent;

constexpr uint32_t kListStepTicks = 3277;      // 0.1 s between two list steps by turning
constexpr uint32_t kPromptTicks = 98304;       // the autopilot-mode prompts stay 3 s
constexpr int32_t kChartScrollStep = 46;       // a tenth of the 459 shown rows, rounded
constexpr int32_t kChartPanStep = 100;
constexpr int32_t kChartMaxScrollX = 320;
constexpr int32_t kChartShownRows = 460;

bool HeadConfigured() { return G_qxcuPort != -1; }
void Refresh() { G_softkeyRefresh = 1; }

// Metric altitude (the ALTITUDE instrument's UNITS word 1 or 3).
bool MetricAltitude() {
    const int32_t u = G_instLimits[ALTITUDE].UNITS;
    return u == 1 || u == 3;
}

int32_t ClampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The course event and the control-head message of a CRS change.
void CourseChanged() {
    const int32_t kind = GetCdiSourceKind();
    if (kind == 1 || kind == 2) {
        const int32_t sel = G_Nav.crsSel;
        const NAV_SOURCE* s = NavSource(sel);
        const int16_t course = kind == 1 ? s->obsCourse : s->obs;
        SendEvent(NET_EV_COURSE, course, sel, kind);
    }
    if (HeadConfigured()) QXCU_SendCourse();
}

// A gain of the autopilot: one apGains word, held to its field's range.
struct GainSpec {
    int controller;
    int term;
    NetEventCode event;
    const char* label;
};
constexpr GainSpec kRollGain = {0, 1, NET_EV_AP_LAT_GAINS, "USER: Adjust ROLLGAIN"};
constexpr GainSpec kAltGain = {1, 1, NET_EV_AP_ALT_GAINS, "USER: Adjust ALTGAIN"};
constexpr GainSpec kLocGain = {0, 3, NET_EV_AP_LAT_GAINS, "USER: Adjust LOCGAIN"};
constexpr GainSpec kGsGain = {3, 3, NET_EV_AP_APPROACH_GAINS, "USER: Adjust GSGAIN"};
constexpr GainSpec kFdGain = {4, 3, NET_EV_AP_PITCH_GAINS, "USER: Adjust FDGAIN"};

uint16_t GainWord(int controller, int term) { return G_NVRam.apGains[ApGainIndex(controller, term)]; }

void AdjustGain(const GainSpec& g, int32_t count) {
    const int index = ApGainIndex(g.controller, g.term);
    int32_t v = GainWord(g.controller, g.term) + 10 * count;
    v = static_cast<int32_t>(v * 0.1) * 10;
    const NVField* field = NVFieldAt(offsetof(NVRAM_RECORD, apGains) + 2 * static_cast<size_t>(index));
    v = ClampTo(v, 0, field != nullptr ? static_cast<int32_t>(field->max) : 0);
    G_NVRam.apGains[index] = static_cast<uint16_t>(v);
    ApApplyGains(g.controller);
    Refresh();
    SysLog("%s: %.2f\n", g.label, v * 0.001);
    const int c = g.controller;
    SendEvent(g.event, GainWord(c, 1), GainWord(c, 2), GainWord(c, 3), GainWord(c, 0));
}

// The autopilot speed limits (whole knots, like the V-speeds of the airspeed
// scale): a byte, at least 1.25 x VS1, at most the upper limit.
uint8_t SpeedLimit(uint8_t value, int32_t count, int32_t upper) {
    int32_t v = static_cast<uint8_t>(value + count);
    const int32_t lower = static_cast<int32_t>(std::lround(1.25 * G_airDataScale.vs1));
    if (v < lower) v = lower;
    if (v > upper) v = upper;
    return static_cast<uint8_t>(v);
}

bool ChartShown() { return G_chart.open != 0 && (G_mapPageFlags & kMapChartShown) != 0; }
void HideChart() { G_mapPageFlags &= ~kMapChartShown; }

// One VP-X jog pulse (a turn) or a jog held while its arrow key is (held).
void Jog(int32_t device, uint8_t direction, bool held) {
    VPX_JOG& jog = device == 0 ? G_Vpx.flapJog : device == 29 ? G_Vpx.rollJog : G_Vpx.pitchJog;
    jog.direction = direction;
    jog.active = 1;
    if (device == 0)
        VPX_SendFlapJog();
    else
        VPX_SendTrimJog(device);
    if (!held) jog.active = 0;
}

void VpxTurn(int32_t count) {
    const bool up = count > 0;
    switch (G_vpxSelDevice) {
    case 0: Jog(0, up ? 0 : 1, false); break;
    case 29: Jog(29, up ? 0 : 1, false); break;
    case 30: Jog(30, up ? 1 : 0, false); break;
    case 1: break;
    case 254:
        G_Vpx.status.steady = up ? 1 : 0;
        VPX_SendWigwagOnOff();
        break;
    default: VPX_SendDevicePower(up ? 1 : 0); break;
    }
}

void ClockTurn(int32_t count) {
    switch (G_clockMode) {
    case 0: G_clockEditHour = ((G_clockEditHour + count) % 24 + 24) % 24; break;
    case 1: G_clockEditMinute = ((G_clockEditMinute + count) % 60 + 60) % 60; break;
    case 2: {
        int32_t m = G_dateTime.month + count;
        if (m == 0) m = 12;
        if (m < 1 || m > 12) m = 1;
        G_dateTime.month = m;
        break;
    }
    case 3: {
        int32_t d = G_dateTime.day + count;
        if (d == 0) d = 31;
        if (d < 1 || d > 31) d = 1;
        G_dateTime.day = d;
        break;
    }
    case 4: G_dateTime.year = ClampTo(G_dateTime.year + count, 2000, 3000); break;
    case 5: {
        int32_t z = static_cast<int8_t>(G_timeZone) + count;
        if (z < -14) z = 14;
        if (z > 14) z = -14;
        G_timeZone = z;
        break;
    }
    default: break;
    }
}

// PAN VER and PAN LAT take knob 0's count whichever knob turned.
void ChartScroll(bool vertical) {
    const int32_t count = G_knobRight.detents;
    if (!ChartShown()) {
        HideChart();
        return;
    }
    if (vertical) {
        int32_t y = G_chart.scrollY + kChartScrollStep * (count % 2);
        // Never past the page's end, and never above its top (a page shorter than
        // the shown rows stays at 0).
        const int32_t last = ChartPageHeight() - kChartShownRows;
        if (y > last) y = last;
        if (y < 0) y = 0;
        G_chart.scrollY = y;
    } else {
        G_chart.scrollX = ClampTo(G_chart.scrollX + kChartPanStep * (count % 2), 0, kChartMaxScrollX);
        if (!ChartShowPage(G_chart.page)) {
            HideChart();
            Knob0(KNOB_NONE);
        }
    }
}

// Bit (G_configCursor + 1) of a mask: set for a clockwise turn, cleared otherwise.
uint32_t EditRow(uint32_t mask, int32_t count) {
    const int32_t bit = G_configCursor + 1;
    if (bit < 0 || bit > 31) return mask;
    const uint32_t b = 1u << bit;
    return count > 0 ? (mask | b) : (mask & ~b);
}

void TurnByFunction(KNOB* knob, int32_t count) {
    const uint32_t now = GetNowTicks();
    switch (knob->function) {
    case KNOB_DIM:
        SetDim(count, 0);
        SendEvent(NET_EV_DIM, GetDimLevel() * 100 / 1000);
        if (HeadConfigured()) QXCU_SendDim();
        break;
    case KNOB_BARO:
        if (G_upTime <= 6) break;  // the baro is restored 6 s after start
        SetBaro(count, 0);
        SendEvent(NET_EV_BARO, G_AirData.baro);
        if (HeadConfigured()) QXCU_SendBaro();
        break;
    case KNOB_CRS:
        SetCourse(count, 0);
        CourseChanged();
        break;
    case KNOB_HDG:
        SetHdgBug(count, 0);
        SendEvent(NET_EV_HDG_BUG, G_Nav.hdgBug);
        if (HeadConfigured()) QXCU_SendHdgBug();
        break;
    case KNOB_ALT:
        SetAltBug(count, 0);
        SendEvent(NET_EV_ALT_BUG, G_Nav.altBug);
        ApNavUpdate();
        if (HeadConfigured()) QXCU_SendAltBug();
        break;
    case KNOB_MINS:
        SetMinimums(count, 0);
        SendEvent(NET_EV_MINIMUMS, G_Nav.minsBug);
        ApNavUpdate();
        break;
    case KNOB_SPD:
        SetSpdBug(count, 0);
        SendEvent(NET_EV_SPD_BUG, G_Nav.spdBug);
        break;
    case KNOB_VSPD:
        SetVsBug(count, 0);
        SendEvent(NET_EV_VS_BUG, G_NVRam.vsBug);
        if (HeadConfigured()) QXCU_SendVsBug();
        break;
    case KNOB_ZOOM:
        if (!G_mapRegion.active) break;
        MapZoom += count;
        MapSetZoom();
        G_mapRegion.redraw = 1;
        G_mapTexJob.step = 0;
        MapUpdateViewBox();
        if (G_mapPan.active) G_mapPan.moveTick = now;
        break;
    case KNOB_FASTF: {
        int32_t speed = (G_playbackSpeed + count) % 8;
        if (speed < 0) speed = 7;
        G_playbackSpeed = speed;
        break;
    }
    case KNOB_FUEL: {
        int32_t adjust = G_NVRam.knobAdjust;
        if (G_instLimits[FUEL_FLOW].UNITS == 1)
            adjust = RoundToStep(static_cast<float>(adjust + 5 * count), 5);
        else
            adjust += count;
        G_NVRam.knobAdjust = adjust;
        Refresh();
        break;
    }
    case KNOB_TIMER: {
        const int32_t q = count / 4;
        if (count > 0) AddTimer(q + 1);
        if (count < 0) AddTimer(q - 1);
        break;
    }
    case KNOB_CLOCK: ClockTurn(count); break;
    case KNOB_WINDS: {
        const int32_t level = ClampTo(G_Wx.windsLevel + count, 0, 14);
        G_Wx.windsLevel = level;
        G_NVRam.wxOpts = static_cast<uint8_t>((G_NVRam.wxOpts & 0xF0) | (level & 0x0F));
        G_mapRegion.redraw = 1;
        Refresh();
        WriteNVRam(1);
        break;
    }
    case KNOB_PADJ:
    case KNOB_HADJ:
    case KNOB_RADJ:
        if (G_modules[MOD_AHRS].netMode == NET_RCV) break;
        if (knob->function == KNOB_PADJ) G_NVRam.pitchAdj = ClampTo(G_NVRam.pitchAdj + count, -300, 300);
        if (knob->function == KNOB_HADJ) G_NVRam.headingAdj = ClampTo(G_NVRam.headingAdj + count, -300, 300);
        if (knob->function == KNOB_RADJ) G_NVRam.rollAdj = ClampTo(G_NVRam.rollAdj + count, -50, 50);
        Refresh();
        break;
    case KNOB_NRST: {
        if (!router::MapUsable()) break;
        const int32_t count8 = G_mapNearest.count < 8 ? G_mapNearest.count : 8;
        const int32_t n = count8 < 0 ? 0 : count8;
        G_mapNearest.selected = WrapIndex(G_mapNearest.selected, n, count);
        G_mapInfo.page = 0;
        G_mapRegion.redraw = 2;
        break;
    }
    case KNOB_DIRECT:
        if (!router::MapUsable()) break;
        MapInfoScroll(count);
        G_mapPageFlags |= kMapFindPending;  // every turn asks for a search
        G_mapRegion.redraw = 2;
        Refresh();
        break;
    case KNOB_INFO:
        if (!router::MapUsable()) break;
        MapInfoPageStep(count);
        G_mapRegion.redraw = 2;
        break;
    case KNOB_MIN:
        G_NVRam.apMinSpd = SpeedLimit(G_NVRam.apMinSpd, count, G_airDataScale.vno);
        Refresh();
        SendEvent(NET_EV_AP_SPEED_LIMITS, G_NVRam.apMinSpd, G_NVRam.apMaxSpd);
        break;
    case KNOB_MAX:
        G_NVRam.apMaxSpd = SpeedLimit(G_NVRam.apMaxSpd, count, G_airDataScale.vne);
        Refresh();
        SendEvent(NET_EV_AP_SPEED_LIMITS, G_NVRam.apMinSpd, G_NVRam.apMaxSpd);
        break;
    case KNOB_ROLL_ALT:
        if (G_menuPath == kMenuApLateral) AdjustGain(kRollGain, count);
        if (G_menuPath == kMenuApVertical) AdjustGain(kAltGain, count);
        break;
    case KNOB_LOC_GS:
        if (G_menuPath == kMenuApLateral) AdjustGain(kLocGain, count);
        if (G_menuPath == kMenuApVertical) AdjustGain(kGsGain, count);
        break;
    case KNOB_FDGAIN:
        if (G_menuPath == kMenuApVertical) AdjustGain(kFdGain, count);
        break;
    case KNOB_PAN_VER: ChartScroll(true); break;
    case KNOB_PAN_LAT: ChartScroll(false); break;
    case KNOB_PAGELST: G_NVRam.screenEnable = EditRow(G_NVRam.screenEnable, count); break;
    case KNOB_KNOBLST: {
        const int32_t sel = G_knobConfigSel == 1 ? 1 : 0;
        G_NVRam.knobFuncMask[sel] = EditRow(G_NVRam.knobFuncMask[sel], count);
        break;
    }
    case KNOB_VPX: VpxTurn(G_knobRight.detents); break;
    default: break;
    }
}

// Rounded to a feet step, or in metric units to a whole number of metre steps
// given back in feet.
int32_t AltitudeToStep(int32_t feet, int32_t feetStep, int32_t metreStep) {
    if (!MetricAltitude()) return RoundToStep(static_cast<float>(feet), feetStep);
    const int32_t m = RoundToStep(static_cast<float>(feet * 0.3048), metreStep);
    return static_cast<int32_t>(std::lround(m * 3.28084));
}

// The autopilot-mode prompt of an arrow key: pressing the same key again confirms.
void AskApMode(int32_t keyEvent, MSG_ACTION yes, const char* text) {
    const int32_t y = G_softkeyBarRect.y0 - 17;
    AskConfirm(kColorOrange, G_softkeyX[6], y, kPromptTicks, yes, nullptr, 0, keyEvent, "%s", text);
}

void ChartPageStep(int32_t step) {
    Knob0(KNOB_PAN_VER);
    if (!ChartShown()) {
        HideChart();
        return;
    }
    int32_t page = G_chart.page + step;
    if (page < 0) page = 0;
    if (ChartShowPage(page)) {
        Knob0(KNOB_PAN_VER);
        ChartUploadPage();
    } else {
        HideChart();
    }
}

void ChartScrollKey(int32_t detents) {
    Knob0(KNOB_PAN_VER);
    G_knobRight.detents = detents;
    KnobRotate(0);
    G_knobRight.detents = 0;
}

void VpxKey(int32_t keyEvent) {
    const int32_t d = G_vpxSelDevice;
    switch (keyEvent) {
    case 11:
        if (d == 0) Jog(0, 0, true);
        if (d == 30) Jog(30, 1, true);
        break;
    case 10:
        if (d == 0) Jog(0, 1, true);
        if (d == 30) Jog(30, 0, true);
        break;
    case 9:
        if (d == 29) Jog(29, 1, true);
        break;
    case 8:
        if (d == 29) Jog(29, 0, true);
        break;
    default: break;
    }
}

}  // namespace

void KnobRotate(int32_t knobNum) {
    KNOB* knob = KnobByNum(knobNum);
    if (knob == nullptr) return;
    const int32_t count = knob->detents;
    if (knob->listOpen && G_knobSelectMode == 1) {
        const uint32_t now = GetNowTicks();
        if (now - knob->listTick > kListStepTicks) {
            knob->listTick = now;
            NextKnobFunction(knobNum, count);
        }
    } else {
        TurnByFunction(knob, count);
    }
    knob->detents = 0;
}

void KnobPush(int32_t knobNum) {
    G_keyEvent = 0;
    if (knobNum == 1) {
        KnobPushSelect(1);
        return;
    }
    switch (G_menuPath) {
    case 3: {
        const int32_t page = G_pageId;
        if (page >= kPageEms && page <= kPageLastFlight && page != kPageSixPack)
            router::OpenPageConfig();
        else
            KnobPushSelect(0);
        break;
    }
    case 24: G_clockMode = (G_clockMode + 1) % 6; break;
    case 42:
        if (ModuleInstalled(MOD_AHRS)) Knob0(G_knobRight.function == KNOB_PADJ ? KNOB_NONE : KNOB_PADJ);
        break;
    case 63: MapFindCursorMove(1); break;
    case 64: {
        const uint8_t view = G_NVRam.mapView;
        G_NVRam.mapView = static_cast<uint8_t>(view ^ 0x20);  // bits 4-5 exclusive-or 2
        WriteNVRam(0);
        MapSetZoom();
        G_mapRegion.redraw = 1;
        break;
    }
    case 422:
        G_NVRam.svnFlags = ToggleFlag(G_NVRam.svnFlags, 0x01);
        WriteNVRam(1);
        InitScreenConfig();
        break;
    case 452:
        if (TruTrakFindPort()) {
            router::AdvanceFdHits();
            WriteNVRam(1);
        }
        break;
    case 622:
    case 632: break;
    case 642: {
        int32_t units = G_navUnits + 1;
        if (units > 2 || units < 0) units = 0;
        G_navUnits = units;
        G_NVRam.mapOpts = static_cast<uint8_t>((G_NVRam.mapOpts & 0x3F) | (units << 6));
        G_mapRegion.redraw = 1;
        break;
    }
    default: KnobPushSelect(0); break;
    }
}

void KnobPushAction(int32_t knobNum) {
    KNOB* knob = KnobByNum(knobNum);
    if (knob == nullptr) return;
    if (knob->listOpen) {
        knob->listOpen = 0;
        WriteNVRam(0);
        return;
    }
    const int32_t heading = G_Ahrs.heading;  // tenths of a degree
    switch (knob->function) {
    case KNOB_DIM:
        // The level in use toggles between full and half brightness.
        SetDim(GetDimLevel() == 1000 ? 500 : 1000, 1);
        SendEvent(NET_EV_DIM, GetDimLevel() * 100 / 1000);
        Refresh();
        break;
    case KNOB_BARO:
        SetBaro(29921, 1);
        SendEvent(NET_EV_BARO, G_AirData.baro);
        break;
    case KNOB_CRS:
        SetCourse(static_cast<int32_t>(std::lround(heading * 0.1)), 1);
        CourseChanged();
        break;
    case KNOB_HDG: {
        // The attitude's heading already carries the heading adjustment.
        const int32_t bug = ApHeadingBugOf(heading);
        G_Nav.hdgBug = bug;
        G_NVRam.hdgBug = static_cast<int16_t>(bug);
        SendEvent(NET_EV_HDG_BUG, bug);
        break;
    }
    case KNOB_ALT: {
        if (!AirDataValid()) break;  // no bug from air data nobody measured
        const int32_t bug = ClampTo(AltitudeToStep(G_AirData.altitude, 100, 20), kBugAltMin, kBugAltMax);
        G_Nav.altBug = bug;
        G_NVRam.altBug = static_cast<int16_t>(bug);
        FltPlanMarkChanged(G_Nav.crsSel);
        SendEvent(NET_EV_ALT_BUG, bug);
        break;
    }
    case KNOB_MINS: {
        if (!AirDataValid()) break;
        const int32_t bug = ClampTo(AltitudeToStep(G_AirData.altitude, 50, 10), kBugAltMin, kBugAltMax);
        G_Nav.minsBug = bug;
        G_NVRam.minsBug = static_cast<int16_t>(bug);
        SendEvent(NET_EV_MINIMUMS, bug);
        break;
    }
    case KNOB_SPD: {
        if (!AirDataValid()) break;
        const int32_t bug = ClampTo(RoundToStep(static_cast<float>(G_AirData.ias * 0.1), 5), 0, 500);
        G_Nav.spdBug = bug;
        G_NVRam.spdBug = static_cast<int16_t>(bug);
        SendEvent(NET_EV_SPD_BUG, bug);
        break;
    }
    case KNOB_VSPD: {
        if (!AirDataValid()) break;
        const int32_t vs = std::abs(G_AirData.vs);
        int32_t bug = 0;
        if (MetricAltitude())
            bug = static_cast<int32_t>(
                std::lround(RoundToStep(static_cast<float>(vs * 0.3048 / 6.0), 5) * 19.685039));
        else
            bug = RoundToStep(static_cast<float>(vs), 100);
        bug = ClampTo(bug, kVsBugMin, kVsBugMax);
        G_NVRam.vsBug = static_cast<uint16_t>(bug);
        FltPlanMarkChanged(G_Nav.crsSel);
        const int32_t ias = G_AirData.ias;
        if (ias > G_NVRam.apMinSpd * 10 && ias < G_NVRam.apMaxSpd * 10) G_Autopilot.vert.vsLimit = bug;
        break;
    }
    default: break;
    }
}

void AuxKeyAction(int32_t keyEvent) {
    if (keyEvent < 8 || keyEvent > 15) return;
    const int32_t direction = (keyEvent % 2 == 0) ? 1 : -1;  // 8, 10, 12, 14 forward
    KNOB& knob = G_knobRight;
    if (knob.listOpen && !knob.quickSelect) {
        knob.listTick = GetNowTicks();
        NextKnobFunction(0, direction);
        knob.detents = 0;
        return;
    }
    const bool upKey = keyEvent == 11 || keyEvent == 13 || keyEvent == 15;
    switch (knob.function) {
    case KNOB_ZOOM:
        if (!G_mapRegion.active) break;
        if (!G_mapPan.active) MapPanStart();
        G_menuPath = kMenuMapNearest;
        break;
    case KNOB_DIRECT:
        if (keyEvent == 9) MapFindCursorMove(-1);
        if (keyEvent == 8) MapFindCursorMove(1);
        break;
    case KNOB_PAN_VER:
    case KNOB_PAN_LAT:
        if (keyEvent == 9)
            ChartPageStep(-1);
        else if (keyEvent == 8)
            ChartPageStep(1);
        else
            ChartScrollKey(upKey ? -1 : 1);
        break;
    case KNOB_VPX: VpxKey(keyEvent); break;
    case KNOB_DIM:
    case KNOB_BARO:
    case KNOB_CRS:
    case KNOB_HDG:
    case KNOB_ALT:
    case KNOB_MINS:
    case KNOB_SPD:
    case KNOB_VSPD:
        if (keyEvent == 11) AskApMode(keyEvent, ApConfirmAltHold, " AP MODE V:ALT? ");
        if (keyEvent == 10) AskApMode(keyEvent, ApConfirmVarm, " AP MODE V:ARM? ");
        if (keyEvent == 9) AskApMode(keyEvent, ApConfirmHdg, " AP MODE L:HDG? ");
        if (keyEvent == 8) AskApMode(keyEvent, ApConfirmHarm, " AP MODE L:ARM? ");
        break;
    default: break;
    }
}
