// The attitude window of the tape screen (sky and ground, horizon, pitch
// ladder, roll scale and pointer, flight director, standard-rate bank marks,
// aircraft symbol) and the round attitude dial of the round-gauge screen.
#include <cmath>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "grl2/grl2_prims.h"
#include "grl2/palette.h"
#include "grl2/lists.h"
#include "autopilot/ap_guidance.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "instruments/ownship.h"
#include "records/flightdata.h"
#include "records/synvision.h"
#include "ui/screen.h"

// Records the attitude display in retained lists and moves it by patching handles.
// BuildAttitudeWindow stores shapes under separate transforms and keeps their handles in
// G_efisHandles. DrawAttitudeWindow then turns roll, pitch and the flight director's commands into
// offsets, angles, colours and clips for them, so the build has to come first. The aircraft symbol
// is redrawn whole on each call. The round dial is mixed: BuildAttitudeDial records the face and
// the cross and sets G_attDial, from which DrawAttitudeDial repaints the moving picture.
ATT_DIAL G_attDial;

namespace {

constexpr float kPi = 3.14159265358979f;
// Sets the scale of the window: 5 degrees of pitch is 60 pixels. The arm heights in ChevronLines
// and the sky and ground rectangles are given in pixels and do not follow this value, so they need
// changing with it.
constexpr float kPixelsPerDegree = 12.0f;

// Stroke digits 8 px high, 6 px wide, as line segments from the top-left corner.
void AddDigit(std::vector<float>& v, int d, float x, float yTop) {
    // Segments of a seven-segment figure: a top, b upper right, c lower right,
    // d bottom, e lower left, f upper left, g middle.
    static const unsigned char kSegs[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const float w = 6.0f, h = 8.0f;
    // Row s is the segment that bit s of the mask turns on, so the rows must stay in the order a
    // to g.
    const float seg[7][4] = {{0, 0, w, 0}, {w, 0, w, h / 2}, {w, h / 2, w, h}, {0, h, w, h},
                             {0, h / 2, 0, h}, {0, 0, 0, h / 2}, {0, h / 2, w, h / 2}};
    for (int s = 0; s < 7; ++s) {
        if ((kSegs[d] >> s & 1) == 0) continue;
        v.insert(v.end(), {x + seg[s][0], yTop + seg[s][1], x + seg[s][2], yTop + seg[s][3]});
    }
}
// A number's stroke digits ending at xRight (right) or starting at xLeft.
void AddNumber(std::vector<float>& v, int n, float x, bool rightAligned, float yCentre) {
    // n must be 0 to 99, since n / 10 indexes a table of ten digits. Two digits take 6 + 4.5 + 6 =
    // 16.5 pixels, so a 10 right-aligned at -34 starts at -50.5.
    const int digits = n >= 10 ? 2 : 1;
    const float width = digits * 6.0f + (digits - 1) * 4.5f;
    float xs = rightAligned ? x - width : x;
    if (digits == 2) {
        AddDigit(v, n / 10, xs, yCentre - 4.0f);
        xs += 10.5f;
    }
    AddDigit(v, n % 10, xs, yCentre - 4.0f);
}

// The ladder's rungs and numerals, both sides of the horizon, around (0, 0).
std::vector<float> LadderLines() {
    std::vector<float> v;
    for (int sign : {-1, 1}) {
        auto rung = [&](float pitch, float half) {
            // y grows downwards, so sign 1 puts the rung above the horizon: 10 degrees up is y =
            // -120. The rung's y is returned so that its numerals can centre on it.
            const float y = -kPixelsPerDegree * pitch * static_cast<float>(sign);
            v.insert(v.end(), {-half, y, half, y});
            return y;
        };
        for (float p : {2.5f, 12.5f}) rung(p, 8.0f);
        for (float p : {7.5f, 17.5f}) rung(p, 11.0f);
        for (int p : {5, 15}) {
            const float y = rung(static_cast<float>(p), 15.0f);
            AddNumber(v, p, -21.0f, true, y);
            AddNumber(v, p, 22.0f, false, y);
        }
        for (float p : {25.0f, 35.0f}) rung(p, 15.0f);
        for (int p = 10; p <= 60; p += 10) {
            const float y = rung(static_cast<float>(p), 30.0f);
            AddNumber(v, p, -34.0f, true, y);
            AddNumber(v, p, 33.0f, false, y);
        }
    }
    return v;
}

std::vector<float> ChevronLines() {
    std::vector<float> v;
    for (int sign : {-1, 1}) {
        for (int k = 0; k < 7; ++k) {
            const float pitch = 20.0f + 10.0f * static_cast<float>(k);
            // The tip lies nearer the horizon than the arms, so each chevron points back to it.
            // For 20 degrees the tip is 20 x 12 + 2.4 = 242.4 pixels out and the arms are at 258.
            const float tipY = -(pitch * kPixelsPerDegree + 2.4f) * static_cast<float>(sign);
            const float armX = 10.0f + 10.0f * static_cast<float>(k);
            static const float kArmY[7] = {258, 396, 540, 684, 828, 972, 1116};
            const float armY = -kArmY[k] * static_cast<float>(sign);
            v.insert(v.end(), {-armX, armY, 0.0f, tipY, 0.0f, tipY, armX, armY});
        }
    }
    return v;
}

void AddLines(GRL2_DRAW_LIST* list, const std::vector<float>& v, float dx, float dy) {
    GRL2_AddPoints(list, v.data(), 2, static_cast<int>(v.size() / 2), dx, dy, GRL2_MODE_LINES);
}

void Poly(GRL2_DRAW_LIST* list, std::initializer_list<float> pts, float dx, float dy, uint16_t mode) {
    GRL2_AddPoints(list, pts.begin(), 2, static_cast<int>(pts.size() / 2), dx, dy, mode);
}

bool AttitudeValid() { return G_Ahrs.validCount > 0; }

float Finite(float v, float lim) {
    // A NaN would fail both comparisons below and reach the transforms, so anything not finite
    // becomes 0 here.
    if (!std::isfinite(v)) return 0.0f;
    return v > lim ? lim : v < -lim ? -lim : v;
}

}  // namespace

void BuildAttitudeWindow() {
    const SCREEN_REGION& r = G_efisRegion;
    EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    const float cx = static_cast<float>(r.cx), cy = static_cast<float>(r.cy);
    h.attTransform = GRL2_TransRot(l, cx, cy, 0.0f);
    // Sky and ground reach down to the softkey bar, unless the engine strip
    // lies below the window: its gauges keep their black ground.
    const int32_t bottom = G_engRegion.active ? r.y1 : 460;
    const GRL2_RECT window = {static_cast<int16_t>(r.x0), static_cast<int16_t>(r.y0), static_cast<int16_t>(r.x1),
                              static_cast<int16_t>(bottom)};
    GRL2_SetClipRect(l, &window);
    if (!SVN_IsEnabled()) {
        GRL2_SetColorIndex(l, 47);
        // Sky and ground each reach 1440 pixels, or 120 degrees, from the horizon. Pitch is held
        // to 90 degrees, a shift of 1080, so their far edges stay at least 360 pixels from the
        // centre.
        GRL2_Rect(l, -100, -1200, 740, 240, GRL2_MODE_TRIFAN);
        GRL2_SetColorIndex(l, 46);
        GRL2_Rect(l, -100, 240, 740, 1680, GRL2_MODE_TRIFAN);
    }
    h.horizonColor = GRL2_SetColorIndex(l, 57);
    GRL2_PenWidth(l, 2.5f);
    Poly(l, {-100, 240, 740, 240}, 0, 0, GRL2_MODE_LINES);
    GRL2_EndColorIndex(l);
    GRL2_SetClipRect(l, nullptr);
    const GRL2_RECT region = {static_cast<int16_t>(r.x0), static_cast<int16_t>(r.y0), static_cast<int16_t>(r.x1),
                              static_cast<int16_t>(r.y1)};
    GRL2_SetClipRect(l, &region);
    const GRL2_RECT ladder = {static_cast<int16_t>(cx - 70), static_cast<int16_t>(cy - 70), static_cast<int16_t>(cx + 70),
                              static_cast<int16_t>(cy + 70)};
    // The square shows 70 / 12, about 5.8 degrees, either side of the centre. Its handle is kept
    // because DrawAttitudeWindow widens it at steep pitch.
    h.ladderClip = GRL2_SetClipRect(l, &ladder);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 1.2f);
    AddLines(l, LadderLines(), 320, 240);
    GRL2_SetColorIndex(l, kColorRed);
    GRL2_PenWidth(l, 5.5f);
    AddLines(l, ChevronLines(), 320, 240);
    GRL2_SetClipRect(l, nullptr);
    GRL2_TRSOff(l);

