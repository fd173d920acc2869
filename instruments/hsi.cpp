// The heading dial of the round-gauge screen: the directional gyro (a heading
// rose with a fixed aircraft and lubber line) when no course or bearing source
// is selected, otherwise the horizontal situation indicator (rose in a bezel,
// course pointer with deviation bar and dots, TO/FROM, vertical pointers,
// bearing pointer, heading bug, track pointer and the source texts). Each form
// is built once per layout and turned every frame through G_efisHandles.
#include <cmath>
#include <cstdio>

#include "attitude/ahrs_drivers.h"
#include "core/netlink.h"
#include "devices/navdata.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "grl2/texture.h"
#include "instruments/efis.h"
#include "instruments/efis_draw.h"
#include "instruments/navinst_util.h"
#include "devices/navsource.h"
#include "records/flightdata.h"
#include "records/synvision.h"
#include "ui/screen.h"

// Either builder stores the full radius R here, and both draw functions place their parts from it,
// so a build has to come before the first draw.
DG_DIAL G_dgDial;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kRad = static_cast<float>(kPi / 180.0);
constexpr int kOrangeRed = 69, kMagenta = 17, kShade = 52, kDarkGrey = 21;

// The rose turns with the magnetic heading, as the courses and bearings it
// shows are magnetic. Any value of the snapshot is folded into 0..360.
float Heading() { return std::fmod(navinst::Finite(G_FlightData.headingMag, 1e6f), 360.0f); }

bool AhrsOffline() { return G_modules[MOD_AHRS].hwMode == OFFLINE; }
bool Translucent() { return G_efisRegion.active != 0 && SVN_IsEnabled() != 0; }
// With synthetic vision on in an active EFIS region, the face changes from dark grey to the shade
// colour.
int FaceColor() { return Translucent() ? kShade : kDarkGrey; }
int OutlineColor() { return Translucent() ? kShade : kColorGrey; }

// The point at radius q and angle a (degrees, counter-clockwise) from the top of (cx, cy).
void At(float cx, float cy, float q, float a, float* x, float* y) {
    *x = cx - q * std::sin(a * kRad);
    *y = cy - q * std::cos(a * kRad);
}

// Fills one slot of a shared set; text longer than the slot is cut and still terminated.
// DialLabels reads slots 0 to n - 1, so a filling must be drawn before the next one overwrites it.
void Label(int slot, const char* text) {
    int size = 0;
    char* p = GRL2_GetDialLabels(slot, &size);
    std::snprintf(p, static_cast<size_t>(size), "%s", text);
}

// The first n dial labels at (start - i step) degrees counter-clockwise from
// the top on radius q, white, centred both ways on a tall line.
void DialLabels(float size, int n, float cx, float cy, float q, float start, float step) {
    // Only the positions go round the dial; no angle is passed with the text. A negative angle
    // lies clockwise of the top.
    for (int i = 0; i < n; ++i) {
        float x = 0, y = 0;
        At(cx, cy, q, start - static_cast<float>(i) * step, &x, &y);
        navinst::Text(kColorWhite, size, DT_TALL | DT_INERT_080 | DT_VCENTER | DT_CENTER, x, y, "%s",
                      GRL2_GetDialLabels(i, nullptr));
    }
}

// Label i sits at H - 90i or H - 30i degrees: at heading 90 the E, i = 1, comes to 0, the top. The
// cardinals are drawn from slots 0 to 3 before the numbers refill them, and the empty numbers
// leave the cardinal places free.
void RoseLabels(float cx, float cy, float q, float H, float big, float small) {
    static const char* const kCardinal[4] = {"N", "E", "S", "W"};
    static const char* const kNumbers[12] = {"", "03", "06", "", "12", "15", "", "21", "24", "", "30", "33"};
    for (int i = 0; i < 4; ++i) Label(i, kCardinal[i]);
    DialLabels(big, 4, cx, cy, q, H, 90);
    for (int i = 0; i < 12; ++i) Label(i, kNumbers[i]);
    DialLabels(small, 12, cx, cy, q, H, 30);
}

