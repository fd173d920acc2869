// Vertical navigation: the per-leg rates, descent points and steepness marks,
// a descent flown along a leg on the manual clock, the current-leg block's
// limits and the vertical target the altitude tape reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/geodesy.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "autopilot/ap_control.h"
#include "mapdata/flight_plans.h"
#include "map/map_page.h"
#include "svn/flightdata_merge.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kNmToRad = 1.0 / kGeoNmPerRad;
const GEO_POS kStart{static_cast<int32_t>(44.0 * 262144), static_cast<int32_t>(-71.0 * 262144)};

GEO_POS North(double nm) { return *CalcDestinationRad(nm * kNmToRad, 0.0, kStart); }

class FltPlanVnavTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        TickUseManualClock(1000000);
        ResetNavState();
        FltPlanResetAll();
        ResetFltPlanRouteState();
        ResetFltHistState();
        ResetFlightData();
        G_NVRam.vsBug = 700;
        G_Autopilot.vert.vsLimit = 700;
        G_Autopilot.vert.gpCaptured = 0;
        G_FlightData.groundSpeed = 120.0f;
    }
    void TearDown() override {
        G_NVRam.vsBug = 0;
        ResetAutopilotState();
        ResetFltHistState();
    }
    testsupport::TempRoot root_;
    static void SetPresent(const GEO_POS& p) {
        G_FlightData.lat = p.lat;
        G_FlightData.lon = p.lon;
    }
    // Plan 4 (built here, never sent): waypoint 0 at the start, waypoint 1
    // legNm north, with the leg's geometry as the route builder leaves it.
    static FLT_PLAN& Leg(double legNm, int32_t fromAlt, int32_t toAlt, double legAngle, uint8_t kind) {
        FLT_PLAN& plan = G_Nav.fltPlan.plans[4];
        plan.valid = 1;
        plan.count = 2;
        plan.curLeg = 1;
        FLT_PLAN_WP& p = plan.wp[0];
        FLT_PLAN_WP& w = plan.wp[1];
        p.lat = kStart.lat;
        p.lon = kStart.lon;
        p.alt = fromAlt;
        const GEO_POS end = North(legNm);
        w.lat = end.lat;
        w.lon = end.lon;
        w.alt = toAlt;
        w.crossPos = end;
        w.legCourse = 0.0f;
        w.legDist = static_cast<float>(legNm);
        w.altDiff = static_cast<float>(toAlt - fromAlt);
        w.legAngle = static_cast<float>(legAngle);
        w.vnavFlags = kind;
        w.seqFlags = kSeqInRoute | kSeqActive;
        return plan;
    }
};

TEST_F(FltPlanVnavTest, LegRatesDescentPointsAndSteepness) {
    const struct {
        double legNm;
        int32_t fromAlt, toAlt;
        double legAngle, gs;
        uint8_t kind;
        int32_t reqVs;
        uint8_t flags;   // bits 2..4
        double todNm;    // from the previous waypoint
        int32_t ete;
    } cases[] = {
        {20, 6000, 5000, 2.5, 120, kVnavAt, 531, kVnavAngleOk, 0, 600},     // at the angle
        {20, 6000, 5000, 4.0, 120, kVnavAt, 850, kVnavAngleOk, 0, 600},
        {20, 6000, 5000, 2.49, 120, kVnavAt, 424, kVnavTodInLeg, 20 - 1000 * 0.0047129168, 600},  // 2-degree gradient
        {20, 6000, 3000, 1.41, 120, kVnavAt, 424, kVnavTodInLeg, 5.8612, 600},  // 14.14 NM of descent
        {20, 2000, 12000, 0, 120, kVnavBelow, 700, 0, 0, 600},                  // unreachable climb, BELOW
        {20, 2000, 12000, 0, 120, kVnavAt, 700, kVnavTooSteep, 0, 600},         // the same, AT
        {20, 2000, 12000, 0, 120, kVnavAbove, 700, kVnavTooSteep, 0, 600},
        {20, 6000, 3000, 1.41, 4.9, kVnavAt, 17, kVnavTodInLeg, 5.8612, -1},     // below 5 kt: no leg time
    };
    // Off the leg to the east: no rate from here.
    SetPresent(*CalcDestinationRad(30 * kNmToRad, 1.5708, kStart));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.legAngle << " " << c.toAlt << " kind " << int{c.kind});
        G_FlightData.groundSpeed = static_cast<float>(c.gs);
        FLT_PLAN& plan = Leg(c.legNm, c.fromAlt, c.toAlt, c.legAngle, c.kind);
        FLT_PLAN_WP& w = plan.wp[1];
        FltPlanComputeLegs(&plan, &w);
        EXPECT_EQ(w.reqVs, c.reqVs);
        EXPECT_EQ(w.vnavFlags & (kVnavTodInLeg | kVnavTooSteep | kVnavAngleOk), c.flags);
        EXPECT_NEAR(CalcDistanceNm(kStart, w.todPos), c.todNm, 1e-3);
        EXPECT_EQ(w.vsFromHere, -1);
        EXPECT_EQ(w.ete, c.ete);
    }
}

