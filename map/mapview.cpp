// The map's geometry: zoom, orientation, own-ship points, the fixed-point
// projection and its inverse, the view box, the terrain tile test and the
// conversions to the terrain grid and the background texture. Main loop only.
#include "map/mapview.h"

#include <cmath>

#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "map/mapdb.h"
#include "map/mapqueue.h"
#include "map/mapstate.h"
#include "ui/screen.h"
#include "weather/fisb.h"

int32_t MapZoom = 0;
// The terrain layer starts on (its softkey is not saved).
int32_t G_mapPvt = 0, G_mapInts = 0, G_mapAir = 0, G_mapEngine = 0, G_mapTerr = 1, G_mapNxrd = 0, G_mapLght = 0,
        G_mapWnds = 0;
int32_t G_navUnits = 0;
int32_t G_mapWeatherDevice = 0;

MAP_VIEW G_mapView = {};
// Tenths of a degree; RotationIndex() folds it to 0..3599 for the sine and cosine tables.
int32_t G_mapRotation = 0;
float G_mapRotationRad = 0.0f;
// Bit 2 set means north up. The low two bits also choose the own-ship point in G_mapOwnShipXY.
int32_t G_mapOrient = 0;
int16_t G_mapOwnShipXY[4][2] = {};
int32_t G_mapLastZoom = 0;
MAP_TEX_SNAPSHOT G_mapTexSnap = {};

namespace {

constexpr double kTwo18 = 262144.0;

// Keeps table lookups within the 13 zoom entries even if MapZoom is out of range.
int32_t ZoomIndex() { return MapZoom < 0 ? 0 : MapZoom > 12 ? 12 : MapZoom; }

// The rotation as a table index (a value outside 0..3599 is folded in).
int32_t RotationIndex() {
    // The remainder keeps the sign of the value, so -10 has to be lifted to 3590.
    const int32_t r = G_mapRotation % 3600;
    return r < 0 ? r + 3600 : r;
}

int16_t RoundHalfAway16(double v) { return static_cast<int16_t>(std::round(v)); }

// The 64-bit product of two values shifted right by 18 (arithmetic).
int64_t Mul18(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<__int128>(a) * b >> 18); }
// Removes two 2^18 factors in one shift, for a coordinate times a scale that should end in whole
// pixels. The 128-bit product cannot overflow, and the shift rounds toward minus infinity.
int64_t Mul36(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<__int128>(a) * b >> 36); }

// A box bound: degrees x 180 of a 2^-18-degree value, low 16 bits.
int16_t BoxBound(int64_t b) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(Mul18(b, 180)))); }

// Single-precision degrees of a coordinate minus the reference's, in cells.
double CellOffset(int32_t value, int32_t ref) {
    // Near 100 degrees a float resolves 2^-17 degree, about 0.001 of a cell.
    const float d = static_cast<float>(value) * (1.0f / 262144.0f) - static_cast<float>(ref) * (1.0f / 262144.0f);
    return static_cast<double>(d) * 120.0;
}

}  // namespace

// Entries 0 and 1 are for a turning map, with the own-ship point low on the screen to show more
// ahead; 2 and 3 are for north up, at the centre. The engine strip lifts them by 98 and 49 pixels.
// With bottomY = 400 the low point is 327, or 229 with the strip.
void MapSetOwnShipPoints(int32_t centreX, int32_t centreY, int32_t bottomY, bool engineStrip) {
    const int16_t trackY = static_cast<int16_t>(RoundHalfAway16(bottomY * 0.817) - (engineStrip ? 98 : 0));
    const int16_t northY = static_cast<int16_t>(centreY - (engineStrip ? 49 : 0));
    for (int i = 0; i < 4; ++i) {
        G_mapOwnShipXY[i][0] = static_cast<int16_t>(centreX);
        G_mapOwnShipXY[i][1] = i < 2 ? trackY : northY;
    }
}

void MapZoomNotifyWx() {
    if (G_modules[MOD_ADSB].hwMode == OFFLINE || G_mapWeatherDevice != 2) return;
    const int32_t low = MapZoom <= 3 ? 1 : 0;
    // The two flags are complements of each other. If they already match the zoom, the product is
    // not read again, so repeated calls cost little.
    if (G_fisbNexradScale[0] == low && G_fisbNexradScale[1] == 1 - low) return;
    G_fisbNexradScale[0] = low;
    G_fisbNexradScale[1] = 1 - low;
    WX_ReadFisbNexradProduct();
}