// Symbols go through the current font list with the symbol atlas bound.
class SymbolScope {
public:
    // This changes the texture of whichever font list is current, so the scope must open and close
    // while the same FontScope lives. The destructor binds the font atlas again; without that,
    // later texts would be taken from the symbol atlas.
    SymbolScope() { GRL2_ChangeTextureText(G_curFontList, G_symbolTex.glName); }
    ~SymbolScope() { GRL2_ChangeTextureText(G_curFontList, G_fontTex.glName); }
    SymbolScope(const SymbolScope&) = delete;
    SymbolScope& operator=(const SymbolScope&) = delete;
};

using efis::FontScope;

int RedCross(GRL2_DRAW_LIST* l, float cx, float cy, float h) { return efis::RedCross(l, cx, cy, h, false); }

// ---- HSI shapes, in units of the rose radius ----

const float kCourse[17][2] = {{-0.035f, -0.75f}, {-0.1f, -0.75f}, {0, -0.99f},      {0.1f, -0.75f},
                              {0.035f, -0.75f},  {0.035f, -0.5f}, {-0.035f, -0.5f}, {-0.035f, -0.75f},
                              {-0.035f, -0.5f},  {0.035f, -0.5f}, {0.035f, 0.5f},   {-0.035f, 0.5f},
                              {0, 0.8f},         {-0.035f, 0.7f}, {-0.035f, 0.5f},  {0.035f, 0.5f},
                              {0.035f, 0.7f}};
// Negative y points up. Both flags turn with the course pointer, the tip of TO towards its head
// and the tip of FROM towards its tail.
const float kTo[] = {0, -0.6f, -0.1f, -0.4f, 0.1f, -0.4f};
const float kFrom[] = {0, 0.6f, -0.1f, 0.4f, 0.1f, 0.4f};
const float kVertRight[] = {1.1f, -0.01f, 1.25f, -0.1f, 1.25f, 0.1f, 1.1f, 0.01f};
const float kVertLeft[] = {-1.1f, -0.01f, -1.25f, -0.1f, -1.25f, 0.1f, -1.1f, 0.01f};
const float kTrack[] = {0, -1.0f, 0.06f, -1.095f, -0.06f, -1.095f};
// The tip stands just outside the rose at 1.01, and the base at 1.25 reaches the full dial radius.
const float kLubber[] = {0, -1.01f, -0.1f, -1.25f, 0.1f, -1.25f};
const float kAircraft[] = {-0.01f, -0.01f, -0.01f, -0.1f, 0.01f, -0.1f, 0.01f, -0.01f, 0.2f, -0.01f, 0.2f, 0.01f,
                           0.01f,  0.01f,  0.01f,  0.3f,  -0.01f, 0.3f, -0.01f, 0.01f, -0.2f, 0.01f, -0.2f, -0.01f};
const float kTail[] = {-0.075f, 0.23f, 0.075f, 0.23f, 0.075f, 0.24f, -0.075f, 0.24f};
// One quarter of the bezel, in units of the dial radius, from the bottom to the right.
const float kBezelQuarter[15][2] = {{0, 1.0f},      {0.18f, 0.99f}, {0.29f, 0.98f}, {0.47f, 0.95f}, {0.65f, 0.91f},
                                    {0.73f, 0.88f}, {0.79f, 0.85f}, {0.84f, 0.81f}, {0.89f, 0.76f}, {0.92f, 0.71f},
                                    {0.94f, 0.63f}, {0.97f, 0.53f}, {0.99f, 0.42f}, {1.01f, 0.22f}, {1.02f, 0}};

