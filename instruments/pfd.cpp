// The two flight-instrument screens of the EFIS region: which one a page
// gets, where each instrument sits, the build order when the layout changes,
// the frame order, and the tape screen's annunciations.
#include <cmath>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "ui/clock_widgets.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "engine_pages/oat_box.h"
#include "engine_pages/page.h"
#include "grl2/drawtext.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "autopilot/ap_guidance.h"
#include "autopilot/ap_control.h"
#include "autopilot/qxcu.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "instruments/navinst.h"
#include "records/flightdata.h"
#include "ui/messages.h"
#include "ui/screen.h"

EFIS_HANDLES G_efisHandles;

namespace {

bool RoundGaugePage(int32_t page) {
    return page == kPageSixPack || page == kPageCheckSixPack || page == kPagePageConfigSixPack ||
           page == kPageKnobConfigSixPack;
}
bool Offline(int module) { return G_modules[module].hwMode == OFFLINE; }
bool DgSelected() { return G_Nav.crsSel == 4 && G_Nav.brgSel == 4; }

// 1 GPS, 2 NAV, 0 none, for the source record of a selection (read signed).
int32_t PanelKind(int32_t sel) {
    if (sel < 0 || sel > 3) return 0;
    const NAV_SOURCE* s = NavSource(sel);
    if (s->kind == 1 || (s->kind == 3 && s->activePart == 1)) return 1;
    if (s->kind == 2 || (s->kind == 3 && s->activePart == 2)) return 2;
    return 0;
}

void BuildClockBoxes() { InitClockBoxes(); }
void DrawClockAndTimer() {
    const SCREEN_REGION& r = G_efisRegion;
    DrawClock(r.x0 + 3, r.y0 + 3);
    if (G_clockMode == 20) {
        for (int jump : {G_clockBox1Jump, G_clockBox2Jump})
            if (jump > 0) ChangeSkip(&G_drawList2, jump, 1);
        DrawTimer(r.x0 + 1, r.y0 + 15);
    }
}

}  // namespace

ROUND_GAUGE_LAYOUT RoundGaugeLayout() {
    const SCREEN_REGION& r = G_efisRegion;
    ROUND_GAUGE_LAYOUT g{};
    const float x0 = static_cast<float>(r.x0), x1 = static_cast<float>(r.x1);
    const float y0 = static_cast<float>(r.y0), y1 = static_cast<float>(r.y1);
    const float h = y0 + (y1 - y0) * 0.25f;
    if (G_pageId == kPageCheckSixPack) {
        g.columns = 2;
        g.col[0] = x0 + 50 + h;
        g.r = 0.95f * h;
        g.col[1] = g.col[0] + 2.01f * g.r;
    } else {
        g.columns = 3;
        const float sixth = x0 + (x1 - x0) / 6.0f;
        g.r = h < sixth ? h : sixth;
        const float cx = static_cast<float>(r.cx);
        g.col[0] = cx - 2.1f * g.r;
        g.col[1] = cx;
        g.col[2] = cx + 2.1f * g.r;
    }
    if ((G_NVRam.displayOpts & 0x08) != 0) {
        g.row[0] = static_cast<float>(r.cy) - g.r;
        g.row[1] = static_cast<float>(r.cy) + g.r;
    } else {
        g.row[0] = 230 - 1.25f * g.r;
        g.row[1] = 230 + 1.25f * g.r;
    }
    return g;
}

void BuildEfisRegion() {
    if (!G_efisRegion.active) return;
    G_efisHandles = {};
    // A marker command that only the screen just built has at this place.
    G_efisHandles.anchor = GRL2_NOOP(&G_drawList);
    G_efisHandles.screen = RoundGaugePage(G_pageId) ? 2 : 1;
    if (G_efisHandles.screen == 2) BuildRoundGauges();
    else BuildTapePfd();
}

namespace {
// The lists hold the given screen as its builder left it (no layout without
// the EFIS region cleared them since).
bool Built(int32_t screen) {
    const EFIS_HANDLES& h = G_efisHandles;
    return h.screen == screen && h.anchor > 0 && static_cast<uint32_t>(h.anchor) < G_drawList.numcmds &&
           G_drawList.cmds[h.anchor].type == GRL2_CMD_NOOP;
}
}  // namespace

void BuildRoundGauges() {
    const ROUND_GAUGE_LAYOUT g = RoundGaugeLayout();
    const float R = g.r;
    const bool p14 = G_pageId == kPageCheckSixPack;
    BuildAirspeedDial(g.col[0], g.row[0], R);
    BuildTurnCoordinator(g.col[0], g.row[1], R);
    if (p14) {
        BuildAltimeterDial(g.col[1], g.row[0], R);
        BuildVsiDial(g.col[1], g.row[1], R);
    } else {
        BuildAttitudeDial(g.col[1], g.row[0], R);
        if (DgSelected()) BuildDgDial(g.col[1], g.row[1], R);
        else BuildHsiDial(g.col[1], g.row[1], R);
        BuildAltimeterDial(g.col[2], g.row[0], R);
        if (Offline(MOD_AHRS)) BuildVsiDial(g.col[1], g.row[0], R);
        else BuildVsiDial(g.col[2], g.row[1], R);
    }
    BuildAoaGauge();
    BuildClockBoxes();
    if (!Offline(MOD_ENG)) {
        PlaceFlapGauge();
        PlaceTrimGauges();
    }
    if (!p14) BuildWindArrow();
}

