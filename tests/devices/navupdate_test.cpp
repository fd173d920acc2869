// The navigation-source update with the NMEA path: integrity and altitude,
// the missing-data scheme on the manual clock, the route, the cross-track,
// and the two simulation modes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "svn/svn.h"
#include "tests/devices/nmea_fixture.h"

namespace {
constexpr uint32_t kTick50ms = 1638;
const std::string kRmc = "GPRMC,120000,A,4807.038,N,01131.000,E,100.0,090.0,230394,,";

class NavUpdateTest : public NmeaTest {
protected:
    void TearDown() override {
        G_AirData = AIR_DATA{};
        G_Ahrs = AHRS_DATA{};
        NmeaTest::TearDown();
    }
    // One second of a GPS: the sentences, then one update.
    static void Second(const std::vector<std::string>& bodies) {
        for (const std::string& b : bodies) FeedBody(b);
        Update();
        Advance(32768);
    }
    static uint32_t Flags() { return Src()->gpsFlags; }
};

TEST_F(NavUpdateTest, IntegrityAndAltitudeBySentence) {
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        bool integrity;
        int gpsAlt;
    } cases[] = {
        {"GGA fix 1 in metres", {kRmc, "GPGGA,1,4807.038,N,01131.000,E,1,8,0.9,1000.4,M,46.9,M,,"}, true, 3282},
        {"GGA fix 8", {kRmc, "GPGGA,1,4807.038,N,01131.000,E,8,8,0.9,100.0,f,46.9,M,,"}, true, 100},
        {"GGA fix 0", {kRmc, "GPGGA,1,4807.038,N,01131.000,E,0,8,0.9,1000.4,M,46.9,M,,"}, false, 32767},
        {"GGA fix 6", {kRmc, "GPGGA,1,4807.038,N,01131.000,E,6,8,0.9,1000.4,M,46.9,M,,"}, false, 32767},
        {"RMZ metres", {kRmc, "PGRMZ,1000,m,3"}, true, 3280},
        {"RMZ feet", {kRmc, "PGRMZ,1000,f,3"}, true, 1000},
        {"RMZ 2D fix", {kRmc, "PGRMZ,1000,f,1"}, true, 32767},
        {"RMC mode N", {"GPRMC,1,A,4807.038,N,01131.000,E,1,2,230394,,,A", "GPRMC,1,V,4807.038,N,01131.000,E,1,2,230394,,"},
         false, 32767},
    };
    for (const Case& c : cases) {
        SetUp();
        Second(c.bodies);
        EXPECT_EQ((Flags() & 0x1000) != 0, c.integrity) << c.name;
        EXPECT_EQ(+Src()->gpsAlt, c.gpsAlt) << c.name;
        EXPECT_EQ(Flags() & 1, 1u) << c.name;
        TearDown();
    }
    SetUp();
    // Integrity lost without GGA: one line, not again while it stays lost.
    Second({kRmc + ",A"});
    Second({kRmc + ",N"});  // mode N: not decoded, the last RMC stands
    Second({"GPRMC,1,V,4807.038,N,01131.000,E,1,2,230394,,"});
    Second({"GPRMC,1,V,4807.038,N,01131.000,E,1,2,230394,,"});
    EXPECT_EQ(Count(Log(), "INFO: GPS NMEA Integrity Fail @"), 1u);
    EXPECT_EQ(Flags() & 0x3000, 0u);
}

TEST_F(NavUpdateTest, MissingDataIsClearedOnceAfterTenSeconds) {
    Second({kRmc, "GPRMB,A,0.25,L,AAA,BBB,4817.038,N,01131.000,E,10.0,000.0,1.0,V"});
    EXPECT_EQ(+Src()->xtk, -25);
    EXPECT_EQ(+Src()->eteSec, 360);  // 10 NM at 100 kt
    Blk().rmc.valid = 0;  // as the sentence time-out leaves it
    for (uint32_t t = 0; t <= 0x50000 + kTick50ms; t += kTick50ms) {
        Update();
        Advance(kTick50ms);
    }
    EXPECT_EQ(Count(Log(), "GPS NMEA: dataValid:0, GGA:0, RMC:0 @"), 1u);
    EXPECT_EQ(Count(Log(), "GPS NMEA: MemSet @"), 1u);
    EXPECT_EQ(+Src()->gpsAlt, 32767);
    EXPECT_EQ(+Src()->eteSec, 0);
    EXPECT_EQ(+Src()->cdiScale, 200);
    for (int i = 0; i < 600; ++i) {
        Update();
        Advance(kTick50ms);
    }
    EXPECT_EQ(Count(Log(), "GPS NMEA: MemSet @"), 1u);
}

