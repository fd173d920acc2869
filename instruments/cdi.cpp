// The navigation elements of the tape screen: the vertical-deviation scale,
// the course pointer with its deviation bar and TO/FROM triangle, the two
// bearing pointers, the GPS and NAV course and bearing panels, and the source
// box of the map pages.
#include <cmath>
#include <initializer_list>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "core/numeric.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "instruments/efis_draw.h"
#include "instruments/navinst.h"
#include "instruments/navinst_util.h"
#include "devices/navsource.h"
#include "mapdata/mapdb.h"
#include "records/flightdata.h"
#include "records/map_view_record.h"
#include "ui/messages.h"
#include "ui/screen.h"

using namespace navinst;

namespace {

// Draws the selected course and bearing sources as pointers, deviation needles and text panels.
// DrawCoursePanel and DrawBearingPanel choose a GPS or NAV panel by source kind; the panel reads
// its NAV_SOURCE record, tests the flag bits of each value and hands the results to the pointer
// and needle functions. The vertical-deviation scale is retained: BuildCdi records it in
// G_drawList with handles in G_navHandles, and DrawCdiNeedle afterwards only patches visibility,
// colour and offset, so BuildCdi has to run first. The pointers and panel boxes are instead
// appended to G_drawList3 on each call, and the source box to G_drawListMap3.
constexpr double kPi = 3.14159265358979323846;
constexpr int kKnobCrs = 3;
constexpr float kLabel = 11.5f, kUnit = 10.5f;
constexpr uint32_t kRowFlags = 0x209;

// The outlines are x, y pairs about the pointer's centre, with the head on negative y. Arrow, bar
// and tail meet at -40 and 40, so a centred bar completes the line and a deviation slides only the
// middle part sideways.
const float kCourseArrow[] = {0, -125, 8, -105, 2, -105, 2, -40, -2, -40, -2, -105, -8, -105};
const float kDevBar[] = {2, -40, 2, 40, -2, 40, -2, -40};
const float kTail[] = {2, 40, 2, 125, -2, 125, -2, 40};
const float kTo[] = {0, -55, 7.5f, -40, -7.5f, -40};
const float kFrom[] = {0, 55, 7.5f, 40, -7.5f, 40};
const float kPanelPointer[] = {0, 0, 4, 9, 1, 9, 1, 13, -1, 13, -1, 9, -4, 9};

// Only 0..3 give a record; the selection 4 (none) and anything outside give nullptr, on which the
// panels return without drawing.
const NAV_SOURCE* Record(int32_t sel) { return sel >= 0 && sel <= 3 ? NavSource(sel) : nullptr; }

// The magnetic heading: courses and bearings are magnetic, and the true one
// would turn the pointers by the variation whenever the GPS comes or goes.
float Heading() { return Finite(G_FlightData.headingMag, 1e6f); }

// The rotation of a pointer at a direction (degrees) against the heading.
float PointerAngle(float direction) {
    // Heading minus direction in tenths of a degree, wrapped to one turn and then converted to
    // radians. Heading 10 and direction 350 give 100 - 3500 + 3600 = 200 tenths, which is 20
    // degrees or about 0.35 rad.
    const int32_t t = Wrap(static_cast<int64_t>(Round(Heading() * 10.0)) - Round(Finite(direction, 1e6f) * 10.0) + 3600, 3600);
    return static_cast<float>(t * kPi / 1800.0);
}

// A text of at most n characters of a fixed field that may lack its NUL.
void Field(char* out, size_t size, const char* in, size_t n) {
    size_t k = 0;
    // Stops at n characters, at a NUL, or one short of the output size, so the terminator fits;
    // size must be at least 1. The nine-byte buffers of the callers hold a full eight-character
    // field.
    while (k < n && k + 1 < size && in[k] != '\0') {
        const unsigned char c = static_cast<unsigned char>(in[k]);
        // Bytes outside printable ASCII become '?', so a damaged field still gives drawable text
        // of the same length.
        out[k] = (c >= 0x20 && c < 0x7F) ? in[k] : '?';
        ++k;
    }
    out[k] = '\0';
}

bool EngineStrip() { return G_engRegion.active != 0; }
// When this holds, the GPS panels shift their rows by 60 units: the base moves from y1 - 15 to y1
// + 45, and the distance rows move by the same amount to stay level with it.
bool LowPanels() {
    return !EngineStrip() && G_pageId != kPageMagAlign && G_pageId != kPagePageConfigEfis &&
           G_pageId != kPageKnobConfigEfis;
}

float RowY(float base, int row) { return base - 15.0f * static_cast<float>(row); }

void CrsKnobMark(float x, float row) {
    if (!KnobIs(kKnobCrs)) return;
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_SetColorIndex(l, 0);
    GRL2_Rect(l, x - 5, row - 2, x + 60, row + 12, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 31);
    GRL2_Rect(l, x - 5, row - 2, x + 60, row + 12, GRL2_MODE_LINE_LOOP);
}

// A short mode text, black on a box of the colour.
void ModeBox(float x, float row, int32_t box, const char* text) {
    // The text goes first because the end x it returns sets the width of the box.
    const int end = Text(0, kLabel, kRowFlags, x, row, "%s", text);
    GRL2_SetColorIndex(&G_drawList3, box);
    GRL2_Rect(&G_drawList3, x - 2, row - 2, static_cast<float>(end) + 2, row + 12, GRL2_MODE_TRIFAN);
}

void PointerSymbol(float x, float row, int32_t color) {
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_SetColorIndex(l, 0);
    Shape(l, kPanelPointer, 7, 1, x + 2, row - 2, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(l, color);
    Shape(l, kPanelPointer, 7, 1, x + 2, row - 2, GRL2_MODE_TRIFAN);
}

void BearingSymbol(float x, float row) {
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_SetColorIndex(l, 14);
    GRL2_PenWidth(l, 1.5f);
    // GRL2_MODE_LINES takes the points in pairs, so corners are repeated: twelve points make six
    // segments, three for each side, and the shaft stays open at y 13.
    const float arrow[] = {0, 0, 4, 9, 4, 9, 2, 9, 2, 9, 2, 13, 0, 0, -4, 9, -4, 9, -2, 9, -2, 9, -2, 13};
    GRL2_AddPoints(l, arrow, 2, 12, x + 2, row - 2, GRL2_MODE_LINES);
    GRL2_PenWidth(l, 1);
}

// fmt must hold exactly one %s, for the source name. The colour applies to the course symbol only;
// the bearing symbol has its own fixed colour.
void SourceRow(float x, float row, const char* fmt, int32_t color, bool bearing) {
    if (bearing) BearingSymbol(x, row);
    else PointerSymbol(x, row, color);
    char name[16];
    if (bearing) GetBrgSourceName(name, sizeof name);
    else GetCdiSourceName(name, sizeof name);
    Text(31, kLabel, kRowFlags, x + 8, row, fmt, name);
}

// A label in the panel colour and its value in white ("---" without one).
void Row(float x, float row, int32_t color, const char* label, bool has, const char* fmt, ...)
    __attribute__((format(printf, 6, 7)));
void Row(float x, float row, int32_t color, const char* label, bool has, const char* fmt, ...) {
    // The value starts where the label ends, so the gap between them is the label's own trailing
    // space.
    const int end = Text(color, kLabel, kRowFlags, x, row, "%s", label);
    // The caller has already evaluated the value arguments by now, so they must be valid
    // expressions even when has is false.
    if (!has) {
        Text(31, kLabel, kRowFlags, static_cast<float>(end), row, "---");
        return;
    }
    char buf[64];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    Text(31, kLabel, kRowFlags, static_cast<float>(end), row, "%s", buf);
}

int32_t Degrees360(int32_t v) {
    // Widening before the absolute value keeps the smallest int32_t from overflowing. A result of
    // 0 is shown as 360, so 0, 360 and 720 all read 360, while 725 reads 5.
    const int32_t d = Wrap(std::llabs(static_cast<int64_t>(v)), 360);
    return d == 0 ? 360 : d;
}

void NavModeBox(const NAV_SOURCE* s, float x, float row, bool to, bool from) {
    // The back-course bit wins over the localiser bit, so a source with both set reads BC. Without
    // either, VOR needs a TO or FROM indication and NAV is the fallback. An invalid signal changes
    // only the colour, to 2.
    const bool valid = (s->navFlags & 1) != 0;
    if ((s->navFlags & 2) != 0) ModeBox(x, row, valid ? 22 : 2, "BC");
    else if ((s->navFlags & 4) != 0) ModeBox(x, row, valid ? 5 : 2, "LOC");
    else ModeBox(x, row, valid ? 5 : 2, (to || from) ? "VOR" : "NAV");
}

const char* UnitText() {
    switch (G_instLimits[AIRSPEED].UNITS) {
    case 1: return "SM";
    case 2: return "KM";
    default: return "NM";
    }
}

// Distance and time (or distance and speed) at x on the panel's two low rows.
void DistanceRow(float x, float row, const NAV_SOURCE* s, const char* label) {
    // Draws the distance row only; the callers add the ETE or SPD row themselves. Bit 2 of
    // gpsFlags decides between the value and dashes.
    const int end = Text(17, kLabel, kRowFlags, x, row, "%s", label);
    if ((s->gpsFlags & 2) == 0) {
        Text(31, kLabel, kRowFlags, static_cast<float>(end), row, "---");
        return;
    }
    char d[24];
    FormatPanelDistance(s->distToWpt, d, sizeof d);
    const int e2 = Text(31, kLabel, kRowFlags, static_cast<float>(end), row, "%s", d);
    Text(31, kUnit, kRowFlags, static_cast<float>(e2), row + 1, "%s", UnitText());
}

using efis::FontScope;

}  // namespace

void FormatEte(int32_t eteSec, bool valid, char* text, size_t size) {
    if (!valid || eteSec < 0) {
        std::snprintf(text, size, "---");
        return;
    }
    // Below an hour the text is minutes and seconds, from there on hours and minutes, in the same
    // layout: 754 s gives 12:34 and 7384 s gives 02:03.
    if (eteSec < 3600) {
        std::snprintf(text, size, "%02d:%02d ", eteSec / 60, eteSec % 60);
        return;
    }
    const int32_t hours = eteSec / 3600;
    if (hours > 99) std::snprintf(text, size, "99:59 ");  // the field holds two digits of hours
    else std::snprintf(text, size, "%02d:%02d ", hours, (eteSec / 60) % 60);
}

void FormatPanelDistance(uint16_t tenths, char* text, size_t size) {
    // The input is tenths of a nautical mile and the factors convert straight to the display unit:
    // 1234 is 123.4 NM or 228.5 km. Above 999 the decimal is dropped to limit the width; the
    // largest input, 65535, gives 12137 km.
    double v = tenths * 0.1;
    if (G_instLimits[AIRSPEED].UNITS == 1) v = tenths * 0.11507794857025147;
    else if (G_instLimits[AIRSPEED].UNITS == 2) v = tenths * 0.18519999980926516;
    if (v > 999) std::snprintf(text, size, "%.0f ", v);
    else std::snprintf(text, size, "%.1f ", v);
}

// Records three groups, the scale and the two needles, each between its own GRL2_Jump and JumpEnd
// so that each can be hidden alone. The colours set here are placeholders until DrawCdiNeedle
// patches them.
void BuildCdi() {
    NAV_INST_HANDLES& h = G_navHandles;
    const SCREEN_REGION& r = G_efisRegion;
    const float c = static_cast<float>(r.x1 - 105), cy = static_cast<float>(r.cy);
    GRL2_DRAW_LIST* l = &G_drawList;
    h.vdevJump = GRL2_Jump(l, 0);
    h.vdevColor = GRL2_SetColorIndex(l, 21);
    // The small box above the scale is the background of the G or V letter that the course panels
    // write at cy - 81.
    GRL2_Rect(l, c - 12, cy - 90, c + 12, cy - 70, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 31);
    GRL2_PenWidth(l, 1);
    GRL2_Rect(l, c - 12, cy - 90, c + 12, cy + 70, GRL2_MODE_LINE_LOOP);
    const float lines[] = {c - 12, cy - 70, c + 12, cy - 70, c - 12, cy, c + 12, cy};
    GRL2_AddPoints(l, lines, 2, 4, 0, 0, GRL2_MODE_LINES);
    // DrawCdiNeedle moves the needle half a unit per percent, so these circles mark 50 and 100
    // percent of full scale on either side of the centre line.
    for (float d : {-50.0f, -25.0f, 25.0f, 50.0f}) GRL2_Circle(l, c, cy + d, 3, GRL2_MODE_LINE_LOOP);
    JumpEnd(l);
    h.gpsNeedleJump = GRL2_Jump(l, 0);
    // The needle's points are already at the scale's centre, so the translation carries the
    // deviation alone and zero means centred.
    h.gpsNeedle = GRL2_Translate(l, 0, 0);
    h.gpsNeedleColor = GRL2_SetColorIndex(l, 17);
    const float diamond[] = {c, cy - 9, c - 9, cy, c, cy + 9, c + 9, cy};
    GRL2_AddPoints(l, diamond, 2, 4, 0, 0, GRL2_MODE_TRIFAN);
    GRL2_TRSOff(l);
    JumpEnd(l);
    h.navNeedleJump = GRL2_Jump(l, 0);
    h.navNeedle = GRL2_Translate(l, 0, 0);
    h.navNeedleColor = GRL2_SetColorIndex(l, 17);
    const float tri[] = {c + 9, cy - 9, c, cy, c + 9, cy + 9};
    GRL2_AddPoints(l, tri, 2, 3, 0, 0, GRL2_MODE_TRIFAN);
    GRL2_TRSOff(l);
    JumpEnd(l);
}

void DrawCdiNeedle(int32_t valid, int32_t isGps, float deviation, int32_t scaleColor, int32_t needleColor) {
    NAV_INST_HANDLES& h = G_navHandles;
    // Without a positive handle the scale has not been recorded and there is nothing to patch.
    if (h.vdevJump <= 0) return;
    GRL2_DRAW_LIST* l = &G_drawList;
    // valid has three cases: negative hides the scale and both needles, zero shows the scale
    // without a needle, positive shows the needle too.
    if (valid < 0) {
        ShowGroup(l, h.vdevJump, false);
        ShowGroup(l, h.gpsNeedleJump, false);
        ShowGroup(l, h.navNeedleJump, false);
        return;
    }
    ShowGroup(l, h.vdevJump, true);
    ChangeColorIndex(l, h.vdevColor, scaleColor);
    // 80 percent moves the needle 40 units. 150 percent would be 75 and is held at 60, where the
    // needle's half height of 9 reaches 69 and stays inside the scale's edge at 70.
    const float dy = Limit(Finite(deviation, 1e6f) * 0.5f, -60, 60);
    // isGps really selects the shape, diamond or triangle; DrawNavCrsPanel passes 1 for a
    // glideslope to get the diamond.
    const bool gps = valid != 0 && isGps != 0, nav = valid != 0 && isGps == 0;
    ShowGroup(l, h.gpsNeedleJump, gps);
    ShowGroup(l, h.navNeedleJump, nav);
    if (valid != 0) {
        ChangeTranslate(l, gps ? h.gpsNeedle : h.navNeedle, 0, dy);
        ChangeColorIndex(l, gps ? h.gpsNeedleColor : h.navNeedleColor, needleColor);
    }
}

void DrawCoursePointer(int32_t valid, float course, float deviation, int32_t color, int32_t to, int32_t from) {
    // A negative valid draws nothing at all, while zero still draws arrow, tail and dots and
    // leaves out the deviation bar and the TO/FROM triangle.
    if (valid < 0) return;
    const SCREEN_REGION& r = G_efisRegion;
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_PenWidth(l, 3);
    GRL2_SetColorIndex(l, color);
    // The shapes are laid out about the point 320, 240, so the translation is the region centre's
    // distance from it: a centre at 400, 240 gives a shift of 80, 0.
    GRL2_TransRot(l, static_cast<float>(r.cx - 320), static_cast<float>(r.cy - 240), PointerAngle(course));
    Shape(l, kCourseArrow, 7, 1, 320, 240, GRL2_MODE_LINE_LOOP);
    if (valid != 0) {
        // At 0.75 units per percent the dots at 37.5 and 75 stand for 50 and 100 percent. The
        // limit of 90 units equals the 120 percent to which the panels clamp the deviation.
        const float dx = Limit(Finite(deviation, 1e6f) * 0.75f, -90, 90);
        Shape(l, kDevBar, 4, 1, 320 + dx, 240, GRL2_MODE_LINE_LOOP);
    }
    Shape(l, kTail, 4, 1, 320, 240, GRL2_MODE_LINE_LOOP);
    GRL2_PenWidth(l, 1.5f);
    for (float x : {-75.0f, -37.5f, 37.5f, 75.0f}) GRL2_Circle(l, 320 + x, 240, 4, GRL2_MODE_LINE_LOOP);
    if (valid != 0 && (to != 0 || from != 0)) {
        // TO wins when both indications are set.
        const float* tri = to != 0 ? kTo : kFrom;
        Shape(l, tri, 3, 1, 320, 240, GRL2_MODE_TRIFAN);
        GRL2_SetColorIndex(l, 31);
        Shape(l, tri, 3, 1, 320, 240, GRL2_MODE_LINE_LOOP);
    }
    // The rotation and the pen width stay in force in the list, so both are put back before other
    // shapes are appended.
    GRL2_TRSOff(l);
    GRL2_PenWidth(l, 1);
}

void DrawBrgPointer1(int32_t shown, float bearing, int32_t color) {
    if (shown == 0) return;
    const SCREEN_REGION& r = G_efisRegion;
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_PenWidth(l, 2);
    GRL2_SetColorIndex(l, color);
    GRL2_TransRot(l, static_cast<float>(r.cx - 320), static_cast<float>(r.cy - 240), PointerAngle(bearing));
    // Three separate segments: the gap from -119 to -99 is filled by the circle of radius 10 at
    // -109, and the middle is left open from -40 to 40.
    const float lines[] = {0, -129, 0, -119, 0, -99, 0, -40, 0, 40, 0, 129};
    GRL2_AddPoints(l, lines, 2, 6, 320, 240, GRL2_MODE_LINES);
    GRL2_Circle(l, 320, 240 - 109, 10, GRL2_MODE_LINE_LOOP);
    GRL2_TRSOff(l);
    GRL2_PenWidth(l, 1);
}

void DrawBrgPointer2(int32_t shown, float bearing, int32_t color) {
    if (shown == 0) return;
    const SCREEN_REGION& r = G_efisRegion;
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_PenWidth(l, 2);
    GRL2_SetColorIndex(l, color);
    GRL2_TransRot(l, static_cast<float>(r.cx - 320), static_cast<float>(r.cy - 240), PointerAngle(bearing));
    const float lines[] = {0,   -129, -12, -102, -12, -102, -5, -102, -5, -102, -5, -50, -5, 50, -5, 104,
                           5,   104,  5,   50,   5,   -50,  5,  -102, 5,  -102, 12, -102};
    GRL2_AddPoints(l, lines, 2, 14, 320, 240, GRL2_MODE_LINES);
    GRL2_TRSOff(l);
    GRL2_PenWidth(l, 1);
}

void DrawNavCrsPanel() {
    const NAV_SOURCE* s = Record(G_Nav.crsSel);
    // This return comes before DrawCdiNeedle, so the retained scale keeps its last state;
    // DrawCoursePanel hides it through its branch for no source.
    if (s == nullptr) return;
    FontScope font;
    const SCREEN_REGION& r = G_efisRegion;
    const bool compact = r.variant == kRegionCompact;
    const float p = static_cast<float>(r.x0 + (compact ? 90 : 105));
    const float base = static_cast<float>(r.y1 - 15);
    const uint16_t nf = s->navFlags;
    const bool valid = (nf & 1) != 0, loc = (nf & 4) != 0, gsValid = (nf & 0x40) != 0;
    // The vertical scale belongs to a localiser only. A lost glideslope keeps the scale visible
    // but removes the needle and turns the letter's box to colour 2; other NAV sources hide the
    // whole scale.
    if (loc) {
        Text(gsValid ? 5 : 0, 13, 0x212, static_cast<float>(r.x1 - 105), static_cast<float>(r.cy - 81), "G");
        DrawCdiNeedle(gsValid ? 1 : 0, 1, s->gsDev, gsValid ? 0 : 2, 5);  // the glideslope as a diamond
    } else {
        DrawCdiNeedle(-1, 0, 0, 0, 0);
    }
    float dev = s->cdiDev;
    bool to = (nf & 0x10) != 0, from = (nf & 0x8) != 0;
    const int32_t obs = Wrap(s->obs, 360);
    // In this mode deviation and TO/FROM are computed here from the set course and the bearing to
    // the station, replacing the record's own. A localiser is excluded and keeps the values it
    // reports.
    if (s->obsMode == 2 && !loc) {
        const int32_t b = Wrap(s->brgToStation, 3600);
        // The difference in tenths of a degree is used directly as percent: 5 degrees off is 50
        // tenths and half scale, so 10 degrees reach the outer dot.
        dev = static_cast<float>(AngleDiff90(obs * 10, b));
        to = AngleWithin90(obs * 10, b) != 0;
        // One of the two is therefore set in this mode, which makes the mode box read VOR rather
        // than NAV unless the back-course bit is set.
        from = !to;
    }
    DrawCoursePointer(valid ? 1 : 0, static_cast<float>(s->obs), Limit(dev, -120, 120), 5, to, from);
    // The compact region has no second column, so the identifier takes row 0 and the other rows
    // move on by one.
    const int shift = compact ? 1 : 0;
    if (compact) {
        char id[9];
        Field(id, sizeof id, s->navId, 8);
        Row(p, RowY(base, 0), 5, "IDNT ", (nf & 0x1000) != 0, "%s", id);
    }
    Row(p, RowY(base, 0 + shift), 5, "FRQ ", s->freqMhz != 0, "%03d.%02d", Wrap(s->freqMhz, 1000), Wrap(s->freqKhz, 100));
    CrsKnobMark(p, RowY(base, 1 + shift));
    Row(p, RowY(base, 1 + shift), 5, "OBS ", true, "%03d", Degrees360(s->obs));
    NavModeBox(s, p, RowY(base, 2 + shift), to, from);
    SourceRow(p, RowY(base, 3 + shift), "CRS/%s", 5, false);
    if (!compact) {
        char id[9];
        Field(id, sizeof id, s->navId, 8);
        Row(static_cast<float>(r.x0 + 180), base, 5, "IDNT ", (nf & 0x1000) != 0, "%s", id);
    }
}

void DrawGpsCrsPanel() {
    const NAV_SOURCE* s = Record(G_Nav.crsSel);
    if (s == nullptr) return;
    FontScope font;
    const SCREEN_REGION& r = G_efisRegion;
    const bool compact = r.variant == kRegionCompact;
    const float p = static_cast<float>(r.x0 + (compact ? 90 : 105));
    const float o = static_cast<float>(r.y1 + (LowPanels() ? 45 : -15));
    const uint32_t gf = s->gpsFlags;
    // Both bits are needed; if either is missing, the vertical scale's letter box and the GPS box
    // change to colour 2.
    const bool valid = (gf & 1) != 0, integrity = (gf & 0x1001) == 0x1001;
    // The vertical scale needs both bits 0x800 and 4. Bit 0x20000 then selects the letter G with
    // the diamond, otherwise V with the triangle.
    if ((gf & 0x804) == 0x804) {
        Text(31, 13, 0x612, static_cast<float>(r.x1 - 105), static_cast<float>(r.cy - 81), "%s",
             (gf & 0x20000) != 0 ? "G" : "V");
        // A scale of zero or less is replaced by 100, which avoids a division by zero and takes
        // vdev as percent. With a scale of 80, a vdev of 40 gives 50 percent.
        const int32_t scale = s->vdevScale > 0 ? s->vdevScale : 100;
        DrawCdiNeedle(valid ? 1 : 0, (gf & 0x20000) != 0 ? 1 : 0, s->vdev * 100.0f / static_cast<float>(scale),
                      integrity ? 0 : 2, 17);
    } else {
        DrawCdiNeedle(-1, 0, 0, 0, 0);
    }
    float course = Wrap(s->dtk, 3600) * 0.1f;
    // The course set here is in whole degrees, unlike dtk in tenths, and replaces it only when the
    // mode and bit 0x20 agree.
    if (s->obsMode == 1 && (gf & 0x20) != 0) course = static_cast<float>(Wrap(s->obsCourse, 360));
    // The pointer needs the validity bit as well as the course bit. The CRS row below tests the
    // course bit alone, so its number can show while the pointer is absent.
    const bool hasCourse = (gf & 0x41) == 0x41;
    if (hasCourse) {
        // TO while the bearing to the waypoint lies within 90 degrees of the course: course 90
        // with bearing 100 is TO, with bearing 280 it is FROM.
        const bool to = AngleWithin90(Round(course * 10.0), Wrap(s->brgToWpt, 3600)) != 0;
        // Cross-track in percent of the full scale; from the selected course
        // through the waypoint when the course is set here.
        float dev = 0;
        if (s->obsMode == 1 && (gf & 0x20) != 0) {
            dev = GetCdiLatDev();
        } else {
            // A zero cdiScale falls back to the full scale of the phase in bits 7 and 8 of the
            // flags. Cross-track 30 on a scale of 100 is 30 percent, which moves the bar 22.5
            // units.
            const int32_t scale = s->cdiScale != 0 ? s->cdiScale : GetCdiFullScale(static_cast<int32_t>((gf >> 7) & 3));
            dev = static_cast<float>(s->xtk) * 100.0f / static_cast<float>(scale);
        }
        DrawCoursePointer(1, course, Limit(dev, -120, 120), 17, to ? 1 : 0, to ? 0 : 1);
    }
    char id[9];
    Field(id, sizeof id, s->wptId, 8);
    Row(p, RowY(o, 0), 17, "WPID ", (gf & 2) != 0, "%s", id);
    Row(p, RowY(o, 1), 17, "TRK ", (gf & 8) != 0, "%03d", Degrees360(Round(s->trackMag * 0.1)));
    CrsKnobMark(p, RowY(o, 2));
    Row(p, RowY(o, 2), 17, "CRS ", (gf & 0x40) != 0, "%03d", Degrees360(Round(course)));
    // Source row: "GPS" and the phase with its full scale.
    const float row3 = RowY(o, 3);
    const int end = Text(0, kLabel, kRowFlags, p, row3, "GPS");
    GRL2_SetColorIndex(&G_drawList3, integrity ? 17 : 2);
    GRL2_Rect(&G_drawList3, p - 2, row3 - 2, static_cast<float>(end) + 2, row3 + 12, GRL2_MODE_TRIFAN);
    char phase[16];
    GetCdiApproachText(phase, sizeof phase);
    const int32_t phaseNum = static_cast<int32_t>((gf >> 7) & 3);
    int32_t scale = s->cdiScale != 0 ? s->cdiScale : GetCdiFullScale(phaseNum);
    // The deviation above uses the scale with its sign; the text needs the magnitude, because both
    // the quotient and the remainder would otherwise carry a minus. A scale of 30 prints as 0.30
    // NM.
    scale = std::abs(scale);
    const float vx = static_cast<float>(end) + 4;
    const int e1 = Text(17, kLabel, kRowFlags, vx, row3, "%s: ", phase);
    const int e2 = Text(31, kLabel, kRowFlags, static_cast<float>(e1), row3, "%d.%02d NM", scale / 100, scale % 100);
    GRL2_SetColorIndex(&G_drawList3, 17);
    GRL2_Rect(&G_drawList3, vx - 2, row3 - 2, static_cast<float>(e2) + 2, row3 + 12, GRL2_MODE_LINE_LOOP);
    SourceRow(p, RowY(o, 4), "CRS/%s", 17, false);
    // The distance and time column is left out where the region is compact, and on this page while
    // the engine strip is active.
    if (compact || (G_pageId == kPageEfisEmsUnoffered && EngineStrip())) return;
    const float dx = static_cast<float>(r.x0 + 180);
    const float low = LowPanels() ? 60.0f : 0.0f;
    DistanceRow(dx, static_cast<float>(r.y1 - 30) + low, s, "DTW    ");
    const int endE = Text(17, kLabel, kRowFlags, dx, static_cast<float>(r.y1 - 15) + low, "ETE   ");
    char ete[24];
    FormatEte(s->eteSec, valid, ete, sizeof ete);
    Text(31, kLabel, kRowFlags, static_cast<float>(endE), static_cast<float>(r.y1 - 15) + low, "%s", ete);
}

void DrawNavBrgPanel() {
    const NAV_SOURCE* s = Record(G_Nav.brgSel);
    if (s == nullptr) return;
    const uint16_t nf = s->navFlags;
    // A missing bearing still draws its pointer, at 0 and in the invisible colour 61, so both
    // pointers are issued whatever the flags say.
    DrawBrgPointer2(1, (nf & 0x400) != 0 ? Wrap(s->brgToStation, 3600) * 0.1f : 0.0f, (nf & 0x400) != 0 ? 14 : 61);
    DrawBrgPointer1(1, (nf & 0x800) != 0 ? Wrap(s->brg2, 3600) * 0.1f : 0.0f, (nf & 0x800) != 0 ? 22 : 61);
    const SCREEN_REGION& r = G_efisRegion;
    // The pointers are already drawn at this point; only the text rows are limited to the
    // full-size region.
    if (r.variant != kRegionFull) return;
    FontScope font;
    const float x = static_cast<float>(r.cx + (G_pageId == kPageEfisEmsUnoffered ? 120 : 75));
    const float base = static_cast<float>(r.y1 - 15);
    // A second bearing renames the first frequency row to FRQA and adds a second column with FRQS
    // and BTS.
    const bool second = (nf & 0x800) != 0;
    Row(x, RowY(base, 0), 5, second ? "FRQA " : "FRQ ", s->freqMhz != 0, "%03d.%02d", Wrap(s->freqMhz, 1000),
        Wrap(s->freqKhz, 100));
    Row(x, RowY(base, 1), 5, "BTA ", (nf & 0x400) != 0, "%03d ", Degrees360(Round(Wrap(s->brgToStation, 3600) * 0.1)));
    NavModeBox(s, x, RowY(base, 2), (nf & 0x10) != 0, (nf & 0x8) != 0);
    SourceRow(x, RowY(base, 3), "BRG/%s", 14, true);
    if (second) {
        Row(x + 75, RowY(base, 0), 5, "FRQS ", s->stbyMhz != 0, "%03d.%02d", Wrap(s->stbyMhz, 1000), Wrap(s->stbyKhz, 100));
        const float row = RowY(base, 1);
        const int end = Text(5, kLabel, kRowFlags, x + 75, row, "BTS ");
        const int e2 = Text(31, kLabel, kRowFlags, static_cast<float>(end), row, "%03d ", Degrees360(Round(Wrap(s->brg2, 3600) * 0.1)));
        // Colour 22 is also that of the single-line pointer, which ties this boxed number to the
        // needle showing the same bearing.
        GRL2_SetColorIndex(&G_drawList3, 22);
        GRL2_Rect(&G_drawList3, static_cast<float>(end) - 2, row - 2, static_cast<float>(e2) + 2, row + 12, GRL2_MODE_LINE_LOOP);
    }
}

void DrawGpsBrgPanel() {
    const NAV_SOURCE* s = Record(G_Nav.brgSel);
    if (s == nullptr) return;
    const uint32_t gf = s->gpsFlags;
    const bool has = (gf & 2) != 0;
    DrawBrgPointer2(1, has ? Wrap(s->brgToWpt, 3600) * 0.1f : 0.0f, has ? 14 : 61);
    // A GPS source supplies one bearing, shown by the double-line pointer, so the single-line one
    // is drawn invisible.
    DrawBrgPointer1(1, 0, 61);
    const SCREEN_REGION& r = G_efisRegion;
    if (r.variant != kRegionFull) return;
    FontScope font;
    const float x = static_cast<float>(r.cx + (G_pageId == kPageEfisEmsUnoffered ? 120 : 75));
    const float o = static_cast<float>(r.y1 + (LowPanels() ? 45 : -15));
    char id[9];
    Field(id, sizeof id, s->wptId, 8);
    Row(x, RowY(o, 0), 17, "WPID ", has, "%s", id);
    Row(x, RowY(o, 1), 17, "BTW ", has, "%03d ", Degrees360(Round(Wrap(s->brgToWpt, 3600) * 0.1)));
    ModeBox(x, RowY(o, 2), (gf & 0x1001) == 0x1001 ? 17 : 2, "GPS");
    SourceRow(x, RowY(o, 3), "BRG/%s", 14, true);
    const float low = LowPanels() ? 60.0f : 0.0f;
    DistanceRow(x + 75, static_cast<float>(r.y1 - 30) + low, s, "DTW  ");
    const float row = static_cast<float>(r.y1 - 15) + low;
    const int end = Text(17, kLabel, kRowFlags, x + 75, row, "SPD   ");
    if ((gf & 1) == 0) {
        Text(31, kLabel, kRowFlags, static_cast<float>(end), row, "---");
        return;
    }
    // Ground speed arrives in tenths of a knot: 1200 is shown as 120 KTS, 138 MPH or 222 KPH.
    double v = s->gndSpeed * 0.1;
    const char* unit = "KTS";
    if (G_instLimits[AIRSPEED].UNITS == 1) { v *= 1.1507795; unit = "MPH"; }
    else if (G_instLimits[AIRSPEED].UNITS == 2) { v *= 1.852; unit = "KPH"; }
    const int e2 = Text(31, kLabel, kRowFlags, static_cast<float>(end), row, "%03d ", Round(v));
    Text(31, kUnit, kRowFlags, static_cast<float>(e2), row + 1, "%s", unit);
}

void DrawSourceBox() {
    const int32_t sel = G_Nav.mapSrc;
    // Index 4 is accepted here, unlike in Record, so the box is also drawn for that record.
    if (sel < 0 || sel > 4) return;
    const NAV_SOURCE* s = NavSource(sel);
    // The map's font list replaces the current one for the texts below and is restored at the end;
    // a return added in between would leave later texts in the wrong list.
    GRL2_FONT_LIST* saved = G_curFontList;
    GRL2_SetCurFontList(&G_fontListMap3);
    GRL2_DRAW_LIST* l = &G_drawListMap3;
    const float x = static_cast<float>(G_mapRegion.x0 + 2);
    const float y = static_cast<float>(G_mapRegion.y1 - (EngineStrip() ? 133 : 13));
    const int32_t name = GetSourceNameIndex(s);
    // A name index outside the table falls back to the entry for no source, so the lookup stays in
    // bounds.
    const int end = Text(31, 13, 0x209, x, y, " SRC: %s ", G_NavSrcNames[name >= 0 && name < kNavSrcNameCount ? name : kNavSrcNameNone]);
    GRL2_SetColorIndex(l, 52);
    GRL2_Rect(l, x - 1, y - 1, static_cast<float>(end) + 1, y + 14, GRL2_MODE_TRIFAN);
    const uint32_t gf = s->gpsFlags;
    // Valid position and integrity are both required. Lacking either outlines the box in colour 2
    // and blinks a question mark at the own-ship position; the message also needs G_mapFileState
    // to be 0.
    if ((gf & 0x1001) != 0x1001) {
        GRL2_SetColorIndex(l, 2);
        GRL2_PenWidth(l, 2);
        GRL2_Rect(l, x - 1, y - 1, static_cast<float>(end) + 1, y + 14, GRL2_MODE_LINE_LOOP);
        GRL2_PenWidth(l, 1);
        if (G_mapFileState == 0)
            ShowMessage(2, G_mapRegion.cx, G_mapRegion.cy, 0x8000, "%s", (gf & 1) == 0 ? "NO GPS" : "GPS INTEGRITY");
        // The question mark blinks: it is drawn during every other period of 32768 ticks.
        if (((GetNowTicks() / 0x8000u) & 1u) == 0) {
            const int32_t orient = G_mapOrient & 3;
            const float ox = G_mapOwnShipXY[orient][0], oy = G_mapOwnShipXY[orient][1];
            // The copy offset by one unit in colour 0 is drawn first and acts as a shadow that
            // keeps the mark readable over the map.
            Text(0, 35, 0x212, ox + 1, oy + 6, "?");
            Text(2, 35, 0x212, ox, oy + 5, "?");
        }
    }
    GRL2_SetCurFontList(saved);
}

// The tape screen's choice of panels by the kind of the selected source
// (1 GPS, 2 NAV, 0 none): without a source the pointers are drawn invisible.
void BuildCdiPanels() { BuildCdi(); }

void DrawBearingPanel(int32_t kind) {
    if (kind == 1) DrawGpsBrgPanel();
    else if (kind == 2) DrawNavBrgPanel();
    else {
        DrawBrgPointer1(1, 0, 61);
        DrawBrgPointer2(1, 0, 61);
    }
}

void DrawCoursePanel(int32_t kind) {
    if (kind == 1) DrawGpsCrsPanel();
    else if (kind == 2) DrawNavCrsPanel();
    else {
        // The negative valid hides the retained scale before any colour is used, so the 61s have
        // no effect here.
        DrawCdiNeedle(-1, 0, 0, 61, 61);
        // valid is 0 rather than negative, so arrow, tail and dots are still issued in the
        // invisible colour, without bar or triangle.
        DrawCoursePointer(0, 0, 0, 61, 0, 0);
    }
}
