// The airspace layer: outlines of segments, circles and arcs in the colour,
// pen and line style of each airspace class, with floor and ceiling labels;
// the XM TFRs are drawn with it.
#include <cmath>
#include <cstdint>

#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "mapdata/mapdb.h"
#include "map/maplayers.h"
#include "map/map_view_writers.h"
#include "weather_pages/wxdraw.h"

namespace {

// Colours are draw-list colour indices. textColour is for the label, the rest for the outline.
struct ClassStyle {
    int colour;
    float width;
    bool dashed;
    int textColour;
};

// The style of a class; class T with flags B bit 4 is dashed. Class E has none.
ClassStyle StyleOf(const MAP_AIRSPACE& rec) {
    // Class E would fall to the default row here, so the drawing functions return on it before
    // using a style.
    switch (rec.cls) {
    case 'A':
    case 'C': return {17, 3.0f, false, 16};
    case 'B': return {8, 3.0f, false, 7};
    case 'D': return {8, 2.0f, true, 7};
    case 'M':
    case '1':
    case '2': return {14, 2.0f, false, 13};
    case 'R': return {2, 2.0f, false, 13};
    case 'T': return (rec.label2 & 0x10) != 0 ? ClassStyle{14, 2.0f, true, 1} : ClassStyle{2, 4.0f, false, 1};
    case 'W': return {6, 2.0f, false, 4};
    default: return {2, 2.0f, false, 1};
    }
}

// Boxes that merely share an edge count as meeting, so an outline on the border of the view is
// still drawn.
bool BoxesMeet(const MAP_BBOX& a, const MAP_BBOX& b) {
    return !(a.lonMax < b.lonMin || a.lonMin > b.lonMax || a.latMax < b.latMin || a.latMin > b.latMax);
}

constexpr double kInset = 0.015;   // degree: labels sit this far inside
// 0.015 * 262144 is 3932.16, cut to a whole number for the integer arithmetic.
constexpr int32_t kInsetFixed = 3932;  // the same in 2^-18 degree

// Radius field (2^-18 degree of latitude) in pixels at the current zoom.
float RadiusPixels(int32_t radius) {
    // The factor is 2^-36: one 2^-18 turns the radius into degrees, the other takes the same
    // scaling out of the zoom table entry. A radius of 262144 (one degree) gives the table entry /
    // 262144 pixels.
    return static_cast<float>(radius) * 1.4551915228366852e-11f * static_cast<float>(G_mapZoomScale[MapZoom]);
}

// A position word from a double, truncated (the rare value beyond int32 held at its end).
int32_t Truncate32(double v) {
    // The range is tested before the cast because converting an out-of-range double to int32 is
    // undefined in C++.
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
}

// The middle of a segment moved 0.015 degree north and east.
void MovedMiddle(const MAP_AIRSPACE_POINT& e, int32_t* lat, int32_t* lon) {
    *lat = Truncate32((kInset + (static_cast<double>(e.lat) + e.a1) / 262144.0 * 0.5) * 262144.0);
    *lon = Truncate32((kInset + (static_cast<double>(e.lon) + e.a2) / 262144.0 * 0.5) * 262144.0);
}

// Label bit 0x80 shows the label above the caller's threshold, bit 0x40 from zoom 4, and without
// either bit it waits for zoom 7.
bool LabelZoom(const MAP_AIRSPACE& rec, int32_t minZoomBit7) {
    const int32_t z = MapZoom;
    return (z > minZoomBit7 && (rec.label1 & 0x80) != 0) || (z > 3 && (rec.label1 & 0x40) != 0) || z > 6;
}

}  // namespace

