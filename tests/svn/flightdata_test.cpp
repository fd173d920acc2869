// The flight-data snapshot: validity bytes, attitude averaging across the roll
// wrap, the fix rules and dead reckoning of the merged position, the altitude
// source and its label, the source change, and records full of bad values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "mapdata/mapdb.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "svn/svn.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t kStart = 1000000;

class FlightDataTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;

    void SetUp() override {
        TickUseManualClock(kStart);
        InitSysLog();
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        ResetNavState();
        ResetMapState();
        G_Ahrs = {};
        G_AirData = {};
        ResetFlightData();
    }
    std::string Log() { return testsupport::ReadFile(root.Path("logs/SYSLOG.QLS")); }

    // Source 0 as GPS1 with a valid, integral fix.
    static NAV_SOURCE* Gps(float lat, float lon, int gs10 = 0, int trk10 = 0) {
        NAV_SOURCE* s = NavSource(0);
        s->present = 1;
        s->nameIdx = 1;
        s->gpsFlags = 0x3001;
        s->lat = lat;
        s->lon = lon;
        s->gndSpeed = static_cast<uint16_t>(gs10);
        s->trackMag = static_cast<int16_t>(trk10);
        s->gpsAlt = 5000;
        return s;
    }
    // One main-loop pass after advancing the clock.
    static void Pass(uint32_t ticks) {
        TickAdvanceManual(ticks);
        SVN_MergeFlightData();
    }
    static double Lat() { return G_FlightData.lat / 262144.0; }
    static double Lon() { return G_FlightData.lon / 262144.0; }
};

TEST_F(FlightDataTest, ValidBytesFollowTheThreeGroups) {
    struct Case {
        int ahrs, air, gps;
        uint32_t mask;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 0x1}, {0, 1, 0, 0x100}, {0, 0, 1, 0x10000}, {1, 1, 1, 0x10101}};
    for (const Case& c : cases) {
        G_Ahrs.validCount = c.ahrs ? 40 : 0;
        G_AirData.validCount = c.air ? 40 : 0;
        if (c.gps) Gps(43.5f, -88.25f);
        else NavSource(0)->gpsFlags = 0;
        SVN_UpdateAttitude();
        SVN_UpdateAirData();
        SVN_UpdateGps();
        SVN_MergeFlightData();
        EXPECT_EQ(G_FlightData.validMask, c.mask);
        EXPECT_EQ(SVN_GetValidByte(0), c.ahrs);
        EXPECT_EQ(SVN_GetValidByte(1), c.air);
        EXPECT_EQ(SVN_GetValidByte(2), c.gps);
        EXPECT_EQ(SVN_GetValidByte(3), 0);
        EXPECT_EQ(SVN_GetValidByte(4), 0);
        EXPECT_EQ(SVN_GetValidByte(1000), 0);
    }
}

TEST_F(FlightDataTest, RollAveragesAcrossTheWrapAndZeroesWhenInvalid) {
    G_Ahrs.validCount = 40;
    const int rolls[] = {1790, -1790, 1790, -1790};
    for (int r : rolls) {
        G_Ahrs.roll = r;
        G_Ahrs.heading = r > 0 ? 3590 : 10;  // 359 and 1 degree
        G_Ahrs.pitch = 500;
        SVN_UpdateAttitude();
    }
    EXPECT_GT(std::fabs(G_FlightData.ahrsRoll), 179.9f);
    EXPECT_LE(std::fabs(G_FlightData.ahrsRoll), 180.0f);
    EXPECT_TRUE(G_FlightData.ahrsHeading < 0.1f || G_FlightData.ahrsHeading > 359.9f) << G_FlightData.ahrsHeading;
    EXPECT_NEAR(G_FlightData.ahrsPitch, 5.0f, 1e-4);
    G_Ahrs.validCount = 0;
    G_Ahrs.loadFactor = 100;
    SVN_UpdateAttitude();
    SVN_MergeFlightData();
    EXPECT_EQ(G_FlightData.roll, 0.0f);
    EXPECT_EQ(G_FlightData.pitch, 0.0f);
    EXPECT_EQ(G_FlightData.ahrsLoadFactor, 0.0f);
    EXPECT_EQ(SVN_GetValidByte(0), 0);
}

TEST_F(FlightDataTest, FixWithinFiveThousandthsIsAveragedBeyondItResets) {
    Gps(43.5f, -88.25f);
    SVN_UpdateGps();
    Pass(100);  // first fix: farther than 0.005 degree from zero
    EXPECT_NEAR(Lat(), 43.5, 1e-5);
    struct Case {
        double step;
        bool reset;
    } cases[] = {{0.004, false}, {0.006, true}};
    for (const Case& c : cases) {
        ResetFlightData();
        ResetMapState();
        Gps(43.5f, -88.25f);
        SVN_UpdateGps();
        Pass(100);
        Pass(400);
        const double before = Lat();
        Gps(static_cast<float>(43.5 + c.step), -88.25f);
        SVN_UpdateGps();
        Pass(400);
        if (c.reset) EXPECT_NEAR(Lat(), 43.5 + c.step, 2e-5) << c.step;
        else {
            EXPECT_GT(Lat(), before + 0.0001) << c.step;
            EXPECT_LT(Lat(), 43.5 + c.step - 0.0005) << c.step;
        }
    }
}