// Course-pointer points first..last, x stretched by sx, scaled by r, offset (dx, dy).
void CoursePart(GRL2_DRAW_LIST* l, int first, int last, float sx, float r, float dx, float dy, uint16_t mode) {
    // There is room for the 17 points of kCourse, so first and last, both included, must stay
    // within 0..16. Points 0 to 6 outline the head with its stub, 8 to 11 the middle piece that
    // serves as deviation bar, and 12 to 16 the tail.
    float v[2 * 17];
    int n = 0;
    for (int i = first; i <= last; ++i, ++n) {
        v[2 * n] = kCourse[i][0] * sx * r;
        v[2 * n + 1] = kCourse[i][1] * r;
    }
    GRL2_AddPoints(l, v, 2, n, dx, dy, mode);
}

// The closed bezel outline of 56 points, bottom, right, top, left.
void Bezel(float* out) {
    // The quarter is mirrored round the dial and the points where two quarters meet are written
    // once: 15 + 14 + 14 + 13 = 56, so out needs room for 112 floats.
    int n = 0;
    auto put = [&](float x, float y) {
        out[2 * n] = x;
        out[2 * n + 1] = y;
        ++n;
    };
    for (int k = 0; k <= 14; ++k) put(kBezelQuarter[k][0], kBezelQuarter[k][1]);
    for (int k = 13; k >= 0; --k) put(kBezelQuarter[k][0], -kBezelQuarter[k][1]);
    for (int k = 1; k <= 14; ++k) put(-kBezelQuarter[k][0], -kBezelQuarter[k][1]);
    for (int k = 13; k >= 1; --k) put(-kBezelQuarter[k][0], kBezelQuarter[k][1]);
}

}  // namespace

// ---- directional gyro ----

void BuildDgDial(float cx, float cy, float R) {
    // Returns before headingDial is set, so an offline AHRS does not mark the gyro as built.
    if (AhrsOffline()) return;
    EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    G_dgDial = {cx, cy, R};
    h.headingDial = 1;
    GRL2_PenWidth(l, 1);
    GRL2_SetColorIndex(l, FaceColor());
    GRL2_Circle(l, cx, cy, R, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 2);
    // Inside the transform the centre is (320, 240), which the offsets carry to the dial's place.
    // Only the ticks lie within it: face and outline look the same at every angle, and the labels
    // are written anew on each draw.
    h.dgRose = GRL2_TransRot(l, cx - 320, cy - 240, 0);
    GRL2_Ticks(l, 320, 240, 0.8f * R, R, 0, 30, 12);
    GRL2_PenWidth(l, 1);
    GRL2_Ticks(l, 320, 240, 0.85f * R, R, 0, 10, 36);
    GRL2_TRSOff(l);
    GRL2_SetColorIndex(l, OutlineColor());
    GRL2_PenWidth(l, 2);
    GRL2_Circle(l, cx, cy, R, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 1);
    h.dgCross = RedCross(l, cx, cy, R);
}

void DrawDgDial() {
    if (AhrsOffline()) return;
    const EFIS_HANDLES& h = G_efisHandles;
    const float cx = G_dgDial.cx, cy = G_dgDial.cy, R = G_dgDial.r;
    const float H = Heading();
    FontScope font;
    RoseLabels(cx, cy, 0.7f * R, H, 20, 13);
    // A positive angle turns the rose counter-clockwise, the same sense as in At, so ticks and
    // labels stay together.
    if (h.dgRose > 0) ChangeTransRot(&G_drawList, h.dgRose, cx - 320, cy - 240, H * kRad);
    {
        SymbolScope symbols;
        GRL2_AddSymbol(&G_symbols, G_curFontList, 18, cx, cy, 0.35f);
    }
    // The lubber line needs no handle: it is appended on each call and stays fixed from half the
    // radius to the rim, whatever the heading.
    GRL2_DRAW_LIST* l3 = &G_drawList3;
    GRL2_SetColorIndex(l3, kOrangeRed);
    GRL2_PenWidth(l3, 3);
    efis::Poly(l3, {cx, cy - 0.5f * R, cx, cy - R}, 0, 0, GRL2_MODE_LINES);
    GRL2_PenWidth(l3, 1);
    GRL2_SetColorIndex(l3, kColorWhite);
    navinst::ShowGroup(&G_drawList, h.dgCross, G_Ahrs.validCount <= 0);
}