// Finds an anchor in 2^-18 degree from the element's kind, or from the record's box when e is
// null, then projects it and writes the texts around that pixel. The record is not const because
// one case below rewrites its class.
void MapDrawAirspaceLabel(const MAP_AIRSPACE_POINT* e, MAP_AIRSPACE* rec, const char* name) {
    if (rec == nullptr || rec->cls == 'E') return;
    // Taken before the class can change below, so a record turned into class B keeps the text
    // colour of its former class for this label.
    const int textColour = StyleOf(*rec).textColour;

    int32_t lat, lon;
    auto boxCentre = [&] {
        const MAP_BBOX& b = rec->box;
        // Box units are coarser than positions: times 1456 makes one unit about 1/180 degree in
        // 2^-18 degree (262144 / 180 is 1456.4).
        lat = (b.latMin + (b.latMax - b.latMin) / 2) * 1456;
        lon = (b.lonMin + (b.lonMax - b.lonMin) / 2) * 1456;
    };
    if (e == nullptr) {
        boxCentre();
    } else if ((e->kindBits & 0x01) != 0) {
        if (rec->label1 == 0x83 && rec->label2 == 0x04) {
            // The change stays in the caller's record: this label already skips the class A and D
            // layouts, and later draws of the record use the class B outline.
            rec->cls = 'B';
            MovedMiddle(*e, &lat, &lon);
        } else if ((e->kindBits & 0x10) != 0) {
            MovedMiddle(*e, &lat, &lon);
        } else {
            boxCentre();
        }
    } else if ((e->kindBits & 0x04) != 0) {
        const int64_t start = e->a1, end = e->a2;
        const int64_t mid = start + ((end - start) >> 1);
        double a = static_cast<double>(mid) / 262144.0;
        // Angles are radians in 2^-18. When the arc runs through zero the plain mean lies on the
        // opposite side, hence the half turn: from 6.0 to 1.0 the mean is 3.5, and adding pi gives
        // 6.64, midway between 6.0 and 1.0 + 2 pi.
        if (start > end) a += M_PI;
        const int64_t r = static_cast<int64_t>(e->radius) - kInsetFixed;
        const int64_t sn = static_cast<int64_t>(std::sin(a) * 262144.0);
        // The minus sign makes angle 0 point south, with a quarter turn pointing east. The
        // products below need 64 bits before they are shifted back.
        const int64_t cs = static_cast<int64_t>(std::cos(a) * -262144.0);
        // A degree of longitude is shorter than one of latitude away from the equator, so the east
        // offset is also multiplied by the inverse longitude scale.
        lon = static_cast<int32_t>(e->lon + ((((r * sn) >> 18) * G_mapLonScaleInv) >> 18));
        lat = static_cast<int32_t>(e->lat + ((r * cs) >> 18));
    } else {
        // For a circle this is the southernmost point of the rim, moved 0.015 degree north to lie
        // inside.
        lat = Truncate32(static_cast<double>(e->lat) - e->radius + 3932.16);
        lon = e->lon;
    }
    int32_t pos[2] = {lat, lon};
    MAP_XY at = MapProjectFixed(pos);
    // Class A moves a further 0.015 degree north and east, so its label on a segment ends 0.03
    // degree from the middle. The position must be projected again.
    if (rec->cls == 'A') {
        pos[0] = Truncate32(static_cast<double>(pos[0]) + kInsetFixed);
        pos[1] = Truncate32(static_cast<double>(pos[1]) + kInsetFixed);
        at = MapProjectFixed(pos);
    }
    const float x = static_cast<float>(at.x), y = static_cast<float>(at.y);

    if (rec->cls == 'D') {
        GRL2_SetColorIndex(&G_drawListMap, 8);
        GRL2_PenWidth(&G_drawListMap, 1.0f);
        // Half the box width: a ceiling of 100 or more needs room for a third digit.
        const float w = rec->ceiling <= 99 ? 10.0f : 13.0f;
        // Sixteen points make eight strokes, two per side with a 6 pixel gap between them. With w
        // = 10 the top runs from x - 10 to x - 3 and from x + 3 to x + 10.
        const float box[32] = {x - w, y - 10, x - 3, y - 10, x + 3, y - 10, x + w, y - 10,  // top
                               x - w, y + 10, x - 3, y + 10, x + 3, y + 10, x + w, y + 10,  // bottom
                               x - w, y - 10, x - w, y - 3,  x - w, y + 3,  x - w, y + 10,  // left
                               x + w, y - 10, x + w, y - 3,  x + w, y + 3,  x + w, y + 10};
        GRL2_AddPoints(&G_drawListMap, box, 2, 16, 0, 0, GRL2_MODE_LINES);
        DrawText(7, 15.0f, DT_CENTER, x, y - 6.0f, "%d", rec->ceiling);
        if (name != nullptr) DrawText(7, 12.0f, DT_CENTER, x, y - 17.0f, "%s", name);
        return;
    }
    float s, c;
    // s is the text size and c half the distance between the two lines. With 14 and 7 the ceiling
    // is at y - 12, the floor at y + 2 and the name at y - 26.
    if ((rec->label1 & 0x80) != 0) s = 14.0f, c = 7.0f;
    else if ((rec->label1 & 0x40) != 0) s = 13.0f, c = 6.0f;
    else s = 12.0f, c = 5.0f;
    const float line[4] = {x - 5.0f, y, x + 6.0f, y};
    GRL2_AddPoints(&G_drawListMap, line, 2, 2, 0, 0, GRL2_MODE_LINES);
    // -20000 and, for the floor, -10000 are markers rather than altitudes, so they are tested
    // before the AGL bits.
    if (rec->ceiling == -20000) DrawText(textColour, s, DT_CENTER, x, y - 5.0f - c, "UTD");
    else if ((rec->label2 & 0x01) != 0) DrawText(textColour, s, DT_CENTER, x, y - 5.0f - c, "%d AGL", rec->ceiling);
    else DrawText(textColour, s, DT_CENTER, x, y - 5.0f - c, "%d", rec->ceiling);
    if (rec->floor == -10000) DrawText(textColour, s, DT_CENTER, x, y - 5.0f + c, "SFC");
    else if ((rec->label2 & 0x02) != 0) DrawText(textColour, s, DT_CENTER, x, y - 5.0f + c, "%d AGL", rec->floor);
    else DrawText(textColour, s, DT_CENTER, x, y - 5.0f + c, "%d", rec->floor);
    if (name != nullptr) DrawText(textColour, s, DT_CENTER, x, y - 5.0f - c - s, "%s", name);
}