TEST_F(FlightDataTest, GpsStepMovesTheMapCentre) {
    Gps(43.5f, -88.25f);
    SVN_UpdateGps();
    EXPECT_EQ(G_mapView.centreLat, G_FlightData.gpsLat);
    EXPECT_EQ(G_mapView.centreLon, G_FlightData.gpsLon);
    const uint32_t posSet = G_mapHeader.posSet;  // a packed record
    EXPECT_EQ(posSet, 1u);
    // Without a fix the centre stays.
    NavSource(0)->gpsFlags = 0;
    Gps(44.5f, -88.25f)->gpsFlags = 0;
    SVN_UpdateGps();
    EXPECT_EQ(G_mapView.centreLat, static_cast<int32_t>(43.5f * 262144.0f));
}

TEST_F(FlightDataTest, PositionMovesAlongTheTrueTrackBetweenFixes) {
    Gps(43.5f, -88.25f, 1200, 900);  // 120 kt, track 090 magnetic, no variation
    SVN_UpdateGps();
    Pass(100);
    const double lat0 = Lat(), lon0 = Lon();
    for (int i = 0; i < 20; ++i) Pass(819);  // 25 ms passes, half a second in all
    EXPECT_NEAR(Lat(), lat0, 1e-5);
    EXPECT_GT(Lon(), lon0 + 0.0001);
    const double lonHalf = Lon();
    for (int i = 0; i < 60; ++i) Pass(819);  // past the one-second re-fix of the same position
    // At 120 kt (0.0333 degree of arc per minute) half a second more moves on; the
    // re-taken fix pulls back towards the unchanged GPS position but does not
    // stop the motion.
    EXPECT_GT(Lon(), lon0);
    EXPECT_NE(Lon(), lonHalf);
    EXPECT_EQ(G_FlightData.gpsLat, static_cast<int32_t>(43.5f * 262144.0f));
}

TEST_F(FlightDataTest, AltitudeStepOfTwentyIsAveragedTwentyOneResets) {
    G_AirData.validCount = 40;
    for (int step : {20, 21}) {
        ResetFlightData();
        G_AirData.altitude = 3000;
        SVN_UpdateAirData();
        Pass(100);
        Pass(400);
        EXPECT_FLOAT_EQ(G_FlightData.alt, 3000.0f);
        G_AirData.altitude = 3000 + step;
        SVN_UpdateAirData();
        Pass(400);
        if (step == 21) EXPECT_FLOAT_EQ(G_FlightData.alt, 3021.0f);
        else EXPECT_LT(G_FlightData.alt, 3019.0f);
    }
}

// Air data that are no longer valid (the link stopped refreshing them) give
// the snapshot nothing, as on a display without them: no barometric or
// pressure altitude, vertical speed or speeds, so the barometric eye sits on
// the terrain and the GDL 90 own altitude, VNAV and the control head's reply
// take none.
TEST_F(FlightDataTest, StaleAirDataGiveNothing) {
    G_NVRam.svnAltMode = 2;  // barometric
    for (const bool valid : {true, false}) {
        SCOPED_TRACE(valid ? "valid" : "stale");
        ResetFlightData();
        G_AirData.altitude = 5200;
        G_AirData.pressAlt = 5000;
        G_AirData.vs = 700;
        G_AirData.ias = G_AirData.tas = 1200;
        G_AirData.validCount = valid ? 40 : 0;
        SVN_UpdateAirData();
        Pass(400);
        const SVN_DATA& fd = G_FlightData;
        const float want = valid ? 1.0f : 0.0f;
        EXPECT_EQ(fd.airValid, valid ? 1 : 0);
        for (float v : {fd.airBaroAlt / 5200.0f, fd.airPressAlt / 5000.0f, fd.baroAlt / 5200.0f,
                        fd.altitude / 5200.0f, fd.vs / 700.0f, fd.ias / 120.0f, fd.tas / 120.0f})
            EXPECT_FLOAT_EQ(v, want);
        G_FlightData.terrainHeight = 800.0f;
        EXPECT_FLOAT_EQ(SVN_GetEyeAltitude(), valid ? 5200.0f : 800.0f);
    }
}

TEST_F(FlightDataTest, AltitudeSourceAndLabel) {
    struct Case {
        uint8_t setting;
        bool gpsValid;
        int16_t gpsAlt;
        int mode;
        const char* label;
    } cases[] = {{0, true, 5000, 1, "G1"}, {0, true, 32767, 2, "B1"}, {0, false, 5000, 2, "B1"}, {2, true, 5000, 2, "B1"},
                 {1, false, 0, 1, "B1"}, {1, true, 32767, 1, "B1"}, {1, true, 4000, 1, "G1"}};
    for (const Case& c : cases) {
        G_NVRam.svnAltMode = c.setting;
        NAV_SOURCE* s = Gps(43.5f, -88.25f);
        s->gpsAlt = c.gpsAlt;
        if (!c.gpsValid) s->gpsFlags = 0;
        SVN_UpdateGps();
        SVN_MergeFlightData();
        EXPECT_EQ(G_FlightData.altMode, c.mode);
        EXPECT_STREQ(G_FlightData.altLabel, c.label);
    }
    NavSource(0)->nameIdx = 2;  // a NAV receiver: no GPS number
    SVN_UpdateGps();
    SVN_MergeFlightData();
    EXPECT_STREQ(G_FlightData.altLabel, "??");
}