TEST_F(NavUpdateTest, InvalidFromStartIsNeverCleared) {
    NAV_SOURCE* s = Src();
    s->gndSpeed = 77;
    for (int i = 0; i < 1000; ++i) {
        Update();
        Advance(kTick50ms);
    }
    EXPECT_EQ(Log().find("MemSet"), std::string::npos);
    EXPECT_EQ(+s->gndSpeed, 77);
}

TEST_F(NavUpdateTest, ShortSpellThenANewOneMoreThanTenSecondsLater) {
    Second({kRmc});
    Blk().rmc.valid = 0;
    Update();  // the spell begins
    Advance(0x20000);
    Second({kRmc});  // good again in under 10 s: nothing cleared
    EXPECT_EQ(Log().find("MemSet"), std::string::npos);
    Advance(0x40000);
    Blk().rmc.valid = 0;
    Update();  // the first invalid call of the new spell, over 10 s after the first began
    EXPECT_EQ(Count(Log(), "GPS NMEA: MemSet @"), 1u);
}

TEST_F(NavUpdateTest, CrossTrackOnlyFromAValidRmb) {
    Second({kRmc, "GPRMB,A,1.50,R,AAA,BBB,4817.00,N,01131.000,E,10.0,000.0,1.0,V"});
    EXPECT_EQ(+Src()->xtk, 150);
    Src()->obsMode = 1;
    Src()->obsCourse = 10;
    Second({kRmc});
    EXPECT_EQ(+Src()->xtk, 150);
    EXPECT_EQ(+Src()->dtk, 100);
    Blk().rmb.valid = 0;  // the RMB timed out
    Second({kRmc});
    EXPECT_EQ(+Src()->xtk, 0);
    EXPECT_EQ(Flags() & 0x60, 0u);  // no waypoint position, no desired track
}

TEST_F(NavUpdateTest, DesiredTrackAndLegOrigin) {
    // An APB bearing in true degrees gets the variation.
    Second({kRmc, "GPRMB,A,0.00,R,AAA,BBB,4817.00,N,01131.000,E,10.0,000.0,1.0,V",
            "GPAPB,A,A,0.0,R,N,V,V,011.5,T,BBB,011,T,011,T"});
    EXPECT_EQ(+Src()->dtk, (115 + Src()->magVar + 3600) % 3600);
    EXPECT_EQ(Flags() & 0x50, 0x50u);
    EXPECT_NEAR(Src()->fromLat, Src()->lat, 1e-6);
    // The origin follows the course line when the aircraft is off it.
    SetUp();
    Second({kRmc, "GPRMB,A,1.00,L,AAA,BBB,4817.00,N,01131.000,E,10.0,000.0,1.0,V",
            "GPBOD,000.0,T,000.0,M,BBB,AAA"});
    EXPECT_EQ(+Src()->xtk, -100);
    EXPECT_NEAR(Src()->fromLat, Src()->lat, 1e-4);
    EXPECT_NEAR((Src()->fromLon - Src()->lon) * 60 * std::cos(48.1173 * M_PI / 180), -1.0, 0.01);  // 1 NM west
    EXPECT_EQ(+Src()->routeCount, 2);
    EXPECT_STREQ(Src()->route[0].id, " ");
    EXPECT_STREQ(Src()->route[1].id, "BBB");
    EXPECT_EQ(+Src()->route[1].flags, 1 | 2 | 4 | 8);
    // A new leg drops the origin and places a new one.
    Second({kRmc, "GPRMB,A,1.00,L,AAA,BBB,4817.00,N,01131.000,E,10.0,000.0,1.0,V", "GPBOD,020.0,T,020.0,M,BBB,AAA"});
    EXPECT_EQ(+Src()->dtk, 200);
    EXPECT_EQ(Flags() & 0x10, 0x10u);
}