    h.rollPointer = GRL2_TransRot(l, cx - 320, cy - 240, 0.0f);
    GRL2_PenWidth(l, 1.0f);
    GRL2_SetColorIndex(l, kColorYellow);
    Poly(l, {0, -70, 6, -60, -6, -60}, 320, 240, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kColorBlack);
    Poly(l, {0, -70, 6, -60, -6, -60}, 320, 240, GRL2_MODE_LINE_LOOP);
    GRL2_TRSOff(l);

    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 1.0f);
    // 60 degrees right of the top to 61 left of it (angles counter-clockwise from below).
    GRL2_Arc(l, cx, cy, 72, (180.0f - 60.0f) * kPi / 180.0f, (180.0f + 61.0f) * kPi / 180.0f);
    std::vector<float> ticks;
    // Angles run from the top, so x takes the sine and y the negative cosine. Relative to the
    // centre, the right-hand 30 degree tick runs from (36, -62.4) to (39.5, -68.4), with its
    // mirror on the left.
    auto tick = [&](float deg, float r2) {
        for (float s : {-1.0f, 1.0f}) {
            const float a = s * deg * kPi / 180.0f;
            ticks.insert(ticks.end(), {cx + 72 * std::sin(a), cy - 72 * std::cos(a), cx + r2 * std::sin(a), cy - r2 * std::cos(a)});
        }
    };
    tick(10, 75);
    tick(20, 75);
    tick(30, 79);
    tick(60, 79);
    tick(45, 77);
    ticks.insert(ticks.end(), {cx - 1, cy - 72, cx - 1, cy - 83, cx + 1, cy - 72, cx + 1, cy - 83});
    AddLines(l, ticks, 0, 0);

    h.fdJump = GRL2_Jump(l, GRL2_SKIP);
    h.fdTransform = GRL2_TransRot(l, cx - 320, cy - 240, 0.0f);
    GRL2_PenWidth(l, 1.0f);
    // The upper faces, lower faces and outlines each get a closed colour of their own, so that the
    // lateral and vertical modes can colour the faces separately.
    h.fdUpperColor = GRL2_SetColorIndex(l, kColorNoMatch);
    Poly(l, {-1, 1, -73, 14, -59, 21, 1, 1, 73, 14, 59, 21}, 320, 240, GRL2_MODE_TRIANGLES);
    GRL2_EndColorIndex(l);
    h.fdLowerColor = GRL2_SetColorIndex(l, kColorNoMatch);
    Poly(l, {-73, 14, -73, 21, -59, 21, 73, 14, 73, 21, 59, 21}, 320, 240, GRL2_MODE_TRIANGLES);
    GRL2_EndColorIndex(l);
    h.fdOutlineColor = GRL2_SetColorIndex(l, kColorNoMatch);
    Poly(l, {-1, 1, -73, 14, -59, 21}, 320, 240, GRL2_MODE_LINE_LOOP);
    Poly(l, {1, 1, 73, 14, 59, 21}, 320, 240, GRL2_MODE_LINE_LOOP);
    Poly(l, {-73, 14, -73, 21, -59, 21}, 320, 240, GRL2_MODE_LINE_LOOP);
    Poly(l, {73, 14, 73, 21, 59, 21}, 320, 240, GRL2_MODE_LINE_LOOP);
    GRL2_EndColorIndex(l);
    GRL2_TRSOff(l);
    JumpEnd(l);
    // Page 9 asks the map for its own ship under the window; with no map
    // region on that page the map refuses the point and logs it.
    if (G_pageId == kPageEfisEmsUnoffered) DrawAirplane(0, static_cast<int32_t>(cx), r.y1 + 15);

    GRL2_DRAW_LIST* l2 = &G_drawList2;
    h.bankMarkJump = GRL2_Jump(l2, GRL2_SKIP);
    GRL2_PenWidth(l2, 1.5f);
    for (int k = 0; k < 2; ++k) {
        h.bankMark[k] = GRL2_TransRot(l2, cx - 320, cy - 240, 0.0f);
        GRL2_SetColorIndex(l2, kColorWhite);
        Poly(l2, {0, -73, 6, -83, -6, -83}, 320, 240, GRL2_MODE_TRIFAN);
        GRL2_SetColorIndex(l2, kColorBlack);
        Poly(l2, {0, -73, 6, -83, -6, -83}, 320, 240, GRL2_MODE_LINE_LOOP);
    }
    GRL2_TRSOff(l2);
    JumpEnd(l2);
    GRL2_SetClipRect(l2, nullptr);
}

