// The navigation overlays of the moving map: the line to the item selected in
// the nearest list or on the FIND page, the radials of a tuned VOR, the active
// waypoint of a navigator flying a single course, and the map source's route
// from the active leg on with runway fans and the vertical-navigation marks.
// Lines go into G_drawListMap, texts into the current map text list.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/geodesy.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "instruments/navinst.h"
#include "mapdata/flight_plans.h"
#include "mapdata/map_geodesy.h"
#include "mapdata/mapheader.h"
#include "map/maplayers.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "ui/knobs.h"
#include "ui/screen.h"

namespace {

constexpr double kOneDegreeRad = 0.017453292519943295;
// One minute of arc on a great circle, which is one nautical mile on the ground: pi / 10800.
constexpr double kArcMinuteRad = 0.0002908882086657216;
constexpr double kFanHalfAngleRad = 0.07853981633974483;  // 4.5 degrees
constexpr uint32_t kFindLineDelayTicks = 65536;            // 2 s after the last detent
// MapDrawGreatCircle makes at most 100 pieces, so its buffer of this size does not fill up.
constexpr int kMaxGreatCircleSegments = 199;
constexpr int kMaxCourseSegments = 99;
constexpr float kMarkRadius = 12.0f;

struct XY {
    double x, y;
};

XY Project(const GEO_POS& p) {
    double xy[2];
    MapLatLonToScreen(p, xy);
    return {xy[0], xy[1]};
}

// A screen coordinate as an integer for the view test: the fraction dropped,
// held inside the int32 range; NaN lies far away.
int32_t Pixel(double v) {
    // The negated comparison is also true for NaN, so the cast at the end sees only values that
    // fit an int32; casting others would be undefined.
    if (!(v > -1e9)) return -1000000000;
    if (!(v < 1e9)) return 1000000000;
    return static_cast<int32_t>(v);
}
bool InView(const XY& p) { return MapPointInView(Pixel(p.x), Pixel(p.y)) != 0; }

void Ring(const XY& p, float radius) {
    GRL2_Circle(&G_drawListMap, static_cast<float>(p.x), static_cast<float>(p.y), radius, GRL2_MODE_LINE_LOOP);
}

// The remainder keeps the sign of d in C++, so 360 is added and the remainder taken again: -10
// gives 350, 725 gives 5.
int32_t FoldDegrees(int64_t d) { return static_cast<int32_t>(((d % 360) + 360) % 360); }
int32_t Fold3600(int64_t a) { return static_cast<int32_t>(((a % 3600) + 3600) % 3600); }

GEO_POS RoutePos(const ROUTE_POINT& r) {
    const float lat = r.lat, lon = r.lon;
    return {FltDegToUnits(lat, 90.0), FltDegToUnits(lon, 180.0)};
}

// The selected item within 60 degrees of the view centre both ways.
bool NearView(const int32_t* pos) {
    // Rounds a difference to the nearest whole degree of 262144 units, halves away from zero, and
    // drops the sign. An item 60.4 degrees off counts as 60 and passes; one 60.5 degrees off
    // counts as 61 and fails. The 64-bit difference cannot overflow.
    auto degrees = [](int64_t units) {
        const int64_t whole = (units >= 0 ? units + 131072 : units - 131072) / 262144;
        return whole < 0 ? -whole : whole;
    };
    return degrees(int64_t{pos[0]} - G_mapView.centreLat) <= 60 && degrees(int64_t{pos[1]} - G_mapView.centreLon) <= 60;
}

void SelectedItemLine(const GEO_POS& own) {
    const bool findSettled =
        (G_mapPageFlags & 0x02) != 0 && GetNowTicks() - G_knobRight.lastTurnTick > kFindLineDelayTicks;
    // Either the nearest list is on show, or the FIND page is open and its knob has rested.
    // Without the wait the line would jump about while an identifier is being dialled.
    if (G_mapNearest.shown != 1 && !findSettled) return;
    const int32_t* pos = MapItemPos(&G_mapSelItem);
    // A coordinate of exactly 0 stands for "no position", here and in the other overlays that take
    // their point from an item.
    if (pos == nullptr || pos[0] == 0 || pos[1] == 0 || !NearView(pos)) return;
    const GEO_POS item{pos[0], pos[1]};
    GRL2_PenWidth(&G_drawListMap, 2.0f);
    GRL2_SetColorIndex(&G_drawListMap, 14);
    MapDrawGreatCircle(own, item);
    const XY p = Project(item);
    if (InView(p)) Ring(p, kMarkRadius);
}

// Sources 0..3 tuned to a VOR on the course or bearing pointer. Only the three
// serial sources have a looked-up item.
void TunedVors() {
    constexpr int kItems = static_cast<int>(sizeof G_navWptItems / sizeof G_navWptItems[0]);
    for (int src = 0; src < 4; ++src) {
        const NAV_SOURCE* s = NavSource(src);
        // The pointer test keeps out sources that are tuned but shown on neither pointer. Source 3
        // can pass it, yet G_navWptItems ends at 2, so the next check must come before the array
        // is read.
        if (s->activePart != 2 || (src != G_Nav.crsSel && src != G_Nav.brgSel)) continue;
        if (src >= kItems) continue;
        const MAP_ITEM& item = G_navWptItems[src];
        if (item.itemKind != 2 || item.navaidLoaded == 0 || item.navaid.lat == 0 || item.navaid.lon == 0) continue;
        const XY p = Project(GEO_POS{item.navaid.lat, item.navaid.lon});
        GRL2_PenWidth(&G_drawListMap, 2.0f);
        GRL2_SetColorIndex(&G_drawListMap, 5);
        if (InView(p)) Ring(p, kMarkRadius);
        const int32_t course = FoldDegrees(s->obs);
        // The reciprocal goes in as a course of its own, so its line carries its own label: for an
        // OBS of 270 the two lines read 090 and 270.
        MapDrawCourseLine(p.x, p.y, (course + 180) % 360, 4);
        MapDrawCourseLine(p.x, p.y, course, 6);
    }
}

// A navigator flying a single course: its to-waypoint with the course both ways.
void SingleCourse(int32_t src, const NAV_SOURCE* s) {
    // The waypoint comes from the source record when flag 0x20 is set, otherwise from the
    // looked-up item. If neither gives a position, the zeros set here remain and the test below
    // ends the drawing. src may be as high as 4, hence the bound check before the item array is
    // read.
    GEO_POS to{0, 0};
    if ((s->gpsFlags & 0x20) != 0) {
        const float lat = s->wptLat, lon = s->wptLon;
        to = {FltDegToUnits(lat, 90.0), FltDegToUnits(lon, 180.0)};
    } else if (src < static_cast<int32_t>(sizeof G_navWptItems / sizeof G_navWptItems[0])) {
        const int32_t* pos = MapItemPos(&G_navWptItems[src]);
        if (pos != nullptr) to = {pos[0], pos[1]};
    }
    if (to.lat == 0 || to.lon == 0) return;
    const XY p = Project(to);
    GRL2_PenWidth(&G_drawListMap, 2.0f);
    GRL2_SetColorIndex(&G_drawListMap, 17);
    if (InView(p)) Ring(p, kMarkRadius);
    const int32_t course = FoldDegrees(s->obsCourse);
    MapDrawCourseLine(p.x, p.y, (course + 180) % 360, 17);
    MapDrawCourseLine(p.x, p.y, course, 31);
}

// The runway fan of an approach waypoint: from the aim point out past the
// glide-path point, 4.5 degrees either side.
void RunwayFan(const FLT_PLAN_WP& wp) {
    const GEO_POS a = wp.aimPos, b = wp.glidePos;
    const double d = CalcDistanceRad(a, b);
    if (!(d >= 0.0)) return;
    const double w = CalcBearingRad(a, b);
    // The outer corners lie at 1.1 times the distance from aim point to glide point, which leaves
    // the far edge notched inward at the glide point. With 5 miles between the two, the corners
    // are 5.5 miles out.
    const GEO_POS left = *CalcDestinationRad(1.1 * d, w - kFanHalfAngleRad, a);
    const GEO_POS right = *CalcDestinationRad(1.1 * d, w + kFanHalfAngleRad, a);
    const GEO_POS labelPos = *CalcDestinationRad(kArcMinuteRad, w, a);
    const XY pa = Project(a), pb = Project(b);
    // The fan is dropped only when both ends of its centre line are out of view. The test comes
    // before the corners are projected, which saves that work.
    if (!InView(pa) && !InView(pb)) return;
    const XY pl = Project(left), pr = Project(right), label = Project(labelPos);
    auto f = [](double v) { return static_cast<float>(v); };
    GRL2_DRAW_LIST* const l = &G_drawListMap;
    const float fan[] = {f(pa.x), f(pa.y), f(pl.x), f(pl.y), f(pb.x), f(pb.y), f(pr.x), f(pr.y)};
    GRL2_SetColorIndex(l, 64);
    GRL2_PenWidth(l, 1.0f);
    GRL2_AddPoints(l, fan, 2, 4, 0, 0, GRL2_MODE_TRIFAN);
    // One strip covers the five edges without a repeat: aim to glide point, on to the left corner,
    // back to aim, out to the right corner, and back to the glide point.
    const float outline[] = {f(pa.x), f(pa.y), f(pb.x), f(pb.y), f(pl.x), f(pl.y),
                             f(pa.x), f(pa.y), f(pr.x), f(pr.y), f(pb.x), f(pb.y)};
    GRL2_SetColorIndex(l, 0);
    GRL2_PenWidth(l, 1.5f);
    GRL2_AddPoints(l, outline, 2, 6, 0, 0, GRL2_MODE_LINE_STRIP);
    DrawText(31, 13.0f, 0x92, f(label.x), f(label.y), "%.8s", wp.rwyName);
}

void VnavMark(const GEO_POS& at, const char* text) {
    const XY p = Project(at);
    if (!InView(p)) return;
    GRL2_DRAW_LIST* const l = &G_drawListMap;
    const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    GRL2_SetColorIndex(l, 4);
    GRL2_Circle(l, x, y, 4.0f, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 0);
    GRL2_PenWidth(l, 1.0f);
    GRL2_Circle(l, x, y, 4.0f, GRL2_MODE_LINE_LOOP);
    if (text != nullptr) DrawText(31, 11.0f, 0x8a, x, y + 6, "%s", text);
}

// Top of descent or beginning of climb, and where the constraint is reached,
// on the plan's current leg.
void VnavMarks(FLT_PLAN* plan) {
    if (plan == nullptr) return;
    // The count is held to the array size, and a current leg outside 0..count-1 gives no marks, so
    // wp[leg] is a valid entry.
    const int32_t count = std::min<int32_t>(plan->count, kFltPlanWpts);
    const int32_t leg = plan->curLeg;
    if (leg < 0 || leg >= count) return;
    FLT_PLAN_WP* wp = &plan->wp[leg];
    const FLT_PLAN_WP* prev = FltPlanPrev(plan, wp);
    const int32_t alt = wp->alt, prevAlt = prev->alt;
    if (alt == kFltAltNone || prevAlt == kFltAltNone) return;
    // With 9000 at the previous waypoint and 3000 here, the marks read TOD and BOD; the other way
    // round, BOC and TOC. At equal altitudes both flags are false and the marks appear without
    // text.
    const bool climb = prevAlt < alt, descent = prevAlt > alt;
    if ((wp->vnavFlags & kVnavTodInLeg) != 0) {
        const GEO_POS tod = wp->todPos;
        VnavMark(tod, climb ? "BOC" : descent ? "TOD" : nullptr);
    }
    if ((wp->rwyFlags & kRwyCrossBefore) != 0) {
        const GEO_POS cross = wp->crossPos;
        VnavMark(cross, climb ? "TOC" : descent ? "BOD" : nullptr);
    }
}

// The route from the active leg on; the active leg last, on top.
void Route(int32_t src, const NAV_SOURCE* s) {
    const int32_t count = std::min<int32_t>(s->routeCount, 15);
    if (count <= 1) return;
    FLT_PLAN* plan = FltPlanGet(src);
    // Stays 0 without a plan, so the j < planCount test in the loop also guards the null pointer.
    const int32_t planCount = plan != nullptr ? std::min<int32_t>(plan->count, kFltPlanWpts) : 0;
    GRL2_DRAW_LIST* const l = &G_drawListMap;
    int32_t activeLeg = -1;
    bool activeDrawable = false;
    for (int32_t j = 1; j < count; ++j) {
        const ROUTE_POINT from = s->route[j - 1], to = s->route[j];
        const bool marked = (to.flags & 0x02) != 0;
        // Leg j runs from point j-1 to point j. Legs are skipped until one ends at a point with
        // flag 0x02, and that one becomes the active leg. With the flag on point 2 of 5, leg 1 is
        // skipped, leg 2 is held back, legs 3 and 4 are drawn, and leg 2 follows after the loop.
        if (activeLeg < 0 && !marked) continue;
        const bool isActive = activeLeg < 0;
        if (isActive) activeLeg = j;
        // The fan comes before the position flags are tested, so it is drawn even when the leg
        // itself cannot be.
        if (j < planCount) {
            const FLT_PLAN_WP& wp = plan->wp[j];
            if ((wp.vnavFlags & kVnavApproach) != 0 && (wp.rwyFlags & kRwyAirport) != 0) RunwayFan(wp);
        }
        // Both ends need flag 0x01. The active leg is already recorded by now, so the legs after
        // it are drawn even if it fails this test.
        if ((from.flags & 0x01) == 0 || (to.flags & 0x01) == 0) continue;
        if (isActive) {
            activeDrawable = true;
            continue;
        }
        GRL2_PenWidth(l, 3.0f);
        GRL2_SetColorIndex(l, 31);
        MapDrawGreatCircle(RoutePos(from), RoutePos(to));
    }
    // Without a drawable active leg the vertical marks are left out too.
    if (!activeDrawable) return;
    const GEO_POS end = RoutePos(s->route[activeLeg]);
    GRL2_PenWidth(l, 3.0f);
    GRL2_SetColorIndex(l, 17);
    if (MapDrawGreatCircle(RoutePos(s->route[activeLeg - 1]), end) != 0) {
        const XY p = Project(end);
        GRL2_PenWidth(l, 2.0f);
        if (InView(p)) Ring(p, kMarkRadius);
    }
    VnavMarks(plan);
}

}  // namespace

