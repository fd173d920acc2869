// The highway in the sky on Mesa: a level plan ahead of the aircraft drawn by
// the scene, its boxes read back at points projected through the scene matrix.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>

#include "core/nvram.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "grl2/palette.h"
#include "mapdata/flight_plans.h"
#include "mapdata/mapqueue.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/svn/svn_scene_util.h"
#include "tests/support/test_support.h"
#include "ui/screen.h"

namespace {

constexpr double kLat = 44.2, kLon = -71.3;

int32_t Fix(double deg) { return static_cast<int32_t>(std::lround(deg * 262144.0)); }

class SvnHitsRender : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    SVN_STATE& s = G_svn;

    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        InitSysLog();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        G_NVRam.svnFlags = 1;
        G_NVRam.displayOpts = 0x04;  // HITS on
        G_NVRam.apVertMode = 1;
        InitPalette();
        ResetFlightData();
        ResetNavState();
        FltPlanResetAll();
        SVN_ResetBuild();
        G_efisRegion.active = 1;
        G_efisRegion.variant = 0;
        glClearColor(0, 0, 0, 1);
        memset(G_terrainGrid, 30, sizeof G_terrainGrid);  // 100 m
        G_mapQueue = MAP_QUEUE{};
        G_mapQueue.refLat = Fix(kLat);
        G_mapQueue.refLon = Fix(kLon);
        G_mapQueue.terrainValid = 1;
        G_FlightData.lat = Fix(kLat);
        G_FlightData.lon = Fix(kLon);
        G_FlightData.altMode = 2;
        G_FlightData.baroAlt = 3300;
        G_FlightData.aglBaro = 3300 - 328;
        G_FlightData.terrainHeight = 328;
        G_FlightData.ias = 120;
    }
    void TearDown() override {
        G_mapQueue = MAP_QUEUE{};
        memset(G_terrainGrid, 0, sizeof G_terrainGrid);
        FltPlanResetAll();
        ResetNavState();
        SVN_ResetBuild();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        G_efisRegion.active = 0;
    }
};

TEST_F(SvnHitsRender, BoxesOfTheLegAheadInMagenta) {
    // Level at 3000 ft from the aircraft to 3 NM north, the leg flown.
    G_Nav.crsSel = 0;
    FLT_PLAN& p = *FltPlanGet(0);
    FltPlanInit(&p);
    p.valid = 1;
    p.count = 2;
    p.curLeg = 1;
    for (int i = 0; i < 2; ++i) {
        FLT_PLAN_WP& w = p.wp[i];
        memcpy(w.ident, i == 0 ? "AAA" : "BBB", 3);
        w.lat = Fix(kLat + 0.05 * i);
        w.lon = Fix(kLon);
        w.alt = 3000;
        w.seqFlags = i == 1 ? kSeqInRoute | kSeqActive : kSeqInRoute;
        w.prev = 0;
        w.todPos = w.crossPos = GEO_POS{w.lat, w.lon};
    }
    SVN_buildScene();
    ASSERT_EQ(s.built, 1u);
    const SVN_PATH_SET& set = s.pathSets[0];
    ASSERT_GE(set.numLines, 8u * 4);
    const grl2test::Frame f = svntest::DrawScene();
    // The top edge of the fourth box (about 1.3 NM ahead, 300 ft below the
    // eye): magenta on or next to the projected middle.
    int x3 = 0, y3 = 0;
    for (uint32_t box : {2u, 3u}) {
        const float(*top)[3] = set.lines[8 * box + 3];
        const float mid[3] = {(top[0][0] + top[1][0]) / 2, (top[0][1] + top[1][1]) / 2, (top[0][2] + top[1][2]) / 2};
        int x, y;
        svntest::ProjectScenePoint(s, mid, &x, &y);
        bool magenta = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const grl2test::Rgb c = f.At(x + dx, y + dy);
                magenta |= c[0] > 200 && c[1] < 110 && c[2] > 200;
            }
        EXPECT_TRUE(magenta) << box << " at " << x << "," << y;
        x3 = x;
        y3 = y;
    }
    // With the option off the sets are kept but not drawn.
    G_NVRam.displayOpts = 0;
    const grl2test::Frame off = svntest::DrawScene();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const grl2test::Rgb c = off.At(x3 + dx, y3 + dy);
            EXPECT_FALSE(c[0] > 200 && c[1] < 110 && c[2] > 200);
        }
    // Off the boxes: no magenta.
    const grl2test::Rgb c = f.At(40, 400);
    EXPECT_FALSE(c[0] > 200 && c[1] < 110 && c[2] > 200);
}

}  // namespace
