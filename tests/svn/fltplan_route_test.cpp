// The route builder: a navigation source's route block becomes its flight
// plan (present position, airports and runway waypoints resolved in the US
// database, approach defaults and geometry), is evaluated and broadcast, and
// is rebuilt only when the block changes. Then the faults of outside input.
#include <cmath>
#include <limits>
#include <vector>

#include "core/geodesy.h"
#include "core/netlink.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "mapdata/flight_plans.h"
#include "svn/flightdata_merge.h"
#include "tests/map/mapdb_fixture.h"

namespace {

struct Rec {
    uint8_t flags;
    const char* id;
    double lat, lon;
};

std::vector<int> g_sentItems;
void NoteSend(const uint8_t* datagram, int32_t length) {
    if (length >= kNetHeaderSize) g_sentItems.push_back(datagram[3]);
}

constexpr double kBmlLat = 44.57540131, kBmlLon = -71.17590332;
constexpr double kRw36Lat = 44.567501068115234, kRw36Lon = -71.17369842529297;  // KBML runway 36 threshold
constexpr double kRw18Lat = 44.581298828125, kRw18Lon = -71.1791000366211;
constexpr int32_t kAltBug = 5500;

GEO_POS Geo(double lat, double lon) {
    return GEO_POS{static_cast<int32_t>(lat * 262144.0), static_cast<int32_t>(lon * 262144.0)};
}
GEO_POS WpPos(const FLT_PLAN_WP& wp) { return GEO_POS{wp.lat, wp.lon}; }

// Shared by the fixtures: plan 0 built here, the manual clock, the aircraft
// 29 NM south of KBML, the link's send hook watched.
class FltPlanBase : public MapDbTest {
protected:
    void SetUp() override {
        MapDbTest::SetUp();
        std::filesystem::create_directories(MapDir());  // where fphist lives
        TickUseManualClock(1000000);
        ResetNavState();
        FltPlanResetAll();
        ResetFltPlanRouteState();
        ResetFlightData();
        G_Nav.srcPort[0] = 1;
        G_Nav.fltPlan.activePlan = 0;
        G_Nav.altBug = kAltBug;
        SetPresent(44.1, -71.2);
        G_FlightData.groundSpeed = 120.0f;
        g_sentItems.clear();
        NetSetSendObserver(NoteSend);
    }
    void TearDown() override {
        NetSetSendObserver(nullptr);
        MapDbTest::TearDown();
    }
    static void SetPresent(double lat, double lon) {
        G_FlightData.lat = Geo(lat, lon).lat;
        G_FlightData.lon = Geo(lat, lon).lon;
    }
    static void SetRoute(int n, const std::vector<Rec>& recs, int countByte = -1) {
        NAV_SOURCE* src = NavSource(n);
        src->routeCount = static_cast<uint8_t>(countByte < 0 ? recs.size() : countByte);
        for (int i = 0; i < 15; ++i) {
            ROUTE_POINT rp{};
            if (i < static_cast<int>(recs.size())) {
                rp.flags = static_cast<uint8_t>(recs[i].flags | i << 3);
                std::strncpy(rp.id, recs[i].id, sizeof rp.id);
                rp.lat = static_cast<float>(recs[i].lat);
                rp.lon = static_cast<float>(recs[i].lon);
            }
            std::memcpy(&src->route[i], &rp, sizeof rp);
        }
    }
    static FLT_PLAN& Plan(int n = 0) { return G_Nav.fltPlan.plans[n]; }
    static std::string Ident(const FLT_PLAN_WP& wp) { return std::string(wp.ident, strnlen(wp.ident, 8)); }
    static int Sent(int item) {
        int n = 0;
        for (int i : g_sentItems) n += i == item;
        return n;
    }
};

// ---- on the US database ----

class FltPlanUs : public FltPlanBase {
protected:
    static void SetUpTestSuite() {
        const std::string data = testsupport::TestDataDir();
        if (data.empty() || !usMap_.empty()) return;
        mapdb::Input in;
        mapdb::Stats stats;
        if (!mapdb::ImportOurAirports(data + "/airports", mapdb::Box{}, &in, &stats)) return;
        in.name = "MAPUS OurAirports";
        usMap_ = mapdb::WriteMap(in, &stats);
    }
    void SetUp() override {
        FltPlanBase::SetUp();
        if (usMap_.empty()) GTEST_SKIP() << "the shared test data is absent (COCKPIT_TESTDATA_DIR)";
        Install(usMap_);
        ASSERT_EQ(MapInit(), 1);
        // KBML's square in the cache, for the runway waypoints.
        MAP_SQUARE_HDR sh;
        ASSERT_EQ(MapLoadSquareHeader(-72, 44, &G_mapHeader, &sh), 1);
        ASSERT_EQ(MapLoadSquare(-72, 44, &G_mapHeader, &G_mapCache[0], &sh), 1);
    }
    static std::vector<uint8_t> usMap_;
};
std::vector<uint8_t> FltPlanUs::usMap_;

TEST_F(FltPlanUs, RouteWaypointsResolve) {
    SetRoute(0, {{1, "", 44.1, -71.2},
                 {3, "KLEB", 43.6261, -72.3042},
                 {5, "RW36", kRw36Lat, kRw36Lon}});
    FltPlanUpdate();
    const FLT_PLAN& p = Plan();
    ASSERT_EQ(p.valid, 1);
    ASSERT_EQ(p.count, 3);
    EXPECT_EQ(p.curLeg, 1);
    const struct {
        const char* ident;
        int32_t alt;
        uint8_t rwyFlags, vnavFlags, setFlagsMask;
        const char* rwyName;
    } want[] = {
        {"PPOS", kAltBug, 0x00, kVnavAt, 0, ""},                               // blank: present position at the bug
        {"KLEB", kAltBug, kRwyAirport, kVnavAt, 0, ""},                        // an airport, no approach
        {"KBML", 1161, kRwyAirport | kRwySecondEnd | 0, kVnavApproach | kVnavAltSet | kVnavAt, kSetRunwayWpt, "36"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const FLT_PLAN_WP& wp = p.wp[i];
        EXPECT_EQ(Ident(wp), want[i].ident);
        EXPECT_EQ(wp.alt, want[i].alt);
        EXPECT_EQ(wp.rwyFlags & ~kRwyCrossBefore, want[i].rwyFlags);
        EXPECT_EQ(wp.vnavFlags & (kVnavApproach | kVnavAltSet | kVnavKindMask), want[i].vnavFlags);
        EXPECT_EQ(wp.setFlags & want[i].setFlagsMask, want[i].setFlagsMask);
        EXPECT_STREQ(wp.rwyName, want[i].rwyName);
    }
    EXPECT_EQ(p.wp[2].crossBefore, 0.0f);
    // The runway end from the route: the glide point 3.1404 NM out from the
    // runway-36 threshold (its leg is too shallow, so 3 degrees), the aim
    // point 500 ft in, toward the other end.
    const FLT_PLAN_WP& rw = p.wp[2];
    const GEO_POS t = Geo(kRw36Lat, kRw36Lon), o = Geo(kRw18Lat, kRw18Lon);
    EXPECT_NEAR(CalcDistanceNm(t, rw.glidePos), 3.1404, 2e-3);
    EXPECT_NEAR(CalcDistanceNm(t, rw.aimPos) * kFeetPerNm, 500.0, 2.0);  // positions are 1.4 ft steps
    EXPECT_LT(CalcDistanceNm(rw.aimPos, o), CalcDistanceNm(t, o));
    EXPECT_GT(CalcDistanceNm(rw.glidePos, o), CalcDistanceNm(t, o));
    EXPECT_EQ(Count(Log(), "INFO: Found Airport: KBML, RW36 selected"), 1u);
    EXPECT_EQ(Sent(29), 1);
}

TEST_F(FltPlanUs, DestinationApproachDefaults) {
    // The history remembers an approach to runway 18 (the first end of KBML's
    // only runway) from an earlier flight.
    FLT_PLAN_WP kept{};
    FltPlanWpInit(&kept);
    std::memcpy(kept.ident, "KBML", 4);
    kept.vnavFlags = kVnavApproach;
    ASSERT_EQ(FltPlanHistSave(&kept), 1);
    ResetFltHistState();  // read back from fphist

    SetRoute(0, {{3, "", 44.1, -71.2}, {5, "KBML", kBmlLat, kBmlLon}});
    FltPlanUpdate();
    const FLT_PLAN_WP& wp = Plan().wp[1];
    EXPECT_EQ(Ident(wp), "KBML");
    EXPECT_NE(wp.vnavFlags & kVnavApproach, 0);
    EXPECT_FLOAT_EQ(wp.pathAngle, 3.0f);
    EXPECT_EQ(wp.alt, 2161);
    EXPECT_EQ(wp.vnavFlags & kVnavKindMask, kVnavAt);
    EXPECT_FLOAT_EQ(wp.crossBefore, 5.0f);
    EXPECT_EQ(wp.setFlags & (kSetApproachDefaults | kSetPathAngle | kSetCrossBefore | kSetKind),
              kSetApproachDefaults | kSetPathAngle | kSetCrossBefore | kSetKind);
    EXPECT_STREQ(wp.rwyName, "18");
    EXPECT_FLOAT_EQ(wp.fieldElev, 1161.0f);
    EXPECT_FLOAT_EQ(wp.patternAlt, 2161.0f);
    // Crossing 5 NM before the airport on the leg.
    EXPECT_NE(wp.rwyFlags & kRwyCrossBefore, 0);
    EXPECT_NEAR(CalcDistanceNm(wp.crossPos, WpPos(wp)), 5.0, 0.01);
    // Runway 18: threshold at the north end, glide point beyond it to the north.
    const GEO_POS t = Geo(kRw18Lat, kRw18Lon), o = Geo(kRw36Lat, kRw36Lon);
    EXPECT_NEAR(CalcDistanceNm(t, wp.glidePos), 3.1404, 2e-3);
    EXPECT_NEAR(CalcBearingDeg(t, wp.glidePos), CalcBearingDeg(o, t), 0.1);
    EXPECT_NEAR(CalcDistanceNm(t, wp.aimPos) * kFeetPerNm, 500.0, 2.0);  // positions are 1.4 ft steps
    EXPECT_NEAR(CalcBearingDeg(t, wp.aimPos), CalcBearingDeg(t, o), 0.1);
    // The defaults went back into the history.
    FLT_PLAN_WP found{};
    ASSERT_EQ(FltPlanHistFind("KBML", 8, &found), 1);
    EXPECT_EQ(found.alt, 2161);
    EXPECT_FLOAT_EQ(found.crossBefore, 5.0f);

    // Not the destination: no approach, whatever the history says.
    FltPlanResetAll();
    SetRoute(0, {{3, "", 44.1, -71.2}, {1, "KBML", kBmlLat, kBmlLon}, {5, "KLEB", 43.6261, -72.3042}});
    FltPlanUpdate();
    EXPECT_EQ(Plan().wp[1].vnavFlags & kVnavApproach, 0);

    // Within 5 NM a new plan crosses at the airport.
    ResetFltHistState();
    FltPlanResetAll();
    ASSERT_EQ(FltPlanHistSave(&kept), 1);
    SetPresent(kBmlLat - 0.05, kBmlLon);
    SetRoute(0, {{3, "", kBmlLat - 0.05, kBmlLon}, {5, "KBML", kBmlLat, kBmlLon}});
    FltPlanUpdate();
    EXPECT_NE(Plan().wp[1].vnavFlags & kVnavApproach, 0);
    EXPECT_FLOAT_EQ(Plan().wp[1].crossBefore, 0.0f);
}

TEST_F(FltPlanUs, RebuildOnlyOnANewBlockAndLogOnce) {
    SetRoute(0, {{3, "", 44.1, -71.2}, {1, "KLEB", 43.6261, -72.3042}, {5, "KBML", kBmlLat, kBmlLon}});
    FltPlanUpdate();
    ASSERT_EQ(Sent(29), 1);
    // The same block: no rebuild; evaluated and sent again only after 0.25 s.
    TickAdvanceManual(8000);
    FltPlanUpdate();
    EXPECT_EQ(Sent(29), 1);
    TickAdvanceManual(300);
    FltPlanUpdate();
    EXPECT_EQ(Sent(29), 2);
    EXPECT_EQ(Count(Log(), "New Route with"), 1u);
    // The per-leg lines: once, 10 s after the new route.
    TickAdvanceManual(327680 - 8300 - 1);
    FltPlanUpdate();
    EXPECT_EQ(Count(Log(), "INFO FP:"), 0u);
    TickAdvanceManual(1);
    FltPlanUpdate();
    EXPECT_EQ(Count(Log(), "INFO FP:1 Org:PPOS(5500) Dest:KLEB(5500)"), 1u);
    EXPECT_EQ(Count(Log(), "INFO FP:2 Org:KLEB(5500) Dest:KBML(5500)"), 1u);
    TickAdvanceManual(327680 * 2);
    FltPlanUpdate();
    EXPECT_EQ(Count(Log(), "INFO FP:"), 2u);
    // An empty block clears the plan, which is sent no more.
    NavSource(0)->routeCount = 0;
    const int sent = Sent(29);
    FltPlanUpdate();
    EXPECT_EQ(Plan().valid, 0);
    EXPECT_EQ(Plan().count, 0);
    TickAdvanceManual(20000);
    FltPlanUpdate();
    EXPECT_EQ(Sent(29), sent);
}

// ---- faults, without a database ----

using FltPlanFaults = FltPlanBase;

TEST_F(FltPlanFaults, HistoryConstraintsFillTheRoute) {
    FLT_PLAN_WP kept{};
    FltPlanWpInit(&kept);
    std::memcpy(kept.ident, "QQQQ1", 5);
    kept.alt = 4000;
    kept.crossBefore = 2.0f;
    kept.vnavFlags = kVnavAltSet | kVnavAbove | kVnavApproach;  // no approach away from the destination
    kept.setFlags = kSetCrossBefore | kSetKind;
    ASSERT_EQ(FltPlanHistSave(&kept), 1);
    SetRoute(0, {{3, "", 44.0, -71.0}, {1, "QQQQ1", 44.3, -71.0}, {5, "QQQQ2", 44.5, -71.0}});
    FltPlanUpdate();
    const FLT_PLAN_WP& wp = Plan().wp[1];
    EXPECT_EQ(wp.alt, 4000);
    EXPECT_FLOAT_EQ(wp.crossBefore, 2.0f);
    EXPECT_EQ(wp.vnavFlags & (kVnavKindMask | kVnavAltSet | kVnavApproach), kVnavAbove | kVnavAltSet);
    EXPECT_EQ(wp.setFlags, 0);  // kept only with an approach
    EXPECT_NEAR(CalcDistanceNm(wp.crossPos, WpPos(wp)), 2.0, 0.01);
    EXPECT_EQ(Plan().wp[2].alt, kAltBug);  // nothing remembered: the altitude bug
}

TEST_F(FltPlanFaults, OversizedCountTakesFifteenAndLogsOnce) {
    std::vector<Rec> recs;
    for (int i = 0; i < 15; ++i) recs.push_back({1, "QQQQ1", 44.0 + i * 0.1, -71.0});
    SetRoute(0, recs, 20);
    FltPlanUpdate();
    EXPECT_EQ(Plan().count, 15);
    SetRoute(0, recs, 255);
    FltPlanUpdate();
    EXPECT_EQ(Plan().count, 15);
    EXPECT_EQ(Count(Log(), "WARNING: FLTPLAN route count 20, taking 15"), 1u);
    EXPECT_EQ(Count(Log(), "WARNING: FLTPLAN route count"), 1u);
}

TEST_F(FltPlanFaults, RebuiltWaypointKeepsNothingOfTheOldRoute) {
    SetRoute(0, {{3, "", 44.0, -71.0}, {5, "QQQQ1", 44.3, -71.0}});
    FltPlanUpdate();
    FLT_PLAN_WP& wp = Plan().wp[1];
    wp.crossBefore = 7.0f;
    wp.pathAngle = 3.5f;
    std::memcpy(wp.rwyName, "36", 3);
    wp.glidePos = Geo(44.2, -71.0);
    wp.ete = 1234;
    SetRoute(0, {{3, "", 44.0, -71.0}, {5, "QQQQ2", 44.4, -71.0}});
    FltPlanUpdate();
    EXPECT_EQ(Ident(wp), "QQQQ2");
    EXPECT_EQ(wp.crossBefore, 0.0f);
    EXPECT_EQ(wp.pathAngle, 0.0f);
    EXPECT_STREQ(wp.rwyName, "");
    EXPECT_EQ(wp.glidePos.lat, 0);
    EXPECT_EQ(wp.prev, 0);
    EXPECT_EQ(wp.rwyFlags & kRwyCrossBefore, 0);
}

TEST_F(FltPlanFaults, CrossingBeyondTheLegStaysOnIt) {
    SetRoute(0, {{3, "", 44.0, -71.0}, {5, "QQQQ1", 44.1667, -71.0}});  // about 10 NM
    FltPlanUpdate();
    FLT_PLAN_WP& wp = Plan().wp[1];
    wp.alt = 3000;
    wp.vnavFlags |= kVnavAltSet;
    wp.crossBefore = 50.0f;
    FltPlanHistSave(&wp);  // an edit is kept in the history, as the page does
    FltPlanMarkChanged(0);
    FltPlanUpdate();
    const FLT_PLAN_WP& p = Plan().wp[0];
    EXPECT_LT(CalcDistanceNm(WpPos(p), wp.crossPos), 0.01);
    EXPECT_GE(wp.legAngle, 0.0f);
    EXPECT_LT(wp.legAngle, 90.0f);
    EXPECT_NE(wp.rwyFlags & kRwyCrossBefore, 0);
}

TEST_F(FltPlanFaults, BadInputIsHeldInRange) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    SetRoute(0, {{3, "", nan, -71.0}, {1, "QQQQ1", 95.0, inf}, {5, "QQQQ2", 44.0, -200.0}});
    FltPlanUpdate();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Plan().wp[i].lat, i == 2 ? Geo(44.0, 0).lat : 0) << i;
        EXPECT_EQ(Plan().wp[i].lon, i == 0 ? Geo(0, -71.0).lon : 0) << i;
    }

    // A received plan with anything in it: evaluated without a fault.
    G_Nav.srcPort[1] = 5;  // plan 1 comes from the other display
    uint8_t block[kFltPlanBlockSize] = {};
    const int32_t head[3] = {1, 99, 3};
    std::memcpy(block, head, sizeof head);
    for (int k = 0; k < 3; ++k) {
        FLT_PLAN_WP wp{};
        std::memcpy(wp.ident, "QQQQ3", 5);
        wp.alt = k == 1 ? INT32_MIN : INT32_MAX;
        wp.crossBefore = k == 0 ? static_cast<float>(nan) : k == 1 ? static_cast<float>(inf) : -1e30f;
        wp.pathAngle = static_cast<float>(k == 0 ? inf : nan);
        wp.lat = Geo(44.0 + k * 0.2, 0).lat;
        wp.lon = Geo(0, -71.0).lon;
        wp.seqFlags = 0x03;
        wp.vnavFlags = 0xFF;
        wp.rwyFlags = 0xFF;
        wp.setFlags = 0xFF;
        std::memcpy(block + 12 + 32 * k, &wp, 32);
    }
    ASSERT_EQ(NetCopyFlightPlan(block, &G_Nav.fltPlan.plans[1]), 1);
    G_Nav.fltPlan.activePlan = 1;
    G_FlightData.groundSpeed = std::numeric_limits<float>::infinity();
    G_FlightData.variation = std::numeric_limits<float>::quiet_NaN();
    FltPlanUpdate();
    EXPECT_EQ(Plan(1).changed, 0);
    EXPECT_EQ(Sent(30), 0);  // not built here: not sent back
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(Plan(1).wp[k].crossBefore)) << k;
    // A negative crossing distance crosses at the waypoint, on the leg.
    const FLT_PLAN_WP& last = Plan(1).wp[2];
    EXPECT_LT(CalcDistanceNm(last.crossPos, WpPos(last)), 0.01);
    EXPECT_LT(last.legAngle, 90.0f);
    Plan(1).curLeg = -5;
    Plan(1).wp[2].prev = 1000;
    FltPlanMarkChanged(1);
    FltPlanUpdate();
    Plan(1).count = 99;
    FltPlanMarkChanged(1);
    FltPlanUpdate();
    // Plans outside 0..4 are left alone.
    G_Nav.fltPlan.activePlan = 7;
    FltPlanUpdate();
    G_Nav.fltPlan.activePlan = -1;
    FltPlanUpdate();
}

}  // namespace
