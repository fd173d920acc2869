// The two airport lists rebuilt once a second from the cached squares: the
// eight nearest airports the map shows (the NEAREST AIRPORTS panel) and the
// airports ahead whose runways synthetic vision draws; the panel and the frame
// shared by the map's panels.
#include <cmath>
#include <cstring>

#include "core/geodesy.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "instruments/instruments.h"
#include "mapdata/map_geodesy.h"
#include "mapdata/mapdb.h"
#include "map/maplayers.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "records/flightdata.h"
#include "ui/screen.h"

MAP_APT_LIST G_mapNearest = {};
MAP_APT_LIST G_svnAirports = {};
int32_t G_mapNearestAutoSelect = 1;

namespace {

constexpr int32_t kNearestRange = 2000;  // 200 NM in tenths
constexpr int32_t kSvnRange = 500;       // 50 NM
constexpr int32_t kSvnCloseRange = 19;   // 1.9 NM
constexpr int32_t kSvnHalfCone = 300;    // 30 degrees either side of the heading
constexpr uint32_t kNeverListed = 0xC0;  // flag byte 101, bits 6 and 7
constexpr uint32_t kInfoPageOpen = 0x01; // G_mapPageFlags bit 0

MAP_ITEM g_scratch;

// Any value in tenths of a degree folded into 0..3599 (not a number gives 0).
int32_t FoldTenths(double tenths) {
    if (!std::isfinite(tenths)) return 0;
    double r = std::fmod(std::round(tenths), 3600.0);
    if (r < 0) r += 3600.0;
    return static_cast<int32_t>(r) % 3600;
}

// Degrees x 10 rounded half away from zero, as 64-bit (not a number gives 0).
int64_t TenthsOf(double degrees) {
    const double t = std::round(degrees * 10.0);
    if (!std::isfinite(t) || std::fabs(t) > 9.0e15) return 0;
    return static_cast<int64_t>(t);
}

// Great-circle distance in tenths of a nautical mile, -1 for a position that
// is not valid.
int64_t DistanceTenths(const GEO_POS& own, const MAP_AIRPORT& a) {
    const double nm = CalcDistanceNm(own, GEO_POS{a.lat, a.lon});
    if (nm < 0.0) return -1;
    const double t = std::round(static_cast<double>(static_cast<float>(nm)) * 10.0);
    return t > 4.0e9 ? -1 : static_cast<int64_t>(t);
}

bool InUse(const MAP_APT_LIST& list, int i) { return list.items[i].airportLoaded != 0; }

// Inserts the scratch item at its place by distance; the nearest list puts the
// longer runway first at an equal distance.
void Insert(MAP_APT_LIST* list, uint32_t r, int32_t b, bool runwayTie) {
    const uint16_t runway = g_scratch.airport.longestRunway;
    auto before = [&](int i) {
        if (!InUse(*list, i) || list->dist[i] > r) return true;
        return runwayTie && list->dist[i] == r && list->items[i].airport.longestRunway < runway;
    };
    int j = -1;
    for (int i = 0; i < kAptListMax && j < 0; ++i)
        if (before(i)) j = i;
    if (j < 0) return;
    for (int i = kAptListMax - 1; i > j; --i) {
        list->items[i] = list->items[i - 1];
        list->dist[i] = list->dist[i - 1];
        list->brg[i] = list->brg[i - 1];
    }
    list->items[j] = g_scratch;
    list->dist[j] = r;
    list->brg[j] = b;
    if (list->count < kAptListMax) ++list->count;
}

bool Full(const MAP_APT_LIST& list) { return list.count >= kAptListMax && InUse(list, kAptListMax - 1); }

void WalkSquare(MAP_SQUARE* square, const GEO_POS& own, int32_t heading) {
    MapSortSquareAirports(square, own);
    const int32_t n = square->numAirports < static_cast<uint32_t>(kSqAirports)
                              ? static_cast<int32_t>(square->numAirports)
                              : kSqAirports;
    if (n == 0) return;
    MAP_APT_LIST& nearest = G_mapNearest;
    const int64_t first = square->airportDist[0];
    if (Full(nearest) && nearest.dist[kAptListMax - 1] < first) return;
    if (first > kNearestRange) return;
    for (int32_t k = 0; k < n; ++k) {
        const int64_t d = square->airportDist[k];
        if (d > kNearestRange) break;
        const int32_t index = square->airportOrder[k];
        if (index < 0 || index >= n) continue;
        const MAP_AIRPORT& a = square->airports[index];
        if ((a.aptFlags & kNeverListed) != 0) continue;
        if (!MapLoadAirportFromSquare(&g_scratch, square, index)) continue;
        const int64_t r = DistanceTenths(own, a);
        if (r < 0) continue;
        if (d < kSvnRange && SVN_RunwaysViewable(&g_scratch)) {
            const int32_t b = CalcBearingTenths(own, GEO_POS{a.lat, a.lon});
            const int32_t off = AngleDiffTenths(b, heading);
            if ((off > -kSvnHalfCone && off < kSvnHalfCone) || r <= kSvnCloseRange)
                Insert(&G_svnAirports, static_cast<uint32_t>(r), b, false);
        }
        if ((a.aptFlags & kAptDrawMark) == 0) continue;
        if ((a.aptFlags & kAptPrivate) != 0 && G_mapPvt == 0) continue;
        if (Full(nearest) && nearest.dist[kAptListMax - 1] < d) {
            if (d > kNearestRange) break;
            continue;
        }
        Insert(&nearest, static_cast<uint32_t>(r), 0, true);
    }
}

}  // namespace