TEST_F(FltPlanVnavTest, RateFromHereMarksTooSteep) {
    FLT_PLAN& plan = Leg(10, 6000, 1000, 0, kVnavAt);
    FLT_PLAN_WP& w = plan.wp[1];
    SetPresent(North(2));
    G_FlightData.airBaroAlt = 6000.0f;
    FltPlanComputeLegs(&plan, &w);
    // 5000 ft over 8 NM from here: atan(5000 / 48609) at 120 kt.
    EXPECT_NEAR(w.vsFromHere, 120 * 101.26859 * (5000.0 / (8 * kFeetPerNm)), 1.0);
    EXPECT_NE(w.vnavFlags & kVnavTooSteep, 0);  // above the 700 ft/min bug
    EXPECT_NEAR(w.distToWp, 8.0, 1e-3);
    EXPECT_NEAR(w.dtk, 0.0, 0.11);
}

TEST_F(FltPlanVnavTest, DescentAlongTheLeg) {
    // A route with the descent from 6000 to 3000 ft over 20 NM, through the
    // route builder on plan 0.
    G_Nav.srcPort[0] = 1;
    G_Nav.altBug = 6000;
    NAV_SOURCE* src = NavSource(0);
    src->routeCount = 2;
    const GEO_POS end = North(20);
    ROUTE_POINT rp[2] = {{0x01, "", 44.0f, -71.0f}, {0x0F, "QQQQ1", 0, 0}};
    rp[1].lat = static_cast<float>(GeoUnitsToDeg(end.lat));
    rp[1].lon = static_cast<float>(GeoUnitsToDeg(end.lon));
    std::memcpy(src->route, rp, sizeof rp);
    SetPresent(kStart);
    G_FlightData.airBaroAlt = 6000.0f;
    FltPlanUpdate();
    FLT_PLAN& plan = G_Nav.fltPlan.plans[0];
    ASSERT_EQ(plan.curLeg, 1);
    plan.wp[1].alt = 3000;
    plan.wp[1].vnavFlags |= kVnavAltSet;
    FltPlanHistSave(&plan.wp[1]);  // an edit is kept in the history, as the page does
    FltPlanMarkChanged(0);
    FltPlanUpdate();
    const FLT_PLAN_WP& w = plan.wp[1];
    ASSERT_NE(w.vnavFlags & kVnavTodInLeg, 0);
    const double tod = CalcDistanceNm(kStart, w.todPos);
    EXPECT_NEAR(tod, 20 - 3000 * 0.0047129168, 0.01);

    const FLT_VNAV& v = FltPlanVnav();
    for (double at = 0; at <= 19.0; at += 0.25) {
        SCOPED_TRACE(at);
        const GEO_POS here = North(at);
        SetPresent(here);
        TickAdvanceManual(8193);
        FltPlanUpdate();
        EXPECT_EQ(+v.legValid, 1);
        if (at < tod - 0.2468) {
            EXPECT_EQ(+v.targetAlt, 6000);
            EXPECT_EQ(+v.pathActive, 0);
            EXPECT_EQ(+v.requiredVs, 0);
            EXPECT_FLOAT_EQ(+v.altDev, 0.0f);
        } else {
            EXPECT_EQ(+v.targetAlt, 3000);
            ASSERT_EQ(+v.pathActive, 1);
            EXPECT_NEAR(+v.vnavAngle, 2.0, 0.01);
            EXPECT_EQ(+v.startAlt, 6000);
            EXPECT_EQ(+v.endAlt, 3000);
            const double h = std::round(CalcDistanceNm(GEO_POS(v.pathStart), here) * kFeetPerNm *
                                        std::tan(v.vnavAngle * kGeoDegToRad));
            const double dev = std::clamp(6000 - h - 6000, -1000.0, 1000.0);
            EXPECT_NEAR(+v.altDev, dev, 1e-3);
            EXPECT_EQ(+v.requiredVs, static_cast<int32_t>(120 * 101.26859 * std::tan(v.vnavAngle * kGeoDegToRad) + 0.5));
        }
    }
    EXPECT_EQ(FltPlanVnavValid(), 1);
}