// ---- horizontal situation indicator ----

void BuildHsiDial(float cx, float cy, float R) {
    EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    // The rose takes 0.8 of the dial, and 1.25 r is the full radius again: R = 100 gives r = 80.
    // The ring left over holds the lubber, the fixed marks and the course and bug texts.
    const float r = 0.8f * R;
    G_dgDial = {cx, cy, R};
    h.headingDial = 2;
    // bezel
    float bezel[2 * 56];
    Bezel(bezel);
    GRL2_PenWidth(l, 2);
    GRL2_SetColorIndex(l, FaceColor());
    efis::PolyScaled(l, bezel, 56, R, cx, cy, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, OutlineColor());
    efis::PolyScaled(l, bezel, 56, R, cx, cy, GRL2_MODE_LINE_LOOP);
    // rose
    h.hsiRose = GRL2_TransRot(l, cx - 320, cy - 240, 0);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 2);
    // The three passes go from coarse to fine. Finer ticks also fall on the coarser ones, which
    // are longer and wider and so still stand out.
    GRL2_Ticks(l, 320, 240, 0.8f * r, r, 0, 30, 12);
    GRL2_PenWidth(l, 1);
    GRL2_Ticks(l, 320, 240, 0.85f * r, r, 0, 10, 36);
    GRL2_PenWidth(l, 0.8f);
    GRL2_Ticks(l, 320, 240, 0.9f * r, r, 0, 5, 72);
    GRL2_TRSOff(l);
    // fixed marks every 45 degrees but the top, and the rose's outline
    GRL2_PenWidth(l, 2);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_Ticks(l, cx, cy, 1.05f * r, 1.25f * r, 45, 45, 7);
    GRL2_SetColorIndex(l, OutlineColor());
    GRL2_Circle(l, cx, cy, r, GRL2_MODE_LINE_LOOP);
    // lubber
    GRL2_PenWidth(l, 1);
    GRL2_SetColorIndex(l, kColorWhite);
    efis::PolyScaled(l, kLubber, 3, r, cx, cy, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kShade);
    efis::PolyScaled(l, kLubber, 3, r, cx, cy, GRL2_MODE_LINE_LOOP);
    // bearing pointer: a yellow outline wider than the course pointer
    h.hsiBrg = GRL2_TransRot(l, cx - 320, cy - 240, 0);
    // This pointer is built before the course pointer and so lies under it; being 1.2 times as
    // wide, its outline still shows when both point the same way.
    h.hsiBrgJump = GRL2_Jump(l, 0);
    GRL2_SetColorIndex(l, kColorYellow);
    GRL2_PenWidth(l, 2);
    CoursePart(l, 0, 6, 1.2f, r, 320, 240, GRL2_MODE_LINE_LOOP);
    CoursePart(l, 12, 16, 1.2f, r, 320, 240, GRL2_MODE_LINE_LOOP);
    JumpEnd(l);
    GRL2_TRSOff(l);
    // course pointer with the deviation dots
    h.hsiCrs = GRL2_TransRot(l, cx - 320, cy - 240, 0);
    GRL2_PenWidth(l, 1);
    GRL2_SetColorIndex(l, kColorWhite);
    {
        // Ten dots of three strokes, each stroke two points, make 60 points or 120 floats. The
        // dots stand 0.1 r apart out to 0.5 r, which the factor 0.005 r in DrawHsiDial makes a
        // deviation of 100.
        float dots[10 * 12];
        int n = 0;
        for (float x0 : {-0.5f, -0.4f, -0.3f, -0.2f, -0.1f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f}) {
            const float seg[12] = {x0 - 0.01f, -0.01f, x0 - 0.01f, 0.01f, x0, -0.05f, x0, 0.05f,
                                   x0 + 0.01f, -0.01f, x0 + 0.01f, 0.01f};
            for (float v : seg) dots[n++] = v;
        }
        efis::PolyScaled(l, dots, 60, r, 320, 240, GRL2_MODE_LINES);
    }
    // Only the fill follows the source's colour through this handle; the outline keeps the shade
    // colour.
    h.hsiCrsColor = GRL2_SetColorIndex(l, kMagenta);
    // Points 8 to 11 are left out here: the middle of the pointer is the deviation bar, which has
    // its own transform below so that it can slide sideways.
    CoursePart(l, 0, 3, 1, r, 320, 240, GRL2_MODE_TRIFAN);
    CoursePart(l, 4, 7, 1, r, 320, 240, GRL2_MODE_TRIFAN);
    CoursePart(l, 12, 16, 1, r, 320, 240, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kShade);
    CoursePart(l, 0, 6, 1, r, 320, 240, GRL2_MODE_LINE_LOOP);
    CoursePart(l, 12, 16, 1, r, 320, 240, GRL2_MODE_LINE_LOOP);
    GRL2_EndColorIndex(l);
    GRL2_TRSOff(l);
    // deviation bar
    h.hsiBar = GRL2_TransRot(l, cx - 320, cy - 240, 0);
    h.hsiBarJump = GRL2_Jump(l, 0);
    h.hsiBarColor = GRL2_SetColorIndex(l, kMagenta);
    CoursePart(l, 8, 11, 1, r, 320, 240, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kShade);
    CoursePart(l, 8, 11, 1, r, 320, 240, GRL2_MODE_LINE_LOOP);
    GRL2_EndColorIndex(l);
    JumpEnd(l);
    GRL2_TRSOff(l);
    // TO and FROM flags
    auto flag = [&](const float* tri, int* transform, int* jump) {
        *transform = GRL2_TransRot(l, cx - 320, cy - 240, 0);
        *jump = GRL2_Jump(l, 0);
        GRL2_SetColorIndex(l, kColorWhite);
        efis::PolyScaled(l, tri, 3, r, 320, 240, GRL2_MODE_TRIFAN);
        GRL2_SetColorIndex(l, kShade);
        efis::PolyScaled(l, tri, 3, r, 320, 240, GRL2_MODE_LINE_LOOP);
        JumpEnd(l);
        GRL2_TRSOff(l);
    };
    // Each flag has its own transform and jump group, and both groups start hidden until a draw
    // shows one of them.
    flag(kTo, &h.hsiTo, &h.hsiToJump);
    flag(kFrom, &h.hsiFrom, &h.hsiFromJump);
    // vertical scale marks
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_PenWidth(l, 1);
    {
        // Eight marks of six points make 96 floats. They stand on both sides at 0.25 r and 0.5 r
        // from the middle, which are vertical deviations of 50 and 100.
        float marks[8 * 12];
        int n = 0;
        for (float x0 : {1.1f, -1.1f})
            for (float y0 : {-0.5f, -0.25f, 0.25f, 0.5f}) {
                const float seg[12] = {x0 - 0.01f, y0 - 0.01f, x0 + 0.01f, y0 - 0.01f, x0 - 0.05f, y0,
                                       x0 + 0.05f, y0,          x0 - 0.01f, y0 + 0.01f, x0 + 0.01f, y0 + 0.01f};
                for (float v : seg) marks[n++] = v;
            }
        efis::PolyScaled(l, marks, 48, r, cx, cy, GRL2_MODE_LINES);
    }
    // vertical guidance: flags on two squares and the pointers
    h.hsiVertJump = GRL2_Jump(l, 0);
    // One jump group covers the two squares and both pointers, so vertical guidance comes and goes
    // as a whole. The squares sit 55 degrees to either side of the top, where DrawHsiDial writes
    // the vertical label.
    h.hsiVertFlagColor = GRL2_SetColorIndex(l, kColorRed);
    for (float a : {55.0f, -55.0f}) {
        float x = 0, y = 0;
        At(cx, cy, 1.3f * r, a, &x, &y);
        GRL2_Rect(l, x - 0.1f * r, y - 0.1f * r, x + 0.1f * r, y + 0.1f * r, GRL2_MODE_TRIFAN);
    }
    GRL2_EndColorIndex(l);
    h.hsiVertPtr = GRL2_Translate(l, cx, cy);
    h.hsiVertColor = GRL2_SetColorIndex(l, kMagenta);
    // Unlike the turning parts, the pointers are built round (0, 0), so their translation is the
    // absolute place and not an offset from (320, 240).
    efis::PolyScaled(l, kVertRight, 4, r, 0, 0, GRL2_MODE_TRIFAN);
    efis::PolyScaled(l, kVertLeft, 4, r, 0, 0, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kShade);
    efis::PolyScaled(l, kVertRight, 4, r, 0, 0, GRL2_MODE_LINE_LOOP);
    efis::PolyScaled(l, kVertLeft, 4, r, 0, 0, GRL2_MODE_LINE_LOOP);
    GRL2_EndColorIndex(l);
    GRL2_TRSOff(l);
    JumpEnd(l);
    // ground-track pointer
    h.hsiTrack = GRL2_TransRot(l, cx - 320, cy - 240, 0);
    GRL2_SetColorIndex(l, kMagenta);
    efis::PolyScaled(l, kTrack, 3, r, 320, 240, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kColorBlack);
    efis::PolyScaled(l, kTrack, 3, r, 320, 240, GRL2_MODE_LINE_LOOP);
    GRL2_TRSOff(l);
    // fixed aircraft, above the pointers
    GRL2_DRAW_LIST* l2 = &G_drawList2;
    GRL2_SetColorIndex(l2, kOrangeRed);
    efis::PolyScaled(l2, kAircraft, 12, r, cx, cy, GRL2_MODE_TRIFAN);
    efis::PolyScaled(l2, kTail, 4, r, cx, cy, GRL2_MODE_TRIFAN);
    // Colour and pen of G_drawList2 are set back for whatever is appended to it next.
    GRL2_SetColorIndex(l2, kColorWhite);
    GRL2_PenWidth(l2, 1);
    h.hsiCross = RedCross(l, cx, cy, 1.25f * r);
}

