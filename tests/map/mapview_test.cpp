// The map's geometry: zoom and orientation rules, the fixed-point projection
// against the same formula in double precision, its inverse, the view box,
// the terrain tile test and the conversions to the grid and the texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/pack.h"
#include "core/syslog.h"
#include "mapdata/map_geodesy.h"
#include "mapdata/mapqueue.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "tests/support/test_support.h"
#include "ui/screen.h"
#include "weather/fisb.h"
#include "weather/wxpoll.h"
#include "weather/wxproduct.h"
#include "weather/wxstate.h"

namespace {

int32_t Fix(double degrees) { return static_cast<int32_t>(std::lround(degrees * 262144.0)); }

class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        ResetNVRamState();
        ResetMapState();
        saved_ = G_mapRegion;
        SetRegion(0, 0, 639, 459);
    }
    void TearDown() override {
        G_mapRegion = saved_;
        ResetMapState();
    }
    static void SetRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        G_mapRegion.x0 = x0;
        G_mapRegion.y0 = y0;
        G_mapRegion.x1 = x1;
        G_mapRegion.y1 = y1;
    }
    static void Centre(double lat, double lon) {
        G_mapView.centreLat = Fix(lat);
        G_mapView.centreLon = Fix(lon);
        const double c = std::cos(lat * M_PI / 180.0);
        G_mapLonScale = static_cast<int32_t>(c * 262144.0);
        G_mapLonScaleInv = static_cast<int32_t>(262144.0 / c);
    }
    static void OwnShip(int16_t x, int16_t y) {
        for (auto& p : G_mapOwnShipXY) {
            p[0] = x;
            p[1] = y;
        }
    }
    // The double-precision projection of the geodesy.
    static void Reference(double lat, double lon, double* x, double* y) {
        double xy[2];
        MapLatLonToScreen(GEO_POS{Fix(lat), Fix(lon)}, xy);
        *x = xy[0];
        *y = xy[1];
    }
    std::string Log() const { return testsupport::LogText(root_); }

    testsupport::TempRoot root_;
    SCREEN_REGION saved_{};
};

TEST_F(MapViewTest, ZoomIsClampedRaisedForLatitudeAndStoredInTheSettingsByte) {
    struct Case {
        double lat;
        int32_t zoom;
        int32_t want;
        int debugLines;
    } cases[] = {
            {45, 15, 12, 0}, {45, -2, 0, 0},  // clamped
            {60, 0, 1, 1},                    // dataX 412.5 below 512: raised once to 825
            {45, 0, 0, 0},                    // dataX 583.4 stays
            {89.9, 0, 12, 12},                // never enough: stops at 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lat * 100 + c.zoom);
        ResetMapState();
        const size_t before = Log().size();
        Centre(c.lat, -71);
        G_NVRam.mapView = 0xC0;
        MapZoom = c.zoom;
        MapSetZoom();
        EXPECT_EQ(MapZoom, c.want);
        EXPECT_EQ(G_NVRam.mapView, 0xC0 | c.want);
        const std::string log = Log().substr(before);
        size_t n = 0;
        for (size_t p = log.find("DEBUG: Adjusting ZOOM"); p != std::string::npos; p = log.find("DEBUG: Adjusting", p + 1))
            ++n;
        EXPECT_EQ(n, static_cast<size_t>(c.debugLines));
    }
    EXPECT_NE(Log().find("DEBUG: Adjusting ZOOM 0, dataX:412.5, scrnX:639.0"), std::string::npos);
}

TEST_F(MapViewTest, SmallDataExtentForcesNorthUp) {
    // 640 x 460 at latitude 45: D is about 788, so below 591 of half dataX.
    SetRegion(0, 0, 640, 460);
    Centre(45, -71);
    const int32_t want[] = {2, 2, 0, 0, 0};
    for (int32_t z = 0; z < 5; ++z) {
        SCOPED_TRACE(z);
        G_NVRam.mapView = 0x10;  // track-up, bit 0 set
        G_mapOrient = 1;
        MapZoom = z;
        MapSetZoom();
        EXPECT_EQ(G_mapOrient & 2, want[z]);
        EXPECT_EQ(G_mapOrient & 1, 1);
    }
    G_NVRam.mapView = 0x20;  // north-up stored
    MapZoom = 5;
    MapSetZoom();
    EXPECT_EQ(G_mapOrient, 2);
}