// Limits the zoom, raises it if the view would be too wide, then picks the orientation and saves
// the zoom. It needs G_mapRegion and the centre latitude to be set before.
void MapSetZoom() {
    MapZoom = ZoomIndex();
    MapZoomNotifyWx();
    const float lat = static_cast<float>(G_mapView.centreLat * (1.0 / kTwo18));
    // 25 degrees of longitude shrunk by the cosine of the latitude; times the zoom scale this is
    // their width in pixels.
    const float k25 = static_cast<float>(25.0 * std::cos(static_cast<double>(lat) * (M_PI / 180.0)));
    const auto dataXOf = [k25](int32_t z) { return static_cast<float>(G_mapZoomScale[z]) * (1.0f / 262144.0f) * k25; };
    const float w = static_cast<float>(G_mapRegion.x1 - G_mapRegion.x0);
    const float h = static_cast<float>(G_mapRegion.y1 - G_mapRegion.y0);
    float dataX = dataXOf(MapZoom);
    // Zooms in until those 25 degrees fill at least 80 % of the region's width, or the last zoom
    // is reached. A region 640 wide needs 512 pixels.
    while (dataX < 0.8f * w && MapZoom < 12) {
        SysLog("DEBUG: Adjusting ZOOM %d, dataX:%.1f, scrnX:%.1f\n", static_cast<int>(MapZoom), static_cast<double>(dataX),
               static_cast<double>(w));
        ++MapZoom;
        dataX = dataXOf(MapZoom);
    }
    const float d = std::sqrt(w * w + h * h);
    // North up is forced if half that width is under 0.75 of the region's diagonal, the longest
    // reach of a turned view. For 300 x 400 the diagonal is 500, so less than 750 pixels forces
    // it. Otherwise the saved orientation comes back from bits 4 and 5.
    if (dataX * 0.5f < 0.75f * d) G_mapOrient |= 2;
    else G_mapOrient = (G_NVRam.mapView >> 4) & 3;
    // The zoom, at most 12, fits the low four bits; the upper four hold the saved orientation and
    // must survive.
    G_NVRam.mapView = static_cast<uint8_t>((G_NVRam.mapView & 0xF0) | MapZoom);
    if (MapZoom != G_mapLastZoom) SysLog("INFO: MapZoom Level:%d\n", static_cast<int>(MapZoom));
    G_mapLastZoom = MapZoom;
}

// Turns the offset from the view centre by the map rotation, scales it to pixels and adds the
// own-ship point. Longitude is first shrunk by G_mapLonScale. At rotation 900 a point due east
// lands straight above the own-ship point.
MAP_XY MapProjectFixed(const int32_t* position) {
    const int16_t* own = G_mapOwnShipXY[G_mapOrient & 3];
    const int64_t dLon = static_cast<int64_t>(position[1]) - G_mapView.centreLon;
    const int64_t dLat = static_cast<int64_t>(position[0]) - G_mapView.centreLat;
    const int32_t r = RotationIndex();
    const int64_t c = G_cosTable[r], sn = G_sinTable[r];
    const int64_t l = G_mapLonScale, s = G_mapZoomScale[ZoomIndex()];
    const int64_t ex = Mul18(Mul18(dLon, c), l), ny = Mul18(dLat, sn);
    const int64_t ey = Mul18(Mul18(dLon, sn), l), nx = Mul18(dLat, c);
    // The vertical part is subtracted because screen rows grow downward.
    return MAP_XY{static_cast<int32_t>(own[0] + Mul36(ex - ny, s)), static_cast<int32_t>(own[1] - Mul36(ey + nx, s))};
}

// The inverse of MapProjectFixed: the pixel offset is turned back, then multiplied by units per
// pixel, and longitude is stretched again. The result keeps the low 32 bits and is not folded into
// +-180 degrees.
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
    // North up needs no corners. The box runs from screen column 0 to its mirror image about the
    // own-ship point, and from screen row 0 to the region's bottom.
    if (G_mapOrient & 2) {
        const int64_t inv = G_mapZoomInvScale[ZoomIndex()];
        const int64_t half = Mul18(Mul18(static_cast<int64_t>(own[0]) * 262144, inv), G_mapLonScaleInv);
        lonMin = G_mapView.centreLon - half;
        lonMax = G_mapView.centreLon + half;
        latMin = G_mapView.centreLat - Mul18((static_cast<int64_t>(G_mapRegion.y1) - own[1]) * 262144, inv);
        latMax = G_mapView.centreLat + Mul18(static_cast<int64_t>(own[1]) * 262144, inv);
    } else {
        // Start values of +-8000 degrees, beyond real coordinates, so the first corner replaces
        // them. The mapping is linear, so the four corners hold the extremes of a turned region.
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

// The reference point sits at column 1500 of 3000 and a degree is 120 cells, so one degree east of
// it is column 1620.
float TerrainLonToCol(const int32_t* position) {
    return static_cast<float>(1500.0 + CellOffset(position[1], G_mapQueue.refLon));
}
// Rows grow southward, so the offset is subtracted: one degree north of the reference is row 1380.
float TerrainLatToRow(const int32_t* position) {
    return static_cast<float>(1500.0 - CellOffset(position[0], G_mapQueue.refLat));
}

namespace {
// A float to int32, saturating (a position far from the grid stays far).
int32_t ToInt32(float v) {
    // The comparisons are negated so that NaN, which fails them, enters this branch and gives 0.
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483648.0f)) return INT32_MAX;
    return static_cast<int32_t>(v);
}
}  // namespace