void DrawAttitudeWindow() {
    const SCREEN_REGION& r = G_efisRegion;
    const EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    const float cx = static_cast<float>(r.cx), cy = static_cast<float>(r.cy);
    const float roll = Finite(G_FlightData.roll, 180.0f);
    const float pitch = Finite(G_FlightData.pitch, 90.0f);
    const float a = roll * kPi / 180.0f;
    const float f = kPixelsPerDegree * pitch;
    // The pitch shift runs along the rolled vertical. At pitch 5 and roll 30 degrees f is 60, so
    // the pivot moves 30 pixels in x and 52 in y.
    ChangeTransRot(l, h.attTransform, cx - 320 + f * std::sin(a), cy - 240 + f * std::cos(a), a);
    GRL2_RECT clip = {static_cast<int16_t>(cx - 70), static_cast<int16_t>(cy - 70), static_cast<int16_t>(cx + 70),
                      static_cast<int16_t>(cy + 70)};
    // Beyond 10 degrees the ladder opens to the whole region, so the chevrons, which begin at 20
    // degrees, can be seen before they would reach the small square.
    if (std::fabs(pitch) > 10.0f)
        clip = {static_cast<int16_t>(r.x0), static_cast<int16_t>(r.y0), static_cast<int16_t>(r.x1), static_cast<int16_t>(r.y1)};
    ChangeClipRect(l, h.ladderClip, clip);
    ChangeColorIndex(l, h.horizonColor, AttitudeValid() ? 57 : kColorRed);
    ChangeTransRot(l, h.rollPointer, cx - 320, cy - 240, a);

    FD_INPUTS fd;
    GetFdInputs(&fd);
    // Commands are in hundredths of a degree. With pitch 2 and a command of 500 the bars move (2 -
    // 5) x 12 = -36 pixels, upwards. Without an engaged vertical mode, or with ias at 25 or less,
    // they stay centred.
    const float o = fd.vertEngaged && fd.ias > 25 ? (pitch - static_cast<float>(fd.pitchCmd) / 100.0f) * kPixelsPerDegree : 0.0f;
    // Starting from the actual roll makes a - c zero, so the bars lie level with the aircraft
    // symbol while no lateral mode is engaged. At roll 5, with a command of 2000 and a bankMax of
    // 1500, c is 15 and the bars tilt by -10 degrees.
    float c = roll;
    if (fd.latEngaged) {
        const int32_t cmd = fd.rollCmd > fd.bankMax ? fd.bankMax : fd.rollCmd < fd.bankMin ? fd.bankMin : fd.rollCmd;
        c = static_cast<float>(cmd) / 100.0f;
    }
    if ((G_NVRam.displayOpts & 0x01) != 0) {
        ChangeSkip(l, h.fdJump, 0);
        const int32_t upper = ApLateralColor();
        ChangeColorIndex(l, h.fdUpperColor, upper);
        ChangeColorIndex(l, h.fdLowerColor, ApVerticalColor(upper));
        ChangeColorIndex(l, h.fdOutlineColor, kColorBlack);
    } else {
        ChangeSkip(l, h.fdJump, 1);
        ChangeColorIndex(l, h.fdUpperColor, kColorNoMatch);
        ChangeColorIndex(l, h.fdLowerColor, kColorNoMatch);
        ChangeColorIndex(l, h.fdOutlineColor, kColorNoMatch);
    }
    ChangeTransRot(l, h.fdTransform, cx - 320 + o * std::sin(a), cy - 240 + o * std::cos(a), a - c * kPi / 180.0f);
    DrawApAnnunciator();
    // This adds to offsetY, so the value has to be set afresh before each call or the pitch shift
    // piles up.
    G_fpm.offsetY += f;

    const AIR_DATA& ad = G_AirData;
    if (ad.tas > 250 && ad.tas <= 3989 && ad.oatValid != 0 && ad.validCount > 0) {
        // tas is in tenths: 1234 becomes 123 and picks that table entry. Speeds outside 80 to 250
        // use the nearest end, which keeps the index in that range. The table holds tenths of a
        // degree, hence the 1800 in the conversion.
        int32_t v = static_cast<int32_t>(std::lround(ad.tas * 0.1));
        v = v < 80 ? 80 : v > 250 ? 250 : v;
        const float b = static_cast<float>(G_stdRateBank[v]) * kPi / 1800.0f;
        ChangeSkip(&G_drawList2, h.bankMarkJump, 0);
        ChangeTransRot(&G_drawList2, h.bankMark[0], cx - 320, cy - 240, b);
        ChangeTransRot(&G_drawList2, h.bankMark[1], cx - 320, cy - 240, -b);
    } else {
        ChangeSkip(&G_drawList2, h.bankMarkJump, 1);
    }
}

