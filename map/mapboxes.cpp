// The data boxes along the top of the moving map (distance, waypoint, ground
// speed and time to go of the map source), the range indication (the curved
// label of a circle around the own ship in track-up modes, the scale bar and
// north arrow north-up), and the two tests of whether a point or a segment
// concerns the map region.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "attitude/ahrs_drivers.h"
#include "core/numeric.h"
#include "devices/navdata.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "instruments/navinst.h"
#include "mapdata/mapdb.h"
#include "map/maplayers.h"
#include "map/map_view_writers.h"
#include "ui/knobs.h"
#include "ui/screen.h"

namespace {

constexpr uint32_t kBoxFlags = 0x491;   // left, centred on y, tall line
constexpr uint32_t kRingFlags = 0x20a;  // centred on x, top at y
constexpr int kLabelColour = 17, kValueColour = 31;

// Tenths of a nautical mile (or knot) in the selected unit, halves away from zero.
int64_t ToUnitTenths(int64_t tenths) {
    double v = static_cast<double>(tenths);
    if (G_navUnits == 1) v *= 1.1507795;
    else if (G_navUnits == 2) v *= 1.852;
    return static_cast<int64_t>(v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}
const char* DistanceUnit() { return G_navUnits == 1 ? "SM" : G_navUnits == 2 ? "KM" : "NM"; }
const char* SpeedUnit() { return G_navUnits == 1 ? "MH" : G_navUnits == 2 ? "KH" : "KT"; }

int32_t Fold3600(int64_t a) { return static_cast<int32_t>(((a % 3600) + 3600) % 3600); }

const NAV_SOURCE* MapSource() {
    const int32_t n = G_Nav.mapSrc;
    return n >= 0 && n <= 4 ? NavSource(n) : nullptr;
}

// One box: its label, then the value texts one after the other.
struct BoxWriter {
    float size;
    float y;
    float x;
    void Label(float at, const char* label) { x = static_cast<float>(DrawText(kLabelColour, size, kBoxFlags, at, y, "%s", label)); }
    void Value(const char* text, float textSize) {
        x = static_cast<float>(DrawText(kValueColour, textSize, kBoxFlags, x, y, "%s", text));
    }
    void Value(const char* text) { Value(text, size); }
};

}  // namespace

void MapFormatEte(int32_t seconds, char* out, size_t size) {
    if (seconds < 0) std::snprintf(out, size, " --- ");
    else if (seconds < 3600) std::snprintf(out, size, "%02d:%02d ", seconds / 60, seconds % 60);
    else if (seconds / 3600 > 99) std::snprintf(out, size, "99:59 ");  // two digits of hours
    else std::snprintf(out, size, "%02d:%02d ", seconds / 3600, (seconds / 60) % 60);
}

void MapFormatRange(int64_t tenthsNm, bool spaced, char* out, size_t size) {
    const int64_t t = ToUnitTenths(tenthsNm);
    const char* unit = DistanceUnit();
    const long long whole = static_cast<long long>(t / 10), tenth = static_cast<long long>(t % 10);
    if (tenthsNm < 100) {
        if (spaced) std::snprintf(out, size, " %lld.%lld %s ", whole, tenth, unit);
        else std::snprintf(out, size, "%lld.%lld%s", whole, tenth, unit);
    } else if (spaced) {
        std::snprintf(out, size, " %lld %s ", whole, unit);
    } else {
        std::snprintf(out, size, "%lld%s", whole, unit);
    }
}

void MapDrawDataBoxes() {
    GRL2_FONT_LIST* const remembered = G_curFontList;
    GRL2_SetCurFontList(&G_fontListMap3);
    GRL2_DRAW_LIST* const list = &G_drawListMap3;
    const SCREEN_REGION& r = G_mapRegion;
    const NAV_SOURCE* s = MapSource();
    const uint32_t flags = s != nullptr ? s->gpsFlags : 0;
    const bool valid = (flags & 0x01) != 0;
    // The waypoint, its distance and the time to it need an active waypoint
    // as well (as on the instrument pages): a fix without one shows dashes,
    // not an empty name, 0.0 and 00:00.
    const bool toWaypoint = (flags & 0x03) == 0x03;
    const bool compact = r.variant == kRegionCompact;
    const bool tapes = MapTapesShown() != 0;
    const float size = compact ? 11.5f : 13.0f;

    char text[32];
    auto distance = [&](BoxWriter& b, float at) {
        b.Label(at, "DIST ");
        if (!toWaypoint) return b.Value(" --- ");
        const int64_t t = ToUnitTenths(s->distToWpt);
        std::snprintf(text, sizeof text, " %lld.%lld ", static_cast<long long>(t / 10), static_cast<long long>(t % 10));
        b.Value(text);
        std::snprintf(text, sizeof text, "%s ", DistanceUnit());
        b.Value(text);
    };
    auto waypoint = [&](BoxWriter& b, float at) {
        b.Label(at, "WP ");
        if (!toWaypoint) return b.Value("--- ");
        std::snprintf(text, sizeof text, "%.8s ", s->wptId);
        b.Value(text);
    };
    auto speed = [&](BoxWriter& b, float at, bool unit) {
        b.Label(at, "GS ");
        if (!valid) return b.Value("---");
        const int64_t t = ToUnitTenths(s->gndSpeed);
        std::snprintf(text, sizeof text, "% 3lld", static_cast<long long>((t + 5) / 10));
        b.Value(text);
        if (unit) {
            std::snprintf(text, sizeof text, " %s", SpeedUnit());
            b.Value(text, size - 1.0f);
        }
    };
    auto timeToGo = [&](BoxWriter& b, float at) {
        b.Label(at, "ETE ");
        MapFormatEte(toWaypoint ? s->eteSec : -1, text, sizeof text);
        b.Value(text);
    };

    GRL2_SetColorIndex(list, 0);
    if (compact) {
        const float top = static_cast<float>(r.y0);
        GRL2_Rect(list, static_cast<float>(r.x0), top, static_cast<float>(r.x1 - 1), top + 15, GRL2_MODE_TRIFAN);
        BoxWriter b{size, top + 7, 0};
        timeToGo(b, static_cast<float>(r.x0 + 2));
        distance(b, static_cast<float>(r.cx - 40));
        speed(b, static_cast<float>(r.x1 - 66), true);
        if (toWaypoint) {
            GRL2_SetColorIndex(list, 0);
            GRL2_Rect(list, static_cast<float>(r.x0), top + 11, static_cast<float>(r.x0 + (r.cx - r.x0) / 2), top + 26,
                      GRL2_MODE_TRIFAN);
            BoxWriter w{size, top + 20, 0};
            waypoint(w, static_cast<float>(r.x0 + 2));
        }
    } else {
        const int32_t left = 2 * (r.cx - r.x0) / 3;
        const int32_t right = r.x1 - 1;
        const int32_t t = right - 2 * (right - r.cx) / 3;
        const float top = static_cast<float>(r.y0), mid = top + 9;
        GRL2_Rect(list, static_cast<float>(r.x0), top, static_cast<float>(r.x0 + left), top + 18, GRL2_MODE_TRIFAN);
        GRL2_Rect(list, static_cast<float>(t), top, static_cast<float>(right), top + 18, GRL2_MODE_TRIFAN);
        BoxWriter b{size, mid, 0};
        waypoint(b, static_cast<float>(r.x0));
        distance(b, static_cast<float>(r.x0 + left / 2));
        if (tapes) {
            timeToGo(b, static_cast<float>(t + 2));
            speed(b, static_cast<float>(t + 75), false);
        } else {
            timeToGo(b, static_cast<float>(t + 20));
            speed(b, static_cast<float>(r.x1 - 71), true);
        }
    }
    GRL2_SetCurFontList(remembered);
}

namespace {

struct RingRow {
    int32_t radius, step, centre;
};
// Radius (px), step per character and centre direction (0.1 degree counter-
// clockwise from up) of the range label by page; radius 0: no label.
RingRow RingFor(int32_t page) {
    switch (page) {
    case kPageEfisMap: return {355, 14, 3460};
    case kPageCheckMap: return {355, 14, 3480};
    case kPageEfisMapEms: case kPageCheckMapEms: return {258, 18, 3410};
    case kPageMapEngine: return {275, 25, 3250};
    case kPageMap: return {373, 20, 3350};
    default: return {0, 0, 0};
    }
}

// Tenths of a nautical mile that `pixels` cover at the current zoom.
int64_t PixelsToTenthsNm(int64_t pixels) {
    const int32_t zoom = MapZoom >= 0 && MapZoom < kMapZoomLevels ? MapZoom : 0;
    return pixels * G_mapZoomInvScale[zoom] * 60 * 10 / 262144;
}

// A point at direction d (0.1 degree counter-clockwise from up) and radius r
// from (ox, oy), on the fixed-point tables.
void RingPoint(int32_t ox, int32_t oy, int64_t r, int64_t d, float* x, float* y) {
    const int32_t a = Fold3600(d);
    *x = static_cast<float>(ox - ((r * G_sinTable[a]) >> 18));
    *y = static_cast<float>(oy - ((r * G_cosTable[a]) >> 18));
}

float ArcAngle(int64_t d) { return static_cast<float>(Fold3600(d + 1800) * 3.141592653589793 / 1800.0); }

void TrackUpLabel(int32_t colour) {
    const RingRow row = RingFor(G_pageId);
    if (row.radius == 0) return;
    char text[32];
    MapFormatRange(PixelsToTenthsNm(row.radius), false, text, sizeof text);
    const int64_t n = static_cast<int64_t>(std::strlen(text));
    const int32_t orient = G_mapOrient & 3;
    const int32_t ox = G_mapOwnShipXY[orient][0], oy = G_mapOwnShipXY[orient][1];
    const int64_t R = row.radius, u = row.step, A = row.centre;
    GRL2_DRAW_LIST* const list = &G_drawListMap2;
    const bool zoomKnob = G_knobRight.function == KNOB_ZOOM || G_knobLeft.function == KNOB_ZOOM;
    if (zoomKnob) {
        // The label's band, filled black, one quad per tenth of the step.
        float strip[2 * 2 * 402];
        int count = 0;
        const int64_t from = A - n * u, to = A + u;
        const int64_t pieces = std::min<int64_t>(200, std::max<int64_t>(1, (to - from) / 10));
        for (int64_t i = 0; i <= pieces; ++i) {
            const int64_t d = from + (to - from) * i / pieces;
            RingPoint(ox, oy, R, d, &strip[4 * count], &strip[4 * count + 1]);
            RingPoint(ox, oy, R + 14, d, &strip[4 * count + 2], &strip[4 * count + 3]);
            ++count;
        }
        GRL2_SetColorIndex(list, 0);
        GRL2_AddPoints(list, strip, 2, 2 * count, 0, 0, GRL2_MODE_TRISTRIP);
    }
    GRL2_SetColorIndex(list, colour);
    GRL2_PenWidth(list, 2.0f);
    const float start = ArcAngle(A - n * u), end = ArcAngle(A + u);
    GRL2_Arc(list, static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(R + 14), start, end);
    GRL2_Arc(list, static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(R), start, end);
    float ends[8];
    RingPoint(ox, oy, R, A + u, &ends[0], &ends[1]);
    RingPoint(ox, oy, R + 14, A + u, &ends[2], &ends[3]);
    RingPoint(ox, oy, R, A - n * u, &ends[4], &ends[5]);
    RingPoint(ox, oy, R + 14, A - n * u, &ends[6], &ends[7]);
    GRL2_AddPoints(list, ends, 2, 4, 0, 0, GRL2_MODE_LINES);
    for (int64_t i = 0; i < n; ++i) {
        float x, y;
        RingPoint(ox, oy, R + 11, A - i * u, &x, &y);
        DrawText(31, 13.0f, kRingFlags, x, y, "%c", text[i]);
    }
}

void NorthUpScale() {
    const SCREEN_REGION& r = G_mapRegion;
    const int32_t page = G_pageId;
    const bool tapePage = MapLayoutPage(page);
    const int32_t shift = tapePage && MapTapesShown() ? 90 : 0;
    const float left = static_cast<float>(r.x1 - 75 - shift), right = static_cast<float>(r.x1 - 1 - shift);
    const float top = static_cast<float>(r.y0);
    GRL2_DRAW_LIST* const list = &G_drawListMap2;
    GRL2_SetColorIndex(list, 0);
    GRL2_Rect(list, left - 3, top + 21, right + 1, top + 43, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(list, 31);
    GRL2_PenWidth(list, 2.0f);
    const float bar[] = {left, top + 33, left, top + 43, left, top + 38, right, top + 38, right, top + 33, right, top + 43};
    GRL2_AddPoints(list, bar, 2, 6, 0, 0, GRL2_MODE_LINES);
    char text[32];
    MapFormatRange(PixelsToTenthsNm(static_cast<int64_t>(right - left)), true, text, sizeof text);
    DrawText(31, 19.0f, kRingFlags, (left + right) / 2, top + 22, "%s", text);

    const bool wide =
        page == kPageMapEngine || page == kPageMap || page == kPagePageConfigMap || page == kPageKnobConfigMap;
    const float ax = static_cast<float>(r.x0 + (wide ? 150 : 20)), ay = static_cast<float>(r.y0 + (wide ? 60 : 80));
    const float arrow[] = {0, -30, 10, 5, 0, 0, -10, 5};
    GRL2_Translate(list, ax, ay);
    GRL2_SetColorIndex(list, 0);
    GRL2_AddPoints(list, arrow, 2, 4, 0, 0, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(list, 31);
    GRL2_PenWidth(list, 1.5f);
    GRL2_AddPoints(list, arrow, 2, 4, 0, 0, GRL2_MODE_LINE_LOOP);
    GRL2_TRSOff(list);
    DrawText(31, 19.0f, kRingFlags, ax, ay - 15, "N");
}

}  // namespace

// The texts go into G_fontListMap2, the text list drawn right after
// G_drawListMap2: in the caller's list (G_fontListMap during a rebuild) the
// black scale box, the arrowhead and the label band would cover them.
void MapDrawRangeRing() {
    GRL2_FONT_LIST* const remembered = G_curFontList;
    GRL2_SetCurFontList(&G_fontListMap2);
    if ((G_mapOrient & 2) != 0) {
        NorthUpScale();
    } else {
        int32_t ahrs = 0;
        GetMapHeading(&ahrs);
        const NAV_SOURCE* s = MapSource();
        const bool gpsTrack = s != nullptr && (s->gpsFlags & 0x1001) == 0x1001;
        TrackUpLabel(ahrs == 1 || gpsTrack ? 31 : 2);
    }
    GRL2_SetCurFontList(remembered);
}