// Cells in 2^-18 units; an int32 holds about +-8192 cells, and positions farther out saturate.
int32_t TerrainLonToColFixed(const int32_t* position) { return ToInt32(TerrainLonToCol(position) * 262144.0f); }
int32_t TerrainLatToRowFixed(const int32_t* position) { return ToInt32(TerrainLatToRow(position) * 262144.0f); }

// Tells whether the 600-cell tile holding this grid cell touches the square the background image
// covers around the view centre.
int MapTileInView(int32_t column, int32_t row) {
    const int32_t centre[2] = {G_mapView.centreLat, G_mapView.centreLon};
    const float col = std::trunc(static_cast<float>(TerrainLonToColFixed(centre)) * (1.0f / 262144.0f));
    const float rowC = std::trunc(static_cast<float>(TerrainLatToRowFixed(centre)) * (1.0f / 262144.0f));
    const int64_t step = G_mapZoomGridStep[ZoomIndex()];
    // Cells per pixel are scaled by 2^18, and 2^18 / 512 = 512, so this gives the cells in half an
    // image. A step of 262144 gives hh = 512; around row 1500 that is rows 988 to 2012, tiles 1 to
    // 3.
    const float hw = std::round(static_cast<float>(Mul18(step, G_mapLonScaleInv)) / 512.0f);
    const float hh = std::round(static_cast<float>(step) / 512.0f);
    const int32_t tc = column / 600, tr = row / 600;
    constexpr float kInv600 = 1.0f / 600.0f;
    // floor, unlike a cast, puts an edge just left of the grid in tile -1 and not in tile 0.
    const bool colIn = tc >= std::floor((col - hw) * kInv600) && tc <= std::floor((col + hw) * kInv600);
    const bool rowIn = tr >= std::floor((rowC - hh) * kInv600) && tr <= std::floor((rowC + hh) * kInv600);
    return colIn && rowIn ? 1 : 0;
}

// Projects for the background image with the centre, scale and zoom frozen by the build job. There
// is no rotation, as the image is north up; (512, 512) is the centre. Fractions of a pixel are
// kept, and either output may be null.
void MapTexturePixel(const int32_t* position, float* x, float* y) {
    const int32_t zoom = G_mapTexSnap.zoom < 0 ? 0 : G_mapTexSnap.zoom > 12 ? 12 : G_mapTexSnap.zoom;
    const int64_t s = G_mapZoomScale[zoom];
    const int64_t dLon = static_cast<int64_t>(position[1]) - G_mapTexSnap.centreLon;
    const int32_t a = static_cast<int32_t>(Mul18(dLon, G_mapTexSnap.lonScale));
    const int64_t dLat = static_cast<int64_t>(position[0]) - G_mapTexSnap.centreLat;
    if (x != nullptr) *x = 512.0f + static_cast<float>(Mul18(a, s)) * (1.0f / 262144.0f);
    if (y != nullptr) *y = 512.0f - static_cast<float>(Mul18(dLat, s)) * (1.0f / 262144.0f);
}

// The latitude half of MapScreenToLatLon in floating point, giving degrees. 2^-36 removes the 2^18
// factors of the table and of the inverse scale; the minus sign is for rows growing downward.
double MapScreenToLat(double x, double y) {
    const int16_t* own = G_mapOwnShipXY[G_mapOrient & 3];
    const int32_t r = RotationIndex();
    const double k = -std::ldexp(1.0, -36) * G_mapZoomInvScale[ZoomIndex()];
    return G_mapView.centreLat / kTwo18 + k * ((x - own[0]) * G_sinTable[r] + (y - own[1]) * G_cosTable[r]);
}

// Restores the starting values; terrain is the one layer left on.
void ResetMapViewState() {
    MapZoom = 0;
    G_mapPvt = G_mapInts = G_mapAir = G_mapEngine = G_mapNxrd = G_mapLght = G_mapWnds = 0;
    G_mapTerr = 1;
    G_navUnits = 0;
    G_mapWeatherDevice = 0;
    G_mapView = {};
    G_mapRotation = 0;
    G_mapRotationRad = 0.0f;
    G_mapOrient = 0;
    for (auto& p : G_mapOwnShipXY) p[0] = p[1] = 0;
    G_mapLastZoom = 0;
    G_mapTexSnap = {};
}
