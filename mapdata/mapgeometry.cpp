// The moving map's geometry over its view record: the fixed-point projection
// and its inverse, the view box, the terrain tile test, the conversions to the
// terrain grid and the background texture, the own-ship position, and the
// map region's point, segment and clip tests. Main loop only.
#include "mapdata/mapgeometry.h"

#include <cmath>
#include <utility>

#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "mapdata/mapqueue.h"
#include "ui/screen.h"

namespace {

constexpr double kTwo18 = 262144.0;

int32_t ZoomIndex() { return MapZoom < 0 ? 0 : MapZoom > 12 ? 12 : MapZoom; }

// The rotation as a table index (a value outside 0..3599 is folded in).
int32_t RotationIndex() {
    const int32_t r = G_mapRotation % 3600;
    return r < 0 ? r + 3600 : r;
}

// The 64-bit product of two values shifted right by 18 (arithmetic).
int64_t Mul18(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<__int128>(a) * b >> 18); }
int64_t Mul36(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<__int128>(a) * b >> 36); }

// A box bound: degrees x 180 of a 2^-18-degree value, low 16 bits.
int16_t BoxBound(int64_t b) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(Mul18(b, 180)))); }

// Single-precision degrees of a coordinate minus the reference's, in cells.
double CellOffset(int32_t value, int32_t ref) {
    const float d = static_cast<float>(value) * (1.0f / 262144.0f) - static_cast<float>(ref) * (1.0f / 262144.0f);
    return static_cast<double>(d) * 120.0;
}

int32_t SavedDegrees(float deg) {
    return std::isfinite(deg) && std::fabs(deg) <= 180.0f ? static_cast<int32_t>(deg * 262144.0f) : 0;
}

}  // namespace

MAP_XY MapProjectFixed(const int32_t* position) {
    const int16_t* own = G_mapOwnShipXY[G_mapOrient & 3];
    const int64_t dLon = static_cast<int64_t>(position[1]) - G_mapView.centreLon;
    const int64_t dLat = static_cast<int64_t>(position[0]) - G_mapView.centreLat;
    const int32_t r = RotationIndex();
    const int64_t c = G_cosTable[r], sn = G_sinTable[r];
    const int64_t l = G_mapLonScale, s = G_mapZoomScale[ZoomIndex()];
    const int64_t ex = Mul18(Mul18(dLon, c), l), ny = Mul18(dLat, sn);
    const int64_t ey = Mul18(Mul18(dLon, sn), l), nx = Mul18(dLat, c);
    return MAP_XY{static_cast<int32_t>(own[0] + Mul36(ex - ny, s)), static_cast<int32_t>(own[1] - Mul36(ey + nx, s))};
}

void MapScreenToLatLon(int32_t x, int32_t y, MAP_LATLON* out) {
    if (out == nullptr) return;
    const int16_t* own = G_mapOwnShipXY[G_mapOrient & 3];
    const int64_t bx = (static_cast<int64_t>(x) - own[0]) * 262144, by = (static_cast<int64_t>(y) - own[1]) * 262144;
    const int32_t r = RotationIndex();
    const int64_t c = G_cosTable[r], sn = G_sinTable[r];
    const int64_t inv = G_mapZoomInvScale[ZoomIndex()];
    const int64_t u = Mul18(bx, c) - Mul18(by, sn);
    const int64_t v = Mul18(by, c) + Mul18(bx, sn);
    out->lon = static_cast<int32_t>(static_cast<uint32_t>(
            static_cast<uint64_t>(G_mapView.centreLon + Mul18(Mul18(u, inv), G_mapLonScaleInv))));
    out->lat = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(G_mapView.centreLat - Mul18(v, inv))));
}

void MapUpdateViewBox() {
    const int16_t* own = G_mapOwnShipXY[G_mapOrient & 3];
    int64_t latMin, latMax, lonMin, lonMax;
    if (G_mapOrient & 2) {
        const int64_t inv = G_mapZoomInvScale[ZoomIndex()];
        const int64_t half = Mul18(Mul18(static_cast<int64_t>(own[0]) * 262144, inv), G_mapLonScaleInv);
        lonMin = G_mapView.centreLon - half;
        lonMax = G_mapView.centreLon + half;
        latMin = G_mapView.centreLat - Mul18((static_cast<int64_t>(G_mapRegion.y1) - own[1]) * 262144, inv);
        latMax = G_mapView.centreLat + Mul18(static_cast<int64_t>(own[1]) * 262144, inv);
    } else {
        latMin = lonMin = 2097152000;
        latMax = lonMax = -2097152000;
        const int32_t xs[2] = {G_mapRegion.x0, G_mapRegion.x1}, ys[2] = {G_mapRegion.y0, G_mapRegion.y1};
        for (int32_t x : xs) {
            for (int32_t y : ys) {
                MAP_LATLON p{};
                MapScreenToLatLon(x, y, &p);
                latMin = p.lat < latMin ? p.lat : latMin;
                latMax = p.lat > latMax ? p.lat : latMax;
                lonMin = p.lon < lonMin ? p.lon : lonMin;
                lonMax = p.lon > lonMax ? p.lon : lonMax;
            }
        }
    }
    G_mapView.viewBox = MAP_BBOX{BoxBound(lonMin), BoxBound(latMin), BoxBound(lonMax), BoxBound(latMax)};
}

