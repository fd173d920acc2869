// The compass arc of the tape screen (rose, heading read-out, track pointer,
// heading bug and its box), the map's heading source and the heading arc or
// box the map pages draw over the map.
#include <cmath>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "instruments/instruments.h"
#include "instruments/navinst.h"
#include "instruments/navinst_util.h"
#include "mapdata/mapdb.h"
#include "records/flightdata.h"
#include "records/map_view_record.h"
#include "ui/screen.h"

using namespace navinst;

// Positions of the commands in G_drawList that change from frame to frame. BuildCompassArc fills
// them and DrawCompassArc patches through them, so they hold only for the list of the last build.
NAV_INST_HANDLES G_navHandles;
// Tick at which the map source last had a position and a ground speed above 50. GetMapHeading
// measures from it how long to keep the track before it turns to the heading.
uint32_t G_mapTrackTick;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kKnobHdg = 4;

// 36 labels, 10 degrees apart counter-clockwise from north.
const char* const kHdgLabels[36] = {"N",  "35", "34", "33", "32", "31", "30", "29", "28", "W",  "26", "25",
                                    "24", "23", "22", "21", "20", "19", "S",  "17", "16", "15", "14", "13",
                                    "12", "11", "10", "E",  "08", "07", "06", "05", "04", "03", "02", "01"};

// The shapes are x, y pairs about an anchor, with y growing downwards. Here the pointed tip is the
// anchor and the box stands above it; kMapArcBox is the same outline hanging below its tip.
const float kReadoutOutline[] = {0, 0, -6, -6, -25, -6, -25, -31, 25, -31, 25, -6, 6, -6};
const float kReadoutFill[] = {-27, -31, 27, -31, 27, -4, 7, -4, 0, 3, -8, -4, -27, -4};
const float kMapArcBox[] = {0, 0, -6, 6, -25, 6, -25, 31, 25, 31, 25, 6, 6, 6};
// The pointer and the bug are drawn relative to the rose centre, not to their own tip, so turning
// them about that centre moves them along the rim. Their tips lie at radius 129, just outside the
// ticks, which end at 125.
const float kTrackPointer[] = {0, -129, 5, -135, -5, -135};
const float kHdgBug[] = {0, -129, 5, -135, 10, -134, 10, -126, -10, -126, -10, -134, -5, -135};
const float kBugIcon[] = {0, 0, 5, -6, 10, -6, 10, 3, -10, 3, -10, -6, -5, -6};

bool HdgBugOn() { return (G_Nav.flags & 0x10) != 0; }

// Gives null for a selection outside 0..3, so callers test the pointer and not the index.
const NAV_SOURCE* Record(int32_t sel) { return sel >= 0 && sel <= 3 ? NavSource(sel) : nullptr; }

// The track t in tenths for the arc: the CDI record's when it has a position,
// else the snapshot's.
int32_t ArcTrack() {
    const NAV_SOURCE* s = Record(G_Nav.crsSel);
    if (s != nullptr && (s->gpsFlags & 0x8) != 0) return s->trackMag;
    // The snapshot's track is in degrees and is scaled to tenths to match trackMag. Neither path
    // is wrapped here; DrawCompassArc does that.
    return Round(10.0 * Finite(G_FlightData.track, 1e6f));
}

bool AoaGaugeShown() {
    if (G_modules[MOD_AOA].hwMode == OFFLINE || G_AoaCfg.AOA_ENABLE == 0) return false;
    const AHRS_CFG cfg = GetAhrsCfg();
    // A capture in progress shows the gauge whatever the gauge and declutter settings say. With
    // declutter on, the segment must be above DECLUTTER_SEGMENT; an equal one keeps the gauge
    // hidden.
    if (G_AoaState.aoaCapture > 0) return true;
    if (cfg.AOA_GAUGE_ON != 0 && cfg.AOA_DECLUTTER_ON == 0) return true;
    return cfg.AOA_GAUGE_ON != 0 && cfg.AOA_DECLUTTER_ON != 0 && G_AoaState.aoaSegment > G_AoaCfg.DECLUTTER_SEGMENT;
}

}  // namespace

