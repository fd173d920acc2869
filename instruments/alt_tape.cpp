// The altitude tape: baro-corrected altitude on a moving scale with rolling
// digits, the altitude bug with the alerter, the minimums with their alert,
// the VNAV target marker, the baro setting and a red cross while the air data
// is invalid; the synthetic-vision height read-out, which the altimeter dial
// prints too.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/sounds.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/drawtext.h"
#include "grl2/palette.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "instruments/efis_draw.h"
#include "mapdata/flight_plans.h"
#include "records/synvision.h"
#include "ui/messages.h"
#include "ui/screen.h"

using efis::Poly;

// Draws the altitude tape in two stages that share the layout from AltFrame and the handles in
// G_efisHandles. BuildAltTape records the fixed geometry and scale labels and keeps handles to the
// parts that move, change colour or hide. DrawAltTape then patches those parts through the handles
// from the current air data and prints the digits and read-outs, so the build has to come first.
// G_altAlerter carries the last bug and minimums colours and the armed flag from one draw to the
// next, because the alerts fire on a colour change.
ALT_ALERTER G_altAlerter;

// Seven x,y pairs with the notch at the origin, so translating the symbol to a y puts the notch on
// that altitude. The notch must stay the first point: the filled symbol is a triangle fan, and
// every triangle starts from it.
const float G_altBugShape[14] = {0, 0, 5, -5, 5, -15, -3.5f, -15, -3.5f, 15, 5, 15, 5, 5};

namespace {

constexpr uint32_t kText = DT_TEXT_LEFT;
const float (&kBugSym)[14] = G_altBugShape;
constexpr float kMinsSym[20] = {0, 0, 5, -5, 5, -15, 2.5f, -15, 2.5f, -5, -2.5f, 0, 2.5f, 5, 2.5f, 15, 5, 15, 5, 5};
constexpr int32_t kSoundMinimums = 15, kSoundAltitude = 16;
// Tick counts compared with TicksSince: 32768 ticks make one second.
constexpr uint32_t kTicks1s = 32768;
// Altitudes beyond these are no altitude a display shows; the tape stops there.
constexpr int32_t kAltLimit = 99999;

// Right edge, top, bottom and centre line of the tape in screen pixels; the current altitude is
// read at C.
struct Frame {
    float R, T, B, C;
};

bool MapInsetPage(int32_t page) {
    return MapLayoutPage(page);
}
// Read by both the build and the draw. The build moves T and creates the marker handles only with
// the flag set, so the lists must be rebuilt when it changes.
bool BugOn() { return (G_Nav.flags & 0x20) != 0; }
// Bit 0 of UNITS selects metres and bit 1, tested at the baro read-out, selects millibars; the two
// are independent. The label texts are fixed at build time, so a change of bit 0 needs a rebuild
// too.
bool Metres() { return (G_instLimits[ALTITUDE].UNITS & 1) != 0; }

// Both stages call this, so they agree on the geometry as long as page, regions and bug flag are
// the same. On a map layout page the tape stands in the map region and gives up 120 pixels at the
// bottom while the engine region is active.
Frame AltFrame() {
    Frame f;
    int32_t T, B, C;
    if (MapInsetPage(G_pageId)) {
        const SCREEN_REGION& r = G_mapRegion;
        T = r.y0 + 54;
        B = r.y1 - 54 - (G_engRegion.active ? 120 : 0);
        C = T + (B - T) / 2;
        f.R = static_cast<float>(r.x1);
    } else {
        const SCREEN_REGION& r = G_efisRegion;
        T = r.y0 + 54;
        B = r.y1 - 54;
        C = r.cy;
        f.R = static_cast<float>(r.x1);
    }
    // Makes room for the extra bug row above the tape. C is already fixed here, so the reading
    // line does not move with the flag.
    if (BugOn()) T += 16;
    f.T = static_cast<float>(T);
    f.B = static_cast<float>(B);
    f.C = static_cast<float>(C);
    return f;
}

int32_t ClampAlt(int32_t v) { return v > kAltLimit ? kAltLimit : v < -kAltLimit ? -kAltLimit : v; }

// A bug value as displayed: feet to tens, or metres to a multiple of step.
int32_t DisplayBug(int32_t feet, int32_t metreStep) {
    // The step applies to metres only; feet always go to tens. 1234 ft shows as 1230; in metres
    // with step 20, 1000 ft is 304.8, 304.8 / 20 rounds to 15, and 300 is shown.
    const double v = ClampAlt(feet);
    if (!Metres()) return efis::RoundInt(v / 10.0) * 10;
    return efis::RoundInt(v * 0.3048 / metreStep) * metreStep;
}

// Screen y of a marker at altitude Bd while the tape reads A, both in display units. With A 1000,
// Bd 1500 and 0.2 pixels per foot it is C - 100, less one pixel for a marker above the reading. A
// marker off the scale is held at the top or bottom edge.
float MarkerY(const Frame& f, int32_t A, int32_t Bd, float scale) {
    float y = f.C + static_cast<float>(A - Bd) * scale;
    if (A < Bd) y -= 1;
    return y < f.T ? f.T : y > f.B ? f.B : y;
}

}  // namespace

