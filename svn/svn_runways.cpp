// Runways of the airports ahead lying on the terrain (outline, bands and, as
// the aircraft closes in, the markings and the runway numbers) and a sign with
// each airport's identifier.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geodesy.h"
#include "core/syslog.h"
#include "grl2/grl2_text.h"
#include "grl2/palette.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "mapdata/maprecords.h"
#include "map/map_page.h"
#include "svn/flightdata_merge.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_runways.h"
#include "svn/svn_state.h"
#include "svn/svn_text3d.h"

namespace {

// Turns an airport record into scene vertices: runway outlines, strips and markings, and a sign on
// a post. SVN_buildCheckRunways tells whether the airport touches the view;
// SVN_buildSelectedRunways does not repeat that test, but applies range limits, adds detail as the
// distance shrinks and may finish with SVN_buildAirportSign. Drawable runways are first converted
// to Runway values in scene units, and the marking routines then place points by their distance
// from a chosen end. Vertices are appended to arrays in G_svn whose counters are not reset here,
// so they must be emptied before a new scene is built.
constexpr float kFt = static_cast<float>(kSvnFeetToScene);
constexpr float kPi = 3.14159265358979f;
constexpr int kDrawnRunways = 10;
constexpr uint32_t kRunwayVerts = 720, kRunwayTextVerts = 720;
constexpr float kWhite[4] = {1, 1, 1, 1};

bool Usable(const MAP_ITEM& item) {
    return item.itemKind == 1 && item.airportLoaded != 0 && item.runwaysLoaded != 0;
}

// The cap matches the size of the local arrays in SVN_buildSelectedRunways.
int DrawnCount(const MAP_ITEM& item) { return std::min<int>(item.airport.numRunways, kDrawnRunways); }

// Marking class bits: 1 aiming point, 2 designator, 4 threshold bars.
int MarkingClass(uint8_t index) {
    if (index >= kMarkingNameCount) return 2;
    MapLoadMarkingName(index);
    const char* t = G_mapMarkingNames[index];
    if (strncmp(t, "PIR", 3) == 0) return 7;
    if (strncmp(t, "NPI", 3) == 0) return 6;
    if (strncmp(t, "NONE", 4) == 0) return 0;
    return 2;
}

// The end's text of a designator: one leading 0 dropped before a digit, and
// only printable characters kept.
void EndText(const char* from, size_t len, char* out, size_t size) {
    // "09L" becomes "9L" and "00" becomes "0", while a lone "0" stays as it is.
    if (len >= 2 && from[0] == '0' && from[1] >= '0' && from[1] <= '9') ++from, --len;
    size_t n = 0;
    for (size_t i = 0; i < len && n + 1 < size; ++i)
        if (from[i] > ' ' && from[i] <= '~') out[n++] = from[i];
    out[n] = '\0';
}

// One runway in scene units: ends (x, y, z), direction (s, c) from end 2 to
// end 1, half width, gradient, displaced thresholds, classes and end texts.
struct Runway {
    float x1, y1, z1, x2, y2, z2;
    // The angle a is taken from the z axis towards x, so (s, c) is the unit vector (x, z) pointing
    // from end 2 to end 1.
    float s, c, a;
    float w;  // width, scene units
    // Rise per scene unit from end 2 to end 1; it includes the height exaggeration, since y1 and
    // y2 do.
    float g;
    float disp[2];
    int cls[2];
    int32_t dist[2];  // tenths of a NM from the own-ship position
    char text[2][10];
};

// An elevation of -10000 is replaced by that of the airport, so that the end lies at field level.
float EndHeight(int16_t elev, int16_t field) {
    return static_cast<float>(elev == -10000 ? field : elev) * kSvnHeightExaggeration * kFt;
}

void Derive(const MAP_ITEM& item, const MAP_RUNWAY& r, Runway* out) {
    const SVN_MESH* mesh = &G_svn.svn;
    Runway& w = *out;
    const int32_t p1[2] = {r.lat1, r.lon1}, p2[2] = {r.lat2, r.lon2};
    w.x1 = SVN_SceneX(mesh, p1), w.z1 = SVN_GridRow(mesh, p1);
    w.x2 = SVN_SceneX(mesh, p2), w.z2 = SVN_GridRow(mesh, p2);
    w.y1 = EndHeight(r.elev1, item.airport.elevation);
    w.y2 = EndHeight(r.elev2, item.airport.elevation);
    w.a = std::atan2(w.x1 - w.x2, w.z1 - w.z2);
    w.s = std::sin(w.a), w.c = std::cos(w.a);
    w.w = static_cast<float>(r.width) * kFt;
    // A runway without a length in its record takes the distance between its
    // ends, so that its markings stay on its surface.
    float len = static_cast<float>(r.length) * kFt;
    if (len <= 0.0f) len = std::hypot(w.x1 - w.x2, w.z1 - w.z2);
    // Both ends on one spot and no length in the record leave len at 0; the gradient is then 0
    // instead of a division by zero.
    w.g = len > 0.0f ? (w.y1 - w.y2) / len : 0.0f;
    w.disp[0] = static_cast<float>(r.endFeet1) * kFt;
    w.disp[1] = static_cast<float>(r.endFeet2) * kFt;
    w.cls[0] = MarkingClass(r.marking1);
    w.cls[1] = MarkingClass(r.marking2);
    const MAP_LATLON own{G_mapHeader.ownLat, G_mapHeader.ownLon};
    const MAP_LATLON e1{r.lat1, r.lon1}, e2{r.lat2, r.lon2};
    w.dist[0] = MapDistanceTo(&own, &e1);
    w.dist[1] = MapDistanceTo(&own, &e2);
    w.text[0][0] = w.text[1][0] = '\0';
    // An index outside the table leaves both texts empty, and Designator then draws nothing.
    if (r.nameIndex < kRunwayNameCount) {
        MapLoadRunwayName(r.nameIndex);
        // The extra zero byte ends the string even when the name fills all kRunwayNameLen
        // characters.
        char name[kRunwayNameLen + 1] = {};
        memcpy(name, G_mapRunwayNames[r.nameIndex], kRunwayNameLen);
        const char* slash = strchr(name, '/');
        // "09L/27R" gives first = 3, so end 1 gets "9L" and end 2 "27R". Without a slash the whole
        // name goes to end 1 and end 2 stays empty.
        const size_t first = slash != nullptr ? static_cast<size_t>(slash - name) : strlen(name);
        EndText(name, first, w.text[0], sizeof w.text[0]);
        if (slash != nullptr) EndText(slash + 1, strlen(slash + 1), w.text[1], sizeof w.text[1]);
    }
}

// The scene point at distance d (scene units) along the runway from end k
// (0: end 1 towards end 2, 1: end 2 towards end 1), l to the side.
void Point(const Runway& w, int k, float d, float l, float* p) {
    if (k == 0) {
        p[0] = w.x1 - d * w.s + l * w.c, p[1] = w.y1 - d * w.g, p[2] = w.z1 - d * w.c - l * w.s;
    } else {
        p[0] = w.x2 + d * w.s - l * w.c, p[1] = w.y2 + d * w.g, p[2] = w.z2 + d * w.c + l * w.s;
    }
}

// Appends white triangles, n vertices, only when all of them fit in what the
// renderer draws: a marking is drawn whole or not at all.
void AddWhite(const float* const* points, uint32_t n) {
    SVN_STATE& s = G_svn;
    // A refused rectangle of 6 vertices does not close the array: an arrowhead of 3 may still fit
    // after it.
    if (s.numOverlayVerts + n > kSvnOverlayVertsDrawn) return;
    for (uint32_t i = 0; i < n; ++i) {
        float* v = s.overlayVerts[s.numOverlayVerts++];
        v[0] = points[i][0], v[1] = points[i][1], v[2] = points[i][2];
        v[3] = kWhite[0], v[4] = kWhite[1], v[5] = kWhite[2], v[6] = kWhite[3];
    }
}

// A white rectangle from d0 to d1 along the runway from end k, l0 to l1 to the side.
void Patch(const Runway& w, int k, float d0, float d1, float l0, float l1) {
    float p[4][3];
    Point(w, k, d0, l0, p[0]), Point(w, k, d0, l1, p[1]);
    Point(w, k, d1, l1, p[2]), Point(w, k, d1, l0, p[3]);
    const float* quad[6] = {p[0], p[1], p[2], p[2], p[3], p[0]};
    AddWhite(quad, 6);
}

// An arrowhead pointing along the runway away from end k, its tip at d.
void ArrowHead(const Runway& w, int k, float d, float l, float length, float halfWidth) {
    float tip[3], left[3], right[3];
    Point(w, k, d, l, tip);
    Point(w, k, d - length, l - halfWidth, left);
    Point(w, k, d - length, l + halfWidth, right);
    const float* triangle[3] = {tip, left, right};
    AddWhite(triangle, 3);
}

// Shares what is left between the two ends' markings into 13 equal parts and paints parts 0, 3, 6,
// 9 and 12. For 8000 ft, no displacement and class 7 at both ends, rest is 8000 - 100 - 1200 =
// 6700 ft and start is 50 + 600 = 650 ft. The first dash runs from 650 to about 1165 ft and the
// last one ends at 7350 ft, again 650 ft from the far end.
void Centreline(const Runway& w, float length) {
    float shift = 0.0f, rest = length - w.disp[0] - w.disp[1] - 100 * kFt;
    for (int k = 0; k < 2; ++k) {
        if (w.cls[k] & 2) rest -= 400 * kFt;
        if (w.cls[k] & 4) rest -= 200 * kFt;
    }
    if (w.cls[0] & 2) shift += 400 * kFt;
    if (w.cls[0] & 4) shift += 200 * kFt;
    // A runway too short for its markings gets no centreline; a negative rest would lay the dashes
    // backwards.
    if (!(rest > 0.0f)) return;
    const float start = 50 * kFt + w.disp[0] + shift;
    for (int k = 0; k <= 12; k += 3)
        Patch(w, 0, start + static_cast<float>(k) * rest / 13, start + static_cast<float>(k + 1) * rest / 13,
              -2 * kFt, 2 * kFt);
}

void DisplacedThreshold(const Runway& w, int k) {
    const float t = w.disp[k], half = w.w / 2;
    Patch(w, k, t - 10 * kFt, t + 10 * kFt, -(half - 6 * kFt), half - 6 * kFt);
    // Four arrowheads divide the bar into five steps. At 150 ft width step is 138 / 5 = 27.6 ft,
    // which puts them 41.4 and 13.8 ft to either side of the centre, with tips 1 ft short of the
    // bar.
    const float step = (w.w - 12 * kFt) / 5;
    for (int i = 1; i <= 4; ++i)
        ArrowHead(w, k, t - 11 * kFt, half - 6 * kFt - static_cast<float>(i) * step, 25 * kFt, step * 0.4f);
    for (const float back : {150.0f, 300.0f, 450.0f}) {
        const float d = back * kFt;
        // Arrows are kept within the displaced part. With t = 400 ft the tips lie at 250 and 100
        // ft from the end, and the one for 450 ft is skipped.
        if (!(d < t)) continue;
        const float tip = t - d;
        ArrowHead(w, k, tip, 0.0f, 25 * kFt, 6 * kFt);
        Patch(w, k, tip - 85 * kFt, tip - 25 * kFt, -1.5f * kFt, 1.5f * kFt);
    }
}

void Designator(const Runway& w, int k, float widthFt) {
    SVN_STATE& s = G_svn;
    const char* text = w.text[k];
    const size_t len = strlen(text);
    if (len == 0) return;
    // Text size in feet: a width of 150 gives 225, and one of 30 gives the minimum of 60 instead
    // of 45.
    const float size = std::max(1.5f * widthFt, 60.0f);
    // The clamp keeps asin within its domain when the heights of the ends differ by more than the
    // length.
    const float slope = std::asin(std::clamp(w.g, -1.0f, 1.0f));
    // A quarter turn back lays the text flat, and the slope is then added with opposite signs for
    // the two ends, because a runway that falls seen from one end rises seen from the other.
    const float pitch = k == 0 ? -kPi / 2 - slope : slope - kPi / 2;
    const float turn = k == 0 ? w.a : w.a + kPi;
    // Threshold bars reach 200 ft past the threshold, so with bars the text starts at 325 ft
    // instead of 125 ft.
    const float d = w.disp[k] + 125 * kFt + ((w.cls[k] & 4) ? 200 * kFt : 0.0f);
    const auto put = [&](float at, const char* part, int n) {
        // This test also keeps the unsigned subtraction for the remaining room from wrapping.
        if (s.numSceneTextVerts >= kSvnSceneTextVertsDrawn) return;
        float p[3];
        Point(w, k, at, 0.0f, p);
        // The text goes in whole or not at all (the routine refuses what does not fit).
        s.numSceneTextVerts += static_cast<uint32_t>(SVN_DispText3D(s.sceneTextVerts + s.numSceneTextVerts,
                                                                    kSvnSceneTextVertsDrawn - s.numSceneTextVerts, size, 0.3f,
                                                                    p, pitch, turn, "%.*s", n, part));
    };
    if (len <= 2) {
        put(d, text, static_cast<int>(len));
        return;
    }
    size_t digits = 0;
    while (digits < len && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // Longer texts are split in two rows, with the letter nearer the runway end. For "27R" at size
    // 225 without bars, "R" goes at 125 ft and "27" at 350 ft past the threshold. Of the part
    // after the digits only the first character is drawn.
    if (digits < len) put(d, text + digits, 1);
    if (digits > 0) put(d + size * kFt, text, static_cast<int>(std::min<size_t>(digits, 2)));
}

void Markings(const Runway& w, const MAP_RUNWAY& r) {
    // This takes the length from the record, not the distance between the ends that Derive falls
    // back on, so with a length of 0 and no displacement there is no centreline.
    Centreline(w, static_cast<float>(r.length) * kFt);
    const float widthFt = r.width;
    for (int k = 0; k < 2; ++k) {
        // An end more than 1.4 NM away gets no markings of its own; the centreline above does not
        // depend on this.
        if (w.dist[k] > 14) continue;
        const float t = w.disp[k];
        if (w.cls[k] & 1)
            for (const float side : {-1.0f, 1.0f})
                Patch(w, k, t + 1000 * kFt, t + 1200 * kFt, side * w.w / 4 - w.w / 16, side * w.w / 4 + w.w / 16);
        if (t > 0.0f) DisplacedThreshold(w, k);
        if (w.cls[k] & 4)
            for (int i = 1; i <= 9; ++i) {
                // Place 5 would lie on the centreline. For 150 ft width the bars are centred 15,
                // 30, 45 and 60 ft to either side and are 10 ft wide.
                if (i == 5) continue;
                const float l = w.w / 2 - static_cast<float>(i) * w.w / 10;
                Patch(w, k, t + 25 * kFt, t + 200 * kFt, l - w.w / 30, l + w.w / 30);
            }
        if (w.cls[k] & 2) Designator(w, k, widthFt);
    }
}

// Height above the field rounded half away from zero, saturated.
double HeightAbove(const MAP_ITEM& item) {
    const double h = static_cast<double>(SVN_GetEyeAltitude()) - item.airport.elevation;
    return std::isnan(h) ? 0.0 : std::round(h);
}

// d is in tenths of a NM. The limit is 15 NM below 1000 ft, 20 NM below 2000 ft, 25 NM up to 2999
// ft and 30 NM above that. At d = 180 a height of 1500 passes and one of 900 fails. Heights arrive
// rounded to whole feet, so nothing falls between 2999 and 3000.
bool InRange(double h, int32_t d) {
    if (h < 1000 && d > 150) return false;
    if (h < 2000 && d > 200) return false;
    if (h <= 2999 && d > 250) return false;
    return d <= 300;
}

// Sign vertices: a local point (x right, y up, z towards the viewer) tilted,
// turned and moved to the sign's centre.
void SignPoint(float x, float y, float z, float tilt, float turn, const float* centre, float* out) {
    float p[3] = {x, y, z};
    // The tilt comes before the turn so that it acts about the sign's own horizontal axis; in
    // reverse order it would act about the scene's x axis.
    if (tilt != 0.0f) Vec3RotateX(p, 1.0f, tilt);
    if (turn != 0.0f) Vec3RotateY(p, 1.0f, turn);
    out[0] = p[0] + centre[0], out[1] = p[1] + centre[1], out[2] = p[2] + centre[2];
}

}  // namespace

// Returns 1 when the box round the airport position and its drawable runways meets the box of the
// view, otherwise 0. An eye below the field, or an eye altitude that is not a number, also gives
// 0.
int SVN_buildCheckRunways(MAP_ITEM* item) {
    if (item == nullptr) {
        SysLog("WARNING: Zero pointer passed to SVN_buildCheckRunways()\n");
        return 0;
    }
    if (!Usable(*item)) return 0;
    if (!(SVN_GetEyeAltitude() >= static_cast<float>(item->airport.elevation))) return 0;
    GRID_BOX box;
    // The address of lat is passed as a pair, so lon has to follow lat directly in the airport
    // record.
    GridBoxFromPosition(&box, &item->airport.lat);
    const int n = DrawnCount(*item);
    for (int i = 0; i < n; ++i) {
        const MAP_RUNWAY& r = item->runways[i];
        if (!SVN_RunwayDrawable(&r)) continue;
        const int32_t p1[2] = {r.lat1, r.lon1}, p2[2] = {r.lat2, r.lon2};
        GridBoxAddPosition(&box, p1);
        GridBoxAddPosition(&box, p2);
    }
    return GridBoxesDisjoint(&box, &G_svn.svn.viewWedge.wholeBox) ? 0 : 1;
}

void SVN_buildSelectedRunways(MAP_ITEM* item) {
    if (item == nullptr) {
        SysLog("WARNING: Zero pointer passed to SVN_buildSelectedRunways()\n");
        return;
    }
    if (!Usable(*item)) return;
    const MAP_LATLON own{G_mapHeader.ownLat, G_mapHeader.ownLon};
    const MAP_LATLON field{item->airport.lat, item->airport.lon};
    const int32_t d = MapDistanceTo(&own, &field);
    const double h = HeightAbove(*item);
    const int n = DrawnCount(*item);
    if (n == 0 || !InRange(h, d)) return;

    Runway runways[kDrawnRunways];
    const MAP_RUNWAY* records[kDrawnRunways];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (!SVN_RunwayDrawable(&item->runways[i])) continue;
        // Undrawable runways are skipped, so records keeps the source record for the same index in
        // runways; Markings needs both.
        records[count] = &item->runways[i];
        Derive(*item, item->runways[i], &runways[count++]);
    }
    // The margin grows with distance: at 10 NM, d = 100, it is 115 ft on each side and twice that
    // beyond each end.
    const float m = static_cast<float>(d + 15) * kFt;
    for (int i = 0; i < count; ++i) {
        const Runway& w = runways[i];
        const float side = w.w / 2 + m, out = 2 * m;
        const float corners[4][3] = {
            {w.x1 + out * w.s + side * w.c, w.y1, w.z1 + out * w.c - side * w.s},
            {w.x1 + out * w.s - side * w.c, w.y1, w.z1 + out * w.c + side * w.s},
            {w.x2 - out * w.s - side * w.c, w.y2, w.z2 - out * w.c + side * w.s},
            {w.x2 - out * w.s + side * w.c, w.y2, w.z2 - out * w.c - side * w.s},
        };
        // The corners go round the runway, two beyond end 1 and then two beyond end 2, each pair
        // at the height of its end.
        SVN_AddQuadOutline(corners);
        SVN_AddWideSegment(-w.s, -w.c, w.x1, w.z1, w.x2, w.z2, w.w / 2 + 15 * kFt, -15 * kFt, w.y1, w.y2, 0, 0, 0);
    }
    if (d <= 30) {
        for (int i = 0; i < count; ++i) {
            const Runway& w = runways[i];
            SVN_AddWideSegment(-w.s, -w.c, w.x1, w.z1, w.x2, w.z2, w.w / 2, 0, w.y1, w.y2, 1, 1, 1);
        }
        // The dark surfaces follow in a pass of their own, after all the white strips. In one
        // shared loop a later runway's white strip would be added after the dark surface of an
        // earlier one that it crosses. The surface is 4 ft narrower on each side, which leaves the
        // white as an edge.
        for (int i = 0; i < count; ++i) {
            const Runway& w = runways[i];
            SVN_AddWideSegment(-w.s, -w.c, w.x1, w.z1, w.x2, w.z2, w.w / 2 - 4 * kFt, 4 * kFt, w.y1, w.y2, 0.1f, 0.1f,
                               0.1f);
        }
    }
    if (d <= 20)
        for (int i = 0; i < count; ++i) Markings(runways[i], *records[i]);
    const float eye = SVN_GetEyeAltitude();
    // Within 1 NM the sign appears only above an eye altitude of 500 ft, which is not the height
    // above the field. The factor 10 brings horizonDistance to the tenths of a NM in d.
    if (count > 0 && (d > 10 || eye > 500.0f) && static_cast<float>(d) < 10.0f * G_svn.horizonDistance)
        SVN_buildAirportSign(item);
}