void DrawAircraftSymbol() {
    const SCREEN_REGION& r = G_efisRegion;
    GRL2_DRAW_LIST* l = &G_drawList3;
    const float cx = static_cast<float>(r.cx), cy = static_cast<float>(r.cy);
    const bool bars = r.variant == kRegionFull;
    const float barX[2] = {static_cast<float>(r.x0 + 165), static_cast<float>(r.x1 - 165)};
    GRL2_PenWidth(l, 1.0f);
    GRL2_SetColorIndex(l, kColorWhite);
    Poly(l, {0, 1, 55, 21, 33, 21, 0, 1, -55, 21, -33, 21}, cx, cy, GRL2_MODE_TRIANGLES);
    if (bars)
        for (float x : barX) Poly(l, {-25, 0, -21, -4, 21, -4, 25, 0, 21, 4, -21, 4}, x, cy, GRL2_MODE_TRIFAN);
    // The grey covers only part of the white: the inner strip of each wing and the lower half of
    // each bar. The order white, grey, outline must stay.
    GRL2_SetColorIndex(l, kColorGrey);
    Poly(l, {0, 1, 43, 21, 32, 21, 0, 1, -43, 21, -32, 21}, cx, cy, GRL2_MODE_TRIANGLES);
    if (bars)
        for (float x : barX) Poly(l, {25, 0, 21, 4, -21, 4, -25, 0}, x, cy, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 52);
    Poly(l, {0, 1, 55, 21, 33, 21, 0, 1, -33, 21, -55, 21}, cx, cy, GRL2_MODE_LINE_LOOP);
    if (bars)
        for (float x : barX) Poly(l, {-25, 0, -21, -4, 21, -4, 25, 0, 21, 4, -21, 4}, x, cy, GRL2_MODE_LINE_LOOP);
}