int32_t HeadingReadout(float degrees) {
    const int32_t e = Round(10.0 * Finite(degrees, 1e6f));
    // Rounding can reach 360, so the wrap comes after it: 359.6 gives 3596 tenths, then 360, which
    // wraps to 0 and is returned as 360. North therefore never reads 0.
    int32_t v = Round(e * 0.1);
    v = Wrap(static_cast<int64_t>(v) + 360, 360);
    return v == 0 ? 360 : v;
}

// Records the fixed geometry once, with rotations of 0, and keeps handles to what moves or changes
// colour. The rose labels and figures are not in the list; DrawCompassArc writes them as text. It
// must run before DrawCompassArc has anything to patch.
void BuildCompassArc() {
    // The first of these instruments on the tape screen: the handles of an
    // earlier layout go.
    G_navHandles = {};
    NAV_INST_HANDLES& h = G_navHandles;
    const SCREEN_REGION& r = G_efisRegion;
    const float cx = static_cast<float>(r.cx), cy = static_cast<float>(r.cy);
    GRL2_DRAW_LIST* l = &G_drawList;
    GRL2_TRSOff(l);
    const GRL2_RECT clip = Rect(static_cast<float>(r.x0 + 88), static_cast<float>(r.y0), static_cast<float>(r.x1 - 88),
                                static_cast<float>(r.y1));
    h.compassClip = GRL2_SetClipRect(l, &clip);
    // Rose: ticks every 10 degrees, every third one longer.
    h.roseRot = GRL2_TransRot(l, cx - 320, cy - 240, 0);
    h.roseColor = GRL2_SetColorIndex(l, 31);
    GRL2_PenWidth(l, 1);
    float ticks[36 * 4];
    for (int i = 0; i < 36; ++i) {
        const double a = i * 10.0 * kPi / 180.0;
        // Each tick runs from r0 out to 125: 12.5 long at multiples of 30 degrees, 6.25 elsewhere.
        // With sin for x and minus cos for y, i = 0 points up and i = 9 points right.
        const double r0 = (i % 3 == 0) ? 112.5 : 118.75;
        ticks[4 * i] = static_cast<float>(r0 * std::sin(a));
        ticks[4 * i + 1] = static_cast<float>(-r0 * std::cos(a));
        ticks[4 * i + 2] = static_cast<float>(125 * std::sin(a));
        ticks[4 * i + 3] = static_cast<float>(-125 * std::cos(a));
    }
    // The points are centred on 320, 240, the pivot of the rotation. The translation by cx - 320,
    // cy - 240 then brings that pivot to the region's centre, and the pointer and bug rely on the
    // same pairing.
    GRL2_AddPoints(l, ticks, 2, 72, 320, 240, GRL2_MODE_LINES);
    GRL2_EndColorIndex(l);
    GRL2_TRSOff(l);
    // Heading read-out box.
    GRL2_SetColorIndex(l, 0);
    // A 3 wide outline goes down first, then the fill, then the 1 wide outline on top, which
    // leaves a rim of colour 0 around the box.
    GRL2_PenWidth(l, 3);
    Shape(l, kReadoutOutline, 7, 1, cx, cy - 132, GRL2_MODE_LINE_LOOP);
    Shape(l, kReadoutFill, 7, 1, cx, cy - 132, GRL2_MODE_TRIFAN);
    // This width is kept as a handle because DrawCompassArc thickens the outline when the heading
    // is near the bug.
    h.readoutPen = GRL2_PenWidth(l, 1);
    GRL2_SetColorIndex(l, 31);
    Shape(l, kReadoutOutline, 7, 1, cx, cy - 132, GRL2_MODE_LINE_LOOP);
    // Sets the width again after the box, so that a thicker readoutPen does not carry over to the
    // track pointer's outline.
    GRL2_PenWidth(l, 1);
    // Track pointer.
    h.trackRot = GRL2_TransRot(l, cx - 320, cy - 240, 0);
    GRL2_SetColorIndex(l, 17);
    Shape(l, kTrackPointer, 3, 1, 320, 240, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 0);
    Shape(l, kTrackPointer, 3, 1, 320, 240, GRL2_MODE_LINE_LOOP);
    GRL2_TRSOff(l);
    // Notes whether this list contains the bug commands. The flag in G_Nav may change after the
    // build, and the two handles stay 0 without them, so DrawCompassArc tests bugBuilt before it
    // patches them.
    h.bugBuilt = HdgBugOn() ? 1 : 0;
    h.bugRot = h.bugBoxJump = 0;
    if (h.bugBuilt) {
        h.bugRot = GRL2_TransRot(l, cx - 320, cy - 240, 0);
        GRL2_SetColorIndex(l, 14);
        Shape(l, kHdgBug, 7, 1, 320, 240, GRL2_MODE_TRIFAN);
        GRL2_SetColorIndex(l, 0);
        Shape(l, kHdgBug, 7, 1, 320, 240, GRL2_MODE_LINE_LOOP);
        GRL2_TRSOff(l);
        // The box sits at a fixed place outside the rotation and the compass clip. Both branches
        // lift the clip, so the cross that follows is not cut either.
        GRL2_SetClipRect(l, nullptr);
        h.bugBoxJump = GRL2_Jump(l, 0);
        GRL2_SetColorIndex(l, 0);
        // Only this backing, 2 larger than the outline on each side, lies inside the jump. The
        // outline and the icon are drawn whether or not the backing is shown.
        GRL2_Rect(l, cx + 28, cy - 161, cx + 82, cy - 141, GRL2_MODE_TRIFAN);
        JumpEnd(l);
        GRL2_SetColorIndex(l, 31);
        const float box[] = {cx + 30, cy - 159, cx + 30, cy - 143, cx + 80, cy - 143, cx + 80, cy - 159};
        GRL2_AddPoints(l, box, 2, 4, 0, 0, GRL2_MODE_LINE_LOOP);
        GRL2_SetColorIndex(l, 0);
        Shape(l, kBugIcon, 7, 0.4f, cx + 37, cy - 151, GRL2_MODE_LINE_LOOP);
        GRL2_SetColorIndex(l, 14);
        Shape(l, kBugIcon, 7, 0.4f, cx + 37, cy - 151, GRL2_MODE_TRIFAN);
    } else {
        GRL2_SetClipRect(l, nullptr);
    }
    // Red cross over the read-out, shown until a frame finds the heading valid.
    h.hdgCross = GRL2_Jump(l, GRL2_SKIP);
    GRL2_SetColorIndex(l, 2);
    GRL2_PenWidth(l, 3);
    // The diagonals join the corners of the read-out box: its tip is at cy - 132 and its edges are
    // 31 and 6 above that, giving cy - 163 and cy - 138.
    const float cross[] = {cx - 25, cy - 163, cx + 25, cy - 138, cx - 25, cy - 138, cx + 25, cy - 163};
    GRL2_AddPoints(l, cross, 2, 4, 0, 0, GRL2_MODE_LINES);
    GRL2_PenWidth(l, 1);
    JumpEnd(l);
}