TEST_F(NavUpdateTest, RouteRebuiltOnceFromTheRouteList) {
    const char* ids[] = {"AAA", "BBB", "CCC", "DDD"};
    FeedBody("GPRTE,1,1,c,R1,AAA,BBB,CCC,DDD");
    for (int i = 0; i < 4; ++i)
        FeedBody(std::string("GPWPL,48") + std::to_string(10 + i) + ".000,N,01131.000,E," + ids[i]);
    ASSERT_EQ(Blk().rte.routePositioned, 1);
    Second({kRmc, "GPRMB,A,0.00,R,AAA,BBB,4811.00,N,01131.000,E,3.0,000.0,1.0,V"});
    const NAV_SOURCE& s = *Src();
    EXPECT_EQ(+s.routeCount, 4);
    EXPECT_STREQ(s.route[1].id, "BBB");
    EXPECT_EQ(s.route[1].flags & 2, 2);
    EXPECT_EQ(s.route[0].flags & 2, 0);
    EXPECT_EQ(s.route[2].flags >> 3, 2);
    EXPECT_EQ(s.route[2].flags & 4, 4);  // parity of 3
    EXPECT_NEAR(s.route[3].lat, 48.0 + 13.0 / 60, 1e-5);
    EXPECT_EQ(+s.distToDest, 30 + 10 + 10);  // to BBB, then two legs of 1 NM
    EXPECT_EQ(Blk().rte.routeComplete + Blk().rte.routePositioned, 0);
    EXPECT_EQ(Blk().rte.wpt[0].ident[0], '\0');

    // Origin not in the list: the leg first, then the received points.
    SetUp();
    FeedBody("GPRTE,1,1,c,R2,CCC,DDD");
    FeedBody("GPWPL,4812.000,N,01131.000,E,CCC");
    FeedBody("GPWPL,4813.000,N,01131.000,E,DDD");
    Second({kRmc, "GPRMB,A,0.00,R,XXX,YYY,4811.00,N,01131.000,E,3.0,000.0,1.0,V"});
    EXPECT_EQ(+Src()->routeCount, 4);
    EXPECT_STREQ(Src()->route[0].id, " ");
    EXPECT_STREQ(Src()->route[1].id, "YYY");
    EXPECT_STREQ(Src()->route[2].id, "CCC");
    EXPECT_EQ(Src()->route[0].flags & 4, 0);  // parity of n + 2 = 4
    EXPECT_EQ(Src()->route[2].flags & 4, 4);  // parity of 3
}

TEST_F(NavUpdateTest, GpsInstrumentsModeMovesNorthAtTrueAirspeedPlus15) {
    G_NVRam.systemMode = SYSMODE_GPS_INSTRUMENTS;
    G_NVRam.lastLatitude = 45.0f;
    G_NVRam.lastLongitude = 10.0f;
    G_AirData.tas = 1000;
    G_Ahrs.heading = 0;
    Update();
    Advance(32768 * 60);
    G_Serial[kPort].msgParsed = 7;
    Update();
    const NAV_SOURCE& s = *Src();
    EXPECT_EQ(+s.gndSpeed, 1150);
    EXPECT_EQ(s.gpsFlags & 0x3009, 0x3009u);
    EXPECT_NEAR(s.lat, 45.0 + 115.0 / 60.0 / 60.0, 1e-4);  // 115 kt for one minute
    EXPECT_NEAR(s.lon, 10.0, 1e-5);
    EXPECT_EQ(G_Serial[kPort].msgParsed, 7);  // the substitute ends the call
    ResetGpsSim();
    Update();
    EXPECT_NEAR(Src()->lat, 45.0, 1e-4);
}

TEST_F(NavUpdateTest, SimulationModeFillsTheSimulatedFieldsAsAFreshFix) {
    Second({kRmc});
    G_NVRam.systemMode = SYSMODE_SIMULATION;
    G_NVRam.lastLatitude = 47.5f;
    G_NVRam.lastLongitude = -122.25f;
    G_Nav.hdgBug = 123;
    G_Nav.altBug = 4500;
    G_Serial[kPort].msgParsed = 3;
    const NAV_SOURCE before = *Src();
    Update();
    const NAV_SOURCE& s = *Src();
    EXPECT_EQ(G_Serial[kPort].msgParsed, 3);
    EXPECT_EQ(+s.gpsAlt, 4500);
    EXPECT_EQ(+s.trackMag, 1230);
    EXPECT_EQ(+s.trackTrue, 1230);
    EXPECT_EQ(+s.lat, 47.5f);
    EXPECT_EQ(+s.gndSpeed, +before.gndSpeed);
    // Stamped and marked changed like a live fix, so the time-out keeps it and
    // the snapshot takes it.
    EXPECT_EQ(+s.gpsTime, GetNowTicks());
    EXPECT_EQ(+G_Nav.srcChanged[0], 1);
}

