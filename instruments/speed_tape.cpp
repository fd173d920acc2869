// The speed tape: indicated airspeed on a moving scale with colour bands, a
// pointer box with rolling digits, the speed bug, true airspeed and ground
// speed, and a red cross while the air data is invalid.
#include <cmath>
#include <cstdio>

#include "attitude/airdata_sampling.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "records/engine_values.h"
#include "grl2/drawtext.h"
#include "grl2/palette.h"
#include "instruments/efis.h"
#include "instruments/efis_draw.h"
#include "records/flightdata.h"
#include "ui/screen.h"

using efis::Poly;

namespace {

constexpr uint32_t kText = DT_TEXT_LEFT;
// The notch at (0, 0) comes first because a triangle fan starts from that point and can fill this
// concave shape from there. It is also the point placed on the bugged speed.
constexpr float kBug[14] = {0, 0, -5, -5, -5, -15, 6, -15, 6, 15, -5, 15, -5, 5};

// L is the left edge, T and B are the top and bottom of the scale, and C is the height at which
// the current speed is read.
struct Frame {
    float L, T, B, C;
};

bool MapInsetPage(int32_t page) {
    return MapLayoutPage(page);
}

// Worked out afresh by both the build and the draw, so the two agree while the regions stay the
// same. On a map page an active engine region lifts the bottom by 120 pixels and the centre is the
// integer midpoint: T = 58 and B = 401 give 229. Elsewhere the centre is the region's own cy.
Frame SpeedFrame() {
    if (MapInsetPage(G_pageId)) {
        const SCREEN_REGION& r = G_mapRegion;
        const int32_t T = r.y0 + 58, B = G_engRegion.active ? r.y1 - 174 : r.y1 - 54;
        return {static_cast<float>(r.x0), static_cast<float>(T), static_cast<float>(B), static_cast<float>(T + (B - T) / 2)};
    }
    const SCREEN_REGION& r = G_efisRegion;
    return {static_cast<float>(r.x0), static_cast<float>(r.y0 + 58), static_cast<float>(r.y1 - 54), static_cast<float>(r.cy)};
}

int32_t Units() { return G_instLimits[AIRSPEED].UNITS; }
// Unit codes other than 1 and 2 fall back to knots, as they do in the conversions below.
const char* Suffix() {
    switch (Units()) {
        case 1: return "MH";
        case 2: return "KH";
        default: return "KT";
    }
}
// Tenths of a knot (clamped to 0..999.9 kt) in tenths of the display unit.
float TenthsToDisplay(int32_t tenths) {
    // The clamp works on knots, before the conversion, so the result can pass 9999: 9999 tenths
    // become about 18518 in km/h.
    float v = static_cast<float>(tenths < 0 ? 0 : tenths > 9999 ? 9999 : tenths);
    if (Units() == 1) v *= 1.1507795f;
    else if (Units() == 2) v *= 1.852f;
    return v;
}
int32_t KnotsToDisplay(int32_t knots) {
    // The clamp here is in whole knots, not tenths, and keeps the sign.
    return ToDisplayUnits(AIRSPEED, knots < -9999 ? -9999 : knots > 9999 ? 9999 : knots);
}
bool BugOn() { return (G_Nav.flags & 0x40) != 0; }

}  // namespace