void DrawCompassArc() {
    NAV_INST_HANDLES& h = G_navHandles;
    // A zero handle means no compass has been built into the list, so there is nothing to patch.
    if (h.roseRot <= 0) return;
    const SCREEN_REGION& r = G_efisRegion;
    const float cx = static_cast<float>(r.cx), cy = static_cast<float>(r.cy);
    GRL2_DRAW_LIST* l = &G_drawList;
    // Magnetic, as the bug, the track and the courses: the snapshot's plain
    // heading is true while the GPS is valid.
    const float H = Finite(G_FlightData.headingMag, 1e6f);
    const int32_t e = Round(10.0 * H);
    const int32_t t = Wrap(ArcTrack(), 3600);
    // A positive angle turns the rose counter-clockwise, which brings the current heading to the
    // top. At 90 degrees the tick for east, a quarter turn to the right, moves up to the read-out.
    ChangeTransRot(l, h.roseRot, cx - 320, cy - 240, static_cast<float>(H * kPi / 180.0));
    ChangeTransRot(l, h.trackRot, cx - 320, cy - 240,
                   static_cast<float>(Wrap(static_cast<int64_t>(e) + 3600 - t, 3600) * kPi / 1800.0));
    // Clip, narrowed in the compact layout around the deviation scale, the
    // engine strip and the AOA gauge.
    float cl = static_cast<float>(r.x0 + 88), ct = static_cast<float>(r.y0);
    float cr = static_cast<float>(r.x1 - 88), cb = static_cast<float>(r.y1);
    if (r.variant == kRegionCompact) {
        const NAV_SOURCE* s = Record(G_Nav.crsSel);
        // Both bits of a mask must be set, hence the comparison with the mask itself. Part 1 is
        // judged by gpsFlags and part 2 by navFlags.
        if (s != nullptr && ((s->activePart == 1 && (s->gpsFlags & 0x804) == 0x804) ||
                             (s->activePart == 2 && (s->navFlags & 0x44) == 0x44)))
            cr = static_cast<float>(r.x1 - 117);
        if (G_engRegion.active) {
            // The AOA gauge narrows the left edge only while the engine region is active;
            // otherwise the left edge stays at 88.
            cb = cy - 30;
            if (AoaGaugeShown()) cl = static_cast<float>(r.x0 + 137);
        }
    }
    const GRL2_RECT clip = Rect(cl, ct, cr, cb);
    // Text is clipped apart from the draw list, so the same rectangle goes to both. The text clip
    // is lifted after the labels so that the read-out and bug figures are not cut.
    ChangeClipRect(l, h.compassClip, clip);
    GRL2_ClipText(G_curFontList, &clip);
    for (int i = 0; i < 12; ++i) {
        // The label table runs counter-clockwise, so H is added. At H = 90, i = 9 gives 360
        // degrees, the top, and picks entry 27, "E".
        const double a = (H + 30.0 * i) * kPi / 180.0;
        const bool cardinal = i % 3 == 0;
        Text(31, cardinal ? 27.0f : 16.0f, 0x212, static_cast<float>(cx + 2 - 100 * std::sin(a)),
             static_cast<float>(cy + 5 - 100 * std::cos(a)), "%s", kHdgLabels[3 * i]);
    }
    GRL2_ClipText(G_curFontList, nullptr);
    const int32_t v = HeadingReadout(H);
    if (G_Ahrs.validCount <= 0) {
        Text(31, 27, 0x212, cx, cy - 148.5f, "---");
        ChangeColorIndex(l, h.roseColor, 2);
        ShowGroup(l, h.hdgCross, true);
    } else {
        Text(31, 27, 0x212, cx, cy - 148.5f, "%03d", v);
        const int32_t c = G_AhrsStatus.hdgColor;
        // A status colour outside 0..255 falls back to 2, the colour used when the heading is not
        // valid.
        ChangeColorIndex(l, h.roseColor, c >= 0 && c <= 255 ? c : 2);
        ShowGroup(l, h.hdgCross, false);
    }
    if (HdgBugOn()) {
        // The record's bug is shown in 1..360 without being written back: the
        // record keeps 0..359 for settings, the other display and the autopilot.
        const int32_t bug = Wrap(G_Nav.hdgBug, 360);
        const float d = AngleDiff90Deg(static_cast<float>(v), static_cast<float>(bug));
        // Near needs both tests: a difference of at most 4 whole degrees, and AngleWithin90 on the
        // same two angles, which are passed in tenths.
        const bool near = std::fabs(std::trunc(d)) <= 4 && AngleWithin90(10 * v, 10 * bug);
        ChangePenWidth(l, h.readoutPen, near ? 2.0f : 1.0f);
        if (h.bugBuilt) {
            // Uses the heading in tenths, not the rounded read-out, so the bug moves smoothly with
            // the rose. Heading 350 and bug 10 give 3500 - 100 + 3600 = 7000, wrapped to 3400: 340
            // degrees counter-clockwise, or 20 to the right of the top.
            ChangeTransRot(l, h.bugRot, cx - 320, cy - 240,
                           static_cast<float>(Wrap(static_cast<int64_t>(e) - 10 * bug + 3600, 3600) * kPi / 1800.0));
            ShowGroup(l, h.bugBoxJump, KnobIs(kKnobHdg));
        }
        Text(31, 16, 0x20a, cx + 60, cy - 158, "%03d", bug == 0 ? 360 : bug);
    }
}

