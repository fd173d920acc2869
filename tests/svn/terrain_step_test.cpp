// The terrain step of the snapshot merge on a flat generated grid: the four
// terrain fields, the smoothed terrain height and its first value, the fields
// kept without a grid, bad positions; the altitude it measures from: with the
// source forced to GPS and no GPS altitude, the barometric altitude.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "attitude/airdata_sampling.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "mapdata/mapqueue.h"
#include "map/map_page.h"
#include "svn/svn_state.h"
#include "svn/svn.h"
#include "tests/support/test_support.h"

namespace {

class TerrainStep : public ::testing::Test {
protected:
    testsupport::TempRoot root;

    void SetUp() override {
        TickUseManualClock(1000000);
        InitSysLog();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        ResetNavState();
        ResetMapState();
        ResetFlightData();
        G_mapQueue = MAP_QUEUE{};
    }
    void TearDown() override {
        G_mapQueue = MAP_QUEUE{};
        memset(G_terrainGrid, 0, sizeof G_terrainGrid);
        memset(G_terrainFine, 0, sizeof G_terrainFine);
    }
    // A flat grid of `metres` (code x 20 - 500 + fine) centred on the aircraft
    // at 44.5 N 71.5 W.
    static void FlatGrid(int metres) {
        const int code = (metres + 500) / 20, fine = (metres + 500) % 20;
        memset(G_terrainGrid, code, sizeof G_terrainGrid);
        memset(G_terrainFine, fine, sizeof G_terrainFine);
        G_mapQueue.refLat = kLat;
        G_mapQueue.refLon = kLon;
        G_mapQueue.terrainValid = 1;
    }
    static void Aircraft(float baro) {
        SVN_DATA& fd = G_FlightData;
        fd.gpsValid = 1;
        fd.gpsNum = 1;
        fd.gpsLat = kLat;
        fd.gpsLon = kLon;
        fd.gpsAlt = baro + 40.0f;
        fd.airBaroAlt = baro;
    }
    static constexpr int32_t kLat = static_cast<int32_t>(44.5 * 262144);
    static constexpr int32_t kLon = static_cast<int32_t>(-71.5 * 262144);
    static constexpr float kFt = 3.28084f;
    // Passes 25 ms apart.
    static void Passes(int n) {
        for (int i = 0; i < n; ++i) {
            TickAdvanceManual(819);
            SVN_MergeFlightData();
        }
    }
};

TEST_F(TerrainStep, ForcedGpsWithoutGpsAltitudeMeasuresFromTheBarometricAltitude) {
    G_NVRam.svnAltMode = 1;
    SVN_DATA& fd = G_FlightData;
    fd.gpsValid = 0;
    fd.gpsNum = 2;
    fd.gpsAlt = kNoGpsAltitude;
    fd.airBaroAlt = 3000.0f;
    Passes(5);
    EXPECT_EQ(fd.altMode, 1);
    EXPECT_STREQ(fd.altLabel, "B2");
    EXPECT_NEAR(fd.alt, 3000.0f, 1.0f);
    EXPECT_FLOAT_EQ(SVN_GetAltitude(), 3000.0f);
    // The GPS altitude comes back: the GPS side again.
    fd.gpsValid = 1;
    fd.gpsAlt = 3200.0f;
    Passes(5);
    EXPECT_STREQ(fd.altLabel, "G2");
    EXPECT_NEAR(fd.alt, 3200.0f, 1.0f);
}

TEST_F(TerrainStep, FieldsOnAFlatGridAndTheSmoothedHeight) {
    FlatGrid(507);
    const float m = 507 * kFt;
    Aircraft(3000.0f);
    Passes(1);
    SVN_DATA& fd = G_FlightData;
    EXPECT_EQ(fd.altMode, 1);
    EXPECT_NEAR(fd.terrainElev, m, 0.01f);
    EXPECT_NEAR(fd.aglAlt, 3040.0f - m, 0.5f);
    EXPECT_NEAR(fd.aglBaro, 3000.0f - m, 0.01f);
    EXPECT_NEAR(fd.terrainHeight, m + 10.0f, 0.01f);  // the first value
    // Higher ground: the height follows by a tenth of the way each pass.
    FlatGrid(607);
    const float m2 = 607 * kFt;
    float t = fd.terrainHeight;
    for (int i = 0; i < 3; ++i) {
        Passes(1);
        t = (10.0f * t + 10.0f + m2) / 11.0f;
        EXPECT_NEAR(fd.terrainHeight, t, 0.01f) << i;
    }
    EXPECT_NEAR(fd.aglBaro, 3000.0f - m2, 0.01f);
    EXPECT_NEAR(SVN_GetAgl(), 3040.0f - m2, 0.5f);

    // No grid: the four fields keep their values.
    const float kept[4] = {fd.aglAlt, fd.aglBaro, fd.terrainElev, fd.terrainHeight};
    G_mapQueue.terrainValid = 0;
    fd.airBaroAlt = 2500.0f;
    Passes(3);
    EXPECT_EQ(fd.aglAlt, kept[0]);
    EXPECT_EQ(fd.aglBaro, kept[1]);
    EXPECT_EQ(fd.terrainElev, kept[2]);
    EXPECT_EQ(fd.terrainHeight, kept[3]);
}

TEST_F(TerrainStep, ForcedGpsWithoutGpsAltitudeGivesTheHeightAboveTheBarometricAltitude) {
    FlatGrid(507);
    G_NVRam.svnAltMode = 1;
    Aircraft(3000.0f);
    G_FlightData.gpsValid = 0;
    G_FlightData.gpsAlt = kNoGpsAltitude;
    Passes(3);
    EXPECT_EQ(G_FlightData.altMode, 1);
    EXPECT_NEAR(SVN_GetAgl(), 3000.0f - 507 * kFt, 0.5f);
    EXPECT_NEAR(SVN_GetEyeAltitude(), 3000.0f, 0.5f);
}

TEST_F(TerrainStep, SeaReadsZeroAndOffTheGridReadsAClearedCell) {
    FlatGrid(507);
    G_terrainGrid[1500][1500] = 0;  // sea under the aircraft, without detail
    *TerrainFineCell(1500, 1500) = 0;
    const int32_t here[2] = {kLat, kLon};
    EXPECT_EQ(TerrainElevation(here), 0.0f);
    EXPECT_EQ(TerrainHeightAbove(here, 100.0f), 100.0f);
    // Off the grid the queries read a cleared cell: 0 ft while the grid is valid.
    const int32_t far[2] = {kLat, kLon + static_cast<int32_t>(20.0 * 262144)};
    EXPECT_EQ(TerrainElevation(far), 0.0f);
    EXPECT_EQ(TerrainHeightAbove(far, 100.0f), 100.0f);
    // The coarse height of the scene clamps to the grid: east of it, the last column.
    G_terrainGrid[1500][2999] = 60;
    EXPECT_EQ(TerrainGridHeightM(far), 700.0f);
    EXPECT_EQ(TerrainGridHeightM(here), -500.0f);
}

// Another display can fill the snapshot with anything: the terrain step stays
// defined (sanitizers) and its maximum never drops below 0.
TEST_F(TerrainStep, BadNumbersFromAnotherDisplay) {
    FlatGrid(507);
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        int32_t lat, lon;
        float baro, gpsAlt, vs;
    };
    const Case cases[] = {
        {INT32_MIN, INT32_MIN, kNaN, kNaN, kNaN},
        {INT32_MAX, INT32_MAX, kInf, -kInf, kInf},
        {0, 0, -kInf, 1e38f, -1e38f},
        {kLat, kLon, 1e38f, kNaN, 0.0f},
        {-kLat, INT32_MAX / 2, -1e38f, 5000.0f, 1e30f},
    };
    for (const Case& c : cases) {
        SVN_DATA& fd = G_FlightData;
        fd.gpsValid = 1;
        fd.gpsLat = c.lat;
        fd.gpsLon = c.lon;
        fd.gpsAlt = c.gpsAlt;
        fd.airBaroAlt = c.baro;
        fd.airVs = c.vs;
        fd.gpsSpeed = c.vs;
        fd.gpsTrueTrack = c.vs;
        Passes(3);
        EXPECT_FALSE(fd.terrainHeight < 10.0f) << c.lat;
        (void)SVN_GetAgl();
        const int32_t p[2] = {c.lat, c.lon};
        EXPECT_GE(TerrainGridHeightM(p), -500.0f);
    }
}

}  // namespace