TEST_F(MapViewTest, ZoomChangeIsLoggedOnce) {
    Centre(45, -71);
    MapZoom = 4;
    MapSetZoom();
    MapSetZoom();
    MapZoom = 5;
    MapSetZoom();
    const std::string log = Log();
    EXPECT_NE(log.find("INFO: MapZoom Level:4"), std::string::npos);
    EXPECT_EQ(log.find("INFO: MapZoom Level:4"), log.rfind("INFO: MapZoom Level:4"));
    EXPECT_NE(log.find("INFO: MapZoom Level:5"), std::string::npos);
}

TEST_F(MapViewTest, OwnShipPointsOfARegion) {
    MapSetOwnShipPoints(320, 230, 460, false);
    EXPECT_EQ(G_mapOwnShipXY[0][0], 320);
    EXPECT_EQ(G_mapOwnShipXY[1][1], 376);
    EXPECT_EQ(G_mapOwnShipXY[2][1], 230);
    EXPECT_EQ(G_mapOwnShipXY[3][1], 230);
    MapSetOwnShipPoints(320, 230, 460, true);
    EXPECT_EQ(G_mapOwnShipXY[0][1], 278);
    EXPECT_EQ(G_mapOwnShipXY[3][1], 181);
}

TEST_F(MapViewTest, FixedProjectionMatchesTheDoubleProjectionWithinOnePixel) {
    Centre(44.5, -71.5);
    OwnShip(320, 376);
    for (int32_t zoom : {0, 3, 7, 12}) {
        for (int32_t rotation : {0, 450, 900, 1234, 2700, 3599}) {
            MapZoom = zoom;
            G_mapRotation = rotation;
            for (double dLat : {-2.0, -0.31, 0.0, 0.07, 1.5}) {
                for (double dLon : {-3.0, -0.2, 0.0, 0.011, 2.2}) {
                    double rx, ry;
                    Reference(44.5 + dLat, -71.5 + dLon, &rx, &ry);
                    if (std::fabs(rx) > 1e6 || std::fabs(ry) > 1e6) continue;
                    const MAP_XY p = MapProjectFixed(MAP_POINT{Fix(44.5 + dLat), Fix(-71.5 + dLon)});
                    EXPECT_LE(std::fabs(p.x - rx), 1.0) << zoom << " " << rotation << " " << dLat << " " << dLon;
                    EXPECT_LE(std::fabs(p.y - ry), 1.0) << zoom << " " << rotation << " " << dLat << " " << dLon;
                }
            }
        }
    }
}

TEST_F(MapViewTest, TrackUpRotationTurnsEastUpAndNorthLeft) {
    Centre(44.5, -71.5);
    OwnShip(320, 376);
    MapZoom = 8;
    G_mapRotation = 900;
    const MAP_XY east = MapProjectFixed(MAP_POINT{Fix(44.5), Fix(-71.4)});
    const MAP_XY north = MapProjectFixed(MAP_POINT{Fix(44.6), Fix(-71.5)});
    EXPECT_NEAR(east.x, 320, 1);
    EXPECT_LT(east.y, 376 - 50);
    EXPECT_NEAR(north.y, 376, 1);
    EXPECT_LT(north.x, 320 - 50);
    // North-up: north straight up.
    G_mapRotation = 0;
    const MAP_XY up = MapProjectFixed(MAP_POINT{Fix(44.6), Fix(-71.5)});
    EXPECT_EQ(up.x, 320);
    EXPECT_EQ(up.y, 376 - 82);  // 0.1 degree at 825 pixels per degree, shifted down
}

TEST_F(MapViewTest, InverseOfTheOwnShipPointIsTheCentreAndInvertsTheProjection) {
    Centre(44.5, -71.5);
    OwnShip(320, 376);
    for (int32_t rotation : {0, 900, 1234, 3599}) {
        for (int32_t zoom : {0, 6, 12}) {
            G_mapRotation = rotation;
            MapZoom = zoom;
            MAP_LATLON p{};
            MapScreenToLatLon(320, 376, &p);
            EXPECT_EQ(p.lat, G_mapView.centreLat);
            EXPECT_EQ(p.lon, G_mapView.centreLon);
            // A screen point and back: within a pixel and the truncation of the
            // inverse scale (63 for 63.55 at zoom 12: 0.9 % of the distance).
            MapScreenToLatLon(100, 40, &p);
            const MAP_XY back = MapProjectFixed(MAP_POINT{p.lat, p.lon});
            const double slack = 1 + 402 * (1.0 - G_mapZoomInvScale[zoom] * static_cast<double>(G_mapZoomScale[zoom]) /
                                                           68719476736.0);
            EXPECT_NEAR(back.x, 100, slack) << rotation << " " << zoom;
            EXPECT_NEAR(back.y, 40, slack) << rotation << " " << zoom;
        }
    }
}

