// The two airport lists rebuilt from the cached squares: the eight nearest
// airports the map shows (its NEAREST AIRPORTS panel) and the airports ahead
// whose runways synthetic vision draws. The map database's start rebuilds them
// (MapInit), and the task table once a second, after the flight-data merge.
#include "mapdata/nearest.h"

#include <cmath>
#include <cstring>

#include "core/geodesy.h"
#include "mapdata/map_geodesy.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapnav.h"
#include "records/angles.h"
#include "records/flightdata.h"
#include "records/map_page_state.h"
#include "records/map_view_record.h"

MAP_APT_LIST G_mapNearest = {};
MAP_APT_LIST G_svnAirports = {};
int32_t G_mapNearestAutoSelect = 1;

void ResetMapNearestState() {
    G_mapNearest = {};
    G_svnAirports = {};
    G_mapNearestAutoSelect = 1;
}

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