// Walks from start along the initial bearing in short steps and keeps the pieces that have an end
// in view. The result tells whether the distance was valid, not whether anything was visible;
// Route uses it to decide on the ring.
int MapDrawGreatCircle(const GEO_POS& start, const GEO_POS& end) {
    const double c = CalcDistanceRad(start, end);
    if (!(c >= 0.0)) return 0;  // an end that is no position draws nothing
    const double b = CalcBearingRad(start, end);
    // Up to one degree the step is one arc minute, beyond that a hundredth of the distance: 30
    // minutes give 30 pieces, 90 minutes give 100 pieces of 0.9. Very short lines are split into
    // two halves.
    double step = c > kOneDegreeRad ? c / 100.0 : kArcMinuteRad;
    int64_t n = std::llround(c / step);
    if (n <= 1) {
        n = 2;
        step = c / 2.0;
    }
    n = std::min<int64_t>(n, 100);
    float lines[4 * kMaxGreatCircleSegments];
    int kept = 0;
    XY prev = Project(start);
    bool prevIn = InView(prev);
    auto keep = [&](const XY& p, bool in) {
        if ((in || prevIn) && kept < kMaxGreatCircleSegments) {
            float* v = &lines[4 * kept++];
            v[0] = static_cast<float>(prev.x), v[1] = static_cast<float>(prev.y);
            v[2] = static_cast<float>(p.x), v[3] = static_cast<float>(p.y);
        }
        // Updated for dropped pieces as well, so the next piece starts where this one ended.
        prev = p;
        prevIn = in;
    };
    for (int64_t i = 1; i < n; ++i) {
        const GEO_POS p = *CalcDestinationRad(static_cast<double>(i) * step, b, start);
        const XY xy = Project(p);
        keep(xy, InView(xy));
    }
    // The last piece goes to the given end instead of a computed point, so rounding of the step
    // count leaves no gap. At 30.4 arc minutes there are 30 pieces and the last is 1.4 long.
    const XY last = Project(end);
    keep(last, InView(last));
    if (kept > 0) GRL2_AddPoints(&G_drawListMap, lines, 2, 2 * kept, 0, 0, GRL2_MODE_LINES);
    return 1;
}

