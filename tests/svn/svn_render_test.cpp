// The scene builder's cycle and the renderer on Mesa: steps run per call, the
// rebuild test, the object step; the backdrop on both sides of the horizon,
// terrain awareness colours and near terrain hiding far terrain, read back at
// points projected through the scene matrix and the viewport.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/nvram.h"
#include "core/syslog.h"
#include "grl2/grl2.h"
#include "mapdata/mapqueue.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/svn/svn_scene_util.h"
#include "tests/support/test_support.h"
#include "ui/screen.h"

using grl2test::Frame;
using grl2test::Rgb;

namespace {

constexpr double kLat = 44.2, kLon = -71.3;

class SvnRender : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    SVN_STATE& s = G_svn;

    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        InitSysLog();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        G_NVRam.svnFlags = 1;
        ResetFlightData();
        SVN_ResetBuild();
        G_mapQueue = MAP_QUEUE{};
        G_efisRegion.active = 1;
        G_efisRegion.variant = 0;
        memcpy(colors_, G_svnTerrainColors, sizeof colors_);
        glClearColor(0, 0, 0, 1);
    }
    void TearDown() override {
        memcpy(G_svnTerrainColors, colors_, sizeof colors_);
        G_mapQueue = MAP_QUEUE{};
        memset(G_terrainGrid, 0, sizeof G_terrainGrid);
        memset(G_terrainFine, 0, sizeof G_terrainFine);
        SVN_ResetBuild();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        G_efisRegion.active = 0;
    }
    static void Grid(uint8_t code) {
        memset(G_terrainGrid, code, sizeof G_terrainGrid);
        G_mapQueue.refLat = static_cast<int32_t>(kLat * 262144);
        G_mapQueue.refLon = static_cast<int32_t>(kLon * 262144);
        G_mapQueue.terrainValid = 1;
        G_FlightData.lat = G_mapQueue.refLat;
        G_FlightData.lon = G_mapQueue.refLon;
    }
    static void Heights(float altitude, float agl, float ias) {
        G_FlightData.altMode = 2;
        G_FlightData.baroAlt = altitude;
        G_FlightData.aglBaro = agl;
        G_FlightData.terrainHeight = altitude - agl;
        G_FlightData.ias = ias;
    }
    static Frame Draw() { return svntest::DrawScene(); }
    void Project(const float* p, int* x, int* y) const { svntest::ProjectScenePoint(s, p, x, y); }
    // Steps: the value of step after each of n calls.
    std::vector<int> Calls(int n) {
        std::vector<int> steps;
        for (int i = 0; i < n; ++i) {
            SVN_buildScene();
            steps.push_back(G_svnBuild.step);
        }
        return steps;
    }
    float colors_[256][4];
};

TEST_F(SvnRender, WithoutAGridTheCycleRunsTestAndObjectsAndNeverBuilds) {
    EXPECT_EQ(Calls(1), std::vector<int>{0});  // 0,7,0,7,0,7,0,7
    EXPECT_EQ(Calls(4), (std::vector<int>{7, 0, 7, 0}));
    EXPECT_EQ(s.built, 0u);
}