void DrawHsiDial() {
    const EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList;
    // Repeats the builder's factor of 0.8; with another one, texts and symbols would no longer fit
    // the built rose.
    const float cx = G_dgDial.cx, cy = G_dgDial.cy, r = 0.8f * G_dgDial.r;
    const float H = Heading();
    const float C = std::fmod(navinst::Finite(GetCdiCourse(), 1e6f), 360.0f);
    const int32_t color = GetCdiColor();
    const int32_t kind = GetCdiSourceKind();
    const bool bugOn = (G_Nav.flags & 0x10) != 0;
    const float bug = static_cast<float>(G_Nav.hdgBug % 360);
    FontScope font;
    RoseLabels(cx, cy, 0.7f * r, H, 18, 11);
    // symbols
    {
        SymbolScope symbols;
        float p1x = 0, p1y = 0, p2x = 0, p2y = 0;
        At(cx, cy, 1.3f * r, 38, &p1x, &p1y);
        At(cx, cy, 1.3f * r, -38, &p2x, &p2y);
        // The arrow symbol is chosen to match the course pointer's colour: 30 for magenta, 31 for
        // green and 29 for the rest.
        const int arrow = color == kMagenta ? 30 : color == kColorGreen ? 31 : 29;
        GRL2_AddSymbol(&G_symbols, G_curFontList, arrow, p1x, p1y, 1);
        GRL2_AddSymbol(&G_symbols, G_curFontList, arrow, cx - 16 - 1.25f * r, cy + r, 1);
        if (bugOn) {
            GRL2_AddSymbol(&G_symbols, G_curFontList, 28, p2x, p2y, 0.5f);
            float bx = 0, by = 0;
            // Heading 90 and bug 120 give -30, which is 30 degrees to the right of the top. The
            // symbol itself is turned by the same angle.
            At(cx, cy, 1.05f * r, H - bug, &bx, &by);
            GRL2_AddTextRotated(&G_symbols, G_curFontList, 28, bx, by, 0.8f, (H - bug) * kRad);
        }
        float bx = 0, by = 0;
        // Counted counter-clockwise, 218 degrees is 38 past the bottom: the lower right, near the
        // bearing text.
        At(cx, cy, 1.3f * r, 218, &bx, &by);
        GRL2_AddSymbol(&G_symbols, G_curFontList, 32, bx, by, 1);
        GRL2_AddSymbol(&G_symbols, G_curFontList, 32, cx + 15 + 1.3f * r, cy - 10 + 1.15f * r, 1);
    }
    // course and bug above, distance or frequency and bearing below
    char text[32];
    FormatCdiCourse(text, sizeof text);
    Label(0, text);
    if (bugOn) {
        FormatHdgBug(text, sizeof text);
        Label(1, text);
    }
    // Slot 0 goes to 25 degrees and slot 1 to 25 - 50 = -25. Without a bug only one label is
    // drawn, so whatever slot 1 still holds does not appear.
    DialLabels(14, bugOn ? 2 : 1, cx, cy, 1.2f * r, 25, 50);
    if (kind == kSrcKindGps || kind == kSrcKindNav) {
        // Slot 0 serves twice here: the caption is drawn first, and then the slot takes the
        // distance or frequency for the larger labels below.
        Label(0, kind == kSrcKindGps ? "DTW" : "FRQ");
        DialLabels(8.5f, 1, cx, cy, 1.15f * r, 142, 0);
        if (kind == kSrcKindGps) FormatWptDistance(text, sizeof text);
        else FormatNavFreq(text, sizeof text);
        Label(0, text);
    }
    FormatBrgBearing(text, sizeof text);
    Label(1, text);
    // The bearing in slot 1 lands at 155 - 310 = -155 degrees, the lower right.
    DialLabels(13, 2, cx, cy, 1.175f * r, 155, 310);
    if (kind == kSrcKindGps) {
        const float scale = GetCdiApproachText(text, sizeof text);
        Label(1, text);
        char s[24];
        std::snprintf(s, sizeof s, "%0.2f", static_cast<double>(navinst::Finite(scale, 1e6f)));
        Label(0, s);
        // Being based on H - C, the two texts go round with the course pointer and stand on either
        // side of its tail, 135 and 225 degrees clockwise from its head.
        DialLabels(11, 2, cx, cy, 0.4f * r, H - C - 135, 90);
    }
    // rose and pointers
    ChangeTransRot(l, h.hsiRose, cx - 320, cy - 240, H * kRad);
    navinst::ShowGroup(l, h.hsiBrgJump, BrgValid() != 0);
    const float brg = std::fmod(navinst::Finite(GetBrgBearing(), 1e6f), 360.0f);
    ChangeTransRot(l, h.hsiBrg, cx - 320, cy - 240, (H - brg) * kRad);
    if (CdiVertPresent() != 0) {
        navinst::ShowGroup(l, h.hsiVertJump, true);
        ChangeColorIndex(l, h.hsiVertColor, color);
        // A positive deviation moves the pointers down: 100 with r = 80 gives 40 px, the outer
        // mark at 0.5 r.
        ChangeTranslate(l, h.hsiVertPtr, cx, cy + 0.005f * r * navinst::Finite(GetCdiVertDev(), 1000));
        // The squares are red only while the vertical guidance is invalid; the label is written
        // over them in either case.
        ChangeColorIndex(l, h.hsiVertFlagColor, CdiVertValid() != 0 ? kColorNoMatch : kColorRed);
        GetCdiVertLabel(text, sizeof text);
        Label(0, text);
        Label(1, text);
        DialLabels(10, 2, cx, cy, 1.3f * r, 55, 110);
    } else {
        navinst::ShowGroup(l, h.hsiVertJump, false);
    }
    // Course 120 at heading 90 gives -30 degrees, so the pointer's head stands 30 degrees to the
    // right of the top.
    const float a = (H - C) * kRad;
    ChangeTransRot(l, h.hsiCrs, cx - 320, cy - 240, a);
    ChangeColorIndex(l, h.hsiCrsColor, color);
    const bool lateral = CdiLatValid() != 0;
    navinst::ShowGroup(l, h.hsiBarJump, lateral);
    ChangeColorIndex(l, h.hsiBarColor, lateral ? color : kColorNoMatch);
    float bx = 0, by = 0;
    // The bar's centre moves at right angles to the course, to its right for a positive deviation:
    // 40 with r = 80 is 16 px, the second dot. The bar keeps the pointer's angle and so stays
    // parallel to it.
    At(cx, cy, 0.005f * r * navinst::Finite(GetCdiLatDev(), 1000), H - C - 90, &bx, &by);
    ChangeTransRot(l, h.hsiBar, bx - 320, by - 240, a);
    // FROM counts only when TO is off, so the two flags never show together. A hidden flag keeps
    // its old transform, which is set again in the frame that shows it.
    const bool to = CdiToFlag() != 0, from = !to && CdiFromFlag() != 0;
    navinst::ShowGroup(l, h.hsiToJump, to);
    navinst::ShowGroup(l, h.hsiFromJump, from);
    if (to) ChangeTransRot(l, h.hsiTo, cx - 320, cy - 240, a);
    if (from) ChangeTransRot(l, h.hsiFrom, cx - 320, cy - 240, a);
    // a selected source without lateral guidance
    if (kind != kSrcKindNone && !lateral) {
        GRL2_DRAW_LIST* l3 = &G_drawList3;
        GRL2_SetColorIndex(l3, kColorRed);
        GRL2_PenWidth(l3, 1);
        GRL2_Rect(l3, cx - 0.2f * r, cy - 0.5f * r, cx + 0.22f * r, cy - 0.3f * r, GRL2_MODE_TRIFAN);
        // No source was ruled out above, so each remaining kind other than GPS reads NAV.
        navinst::Text(kColorWhite, 13, DT_TEXT_CENTER, cx, cy - 0.5f * r + 1, "%s", kind == kSrcKindGps ? "GPS" : "NAV");
        GRL2_SetColorIndex(l3, kColorWhite);
    }
    // source captions
    constexpr uint32_t kCaption = DT_INERT_080 | DT_VCENTER | DT_CENTER;
    navinst::Text(kColorWhite, 11.5f, kCaption, cx - 1.25f * r, cy + r, "CRS ");
    GetCdiSourceName(text, sizeof text);
    navinst::Text(kColorWhite, 12, kCaption, cx - 1.25f * r, cy + 1.15f * r, "%s", text);
    navinst::Text(kColorWhite, 11.5f, kCaption, cx + 1.3f * r, cy + r, "BRG ");
    GetBrgSourceName(text, sizeof text);
    navinst::Text(kColorWhite, 12, kCaption, cx + 1.3f * r, cy + 1.15f * r, "%s", text);
    // ground track
    const float T = navinst::Finite(G_FlightData.track, 1e6f);
    // Heading 10 and track 350 give 380, folded to 20: the pointer stands 20 degrees left of the
    // top. As H stays above -360, the added 720 keeps the sum positive for tracks up to 360.
    ChangeTransRot(l, h.hsiTrack, cx - 320, cy - 240, std::fmod(H - T + 720.0f, 360.0f) * kRad);
    navinst::ShowGroup(l, h.hsiCross, G_Ahrs.validCount <= 0);
}