TEST_F(MapViewTest, ViewBoxNorthUpUsesTheOwnShipXFromTheScreenEdge) {
    // A region from x = 384 to 1023 with the own ship at its centre (x = 704):
    // the half width comes from x = 704, wider than the region's 320 pixels.
    Centre(44.5, -71.5);
    SetRegion(384, 0, 1023, 599);
    OwnShip(704, 300);
    G_mapOrient = 2;
    MapZoom = 8;
    MapUpdateViewBox();
    const MAP_BBOX b = G_mapView.viewBox;
    const double halfDeg = 704.0 / 825.0 / std::cos(44.5 * M_PI / 180.0);
    EXPECT_NEAR(b.lonMin, (-71.5 - halfDeg) * 180, 1.5);
    EXPECT_NEAR(b.lonMax, (-71.5 + halfDeg) * 180, 1.5);
    EXPECT_NEAR(b.latMax, (44.5 + 300.0 / 825.0) * 180, 1.5);
    EXPECT_NEAR(b.latMin, (44.5 - 299.0 / 825.0) * 180, 1.5);
    // Track-up: the box of the four turned corners.
    G_mapOrient = 0;
    G_mapRotation = 450;
    MapUpdateViewBox();
    MAP_LATLON c[4];
    MapScreenToLatLon(384, 0, &c[0]);
    MapScreenToLatLon(1023, 599, &c[1]);
    MapScreenToLatLon(384, 599, &c[2]);
    MapScreenToLatLon(1023, 0, &c[3]);
    int32_t latMin = INT32_MAX, lonMax = INT32_MIN;
    for (const MAP_LATLON& p : c) {
        latMin = std::min(latMin, p.lat);
        lonMax = std::max(lonMax, p.lon);
    }
    EXPECT_EQ(G_mapView.viewBox.latMin, static_cast<int16_t>(static_cast<int64_t>(latMin) * 180 >> 18));
    EXPECT_EQ(G_mapView.viewBox.lonMax, static_cast<int16_t>(static_cast<int64_t>(lonMax) * 180 >> 18));
}

TEST_F(MapViewTest, TerrainGridAndTextureConversions) {
    G_mapQueue.refLat = Fix(42.5);
    G_mapQueue.refLon = Fix(-72.5);
    const int32_t ref[2] = {Fix(42.5), Fix(-72.5)};
    EXPECT_EQ(TerrainLonToCol(ref), 1500.0f);
    EXPECT_EQ(TerrainLatToRow(ref), 1500.0f);
    EXPECT_EQ(TerrainLonToColFixed(ref), 1500 * 262144);
    const int32_t ne[2] = {Fix(42.5 + 1.0 / 120), Fix(-72.5 + 1.0 / 120)};
    EXPECT_NEAR(TerrainLonToCol(ne), 1501.0f, 1e-3);
    EXPECT_NEAR(TerrainLatToRow(ne), 1499.0f, 1e-3);

    G_mapTexSnap = MAP_TEX_SNAPSHOT{Fix(44.5), Fix(-71.5), 186932, 8};
    float x = 0, y = 0;
    const int32_t centre[2] = {Fix(44.5), Fix(-71.5)};
    MapTexturePixel(centre, &x, &y);
    EXPECT_EQ(x, 512.0f);
    EXPECT_EQ(y, 512.0f);
    const int32_t ne2[2] = {Fix(44.6), Fix(-71.4)};
    MapTexturePixel(ne2, &x, &y);
    EXPECT_NEAR(x, 512 + 82.5 * 186932 / 262144.0, 0.01);
    EXPECT_NEAR(y, 512 - 82.5, 0.01);

    Centre(44.5, -71.5);
    OwnShip(320, 376);
    MapZoom = 8;
    EXPECT_DOUBLE_EQ(MapScreenToLat(320, 376), 44.5);
    EXPECT_GT(MapScreenToLat(100, 300), 44.5);
    EXPECT_DOUBLE_EQ(MapScreenToLat(100, 300), MapScreenToLat(600, 300));
    EXPECT_NEAR(MapScreenToLat(320, 376 - 825), 45.5, 0.01);
}