void SVN_buildAirportSign(MAP_ITEM* item) {
    SVN_STATE& s = G_svn;
    if (item == nullptr || !Usable(*item)) return;
    // Room for the whole panel, 6 rectangles of 6 vertices, is checked before anything is written,
    // so no partial sign is left behind.
    if (s.numRunwayVerts + 36 > kRunwayVerts || s.numRunwayTextVerts + 6 > kRunwayTextVerts) return;
    const GEO_POS aircraft{G_FlightData.lat, G_FlightData.lon};
    const GEO_POS field{item->airport.lat, item->airport.lon};
    double nm = CalcDistanceNm(aircraft, field);
    if (!std::isfinite(nm)) nm = 0.0;
    // The size in feet grows with distance to offset the shrinking in perspective: 125 at 2 NM,
    // 525 at 10 NM.
    const float size = static_cast<float>(25.0 + 50.0 * nm);
    char ident[sizeof item->airport.ident + 1] = {};
    // strnlen stops at the end of the field, as an identifier may fill it without a terminating
    // zero.
    EndText(item->airport.ident, strnlen(item->airport.ident, sizeof item->airport.ident), ident, sizeof ident);
    const int chars = static_cast<int>(strlen(ident));
    const float glyphHeight = G_font.height != 0 ? static_cast<float>(G_font.height) : 1.0f;
    // The widest character counts for all of them, so the panel is at least as wide as a row of
    // such characters.
    const float widest = GRL2_TextMaxCharWidth(&G_font, ident, chars) / glyphHeight;
    const float halfW = static_cast<float>(chars) * widest * size * 1.5f * 1.5f / 2 * kFt;
    const float halfH = 1.5f * size / 2 * kFt;
    const float border = 0.075f * size * kFt, post = 0.15f * size / 2 * kFt;
    // The post reaches down to field level when the sign is not tilted. With size 125 and
    // elevation 400 the centre lies at 1525 * 1.5 = 2287.5 ft and the drop is 1125 * 1.5 = 1687.5
    // ft, which leaves 600 ft, the exaggerated field elevation.
    const float drop = (size + 1000.0f) * 1.5f * kFt;
    const float signFt = size + static_cast<float>(item->airport.elevation) + 1000.0f;
    const int32_t pos[2] = {item->airport.lat, item->airport.lon};
    const float centre[3] = {SVN_SceneX(&s.svn, pos), signFt * 1.5f * kFt, SVN_GridRow(&s.svn, pos)};

    const double across = nm * 6076.11549;
    const double rise = static_cast<double>(SVN_GetEyeAltitude()) - signFt;
    // With no horizontal distance there is no angle to derive, so the sign stays upright.
    double tiltAngle = across > 0.0 ? std::atan(std::fabs(rise) / across) : 0.0;
    if (!std::isfinite(tiltAngle)) tiltAngle = 0.0;
    if (rise < 0.0) tiltAngle = -tiltAngle;
    // Facing the eye: the panel's top leans away when the eye is above it.
    const float tilt = static_cast<float>(-tiltAngle);
    float bearing = CalcBearingDeg(aircraft, field);
    if (!std::isfinite(bearing)) bearing = 0.0f;
    // The bearing runs from the aircraft to the field, so turning by its negative makes the panel
    // face back along that line.
    const float turn = -bearing * kPi / 180.0f;

    // Panel, the border's four strips and the post: six rectangles, 12 triangles.
    const float rects[6][4] = {
        {-halfW, -halfH, halfW, halfH},
        {-halfW - border, halfH, halfW + border, halfH + border},
        {-halfW - border, -halfH - border, halfW + border, -halfH},
        {-halfW - border, -halfH, -halfW, halfH},
        {halfW, -halfH, halfW + border, halfH},
        {-post, -drop, post, -halfH - border},
    };
    const float* colour = G_palette[52];
    for (const auto& r : rects) {
        const float local[6][2] = {{r[2], r[1]}, {r[0], r[1]}, {r[0], r[3]}, {r[2], r[3]}, {r[0], r[3]}, {r[2], r[1]}};
        for (const auto& l : local) {
            float* v = s.runwayVerts[s.numRunwayVerts++];
            SignPoint(l[0], l[1], 0.0f, tilt, turn, centre, v);
            v[3] = colour[0], v[4] = colour[1], v[5] = colour[2], v[6] = 1.0f;
        }
    }
    float at[3];
    // The text sits slightly in front of the panel, by 2 percent of its size along the panel's own
    // z axis, so that the two do not share a plane.
    SignPoint(0.0f, 0.0f, 0.02f * size * kFt, tilt, turn, centre, at);
    // An identifier without printable characters gives a panel of zero width; the border and post
    // are already in place and only the text is left out.
    if (chars == 0) return;
    s.numRunwayTextVerts += static_cast<uint32_t>(SVN_DispText3D(s.runwayTextVerts + s.numRunwayTextVerts,
                                                                 kRunwayTextVerts - s.numRunwayTextVerts, size, 1.5f,
                                                                 at, tilt, turn, "%s", ident));
}