TEST_F(FltPlanVnavTest, BlockLimitsAndTargets) {
    FLT_VNAV& v = FltPlanVnav();
    // 3000 ft below the path: +1000; above it: -1000.
    SetPresent(kStart);
    v.pathActive = 1;
    v.pathStart = kStart;
    v.startAlt = 8000;
    v.endAlt = 3000;
    G_FlightData.airBaroAlt = 5000.0f;
    EXPECT_FLOAT_EQ(FltPlanVnavCompute(), 1000.0f);
    G_FlightData.airBaroAlt = 9500.0f;
    EXPECT_FLOAT_EQ(FltPlanVnavCompute(), -1000.0f);
    v.pathActive = 0;
    v.targetAlt = 4000;
    G_FlightData.airBaroAlt = 3500.0f;
    EXPECT_FLOAT_EQ(FltPlanVnavCompute(), 500.0f);

    // requiredVs holds at 1500 ft/min at 4 degrees and 400 kt, captured at once.
    G_Nav.fltPlan.activePlan = 4;
    FLT_PLAN& plan = Leg(10, 8000, 1000, 4.0, kVnavAt);
    plan.wp[1].todPos = kStart;
    SetPresent(North(0.5));
    G_FlightData.groundSpeed = 400.0f;
    v.changed = 1;
    FltPlanVnavUpdate();
    EXPECT_EQ(+v.pathActive, 1);
    EXPECT_EQ(+v.requiredVs, 1500);
    EXPECT_EQ(plan.wp[1].ete, CalcTimeToGo(North(0.5), North(10), 4000));

    // The vertical target of the altitude tape.
    int32_t target = 0;
    EXPECT_EQ(MapVnavTarget(&target), 1);
    EXPECT_EQ(target, 1000);
    v.targetAlt = kFltAltNone;
    EXPECT_EQ(MapVnavTarget(&target), 0);
    EXPECT_EQ(target, kFltAltNone);
    FltPlanResetAll();
    v.targetAlt = 2000;
    EXPECT_EQ(MapVnavTarget(&target), 0);  // no leg yet
    EXPECT_EQ(FltPlanVnavValid(), 0);

    // Targets by the autopilot's vertical mode.
    G_Nav.altBug = 7000;
    G_Nav.minsBug = 1200;
    G_FlightData.airBaroAlt = 6500.0f;
    FLT_PLAN_WP wp{};
    wp.alt = 4500;
    const struct {
        uint8_t mode, capture;
        int32_t alt;
        float delta;
    } modes[] = {
        {0, 0, 3333, 0.0f}, {4, 0, 7000, 500.0f}, {6, 1, 7000, 500.0f}, {5, 0, 4500, -1000.0f},
        {7, 1, 1200, -5300.0f}, {3, 1, 4500, 0.0f},
    };
    FltPlanVnav().pathActive = 0;
    FltPlanVnav().targetAlt = 2000;
    for (const auto& m : modes) {
        SCOPED_TRACE(int{m.mode});
        G_NVRam.apVertMode = m.mode;
        G_Autopilot.vert.gpCaptured = m.capture;
        EXPECT_EQ(FltPlanTargetAlt(&wp, 3333.9f), m.alt);
        EXPECT_FLOAT_EQ(FltPlanTargetAltDelta(), m.delta);
    }
    G_NVRam.apVertMode = 0;

    // The lateral offset of the path follows the source's cross-track in HNAV.
    G_Nav.fltPlan.activePlan = 0;
    NavSource(0)->xtk = -150;
    G_NVRam.apLatMode = 1;
    EXPECT_FLOAT_EQ(FltPlanPathXtkFt(), 0.0f);
    G_NVRam.apLatMode = 2;
    EXPECT_NEAR(FltPlanPathXtkFt(), -1.5 * kFeetPerNm, 1e-2);
    G_NVRam.apLatMode = 0;
}

}  // namespace