TEST_F(SvnRender, FirstCallBuildsTheWholeMeshThenSteadyFlightAlternates) {
    Grid(60);
    G_FlightData.heading = 10.0f;
    EXPECT_EQ(Calls(1), std::vector<int>{0});
    EXPECT_EQ(s.built, 1u);
    EXPECT_GT(s.drawnTriangles, 15000u);
    EXPECT_EQ(s.drawnTriangles, s.svn.numtriangles);
    EXPECT_EQ(Calls(4), (std::vector<int>{7, 0, 7, 0}));
    const struct {
        float heading;
        int32_t dLat, dLon;
        bool rebuild;
    } cases[] = {{15.0f, 0, 0, false}, {15.1f, 0, 0, true}, {10.0f, 4369, 0, false}, {10.0f, 4370, 0, true},
                 {10.0f, 0, 5800, true}, {10.0f, 0, 5600, false}};
    for (const auto& c : cases) {
        SVN_ResetBuild();
        G_FlightData.lat = G_mapQueue.refLat;
        G_FlightData.lon = G_mapQueue.refLon;
        G_FlightData.heading = 10.0f;
        Calls(1);
        G_FlightData.heading = c.heading;
        G_FlightData.lat += c.dLat;
        G_FlightData.lon += c.dLon;
        if (!c.rebuild) {
            EXPECT_EQ(Calls(1), std::vector<int>{7}) << c.heading << " " << c.dLat << " " << c.dLon << " " << s.built
                                                     << s.rebuildRequest << " " << s.svn.eyeAttitude[2];
            continue;
        }
        EXPECT_EQ(Calls(8), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0})) << c.heading << " " << c.dLat;
        EXPECT_EQ(s.svn.eyeAttitude[2], c.heading);
        EXPECT_EQ(s.meshPending, 0u);
        EXPECT_EQ(s.originLat, G_FlightData.lat);
    }
    // 359 degrees to 1: a plain difference of 358.
    SVN_ResetBuild();
    G_FlightData.heading = 359.0f;
    Calls(1);
    G_FlightData.heading = 1.0f;
    EXPECT_EQ(Calls(1), std::vector<int>{1});
    EXPECT_EQ(s.meshPending, 1u);
}

TEST_F(SvnRender, ObjectStepRebuildsObstaclesPast50FeetAndEmptiesOverlays) {
    Calls(1);
    for (auto [alt, want] : {std::pair{1050.9f, 1000}, {1051.0f, 1051}, {948.9f, 948}}) {
        s.obstacleEyeAlt = 1000;
        s.obstacleRebuild = 0;
        Heights(alt, 500, 0);
        G_svnBuild.step = 7;
        Calls(1);
        EXPECT_EQ(s.obstacleEyeAlt, want) << alt;
    }
    for (int active : {0, 1}) {
        G_efisRegion.active = active;
        s.numOverlayVerts = 5;
        s.numOverlayLines = 2;
        s.numRunwayVerts = 7;
        G_svnBuild.step = 7;
        Calls(1);
        EXPECT_EQ(s.numOverlayVerts + s.numOverlayLines, 0u);
        EXPECT_EQ(s.numRunwayVerts, active ? 0u : 7u);
    }
}

TEST_F(SvnRender, BackdropAloneShowsSkyAboveAndGroundBelowTheHorizon) {
    for (float roll : {0.0f, 30.0f}) {
        G_FlightData.roll = roll;
        const Frame f = Draw();
        EXPECT_EQ(s.nearPlane, 0.0036f);
        EXPECT_EQ(s.horizonDistance, 100.0f);
        // Straight up and down from the view centre (320, 170).
        const Rgb sky = f.At(320, 100), ground = f.At(320, 260);
        EXPECT_TRUE(grl2test::Near(sky, Rgb{102, 102, 153}, 14)) << roll;
        EXPECT_LT(ground[2], ground[0]) << roll;
        EXPECT_LT(ground[0], 100) << roll;
        // Rolled right, the horizon rises on the right.
        const Rgb right = f.At(520, 170), left = f.At(120, 170);
        if (roll > 0) {
            EXPECT_LT(right[2], right[0] + 1) << "ground on the right";
            EXPECT_TRUE(grl2test::Near(left, Rgb{102, 102, 153}, 14));
        }
    }
    EXPECT_EQ(G_svnBuild.frameCount, 0u);  // no active scene
}