int32_t AltBugDisplayValue(int32_t feet, int32_t metreStep) { return DisplayBug(feet, metreStep); }

// Lists are filled in drawing order, so black backings precede the outlines and symbols laid over
// them. G_fontList is left as the current font list on return.
void BuildAltTape() {
    if (!AirInstrumentShown(ALTITUDE)) return;
    const Frame f = AltFrame();
    const float R = f.R, T = f.T, B = f.B, C = f.C;
    const bool bug = BugOn();
    EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    const float stepLabel = Metres() ? 100.0f : 500.0f;

    // Records a black rectangle inside a skippable block and returns the block's handle.
    // DrawAltTape shows the block with ChangeSkip 0 and hides it with 1.
    auto box = [&](float y0, float y1) {
        const int j = GRL2_Jump(l, GRL2_SKIP);
        GRL2_SetColorIndex(l, kColorBlack);
        GRL2_Rect(l, R - 84, y0, R - 20, y1, GRL2_MODE_TRIFAN);
        JumpEnd(l);
        return j;
    };
    h.altBugBox = box(T - 34, T - 16);
    h.altMinsBox = box(T - 16, T);
    h.altBaroBox = box(B, B + 18);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 1.0f);
    Poly(l, {R - 82, T - 16, R - 82, B + 16, R - 22, B + 16, R - 22, T - 16, R - 82, T - 16, R - 82, T, R - 22, T, R - 22, B,
             R - 82, B},
         0, 0, GRL2_MODE_LINE_STRIP);
    if (bug) Poly(l, {R - 22, T - 16, R - 22, T - 32, R - 82, T - 32, R - 82, T - 16}, 0, 0, GRL2_MODE_LINE_STRIP);

    const GRL2_RECT tape = efis::Rect(R - 82, T + 1, R - 22, B - 2);
    // The clip covers the draw list and the scale labels together, so both vanish at the same
    // edges; it is lifted for both after the labels.
    efis::Clip(l, &G_fontList, &tape);
    GRL2_PenWidth(l, 1.0f);
    h.altTape = GRL2_Translate(l, 0, 0);
    // Thousand marks and the saw-tooth edge, extended to cover the whole
    // thousand-step travel of the tape in both directions (metres move it up to
    // 1000 px).
    const float* g = G_palette[kColorGreen];
    for (int m = 11; m >= -10; --m) {
        const float x = R - 82, y = C + 200.0f * static_cast<float>(m);
        const float pts[] = {x + 3,  y,      g[0],       g[1],       g[2],       g[3],  x + 33, y - 30, g[0],        g[1],
                             g[2],   g[3],   x + 33,     y - 22,     g[0] * .1f, g[1] * .1f, g[2] * .1f, 0.5f,  x + 11, y,
                             g[0] * .1f, g[1] * .1f, g[2] * .1f, 0.5f, x + 33,  y + 22, g[0] * .1f, g[1] * .1f, g[2] * .1f, 0.5f,
                             x + 33, y + 30, g[0],       g[1],       g[2],       g[3]};
        GRL2_AddPoints(l, pts, 6, 6, 0, 0, GRL2_MODE_TRIFAN);
    }
    std::vector<float> saw;
    // Each tooth adds three points and the strip joins it to the next, giving one point at the
    // left edge per 100 pixels, which is one label step: 500 ft or 100 m.
    for (int j = -21; j <= 20; ++j) {
        const float y = 100.0f * static_cast<float>(j);
        saw.insert(saw.end(), {2, y, 32, y + 30, 32, y + 70});
    }
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_AddPoints(l, saw.data(), 2, static_cast<int>(saw.size() / 2), R - 82, C, GRL2_MODE_LINE_STRIP);
    GRL2_TRSOff(l);
    h.altLabels = GRL2_TranslateFont(&G_fontList, 0, 0);
    GRL2_SetCurFontList(&G_fontList);
    // Label i = 4 is zero and sits at the centre line, so the scale runs from -2000 to 31500 ft,
    // or -400 to 6300 m. Unlike the marks, which repeat, the labels are all distinct and travel
    // with the full altitude.
    for (int i = 0; i < 68; ++i)
        DrawText(kColorWhite, 16.5f, DT_TEXT_RIGHT | DT_VCENTER, R - 23, C + 401 - 100.0f * static_cast<float>(i), "%03d",
                 static_cast<int>(static_cast<float>(i - 4) * stepLabel));
    // Puts the text offset back to zero, so that text added after this does not move with the
    // scale.
    GRL2_TranslateFont(&G_fontList, 0, 0);
    efis::Clip(l, &G_fontList, nullptr);

    GRL2_DRAW_LIST* l2 = &G_drawList2;
    GRL2_SetClipRect(l2, &tape);
    const float ptr[22] = {42, 15, 6, 15, 6, 5, 1, 0, 6, -5, 6, -15, 42, -15, 42, -25, 60, -25, 60, 25, 42, 25};
    GRL2_PenWidth(l2, 3.0f);
    GRL2_SetColorIndex(l2, kColorBlack);
    efis::PolyScaled(l2, ptr, 11, 1, R - 82, C, GRL2_MODE_LINE_LOOP);
    efis::PolyScaled(l2, ptr, 11, 1, R - 82, C, GRL2_MODE_TRIFAN);
    // This handle lets DrawAltTape thicken the white outline of the window when the altitude is
    // near a bug.
    h.altBoxPen = GRL2_PenWidth(l2, 1.0f);
    GRL2_SetColorIndex(l2, kColorWhite);
    efis::PolyScaled(l2, ptr, 11, 1, R - 82, C, GRL2_MODE_LINE_LOOP);
    GRL2_SetClipRect(l2, nullptr);

    const char* unit = Metres() ? "M" : "FT";
    // Cleared first, so that a layout without the bug keeps no marker handles from an earlier
    // build.
    h.altBugColor = h.altBugSmallColor = h.altBug = h.altVnav = 0;
    h.altMinsColor = h.altMinsSmallColor = h.altMins = 0;
    if (!bug) {
        DrawText(kColorWhite, 19, DT_TEXT_CENTER, R - 52, T - 16, "ALT ");
        DrawText(kColorWhite, 11, DT_TEXT_RIGHT, R - 22, T - 10, "%s", unit);
    } else {
        // Reaches left of the tape frame to R - 89 because the bug, placed at R - 85.5, extends
        // another 3.5 pixels to the left.
        const GRL2_RECT bugClip = efis::Rect(R - 89, T, R - 22, B);
        GRL2_SetColorIndex(l, kColorBlack);
        efis::PolyScaled(l, kBugSym, 7, 0.4f, R - 78, T - 24, GRL2_MODE_LINE_LOOP);
        h.altBugSmallColor = GRL2_SetColorIndex(l, kColorYellow);
        efis::PolyScaled(l, kBugSym, 7, 0.3f, R - 78, T - 24, GRL2_MODE_TRIFAN);
        GRL2_EndColorIndex(l);
        GRL2_SetClipRect(l, &bugClip);
        // The marker is recorded at the origin under its own translation, so moving it later means
        // changing only this one entry.
        h.altBug = GRL2_Translate(l, R - 85.5f, C);
        h.altBugColor = GRL2_SetColorIndex(l, kColorYellow);
        efis::PolyScaled(l, kBugSym, 7, 1, 0, 0, GRL2_MODE_TRIFAN);
        GRL2_SetColorIndex(l, kColorBlack);
        efis::PolyScaled(l, kBugSym, 7, 1, 0, 0, GRL2_MODE_LINE_LOOP);
        efis::PolyScaled(l, kBugSym, 7, 0.95f, 0, 0, GRL2_MODE_LINE_LOOP);
        GRL2_EndColorIndex(l);
        h.altVnav = GRL2_Translate(l, R - 85.5f, C);
        GRL2_SetColorIndex(l, 50);
        efis::PolyScaled(l, kBugSym, 7, 1, 0, 0, GRL2_MODE_TRIFAN);
        GRL2_SetColorIndex(l, 17);
        GRL2_PenWidth(l, 2.0f);
        efis::PolyScaled(l, kBugSym, 7, 1, 0, 0, GRL2_MODE_LINE_LOOP);
        GRL2_PenWidth(l, 1.0f);
        GRL2_TRSOff(l);
        GRL2_SetClipRect(l, nullptr);
        GRL2_SetColorIndex(l, kColorBlack);
        efis::PolyScaled(l, kMinsSym, 10, 0.4f, R - 78, T - 8, GRL2_MODE_LINE_LOOP);
        h.altMinsSmallColor = GRL2_SetColorIndex(l, kColorYellow);
        efis::PolyScaled(l, kMinsSym, 10, 0.3f, R - 78, T - 8, GRL2_MODE_TRIFAN);
        GRL2_EndColorIndex(l);
        GRL2_SetClipRect(l, &bugClip);
        h.altMins = GRL2_Translate(l, R - 83, C);
        h.altMinsColor = GRL2_SetColorIndex(l, kColorYellow);
        efis::PolyScaled(l, kMinsSym, 10, 1, 0, 0, GRL2_MODE_TRIFAN);
        GRL2_SetColorIndex(l, kColorBlack);
        efis::PolyScaled(l, kMinsSym, 10, 1, 0, 0, GRL2_MODE_LINE_LOOP);
        efis::PolyScaled(l, kMinsSym, 10, 0.95f, 0, 0, GRL2_MODE_LINE_LOOP);
        GRL2_EndColorIndex(l);
        GRL2_TRSOff(l);
        GRL2_SetClipRect(l, nullptr);
    }
    // The cross also covers the bug row when there is one.
    const float top = bug ? T - 32 : T - 16;
    h.altInvalid = GRL2_Jump(l, GRL2_SKIP);
    GRL2_SetColorIndex(l, kColorRed);
    GRL2_PenWidth(l, 3.0f);
    Poly(l, {R - 82, top, R - 22, B + 16, R - 82, B + 16, R - 22, top}, 0, 0, GRL2_MODE_LINES);
    GRL2_PenWidth(l, 1.0f);
    JumpEnd(l);
}

