// The runway diagram beside an airport's information panel: a plan view of
// the runways scaled to fit, the current one outlined with its designators and
// traffic-side arrows, or a schematic of it when it has no threshold positions.
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "map/mapinfo.h"
#include "map/map_view_writers.h"
#include "ui/screen.h"

namespace {

constexpr int kWhite = 31, kYellow = 14, kGreen = 5;
// One degree of latitude is 60 nautical miles, about 364567 feet; this is the inverse.
constexpr double kDegreesPerFoot = 2.7429804545231117e-6;
constexpr double kFixed = 262144.0;

// Schematic arrows: five triangles each.
constexpr float kSchematicArrows[2][15][2] = {
    {{0, 0}, {12, -12}, {12, 12}, {12, -8}, {32, -8}, {12, 8}, {12, 8}, {32, 8}, {32, -8},
     {32, 8}, {32, 36}, {16, 36}, {16, 36}, {16, 8}, {32, 8}},
    {{0, 0}, {-12, -12}, {-12, 12}, {-12, -8}, {-12, 8}, {-32, 8}, {-12, -8}, {-32, -8}, {-32, 8},
     {-32, 8}, {-32, 36}, {-16, 8}, {-16, 8}, {-16, 36}, {-32, 36}}};
// Plan-view arrows: one line strip each.
constexpr float kPlanArrows[2][11][2] = {
    {{0, 2}, {3, 2}, {0, 0}, {-3, 2}, {0, 0}, {0, 2}, {0, 5}, {2, 8}, {5, 8}, {7, 5}, {7, -7}},
    {{0, 2}, {-3, 2}, {0, 0}, {3, 2}, {0, 0}, {0, 2}, {0, 5}, {-2, 8}, {-5, 8}, {-7, 5}, {-7, -7}}};

struct Area {
    float x0, y0, x1, y1, cx, cy;
};

// Whole pixels, truncated; points far off the panel (bad positions) held at a
// distance the int and float sides both keep.
int Pixel(double v) {
    if (!(v > -1e6)) return -1000000;
    if (v > 1e6) return 1000000;
    return static_cast<int>(v);
}

bool HasFirstThreshold(const MAP_RUNWAY& w) { return w.lat1 != 0 || w.lon1 != 0; }

void Schematic(const MAP_RUNWAY& w, const Area& a) {
    GRL2_DRAW_LIST* list = &G_drawList4;
    DrawText(kYellow, 11.5f, DT_TEXT_LEFT, a.x0 + 5, a.y1 - 18, "No Coordinates");
    char ends[2][11];
    MapSplitRunwayName(w.nameIndex, ends[0], ends[1]);
    GRL2_SetColorIndex(list, kWhite);
    const float line[4] = {a.cx, a.y0 + 5, a.cx, a.y1 - 5};
    GRL2_AddPoints(list, line, 2, 2, 0, 0, GRL2_MODE_LINES);
    // Each runway end gets one half of the panel, and q is a quarter of the width, so the texts
    // sit in the middle of their half. For x from 255 to 435, q is 45 and the centres are 300 and
    // 390.
    const int q = static_cast<int>(a.x1 - a.x0) / 4;
    const float centres[2] = {a.x0 + q, a.cx + q};
    for (int end = 0; end < 2; ++end) {
        const float x = centres[end];
        DrawText(kYellow, 11.5f, DT_TEXT_CENTER, x, a.y0 + 2, "Runway");
        DrawText(kWhite, 27, DT_TEXT_CENTER, x, a.y0 + 16, "%s", ends[end]);
        const bool side = (w.trafficSide & (1u << end)) != 0;
        const float* shape = &kSchematicArrows[side ? 1 : 0][0][0];
        // Shape 0 spans 0 to 32 and shape 1 spans -32 to 0, so the opposite shifts of 16 centre
        // both on x.
        GRL2_AddPoints(list, shape, 2, 15, side ? x + 16 : x - 16, a.y0 + 60, GRL2_MODE_TRIANGLES);
    }
}

struct Xy {
    double x, y;
};

// A plan arrow turned by t and placed at (x, y).
void PlanArrow(int shape, double t, int x, int y) {
    float points[11][2];
    const double c = std::cos(t), s = std::sin(t);
    for (int i = 0; i < 11; ++i) {
        // Turns the points about the arrow tip at (0, 0). As y grows downward, a positive t turns
        // clockwise on the screen. The position is added by GRL2_AddPoints.
        const double px = kPlanArrows[shape][i][0], py = kPlanArrows[shape][i][1];
        points[i][0] = static_cast<float>(px * c - py * s);
        points[i][1] = static_cast<float>(px * s + py * c);
    }
    GRL2_AddPoints(&G_drawList4, &points[0][0], 2, 11, static_cast<float>(x), static_cast<float>(y),
                   GRL2_MODE_LINE_STRIP);
}

}  // namespace

