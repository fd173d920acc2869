#include "mapdata/map_geodesy.h"

#include <cmath>

#include "mapdata/mapdb.h"
#include "records/map_view_record.h"

namespace {

constexpr double kUnitToDeg = 3.814697265625e-06;  // 2^-18
constexpr uint32_t kMaxSortedObstacles = 3500;
// The distance of an index that names no record of the square: last.
constexpr int32_t kNoDistance = INT32_MAX;

bool MapUsable() { return G_mapFileState == 0 && G_mapReady != 0; }

int32_t RoundHalfAway(float v) {
    const float r = v >= 0.0f ? v + 0.5f : v - 0.5f;
    if (!(r > -2147483648.0f)) return INT32_MIN;
    if (r >= 2147483647.0f) return INT32_MAX;
    return static_cast<int32_t>(r);
}

// Insertion sort of the index list by its distance list, ascending; an entry
// moves in front of every earlier one whose distance is not smaller, so the
// later of equal distances comes first.
void SortByDistance(int32_t* order, int32_t* dist, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
        const int32_t d = dist[i], idx = order[i];
        uint32_t j = i;
        while (j > 0 && dist[j - 1] >= d) {
            dist[j] = dist[j - 1];
            order[j] = order[j - 1];
            --j;
        }
        dist[j] = d;
        order[j] = idx;
    }
}

}  // namespace

void MapLatLonToScreen(const GEO_POS& pos, double xy[2]) {
    int zoom = MapZoom;
    if (zoom < 0) zoom = 0;
    if (zoom >= kMapZoomLevels) zoom = kMapZoomLevels - 1;
    const int orient = G_mapOrient & 3;
    const double theta = G_mapRotation * 0.0017453292519943296;
    const double s = G_mapZoomScale[zoom] * kUnitToDeg;
    const double c = G_mapLonScale * kUnitToDeg;
    const double dx = c * ((static_cast<double>(pos.lon) - G_mapView.centreLon) * kUnitToDeg);
    const double dy = (static_cast<double>(pos.lat) - G_mapView.centreLat) * kUnitToDeg;
    const double ct = std::cos(theta), st = std::sin(theta);
    xy[0] = G_mapOwnShipXY[orient][0] + s * (ct * dx - st * dy);
    xy[1] = G_mapOwnShipXY[orient][1] - s * (st * dx + ct * dy);
}

void MapSortSquareAirports(MAP_SQUARE* square, const GEO_POS& pos) {
    if (!MapUsable() || square == nullptr) return;
    uint32_t n = square->numAirports;
    if (n == 0) return;
    if (n > static_cast<uint32_t>(kSqAirports)) n = kSqAirports;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t idx = square->airportOrder[i];
        if (idx < 0 || static_cast<uint32_t>(idx) >= n) {
            square->airportDist[i] = kNoDistance;
            continue;
        }
        const GEO_POS apt{square->airports[idx].lat, square->airports[idx].lon};
        const float degrees = CalcFlatDistance(pos, apt);
        square->airportDist[i] = RoundHalfAway(degrees * 60.0f * 10.0f);
    }
    SortByDistance(square->airportOrder, square->airportDist, n);
}

void MapSortSquareObstacles(MAP_SQUARE* square) {
    if (!MapUsable() || square == nullptr) return;
    if (square->numObstacles > kMaxSortedObstacles) square->numObstacles = kMaxSortedObstacles;
    const uint32_t n = square->numObstacles;
    if (n == 0) return;
    const GEO_POS centre{G_mapView.centreLat, G_mapView.centreLon};
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t idx = square->obstacleOrder[i];
        if (idx < 0 || static_cast<uint32_t>(idx) >= n) {
            square->obstacleDist[i] = kNoDistance;
            continue;
        }
        const GEO_POS obs{square->obstacles[idx].lat, square->obstacles[idx].lon};
        const float units = CalcFlatDistance(centre, obs) * 262144.0f;
        square->obstacleDist[i] = units >= 2147483647.0f ? kNoDistance : static_cast<int32_t>(units);
    }
    SortByDistance(square->obstacleOrder, square->obstacleDist, n);
}

void MapSortObstacles(int32_t square) {
    if (square < 0 || square >= kMapCacheSlots) return;
    MapSortSquareObstacles(&G_mapCache[square]);
}