// Prints nothing while the height is not marked as shown. It uses whatever font list is current,
// so the caller selects it.
void DrawAglText(float x, float y) {
    if (G_svnAgl.shown != 0) DrawText(31, 11.5f, 0x609, x, y, "%s", G_svnAgl.text);
}

void DrawAltTape() {
    if (!AirInstrumentShown(ALTITUDE)) return;
    GRL2_FONT_LIST* saved = G_curFontList;
    GRL2_SetCurFontList(&G_fontList3);
    const Frame f = AltFrame();
    const float R = f.R, T = f.T, B = f.B, C = f.C;
    const EFIS_HANDLES& h = G_efisHandles;
    const AIR_DATA& ad = G_AirData;
    const bool metres = Metres();
    // Pixels per display unit: 100 pixels span 500 ft or 100 m, matching the label step of the
    // build.
    const float scale = metres ? 1.0f : 0.2f;
    // Step of the last two digits: they roll in twenties of feet or tens of metres, 16 pixels a
    // step.
    const int32_t s = metres ? 10 : 20;
    const bool valid = ad.validCount > 0;
    const int32_t feet = ClampAlt(ad.altitude);
    // Truncates toward zero: 1000 ft reads 304 m. With invalid data A becomes 0, which parks the
    // tape at zero behind dashes and the red cross.
    int32_t A = metres ? static_cast<int32_t>(feet * 0.3048) : feet;
    if (!valid) A = 0;
    const char* unit = metres ? "M" : "FT";

    // Only the remainder is needed because marks and teeth repeat: at 1234 ft the tape moves 234 *
    // 0.2, cut to 46 pixels. Passing from 999 to 1000 ft drops the offset from 199 to 0, a jump of
    // one mark spacing that does not show.
    ChangeTranslate(&G_drawList, h.altTape, 0, std::trunc(static_cast<float>(A % 1000) * scale));
    ChangeTranslateText(&G_fontList, h.altLabels, 0, static_cast<float>(A) * scale);
    const int32_t r = A % s;
    const int32_t dir = static_cast<float>(A) > -2.5f * static_cast<float>(s) ? 1 : -1;
    // Offset of the higher digits while they roll, positive for every altitude at which roll is
    // used. At 1990 ft r is 10, so fo is 8: half way to the next digit.
    const float fo = 16.0f * static_cast<float>(r) / static_cast<float>(s) * static_cast<float>(dir);

    const GRL2_RECT digits = efis::Rect(R - 76, C - 12, R - 38, C + 12);
    GRL2_ClipText(&G_fontList3, &digits);
    const uint32_t rv = DT_TEXT_RIGHT | DT_VCENTER;
    const int32_t hd = std::abs(A / 100) % 10, t = std::abs(A / 1000) % 10, w = std::abs(A / 10000) % 10;
    const int32_t d = std::abs(A / 10) % 10;
    // One rolling digit column at x: the digit at its base and the next entering.
    auto roll = [&](float x, float base, int32_t digit, float size) {
        // Above zero the next digit comes in from the top, below zero from the bottom. At 1990 ft
        // the hundreds show 9 eight pixels below the base and 0 eight pixels above it.
        if (A > 0) {
            DrawText(kColorWhite, size, rv, x, base + fo, "%d", digit);
            DrawText(kColorWhite, size, rv, x, base - 16 + fo, "%d", efis::Wrap(digit + dir, 10));
        } else {
            DrawText(kColorWhite, size, rv, x, base - fo, "%d", digit);
            DrawText(kColorWhite, size, rv, x, base + 16 - fo, "%d", efis::Wrap(digit - dir, 10));
        }
    };
    if (!valid) {
        DrawText(kColorWhite, 27, DT_TEXT_LEFT | DT_VCENTER, R - 77, C + 1, "--");
        DrawText(kColorWhite, 15, rv, R - 39, C + 1, "-");
    } else if (d < (metres ? 9 : 8)) {
        DrawText(kColorWhite, 15, rv, R - 39, C + 1, "%d", hd);
        DrawText(kColorWhite, 27, rv, R - 47, C + 2, "%d", t);
        if (A < 0) DrawText(kColorWhite, 27, rv, R - 64, C + 2, "-");
        else DrawText(kColorWhite, 27, rv, R - 59, C + 2, "%d", w);
    } else {
        roll(R - 39, C + 1, hd, 15);
        // A digit rolls only if all digits to its right are turning over too: the thousands need
        // hundreds at 9, the ten-thousands need thousands at 9 as well. A negative altitude has a
        // minus sign in place of the ten-thousands.
        if (hd == 9) roll(R - 47, C + 2, t, 27);
        else DrawText(kColorWhite, 27, rv, R - 47, C + 2, "%d", t);
        if (A < 0) DrawText(kColorWhite, 27, rv, R - 64, C + 2, "-");
        else if (hd == 9 && t == 9) roll(R - 59, C + 2, w, 27);
        else DrawText(kColorWhite, 27, rv, R - 59, C + 2, "%d", w);
    }
    const GRL2_RECT last = efis::Rect(R - 38, C - 26, R - 22, C + 24);
    GRL2_ClipText(&G_fontList3, &last);
    const float f2 = 16.0f * static_cast<float>(r) / static_cast<float>(s);
    // Last two digits rounded down to a step. At 1234 ft m is 20 and f2 is 11.2, so 20 stands 11.2
    // pixels below the reading line and 40 stands 4.8 above it.
    const int32_t m = s * (std::abs(A % 100) / s);
    const float fs = static_cast<float>(s);
    const float a = static_cast<float>(A);
    int32_t slot[5];
    // The slots run from top to bottom and hold magnitudes, so the order has to turn round at
    // zero: at 5 ft the column is 40, 20, 00, 20, 40. Wrap later brings values outside 0 to 99
    // back into range, such as 120 to 20.
    if (a > 2 * fs) slot[0] = m + 2 * s, slot[1] = m + s, slot[2] = m, slot[3] = m - s, slot[4] = m - 2 * s;
    else if (a > fs / 2) slot[0] = m + 2 * s, slot[1] = m + s, slot[2] = m, slot[3] = m - s, slot[4] = m + s;
    else if (a > -fs / 2) slot[0] = m + 2 * s, slot[1] = m + s, slot[2] = m, slot[3] = m + s, slot[4] = m + 2 * s;
    else if (a > -1.5f * fs) slot[0] = m + 2 * s, slot[1] = m - s, slot[2] = m, slot[3] = m + s, slot[4] = m + 2 * s;
    else slot[0] = m - 2 * s, slot[1] = m - s, slot[2] = m, slot[3] = m + s, slot[4] = m + 2 * s;
    for (int k = -2; k <= 2; ++k) {
        const float y = C + 1 + f2 + 16.0f * static_cast<float>(k);
        if (valid) DrawText(kColorWhite, 15, rv, R - 23, y, "%02d", efis::Wrap(slot[k + 2], 100));
        else DrawText(kColorWhite, 15, rv, R - 23, y, "--");
    }
    GRL2_ClipText(&G_fontList3, nullptr);

    const uint32_t now = GetNowTicks();
    // Airspeed is in tenths of a knot, so both alerts stay silent at 25 kt and below.
    const bool fast = valid && ad.ias > 250;  // no alerter without valid air data
    if (!BugOn()) {
        ChangeSkip(&G_drawList, h.altBugBox, 1);
        ChangeSkip(&G_drawList, h.altMinsBox, 1);
    } else {
        // All alert distances are in feet from the unrounded values, whatever the display unit.
        const int64_t alt = ClampAlt(ad.altitude);
        const int64_t altBug = ClampAlt(G_Nav.altBug), minsBug = ClampAlt(G_Nav.minsBug);
        // Within 99 ft of the altitude bug, or of the minimums if their flag 0x1000 is set.
        const bool near = std::llabs(altBug - alt) <= 99 || ((G_Nav.flags & 0x1000) != 0 && std::llabs(minsBug - alt) <= 99);
        ChangePenWidth(&G_drawList2, h.altBoxPen, near ? 2.0f : 1.0f);

        const int64_t D = alt - minsBug;
        int32_t minsColor;
        if (D > 19) {
            // White is the approach zone, 20 to 100 ft above the minimums. With minimums at 500 ft
            // it covers 520 to 600, and 519 turns yellow.
            minsColor = D <= 100 ? kColorWhite : 11;
        } else {
            minsColor = kColorYellow;
            // Fires once, on the step from white to yellow, so only when sinking out of the
            // approach zone. The second since the bug was last set keeps turning the knob from
            // raising the alert.
            if (fast && G_altAlerter.minsColor == kColorWhite && TicksSince(now, G_Nav.minsBugTime) > kTicks1s) {
                PlaySound(kSoundMinimums);
                ShowMessage(kColorOrange, G_efisRegion.x1 - 105, G_efisRegion.cy - 110, 163840, " MINIMUMS ");
            }
        }
        // Stored after the test above, which needs the previous draw's colour.
        G_altAlerter.minsColor = minsColor;
        // The values stand in their 16-px rows with their tops one pixel below
        // the rows' top borders, the unit at the rows' foot.
        const int32_t minsD = DisplayBug(G_Nav.minsBug, 10);
        DrawText(kColorWhite, 16, DT_TEXT_CENTER, R - 52, T - 15, "%5d ", static_cast<int>(minsD));
        DrawText(kColorWhite, 11, DT_TEXT_RIGHT, R - 22, T - 11, "%s", unit);
        ChangeColorIndex(&G_drawList, h.altMinsColor, minsColor);
        ChangeColorIndex(&G_drawList, h.altMinsSmallColor, minsColor);
        ChangeSkip(&G_drawList, h.altMinsBox, efis::KnobFunction(6) ? 0 : 1);
        ChangeTranslate(&G_drawList, h.altMins, R - 83, MarkerY(f, A, minsD, scale));

        const int64_t E = std::llabs(altBug - alt);
        int32_t bugColor;
        // The colour changes between 200 and 201 ft from the bug, and that change in either
        // direction sounds the alert and disarms it. From 180 to 220 ft the armed flag is left
        // alone, so hovering around 200 ft does not repeat the sound; going beyond 220 or inside
        // 180 arms it again. More than 1000 ft away it is disarmed.
        if (E >= 1001) {
            bugColor = kColorWhite;
            G_altAlerter.armed = 0;
        } else if (E >= 221) {
            bugColor = kColorYellow;
            G_altAlerter.armed = 1;
        } else if (E >= 201) {
            bugColor = kColorYellow;
        } else if (E >= 180) {
            bugColor = 11;
        } else {
            bugColor = 11;
            G_altAlerter.armed = 1;
        }
        if (E <= 1000 && G_altAlerter.armed && fast && TicksSince(now, G_Nav.altBugTime) > kTicks1s) {
            const int32_t last = G_altAlerter.bugColor;
            if ((last == kColorYellow && bugColor == 11) || (last == 11 && bugColor == kColorYellow)) {
                G_altAlerter.armed = 0;
                PlaySound(kSoundAltitude);
            }
        }
        // Stored on every draw, even when the alert was held back by low speed or a fresh bug
        // setting; such a crossing is not sounded later.
        G_altAlerter.bugColor = bugColor;
        const int32_t bugD = DisplayBug(G_Nav.altBug, 20);
        DrawText(kColorWhite, 16, DT_TEXT_CENTER, R - 52, T - 31, "%5d ", static_cast<int>(bugD));
        DrawText(kColorWhite, 11, DT_TEXT_RIGHT, R - 22, T - 26, "%s", unit);
        ChangeColorIndex(&G_drawList, h.altBugColor, bugColor);
        ChangeColorIndex(&G_drawList, h.altBugSmallColor, bugColor);
        ChangeTranslate(&G_drawList, h.altBug, R - 85.5f, MarkerY(f, A, bugD, scale));
        ChangeSkip(&G_drawList, h.altBugBox, efis::KnobFunction(5) ? 0 : 1);

        int32_t target = 0x7FFF;
        if (MapVnavTarget(&target)) ChangeTranslate(&G_drawList, h.altVnav, R - 85.5f, MarkerY(f, A, DisplayBug(target, 20), scale));
        else ChangeTranslate(&G_drawList, h.altVnav, R - 85.5f, -30);
    }

    ChangeSkip(&G_drawList, h.altBaroBox, efis::KnobFunction(2) ? 0 : 1);
    // The setting is in thousandths of an inch of mercury: 29920 prints as 29.92 IN, or as 1013 MB
    // after the factor 33.86388.
    const int32_t baro = ad.baro < 0 ? 0 : ad.baro > 99999 ? 99999 : ad.baro;
    const char* suffix;
    if ((G_instLimits[ALTITUDE].UNITS & 2) != 0) {
        DrawText(kColorWhite, 15.5f, DT_TEXT_CENTER | DT_TALL, R - 57, B, "%04d", static_cast<int>(efis::RoundInt(baro * 0.001 * 33.86388)));
        suffix = "MB";
    } else {
        DrawText(kColorWhite, 15.5f, kText | DT_TALL, R - 77, B, "%5.2f", baro * 0.001);
        suffix = "IN";
    }
    DrawText(kColorWhite, 11, DT_TEXT_RIGHT, R - 24, B + 6, "%s", suffix);
    ChangeSkip(&G_drawList, h.altInvalid, valid ? 1 : 0);
    DrawAglText(static_cast<float>(G_efisRegion.x1 - 82), static_cast<float>(G_efisRegion.y1 - 33));
    // Gives the caller back its font list; a return added after the list was switched would have
    // to do the same.
    GRL2_SetCurFontList(saved);
}
