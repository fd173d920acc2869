// The map's projection of a position and the nearest-first ordering of one
// cached square.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "mapdata/map_geodesy.h"
#include "mapdata/mapdb.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"

namespace {

// Positions are held in units of 1/262144 degree, so 44.5 degrees becomes 11665408. Rounding to
// the nearest unit keeps negative longitudes from being pulled towards zero.
GEO_POS Pos(double lat, double lon) {
    return GEO_POS{static_cast<int32_t>(std::lround(lat * 262144)), static_cast<int32_t>(std::lround(lon * 262144))};
}

class MapGeodesy : public ::testing::Test {
protected:
    // File state 0 together with ready 1 is the usable state; the last test shows the sorts doing
    // nothing otherwise. make_unique zeroes the square, so counts and records start empty.
    void SetUp() override {
        ResetMapState();
        G_mapFileState = 0;
        G_mapReady = 1;
        square = std::make_unique<MAP_SQUARE>();
    }
    void TearDown() override { ResetMapState(); }
    std::unique_ptr<MAP_SQUARE> square;
};

TEST_F(MapGeodesy, TheCentreProjectsToTheOwnShipPoint) {
    G_mapView.centreLat = Pos(44.5, -71.5).lat;
    G_mapView.centreLon = Pos(44.5, -71.5).lon;
    // The own-ship point is kept per orientation, and the first index must match G_mapOrient
    // below.
    G_mapOwnShipXY[1][0] = 300;
    G_mapOwnShipXY[1][1] = 392;
    G_mapOrient = 1;
    // East-west distances shrink with the cosine of the latitude, held here as a fraction of
    // 262144.
    G_mapLonScale = static_cast<int32_t>(std::cos(44.5 * M_PI / 180) * 262144);
    const GEO_POS centre{G_mapView.centreLat, G_mapView.centreLon};
    for (int32_t zoom : {0, 5, 12})
        for (int32_t rotation : {0, 450, 900, 2700, 3599}) {
            MapZoom = zoom;
            // Rotation is in tenths of a degree, so 3599 is 359.9. The centre has no offset to
            // scale or turn, hence the exact comparison at each zoom and rotation.
            G_mapRotation = rotation;
            double xy[2];
            MapLatLonToScreen(centre, xy);
            EXPECT_DOUBLE_EQ(xy[0], 300.0) << zoom << " " << rotation;
            EXPECT_DOUBLE_EQ(xy[1], 392.0) << zoom << " " << rotation;
        }
}

TEST_F(MapGeodesy, NorthIsUpAtRotationZeroAndEastUpAtNinety) {
    G_mapView.centreLat = Pos(60, 10).lat;
    G_mapView.centreLon = Pos(60, 10).lon;
    G_mapLonScale = 131072;  // cos 60
    G_mapOrient = 2;         // north-up, own ship at (320, 240)
    G_mapOwnShipXY[2][0] = 320;
    G_mapOwnShipXY[2][1] = 240;
    MapZoom = 5;             // 275 pixels per degree of latitude
    struct Case {
        int32_t rotation;
        GEO_POS pos;
        double x, y;
    } cases[] = {
        {0, Pos(61, 10), 320, 240 - 275},
        {0, Pos(60, 12), 320 + 275, 240},  // two degrees of longitude at cos 60
        {900, Pos(60, 12), 320, 240 - 275},
        {900, Pos(61, 10), 320 - 275, 240},
    };
    // Two degrees of longitude times 131072 / 262144 make one degree's worth, 275 pixels. Screen y
    // grows downwards, so "up" is 240 - 275 = -35, off the screen but still a valid result. At
    // rotation 900 east points up and north points left.
    for (const Case& c : cases) {
        G_mapRotation = c.rotation;
        double xy[2];
        MapLatLonToScreen(c.pos, xy);
        EXPECT_NEAR(xy[0], c.x, 1e-6) << c.rotation;
        EXPECT_NEAR(xy[1], c.y, 1e-6) << c.rotation;
    }
}

TEST_F(MapGeodesy, AirportsNearestFirstInTenthsOfANauticalMile) {
    const GEO_POS here = Pos(44.0, -72.0);
    const double nm[] = {12.0, 3.0, 7.5, 3.0, 0.5};  // due north of here
    square->numAirports = 5;
    for (int i = 0; i < 5; ++i) {
        // One minute of latitude is one nautical mile, so 12 NM is 12 / 60 degree, or 52428 units
        // after truncation.
        square->airports[i].lat = here.lat + static_cast<int32_t>(nm[i] / 60 * 262144);
        square->airports[i].lon = here.lon;
        square->airportOrder[i] = i;
    }
    MapSortSquareAirports(square.get(), here);
    const int32_t order[] = {4, 3, 1, 2, 0};  // of equal distances the later comes first
    // Distances are stored by rank, not by record: slot 0 belongs to airport 4, whose 0.5 NM is 5
    // tenths.
    const int32_t dist[] = {5, 30, 30, 75, 120};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(square->airportOrder[i], order[i]) << i;
        EXPECT_EQ(square->airportDist[i], dist[i]) << i;
    }
    // A repeated ordering starts from the previous one: the equal pair turns again.
    MapSortSquareAirports(square.get(), here);
    const int32_t again[] = {4, 1, 3, 2, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(square->airportOrder[i], again[i]) << i;
}

TEST_F(MapGeodesy, ObstaclesAreHeldTo3500AndOrderedFromTheCentre) {
    G_mapView.centreLat = Pos(44.0, -72.0).lat;
    G_mapView.centreLon = Pos(44.0, -72.0).lon;
    // The count is deliberately too large; the sort itself must cut the stored value down to 3500.
    square->numObstacles = 4000;
    for (int i = 0; i < kSqObstacles; ++i) {
        square->obstacles[i].lat = G_mapView.centreLat + (kSqObstacles - i) * 10;  // the last is nearest
        square->obstacles[i].lon = G_mapView.centreLon;
        square->obstacleOrder[i] = i;
    }
    // Unlike the airport sort this takes no position and measures from the centre in G_mapView.
    MapSortSquareObstacles(square.get());
    EXPECT_EQ(square->numObstacles, 3500u);
    EXPECT_EQ(square->obstacleOrder[0], kSqObstacles - 1);
    // Obstacle distances stay in position units: the nearest lies 10 units north, and 10 is not
    // tenths of a mile.
    EXPECT_EQ(square->obstacleDist[0], 10);
    EXPECT_EQ(square->obstacleOrder[kSqObstacles - 1], 0);
}

TEST_F(MapGeodesy, NothingWhileTheMapIsNotUsableOrIndexesNameNoRecord) {
    const GEO_POS here = Pos(44.0, -72.0);
    square->numAirports = 2;
    square->airports[0].lat = here.lat + 1000;
    square->airports[0].lon = here.lon;
    square->airports[1].lat = here.lat + 10;
    square->airports[1].lon = here.lon;
    // The nearer airport is listed second, so a sort that ran would swap the two. An unchanged
    // order proves that it returned early, as does the uncut 4000.
    square->airportOrder[0] = 0;
    square->airportOrder[1] = 1;
    square->numObstacles = 4000;
    // Each pair breaks one condition and keeps the other, so either one alone must stop the sorts.
    for (auto [state, ready] : {std::pair{3, 1}, std::pair{0, 0}}) {
        G_mapFileState = state;
        G_mapReady = ready;
        MapSortSquareAirports(square.get(), here);
        MapSortSquareObstacles(square.get());
        EXPECT_EQ(square->airportOrder[0], 0);
        EXPECT_EQ(square->numObstacles, 4000u);
    }
    // An index outside the square's records sorts last, and reads nothing.
    G_mapFileState = 0;
    G_mapReady = 1;
    // The order is now {77777, 1} and becomes {1, 77777}: the bad index is moved to the end, not
    // dropped.
    square->airportOrder[0] = 77777;
    MapSortSquareAirports(square.get(), here);
    EXPECT_EQ(square->airportOrder[0], 1);
    EXPECT_EQ(square->airportOrder[1], 77777);
}

}  // namespace