void BuildTapePfd() {
    BuildClockBoxes();
    BuildAttitudeWindow();
    BuildCompassArc();
    if (!Offline(MOD_AIR)) {
        BuildAltTape();
        BuildVsiTape();
        BuildSpeedTape();
        BuildAoaGauge();
    }
    if (!Offline(MOD_AHRS)) {
        BuildGMeter();
        BuildSlipIndicator();
    }
    BuildCdiPanels();
    if (!Offline(MOD_ENG)) {
        PlaceFlapGauge();
        PlaceTrimGauges();
    }
    BuildWindArrow();
}

// Every instrument keeps its own gate (module mode, its ENABLE word), so a
// screen is updated whenever it is built: a display without air data still
// turns its attitude dial and shows the red crosses, one without an AHRS still
// moves its tapes.
void DrawRoundGauges() {
    if (!Built(2)) return;
    const bool p14 = G_pageId == kPageCheckSixPack;
    if (!Offline(MOD_AIR)) DrawAirspeedDial();
    DrawTurnCoordinator();
    if (!p14) {
        DrawAttitudeDial();
        // The form built for this layout: the selection may have changed since.
        if (G_efisHandles.headingDial == 1) DrawDgDial();
        else if (G_efisHandles.headingDial == 2) DrawHsiDial();
    }
    if (!Offline(MOD_AIR)) {
        DrawVsiBug();
        DrawAltimeterDial();
    }
    DrawApAnnunciator();
    if (!Offline(MOD_ENG)) {
        DrawFlapGauge();
        DrawTrimGauges();
    }
    DrawAoaGauge();
    if (AirInstrumentShown(OAT)) DrawOatBox();
    DrawClockAndTimer();
    if (!p14) DrawWindBox();
    if (!Offline(MOD_AHRS) && G_AhrsStatus.annunciation != 0) DrawAhrsAnnunciation();
}

void DrawTapePfd() {
    if (!Built(1)) return;
    const SCREEN_REGION& r = G_efisRegion;
    DrawAttitudeWindow();
    if (G_pageId != kPageEfisEmsUnoffered) DrawCompassArc();
    if (!Offline(MOD_AHRS)) {
        DrawGMeter();
        DrawSlipBall();
    }
    if (!Offline(MOD_AIR)) {
        DrawAltTape();
        DrawVsiTape();
        DrawSpeedTape();
        DrawAoaGauge();
    }
    if (AirInstrumentShown(OAT)) DrawOatBox();
    DrawBearingPanel(PanelKind(G_Nav.brgSel));
    DrawCoursePanel(PanelKind(G_Nav.crsSel));
    DrawAircraftSymbol();
    PlaceFpm();
    if (!Offline(MOD_ENG)) {
        DrawFlapGauge();
        DrawTrimGauges();
    }
    DrawClockAndTimer();
    if (r.variant == kRegionFull && G_NVRam.ahrsDebug == 1) G_Nav.flags = static_cast<uint16_t>(G_Nav.flags & ~0x3u);
    DrawWindBox();
    if (G_AhrsStatus.annunciation != 0) DrawAhrsAnnunciation();
    if (r.variant == kRegionFull && G_NVRam.ahrsDebug == 0) {
        GRL2_FONT_LIST* saved = G_curFontList;
        GRL2_SetCurFontList(&G_fontList3);
        const float x = static_cast<float>(r.x0 + 85);
        if (G_AhrsStatus.magAnn == 1)
            DrawText(kColorYellow, 10, DT_TEXT_LEFT, x, static_cast<float>(r.y1 - 90), "MAGNETOMETER ALIGN");
        else if (G_AhrsStatus.magAnn == 2)
            DrawText(kColorYellow, 10, DT_TEXT_LEFT, x, static_cast<float>(r.y1 - 90), "MAGNETOMETER ERROR");
        const int32_t kind = G_Ahrs.kind;
        if (G_upTime > 30 && (G_Ahrs.status & AHRS_BIT_AIDING_DISABLED) != 0 && (kind == 0 || kind == 2 || kind == 5))
            DrawText(kColorYellow, 10, DT_TEXT_LEFT, x, static_cast<float>(r.y1 - 100), "AIDING DISABLED");
        GRL2_SetCurFontList(saved);
    }
    if (G_FlightData.gpsValid == 0)
        ShowMessage(kColorRed, r.cx, r.cy, 32768, "NO GPS");
    else if ((G_FlightData.gpsFlags & 0x1000u) == 0)
        ShowMessage(kColorRed, r.cx, r.cy, 32768, "GPS INTEGRITY");
}

void ResetEfisState() {
    G_efisHandles = {};
    G_attDial = {};
    G_airspeedDial = {};
    G_altAlerter = {};
}

// Every instrument's kept state back to its start, the autopilot's with it.
void ResetInstrumentState() {
    ResetAutopilotState();
    ResetApLateralSteps();
    ResetApVerticalSteps();
    ResetQxcuState();
    G_fpm = {};
    ResetWindState();
    ResetEfisState();
    ResetNavInstState();
}

void InstallEfisRegion() { G_regionBuilders[kRegionSlotEfis].build = BuildEfisRegion; }