void MapDrawCourseLine(double x, double y, int32_t course, int32_t colour) {
    const int32_t degrees = FoldDegrees(course);
    int32_t direction = 0;
    // Works in tenths of a degree. With bit 2 set, course 90 and a variation of 50 give 850, or 85
    // degrees. Otherwise the map heading is taken off: course 90 at heading 2700 gives 1800,
    // straight down the screen.
    if ((G_mapOrient & 2) != 0) {
        const int32_t src = G_Nav.mapSrc;
        const int64_t magVar = src >= 0 && src <= 4 ? NavSource(src)->magVar : 0;
        direction = Fold3600(int64_t{degrees} * 10 - magVar + 3600);
    } else {
        direction = Fold3600(int64_t{degrees} * 10 - GetMapHeading(nullptr) + 7200);
    }
    const double a = direction * 3.141592653589793 / 1800.0;
    // The angle runs clockwise from the top of the screen, and y grows downward, hence the minus
    // sign on the cosine.
    const double dx = std::sin(a), dy = -std::cos(a);
    const XY origin{x, y};
    XY label{x + 50 * dx, y + 50 * dy};
    bool labelSet = InView(label);
    float lines[4 * kMaxCourseSegments];
    int kept = 0;
    bool seenIn = false;
    XY prev = origin;
    const double limit = 2.0 * G_mapRegion.y1;
    for (int i = 0; kept < kMaxCourseSegments; ++i) {
        // Piece ends lie 50, 75, 100 and so on pixels from the origin, so the first piece is 50
        // long and the others 25.
        const double dist = 50.0 + 25.0 * i;
        if (!(dist < limit)) break;
        const XY end{x + dist * dx, y + dist * dy};
        const bool in = InView(end);
        // Pieces before the view is reached are skipped, which lets a line from a station off the
        // screen show where it crosses. The piece that leaves the view is still kept, and the walk
        // ends after it.
        if (in || seenIn) {
            float* v = &lines[4 * kept++];
            v[0] = static_cast<float>(prev.x), v[1] = static_cast<float>(prev.y);
            v[2] = static_cast<float>(end.x), v[3] = static_cast<float>(end.y);
        }
        // If the usual label place 50 pixels out is not in view, the label moves to the first
        // piece end that is.
        if (in && !labelSet) {
            label = end;
            labelSet = true;
        }
        if (!in && seenIn) break;
        seenIn = seenIn || in;
        prev = end;
    }
    if (kept == 0) return;
    GRL2_DRAW_LIST* const l = &G_drawListMap;
    GRL2_PenWidth(l, 3.0f);
    GRL2_SetColorIndex(l, colour);
    GRL2_AddPoints(l, lines, 2, 2 * kept, 0, 0, GRL2_MODE_LINES);
    const float lx = static_cast<float>(label.x), ly = static_cast<float>(label.y);
    GRL2_SetColorIndex(l, 52);
    GRL2_Rect(l, lx - 20, ly - 8, lx + 20, ly + 8, GRL2_MODE_TRIFAN);
    DrawText(31, 13.0f, 0x92, lx, ly, "%03d", degrees == 0 ? 360 : degrees);
}

void MapDrawFltPlan() {
    const GEO_POS own{G_mapHeader.ownLat, G_mapHeader.ownLon};
    SelectedItemLine(own);
    TunedVors();
    const int32_t src = G_Nav.mapSrc;
    // The range check must come before NavSource is asked. The selected item and the VOR radials
    // are already drawn by then, as they do not depend on the map source.
    if (src < 0 || src > 4) return;
    const NAV_SOURCE* s = NavSource(src);
    if ((s->gpsFlags & 0x01) == 0) return;
    // The single-course test: the course set here (course-mode byte 1), or
    // bit 1 of the status byte at offset 28 of the record (bit 25 of gpsFlags).
    const bool singleCourse = s->obsMode == 1 || (s->gpsFlags & (1u << 25)) != 0;
    if (s->activePart == 1 && singleCourse) {
        SingleCourse(src, s);
        return;
    }
    Route(src, s);
}