TEST_F(MapViewTest, TileInViewCountsPartlyCoveredTiles) {
    // Grid reference at the view centre: the centre is cell (1500, 1500).
    Centre(44.5, -71.5);
    G_mapQueue.refLat = G_mapView.centreLat;
    G_mapQueue.refLon = G_mapView.centreLon;
    MapZoom = 0;  // hh = 953250 / 512 = 1862 cells, wider than the grid
    EXPECT_EQ(MapTileInView(0, 0), 1);
    EXPECT_EQ(MapTileInView(2400, 2400), 1);
    MapZoom = 6;  // hh = 149 cells, hw = 209 cells
    struct Case {
        int32_t column, row;
        int want;
    } cases[] = {
            {1200, 1200, 1},  // the tile of the centre
            {1200, 600, 0},   // rows 600..1199: 1500 - 149 = 1351 lies in tile 2
            {1800, 1200, 0},  // columns 1800..: 1500 + 209 = 1709 lies in tile 2
            {600, 1200, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MapTileInView(c.column, c.row), c.want) << c.column << " " << c.row;
    // Move the centre north so that row - hh = 650: tile row 1 is in view.
    G_mapQueue.refLat = G_mapView.centreLat - Fix((1500.0 - 799.5) / 120.0);
    EXPECT_EQ(MapTileInView(1200, 600), 1);
    EXPECT_EQ(MapTileInView(1200, 0), 0);
    // row + hh = 799 + 149 = 948 (cell 799.5 truncated to 799): the tile from 1200 is out.
    EXPECT_EQ(MapTileInView(1200, 1200), 0);
}

TEST_F(MapViewTest, FisbNexradResolutionFollowsTheZoom) {
    Centre(45, -71);
    G_modules[MOD_ADSB].hwMode = INTERNAL;
    G_mapWeatherDevice = 2;
    // The FIS-B NEXRAD product on file, read by a counting handler.
    testsupport::TempRoot root;
    const uint8_t product[4] = {1, 2, 3, 4};
    const uint8_t when[8] = {};
    ASSERT_GT(FilePack("nexrad.test", 0, 0, 0, when, product, sizeof product), 0);
    WX_PRODUCT& entry = WX_ProductTable(2)[kWxNexrad];
    const WX_PRODUCT saved = entry;
    static int s_reads;
    s_reads = 0;
    entry.path = "nexrad.test";
    entry.handler = [](const uint8_t*, const uint8_t*, int32_t) { ++s_reads; };
    struct Case {
        int32_t zoom;
        int32_t low, high;
        int reads;  // product re-reads so far
    } cases[] = {{3, 1, 0, 1}, {2, 1, 0, 1}, {4, 0, 1, 2}, {12, 0, 1, 2}, {0, 1, 0, 3}};
    for (const Case& c : cases) {
        MapZoom = c.zoom;
        MapSetZoom();
        EXPECT_EQ(G_fisbNexradScale[0], c.low) << c.zoom;
        EXPECT_EQ(G_fisbNexradScale[1], c.high) << c.zoom;
        EXPECT_EQ(s_reads, c.reads) << c.zoom;
    }
    G_mapWeatherDevice = 1;  // XM: left alone
    MapZoom = 8;
    MapSetZoom();
    EXPECT_EQ(G_fisbNexradScale[0], 1);
    G_modules[MOD_ADSB].hwMode = OFFLINE;
    G_fisbNexradScale[0] = G_fisbNexradScale[1] = 0;
    entry = saved;
}

TEST_F(MapViewTest, SineTablesWithinTwoUnits) {
    for (int i = 0; i < 3600; i += 7) {
        EXPECT_NEAR(G_sinTable[i], std::sin(i * M_PI / 1800) * 262144, 2) << i;
        EXPECT_NEAR(G_cosTable[i], std::cos(i * M_PI / 1800) * 262144, 2) << i;
    }
}

}  // namespace
