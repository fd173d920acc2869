// Vertical speed: the tape beside the altitude tape (a bar from the centre
// line, a numeric box with an arrow, the bug and autopilot limit marks) and
// the round needle dial of the round-gauge screen.
#include <cmath>
#include <cstdlib>

#include "attitude/airdata_sampling.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/drawtext.h"
#include "grl2/palette.h"
#include "autopilot/ap_control.h"
#include "instruments/efis.h"
#include "instruments/efis_draw.h"
#include "ui/screen.h"

using efis::Poly;

namespace {

constexpr float kPi = 3.14159265358979f;

// R is the right edge, H half the height and C the centre line. The flag tall selects three scale
// steps on each side instead of two.
struct Frame {
    float R, T, B, H, C;
    bool tall;
};

bool MapInsetPage(int32_t page) {
    return MapLayoutPage(page);
}
bool Metres() { return (G_instLimits[ALTITUDE].UNITS & 1) != 0; }

// Build and draw both call this, so recorded marks and later offsets share one geometry. A region
// from 0 to 480 without the inset gives T = 40, B = 440 and H = 200, which counts as tall.
Frame VsiFrame() {
    const bool inset = MapInsetPage(G_pageId);
    const SCREEN_REGION& r = inset ? G_mapRegion : G_efisRegion;
    const int32_t T = r.y0 + 40, B = r.y1 - 40 - (inset && G_engRegion.active ? 120 : 0);
    const float H = static_cast<float>(B - T) / 2.0f;
    return {static_cast<float>(r.x1), static_cast<float>(T), static_cast<float>(B), H, static_cast<float>(T) + H, B - T >= 350};
}

// Feet per minute (int32, any value) in the display unit: feet, or tenths of m/s.
double ToUnit(int64_t fpm) { return Metres() ? static_cast<double>(efis::RoundInt(fpm * 0.3048 / 6.0)) : static_cast<double>(fpm); }
// Pixels per display unit.
double Factor(const Frame& f) {
    // One scale step is 1000 ft/min or 50 tenths of m/s. With H = 200 on the tall scale, 1200
    // ft/min comes to about 80 pixels.
    const double steps = f.tall ? 3.0 : 2.0;
    return Metres() ? f.H / steps / 50.0 : f.H / steps / 1000.0;
}

}  // namespace

