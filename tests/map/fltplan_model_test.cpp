// The flight-plan records: initial values, copies that keep their links
// inside the copy, the link block and which display builds a plan.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "devices/navdata.h"
#include "mapdata/flight_plans.h"
#include "map/map_page.h"

namespace {

class FltPlanModel : public ::testing::Test {
protected:
    void SetUp() override {
        ResetNavState();
        ResetMapState();
    }
    void TearDown() override {
        ResetNavState();
        ResetMapState();
    }
};

TEST_F(FltPlanModel, InitAndResetGiveEmptyPlansAndNoTarget) {
    FLT_PLAN& p = G_Nav.fltPlan.plans[2];
    std::memset(&p, 0x5A, sizeof p);
    FltPlanInit(&p);
    EXPECT_EQ(p.sel, -1);
    EXPECT_EQ(p.valid + p.curLeg + p.editField + p.editing + p.charPos + p.count + p.topRow, 0);
    EXPECT_EQ(p.routeCrc, 0u);
    EXPECT_EQ(p.changed, 0);
    for (int i = 0; i < kFltPlanWpts; ++i) {
        EXPECT_EQ(p.wp[i].alt, kFltAltNone);
        EXPECT_EQ(p.wp[i].prev, i == 0 ? 0 : i - 1);
        EXPECT_EQ(FltPlanPrev(&p, &p.wp[i]), &p.wp[i == 0 ? 0 : i - 1]);
    }
    FltPlanInit(nullptr);
    G_Nav.fltPlan.vnav.legValid = 1;
    G_Nav.fltPlan.vnav.targetAlt = 3000;
    G_Nav.fltPlan.vnav.requiredVs = 700;
    G_Nav.fltPlan.plans[4].valid = 1;
    FltPlanResetAll();
    EXPECT_EQ(G_Nav.fltPlan.plans[4].valid, 0);
    EXPECT_EQ(G_Nav.fltPlan.plans[4].sel, -1);
    EXPECT_EQ(+G_Nav.fltPlan.vnav.legValid, 0);
    EXPECT_EQ(+G_Nav.fltPlan.vnav.targetAlt, kFltAltNone);
    EXPECT_EQ(+G_Nav.fltPlan.vnav.requiredVs, 0);
}

TEST_F(FltPlanModel, CopyKeepsEveryLinkInsideTheDestination) {
    FLT_PLAN& src = G_Nav.fltPlan.plans[0];
    FltPlanInit(&src);
    src.count = 4;
    src.wp[3].prev = 40;  // a damaged link is mended for the used waypoints
    auto dst = std::make_unique<FLT_PLAN>();
    ASSERT_EQ(FltPlanCopy(&src, dst.get()), 1);
    for (int i = 0; i < 4; ++i) {
        FLT_PLAN_WP* prev = FltPlanPrev(dst.get(), &dst->wp[i]);
        EXPECT_GE(prev, &dst->wp[0]);
        EXPECT_LE(prev, &dst->wp[kFltPlanWpts - 1]);
        EXPECT_EQ(prev, &dst->wp[i == 0 ? 0 : i - 1]);
    }
    EXPECT_EQ(FltPlanCopy(nullptr, dst.get()), 0);
    EXPECT_EQ(FltPlanCopy(&src, nullptr), 0);
    // An unlinked slot beyond the count answers itself, never outside.
    dst->wp[9].prev = -3;
    EXPECT_EQ(FltPlanPrev(dst.get(), &dst->wp[9]), &dst->wp[9]);
}

TEST_F(FltPlanModel, LinkBlockCarriesTheFirst32BytesAndIsRelinked) {
    FLT_PLAN& p = G_Nav.fltPlan.plans[1];
    FltPlanInit(&p);
    p.valid = 1;
    p.curLeg = 1;
    p.count = 2;
    std::memcpy(p.wp[1].ident, "KBML", 4);
    p.wp[1].alt = 2161;
    p.wp[1].pathAngle = 3.0f;
    p.wp[1].legDist = 12.0f;  // computed: not on the link
    uint8_t block[kFltPlanBlockSize];
    NetBuildPlanBlock(1, block);
    EXPECT_EQ(std::memcmp(block + 12 + 32, &p.wp[1], 32), 0);
    FLT_PLAN& q = G_Nav.fltPlan.plans[3];
    FltPlanInit(&q);
    for (FLT_PLAN_WP& w : q.wp) w.prev = 77;
    ASSERT_EQ(NetCopyFlightPlan(block, &q), 1);
    EXPECT_EQ(q.count, 2);
    EXPECT_EQ(q.changed, 1);
    EXPECT_EQ(q.wp[1].alt, 2161);
    EXPECT_EQ(q.wp[1].legDist, 0.0f);
    for (int i = 0; i < kFltPlanWpts; ++i) EXPECT_EQ(q.wp[i].prev, i == 0 ? 0 : i - 1);
    int32_t bad = 16;
    std::memcpy(block + 8, &bad, 4);
    EXPECT_EQ(NetCopyFlightPlan(block, &q), 0);
    EXPECT_EQ(NetCopyFlightPlan(block, nullptr), 0);
}

TEST_F(FltPlanModel, RemoteByPortAndOwnRoute) {
    const struct {
        int32_t plan, port;
        uint8_t ownRoute;
        int remote;
    } cases[] = {
        {0, 1, 0, 0}, {1, 4, 0, 0}, {2, 5, 0, 1}, {0, 0, 0, 1}, {2, 7, 0, 1},
        {3, 5, 0, 1}, {3, 5, 1, 0}, {4, 5, 0, 0}, {9, 5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan * 100 + c.port);
        for (int s = 0; s < 3; ++s) G_Nav.srcPort[s] = c.port;
        G_mapNav.routeActive = c.ownRoute;
        EXPECT_EQ(FltPlanIsRemote(c.plan), c.remote);
    }
}

TEST_F(FltPlanModel, MarksAndTheActivePlanStayInRange) {
    FltPlanResetAll();
    FltPlanMarkChanged(3);
    EXPECT_EQ(G_Nav.fltPlan.plans[3].changed, 1);
    EXPECT_EQ(+G_Nav.fltPlan.vnav.changed, 1);
    FltPlanMarkChanged(5);
    FltPlanMarkChanged(-1);
    G_Nav.fltPlan.activePlan = 2;
    FltPlanSetActive(3);
    EXPECT_EQ(+G_Nav.fltPlan.activePlan, 3);
    FltPlanSetActive(8);
    EXPECT_EQ(+G_Nav.fltPlan.activePlan, 3);
}

}  // namespace