void BuildAttitudeDial(float cx, float cy, float r) {
    if (G_modules[MOD_AHRS].hwMode == OFFLINE) return;
    G_attDial = {cx, cy, r};
    GRL2_DRAW_LIST* l = &G_drawList;
    GRL2_PenWidth(l, 1.0f);
    GRL2_SetColorIndex(l, G_efisRegion.active && SVN_IsEnabled() ? 52 : 21);
    GRL2_Circle(l, cx, cy, r, GRL2_MODE_TRIFAN);
    G_efisHandles.attDialCross = GRL2_Jump(l, GRL2_SKIP);
    GRL2_SetColorIndex(l, kColorRed);
    GRL2_PenWidth(l, 3.0f);
    Poly(l, {cx - r, cy - r, cx + r, cy + r, cx - r, cy + r, cx + r, cy - r}, 0, 0, GRL2_MODE_LINES);
    GRL2_PenWidth(l, 1.0f);
    JumpEnd(l);
}

void DrawAttitudeDial() {
    if (G_modules[MOD_AHRS].hwMode == OFFLINE) return;
    const float cx = G_attDial.cx, cy = G_attDial.cy, r = G_attDial.r;
    if (r <= 0.0f) return;
    GRL2_DRAW_LIST* l = &G_drawList3;
    // One degree is a sixtieth of the radius, so the 30 degree limit below moves the horizon by
    // half a radius. With r = 120 a degree is 2 pixels.
    const float hp = 0.01667f * r;
    const float a = Finite(G_FlightData.roll, 180.0f) * kPi / 180.0f;
    const float pitch = Finite(G_FlightData.pitch, 90.0f);
    GRL2_TransRot(l, cx - 320, cy - 240, a);
    // Nose up gives a negative d and a horizon below the centre. With r = 120 and pitch 10, d is
    // -20, the horizon stands at y = 260, half is 118.3 and phi about 80 degrees, so the ground
    // fills about 161 degrees and the sky the rest.
    const float d = (pitch > 30 ? -30 : pitch < -30 ? 30 : -pitch) * hp;
    // Sky above the chord at y = -d, ground below it (around 320, 240).
    const float half = std::sqrt(std::fmax(r * r - d * d, 0.0f));
    const float phi = std::atan2(half, -d);  // angle from straight down to the chord's ends
    GRL2_SetColorIndex(l, 68);
    GRL2_Hemisphere(l, 320, 240, r, phi, 2 * kPi - phi, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 67);
    GRL2_Hemisphere(l, 320, 240, r, -phi, phi, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 1.0f);
    std::vector<float> v = {320 - 0.8f * half, 240 - d, 320 + 0.8f * half, 240 - d};
    for (int p : {-20, -15, -10, -5, 5, 10, 15, 20}) {
        const float w = std::abs(p) == 20 ? 0.3f * r : std::abs(p) == 10 ? 0.2f * r : 0.1f * r;
        const float y = 240 - d - static_cast<float>(p) * hp;
        if (std::fabs(y - 240) < r) v.insert(v.end(), {320 - w, y, 320 + w, y});
    }
    // The factors of 0.4 r cancel, so the two slanted ground lines end 30 degrees of pitch, or
    // half a radius, below the horizon.
    const float slope = 30 * hp / (0.4f * r);
    for (float s : {-1.0f, 1.0f})
        v.insert(v.end(), {320 + s * 0.15f * r, 240 - d, 320 + s * 0.55f * r, 240 - d + 0.4f * r * slope});
    AddLines(l, v, 0, 0);
    GRL2_TransRot(l, cx - 320, cy - 240, a);
    GRL2_SetColorIndex(l, 68);
    // The ring is painted over the sky and ground in their own colours, and it turns with roll but
    // does not shift with pitch.
    GRL2_WideArc(l, 320, 240, 0.9f * r, 0.2f * r, kPi / 2, 3 * kPi / 2, GRL2_MODE_TRISTRIP);
    GRL2_SetColorIndex(l, 67);
    GRL2_WideArc(l, 320, 240, 0.9f * r, 0.2f * r, -kPi / 2, kPi / 2, GRL2_MODE_TRISTRIP);
    GRL2_SetColorIndex(l, 50);
    GRL2_PenWidth(l, 2.0f);
    GRL2_Circle(l, 320, 240, 0.8f * r, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 1.0f);
    // Start, step and count give ticks at -20 to 20 by tens, at -45 and 45, and longer ones at -90
    // to 90 by thirties. The long one at 0 covers the short one.
    GRL2_Ticks(l, 320, 240, 0.8f * r, 0.9f * r, -20, 10, 5);
    GRL2_Ticks(l, 320, 240, 0.8f * r, 0.9f * r, -45, 90, 2);
    GRL2_Ticks(l, 320, 240, 0.8f * r, r, -90, 30, 7);
    Poly(l, {320, 240 - 0.8f * r, 320 + 0.1f * r, 240 - 0.99f * r, 320 - 0.1f * r, 240 - 0.99f * r}, 0, 0, GRL2_MODE_TRIFAN);
    // What follows does not roll. The triangle outlined below meets the rolling one tip to tip at
    // 0.8 r when roll is zero.
    GRL2_TRSOff(l);
    GRL2_SetColorIndex(l, 69);
    GRL2_Rect(l, cx - 0.7f * r, cy - 0.02f * r, cx - 0.2f * r, cy + 0.02f * r, GRL2_MODE_TRIFAN);
    GRL2_Rect(l, cx + 0.2f * r, cy - 0.02f * r, cx + 0.7f * r, cy + 0.02f * r, GRL2_MODE_TRIFAN);
    GRL2_Circle(l, cx, cy, 0.04f * r, GRL2_MODE_TRIFAN);
    GRL2_PenWidth(l, 2.0f);
    Poly(l, {cx, cy - 0.8f * r, cx - 0.1f * r, cy - 0.6f * r, cx + 0.1f * r, cy - 0.6f * r}, 0, 0, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(l, G_efisRegion.active && SVN_IsEnabled() ? 52 : kColorGrey);
    GRL2_Circle(l, cx, cy, r, GRL2_MODE_LINE_LOOP);
    GRL2_PenWidth(l, 1.0f);
    ChangeSkip(&G_drawList, G_efisHandles.attDialCross, AttitudeValid() ? 1 : 0);
}
