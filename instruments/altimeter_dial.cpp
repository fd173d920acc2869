// The three-pointer altimeter of the round-gauge screen: the 10,000 pointer,
// the 1,000 and 100 hands with their shadows, the baro window (outlined while
// a knob sets the baro), the ALT SET and MIN SET boxes beside the dial while
// the altitude bug is on, and a red cross while the air data is invalid.
#include <cmath>
#include <cstdio>

#include "attitude/airdata_sampling.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/drawtext.h"
#include "grl2/palette.h"
#include "instruments/efis.h"
#include "instruments/efis_draw.h"
#include "records/synvision.h"
#include "ui/screen.h"

using efis::Poly;

namespace {

// Records the dial's fixed parts and its hands, then moves, hides or shows them through saved
// handles. BuildAltimeterDial stores the centre and radius in g_altDial and the handles of the
// hands, baro outline and cross in G_efisHandles, so it has to run before DrawAltimeterDial, which
// returns while either is unset. The update patches the recorded lists and writes the changing
// text and bug boxes anew. Both return early on the same AirInstrumentShown test.
struct AltDial {
    float cx, cy, r;
} g_altDial;

// The hands in units of R around the screen centre, y negative to 12 o'clock.
constexpr float kTenThousand[14] = {0.015f, 0, 0.015f, -0.9f, 0.1f, -0.99f, 0, -0.99f, -0.1f, -0.99f, -0.015f, -0.9f, -0.015f, 0};
// The arrow outline is concave at the neck, so one fan from its first point would spill outside
// it. The fill is split into this bar and the triangular head below, and both must change together
// with the outline.
constexpr float kTenThousandBar[8] = {0.015f, 0, 0.015f, -0.99f, -0.015f, -0.99f, -0.015f, 0};
constexpr float kTenThousandHead[6] = {0, -0.9f, 0.1f, -0.99f, -0.1f, -0.99f};
constexpr float kThousand[10] = {0.03f, 0, 0.07f, -0.4f, 0, -0.6f, -0.07f, -0.4f, -0.03f, 0};
constexpr float kHundred[10] = {0.03f, 0, 0.03f, -0.85f, 0, -0.99f, -0.03f, -0.85f, -0.03f, 0};
// Radians per unit of altitude of each hand: a turn per 100,000, 10,000 and 1,000.
constexpr double kHandRate[3] = {6.283185e-05, 0.0006283185, 0.0062831854};
// The remainder by a full turn is taken before the rate is applied. At 12,345 the hands get
// 12,345, 2,345 and 345 units, which is about 44, 84 and 124 degrees.
constexpr double kHandTurn[3] = {100000, 10000, 1000};

bool Metres() { return (G_instLimits[ALTITUDE].UNITS & 1) != 0; }
bool Hectopascals() { return (G_instLimits[ALTITUDE].UNITS & 2) != 0; }
bool Translucent() { return G_efisRegion.active && SVN_IsEnabled(); }

// Copies each text into a slot handed out by GRL2_GetDialLabels, cut to the slot's capacity n,
// then draws them as one set. The counter is the slot number in the loop and the label count after
// it.
void Labels(float size, float cx, float cy, float r, float start, float step, std::initializer_list<const char*> texts) {
    int i = 0;
    for (const char* t : texts) {
        int n = 0;
        char* slot = GRL2_GetDialLabels(i++, &n);
        snprintf(slot, static_cast<size_t>(n), "%s", t);
    }
    GRL2_DrawDialLabels(size, i, cx, cy, r, start, step, i);
}

// One of the ALT SET / MIN SET boxes, its caption and value.
void BugBox(float cx, float cy, float R, float y0, float y1, const char* caption, int32_t value, bool knob) {
    GRL2_DRAW_LIST* l = &G_drawList3;
    // The box hangs outside the rim, from 1.03 R to 1.63 R right of the centre. With cx 200 and R
    // 100 it spans 303 to 363 and its text centres on 333.
    const float x0 = cx + 1.03f * R, x1 = cx + 1.63f * R, mid = x0 + (x1 - x0) / 2;
    GRL2_SetColorIndex(l, 52);
    GRL2_Rect(l, x0, y0, x1, y1, GRL2_MODE_TRIFAN);
    GRL2_Rect(l, x0, y0, x1, y1, GRL2_MODE_LINE_LOOP);
    if (knob) {
        GRL2_SetColorIndex(l, kColorWhite);
        GRL2_Rect(l, x0, y0, x1, y1, GRL2_MODE_LINE_LOOP);
    }
    DrawText(kColorWhite, 12, DT_TEXT_CENTER, mid, y0, "%s", caption);
    DrawText(kColorWhite, 16, DT_TEXT_CENTER, mid, y0 + 0.37037036f * (y1 - y0), "%5d", static_cast<int>(value));
}

}  // namespace