TEST_F(FlightDataTest, EyeAltitudeAtTheTerrainFloor) {
    G_FlightData.altMode = 2;
    G_FlightData.baroAlt = 1200.0f;
    G_FlightData.terrainHeight = 1200.0f;
    G_FlightData.belowTerrain = 1;
    EXPECT_FLOAT_EQ(SVN_GetEyeAltitude(), 1200.0f);
    EXPECT_EQ(G_FlightData.belowTerrain, 0);
    G_FlightData.aglBaro = 55.0f;
    EXPECT_FLOAT_EQ(SVN_GetAgl(), 55.0f);
    G_FlightData.baroAlt = 1100.0f;
    EXPECT_FLOAT_EQ(SVN_GetEyeAltitude(), 1200.0f);
    EXPECT_EQ(G_FlightData.belowTerrain, 1);
    EXPECT_FLOAT_EQ(SVN_GetAgl(), 10.0f);
}

TEST_F(FlightDataTest, SourceChangeLogsOnceAndFollowsTheSettings) {
    NavSource(1)->nameIdx = 4;  // GPS2
    NavSource(1)->gpsFlags = 0x1001;
    NavSource(1)->port = 2;
    G_Nav.mapGps = 0;
    SVN_UpdateGps();
    SVN_UpdateGps();
    EXPECT_EQ(G_FlightData.gpsSrc, 1);
    EXPECT_EQ(G_FlightData.gpsNum, 2);
    EXPECT_EQ(int32_t{G_Nav.mapGps}, 1);
    EXPECT_EQ(int{G_NVRam.mapGps}, 1);
    EXPECT_EQ(int{NavSource(3)->port}, 2);
    G_Nav.mapGps = 0;  // changed elsewhere (a restart, the other display)
    SVN_UpdateGps();
    const std::string log = Log();
    size_t n = 0;
    for (size_t p = log.find("INFO: Changing Map/SVN Gps Source to GPS2"); p != std::string::npos;
         p = log.find("INFO: Changing Map/SVN Gps Source to GPS2", p + 1))
        ++n;
    EXPECT_EQ(n, 2u);
}

TEST_F(FlightDataTest, TestPageLogsOnceWhileItLasts) {
    NAV_SOURCE* s = Gps(43.5f, -88.25f, 1500);
    std::memcpy(s->wptId, "GARMN\0\0", 8);
    s->wptLat = 39.07f;
    for (int i = 0; i < 3; ++i) SVN_UpdateGps();
    EXPECT_EQ(G_FlightData.gpsTestPage, 1);
    s->gndSpeed = 1400;
    SVN_UpdateGps();
    EXPECT_EQ(G_FlightData.gpsTestPage, 0);
    const std::string log = Log();
    EXPECT_NE(log.find("INFO: Garmin Test Page Detected at lat/lon: 39.07000"), std::string::npos);
    EXPECT_EQ(log.find("Test Page Detected"), log.rfind("Test Page Detected"));
}

// Records filled by another display over the link: NaN positions, int32
// extremes; the snapshot stays finite and no conversion overflows.
TEST_F(FlightDataTest, BadRecordValuesStayFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf, 1e30f}) {
        NAV_SOURCE* s = Gps(bad, bad, 0x8000, INT16_MIN);
        s->gpsAlt = INT16_MIN;
        G_Ahrs = {};
        G_Ahrs.validCount = INT_MIN;
        G_Ahrs.roll = INT_MIN;
        G_Ahrs.pitch = INT_MAX;
        G_Ahrs.heading = INT_MIN;
        G_AirData.validCount = INT_MAX;
        G_AirData.altitude = INT_MAX;
        G_AirData.vs = INT_MIN;
        G_AirData.ias = INT_MAX;
        for (int i = 0; i < 50; ++i) {
            SVN_UpdateGps();
            SVN_UpdateAttitude();
            SVN_UpdateAirData();
            Pass(30000);
        }
        const SVN_DATA& fd = G_FlightData;
        for (float v : {fd.roll, fd.pitch, fd.heading, fd.alt, fd.ias, fd.vs, fd.groundSpeed, fd.trueTrack, fd.eyeAltOffset})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_LE(std::fabs(Lat()), 90.0);
        EXPECT_LE(std::fabs(Lon()), 180.0);
        EXPECT_LE(std::fabs(fd.roll), 180.0f);
        EXPECT_LE(std::fabs(fd.pitch), 90.0f);
    }
}

}  // namespace