void MapUpdateNearest() {
    if (G_mapFileState != 0 || G_mapReady == 0) return;
    const int32_t heading = FoldTenths(static_cast<double>(TenthsOf(G_FlightData.heading)) + 3600.0);
    MAP_APT_LIST& nearest = G_mapNearest;
    char remembered[8] = {};
    const int32_t sel = nearest.selected;
    if (sel >= 0 && sel < kAptListMax) std::memcpy(remembered, nearest.items[sel].airport.ident, 8);
    const int32_t shown = nearest.shown;
    nearest = MAP_APT_LIST{};
    nearest.shown = shown;
    G_svnAirports = MAP_APT_LIST{};

    const GEO_POS own{G_mapHeader.ownLat, G_mapHeader.ownLon};
    for (MAP_SQUARE& square : G_mapCache) WalkSquare(&square, own, heading);

    if (nearest.shown == 1 && (G_mapPageFlags & kInfoPageOpen) == 0 && nearest.count > 0) {
        const int64_t variation = TenthsOf(G_FlightData.variation);
        for (int i = 0; i < nearest.count && i < kAptListMax; ++i) {
            const MAP_AIRPORT& a = nearest.items[i].airport;
            const int32_t b = CalcBearingTenths(own, GEO_POS{a.lat, a.lon});
            nearest.brg[i] = FoldTenths(static_cast<double>(b + variation + 3600));
            if (std::memcmp(a.ident, remembered, 8) == 0) nearest.selected = i;
        }
    }
    if (G_mapNearestAutoSelect != 0) {
        G_mapNearestAutoSelect = 0;
        if (InUse(nearest, 0)) {
            char ident[9] = {};
            std::memcpy(ident, nearest.items[0].airport.ident, 8);
            MapLoadAirportByID(ident, &G_mapSelItem);
        }
    }
}

void MapDrawPanelFrame(const int16_t rect[4], const char* title) {
    const float l = rect[0], t = rect[1], r = rect[2], b = rect[3];
    GRL2_SetColorIndex(&G_drawList4, 0);
    GRL2_Rect(&G_drawList4, l - 1, t - 1, r + 1, b + 1, 6);
    GRL2_SetColorIndex(&G_drawList4, 31);
    GRL2_PenWidth(&G_drawList4, 1.0f);
    const float outline[8] = {l, t, r, t, r, b, l, b};
    GRL2_AddPoints(&G_drawList4, outline, 2, 4, 0, 0, 2);
    const float y = title != nullptr ? t + 20 : t + 24;
    if (title != nullptr) DrawText(31, 17.0f, 2, l + (r - l) / 2, t + 1, "%.40s", title);
    const float rule[4] = {l, y, r, y};
    GRL2_AddPoints(&G_drawList4, rule, 2, 2, 0, 0, 1);
}

void MapDrawNearestList(const MAP_APT_LIST* list) {
    if (list == nullptr) return;
    const int16_t shift = G_mapRegion.variant == 0 && G_mapEngine == 0 ? 203 : 0;
    const int16_t rect[4] = {static_cast<int16_t>(255 + shift), 313, static_cast<int16_t>(435 + shift), 458};
    const float left = rect[0], top = rect[1], right = rect[2];
    MapDrawPanelFrame(rect, "NEAREST AIRPORTS");
    constexpr float kSize = 11.5f;
    DrawText(14, kSize, 0, left + 3, top + 24, "APT");
    DrawText(14, kSize, 0, left + 44, top + 24, "BRG");
    DrawText(14, kSize, 0, left + 72, top + 24, "DIST");
    DrawText(14, kSize, 0, left + 127, top + 24, "LENGTH");
    GRL2_SetColorIndex(&G_drawList4, 14);
    GRL2_PenWidth(&G_drawList4, 1.0f);
    const float rule[4] = {left, top + 36, right, top + 36};
    GRL2_AddPoints(&G_drawList4, rule, 2, 2, 0, 0, 1);
    if (list->count <= 0 || !InUse(*list, 0)) return;
    static const char* const kUnits[3] = {"NM", "SM", "KM"};
    static const double kPerTenth[3] = {0.1, 0.11507794857025147, 0.18519999980926516};
    const int units = G_navUnits >= 0 && G_navUnits <= 2 ? G_navUnits : 0;
    for (int i = 0; i < list->count && i < kAptListMax && InUse(*list, i); ++i) {
        const MAP_AIRPORT& a = list->items[i].airport;
        const float y = top + 39 + 13.0f * static_cast<float>(i);
        if (i == list->selected) {
            GRL2_SetColorIndex(&G_drawList4, 6);
            GRL2_Rect(&G_drawList4, left, top + 38 + 13.0f * i, right, top + 51 + 13.0f * i, 6);
        }
        DrawText(14, kSize, 4, left + 34, y, "%.5s", a.ident);
        DrawText(14, kSize, 0, left + 44, y, "%03d", static_cast<int>(std::lround(list->brg[i] * 0.1)));
        const double distance = static_cast<double>(list->dist[i]) * kPerTenth[units];
        DrawText(14, kSize, 0, left + 72, y, "%4.1f %s", distance, kUnits[units]);
        if (a.longestRunway == 0) {
            DrawText(14, kSize, 0, left + 127, y, "unknown");
        } else if (units == 2) {
            DrawText(14, kSize, 0, left + 127, y, "%5d M", static_cast<int>(a.longestRunway * 0.3048 + 0.5));
        } else {
            DrawText(14, kSize, 0, left + 127, y, "%5d FT", static_cast<int>(a.longestRunway));
        }
    }
}
