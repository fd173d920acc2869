// The round airspeed dial of the round-gauge screen: a face with the V-speed
// arcs, ticks and labels from the stop mark (20 units at 12 o'clock) to the
// full-scale speed at 330 degrees, a needle with its shadow, a red cross while
// the air data is invalid, and the TAS and GS read-outs below the dial.
#include <cmath>
#include <cstdio>

#include "attitude/airdata_sampling.h"
#include "core/nvram.h"
#include "engine/engine.h"
#include "records/engine_values.h"
#include "grl2/drawtext.h"
#include "grl2/palette.h"
#include "instruments/efis.h"
#include "instruments/efis_draw.h"
#include "records/flightdata.h"
#include "records/synvision.h"
#include "ui/screen.h"

using efis::Poly;

AIRSPEED_DIAL G_airspeedDial;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kNeedle[10] = {0.03f, 0, 0.03f, -0.85f, 0, -0.99f, -0.03f, -0.85f, -0.03f, 0};
// The dial shows at most 999.9 kt (as the speed tape); its span is at least
// one unit, so that a maximum at or below the stop mark divides by nothing.
constexpr int32_t kMaxTenths = 9999;
constexpr float kMinSpan = 1.0f;

int32_t Units() { return G_instLimits[AIRSPEED].UNITS; }

// Tenths of a knot in the display unit (float, whole units).
float TenthsToUnits(int64_t tenths) {
    const int64_t t = tenths < -kMaxTenths ? -kMaxTenths : tenths > kMaxTenths ? kMaxTenths : tenths;
    return static_cast<float>(ToDisplayUnits(AIRSPEED, static_cast<int32_t>(t))) * 0.1f;
}

bool Translucent() { return G_efisRegion.active && SVN_IsEnabled(); }

// Library arc angle (radians, counter-clockwise from 6 o'clock) of a speed.
float ArcAngle(float s) {
    const AIRSPEED_DIAL& d = G_airspeedDial;
    return (180.0f - (s - d.stop) * d.k) * kDegToRad;
}

// A shaded band from speed a to the faster speed b (clockwise on the dial); a
// band whose ends are reversed by the configuration is left out.
void Band(GRL2_DRAW_LIST* l, int color, float a, float b, float radius, float width) {
    if (b < a) return;
    const AIRSPEED_DIAL& d = G_airspeedDial;
    GRL2_SetColorIndex(l, color);
    GRL2_WideArcShaded(l, d.cx, d.cy, radius, width, ArcAngle(b), ArcAngle(a));
}

}  // namespace

void BuildAirspeedDial(float cx, float cy, float R) {
    if (!AirInstrumentShown(AIRSPEED)) return;
    EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    GRL2_PenWidth(l, 1.0f);
    GRL2_SetColorIndex(l, Translucent() ? 52 : 21);
    GRL2_Circle(l, cx, cy, R, GRL2_MODE_TRIFAN);
    const char* unitName = Units() == 1 ? "MPH" : Units() == 2 ? "KPH" : "KNOTS";

    const AIRSPEED_SCALE& v = G_airDataScale;
    float M = TenthsToUnits(G_instLimits[AIRSPEED].MAX);
    if (M < 20.0f + kMinSpan) M = 20.0f + kMinSpan;
    auto vspeed = [&](int32_t knots) {
        float s = TenthsToUnits(static_cast<int64_t>(knots) * 10);
        if (s >= M) s = M - 1;
        return s < 20.0f ? 20.0f : s;
    };
    const float vne = vspeed(v.vne), vno = vspeed(v.vno), vfe = vspeed(v.vfe), vs1 = vspeed(v.vs1), vs0 = vspeed(v.vs0);
    float S;
    bool everyOther;
    if (M < 280) {
        S = 10;
        everyOther = M > 170;
    } else if (M < 540) {
        S = 20;
        everyOther = M > 310;
    } else {
        S = 40;
        everyOther = M > 580;
    }
    const float N = (M - 20) / S + 1;
    const float k = 330.0f / (M - 20);
    G_airspeedDial = {cx, cy, R, k, 20.0f, TenthsToUnits(250), M};

    Band(l, kColorGreen, vs1, vno, 0.95f * R, 0.1f * R);
    Band(l, kColorYellow, vno, vne, 0.95f * R, 0.1f * R);
    GRL2_SetColorIndex(l, kColorRed);
    GRL2_WideArcShaded(l, cx, cy, 0.9f * R, 0.1f * R, ArcAngle(vne) - 5.0f * kDegToRad, ArcAngle(vne));
    Band(l, kColorWhite, vs0, vfe, 0.925f * R, 0.05f * R);

    const float step = S * k;
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 2.0f);
    GRL2_Ticks(l, cx, cy, 0.8f * R, R, 0, step, static_cast<int>(N));
    GRL2_PenWidth(l, 1.0f);
    GRL2_Ticks(l, cx, cy, 0.85f * R, R, step / 2, step, static_cast<int>((M - 20) / S));
    if (S > 10) GRL2_Ticks(l, cx, cy, 0.9f * R, R, step / 4, step / 2, static_cast<int>(2 * (M - 20) / S));

    GRL2_PenWidth(l, 2.0f);
    GRL2_SetColorIndex(l, Translucent() ? 52 : kColorGrey);
    GRL2_Circle(l, cx, cy, R, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 1.0f);

    // At most 46 labels (999.9 kt in km/h); the label table holds 360.
    const int labels = static_cast<int>(N) < kGrl2DialPoints ? static_cast<int>(N) : kGrl2DialPoints;
    for (int i = 0; i < labels; ++i) {
        int size = 0;
        char* slot = GRL2_GetDialLabels(i, &size);
        if (i == 0) snprintf(slot, static_cast<size_t>(size), "0");
        else if (everyOther && (i & 1) != 0) snprintf(slot, static_cast<size_t>(size), " ");
        else snprintf(slot, static_cast<size_t>(size), "%d", static_cast<int>(efis::RoundInt(20.0 + i * static_cast<double>(S))));
    }
    GRL2_DrawDialLabels(13, labels, cx, cy, 0.68f * R, 0, step, static_cast<int>(M / S));
    DrawText(kColorWhite, 10, DT_TEXT_CENTER | DT_VCENTER, cx, cy - 0.2f * R, "AIRSPEED");
    DrawText(kColorWhite, 10, DT_TEXT_CENTER | DT_VCENTER, cx, cy + 0.2f * R, "%s", unitName);

    // The needle and its shadow, designed around the screen centre.
    GRL2_DRAW_LIST* l2 = &G_drawList2;
    h.asiShadow = GRL2_TransRot(l2, cx - 319, cy - 239, 0);
    GRL2_PenWidth(l2, 2.0f);
    GRL2_SetColorIndex(l2, 52);
    efis::PolyScaled(l2, kNeedle, 5, R, 320, 240, GRL2_MODE_LINE_LOOP);
    h.asiNeedle = GRL2_TransRot(l2, cx - 320, cy - 240, 0);
    GRL2_PenWidth(l2, 1.0f);
    GRL2_SetColorIndex(l2, kColorWhite);
    efis::PolyScaled(l2, kNeedle, 5, R, 320, 240, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l2, 52);
    efis::PolyScaled(l2, kNeedle, 5, R, 320, 240, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(l2, kColorGrey);
    GRL2_Circle(l2, 320, 240, 0.03f * R, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l2, 52);
    GRL2_Circle(l2, 320, 240, 0.03f * R, GRL2_MODE_LINE_LOOP);
    GRL2_TRSOff(l2);
    GRL2_SetColorIndex(l2, kColorWhite);

    h.asiInvalid = efis::RedCross(l, cx, cy, R, true);
}