// Records both coloured halves of the bar at full height, then the scale, marks and red cross.
// DrawVsiTape makes the bar by shrinking the clip around the coloured strips, so they are never
// redrawn. The tape appears under the altitude instrument's setting.
void BuildVsiTape() {
    if (!AirInstrumentShown(ALTITUDE)) return;
    const Frame f = VsiFrame();
    const float R = f.R, T = f.T, B = f.B, H = f.H, C = f.C;
    EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    const GRL2_RECT clip = efis::Rect(R - 20, T, R, B);
    h.vsiClip = GRL2_SetClipRect(l, &clip);
    const float cols[4] = {R - 19.5f, R - 16.375f, R - 10.125f, R - 7};
    efis::ShadedStrip(l, 6, cols, 4, T, C);
    efis::ShadedStrip(l, 4, cols, 4, C, B);
    // Lifts the bar's clip before the scale is drawn. Otherwise lines and labels would be cut off
    // along with the bar.
    GRL2_SetClipRect(l, nullptr);
    GRL2_SetColorIndex(l, kColorWhite);
    auto line = [&](float y, float pen) {
        GRL2_PenWidth(l, pen);
        Poly(l, {R - 18, y, R - 7, y}, 0, 0, GRL2_MODE_LINES);
    };
    const bool m = Metres();
    // Thick lines mark whole steps and thin lines the half step on either side of zero, which is
    // 500 ft/min or 2.5 m/s on both scale sizes.
    if (f.tall) {
        for (float y : {T, C - 2 * H / 3, C - H / 3, C, C + H / 3, C + 2 * H / 3, B}) line(y, 2);
        for (float y : {C - H / 6, C + H / 6}) line(y, 1);
    } else {
        for (float y : {T, C - H / 2, C, C + H / 2, B}) line(y, 2);
        for (float y : {C - H / 4, C + H / 4}) line(y, 1);
    }
    GRL2_PenWidth(l, 1.0f);
    static const char* const kTallFt[3] = {"3", "2", "1"};
    static const char* const kTallM[3] = {"15", "10", "5"};
    static const char* const kShortFt[2] = {"2", "1"};
    static const char* const kShortM[2] = {"10", "5"};
    const int n = f.tall ? 3 : 2;
    const char* const* labels = f.tall ? (m ? kTallM : kTallFt) : (m ? kShortM : kShortFt);
    // Labels run from the ends towards the centre, so the largest comes first. The shifts of 7 and
    // 8 pixels also point towards the centre, which brings the outermost labels inside the tape.
    for (int i = 0; i < n; ++i) {
        const float step = H / static_cast<float>(n);
        const float up = C - H + step * static_cast<float>(i), down = C + H - step * static_cast<float>(i);
        DrawText(kColorWhite, 13, DT_TEXT_RIGHT | DT_VCENTER, R - 2, up + 7, "%s", labels[i]);
        DrawText(kColorWhite, 13, DT_TEXT_RIGHT | DT_VCENTER, R - 2, down - 8, "%s", labels[i]);
    }
    // Marks 0 and 2 form the orange pair for the autopilot limit, and marks 1 and 3 the pair for
    // the bug. The first two start above the centre and the others below. DrawVsiTape gives them
    // their real positions.
    const int colours[4] = {kColorOrange, 11, kColorOrange, 11};
    for (int k = 0; k < 4; ++k) {
        const float y = k < 2 ? C - 50 : C + 50;
        h.vsiMark[k] = GRL2_Translate(l, R - 11, y);
        GRL2_PenWidth(l, 1.0f);
        GRL2_SetColorIndex(l, colours[k]);
        Poly(l, {0, -3, 3, 0, 0, 3, -3, 0}, 0, 0, GRL2_MODE_TRIFAN);
        GRL2_SetColorIndex(l, 52);
        Poly(l, {0, -3, 3, 0, 0, 3, -3, 0}, 0, 0, GRL2_MODE_LINE_LOOP);
        GRL2_TRSOff(l);
    }
    h.vsiInvalid = GRL2_Jump(l, GRL2_SKIP);
    GRL2_SetColorIndex(l, kColorRed);
    GRL2_PenWidth(l, 3.0f);
    Poly(l, {R - 20, T, R, B, R - 20, B, R, T}, 0, 0, GRL2_MODE_LINES);
    GRL2_PenWidth(l, 1.0f);
    JumpEnd(l);
}