// Returns tenths of a degree and sets isAhrs, which may be null, to 1 when the result is the
// heading and 0 when it is the track. The track is wrapped, but the heading is returned as it
// comes and can be negative.
int32_t GetMapHeading(int32_t* isAhrs) {
    const uint32_t now = GetNowTicks();
    const int32_t sel = G_Nav.mapSrc;
    // The map source may be 0..4, one more than Record accepts. Without a record the track is 0.
    const NAV_SOURCE* s = sel >= 0 && sel <= 4 ? NavSource(sel) : nullptr;
    const bool ahrsUsable = G_modules[MOD_AHRS].hwMode != OFFLINE && G_AhrsStatus.hdgColor != 2;
    const int32_t track = s != nullptr ? Wrap(static_cast<int64_t>(s->trackMag) + 3600, 3600) : 0;
    const int32_t ahrs = Round(10.0 * Finite(G_FlightData.headingMag, 1e6f));
    int32_t flag = 0, result = track;
    if (s != nullptr && (s->gpsFlags & 0x8) != 0) {
        if (s->gndSpeed > 50) {
            G_mapTrackTick = now;
        } else if (ahrsUsable && now - G_mapTrackTick > 491520u) {
            // Holds the stamp just past the limit while the heading is in use. Left alone, the
            // unsigned difference would in time wrap to a small number and the track would come
            // back at low speed.
            G_mapTrackTick = now - 491521u;
            result = ahrs;
            flag = 1;
        }
    } else if (ahrsUsable) {
        // Without a position there is no waiting time: a usable heading is taken at once. If that
        // is missing too, the record's track stands with flag 0.
        result = ahrs;
        flag = 1;
    }
    if (isAhrs != nullptr) *isAhrs = flag;
    return result;
}