void DrawAirspeedDial() {
    if (!AirInstrumentShown(AIRSPEED)) return;
    const EFIS_HANDLES& h = G_efisHandles;
    const AIRSPEED_DIAL& d = G_airspeedDial;
    if (h.asiNeedle <= 0 || d.r <= 0) return;  // not built with this layout
    const AIR_DATA& ad = G_AirData;
    const float cx = d.cx, cy = d.cy, R = d.r;

    float s = TenthsToUnits(ad.ias);
    float turn = 0;
    if (s >= d.live && s >= d.stop) turn = ((s > d.M ? d.M : s) - d.stop) * d.k;
    const float a = -turn * kDegToRad;
    ChangeTransRot(&G_drawList2, h.asiNeedle, cx - 320, cy - 240, a);
    ChangeTransRot(&G_drawList2, h.asiShadow, cx - 319, cy - 239, a);
    ChangeSkip(&G_drawList, h.asiInvalid, ad.validCount < 1 ? 0 : 1);

    const char* suffix = Units() == 1 ? "MH" : Units() == 2 ? "KH" : "KT";
    const double factor = Units() == 1 ? 1.1507795 : Units() == 2 ? 1.852 : 1.0;
    float Y = std::trunc(cy + 1.3f * R);
    if ((G_NVRam.displayOpts & 0x08) == 0) Y = std::trunc(Y + 0.5f * R);
    const float tasX = std::trunc(cx - 0.4f * R), gsX = std::trunc(cx + 0.4f * R);
    const uint32_t value = DT_TEXT_CENTER | DT_TALL;

    DrawText(kColorWhite, 13, DT_TEXT_CENTER, tasX, Y, "TAS");
    if (ad.oatValid == 0) {
        DrawText(kColorWhite, 13, value, tasX, Y + 10, " --- ");
    } else {
        const double tas = ad.tas * factor;
        DrawText(kColorWhite, 13, value, tasX, Y + 10, "%03d%s", tas < 250 ? 0 : static_cast<int>(efis::RoundInt(tas * 0.1)),
                 suffix);
    }
    DrawText(kColorWhite, 13, DT_TEXT_CENTER, gsX, Y, "GS");
    if (G_FlightData.gpsValid == 0) {
        DrawText(kColorWhite, 13, value, gsX, Y + 10, " ---");
    } else {
        // NaN compares false and rounds to 0; infinities round to the int32 ends.
        const double knots = G_FlightData.groundSpeed;
        const double gs = knots * 10.0 * factor;
        DrawText(kColorWhite, 13, value, gsX, Y + 10, "%03d%s", knots < 25.0 ? 0 : static_cast<int>(efis::RoundInt(gs * 0.1)),
                 suffix);
    }
}