// Edits the commands recorded by BuildVsiTape and adds the number and arrow, so the build must
// have run with the same layout.
void DrawVsiTape() {
    if (!AirInstrumentShown(ALTITUDE)) return;
    const Frame f = VsiFrame();
    const float R = f.R, T = f.T, H = f.H, C = f.C;
    const EFIS_HANDLES& h = G_efisHandles;
    const AIR_DATA& ad = G_AirData;
    const bool m = Metres();
    // In feet the value stops at full scale. In metres this limit is out of reach, so the bar is
    // stopped by the pixel cap below and the number keeps its full value.
    const double lim = m ? 1e9 : (f.tall ? 3000.0 : 2000.0);
    double v = ToUnit(ad.vs);
    v = v > lim ? lim : v < -lim ? -lim : v;
    const double factor = Factor(f);
    // Whole pixels, never more than half the tape. With H = 200 on the tall scale, -800 ft/min
    // gives 53.3 and so a bar of 53 pixels below the centre. Zero gives an empty rectangle and no
    // bar.
    double p = std::trunc(std::fabs(v * factor));
    if (p > std::trunc(H)) p = std::trunc(H);
    const float pf = static_cast<float>(p);
    const GRL2_RECT bar = v < 0 ? efis::Rect(R - 20, C, R, C + pf) : efis::Rect(R - 20, C - pf, R, C);
    ChangeClipRect(&G_drawList, h.vsiClip, bar);

    // Signed value that chooses the arrow: ft/min in feet mode, tenths of m/s in metric mode. It
    // stays 0 when the data is invalid.
    int64_t n = 0;
    if (ad.validCount < 1) {
        DrawText(kColorWhite, 20, DT_TEXT_RIGHT | DT_VCENTER, R, T - 10, "---");
    } else if (!m) {
        // Widened to 64 bits so that adding 5 cannot overflow. A rate of 1234 becomes 1230 here
        // and is shown as 1250, while anything that comes to less than 50 reads as zero.
        n = (static_cast<int64_t>(ad.vs) + 5) / 10 * 10;
        if (n >= -49 && n <= 49) n = 0;
        // The sign is dropped from the number, so the arrow alone tells climb from descent.
        const int64_t shown = (std::llabs(n) + 25) / 50 * 50;
        DrawText(kColorWhite, 20, DT_TEXT_RIGHT | DT_VCENTER, R - 15, T - 13, "%04lld", static_cast<long long>(shown));
        DrawText(kColorWhite, 10, DT_TEXT_RIGHT | DT_VCENTER, R, T - 10.9f, " FM");
    } else {
        n = static_cast<int64_t>(v);
        DrawText(kColorWhite, 20, DT_TEXT_RIGHT | DT_VCENTER, R - 15, T - 13, "%3.1f", std::fabs(v) * 0.1);
        DrawText(kColorWhite, 10, DT_TEXT_RIGHT | DT_VCENTER, R, T - 10.9f, " MS");
    }
    // The threshold of 6 matters in metres, where it means 0.6 m/s. In feet n is either zero or at
    // least 50 in size.
    if (ad.validCount >= 1 && n >= 6)
        Poly(&G_drawList3, {-4, 0, -8, 4, -8, 5, -5, 5, -5, 9, -3, 9, -3, 5, 0, 5, 0, 4}, R - 65, T - 18, GRL2_MODE_TRIFAN);
    else if (ad.validCount >= 1 && n <= -6)
        Poly(&G_drawList3, {-4, 12, -8, 8, -8, 7, -5, 7, -5, 3, -3, 3, -3, 7, 0, 7, 0, 8}, R - 65, T - 20, GRL2_MODE_TRIFAN);

    // Turns a rate into an offset from the centre line. In feet it is held within 1500 either way,
    // whichever scale is in use.
    auto mark = [&](int64_t fpm) {
        double u = ToUnit(fpm);
        if (!m) u = u > 1500 ? 1500 : u < -1500 ? -1500 : u;
        return static_cast<float>(u * factor);
    };
    // The limit loses its sign because it is marked on both sides of zero. Widening first keeps
    // the most negative 32-bit value valid.
    const float a = mark(std::llabs(static_cast<int64_t>(G_Autopilot.vert.vsLimit)));
    const float b = mark(G_NVRam.vsBug);
    ChangeTranslate(&G_drawList, h.vsiMark[0], R - 13, C - a);
    // A positive bug puts this mark above the centre, and mark 3 mirrors it below.
    ChangeTranslate(&G_drawList, h.vsiMark[1], R - 13, C - b);
    ChangeTranslate(&G_drawList, h.vsiMark[2], R - 13, C + a);
    ChangeTranslate(&G_drawList, h.vsiMark[3], R - 13, C + b);
    ChangeSkip(&G_drawList, h.vsiInvalid, ad.validCount < 1 ? 0 : 1);
}

// A large text readout with its own rounding, independent of the tape and its handles. It draws
// nothing when the data is invalid or on the six pack check page.
void DrawVsiDigits() {
    const AIR_DATA& ad = G_AirData;
    if (!AirInstrumentShown(ALTITUDE) || G_pageId == kPageCheckSixPack || ad.validCount < 1) return;
    const bool m = Metres();
    int64_t v = ad.vs;
    if (m) {
        // Feet to metres with the minute kept, so this readout is in m/min while the tape uses
        // m/s. 500 ft/min becomes 152 and is then rounded to 150.
        v = efis::RoundInt(static_cast<double>(ad.vs) * 0.3048);
        if (v >= -14 && v <= 14) v = 0;
    }
    // Tens first, then the band around zero, then fifties in feet: 1234 goes to 1230 and on to
    // 1250. In metres the rounding stops at tens.
    v = static_cast<int64_t>(efis::RoundInt(static_cast<double>(v) / 10.0)) * 10;
    if (v >= -49 && v <= 49) v = 0;
    if (!m) v = static_cast<int64_t>(efis::RoundInt(static_cast<double>(v) / 50.0)) * 50;
    const SCREEN_REGION& r = G_efisRegion;
    const float top = static_cast<float>(r.y0 + 300);
    // The number is right aligned on the region's centre, and the returned position is where the
    // unit text continues.
    const int end = DrawText(kColorWhite, 35, DT_TEXT_RIGHT, static_cast<float>(r.cx), top, "%lld",
                             static_cast<long long>(std::llabs(v)));
    DrawText(kColorWhite, 16, DT_TEXT_LEFT, static_cast<float>(end + 2), top, "%s", m ? "M/MIN" : "FT/MIN");
}

