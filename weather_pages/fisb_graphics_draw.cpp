// FIS-B graphics on the moving map: polygons and circular prisms in the
// colour of their time state, labelled with their altitude limits in hundreds
// of feet; and the ground stations heard lately.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/geodesy.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "mapdata/map_geodesy.h"
#include "mapdata/geometry.h"
#include "mapdata/mapgeometry.h"
#include "weather/fisb_graphics.h"
#include "weather/gdl90.h"
#include "weather/wxstate.h"
#include "weather_pages/fisb_graphics_draw.h"

namespace {

constexpr double kUnit = 262144.0;  // 2^-18 degree a unit
// Radii beyond this are no overlay of this world: the prism is skipped.
constexpr float kMaxRadiusNm = 1000.0f;
constexpr float kOutlinePen = 4.0f, kLabelPen = 2.0f;
constexpr int kLabelColor = 31;
constexpr uint32_t kLabelFlags = 0x20A;  // centred, top at y
constexpr int kLabelZoom = 6;            // polygon labels from this zoom in
constexpr float kPrismLabelRadius = 20.0f;  // pixels
constexpr int kStationColor = 11;
constexpr float kStationRadius = 6.0f;
constexpr int64_t kStationHeardSec = 1200;

GRL2_DRAW_LIST* const g_list = &G_drawListMap2;

bool BoxesMeet(const MAP_BBOX& a, const MAP_BBOX& b) {
    return !(a.lonMax < b.lonMin || a.lonMin > b.lonMax || a.latMax < b.latMin || a.latMin > b.latMax);
}

// A position of the record: finite and on the globe, checked before it
// becomes an integer.
bool OnGlobe(float lat, float lon) {
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0f && std::fabs(lon) <= 180.0f;
}
MAP_POINT Fixed(double lat, double lon) {
    return MAP_POINT{static_cast<int32_t>(lat * kUnit), static_cast<int32_t>(lon * kUnit)};
}
void Screen(const MAP_POINT& p, float* x, float* y) {
    double xy[2];
    MapLatLonToScreen(GEO_POS{p.lat, p.lon}, xy);
    *x = static_cast<float>(xy[0]);
    *y = static_cast<float>(xy[1]);
}

// Clips of the outlines and their labels: the map's layer rectangle. The
// font list keeps its clip afterwards, as the map frame sets the same one.
void ClipOn() {
    const GRL2_RECT clip = MapLayerClip();
    GRL2_SetClipRect(g_list, &clip);
    GRL2_ClipText(G_curFontList, &clip);
}
void ClipOff() { GRL2_SetClipRect(g_list, nullptr); }

// The label: a short bar at (x, y), the top above it and the bottom below
// (text size, top y and bottom y given), "A" after AGL altitudes.
void Label(float x, float y, float size, float topY, float bottomY, int32_t top, int32_t bottom, bool surface,
           bool agl) {
    GRL2_PenWidth(g_list, kLabelPen);
    const float bar[4] = {x - 8.0f, y, x + 9.0f, y};
    GRL2_AddPoints(g_list, bar, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
    const char* unit = agl ? "A" : "";
    DrawText(kLabelColor, size, kLabelFlags, x, topY, "%d%s", top / 100, unit);
    if (surface) DrawText(kLabelColor, size, kLabelFlags, x, bottomY, "SFC");
    else DrawText(kLabelColor, size, kLabelFlags, x, bottomY, "%d%s", bottom / 100, unit);
}

int Zoom() { return std::clamp(MapZoom, 0, kMapZoomLevels - 1); }

void FISB_DrawPolygon(const FISB_GRAPHIC* record) {
    if (record == nullptr) return;
    const int state = FISB_GraphicTimeState(record);
    if (state == 0) return;
    GRL2_SetColorIndex(g_list, FISB_TimeStateColor(state));
    const int n = std::min<int>(record->itemCount, kFisbMaxVertices);
    float points[kFisbMaxVertices][2];
    int used = 0;
    MAP_BBOX box{};
    int32_t lowest = 99999, highest = -1;
    double sumLat = 0.0, sumLon = 0.0;
    for (int i = 0; i < n; ++i) {
        FISB_VERTEX v;
        std::memcpy(&v, record->items + i * sizeof v, sizeof v);
        if (!OnGlobe(v.lat, v.lon)) continue;
        const MAP_POINT p = Fixed(v.lat, v.lon);
        if (used == 0) MapBoxFromPoints(&box, &p, &p);
        else MapBoxAddPoint(&box, &p);
        lowest = std::min(lowest, v.alt);
        highest = std::max(highest, v.alt);
        sumLat += v.lat;
        sumLon += v.lon;
        Screen(p, &points[used][0], &points[used][1]);
        ++used;
    }
    if (used == 0 || !BoxesMeet(box, G_mapView.viewBox)) return;
    const MAP_POINT centroid = Fixed(sumLat / used, sumLon / used);

    ClipOn();
    GRL2_PenWidth(g_list, kOutlinePen);
    GRL2_AddPoints(g_list, &points[0][0], 2, used, 0.0f, 0.0f, GRL2_MODE_LINE_LOOP);
    if (MapZoom >= kLabelZoom) {
        float x, y;
        Screen(centroid, &x, &y);
        Label(x, y, 12.0f, y - 10.0f, y, highest, lowest, highest == lowest,
              record->geometry == kFisbPolygonAgl);
    }
    ClipOff();
}

struct ScreenPoint {
    double x, y;
};

// The point at parameter t of an ellipse of radii ra, rb turned by a (radians).
ScreenPoint OnEllipse(const ScreenPoint& c, double ra, double rb, double a, double t) {
    return ScreenPoint{c.x + ra * std::cos(a) * std::cos(t) - rb * std::sin(a) * std::sin(t),
                       c.y + ra * std::sin(a) * std::cos(t) + rb * std::cos(a) * std::sin(t)};
}

// A prism whose centres lie on the globe and whose radii are plausible.
bool PrismUsable(const FISB_PRISM& p) {
    const auto radius = [](float r) { return std::isfinite(r) && r >= 0.0f && r <= kMaxRadiusNm; };
    return OnGlobe(p.lat1, p.lon1) && OnGlobe(p.lat2, p.lon2) && radius(p.radiusAxis) && radius(p.radiusCross);
}

// The coarse box of a prism: both centres widened by the larger radius taken
// as degrees, held to the globe.
MAP_BBOX PrismBox(const FISB_PRISM& p) {
    const double r = std::max(p.radiusAxis, p.radiusCross);
    const auto lat = [](double v) { return std::clamp(v, -90.0, 90.0); };
    const auto lon = [](double v) { return std::clamp(v, -180.0, 180.0); };
    const MAP_POINT lo1 = Fixed(lat(p.lat1 - r), lon(p.lon1 - r)), hi1 = Fixed(lat(p.lat1 + r), lon(p.lon1 + r));
    const MAP_POINT lo2 = Fixed(lat(p.lat2 - r), lon(p.lon2 - r)), hi2 = Fixed(lat(p.lat2 + r), lon(p.lon2 + r));
    MAP_BBOX box;
    MapBoxFromPoints(&box, &lo1, &hi1);
    MapBoxAddPoint(&box, &lo2);
    MapBoxAddPoint(&box, &hi2);
    return box;
}

void DrawPrism(const FISB_PRISM& p, bool agl) {
    if (!PrismUsable(p) || !BoxesMeet(PrismBox(p), G_mapView.viewBox)) return;
    const double scale = G_mapZoomScale[Zoom()] / kUnit;  // pixels a degree
    const double ra = p.radiusAxis / 60.0 * scale, rb = p.radiusCross / 60.0 * scale;
    const MAP_POINT c1 = Fixed(p.lat1, p.lon1), c2 = Fixed(p.lat2, p.lon2);
    float x1, y1, x2, y2;
    Screen(c1, &x1, &y1);
    Screen(c2, &x2, &y2);
    const float angle = static_cast<float>(p.angle);
    GRL2_ELLIPSELINE(g_list, x1, y1, static_cast<float>(ra), static_cast<float>(rb), angle);
    const int32_t pos1[2] = {c1.lat, c1.lon}, pos2[2] = {c2.lat, c2.lon};
    if (!SamePoint(pos1, pos2)) GRL2_ELLIPSELINE(g_list, x2, y2, static_cast<float>(ra), static_cast<float>(rb), angle);
    if (x1 != x2 || y1 != y2) {
        const ScreenPoint s1{x1, y1}, s2{x2, y2};
        // The two outer tangents common to both ellipses (equal in shape and
        // turn): the points where an ellipse runs parallel to the line
        // between the centres, on either side of it.
        const double a = p.angle * M_PI / 180.0;
        const double phi = std::atan2(s2.y - s1.y, s2.x - s1.x) - a;
        const double t = std::atan2(-rb * std::cos(phi), ra * std::sin(phi));
        const ScreenPoint e[4] = {OnEllipse(s1, ra, rb, a, t), OnEllipse(s2, ra, rb, a, t),
                                  OnEllipse(s1, ra, rb, a, t + M_PI), OnEllipse(s2, ra, rb, a, t + M_PI)};
        float pts[8];
        for (int i = 0; i < 4; ++i) {
            pts[2 * i] = static_cast<float>(e[i].x);
            pts[2 * i + 1] = static_cast<float>(e[i].y);
        }
        GRL2_AddPoints(g_list, pts, 2, 4, 0.0f, 0.0f, GRL2_MODE_LINES);
    }
    if (ra < kPrismLabelRadius && rb < kPrismLabelRadius) return;
    const float lx = static_cast<float>(x1 + 0.4 * ra), ly = static_cast<float>(y1 + 0.4 * rb);
    const float nm = std::max(p.radiusAxis, p.radiusCross);
    const float size = nm > 20.0f ? 14.0f : nm > 10.0f ? 13.0f : 12.0f;
    const float offset = nm > 20.0f ? 7.0f : nm > 10.0f ? 6.0f : 5.0f;
    Label(lx, ly, size, ly - offset - 5.0f, ly - 5.0f + offset, p.top, p.bottom, p.bottom == 0, agl);
    // The next prism's outline in the outline pen again.
    GRL2_PenWidth(g_list, kOutlinePen);
}

void FISB_DrawPrisms(const FISB_GRAPHIC* record) {
    if (record == nullptr) return;
    const int state = FISB_GraphicTimeState(record);
    if (state == 0) return;
    GRL2_SetColorIndex(g_list, FISB_TimeStateColor(state));
    ClipOn();
    GRL2_PenWidth(g_list, kOutlinePen);
    // The count byte can name up to 255 prisms; only 64 fit in the record.
    const int n = std::min<int>(record->itemCount, kFisbMaxPrisms);
    for (int i = 0; i < n; ++i) {
        FISB_PRISM p;
        std::memcpy(&p, record->items + i * sizeof p, sizeof p);
        DrawPrism(p, record->geometry == kFisbPrismAgl);
    }
    ClipOff();
}

}  // namespace

void FISB_DrawGraphics() {
    const int32_t count = G_fisbGraphics.count;
    const int n = std::min(count, kFisbGraphicRecords);
    for (int i = 0; i < n; ++i) {
        const FISB_GRAPHIC* r = &G_fisbGraphics.records[i];
        switch (r->geometry) {
            case kFisbPolygonMsl:
            case kFisbPolygonAgl:
                FISB_DrawPolygon(r);
                break;
            case kFisbPrismMsl:
            case kFisbPrismAgl:
                FISB_DrawPrisms(r);
                break;
            default:
                break;
        }
    }
}

void FISB_DrawGroundStations() {
    const int n = std::clamp<int32_t>(G_adsbLink.groundCount, 0, 10);
    const int64_t now = G_Wx.Time.sec;
    bool clipped = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t* entry = G_adsbLink.groundTable[i];
        float lat, lon;
        uint32_t heard;
        std::memcpy(&lat, entry, 4);
        std::memcpy(&lon, entry + 4, 4);
        std::memcpy(&heard, entry + 16, 4);
        if (now - static_cast<int64_t>(heard) > kStationHeardSec || !OnGlobe(lat, lon)) continue;
        if (!clipped) {
            ClipOn();
            GRL2_SetColorIndex(g_list, kStationColor);
            clipped = true;
        }
        float x, y;
        Screen(Fixed(lat, lon), &x, &y);
        GRL2_Circle(g_list, x, y, kStationRadius, GRL2_MODE_TRIFAN);
    }
    if (clipped) ClipOff();
}
