// The map follows the aircraft: position, centre and scales only with a valid
// fix; view box, cache and rotation always; the rotation from the track, from
// the AHRS heading when slow, 0 north-up, never from a heading that is no number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "attitude/ahrs_drivers.h"
#include "core/netlink.h"
#include "devices/navdata.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "svn/flightdata_merge.h"
#include "tests/map/mapdb_fixture.h"

namespace {

int32_t Fix(double degrees) { return static_cast<int32_t>(std::lround(degrees * 262144.0)); }

class MapCenterTest : public MapDbTest {
protected:
    void SetUp() override {
        MapDbTest::SetUp();
        ResetNavState();
        ResetAhrsState();
        ResetFlightData();
        mapdb::Stats st;
        Install(mapdb::WriteMap(SmallInput(), &st));
        MapInit();
        G_Nav.mapSrc = 1;
        rec_ = NavSource(1);
    }
    void TearDown() override {
        G_modules[MOD_AHRS].hwMode = OFFLINE;
        ResetAhrsState();
        ResetNavState();
        ResetFlightData();
        MapDbTest::TearDown();
    }
    void Fix_(bool valid, double lat, double lon) {
        rec_->gpsFlags = valid ? 0x2001u : 0u;
        G_FlightData.gpsLat = Fix(lat);
        G_FlightData.gpsLon = Fix(lon);
    }
    NAV_SOURCE* rec_ = nullptr;
};

TEST_F(MapCenterTest, PositionFollowsOnlyAValidFix) {
    Fix_(true, 44.0, -72.25);
    rec_->trackTrue = 450;
    rec_->gndSpeed = 1200;
    MapUpdateCenter();
    EXPECT_EQ(+G_mapHeader.ownLat, Fix(44.0));
    EXPECT_EQ(G_mapView.centreLon, Fix(-72.25));
    EXPECT_EQ(G_mapLonScale, static_cast<int32_t>(static_cast<float>(std::cos(44.0 * M_PI / 180)) * 262144.0f));
    EXPECT_EQ(G_mapView.squareLon, -72);
    EXPECT_EQ(G_mapRotation, 450);
    EXPECT_FLOAT_EQ(G_mapRotationRad, static_cast<float>(450 * M_PI / 1800));
    int32_t lat = 0, lon = 0;
    MapOwnShipPosition(&lat, &lon);
    EXPECT_EQ(lat, Fix(44.0));

    // No position bit: the position stays; the rotation still follows.
    const MAP_BBOX box = G_mapView.viewBox;
    Fix_(true, 40.0, -100.0);
    rec_->gpsFlags = 1;
    rec_->trackTrue = -900;
    MapUpdateCenter();
    EXPECT_EQ(G_mapView.centreLat, Fix(44.0));
    EXPECT_EQ(G_mapView.viewBox.latMin, box.latMin);
    EXPECT_EQ(G_mapRotation, 2700);
    EXPECT_FLOAT_EQ(G_mapRotationRad, static_cast<float>(-900 * M_PI / 1800));
}

TEST_F(MapCenterTest, LongitudeScalesNearThePoles) {
    struct Case {
        double lat;
        int32_t scale, inverse;
    } cases[] = {
            {90.0, 262144, 262144},      // the cosine rounds to 0
            {89.999, 4, INT32_MAX},      // 2^18 / cos is about 1.5e10: held
            {-89.999, 4, INT32_MAX},
            {269.999, -4, INT32_MIN},    // a fix beyond the pole: a tiny negative cosine
            {89.9, 457, 150199813},      // 2^18 / cos still in range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lat);
        Fix_(true, c.lat, -71.5);
        MapUpdateCenter();
        EXPECT_EQ(G_mapLonScale, c.scale);
        EXPECT_EQ(G_mapLonScaleInv, c.inverse);
    }
}

TEST_F(MapCenterTest, RotationFromHeadingTrackOrNorthUp) {
    struct Case {
        const char* what;
        int ahrsInstalled;
        int32_t hdgColor;
        uint16_t speedTenths;
        float heading;
        int32_t orient;
        int32_t want;
    } cases[] = {
            {"taxiing with an AHRS: heading less the variation", 1, 31, 30, 100.0f, 0, 1000 - (-150)},
            {"taxiing without an AHRS: track", 0, 31, 30, 100.0f, 0, 2000},
            {"heading invalid: track", 1, 2, 30, 100.0f, 0, 2000},
            {"flying: track", 1, 31, 50, 100.0f, 0, 2000},
            {"north-up", 1, 31, 30, 100.0f, 2, 0},
            {"a heading that is no number: track", 1, 31, 30, std::numeric_limits<float>::quiet_NaN(), 0, 2000},
            {"an infinite heading: track", 1, 31, 30, std::numeric_limits<float>::infinity(), 0, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fix_(true, 44.5, -71.5);
        rec_->trackTrue = 2000;
        rec_->magVar = -150;  // 15 degrees east
        rec_->gndSpeed = c.speedTenths;
        G_modules[MOD_AHRS].hwMode = c.ahrsInstalled ? INTERNAL : OFFLINE;
        G_AhrsStatus.hdgColor = c.hdgColor;
        G_FlightData.ahrsHeading = c.heading;
        G_mapOrient = c.orient;
        MapUpdateCenter();
        EXPECT_EQ(G_mapRotation, c.want);
    }
}

}  // namespace