namespace {
// The place of the dial, kept for DrawVsiBug, which is given no position of its own. The radius is
// zero until a dial has been built, and DrawVsiBug returns while it is.
struct VsiDial {
    float cx, cy, r;
} g_vsiDial;
}  // namespace

// Records the dial face, needle, shadow and red cross, and remembers the geometry. Zero is at the
// left, climb runs clockwise over the top, and both directions end at the right.
void BuildVsiDial(float cx, float cy, float r) {
    if (!AirInstrumentShown(ALTITUDE)) return;
    g_vsiDial = {cx, cy, r};
    EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    GRL2_SetColorIndex(l, 21);
    GRL2_Circle(l, cx, cy, r, GRL2_MODE_TRIFAN);
    GRL2_PenWidth(l, 2.0f);
    GRL2_SetColorIndex(l, kColorGrey);
    GRL2_Circle(l, cx, cy, r, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(l, kColorWhite);
    for (float a : {135.f, 180.f, 225.f, 270.f, 315.f, 0.f, 45.f, 85.5f, 94.5f}) GRL2_Ticks(l, cx, cy, 0.8f * r, r, a, 0, 1);
    GRL2_PenWidth(l, 1.0f);
    // 39 ticks, 9 degrees apart, run from 99 round to 81 degrees and leave out 90, where the two
    // ends of the scale meet. Each interval is 100 ft/min, or 0.5 m/s on the metric dial.
    GRL2_Ticks(l, cx, cy, 0.85f * r, r, 99, 9, 39);
    const bool m = Metres();
    static const char* const kFt[8] = {"0", ".5", "1", "1.5", "2", "1.5", "1", ".5"};
    static const char* const kM[8] = {"0", "2.5", "5", "7.5", "10", "7.5", "5", "2.5"};
    const float angles[8] = {270, 315, 0, 45, 90, 135, 180, 225};
    // Angles count clockwise from the top, hence sine for x and minus cosine for y: 270 puts the
    // text at the left.
    auto at = [&](float deg, float rr, float size, const char* text) {
        const float a = deg * kPi / 180.0f;
        DrawText(kColorWhite, size, DT_TEXT_CENTER | DT_VCENTER | DT_TALL, cx + rr * std::sin(a), cy - rr * std::cos(a), "%s", text);
    };
    for (int i = 0; i < 8; ++i) at(angles[i], 0.7f * r, 20, m ? kM[i] : kFt[i]);
    at(255, 0.75f * r, 9, "DN");
    at(285, 0.75f * r, 9, "UP");
    DrawText(kColorWhite, 10, DT_TEXT_CENTER | DT_VCENTER, cx, cy - 0.2f * r, "VERTICAL SPEED");
    DrawText(kColorWhite, 10, DT_TEXT_CENTER | DT_VCENTER, cx, cy + 0.2f * r, "%s", m ? "METERS" : "1000 FT");
    DrawText(kColorWhite, 10, DT_TEXT_CENTER | DT_VCENTER, cx, cy + 0.3f * r, "%s", m ? "PER SEC" : "PER MIN");
    const float needle[10] = {0.03f, 0, 0.03f, -0.85f, 0, -0.99f, -0.03f, -0.85f, -0.03f, 0};
    // The shadow is the needle's shape shifted by one pixel each way, recorded first so that the
    // needle lies over it. Both are laid out around (320, 240), which is why that point is
    // subtracted from the centre.
    h.vsiShadow = GRL2_TransRot(l, cx - 319, cy - 239, 0);
    GRL2_SetColorIndex(l, 52);
    efis::PolyScaled(l, needle, 5, r, 320, 240, GRL2_MODE_TRIFAN);
    h.vsiNeedle = GRL2_TransRot(l, cx - 320, cy - 240, 0);
    GRL2_SetColorIndex(l, kColorWhite);
    efis::PolyScaled(l, needle, 5, r, 320, 240, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 52);
    efis::PolyScaled(l, needle, 5, r, 320, 240, GRL2_MODE_LINE_LOOP);
    GRL2_TRSOff(l);
    // Drawn after the rotation is switched off, so the hub stays fixed and covers the foot of the
    // needle.
    GRL2_SetColorIndex(l, kColorGrey);
    GRL2_Circle(l, cx, cy, 0.03f * r, GRL2_MODE_TRIFAN);
    h.vsiDialInvalid = GRL2_Jump(l, GRL2_SKIP);
    GRL2_SetColorIndex(l, kColorRed);
    GRL2_PenWidth(l, 3.0f);
    Poly(l, {cx - r, cy - r, cx + r, cy + r, cx - r, cy + r, cx + r, cy - r}, 0, 0, GRL2_MODE_LINES);
    GRL2_PenWidth(l, 1.0f);
    JumpEnd(l);
}

// Turns the needle and shadow recorded by BuildVsiDial, and adds the setting box while the bug
// flag is set.
void DrawVsiBug() {
    if (!AirInstrumentShown(ALTITUDE) || g_vsiDial.r <= 0) return;
    const float cx = g_vsiDial.cx, cy = g_vsiDial.cy, r = g_vsiDial.r;
    const EFIS_HANDLES& h = G_efisHandles;
    const bool m = Metres();
    double v, k;
    if (m) {
        v = G_AirData.vs * 0.3048 / 6.0;
        // The limits stop the needle just short of the right-hand mark, so climb and descent
        // cannot be confused there. The feet limits give the same angles: 97 * 1.8 and 1940 * 0.09
        // are both 174.6 degrees.
        v = v < -98 ? -98 : v > 97 ? 97 : v;
        k = 1.8;
    } else {
        v = G_AirData.vs;
        v = v < -1960 ? -1960 : v > 1940 ? 1940 : v;
        k = 0.09;
    }
    // The angle grows anticlockwise from the top. Zero gives 90 degrees, pointing left, and 1000
    // ft/min gives 0, pointing straight up.
    const float a = static_cast<float>((90.0 - k * v) * kPi / 180.0);
    // These offsets must match the ones used in the build, or the needle and its shadow leave the
    // hub.
    ChangeTransRot(&G_drawList, h.vsiNeedle, cx - 320, cy - 240, a);
    ChangeTransRot(&G_drawList, h.vsiShadow, cx - 319, cy - 239, a);
    ChangeSkip(&G_drawList, h.vsiDialInvalid, G_AirData.validCount < 1 ? 0 : 1);
    if ((G_Nav.flags & 0x20) != 0 && G_pageId != kPageCheckSixPack) {
        GRL2_FONT_LIST* saved = G_curFontList;
        GRL2_SetCurFontList(&G_fontList3);
        GRL2_DRAW_LIST* l = &G_drawList3;
        GRL2_SetColorIndex(l, 52);
        GRL2_Rect(l, cx + 1.03f * r, cy - 0.2f * r, cx + 1.63f * r, cy + 0.1f * r, GRL2_MODE_TRIFAN);
        // With knob function 8 inactive the outline takes the colour of the fill and so
        // disappears.
        GRL2_SetColorIndex(l, efis::KnobFunction(8) ? kColorWhite : 52);
        GRL2_Rect(l, cx + 1.03f * r, cy - 0.2f * r, cx + 1.63f * r, cy + 0.1f * r, GRL2_MODE_LINE_LOOP);
        // In feet the number stops at 1500, the same upper limit as the mark on the tape.
        const int32_t bug = m ? efis::RoundInt(G_NVRam.vsBug * 0.3048 / 6.0) : (G_NVRam.vsBug > 1500 ? 1500 : G_NVRam.vsBug);
        DrawText(kColorWhite, 12, DT_TEXT_CENTER, cx + 1.33f * r, cy - 0.19f * r, "VSPD SET");
        DrawText(kColorWhite, 16, DT_TEXT_CENTER, cx + 1.33f * r, cy - 0.07f * r, "%5d", static_cast<int>(bug));
        GRL2_SetCurFontList(saved);
    }
}
