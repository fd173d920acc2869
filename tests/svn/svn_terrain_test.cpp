// The scene over the White Mountains SRTM tile: vertex heights from the grid,
// mesh counts at headings 0 and 90, and terrain awareness around Mount
// Washington read back on Mesa.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <string>

#include "core/nvram.h"
#include "core/syslog.h"
#include "grl2/grl2.h"
#include "mapdata/mapqueue.h"
#include "map/map_view_writers.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_hgt.h"
#include "svn/svn_state.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/svn/svn_scene_util.h"
#include "tests/support/test_support.h"
#include "ui/screen.h"

using grl2test::Frame;
using grl2test::Rgb;

namespace {

int32_t Fix(double degrees) { return static_cast<int32_t>(degrees * 262144.0); }

class SvnTerrain : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    SVN_STATE& s = G_svn;

    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        const std::string tile = testsupport::TestDataDir() + "/terrain/N44W072.hgt";
        if (!testsupport::Exists(tile)) GTEST_SKIP() << "no N44W072.hgt in the test data";
        InitSysLog();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        G_NVRam.svnFlags = 3;
        G_NVRam.svnTawsMinSpd = 60;
        ResetFlightData();
        SVN_ResetBuild();
        G_efisRegion.active = 1;
        ASSERT_EQ(SVN_LoadHgtGrid(tile.c_str(), Fix(44.5), Fix(-71.5)), 1);
        glClearColor(0, 0, 0, 1);
    }
    void TearDown() override {
        G_mapQueue = MAP_QUEUE{};
        memset(G_terrainGrid, 0, sizeof G_terrainGrid);
        memset(G_terrainFine, 0, sizeof G_terrainFine);
        SVN_ResetBuild();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        G_efisRegion.active = 0;
    }
    static void At(double lat, double lon, float heading, float altitude, float ias) {
        SVN_DATA& fd = G_FlightData;
        fd.lat = Fix(lat);
        fd.lon = Fix(lon);
        fd.heading = heading;
        const int32_t pos[2] = {fd.lat, fd.lon};
        const float ground = TerrainElevation(pos);
        fd.altMode = 2;
        fd.baroAlt = altitude;
        fd.terrainElev = ground;
        fd.terrainHeight = ground;
        fd.aglBaro = altitude - ground;
        fd.ias = ias;
    }
    static Frame Draw() { return svntest::DrawScene(); }
    void Project(const float* p, int* x, int* y) const { svntest::ProjectScenePoint(s, p, x, y); }
    static bool Red(const Rgb& p) { return p[0] > 90 && p[1] < p[0] / 4 && p[2] < p[0] / 4; }
    static bool Yellow(const Rgb& p) { return p[0] > 90 && p[1] * 100 > p[0] * 90 && p[1] * 100 < p[0] * 110 && p[2] < p[0] / 4; }
};

TEST_F(SvnTerrain, VertexHeightsAndCountsOverTheTile) {
    for (float heading : {0.0f, 90.0f}) {
        SVN_ResetBuild();
        At(44.20, -71.30, heading, 6500, 120);
        const float attitude[3] = {0, 0, heading};
        SVN_buildMesh(&s.svn, attitude);
        uint32_t k = 0;
        for (uint32_t i = 0; i < s.svn.numlookuplines; ++i)
            for (uint32_t j = 0; j < s.svn.lookup[i].count; ++j, ++k) {
                const int row = s.svn.lookupBox.minRow + static_cast<int>(i);
                const int col = s.svn.lookupBox.minCol + s.svn.lookup[i].start + static_cast<int>(j);
                const int code = G_terrainGrid[row][col];
                const float m = code == 0 ? 0.0f : code * 20.0f - 500.0f + TerrainFineAt(row, col);
                ASSERT_NEAR(s.svn.vertices[k].y, m * 1.5 * 0.0010799136069114472, 1e-5) << row << "," << col;
            }
        EXPECT_EQ(k, s.svn.numvertices);
        // The polygon is the same at both headings up to the rasterised edges.
        EXPECT_NEAR(static_cast<double>(s.svn.numvertices), heading == 0 ? 9772.0 : 9826.0, 150.0) << heading;
        EXPECT_NEAR(static_cast<double>(s.svn.numtriangles), 2.0 * s.svn.numvertices, 700.0) << heading;
    }
}

