// The highway in the sky over plans written directly (segments and their
// labels, boxes per leg, the window of a long leg, the approach funnel, the
// full set) and over one plan built by the route builder from a route block;
// and the VNAV distance it reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/geodesy.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "grl2/palette.h"
#include "autopilot/ap_control.h"
#include "map/fltplan_edit.h"
#include "mapdata/flight_plans.h"
#include "svn/flightdata_merge.h"
#include "svn/svn_build.h"
#include "svn/svn_hits.h"
#include "svn/svn_state.h"
#include "tests/map/mapdb_fixture.h"

namespace {

constexpr double kLat = 44.5, kLon = -71.5;
constexpr double kBoxW = 0.11520518362522125;

int32_t Fix(double deg) { return static_cast<int32_t>(std::lround(deg * 262144.0)); }
double Length(const float (*line)[3]) {
    return std::sqrt(std::pow(line[1][0] - line[0][0], 2) + std::pow(line[1][1] - line[0][1], 2) +
                     std::pow(line[1][2] - line[0][2], 2));
}
GEO_POS North(double nm) { return GEO_POS{Fix(kLat + nm / 60.0), Fix(kLon)}; }

class SvnHits : public MapDbTest {
protected:
    SVN_STATE& s = G_svn;
    void SetUp() override {
        MapDbTest::SetUp();
        TickUseManualClock(1000000);
        ResetNavState();
        FltPlanResetAll();
        ResetFlightData();
        SVN_ResetBuild();
        InitPalette();
        memset(&G_Autopilot, 0, sizeof G_Autopilot);
        SVN_MESH& m = s.svn;
        m.originLat = Fix(kLat);
        m.originLon = Fix(kLon);
        m.originCol = m.originRow = 1500.0f;
        m.lonScale = static_cast<float>(std::cos(kLat * M_PI / 180.0));
        m.lookupBox = GRID_BOX{-32000, -32000, 32000, 32000};
        G_FlightData.lat = Fix(kLat);
        G_FlightData.lon = Fix(kLon);
        G_FlightData.trueTrack = 0.0f;
        G_FlightData.altMode = 2;
        G_FlightData.baroAlt = 3000.0f;
        G_NVRam.apVertMode = 1;  // the waypoints' own altitudes
        G_Nav.crsSel = 0;
        Far();
    }
    void TearDown() override {
        FltPlanResetAll();
        SVN_ResetBuild();
        ResetNavState();
        MapDbTest::TearDown();
    }
    // Under HNAV, the distance to the waypoint in tenths of a nautical mile.
    static void Distance(uint16_t tenths) {
        G_NVRam.apLatMode = 2;
        NAV_SOURCE src;
        memcpy(&src, G_Nav.src[0], sizeof src);
        src.distToWpt = tenths;
        memcpy(G_Nav.src[0], &src, sizeof src);
    }
    static void Far() { Distance(100); }   // wedge 6.5 NM, not near
    static void Near() { Distance(5); }    // within 1 NM
    // Plan 0: A at the aircraft, B and C further north (NM), the leg to B
    // being flown; todPos and crossPos at fractions of each leg.
    struct Leg {
        double toNm;
        int32_t alt;
        double tod, cross;  // fractions of the leg
    };
    static FLT_PLAN& Plan(int32_t a0, const Leg& l1, const Leg& l2) {
        FLT_PLAN& p = *FltPlanGet(0);
        FltPlanInit(&p);
        p.valid = 1;
        p.count = 3;
        p.curLeg = 1;
        const char* ids[3] = {"AAA", "BBB", "CCC"};
        const double at[3] = {0.0, l1.toNm, l2.toNm};
        const int32_t alts[3] = {a0, l1.alt, l2.alt};
        for (int i = 0; i < 3; ++i) {
            FLT_PLAN_WP& w = p.wp[i];
            memcpy(w.ident, ids[i], 3);
            w.lat = North(at[i]).lat;
            w.lon = North(at[i]).lon;
            w.alt = alts[i];
            w.seqFlags = i == 1 ? kSeqInRoute | kSeqActive : kSeqInRoute;
            w.prev = i == 0 ? 0 : i - 1;
        }
        const Leg* legs[2] = {&l1, &l2};
        for (int i = 1; i < 3; ++i) {
            const double from = at[i - 1], len = at[i] - from;
            p.wp[i].todPos = North(from + legs[i - 1]->tod * len);
            p.wp[i].crossPos = North(from + legs[i - 1]->cross * len);
        }
        return p;
    }
    uint32_t Boxes(int set) const { return s.pathSets[set].numLines / 8; }
    uint32_t AllBoxes() const { return Boxes(0) + Boxes(1) + Boxes(2); }
    static std::vector<std::string> Texts() {
        uint32_t n = 0;
        const HITS_SEGMENT* seg = SVN_HitsSegments(&n);
        std::vector<std::string> out;
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(seg[i].labelled != 0, seg[i].labelLen > 0 || seg[i].explicitSeg) << i;
            out.push_back(std::string(seg[i].label, seg[i].labelLen) + "|" + std::string(seg[i].name, seg[i].nameLen));
        }
        return out;
    }
};