void MapDrawAirspaceBounded(MAP_AIRSPACE* rec, const MAP_AIRSPACE_POINT* elements, uint32_t available,
                            const char* name) {
    if (rec == nullptr || rec->cls == 'E') return;
    const ClassStyle style = StyleOf(*rec);
    // A dashed class T gets no label at its elements, which leaves it to the box-centre label
    // after the loop.
    const bool endLabelOnly = rec->cls == 'T' && (rec->label2 & 0x10) != 0;
    GRL2_DRAW_LIST* const list = &G_drawListMap;
    GRL2_PenWidth(list, style.width);
    GRL2_SetColorIndex(list, style.colour);
    bool labelled = false;
    // The smaller count wins, so a record claiming more points than the caller holds cannot read
    // past the array. With no elements the closing label may still be drawn.
    const uint32_t count = elements == nullptr ? 0 : rec->numPoints < available ? rec->numPoints : available;
    for (uint32_t i = 0; i < count; ++i) {
        const MAP_AIRSPACE_POINT& e = elements[i];
        const bool segment = (e.kindBits & 0x01) != 0;
        if (segment) {
            const MAP_POINT p1{e.lat, e.lon}, p2{e.a1, e.a2};
            MAP_BBOX box;
            MapBoxFromPoints(&box, &p1, &p2);
            // Skipping a segment also skips its label, so labelled stays false. A circle or arc
            // outside the region still reaches the label test below.
            if (!BoxesMeet(box, G_mapView.viewBox)) continue;
        }
        const bool ownColour = (e.colourBits & 0x20) != 0;
        if (ownColour) GRL2_SetColorIndex(list, 5);
        if (segment) {
            const int32_t a[2] = {e.lat, e.lon}, b[2] = {e.a1, e.a2};
            const MAP_XY p1 = MapProjectFixed(a), p2 = MapProjectFixed(b);
            // Far zoomed out, both ends can fall on the same pixel, which leaves no line to draw.
            if (p1.x != p2.x || p1.y != p2.y) {
                const float p[4] = {static_cast<float>(p1.x), static_cast<float>(p1.y), static_cast<float>(p2.x),
                                    static_cast<float>(p2.y)};
                if (style.dashed)
                    GRL2_DrawDashLine(list, p, p + 2, 6.2831855f, 6.2831855f, static_cast<uint16_t>(style.colour), 2.0f);
                else
                    GRL2_AddPoints(list, p, 2, 2, 0, 0, GRL2_MODE_LINES);
            }
        } else if ((e.kindBits & 0x06) != 0) {
            const int32_t c[2] = {e.lat, e.lon};
            const MAP_XY centre = MapProjectFixed(c);
            const int32_t cx = centre.x, cy = centre.y;
            const float r = RadiusPixels(e.radius);
            if (!MapSegmentInView(static_cast<float>(cx) - r, static_cast<float>(cy) - r, static_cast<float>(cx) + r,
                                  static_cast<float>(cy) + r)) {
                // The whole circle lies off the map region: nothing to draw.
            } else if ((e.kindBits & 0x02) != 0) {
                GRL2_CircleMap(list, static_cast<float>(cx), static_cast<float>(cy), r, style.dashed ? 1 : 0);
            } else {
                // 3.8146973e-06 is 2^-18, giving radians. The map rotation is added because the
                // angles are stored relative to the ground, while the projected centre is in
                // screen pixels.
                const float start = G_mapRotationRad + static_cast<float>(e.a1) * 3.8146973e-06f;
                const float end = G_mapRotationRad + static_cast<float>(e.a2) * 3.8146973e-06f;
                GRL2_ArcMap(list, static_cast<float>(cx), static_cast<float>(cy), r, start, end, style.dashed ? 1 : 0);
            }
        }
        if (!endLabelOnly && (e.kindBits & 0x20) != 0 && MapZoom > 2 && LabelZoom(*rec, -1)) {
            MapDrawAirspaceLabel(&e, rec, name);
            labelled = true;
        }
        if (ownColour) GRL2_SetColorIndex(list, style.colour);
    }
    // Read again after the loop because drawing a label may have changed the class to B. Classes A
    // to D go without the box-centre label.
    const char cls = rec->cls;
    const bool abcde = cls == 'A' || cls == 'B' || cls == 'C' || cls == 'D' || cls == 'E';
    if (!abcde && !labelled && LabelZoom(*rec, 0)) MapDrawAirspaceLabel(nullptr, rec, name);
}

