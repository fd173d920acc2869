// Three small instruments fed by the attitude record: the turn coordinator of
// the round-gauge screen, the slip ball under the attitude window and the
// G-meter with its peak marks at the left of the tape screen (the last two
// also as insets of the map pages).
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "attitude/ahrs_drivers.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "instruments/navinst.h"
#include "instruments/navinst_util.h"
#include "records/flightdata.h"
#include "records/menu.h"
#include "records/synvision.h"
#include "ui/screen.h"

using namespace navinst;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kMenuGMeter = 423;

bool MapPage() { return MapLayoutPage(G_pageId); }
bool AhrsOffline() { return G_modules[MOD_AHRS].hwMode == OFFLINE; }
bool GMeterOn() { return GetAhrsCfg().G_METER_ON != 0; }
bool Translucent() { return G_efisRegion.active != 0 && SVN_IsEnabled() != 0; }

// Draws the two diagonals of the box. The pen goes back to 1 but colour 2 stays set, so whatever
// is drawn next must choose its own colour.
void Cross(GRL2_DRAW_LIST* l, float x0, float y0, float x1, float y1) {
    GRL2_SetColorIndex(l, 2);
    GRL2_PenWidth(l, 3);
    const float pts[] = {x0, y0, x1, y1, x0, y1, x1, y0};
    GRL2_AddPoints(l, pts, 2, 4, 0, 0, GRL2_MODE_LINES);
    GRL2_PenWidth(l, 1);
}

// A peak in g shown with one decimal in a field of at most five characters.
float ShownG(int32_t hundredths) { return Limit(static_cast<float>(hundredths) * 0.01f, -9.9f, 99.9f); }

}  // namespace