float TerrainLonToCol(const int32_t* position) {
    return static_cast<float>(1500.0 + CellOffset(position[1], G_mapQueue.refLon));
}
float TerrainLatToRow(const int32_t* position) {
    return static_cast<float>(1500.0 - CellOffset(position[0], G_mapQueue.refLat));
}

namespace {
// A float to int32, saturating (a position far from the grid stays far).
int32_t ToInt32(float v) {
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483648.0f)) return INT32_MAX;
    return static_cast<int32_t>(v);
}
}  // namespace

int32_t TerrainLonToColFixed(const int32_t* position) { return ToInt32(TerrainLonToCol(position) * 262144.0f); }
int32_t TerrainLatToRowFixed(const int32_t* position) { return ToInt32(TerrainLatToRow(position) * 262144.0f); }

int MapTileInView(int32_t column, int32_t row) {
    const int32_t centre[2] = {G_mapView.centreLat, G_mapView.centreLon};
    const float col = std::trunc(static_cast<float>(TerrainLonToColFixed(centre)) * (1.0f / 262144.0f));
    const float rowC = std::trunc(static_cast<float>(TerrainLatToRowFixed(centre)) * (1.0f / 262144.0f));
    const int64_t step = G_mapZoomGridStep[ZoomIndex()];
    const float hw = std::round(static_cast<float>(Mul18(step, G_mapLonScaleInv)) / 512.0f);
    const float hh = std::round(static_cast<float>(step) / 512.0f);
    const int32_t tc = column / 600, tr = row / 600;
    constexpr float kInv600 = 1.0f / 600.0f;
    const bool colIn = tc >= std::floor((col - hw) * kInv600) && tc <= std::floor((col + hw) * kInv600);
    const bool rowIn = tr >= std::floor((rowC - hh) * kInv600) && tr <= std::floor((rowC + hh) * kInv600);
    return colIn && rowIn ? 1 : 0;
}

void MapTexturePixel(const int32_t* position, float* x, float* y) {
    const int32_t zoom = G_mapTexSnap.zoom < 0 ? 0 : G_mapTexSnap.zoom > 12 ? 12 : G_mapTexSnap.zoom;
    const int64_t s = G_mapZoomScale[zoom];
    const int64_t dLon = static_cast<int64_t>(position[1]) - G_mapTexSnap.centreLon;
    const int32_t a = static_cast<int32_t>(Mul18(dLon, G_mapTexSnap.lonScale));
    const int64_t dLat = static_cast<int64_t>(position[0]) - G_mapTexSnap.centreLat;
    if (x != nullptr) *x = 512.0f + static_cast<float>(Mul18(a, s)) * (1.0f / 262144.0f);
    if (y != nullptr) *y = 512.0f - static_cast<float>(Mul18(dLat, s)) * (1.0f / 262144.0f);
}

double MapScreenToLat(double x, double y) {
    const int16_t* own = G_mapOwnShipXY[G_mapOrient & 3];
    const int32_t r = RotationIndex();
    const double k = -std::ldexp(1.0, -36) * G_mapZoomInvScale[ZoomIndex()];
    return G_mapView.centreLat / kTwo18 + k * ((x - own[0]) * G_sinTable[r] + (y - own[1]) * G_cosTable[r]);
}

void MapOwnShipPosition(int32_t* lat, int32_t* lon) {
    *lat = G_mapHeader.posSet ? G_mapHeader.ownLat : SavedDegrees(G_NVRam.lastLatitude);
    *lon = G_mapHeader.posSet ? G_mapHeader.ownLon : SavedDegrees(G_NVRam.lastLongitude);
}

int MapPointInView(int32_t x, int32_t y) {
    const SCREEN_REGION& r = G_mapRegion;
    if (r.active == 0) return 0;
    const int64_t px = x, py = y;
    return px >= int64_t{r.x0} - 50 && px <= int64_t{r.x1} + 50 && py >= int64_t{r.y0} - 50 &&
                   py <= int64_t{r.y1} + 50
               ? 1
               : 0;
}

namespace {
// A coordinate as a 16-bit screen integer: the fraction dropped, held at the ends.
int32_t Screen16(float v) {
    if (!(v > -32768.0f)) return -32768;
    if (!(v < 32767.0f)) return 32767;
    return static_cast<int32_t>(v);
}
}  // namespace

int MapSegmentInView(float x0, float y0, float x1, float y1) {
    const SCREEN_REGION& r = G_mapRegion;
    if (r.active == 0 || std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return 0;
    int32_t ax = Screen16(x0), bx = Screen16(x1), ay = Screen16(y0), by = Screen16(y1);
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    return bx >= r.x0 && ax <= r.x1 && by >= r.y0 && ay <= r.y1 ? 1 : 0;
}

int MapTapesShown() {
    const int32_t page = G_pageId;
    const bool mapPage = MapLayoutPage(page);
    return mapPage && G_modules[MOD_AIR].hwMode != OFFLINE && G_mapAir == 1 ? 1 : 0;
}

GRL2_RECT MapLayerClip() {
    const SCREEN_REGION& r = G_mapRegion;
    const SCREEN_REGION& e = G_engRegion;
    int32_t y1 = r.y1;
    if (e.active != 0 && e.y0 > r.y0 && e.y0 < r.y1 && e.x0 < r.x1 && e.x1 > r.x0) y1 = e.y0;
    return GRL2_RECT{static_cast<int16_t>(r.x0), static_cast<int16_t>(r.y0), static_cast<int16_t>(r.x1),
                     static_cast<int16_t>(y1)};
}