TEST_F(SvnHits, SegmentsAndLabelsOfTheVerticalPath) {
    using V = std::vector<std::string>;
    const struct {
        const char* what;
        int32_t a0;
        Leg l1, l2;
        V texts;
    } cases[] = {
        {"level", 3000, {3, 3000, 1, 1}, {6, 3000, 1, 1}, V{"|AAA", "|BBB"}},
        {"climb after level", 3000, {3, 5000, 1.0 / 3, 2.0 / 3}, {6, 5000, 1, 1},
         V{"|AAA", "BOTTOM OF CLIMB|", "TOP OF CLIMB|", "|BBB"}},
        {"further climb", 3000, {3, 5000, 1.0 / 3, 1}, {6, 7000, 0, 2.0 / 3},
         V{"|AAA", "BOTTOM OF CLIMB|", "CONTINUE CLIMB|BBB", "TOP OF CLIMB|"}},
        {"further descent", 7000, {3, 5000, 1.0 / 3, 1}, {6, 3000, 0, 2.0 / 3},
         V{"|AAA", "TOP OF DESCENT|", "CONTINUE DESCENT|BBB", "BOTTOM OF DESCENT|"}},
        {"climb then descent", 3000, {3, 5000, 1.0 / 3, 1}, {6, 3000, 0, 2.0 / 3},
         V{"|AAA", "BOTTOM OF CLIMB|", "TOP OF CLIMB|BBB", "BOTTOM OF DESCENT|"}},
        {"descent then climb", 7000, {3, 5000, 1.0 / 3, 1}, {6, 7000, 0, 2.0 / 3},
         V{"|AAA", "TOP OF DESCENT|", "BOTTOM OF DESCENT|BBB", "TOP OF CLIMB|"}},
        {"change from the first waypoint", 3000, {3, 5000, 0, 2.0 / 3}, {6, 5000, 1, 1},
         V{"BOTTOM OF CLIMB|AAA", "TOP OF CLIMB|", "|BBB"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plan(c.a0, c.l1, c.l2);
        SVN_buildHits();
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_GT(AllBoxes(), 0u);
    }
}

TEST_F(SvnHits, NoPathWithoutAUsablePlan) {
    const struct {
        const char* what;
        int32_t count, curLeg, valid;
        bool logged;
    } cases[] = {
        {"one waypoint", 1, 1, 1, false}, {"no current leg", 3, 0, 1, false}, {"not valid", 3, 1, 0, false},
        {"current leg past the count", 3, 3, 1, true}, {"negative current leg", 3, -2, 1, true},
        {"count above the plan", 200, 14, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = Count(Log(), "DEBUG: HITS Indexes out of range");
        FLT_PLAN& p = Plan(3000, {3, 3000, 1, 1}, {6, 3000, 1, 1});
        p.count = c.count;
        p.curLeg = c.curLeg;
        p.valid = c.valid;
        SVN_buildHits();
        EXPECT_EQ(AllBoxes(), 0u);
        EXPECT_EQ(Count(Log(), "DEBUG: HITS Indexes out of range") - before, c.logged ? 1u : 0u);
    }
    // A predecessor outside the plan is no leg.
    FLT_PLAN& p = Plan(3000, {3, 3000, 1, 1}, {6, 3000, 1, 1});
    p.wp[1].prev = 7;
    p.wp[2].prev = -1;
    SVN_buildHits();
    EXPECT_EQ(AllBoxes(), 0u);
    // No course source.
    Plan(3000, {3, 3000, 1, 1}, {6, 3000, 1, 1});
    G_Nav.crsSel = 9;
    SVN_buildHits();
    EXPECT_EQ(AllBoxes(), 0u);
}

TEST_F(SvnHits, BoxesPerLegNearAndFar) {
    // Legs of 3 NM: 9 spacings. The leg flown shows all of them; the next one
    // 5, or 3 within 1000 ft and 1 NM of the target.
    Plan(3000, {3, 3000, 1, 1}, {6, 3000, 1, 1});
    SVN_buildHits();
    EXPECT_EQ(Boxes(0), 9u);
    EXPECT_EQ(Boxes(1), 5u);
    EXPECT_EQ(Boxes(2), 0u);
    Near();
    SVN_buildHits();
    EXPECT_EQ(Boxes(0), 9u);
    EXPECT_EQ(Boxes(1), 3u);
    // The colours: magenta, light magenta, magenta.
    EXPECT_FLOAT_EQ(s.pathSets[1].pathColor[1], 128.0f / 256);
    EXPECT_FLOAT_EQ(s.pathSets[0].pathColor[1], 64.0f / 256);
    EXPECT_FLOAT_EQ(s.pathSets[2].pathColor[3], 255.0f / 256);
    // Behind the aircraft nothing is drawn: the wedge looks south.
    G_FlightData.trueTrack = 180.0f;
    SVN_buildHits();
    EXPECT_LE(Boxes(0), 1u);
    EXPECT_EQ(Boxes(1), 0u);
    // A labelled segment puts its first box in the blinking set.
    G_FlightData.trueTrack = 0.0f;
    Far();
    Plan(3000, {3, 5000, 0, 1}, {6, 5000, 1, 1});
    SVN_buildHits();
    EXPECT_EQ(Boxes(2), 2u);  // the climb and the level part after it
    EXPECT_EQ(Boxes(0), 8u);
    EXPECT_EQ(Boxes(1), 4u);
    // The box centre at the start: 3000 ft in the scene, the box 700 ft wide.
    const float(*box)[3] = s.pathSets[2].lines[0];
    EXPECT_NEAR((box[0][1] + box[1][1]) / 2, 3000 * 1.5 * kSvnFeetToScene, 1e-4);
    const float(*bottom)[3] = s.pathSets[2].lines[1];
    EXPECT_NEAR(Length(bottom), 2 * kBoxW, 1e-4);
}

// An explicit segment on the leg flown: the glide path's boxes, visible
// wherever the mesh's lookup box reaches.
FLT_PLAN& Explicit(double fromNm, double toNm, int32_t pattern, int32_t field) {
    FLT_PLAN& p = *FltPlanGet(0);
    FltPlanWpInit(&p.wp[2]);
    p.wp[1].todPos = p.wp[1].crossPos = GEO_POS{p.wp[0].lat, p.wp[0].lon};
    p.wp[1].setFlags |= kSetApproachDefaults;
    p.wp[1].glidePos = North(fromNm);
    p.wp[1].aimPos = North(toNm);
    p.wp[1].patternAlt = static_cast<float>(pattern);
    p.wp[1].fieldElev = static_cast<float>(field);
    return p;
}

TEST_F(SvnHits, LongLegWindowAndTheShrinkingFunnel) {
    const struct {
        const char* what;
        double from, to;  // NM north of the aircraft
        uint32_t first, boxes;
    } cases[] = {
        {"aircraft behind the start: the first 15", 1, 13, 0, 15},
        {"aircraft along the leg: 15 either side", -6, 6, 3, 30},
        {"window cut at the end", -10, 2, 15, 21},
        {"short leg: every box", -1, 6, 0, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plan(3000, {3, 3000, 1, 1}, {6, 3000, 1, 1});
        Explicit(c.from, c.to, 3000, 3000);
        SVN_buildHits();
        EXPECT_EQ(AllBoxes(), c.boxes);
        EXPECT_EQ(Boxes(2), c.first == 0 ? 1u : 0u);
    }
    // Shorter than 10 spacings: 11 boxes from full size down to 0.18 of it,
    // descending from the pattern altitude to the field.
    Plan(3000, {3, 3000, 1, 1}, {6, 3000, 1, 1});
    Explicit(1, 2.5, 2000, 1000);
    SVN_buildHits();
    ASSERT_EQ(Boxes(2), 1u);
    ASSERT_EQ(Boxes(0), 10u);
    const SVN_PATH_SET& set = s.pathSets[0];
    for (uint32_t b = 0; b < 10; ++b) {
        const float(*bottom)[3] = set.lines[8 * b + 1];
        EXPECT_NEAR(Length(bottom), 2 * kBoxW * (1 - 0.9 * (b + 1) / 11), 5e-4) << b;
    }
    const float(*last)[3] = set.lines[8 * 9];
    EXPECT_NEAR((last[0][1] + last[1][1]) / 2, 1000 * 1.5 * kSvnFeetToScene, 1e-4);
    uint32_t n = 0;
    const HITS_SEGMENT* seg = SVN_HitsSegments(&n);
    ASSERT_EQ(n, 1u);
    EXPECT_TRUE(seg[0].explicitSeg && seg[0].funnel && seg[0].labelled);
    EXPECT_EQ(seg[0].labelLen + seg[0].nameLen, 0);
}

TEST_F(SvnHits, AFullSetEndsTheBuild) {
    // Two explicit legs marked as flown, each with a window of 30 boxes in
    // set 0: the 50th box does not fit.
    FLT_PLAN& p = Plan(3000, {3, 3000, 1, 1}, {6, 3000, 1, 1});
    Explicit(-6, 6, 3000, 3000);
    p.wp[2] = p.wp[1];
    p.wp[2].prev = 1;
    SVN_buildHits();
    EXPECT_EQ(Boxes(0), 49u);
    EXPECT_EQ(Count(Log(), "DEBUG: HITS hit max vertices 392"), 1u);
}

TEST_F(SvnHits, PlanOfTheRouteBuilder) {
    // Source 1's route block: the present position, then two points 3 and
    // 6 NM north, the first of them active; then the pilot sets 5000 ft on both.
    std::filesystem::create_directories(MapDir());  // where the waypoint history lives
    ResetFltPlanRouteState();
    G_Nav.srcPort[0] = 1;
    G_Nav.fltPlan.activePlan = 0;
    G_Nav.altBug = 3000;
    NAV_SOURCE src;
    memcpy(&src, G_Nav.src[0], sizeof src);
    src.routeCount = 3;
    const struct {
        uint8_t flags;
        const char* id;
        double nm;
    } recs[3] = {{1, "", 0}, {3, "WPB", 3}, {1 | 2 << 3, "WPC", 6}};
    for (int i = 0; i < 3; ++i) {
        ROUTE_POINT rp{};
        rp.flags = static_cast<uint8_t>(recs[i].flags | i << 3);
        strncpy(rp.id, recs[i].id, sizeof rp.id);
        rp.lat = static_cast<float>(kLat + recs[i].nm / 60.0);
        rp.lon = static_cast<float>(kLon);
        memcpy(&src.route[i], &rp, sizeof rp);
    }
    memcpy(G_Nav.src[0], &src, sizeof src);
    FltPlanUpdate();
    FLT_PLAN& p = *FltPlanGet(0);
    ASSERT_EQ(p.count, 3);
    ASSERT_EQ(p.curLeg, 1);
    for (int i = 1; i < 3; ++i) {  // the altitude field, turned up 2000 ft
        p.sel = i;
        p.editField = 5;
        FltPlanEditValue(&p, 57);
        ASSERT_EQ(p.wp[i].alt, 5000);
    }
    FltPlanUpdate();
    SVN_buildHits();
    // The climb starts at once and ends at WPB; the next leg's level part
    // (up to the builder's descent point a unit short of WPC) ends the climb.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"BOTTOM OF CLIMB|PPOS", "TOP OF CLIMB|WPB", "|"}));
    // The next leg: 5 boxes, or 3 near the target; its first blinks.
    EXPECT_EQ(Boxes(2), 2u);
    EXPECT_EQ(Boxes(1), 4u);
    Near();
    SVN_buildHits();
    EXPECT_EQ(Boxes(2), 2u);
    EXPECT_EQ(Boxes(1), 2u);
}

TEST_F(SvnHits, VnavDistanceInFeetUnderHnav) {
    Distance(10);
    EXPECT_FLOAT_EQ(FltPlanVnavDistFt(), 6076.1157f);
    G_NVRam.apLatMode = 1;
    EXPECT_EQ(FltPlanVnavDistFt(), 0.0f);
    G_NVRam.apLatMode = 2;
    G_Nav.crsSel = 4;
    EXPECT_EQ(FltPlanVnavDistFt(), 0.0f);
    G_Nav.crsSel = -1;
    EXPECT_EQ(FltPlanVnavDistFt(), 0.0f);
}

}  // namespace