// Records the parts that keep their shape and stores handles to the ones that move or hide in
// G_efisHandles. DrawSpeedTape edits the recorded commands through those handles, so this has to
// run first, with the same layout.
void BuildSpeedTape() {
    if (!AirInstrumentShown(AIRSPEED)) return;
    const Frame f = SpeedFrame();
    const float L = f.L, T = f.T, B = f.B, C = f.C;
    EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    GRL2_SetClipRect(l, nullptr);
    // A black patch over the title cell, recorded as skipped. DrawSpeedTape reveals it while knob
    // function 7 is active.
    h.spdTitleBox = GRL2_Jump(l, GRL2_SKIP);
    GRL2_SetColorIndex(l, kColorBlack);
    GRL2_Rect(l, L + 20, T - 18, L + 84, T, GRL2_MODE_TRIFAN);
    JumpEnd(l);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 1.0f);
    Poly(l, {L + 22, T - 16, L + 82, T - 16, L + 22, T, L + 82, T, L + 22, B, L + 82, B, L + 22, B + 16, L + 82, B + 16,
             L + 22, B + 32, L + 82, B + 32, L + 22, T - 16, L + 22, B + 32, L + 82, T - 16, L + 82, B + 32},
         0, 0, GRL2_MODE_LINES);

    // The clip lies just inside the frame lines, so the moving tape does not paint over them. It
    // covers both shapes and labels until it is lifted further down.
    const GRL2_RECT tape = efis::Rect(L + 22, T + 1, L + 82, B - 2);
    efis::Clip(l, &G_fontList, &tape);
    GRL2_PenWidth(l, 1.0f);
    // From here to GRL2_TRSOff, y = 0 stands for zero speed. DrawSpeedTape replaces this offset to
    // slide the scale.
    h.spdTape = GRL2_Translate(l, 0, C);
    const AIRSPEED_SCALE& s = G_airDataScale;
    // The scale is 4.5 pixels per display unit, with higher speeds further up, so 100 lies at
    // -450. The 0.45 pixels per tenth in DrawSpeedTape is the same scale, and the two must change
    // together.
    auto y = [](int32_t knots) { return -4.5f * static_cast<float>(KnotsToDisplay(knots)); };
    const float cols[3] = {L + 73, L + 77, L + 81};
    const float half[3] = {L + 77, L + 79, L + 81};
    // The red band reaches 225 pixels, or 50 display units, above vne.
    efis::ShadedStrip(l, kColorRed, cols, 3, y(s.vne) - 225, y(s.vne));
    // White zigzag steps, 10 pixels apart, climb 220 pixels and so end within the red band. The
    // lowest reaches 12 pixels below vne, which is why the yellow strip is drawn afterwards.
    for (int k = 0; k < 23; ++k) {
        const float sy = y(s.vne) - 10.0f * static_cast<float>(k);
        const float* c = G_palette[kColorWhite];
        const float pts[6][2] = {{0, 12}, {0, 8}, {4, 8}, {4, 4}, {8, 4}, {8, 0}};
        float v[36];
        for (int i = 0; i < 6; ++i) {
            // Vertices on the outer edges are darkened and half transparent, while those in the
            // middle keep the full colour, which shades each step across its width. A vertex is x,
            // y and four colour values.
            const bool edge = pts[i][0] == 0 || pts[i][0] == 8;
            const float m = edge ? 0.1f : 1.0f;
            const float vv[6] = {L + 73 + pts[i][0], sy + pts[i][1], c[0] * m, c[1] * m, c[2] * m, edge ? 0.5f : c[3]};
            for (int j = 0; j < 6; ++j) v[6 * i + j] = vv[j];
        }
        GRL2_AddPoints(l, v, 6, 6, 0, 0, GRL2_MODE_TRISTRIP);
    }
    efis::ShadedStrip(l, kColorYellow, cols, 3, y(s.vne), y(s.vno));
    efis::ShadedStrip(l, kColorGreen, cols, 3, y(s.vno), y(s.vfe));
    efis::ShadedStrip(l, kColorWhite, cols, 3, y(s.vfe), y(s.vs0));
    // Drawn after the white strip so that it covers the right half where the two ranges overlap,
    // leaving both colours visible side by side.
    efis::ShadedStrip(l, kColorGreen, half, 3, y(s.vfe), y(s.vs1));
    efis::ShadedStrip(l, 19, cols, 3, y(s.vs0), 0);

    // Enough marks to reach the top of the red band, plus one for zero: a vne of 163 gives 213 /
    // 10 + 1 = 22. The limit of 40 makes 390 the highest label.
    int32_t n = (KnotsToDisplay(s.vne) + 50) / 10 + 1;
    n = n < 20 ? 20 : n > 40 ? 40 : n;
    GRL2_SetColorIndex(l, kColorWhite);
    for (int32_t k = 0; k < n; ++k) {
        const float ty = -45.0f * static_cast<float>(k);
        Poly(l, {L + 69, ty, L + 81, ty}, 0, 0, GRL2_MODE_LINES);
    }
    GRL2_TRSOff(l);
    // Labels live in a font list, which has its own offset, so they need a second handle and must
    // be moved by the same amount as the tape. The later translation by zero keeps text that
    // follows from moving with them.
    h.spdLabels = GRL2_TranslateFont(&G_fontList, 0, 0);
    GRL2_SetCurFontList(&G_fontList);
    for (int32_t k = 0; k < n; ++k)
        DrawText(kColorWhite, 16.5f, kText | DT_VCENTER, L + 37, 1 - 45.0f * static_cast<float>(k), "%03d", 10 * k);
    GRL2_TranslateFont(&G_fontList, 0, 0);
    efis::Clip(l, &G_fontList, nullptr);

    GRL2_DRAW_LIST* l2 = &G_drawList2;
    efis::Clip(l2, nullptr, &tape);
    // Starts at the inner corner (27, 15), from which a triangle fan reaches the low left part,
    // the tall drum part and the pointer tip without crossing the outline.
    const float box[22] = {27, 15, 27, 30, 50, 30, 50, 5, 55, 0, 50, -5, 50, -30, 27, -30, 27, -15, 0, -15, 0, 15};
    GRL2_PenWidth(l2, 3.0f);
    GRL2_SetColorIndex(l2, kColorBlack);
    efis::PolyScaled(l2, box, 11, 1, L + 22, C, GRL2_MODE_LINE_LOOP);
    efis::PolyScaled(l2, box, 11, 1, L + 22, C, GRL2_MODE_TRIFAN);
    // This pen width applies to the white outline alone, and DrawSpeedTape doubles it when the
    // speed is close to the bug.
    h.spdBoxPen = GRL2_PenWidth(l2, 1.0f);
    GRL2_SetColorIndex(l2, kColorWhite);
    efis::PolyScaled(l2, box, 11, 1, L + 22, C, GRL2_MODE_LINE_LOOP);
    GRL2_SetClipRect(l2, nullptr);

    // Zero means that no bug was recorded. DrawSpeedTape tests for it, since the bug flag may be
    // switched on after the build.
    h.spdBug = 0;
    if (!BugOn()) {
        DrawText(kColorWhite, 19, DT_TEXT_CENTER, L + 52, T - 16, "IAS");
        DrawText(kColorWhite, 11, DT_TEXT_RIGHT, L + 82, T - 10, "%s", Suffix());
    } else {
        GRL2_SetColorIndex(l, kColorBlack);
        efis::PolyScaled(l, kBug, 7, 0.4f, L + 26, T - 8, GRL2_MODE_LINE_LOOP);
        GRL2_SetColorIndex(l, kColorYellow);
        efis::PolyScaled(l, kBug, 7, 0.3f, L + 26, T - 8, GRL2_MODE_TRIFAN);
        // The clip runs 7 pixels past the frame on the right because the bug sticks out there. At
        // the top and bottom it cuts the bug in half when the bug is parked at an end.
        const GRL2_RECT bugClip = efis::Rect(L + 22, T, L + 89, B);
        GRL2_SetClipRect(l, &bugClip);
        h.spdBug = GRL2_Translate(l, L + 78, C);
        efis::PolyScaled(l, kBug, 7, 1, 0, 0, GRL2_MODE_TRIFAN);
        GRL2_SetColorIndex(l, kColorBlack);
        efis::PolyScaled(l, kBug, 7, 1, 0, 0, GRL2_MODE_LINE_LOOP);
        efis::PolyScaled(l, kBug, 7, 0.95f, 0, 0, GRL2_MODE_LINE_LOOP);
        GRL2_TRSOff(l);
        GRL2_SetClipRect(l, nullptr);
    }
    h.spdInvalid = GRL2_Jump(l, GRL2_SKIP);
    GRL2_SetColorIndex(l, kColorRed);
    GRL2_PenWidth(l, 3.0f);
    Poly(l, {L + 22, T - 16, L + 82, B + 16, L + 22, B + 16, L + 82, T - 16}, 0, 0, GRL2_MODE_LINES);
    GRL2_PenWidth(l, 1.0f);
    JumpEnd(l);
}