TEST_F(SvnTerrain, TerrainAwarenessAroundMountWashington) {
    // The highest cell of the grid near Mount Washington (1908 m at 44.2708 N
    // 71.3033 W).
    const int32_t summitPos[2] = {Fix(44.270833), Fix(-71.303333)};
    const int r0 = static_cast<int>(TerrainLatToRow(summitPos)), c0 = static_cast<int>(TerrainLonToCol(summitPos));
    int top = 0, topRow = r0, topCol = c0;
    for (int r = r0 - 3; r <= r0 + 3; ++r)
        for (int c = c0 - 3; c <= c0 + 3; ++c)
            if (G_terrainGrid[r][c] > top) top = G_terrainGrid[r][c], topRow = r, topCol = c;
    ASSERT_GE(top * 20 - 500, 1800);
    const struct {
        float altitude, ias;
        bool red, yellow;
    } cases[] = {{9000, 120, false, false}, {6500, 120, false, true}, {4500, 120, true, true}, {4500, 20, false, false}};
    for (const auto& c : cases) {
        SVN_ResetBuild();
        G_NVRam.svnTawsMinSpd = 60;
        At(44.20, -71.30, 0.0f, 12000, 120);
        SVN_buildScene();
        ASSERT_EQ(s.built, 1u);
        Draw();  // armed high up
        ASSERT_EQ(s.tawsArmed, 1u);
        At(44.20, -71.30, 0.0f, c.altitude, c.ias);
        const Frame on = Draw();
        // The same view with the colours off (a minimum speed above the speed).
        G_NVRam.svnTawsMinSpd = 255;
        const Frame off = Draw();
        int red = 0, yellow = 0;
        for (int y = 0; y < 340; ++y)
            for (int x = 0; x < 640; ++x) {
                const Rgb p = on.At(x, y);
                if (p == off.At(x, y)) continue;
                red += Red(p);
                yellow += Yellow(p);
            }
        EXPECT_EQ(red > 0, c.red) << c.altitude << " " << c.ias << ": " << red;
        EXPECT_EQ(yellow > 20, c.yellow) << c.altitude << " " << c.ias << ": " << yellow;
        // The summit cell's south face, just below its top.
        const float lonScale = s.lonScale;
        const float summit[3] = {static_cast<float>(topCol) * lonScale,
                                 static_cast<float>((top * 20 - 500) * 1.5 * 0.0010799136069114472),
                                 static_cast<float>(topRow)};
        int x = 0, y = 0;
        Project(summit, &x, &y);
        ASSERT_GT(x, 0);
        ASSERT_LT(x, 640);
        ASSERT_GT(y + 3, 0);
        ASSERT_LT(y + 3, 480);
        const Rgb p = on.At(x, y + 3);
        const char* what = c.red ? "red" : c.yellow ? "yellow" : "none";
        EXPECT_EQ(Red(p) ? "red" : Yellow(p) && p != off.At(x, y + 3) ? "yellow" : "none", std::string(what))
            << c.altitude << ": " << p[0] << "," << p[1] << "," << p[2];
    }
    const std::string log = testsupport::LogText(root);
    EXPECT_NE(log.find("INFO: SVN TAWS ARMED @120 KTS and"), std::string::npos);
    EXPECT_NE(log.find("INFO: SVN TAWS ENABLED @120 KTS and"), std::string::npos);
    EXPECT_NE(log.find("INFO: SVN TAWS DISARMED @20 KTS and"), std::string::npos);
}

}  // namespace