TEST_F(SvnRender, TerrainAwarenessColoursTheGroundNearTheEye) {
    G_NVRam.svnTawsMinSpd = 60;
    Grid(150);  // 2500 m, 8202 ft
    G_FlightData.pitch = -30.0f;
    SVN_buildScene();
    ASSERT_EQ(s.built, 1u);
    // Armed high above the ground.
    Heights(12000, 3800, 120);
    Draw();
    ASSERT_EQ(s.tawsArmed, 1u);
    enum { kNone, kYellow, kRed } want;
    const struct {
        float eye, ias;
        int colour;
    } cases[] = {{9500, 120, kNone}, {9000, 120, kYellow}, {8250, 120, kRed}, {8250, 20, kNone}};
    for (const auto& c : cases) {
        Heights(c.eye, c.eye - 8202.0f, c.ias);
        const Frame f = Draw();
        const Rgb p = f.At(320, 170);
        want = static_cast<decltype(want)>(c.colour);
        if (want == kRed) {
            EXPECT_GT(p[0], 80) << c.eye;
            EXPECT_LT(p[1], p[0] / 5) << c.eye;
        } else if (want == kYellow) {
            EXPECT_GT(p[0], 80) << c.eye;
            EXPECT_GT(p[1], p[0] * 9 / 10) << c.eye;
        } else {
            EXPECT_GT(p[0], 40) << c.eye;
            EXPECT_GT(p[1], p[0] / 2) << c.eye;
            EXPECT_LT(p[1], p[0] * 85 / 100) << c.eye;
        }
        EXPECT_LT(p[2], 30) << c.eye;
    }
    EXPECT_GT(G_svnBuild.frameCount, 0u);
}

TEST_F(SvnRender, NearRidgeHidesATallerFarRidge) {
    Grid(26);
    // Heading south: a ridge 3 to 8 rows ahead, a taller one 30 rows ahead.
    for (int r = 1503; r <= 1508; ++r) memset(&G_terrainGrid[r][1400], 120, 200);
    for (int r = 1530; r <= 1534; ++r) memset(&G_terrainGrid[r][1400], 200, 200);
    for (int k = 0; k < 3; ++k) {
        G_svnTerrainColors[120][k] = k == 1 ? 1.5f : 0.0f;  // green
        G_svnTerrainColors[200][k] = k == 2 ? 1.5f : 0.0f;  // blue
    }
    G_FlightData.heading = 180.0f;
    Heights(500, 434, 0);
    SVN_buildScene();
    ASSERT_EQ(s.built, 1u);
    const Frame f = Draw();
    // A point of the far ridge's top, straight ahead.
    const float far[3] = {s.eyeX, static_cast<float>((200 * 20 - 500) * 1.5 * 0.0010799136069114472), 1532.0f};
    int x = 0, y = 0;
    Project(far, &x, &y);
    ASSERT_GT(y, 20);
    ASSERT_LT(y, 170);
    const Rgb p = f.At(x, y);
    EXPECT_GT(p[1], 60) << p[0] << "," << p[1] << "," << p[2];
    EXPECT_LT(p[2], 20) << p[0] << "," << p[1] << "," << p[2];
}

// The opaque passes are drawn without blending; the lists over the scene still
// blend, on the whole screen and without the depth test. The passes drawn one by
// one (as the pass benchmark draws them) make the same frame as SVN_draw.
TEST_F(SvnRender, TheSceneLeavesBlendingOnAndItsPassesMakeTheSameFrame) {
    Grid(150);
    G_FlightData.pitch = -10.0f;
    Heights(9500, 1300, 120);
    SVN_buildScene();
    ASSERT_EQ(s.built, 1u);
    const Frame whole = Draw();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);

    --G_svnBuild.frameCount;  // the same blink phase
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SVN_DrawBegin();
    ASSERT_EQ(SVN_DrawActive(), 1);
    SVN_DrawBackdrop();
    SVN_DrawTerrainPass();
    SVN_DrawVectorPass();
    SVN_DrawObjectPass();
    SVN_DrawOverlayPass();
    SVN_DrawPathPass();
    SVN_DrawRunwayPass();
    SVN_DrawEnd();
    Frame passes;
    ASSERT_TRUE(passes.Read());
    EXPECT_TRUE(whole.rgba == passes.rgba);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

}  // namespace