// The caller must supply at least numPoints elements, as no smaller limit is applied here.
void MapDrawAirspace(MAP_AIRSPACE* rec, const MAP_AIRSPACE_POINT* elements, const char* name) {
    if (rec == nullptr) return;
    MapDrawAirspaceBounded(rec, elements, rec->numPoints, name);
}

void WX_DrawTfrs() {
    WX_TFR_WALK walk = WX_StartTfrWalk();
    WX_TFR_OUTLINE outline;
    while (WX_NextTfrOutline(&walk, &outline))
        MapDrawAirspaceBounded(outline.record, outline.elements, outline.available, outline.label);
}

void MapDrawAirspaces() {
    for (MAP_SQUARE& slot : G_mapCache) {
        // The stored counts are held to the array sizes before they serve as loop limits.
        const uint32_t loaded = slot.numAirspaces < kSqAirspaces ? slot.numAirspaces : kSqAirspaces;
        const uint32_t n = slot.numAirspacesDrawn < loaded ? slot.numAirspacesDrawn : loaded;
        const uint32_t points = slot.numAirspacePoints < kSqAirspacePoints ? slot.numAirspacePoints : kSqAirspacePoints;
        for (uint32_t i = 0; i < n; ++i) {
            MAP_AIRSPACE& rec = slot.airspaces[i];
            if (!BoxesMeet(rec.box, G_mapView.viewBox)) continue;
            const uint32_t first = rec.firstPoint;
            // Guards the index and the subtraction below: with 100 points, a first point of 90
            // leaves 10 available, while 100 or more would make the unsigned difference zero or
            // wrap.
            if (first >= points) continue;
            MapDrawAirspaceBounded(&rec, &slot.airspacePoints[first], points - first, nullptr);
        }
    }
}