TEST_F(NavUpdateTest, WaypointPositionIsTheRmbDestinationEvenAtLatitudeZero) {
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        bool wptPos;
        double wptLat, wptLon;
    } cases[] = {
        {"north of the equator", {kRmc, "GPRMB,A,0.00,R,AAA,BBB,4817.038,N,01131.000,E,10.0,000.0,1.0,V"}, true,
         48.2840, 11.5167},
        {"south, west", {kRmc, "GPRMB,A,0.00,R,AAA,BBB,4817.038,S,01131.000,W,10.0,000.0,1.0,V"}, true, -48.2840,
         -11.5167},
        {"latitude 0", {kRmc, "GPRMB,A,0.00,R,AAA,BBB,0000.000,N,01131.000,E,10.0,000.0,1.0,V"}, false, 0.0, 11.5167},
        {"no RMB: the present position", {kRmc}, false, 48.1173, 11.5167},
    };
    for (const Case& c : cases) {
        SetUp();
        Second(c.bodies);
        EXPECT_EQ((Flags() & 0x20) != 0, c.wptPos) << c.name;
        EXPECT_EQ((Flags() & 0x02) != 0, c.wptPos && c.bodies.size() > 1) << c.name;
        EXPECT_NEAR(Src()->wptLat, c.wptLat, 1e-4) << c.name;
        EXPECT_NEAR(Src()->wptLon, c.wptLon, 1e-4) << c.name;
        TearDown();
    }
    SetUp();
}

// The navigation task's time-outs, every 50 ms after each update: a GPS
// that keeps sending keeps its parts; one that falls silent loses its GPS
// part through the update's own scheme and its route 20 s after the route's
// last write, once.
TEST_F(NavUpdateTest, RouteOfASilentSerialGpsExpiresAfterTwentySeconds) {
    const std::string rmb = "GPRMB,A,1.00,L,AAA,BBB,4817.00,N,01131.000,E,10.0,000.0,1.0,V";
    auto pass = [] {
        Update();
        NavSourceTimeouts(0, 4);
        Advance(kTick50ms);
    };
    for (int i = 0; i < 30 * 20; ++i) {  // 30 s of a GPS sending once a second
        if (i % 20 == 0) {
            FeedBody(kRmc);
            FeedBody(rmb);
        }
        pass();
    }
    EXPECT_EQ(Log().find("Timeout, M"), std::string::npos) << Log();
    EXPECT_EQ(+Src()->routeCount, 2);
    const uint32_t lastWrite = Src()->routeTime;

    Blk().rmc.valid = Blk().rmb.valid = 0;  // as the sentence time-outs leave them
    uint32_t cleared = 0;
    for (int i = 0; i < 30 * 20 && cleared == 0; ++i) {
        const uint32_t now = GetNowTicks();
        pass();
        if (Src()->routeCount == 0) cleared = now;
    }
    EXPECT_GT(cleared - lastWrite, 0xA0000u);
    EXPECT_LE(cleared - lastWrite, 0xA0000u + kTick50ms);
    EXPECT_EQ(Src()->route[1].id[0], '\0');
    EXPECT_EQ(Count(Log(), "Route[4]: Timeout, MemSet @"), 1u) << Log();
    EXPECT_EQ(Count(Log(), "GPS NMEA: MemSet @"), 1u);
    EXPECT_EQ(Log().find("GPS[4]: Timeout"), std::string::npos);  // the update cleared it first
    for (int i = 0; i < 600; ++i) pass();
    EXPECT_EQ(Count(Log(), "Route[4]: Timeout, MemSet @"), 1u);
}

// The GPS substitute of the GPS INSTRUMENTS mode writes its part like a
// receiver: the 10 s time-out never clears it.
TEST_F(NavUpdateTest, GpsSubstituteOutlivesTheTimeOut) {
    G_NVRam.systemMode = SYSMODE_GPS_INSTRUMENTS;
    G_NVRam.lastLatitude = 45.0f;
    G_NVRam.lastLongitude = 10.0f;
    for (int i = 0; i < 15 * 20; ++i) {
        G_Serial[kPort].msgParsed = 1;
        Update();
        NavSourceTimeouts(0, 4);
        Advance(kTick50ms);
    }
    EXPECT_EQ(Log().find("Timeout"), std::string::npos) << Log();
    EXPECT_EQ(Src()->gpsFlags & 1, 1u);
}

TEST_F(NavUpdateTest, PortsThatServeNoSourceChangeNothing) {
    for (int32_t port : {-1, 0, 2, 5, 9, 1000}) UpdateNavSource(port);
    EXPECT_EQ(+Src()->present, 1);  // assigned at start
    EXPECT_EQ(+NavSource(1)->present, 0);
    EXPECT_EQ(+Src()->gpsAlt, 32767);
}
}  // namespace