// The map pages' layer: the box over the map region's clip rectangle.
int DrawMapHeadingBox(const GRL2_RECT* clip) {
    // A null rectangle draws nothing and returns 0, the same answer as for a page without a
    // heading box.
    return clip != nullptr ? DrawMapHeadingBox(clip->x0, clip->y0, clip->x1, clip->y1) : 0;
}

// Draws the arc into G_drawListMap2 and the box, figures and cross into G_drawListMap3. Returns 1
// when it has drawn.
int DrawMapHeadingBox(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    int32_t flag = 0;
    int32_t a = GetMapHeading(&flag);
    // Only the heading can be negative here: -100 tenths becomes 3500.
    if (a < 0) a += 3600;
    const double h = a * 0.1;
    const int32_t sel = G_Nav.mapSrc;
    const NAV_SOURCE* s = sel >= 0 && sel <= 4 ? NavSource(sel) : nullptr;
    int32_t arcColor = 31, boxColor = 31;
    if (flag == 1) {
        arcColor = G_AhrsStatus.hdgColor >= 0 && G_AhrsStatus.hdgColor <= 255 ? G_AhrsStatus.hdgColor : 2;
    } else {
        boxColor = 17;
        // Colour 2 is also the sign of an invalid source further down: it brings up the cross over
        // the box, even in the north-up view, which has no arc.
        arcColor = (s != nullptr && (s->gpsFlags & 0x1001) == 0x1001) ? 31 : 2;
    }
    const int32_t orient = G_mapOrient & 3;
    const float ox = G_mapOwnShipXY[orient][0], oy = G_mapOwnShipXY[orient][1];
    float R = 0;
    switch (G_pageId) {
    case kPageEfisMap: case kPageCheckMap: R = 355; break;
    case kPageEfisMapEms: case kPageCheckMapEms: R = 258; break;
    case kPageMapEngine: case kPagePageConfigMap: case kPageKnobConfigMap: R = 275; break;
    case kPageMap: R = 373; break;
    // This return must stay ahead of the font list change below, or the caller would be left with
    // the map's list.
    default: return 0;
    }
    GRL2_FONT_LIST* saved = G_curFontList;
    GRL2_SetCurFontList(&G_fontListMap2);
    float y = 0, textTop = 0;
    const float* shape = kMapArcBox;
    const bool northUp = (G_mapOrient & 2) != 0;
    if (!northUp) {
        // The factors are sin and cos of 1 radian, so the clip encloses the arc to 1 radian either
        // side of the top. For R = 355 that is about 298.7 to each side, with the lower edge about
        // 191.8 above the own ship.
        const float left = std::fmax(x0, std::trunc(ox - 0.841472418545618f * R));
        const float top = std::fmax(y0, 0);
        const float right = std::fmin(x1, std::trunc(ox + 0.841472418545618f * R));
        const float bottom = std::fmin(y1, std::trunc(oy - 0.5403000729474208f * R));
        const GRL2_RECT clip = Rect(left, top, right, bottom);
        GRL2_DRAW_LIST* l = &G_drawListMap2;
        GRL2_Translate(l, ox - 320, oy - 240);
        GRL2_SetClipRect(l, &clip);
        GRL2_SetColorIndex(l, arcColor);
        GRL2_PenWidth(l, 2);
        // The arc spans 1.5 radians each way, more than the clip shows, so its ends stay hidden.
        GRL2_Arc(l, 320, 240, R, static_cast<float>(kPi - 1.5), static_cast<float>(kPi + 1.5));
        GRL2_PenWidth(l, 1);
        float ticks[36 * 4];
        for (int i = 0; i < 36; ++i) {
            // Ticks run clockwise, so h is subtracted; the labels run counter-clockwise and add
            // it. At h = 90, tick 9 and label 27, "E", both land at the top.
            const double b = (10.0 * i - h) * kPi / 180.0;
            ticks[4 * i] = static_cast<float>(0.95 * R * std::sin(b));
            ticks[4 * i + 1] = static_cast<float>(-0.95 * R * std::cos(b));
            ticks[4 * i + 2] = static_cast<float>(R * std::sin(b));
            ticks[4 * i + 3] = static_cast<float>(-R * std::cos(b));
        }
        GRL2_AddPoints(l, ticks, 2, 72, 320, 240, GRL2_MODE_LINES);
        GRL2_SetClipRect(l, nullptr);
        GRL2_TRSOff(l);
        GRL2_ClipText(&G_fontListMap2, &clip);
        for (int i = 0; i < 36; ++i) {
            const double b = (10.0 * i + h) * kPi / 180.0;
            const bool cardinal = i % 9 == 0;
            Text(31, cardinal ? 27.0f : 16.0f, 0x212, static_cast<float>(ox - 0.9 * R * std::sin(b)),
                 static_cast<float>(oy - 0.9 * R * std::cos(b)), "%s", kHdgLabels[i]);
        }
        GRL2_ClipText(&G_fontListMap2, nullptr);
        if (!MapCentreHeld()) {
            GRL2_SetColorIndex(l, 31);
            GRL2_PenWidth(l, 1);
            const float line[] = {ox, oy - 10, ox, oy - R};
            GRL2_AddPoints(l, line, 2, 2, 0, 0, GRL2_MODE_LINES);
        }
        // The box hangs inside the arc with its tip touching the top. In the north-up view it
        // stands above its tip, at a fixed distance below the map region's upper edge.
        y = oy - R;
        textTop = y + 7;
    } else {
        y = static_cast<float>(G_mapRegion.y0 + ((G_pageId == kPageMapEngine || G_pageId == kPageMap) ? 36 : 48));
        shape = kReadoutOutline;
        textTop = y - 30;
    }
    GRL2_DRAW_LIST* l3 = &G_drawListMap3;
    GRL2_SetColorIndex(l3, 0);
    GRL2_PenWidth(l3, 3);
    Shape(l3, shape, 7, 1, ox, y, GRL2_MODE_TRIFAN);
    GRL2_PenWidth(l3, 1);
    GRL2_SetColorIndex(l3, boxColor);
    Shape(l3, shape, 7, 1, ox, y, GRL2_MODE_LINE_LOOP);
    GRL2_SetCurFontList(&G_fontListMap3);
    // Rounding may give 360, as from 359.6; the wrap makes it 0, which is shown as 360.
    int32_t v = Wrap(static_cast<int64_t>(Round(h)) + 360, 360);
    Text(31, 27, 0x20a, ox, textTop, "%03d", v == 0 ? 360 : v);
    if (arcColor == 2) {
        GRL2_SetColorIndex(l3, 2);
        GRL2_PenWidth(l3, 3);
        const float b0 = northUp ? y - 31 : y + 6, b1 = northUp ? y - 6 : y + 31;
        const float cross[] = {ox - 25, b0, ox + 25, b1, ox - 25, b1, ox + 25, b0};
        GRL2_AddPoints(l3, cross, 2, 4, 0, 0, GRL2_MODE_LINES);
        GRL2_PenWidth(l3, 1);
    }
    // Text goes to the current font list, which was switched twice above, so the caller's list is
    // put back.
    GRL2_SetCurFontList(saved);
    return 1;
}


// Sets the bit HdgBugOn tests. The marker on the rose exists only in a list built while the bit is
// set; the bug figures follow the bit on each frame.
void SetHdgBugOn() { G_Nav.flags = static_cast<uint16_t>(G_Nav.flags | 0x10); }