GRL2_RECT MapDiagramPanel() {
    GRL2_RECT r{255, 313, 435, 458};
    if (G_mapRegion.variant == kRegionFull && G_mapEngine == 0) {
        r.x0 = static_cast<int16_t>(r.x0 + 203);
        r.x1 = static_cast<int16_t>(r.x1 + 203);
    }
    return r;
}

void MapDrawRunwayDiagram(const MAP_ITEM* item, int32_t runway) {
    if (item == nullptr) return;
    const GRL2_RECT panel = MapDiagramPanel();
    MapDrawPanelFrame(&panel, "RUNWAYS");
    Area a{};
    // The top 20 pixels of the panel are left to the title.
    a.x0 = panel.x0, a.x1 = panel.x1, a.y0 = panel.y0 + 20.0f, a.y1 = panel.y1;
    a.cx = a.x0 + (a.x1 - a.x0) * 0.5f;
    a.cy = a.y0 + (a.y1 - a.y0) * 0.5f;
    const int count = item->airport.numRunways < kItemRunways ? item->airport.numRunways : kItemRunways;
    if (count == 0) {
        DrawText(kYellow, 14, DT_TEXT_CENTER, a.x0 + (a.x1 - a.x0) / 2, a.y0 + 15, "RUNWAYS NOT AVAILABLE");
        return;
    }
    // An index out of range is held to the first or last runway, so the record read below exists.
    const int k = runway < 0 ? 0 : runway >= count ? count - 1 : runway;
    const MAP_RUNWAY& current = item->runways[k];
    if (!HasFirstThreshold(current)) {
        Schematic(current, a);
        return;
    }

    const MAP_AIRPORT& apt = item->airport;
    // Shrinks longitude differences to the scale of latitude: at 60 degrees north a degree of
    // longitude is half as long as one of latitude. Without it the runway angles would be
    // distorted.
    const double c = std::cos(apt.lat / kFixed * M_PI / 180.0);
    // Starts beyond any real coordinate, at plus and minus 200 degrees, so the first runway
    // replaces all four limits.
    int64_t latMin = 200 * 262144LL, latMax = -200 * 262144LL, lonMin = latMin, lonMax = latMax;
    for (int i = 0; i < count; ++i) {
        const MAP_RUNWAY& w = item->runways[i];
        // A runway without a first longitude would stretch the box to longitude 0 and shrink the
        // others to a dot. The drawing loop skips it as well.
        if (w.lon1 == 0) continue;
        for (const int64_t lat : {int64_t{w.lat1}, int64_t{w.lat2}}) {
            if (lat < latMin) latMin = lat;
            if (lat > latMax) latMax = lat;
        }
        for (const int64_t lon : {int64_t{w.lon1}, int64_t{w.lon2}}) {
            if (lon < lonMin) lonMin = lon;
            if (lon > lonMax) lonMax = lon;
        }
    }
    const double dLat = static_cast<double>(latMax - latMin) / kFixed;
    const double dLonC = static_cast<double>(lonMax - lonMin) * c / kFixed;
    const double extent = dLat > dLonC ? std::fabs(dLat) : std::fabs(dLonC);
    // The larger extent is fitted to half the side of the panel less 7 pixels, because layout
    // measures from the airport position, not from the middle of the box. That position may lie at
    // one edge of the box, and the far threshold then still fits along this axis. An area 125 high
    // gives 55.5.
    const double half = dLat > dLonC ? (a.y1 - a.y0) * 0.5 - 7 : (a.x1 - a.x0) * 0.5 - 7;
    // Thresholds that all coincide give no extent to scale by: the schematic shows the runway.
    if (!(extent > 0.0) || !std::isfinite(half / extent)) {
        Schematic(current, a);
        return;
    }
    const double s = half / extent;

    struct Strip {
        Xy first, second, p[4];
        double angle;
    };
    const auto layout = [&](const MAP_RUNWAY& w) {
        Strip r{};
        // The airport position falls on the centre of the area. Latitude is subtracted because
        // screen y grows downward.
        r.first = {a.cx + (static_cast<double>(w.lon1) - apt.lon) / kFixed * c * s,
                   a.cy - (static_cast<double>(w.lat1) - apt.lat) / kFixed * s};
        r.second = {a.cx + (static_cast<double>(w.lon2) - apt.lon) / kFixed * c * s,
                    a.cy - (static_cast<double>(w.lat2) - apt.lat) / kFixed * s};
        // On the screen this angle points from the second threshold to the first, so adding along
        // it at the first end leads away from the runway. A runway with its first end due south of
        // the second gives pi / 2, straight down.
        r.angle = std::atan2(static_cast<double>(w.lat2) - w.lat1, (static_cast<double>(w.lon1) - w.lon2) * c);
        // With the width in feet, half the strip is two true widths, so the strip is drawn four
        // times too wide to stay visible: 150 feet appear as 600. This half hides the outer one,
        // which is already used up in s.
        const double half = w.width * kDegreesPerFoot * 2 * s;
        const double up = r.angle + M_PI / 2, down = r.angle - M_PI / 2;
        // The corners run around the strip in order; both the filled fan and the closed outline
        // depend on that.
        r.p[0] = {r.first.x + half * std::cos(up), r.first.y + half * std::sin(up)};
        r.p[1] = {r.first.x + half * std::cos(down), r.first.y + half * std::sin(down)};
        r.p[2] = {r.second.x + half * std::cos(down), r.second.y + half * std::sin(down)};
        r.p[3] = {r.second.x + half * std::cos(up), r.second.y + half * std::sin(up)};
        return r;
    };
    GRL2_DRAW_LIST* list = &G_drawList4;
    GRL2_PenWidth(list, 1.5f);
    GRL2_SetColorIndex(list, kGreen);
    for (int i = 0; i < count; ++i) {
        const MAP_RUNWAY& w = item->runways[i];
        if (w.lon1 == 0) continue;
        const Strip r = layout(w);
        float quad[4][2];
        for (int j = 0; j < 4; ++j) quad[j][0] = static_cast<float>(r.p[j].x), quad[j][1] = static_cast<float>(r.p[j].y);
        GRL2_AddPoints(list, &quad[0][0], 2, 4, 0, 0, GRL2_MODE_TRIFAN);
    }

    char ends[2][11];
    MapSplitRunwayName(current.nameIndex, ends[0], ends[1]);
    // Reached when the first threshold has a latitude but longitude 0: HasFirstThreshold accepts
    // it, yet no strip was drawn for it, so a line of text names the runway.
    if (current.lon1 == 0) {
        MapLoadRunwayName(current.nameIndex);
        const char* name = current.nameIndex < kRunwayNameCount ? G_mapRunwayNames[current.nameIndex] : "";
        DrawText(kWhite, 17, DT_TEXT_LEFT, a.x0 + 5, a.y1 - 20, "%.11s -- No Coordinates", name);
        return;
    }
    const Strip r = layout(current);
    const double t = r.angle;
    // The second designator takes the same offset with the sign reversed. For t = pi / 2 the
    // offset is (-20, 0): the first stands 20 pixels left of its end, the second 20 pixels right.
    const double ox = std::round(t < 0 ? 20 * std::sin(t) : -20 * std::sin(t));
    const double oy = std::round(t < 0 ? 20 * std::cos(t) : -20 * std::cos(t));
    constexpr uint32_t kMiddle = DT_INERT_080 | DT_CENTER | DT_VCENTER;
    DrawText(kWhite, 13, kMiddle, static_cast<float>(Pixel(r.first.x + ox)),
             static_cast<float>(Pixel(r.first.y + oy)), "%.5s", ends[0]);
    DrawText(kWhite, 13, kMiddle, static_cast<float>(Pixel(r.second.x - ox)),
             static_cast<float>(Pixel(r.second.y - oy)), "%.5s", ends[1]);
    GRL2_SetColorIndex(list, kWhite);
    // The tip sits 5 pixels beyond the runway end. A set bit picks row 0 here but row 1 in
    // Schematic, as the two tables are ordered differently. At t = pi / 2 the shape is not turned,
    // and row 0 hooks to the right.
    PlanArrow((current.trafficSide & 1u) != 0 ? 0 : 1, t - M_PI / 2, Pixel(r.first.x + 5 * std::cos(t)),
              Pixel(r.first.y + 5 * std::sin(t)));
    PlanArrow((current.trafficSide & 2u) != 0 ? 0 : 1, t + M_PI / 2, Pixel(r.second.x - 5 * std::cos(t)),
              Pixel(r.second.y - 5 * std::sin(t)));
    GRL2_PenWidth(list, 1.5f);
    float outline[5][2];
    // Five points for four corners: j % 4 returns to the first one and closes the strip.
    for (int j = 0; j < 5; ++j)
        outline[j][0] = static_cast<float>(r.p[j % 4].x), outline[j][1] = static_cast<float>(r.p[j % 4].y);
    GRL2_AddPoints(list, &outline[0][0], 2, 5, 0, 0, GRL2_MODE_LINE_STRIP);
}