void BuildAltimeterDial(float cx, float cy, float R) {
    if (!AirInstrumentShown(ALTITUDE)) return;
    g_altDial = {cx, cy, R};
    EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    GRL2_PenWidth(l, 1.0f);
    GRL2_SetColorIndex(l, Translucent() ? 52 : 21);
    GRL2_Circle(l, cx, cy, R, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 2.0f);
    GRL2_Ticks(l, cx, cy, 0.8f * R, R, 0, 36, 10);
    GRL2_PenWidth(l, 1.0f);
    // Fifty ticks 7.2 degrees apart mark 20 units each for the 100 hand. Starting at 7.2 they end
    // at 360, and every fifth one falls on a long tick.
    GRL2_Ticks(l, cx, cy, 0.85f * R, R, 7.2f, 7.2f, 50);
    GRL2_PenWidth(l, 2.0f);
    GRL2_SetColorIndex(l, Translucent() ? 52 : kColorGrey);
    GRL2_Circle(l, cx, cy, R, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 1.0f);

    // Label i stands at i x step - start degrees clockwise from 12 o'clock.
    Labels(20, cx, cy, 0.7f * R, 0, 36, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    Labels(19, cx, cy, 0.5f * R, -315, 0, {"ALT"});
    Labels(9, cx, cy, 0.8f * R, -345, 30, {"100", Metres() ? "METER" : "FEET"});

    struct Hand {
        const float* outline;
        int n;
    };
    const Hand hands[3] = {{kTenThousand, 7}, {kThousand, 5}, {kHundred, 5}};
    GRL2_DRAW_LIST* l2 = &G_drawList2;
    for (int i = 0; i < 3; ++i) {
        // Shapes are recorded around (320, 240), so an offset of cx - 320 puts the pivot on the
        // dial centre. The shadow sits one pixel further right and down and is recorded first so
        // that the hand covers it.
        h.altHandShadow[i] = GRL2_TransRot(l2, cx - 319, cy - 239, 0);
        GRL2_PenWidth(l2, 2.0f);
        GRL2_SetColorIndex(l2, 52);
        efis::PolyScaled(l2, hands[i].outline, hands[i].n, R, 320, 240, GRL2_MODE_LINE_LOOP);
        h.altHand[i] = GRL2_TransRot(l2, cx - 320, cy - 240, 0);
        GRL2_PenWidth(l2, 1.0f);
        GRL2_SetColorIndex(l2, kColorWhite);
        if (i == 0) {
            efis::PolyScaled(l2, kTenThousandBar, 4, R, 320, 240, GRL2_MODE_TRIFAN);
            efis::PolyScaled(l2, kTenThousandHead, 3, R, 320, 240, GRL2_MODE_TRIFAN);
        } else {
            efis::PolyScaled(l2, hands[i].outline, hands[i].n, R, 320, 240, GRL2_MODE_TRIFAN);
        }
        GRL2_SetColorIndex(l2, 52);
        efis::PolyScaled(l2, hands[i].outline, hands[i].n, R, 320, 240, GRL2_MODE_LINE_LOOP);
        // The hub is added after the last hand to cover the roots of all three. It sits on the
        // pivot, so that hand's rotation does not move it.
        if (i == 2) {
            GRL2_SetColorIndex(l2, kColorGrey);
            GRL2_Circle(l2, 320, 240, 0.03f * R, GRL2_MODE_TRIFAN);
            GRL2_SetColorIndex(l2, 52);
            GRL2_Circle(l2, 320, 240, 0.03f * R, GRL2_MODE_LINE_LOOP);
        }
    }
    GRL2_TRSOff(l2);
    // The baro window covers the hands that pass under it.
    GRL2_SetColorIndex(l2, 52);
    GRL2_Rect(l2, cx + 0.3f * R, cy - 0.1f * R, cx + R, cy + 0.1f * R, GRL2_MODE_TRIFAN);
    h.altBaroOutline = GRL2_Jump(l2, GRL2_SKIP);
    GRL2_SetColorIndex(l2, kColorGrey);
    GRL2_Rect(l2, cx + 0.3f * R, cy - 0.1f * R, cx + R, cy + 0.1f * R, GRL2_MODE_LINE_LOOP);
    JumpEnd(l2);
    GRL2_SetColorIndex(l2, kColorWhite);

    h.altDialInvalid = efis::RedCross(l, cx, cy, R, true);
}

void DrawAltimeterDial() {
    if (!AirInstrumentShown(ALTITUDE)) return;
    const EFIS_HANDLES& h = G_efisHandles;
    if (h.altHand[0] <= 0 || g_altDial.r <= 0) return;  // not built with this layout
    const float cx = g_altDial.cx, cy = g_altDial.cy, R = g_altDial.r;
    const AIR_DATA& ad = G_AirData;
    // The current font list is global, so it is put back at the end. A new return below this point
    // must restore it too.
    GRL2_FONT_LIST* saved = G_curFontList;
    GRL2_SetCurFontList(&G_fontList3);

    const double A = Metres() ? static_cast<double>(ad.altitude) * 0.3048 : static_cast<double>(ad.altitude);
    ChangeSkip(&G_drawList2, h.altBaroOutline, efis::KnobFunction(2) ? 0 : 1);
    // A baro setting from the link may be anything: the window keeps five digits.
    const int32_t baro = ad.baro < 0 ? 0 : ad.baro > 99999 ? 99999 : ad.baro;
    const uint32_t valueFlags = DT_TEXT_RIGHT | DT_VCENTER | DT_TALL;
    // baro counts thousandths of an inch of mercury: 29920 reads 29.92, or 29.92 x 33.86388 = 1013
    // in hectopascals.
    if (Hectopascals())
        DrawText(kColorWhite, 15.5f, valueFlags, cx + 0.8f * R, cy, "%04d", static_cast<int>(efis::RoundInt(baro * 0.001 * 33.86388)));
    else
        DrawText(kColorWhite, 15.5f, valueFlags, cx + 0.8f * R, cy, "%.02f", baro * 0.001);
    DrawText(kColorWhite, 11, DT_TEXT_LEFT | DT_VCENTER, cx + 3 + 0.8f * R, cy, "%s", Hectopascals() ? "MB" : "IN");

    for (int i = 0; i < 3; ++i) {
        // The minus sign makes the hands turn clockwise with rising altitude. fmod keeps the sign
        // of A, so -200 turns the 100 hand 72 degrees back from the top, onto the 8.
        const float a = static_cast<float>(-std::fmod(A, kHandTurn[i]) * kHandRate[i]);
        ChangeTransRot(&G_drawList2, h.altHand[i], cx - 320, cy - 240, a);
        ChangeTransRot(&G_drawList2, h.altHandShadow[i], cx - 319, cy - 239, a);
    }
    ChangeSkip(&G_drawList, h.altDialInvalid, ad.validCount < 1 ? 0 : 1);

    if ((G_Nav.flags & 0x20) != 0 && G_pageId != kPageCheckSixPack) {
        GRL2_PenWidth(&G_drawList3, 1.0f);
        BugBox(cx, cy, R, cy - 0.2f * R, cy + 0.1f * R, "ALT SET", AltBugDisplayValue(G_Nav.altBug, 20), efis::KnobFunction(5));
        BugBox(cx, cy, R, cy + 0.15f * R, cy + 0.45f * R, "MIN SET", AltBugDisplayValue(G_Nav.minsBug, 10),
               efis::KnobFunction(6));
    }
    if (SVN_IsEnabled()) {
        const SCREEN_REGION& r = G_efisRegion;
        const float y = (G_NVRam.displayOpts & 0x08) == 0 ? 447.0f : static_cast<float>(r.y1 - 13);
        DrawAglText(static_cast<float>(r.x0 + 2), y);
    }
    GRL2_SetCurFontList(saved);
}