// Runs after the build and supplies what changes: offsets, skips and digits. Text goes to
// G_fontList3, and the caller's list is put back at the end. The early return comes before the
// switch, so it has nothing to restore.
void DrawSpeedTape() {
    if (!AirInstrumentShown(AIRSPEED)) return;
    GRL2_FONT_LIST* saved = G_curFontList;
    GRL2_SetCurFontList(&G_fontList3);
    const Frame f = SpeedFrame();
    const float L = f.L, T = f.T, B = f.B, C = f.C;
    const EFIS_HANDLES& h = G_efisHandles;
    const AIR_DATA& ad = G_AirData;
    const char* suffix = Suffix();
    float iasD = TenthsToDisplay(ad.ias), tasD = TenthsToDisplay(ad.tas);
    float gs = G_FlightData.groundSpeed;
    // NaN fails both comparisons below and would slip through them, so finiteness is tested first.
    if (!std::isfinite(gs) || gs < 0) gs = 0;
    if (gs > 9999) gs = 9999;
    const float gsD = gs * (Units() == 1 ? 11.507794857f : Units() == 2 ? 18.519999981f : 10.0f);
    const bool valid = ad.validCount > 0;
    // Below 25.0 knots, or with invalid data, both speeds become zero and the tape rests at its
    // zero mark.
    if (ad.ias <= 249 || !valid) iasD = tasD = 0;
    const int32_t v = static_cast<int32_t>(iasD);

    // A speed of 123.4 gives v = 1234 and an offset of 555.3 pixels. The label 120, recorded at
    // -540, then sits 15.3 pixels below the centre, which is 3.4 units.
    const float Y = C + 0.45f * static_cast<float>(v);
    ChangeTranslate(&G_drawList, h.spdTape, 0, Y);
    ChangeTranslateText(&G_fontList, h.spdLabels, 0, Y);
    // The tenths digit rolls the drum by 2.4 pixels a step, so ten steps make one 24 pixel row.
    // For v = 1234, t is 4, K is 123, H is 1 and d is 2.
    const int32_t t = v % 10;
    const float D = C + 2 + 2.4f * static_cast<float>(t);
    const int32_t K = v / 10, H = K / 100, d = (K / 10) % 10;

    // The window is exactly one row high, so the neighbours of a resting digit stay hidden.
    const GRL2_RECT digits = efis::Rect(L + 24, C - 12, L + 52, C + 12);
    GRL2_ClipText(&G_fontList3, &digits);
    const uint32_t fl = kText | DT_VCENTER;
    if (!valid) {
        DrawText(kColorWhite, 27, fl, L + 24, C + 2, "-");
        DrawText(kColorWhite, 27, fl, L + 37, C + 2, "-");
    } else if (K % 100 == 99) {
        for (int k = -1; k <= 1; ++k) {
            DrawText(kColorWhite, 27, fl, L + 24, D + 24.0f * static_cast<float>(k), "%d", efis::Wrap(H - k, 10));
            DrawText(kColorWhite, 27, fl, L + 37, D + 24.0f * static_cast<float>(k), "%d", efis::Wrap(d - k, 10));
        }
    } else if (K % 10 == 9) {
        for (int k = -1; k <= 1; ++k)
            DrawText(kColorWhite, 27, fl, L + 37, D + 24.0f * static_cast<float>(k), "%d", efis::Wrap(d - k, 10));
        DrawText(kColorWhite, 27, fl, L + 24, C + 2, "%d", H);
    } else {
        DrawText(kColorWhite, 27, fl, L + 24, C + 2, "%d", H);
        DrawText(kColorWhite, 27, fl, L + 37, C + 2, "%d", d);
    }
    // A taller window than that of the left digits, so parts of the rows above and below the units
    // digit show.
    const GRL2_RECT drum = efis::Rect(L + 49, C - 28, L + 72, C + 28);
    GRL2_ClipText(&G_fontList3, &drum);
    for (int k = -2; k <= 2; ++k) {
        if (valid)
            DrawText(kColorWhite, 27, fl, L + 52, D + 24.0f * static_cast<float>(k), "%d", efis::Wrap(K % 10 - k, 10));
        else
            DrawText(kColorWhite, 27, fl, L + 52, C + 2 + 24.0f * static_cast<float>(k), "-");
    }
    GRL2_ClipText(&G_fontList3, nullptr);

    if (BugOn()) {
        const int32_t Sd = KnotsToDisplay(G_Nav.spdBug);
        const int32_t r = efis::RoundInt(v * 0.1);
        // The outline is thickened while the rounded speed is within 4 display units of the bug.
        ChangePenWidth(&G_drawList2, h.spdBoxPen, std::abs(static_cast<int64_t>(r) - Sd) <= 4 ? 2.0f : 1.0f);
        // Same scale as the tape: at 100 with the bug at 120 the offset is -90, so the bug sits 90
        // pixels above the centre. Beyond the scale it is held at the nearer end.
        float by = C + std::trunc((static_cast<float>(v) - 10.0f * static_cast<float>(Sd)) * 0.45f);
        by = by < T ? T : by > B ? B : by;
        if (h.spdBug != 0) ChangeTranslate(&G_drawList, h.spdBug, L + 80, by);
        ChangeSkip(&G_drawList, h.spdTitleBox, efis::KnobFunction(7) ? 0 : 1);
        DrawText(kColorWhite, 16, DT_TEXT_CENTER, L + 52, T - 15, "%3d", static_cast<int>(Sd));
        DrawText(kColorWhite, 11, DT_TEXT_RIGHT, L + 82, T - 10, "%s", suffix);
    } else {
        ChangeSkip(&G_drawList, h.spdTitleBox, 1);
    }

    // E is where the text TAS ends. Both numbers below start from it, so the ground speed lines up
    // although its own caption is shorter.
    const int E = DrawText(kColorWhite, 11, kText, L + 22, B + 6, "TAS");
    DrawText(kColorWhite, 11, DT_TEXT_RIGHT, L + 82, B + 6, "%s", suffix);
    // True airspeed needs a valid outside temperature. Values under 25 display units are shown as
    // 000.
    if (ad.oatValid != 0)
        DrawText(kColorWhite, 15.5f, kText | DT_TALL, static_cast<float>(E + 1), B, "%03d",
                 tasD < 250.0f ? 0 : static_cast<int>(efis::RoundInt(tasD * 0.1)));
    else
        DrawText(kColorWhite, 15.5f, kText, static_cast<float>(E + 1), B + 2, " ---");
    DrawText(kColorWhite, 11, kText, L + 22, B + 22, "GS");
    DrawText(kColorWhite, 11, DT_TEXT_RIGHT, L + 82, B + 22, "%s", suffix);
    if (G_FlightData.gpsValid != 0)
        DrawText(kColorWhite, 15.5f, kText | DT_TALL, static_cast<float>(E + 1), B + 16, "%03d",
                 static_cast<int>(efis::RoundInt(gsD * 0.1)));
    else
        DrawText(kColorWhite, 15.5f, kText, static_cast<float>(E + 1), B + 18, " ---");
    ChangeSkip(&G_drawList, h.spdInvalid, valid ? 1 : 0);
    GRL2_SetCurFontList(saved);
}
