// The scene over terrain that took the map's own road: SRTM tiles converted by
// the database writer into a terrain file in a temporary root, loaded through
// the map load queue into the terrain grid, then the mesh built over them.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>

#include "mapdata/mapqueue.h"
#include "map/map_view_writers.h"
#include "mapdata/terrain_colors.h"
#include "svn/flightdata_merge.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"
#include "tests/svn/svn_scene_util.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/map/mapdb_fixture.h"
#include "ui/screen.h"

namespace {

int32_t Fix(double degrees) { return static_cast<int32_t>(std::lround(degrees * 262144.0)); }
constexpr double kMetresToScene = 1.5 * 0.0010799136069114472;  // metres to scene units

class SvnTerrainQueue : public MapDbTest {
protected:
    SVN_STATE& s = G_svn;

    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    static std::string Srtm(const char* name) { return testsupport::TestDataDir() + "/terrain/" + name; }

    // The converted tile in the root's terrain file, loaded through the queue
    // around the settings record's last position.
    void Load(const char* name, double lat, double lon) {
        mapdb::HgtTile hgt;
        ASSERT_TRUE(mapdb::ReadHgt(Srtm(name), &hgt));
        G_NVRam.lastLatitude = static_cast<float>(lat);
        G_NVRam.lastLongitude = static_cast<float>(lon);
        const std::vector<uint8_t> map = mapdb::WriteMap(SmallInput(), nullptr);
        Install(map);
        ASSERT_TRUE(mapdb::SaveFile(MapDir() + "/QX2TERUS.QXM", mapdb::WriteTerrain(mapdb::TerrainBlocks({hgt}))));
        MapInit();
        ASSERT_EQ(G_terrainFileState, 0);
        for (int i = 0; i < 200 && MapQueueCount() > 0; ++i) MapQueueRun();
        ASSERT_EQ(G_mapQueue.terrainValid, 1);
    }
    void SetUp() override {
        MapDbTest::SetUp();
        G_NVRam.svnFlags = 3;
        G_NVRam.svnTawsMinSpd = 60;
        ResetFlightData();
        SVN_ResetBuild();
        G_efisRegion.active = 1;
    }
    void TearDown() override {
        SVN_ResetBuild();
        G_efisRegion.active = 0;
        MapDbTest::TearDown();
    }
    static void At(double lat, double lon, float heading, float altitude) {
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
        fd.ias = 120;
    }
    // Each vertex's height against its grid cell; the number of sea vertices
    // (code 0), and of those inside rows r0..r1, columns c0..c1 of the grid.
    uint32_t CheckHeights(uint32_t* inside = nullptr, int r0 = 0, int r1 = -1, int c0 = 0, int c1 = -1) const {
        uint32_t k = 0, sea = 0;
        for (uint32_t i = 0; i < s.svn.numlookuplines; ++i)
            for (uint32_t j = 0; j < s.svn.lookup[i].count; ++j, ++k) {
                const int row = s.svn.lookupBox.minRow + static_cast<int>(i);
                const int col = s.svn.lookupBox.minCol + s.svn.lookup[i].start + static_cast<int>(j);
                const int code = G_terrainGrid[row][col];
                const float m = code == 0 ? 0.0f : code * 20.0f - 500.0f + TerrainFineAt(row, col);
                EXPECT_NEAR(s.svn.vertices[k].y, m * kMetresToScene, 1e-5) << row << "," << col;
                EXPECT_EQ(s.svn.vertices[k].code, static_cast<float>(code)) << row << "," << col;
                sea += code == 0;
                if (inside != nullptr && code == 0 && row >= r0 && row <= r1 && col >= c0 && col <= c1) ++*inside;
            }
        EXPECT_EQ(k, s.svn.numvertices);
        return sea;
    }
};

TEST_F(SvnTerrainQueue, WhiteMountainsHeightsAndCounts) {
    if (!testsupport::Exists(Srtm("N44W072.hgt"))) GTEST_SKIP() << "no N44W072.hgt in the test data";
    Load("N44W072.hgt", 44.5, -71.5);
    // The grid's reference is the block's middle (42.5 N 72.5 W): the SRTM
    // tile (45-44 N, 72-71 W) is rows 1200-1320, columns 1560-1680, and holds
    // no sea; beyond it the file has no terrain (code 0, height 0). Heading 0:
    // 9,770 vertices and 18,964 triangles; heading 90: 9,802 and 19,046 (the
    // same polygon turned, up to its rasterised edges).
    const struct {
        float heading;
        uint32_t vertices, triangles;
    } cases[] = {{0.0f, 9770, 18964}, {90.0f, 9802, 19046}};
    for (const auto& c : cases) {
        SVN_ResetBuild();
        At(44.20, -71.30, c.heading, 6500);
        const float attitude[3] = {0, 0, c.heading};
        SVN_buildMesh(&s.svn, attitude);
        uint32_t inside = 0;
        EXPECT_LT(CheckHeights(&inside, 1200, 1320, 1560, 1680), s.svn.numvertices) << c.heading;
        EXPECT_EQ(inside, 0u) << c.heading;
        EXPECT_EQ(s.svn.numvertices, c.vertices) << c.heading;
        EXPECT_EQ(s.svn.numtriangles, c.triangles) << c.heading;
    }
}

TEST_F(SvnTerrainQueue, HawaiiSeaAtZeroInTheWaterColour) {
    if (!testsupport::Exists(Srtm("N19W155v2.3a.hgt.zip"))) GTEST_SKIP() << "no N19W155v2.3a.hgt.zip in the test data";
    Load("N19W155v2.3a.hgt.zip", 19.5, -154.5);
    // Off the east coast, heading east over the open sea.
    At(19.5, -154.6, 90.0f, 1500);
    const float attitude[3] = {0, 0, 90.0f};
    SVN_buildMesh(&s.svn, attitude);
    ASSERT_GT(s.svn.numvertices, 1000u);
    EXPECT_GT(CheckHeights(), s.svn.numvertices / 2);
    // Code 0 takes the map's water colour.
    EXPECT_EQ(G_terrainColors[0][0], 16);
    EXPECT_EQ(G_terrainColors[0][1], 36);
    EXPECT_EQ(G_terrainColors[0][2], 128);
    // Drawn: the sea ahead is blue on screen.
    SVN_buildScene();
    ASSERT_EQ(s.built, 1u);
    glClearColor(0, 0, 0, 1);
    const grl2test::Frame f = svntest::DrawScene();
    ASSERT_FALSE(HasFailure());
    int blue = 0, total = 0;
    for (int y = 300; y < 340; ++y)
        for (int x = 200; x < 440; ++x) {
            const grl2test::Rgb c = f.At(x, y);
            ++total;
            blue += c[2] > c[0] + 20 && c[2] > c[1] + 20;
        }
    EXPECT_GT(blue, total * 9 / 10) << blue << " of " << total;
}

}  // namespace