void BuildTurnCoordinator(float cx, float cy, float r) {
    // The only one of these instruments on the round-gauge screen: the
    // handles of an earlier layout go.
    G_navHandles = {};
    // The handles are cleared before this check, so with the AHRS offline tcPlane stays 0 and
    // DrawTurnCoordinator changes nothing.
    if (AhrsOffline()) return;
    NAV_INST_HANDLES& h = G_navHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    h.tcCx = cx;
    h.tcCy = cy;
    GRL2_PenWidth(l, 1);
    GRL2_SetColorIndex(l, Translucent() ? 52 : 21);
    GRL2_Circle(l, cx, cy, r, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 31);
    GRL2_PenWidth(l, 2);
    // These ticks stand at 90 and 110 degrees and the next pair at 250 and 270: wings level, and
    // the aircraft shape banked by 20 degrees to either side.
    GRL2_Ticks(l, cx, cy, 0.8f * r, r, 90, 20, 2);
    GRL2_Ticks(l, cx, cy, 0.8f * r, r, 250, 20, 2);
    GRL2_SetColorIndex(l, Translucent() ? 52 : 20);
    GRL2_Circle(l, cx, cy, r, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(l, 31);
    GRL2_PenWidth(l, 1);
    GRL2_Circle(l, cx, cy, 0.1f * r, GRL2_MODE_TRIFAN);
    // The shapes are built round (320, 240), and this translation carries that point to the dial's
    // centre: cx = 500 gives 180, and 320 + 180 = 500. DrawTurnCoordinator has to pass the same
    // offsets with each new angle.
    h.tcPlane = GRL2_TransRot(l, cx - 320, cy - 240, 0);
    const float right[] = {0, 0, 0.7f, 0, 0.7f, 0.01f, 0, 0.05f};
    const float left[] = {0, 0, -0.7f, 0, -0.7f, 0.01f, 0, 0.05f};
    const float fin[] = {0.01f, -0.01f, 0.01f, -0.3f, -0.01f, -0.3f, -0.01f, -0.1f};
    const float tail[] = {-0.25f, -0.1f, 0.25f, -0.1f, 0.25f, -0.09f, -0.25f, -0.09f};
    for (const float* s : {right, left, fin, tail}) Shape(l, s, 4, r, 320, 240, GRL2_MODE_TRIFAN);
    GRL2_TRSOff(l);
    DrawText(31, 9, 0x212, cx, cy + 0.15f * r, "TURN COORDINATOR");
    GRL2_SetColorIndex(l, 19);
    GRL2_RoundRect(l, cx, cy + 0.4f * r, 0.9f * r, 0.1f * r, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 0);
    // The marks stand 0.1 r from the middle and the ball's radius is 0.09 r, so a centred ball
    // just fits between them.
    const float marks[] = {cx - 0.1f * r, cy + 0.3f * r, cx - 0.1f * r, cy + 0.5f * r,
                           cx + 0.1f * r, cy + 0.3f * r, cx + 0.1f * r, cy + 0.5f * r};
    GRL2_AddPoints(l, marks, 2, 4, 0, 0, GRL2_MODE_LINES);
    const float c35 = static_cast<float>(std::cos(35 * kPi / 180)), s35 = static_cast<float>(std::sin(35 * kPi / 180));
    DrawText(31, 20, 0x212, cx + 0.85f * r * c35, cy + 0.85f * r * s35, "R");
    DrawText(31, 20, 0x212, cx - 0.85f * r * c35, cy + 0.85f * r * s35, "L");
    h.ball = GRL2_Translate(l, 0, 0);
    GRL2_Circle(l, cx, cy + 0.4f * r, 0.09f * r, GRL2_MODE_TRIFAN);
    GRL2_TRSOff(l);
    DrawText(31, 10, 0x212, cx, cy + 0.52f * r, "2 MIN.");
    DrawText(31, 9, 0x212, cx, cy + 0.7f * r, "NO PITCH");
    DrawText(31, 9, 0x212, cx, cy + 0.8f * r, "INFORMATION");
    // The group starts hidden and is shown while there are no valid AHRS data. The colour is set
    // back to 31 within it.
    h.tcCross = GRL2_Jump(l, 0);
    Cross(l, cx - r, cy - r, cx + r, cy + r);
    GRL2_SetColorIndex(l, 31);
    JumpEnd(l);
}

void DrawTurnCoordinator() {
    if (AhrsOffline()) return;
    NAV_INST_HANDLES& h = G_navHandles;
    if (h.tcPlane <= 0) return;
    GRL2_DRAW_LIST* l = &G_drawList;
    // A raw rate of 30 becomes 3.0, and 3.0 * pi / 27 is 20 degrees, which puts the wing on the
    // outer tick. The limit of 4.5 allows 30 degrees at most. The minus sign makes a positive rate
    // bank the shape clockwise.
    const float rate = Limit(Finite(G_FlightData.ahrsYawRate, 1e6f) * 0.1f, -4.5f, 4.5f);
    ChangeTransRot(l, h.tcPlane, h.tcCx - 320, h.tcCy - 240, static_cast<float>(-rate * kPi / 27.0));
    // A slip of 100 moves the ball 20 px to the left; the limit is reached at 200.
    const float dx = Limit(static_cast<float>(G_Ahrs.slip) * -0.2f, -40, 40);
    ChangeTranslate(l, h.ball, dx, 0);
    ShowGroup(l, h.tcCross, G_Ahrs.validCount <= 0);
}

void BuildSlipIndicator() {
    // h.ball is the field the turn coordinator uses too, so the handles can serve only one of the
    // two balls at a time. A slipCross above 0 tells DrawSlipBall that the ball is this one.
    NAV_INST_HANDLES& h = G_navHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    float yr = 0, c = 0;
    if (MapPage()) {
        yr = static_cast<float>(G_engRegion.active ? G_mapRegion.y1 - 110 : G_mapRegion.y1 + 10);
        c = static_cast<float>(G_mapRegion.cx);
        GRL2_SetColorIndex(l, 53);
        GRL2_RoundRect(l, c, yr - 20, 80, 11, GRL2_MODE_TRIFAN);
    } else {
        yr = static_cast<float>(G_pageId == kPageEfisEmsUnoffered ? G_efisRegion.y0 + 50 : G_efisRegion.y1);
        c = static_cast<float>(G_efisRegion.cx);
    }
    GRL2_PenWidth(l, 1);
    GRL2_SetColorIndex(l, 31);
    h.ball = GRL2_Translate(l, 0, 0);
    GRL2_SetColorIndex(l, 0);
    GRL2_Circle(l, c, yr - 20.5f, 9, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 20);
    GRL2_Circle(l, c, yr - 20.5f, 8, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 31);
    GRL2_Circle(l, c, yr - 20.5f, 7, GRL2_MODE_TRIFAN);
    GRL2_TRSOff(l);
    GRL2_SetColorIndex(l, 0);
    // Dark lines at 13 and 16 px border the white ones at 14 and 15, which keeps the marks visible
    // on light and dark ground. They come after the translation has ended and so stay fixed while
    // the ball moves.
    const float black[] = {c - 16, yr - 28, c - 16, yr - 12, c - 13, yr - 28, c - 13, yr - 12,
                           c + 13, yr - 28, c + 13, yr - 12, c + 16, yr - 28, c + 16, yr - 12};
    GRL2_AddPoints(l, black, 2, 8, 0, 0, GRL2_MODE_LINES);
    GRL2_SetColorIndex(l, 31);
    const float white[] = {c - 15, yr - 28, c - 15, yr - 12, c - 14, yr - 28, c - 14, yr - 12,
                           c + 14, yr - 28, c + 14, yr - 12, c + 15, yr - 28, c + 15, yr - 12};
    GRL2_AddPoints(l, white, 2, 8, 0, 0, GRL2_MODE_LINES);
    h.slipCross = GRL2_Jump(l, 0);
    Cross(l, c - 40, yr - 28, c + 40, yr - 12);
    JumpEnd(l);
}

void DrawSlipBall() {
    NAV_INST_HANDLES& h = G_navHandles;
    if (h.slipCross <= 0) return;
    GRL2_DRAW_LIST* l = &G_drawList;
    // A slip of 100 gives -30 px, or -15 px when slipSens is 0, so the 60 px limit is reached at
    // 200 or at 400.
    float dx = static_cast<float>(G_Ahrs.slip) * -0.3f;
    if (G_NVRam.slipSens == 0) dx *= 0.5f;
    ChangeTranslate(l, h.ball, Limit(dx, -60, 60), 0);
    ShowGroup(l, h.slipCross, G_Ahrs.validCount <= 0);
}

void BuildGMeter() {
    NAV_INST_HANDLES& h = G_navHandles;
    // Zeroed before the switch is read, so a meter that is turned off leaves no handle of an
    // earlier layout behind.
    h.gClip = h.gLine = h.gMax = h.gMin = h.gCross = 0;
    if (!GMeterOn()) return;
    GRL2_DRAW_LIST* l = &G_drawList;
    float x0 = 0, a = 0, b = 0;
    if (MapPage()) {
        x0 = static_cast<float>(G_mapRegion.x0);
        a = static_cast<float>(G_mapRegion.y0 + 40);
        b = static_cast<float>(G_engRegion.active ? G_mapRegion.y1 - 160 : G_mapRegion.y1 - 40);
    } else {
        x0 = static_cast<float>(G_efisRegion.x0);
        a = static_cast<float>(G_efisRegion.y0 + 40);
        b = static_cast<float>(G_efisRegion.y1 - 40);
    }
    const bool vn = G_AhrsModel == 5;
    // f is the middle of the scale and stands for 1 g; P is the height of 1 g. With 600 px the
    // usual scale has P = 100 and runs from -2 to 4 g, while model 5 has P = 60 and runs from -4
    // to 6 g.
    const float f = a + (b - a) / 2, P = (b - a) / (vn ? 10.0f : 6.0f);
    h.gX0 = x0;
    h.gA = a;
    h.gB = b;
    h.gP = P;
    GRL2_TRSOff(l);
    GRL2_SetClipRect(l, nullptr);
    const GRL2_RECT clip = Rect(x0, a, x0 + 20, b);
    // The two-coloured bar is drawn once over the full height, and this clip alone decides how
    // much of it shows; DrawGMeter replaces the rectangle.
    h.gClip = GRL2_SetClipRect(l, &clip);
    GRL2_PenWidth(l, 1);
    GRL2_SetColorIndex(l, 0);
    GRL2_Rect(l, x0 + 7.5f, a, x0 + 18.5f, b, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 6);
    GRL2_Rect(l, x0 + 8.5f, a, x0 + 17.5f, f, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 4);
    GRL2_Rect(l, x0 + 8.5f, f, x0 + 17.5f, b, GRL2_MODE_TRIFAN);
    GRL2_SetClipRect(l, nullptr);
    h.gLine = GRL2_Translate(l, 0, 0);
    GRL2_PenWidth(l, 1);
    GRL2_SetColorIndex(l, 0);
    const float line[] = {x0 + 7.5f, f, x0 + 18.5f, f};
    GRL2_AddPoints(l, line, 2, 2, 0, 0, GRL2_MODE_LINES);
    GRL2_TRSOff(l);
    GRL2_SetColorIndex(l, 31);
    GRL2_PenWidth(l, 2);
    struct Label {
        float k;
        const char* text;
    };
    // Positions are in units of P below the middle, so k = 1 - g: k = -3 is 4 g, k = 1 is 0 g, and
    // k = 3 is -2 g, labelled without its sign.
    static const float kMajorVn[] = {-5, -3, -1, 0, 1, 3, 5}, kMinorVn[] = {-4, -2, 2, 4};
    static const float kMajor[] = {-3, -2, -1, 0, 1, 2, 3}, kMinor[] = {-2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f};
    static const Label kLabelsVn[] = {{-5, "6"}, {-3, "4"}, {-1, "2"}, {1, "0"}, {3, "2"}, {5, "4"}};
    static const Label kLabels[] = {{-3, "4"}, {-2, "3"}, {-1, "2"}, {1, "0"}, {2, "1"}, {3, "2"}};
    const float* major = vn ? kMajorVn : kMajor;
    for (int i = 0; i < 7; ++i) {
        const float t[] = {x0 + 7, f + major[i] * P, x0 + 19, f + major[i] * P};
        GRL2_AddPoints(l, t, 2, 2, 0, 0, GRL2_MODE_LINES);
    }
    GRL2_PenWidth(l, 1);
    const float* minor = vn ? kMinorVn : kMinor;
    const int nMinor = vn ? 4 : 6;
    for (int i = 0; i < nMinor; ++i) {
        const float t[] = {x0 + 9, f + minor[i] * P, x0 + 17, f + minor[i] * P};
        GRL2_AddPoints(l, t, 2, 2, 0, 0, GRL2_MODE_LINES);
    }
    const Label* labels = vn ? kLabelsVn : kLabels;
    for (int i = 0; i < 6; ++i) {
        const Label& lb = labels[i];
        // Each label is shifted from its tick toward the middle, which keeps the end labels within
        // the scale.
        const float ty = f + lb.k * P + (lb.k < 0 ? 7.0f : -8.0f);
        // Centred 2 px from the edge, but never cut by it: a digit is wider
        // than 4 px.
        const float w = GRL2_TextWidth(&G_font, lb.text, static_cast<int>(std::strlen(lb.text)), 13);
        DrawText(31, 13, 0x212, std::fmax(x0 + 2, x0 + 1 + w / 2), ty, "%s", lb.text);
    }
    // Both peak marks are built at the middle, a wider dark line beneath giving the coloured one a
    // rim. DrawGMeter moves this one up and gMin down.
    h.gMax = GRL2_Translate(l, 0, 0);
    GRL2_SetColorIndex(l, 0);
    GRL2_PenWidth(l, 3);
    const float m0[] = {x0 + 6.5f, f, x0 + 19.5f, f}, m1[] = {x0 + 7.5f, f, x0 + 19, f};
    GRL2_AddPoints(l, m0, 2, 2, 0, 0, GRL2_MODE_LINES);
    GRL2_SetColorIndex(l, 6);
    GRL2_PenWidth(l, 2);
    GRL2_AddPoints(l, m1, 2, 2, 0, 0, GRL2_MODE_LINES);
    GRL2_TRSOff(l);
    h.gMin = GRL2_Translate(l, 0, 0);
    GRL2_SetColorIndex(l, 0);
    GRL2_PenWidth(l, 3);
    GRL2_AddPoints(l, m0, 2, 2, 0, 0, GRL2_MODE_LINES);
    GRL2_SetColorIndex(l, 4);
    GRL2_PenWidth(l, 2);
    GRL2_AddPoints(l, m1, 2, 2, 0, 0, GRL2_MODE_LINES);
    GRL2_TRSOff(l);
    GRL2_PenWidth(l, 1);
    h.gCross = GRL2_Jump(l, 0);
    Cross(l, x0, a, x0 + 20, b);
    JumpEnd(l);
}

void DrawGMeter() {
    NAV_INST_HANDLES& h = G_navHandles;
    if (!GMeterOn() || h.gClip <= 0) return;
    GRL2_DRAW_LIST* l = &G_drawList;
    const float x0 = h.gX0, a = h.gA, b = h.gB, P = h.gP;
    const float f = a + (b - a) / 2, half = (b - a) / 2;
    const bool valid = G_Ahrs.validCount > 0;
    const float g = static_cast<float>(G_Ahrs.loadFactor) * 0.01f;
    // The distance from the 1 g line, held to half the scale: g = 2.5 with P = 100 gives 150 px.
    // Invalid data give 0, which closes the bar.
    const float u = valid ? std::fmin(std::fabs(g * P - P), half) : 0.0f;
    // Below 1 g the clip opens downward from the middle and uncovers colour 4; otherwise it opens
    // upward and uncovers colour 6. The line follows the open end.
    if (g < 1) {
        ChangeClipRect(l, h.gClip, Rect(x0, f, x0 + 20, f + u));
        ChangeTranslate(l, h.gLine, 0, u);
    } else {
        ChangeClipRect(l, h.gClip, Rect(x0, f - u, x0 + 20, f));
        ChangeTranslate(l, h.gLine, 0, -u);
    }
    const AHRS_CFG cfg = GetAhrsCfg();
    // The peaks are measured the same way: with P = 100 a GMETER_MAX of 380 lies 280 px above the
    // middle, and a GMETER_MIN of -50 lies 150 px below it.
    const float up = std::fmin(std::fabs(static_cast<float>(cfg.GMETER_MAX) * 0.01f * P - P), half);
    const float down = std::fmin(std::fabs(static_cast<float>(cfg.GMETER_MIN) * 0.01f * P - P), half);
    ChangeTranslate(l, h.gMax, 0, -up);
    ChangeTranslate(l, h.gMin, 0, down);
    if (G_clockMode != 20) {
        if (G_menuPath == kMenuGMeter) {
            // Text returns where the number ended, so the small G follows 3 px after it whatever
            // the number's width.
            int end = Text(31, 16, 0x211, x0 + 2, a - 12, "H%3.1f", static_cast<double>(ShownG(cfg.GMETER_MAX)));
            Text(31, 10, 0x211, static_cast<float>(end + 3), a - 12 + 2.1f, "G");
            end = Text(31, 16, 0x211, x0 + 2, b + 26, "L%3.1f", static_cast<double>(ShownG(cfg.GMETER_MIN)));
            Text(31, 10, 0x211, static_cast<float>(end + 3), b + 26 + 2.1f, "G");
        } else if (valid) {
            const int end = Text(31, 20, 0x211, x0 + 5, a - 13, "%3.1f", static_cast<double>(ShownG(G_Ahrs.loadFactor)));
            Text(31, 10, 0x211, static_cast<float>(end + 3), a - 13 + 2.1f, "G");
        } else {
            const int end = Text(31, 20, 0x211, x0 + 5, a - 10, "---");
            Text(31, 10, 0x211, static_cast<float>(end + 3), a - 10 + 2.1f, "G");
        }
    }
    ShowGroup(l, h.gCross, !valid);
}

void ResetNavInstState() {
    // With zeroed handles the draw functions of these instruments return at their guards until the
    // next build.
    G_navHandles = {};
    G_mapTrackTick = 0;
    ClearNavTexts();
}
