// Scene objects: the ellipsoid models and the object lists, the obstacle pass
// over crafted cache squares and the traffic pass over blocks filled directly,
// and the obstacle cone and traffic sphere read back from a Mesa frame.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/geodesy.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "mapdata/mapqueue.h"
#include "mapdata/maprecords.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "svn/flightdata_merge.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/svn/svn_scene_util.h"
#include "tests/support/test_support.h"
#include "ui/screen.h"
#include "tools/mapdb/mapwriter.h"
#include "weather/traffic.h"

namespace {

constexpr double kLat = 44.2, kLon = -71.3;

int32_t Units(double deg) { return static_cast<int32_t>(std::lround(deg * 262144.0)); }

float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// ---- models ------------------------------------------------------------------------

TEST(SvnModels, ConeStandsOnItsPositionWithItsApexAtSize) {
    SVN_OBJ_VERTEX v[7] = {};
    SVN_TRIANGLE t[6] = {};
    uint32_t nv = 0, nt = 0;
    const float at[3] = {10, 0, 20};
    EXPECT_EQ(SVN_BuildCone(v, &nv, t, &nt, at, 1.0f), 6);
    EXPECT_EQ(nv, 7u);
    EXPECT_EQ(nt, 6u);
    EXPECT_FLOAT_EQ(v[0].x, 10);
    EXPECT_FLOAT_EQ(v[0].y, 1);
    EXPECT_FLOAT_EQ(v[0].z, 20);
    EXPECT_EQ(v[0].ny, 1.0f);
    for (int i = 1; i < 7; ++i) {
        EXPECT_NEAR(std::hypot(v[i].x - 10, v[i].z - 20), 0.25, 1e-6) << i;
        EXPECT_NEAR(v[i].y, 0, 1e-6) << i;
        EXPECT_NEAR(Length(&v[i].nx), 1, 1e-5) << i;
        EXPECT_GT(v[i].ny, 0) << "the sides face up and out " << i;
    }
    for (const SVN_TRIANGLE& tri : t) EXPECT_EQ(tri.v[0], 0) << "every triangle holds the apex";
}

TEST(SvnModels, ModelTablesAndTheirShapes) {
    SVN_BuildModels();
    struct Case {
        const SVN_MODEL* model;
        uint32_t vertices, triangles;
        float radius;
    };
    for (const Case& c : {Case{&G_svnSphereModel, 92, 180, kSvnSphereRadius},
                          Case{&G_svnDiamondModel, 10, 16, kSvnDiamondRadius}}) {
        const SVN_MODEL& m = *c.model;
        EXPECT_EQ(m.numVertices, c.vertices);
        EXPECT_EQ(m.numTriangles, c.triangles);
        for (uint32_t i = 0; i < m.numVertices; ++i) {
            EXPECT_NEAR(Length(&m.vertices[i].x), c.radius, 1e-6) << i;
            EXPECT_NEAR(Length(&m.vertices[i].nx), 1, 1e-5) << i;
            // Normals point away from the centre.
            const float dot = m.vertices[i].x * m.vertices[i].nx + m.vertices[i].y * m.vertices[i].ny +
                              m.vertices[i].z * m.vertices[i].nz;
            EXPECT_GT(dot, 0) << i;
        }
        for (uint32_t i = 0; i < m.numTriangles; ++i)
            for (uint16_t k : m.triangles[i].v) EXPECT_LT(k, m.numVertices);
        const SVN_OBJ_VERTEX& top = m.vertices[0];
        const SVN_OBJ_VERTEX& bottom = m.vertices[m.numVertices - 1];
        EXPECT_TRUE(top.nx == 0 && top.ny == 1 && top.nz == 0);
        EXPECT_TRUE(bottom.nx == 0 && bottom.ny == -1 && bottom.nz == 0);
    }
}

TEST(SvnModels, RunningCountsOffsetIndicesAndListsStopAtCapacity) {
    // A target that already holds 14 vertices.
    SVN_OBJ_VERTEX v[30] = {};
    SVN_TRIANGLE t[30] = {};
    uint32_t nv = 14, nt = 3;
    const float at[3] = {0, 0, 0};
    EXPECT_EQ(SVN_BuildDiamond(&v[14], &nv, &t[3], &nt, at, 1.0f), 16);
    EXPECT_EQ(nv, 24u);
    EXPECT_EQ(nt, 19u);
    for (int i = 3; i < 19; ++i)
        for (uint16_t k : t[i].v) {
            EXPECT_GE(k, 14);
            EXPECT_LT(k, 24);
        }
    EXPECT_EQ(SVN_BuildEllipsoid(v, &nv, t, &nt, at, 1, 1, 2, 0), 0) << "no slices";
    EXPECT_EQ(nv, 24u);

    SVN_BuildModels();
    static SVN_SPHERE_LIST spheres;
    static SVN_DIAMOND_LIST diamonds;
    static SVN_OBSTACLE_LIST cones;
    spheres = {};
    diamonds = {};
    cones = {};
    for (int i = 0; i < 11; ++i) {
        const float p[3] = {static_cast<float>(i), 2, 3};
        SVN_ListAddSphere(&spheres, p);
        SVN_ListAddDiamond(&diamonds, p);
        SVN_ListAddCone(&cones, p, 1.0f);
    }
    EXPECT_EQ(spheres.numInstances, 10u);
    EXPECT_EQ(spheres.numVertices, 920u);
    EXPECT_EQ(spheres.numTriangles, 1800u);
    EXPECT_EQ(diamonds.numInstances, 10u);
    EXPECT_EQ(diamonds.numVertices, 100u);
    EXPECT_EQ(diamonds.numTriangles, 160u);
    EXPECT_EQ(cones.numInstances, 11u);
    // Instances are moved copies with brighter normals.
    EXPECT_FLOAT_EQ(spheres.vertices[92].x, G_svnSphereModel.vertices[0].x + 1);
    EXPECT_FLOAT_EQ(spheres.vertices[92].ny, 1.3f);
    EXPECT_FLOAT_EQ(diamonds.vertices[10].ny, 1.5f);
    EXPECT_FLOAT_EQ(cones.vertices[7].ny, 2.0f);
    EXPECT_EQ(spheres.triangles[180].v[0], G_svnSphereModel.triangles[0].v[0] + 92);
    EXPECT_EQ(cones.triangles[6].v[0], 7);
    for (int i = 0; i < 39; ++i) {
        const float p[3] = {0, 0, 0};
        SVN_ListAddCone(&cones, p, 1.0f);
    }
    EXPECT_EQ(cones.numInstances, 50u);
    EXPECT_EQ(cones.numVertices, 350u);
    const float p[3] = {0, 0, 0};
    SVN_ListAddCone(&cones, p, 1.0f);
    EXPECT_EQ(cones.numInstances, 50u) << "a full list takes nothing";
}

// ---- obstacles and traffic -------------------------------------------------------

class SvnObjects : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    SVN_STATE& s = G_svn;

    void SetUp() override {
        InitSysLog();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        ResetFlightData();
        SVN_ResetBuild();
        SVN_BuildModels();
        memset(G_terrainGrid, 60, sizeof G_terrainGrid);
        G_mapQueue = MAP_QUEUE{};
        G_mapQueue.refLat = Units(kLat);
        G_mapQueue.refLon = Units(kLon);
        G_mapQueue.terrainValid = 1;
        G_FlightData.lat = Units(kLat);
        G_FlightData.lon = Units(kLon);
        G_FlightData.heading = 0.0f;
        EyeAt(2500.0f);
        const float attitude[3] = {0, 0, 0};
        SVN_buildLookupLines(&s.svn, attitude);
        for (MAP_SQUARE& sq : G_mapCache) sq.numObstacles = 0;
        ResetTrafficBlocks();
        Stale(G_trafficTis);
        Stale(G_trafficTcas);
        Stale(G_trafficAdsb);
        G_svnObjectStats = {};
    }
    void TearDown() override {
        for (MAP_SQUARE& sq : G_mapCache) sq = MAP_SQUARE{};
        ResetTrafficBlocks();
        G_mapQueue = MAP_QUEUE{};
        memset(G_terrainGrid, 0, sizeof G_terrainGrid);
        SVN_ResetBuild();
    }
    static void EyeAt(float feet) {
        G_FlightData.altMode = 2;
        G_FlightData.baroAlt = feet;
        G_FlightData.terrainHeight = 0;
    }
    static void Stale(TRAFFIC_BLOCK& b) { b.time = GetNowTicks() - 2 * kTrafficClearTicks; }
    // An obstacle dLat degrees north and dLon east of the aircraft, listed in
    // the order added with its true distance unless dist is given.
    static void AddObstacle(double dLat, double dLon, uint16_t height, int16_t top, int32_t dist = -1) {
        MAP_SQUARE& sq = G_mapCache[12];
        const uint32_t i = sq.numObstacles++;
        MAP_OBSTACLE& o = sq.obstacles[i];
        o = MAP_OBSTACLE{};
        o.lat = Units(kLat + dLat);
        o.lon = Units(kLon + dLon);
        o.height = height;
        o.elevation = top;
        sq.obstacleOrder[i] = static_cast<int32_t>(i);
        const GEO_POS here{G_FlightData.lat, G_FlightData.lon};
        sq.obstacleDist[i] =
            dist >= 0 ? dist : static_cast<int32_t>(CalcFlatDistance(here, GEO_POS{o.lat, o.lon}) * 262144.0f);
        MapObstacleBox(&sq.obstacleBox, sq.obstacles, sq.numObstacles);
    }
    std::array<uint32_t, 3> Cones() const {
        return {s.obstacles100.numInstances, s.obstacles600.numInstances, s.obstacles2000.numInstances};
    }
    static TRAFFIC_TARGET& Target(int i, double nmAhead, uint32_t flags, int32_t relAlt = 0) {
        TRAFFIC_TARGET& t = G_trafficAdsb.targets[i];
        t = TRAFFIC_TARGET{};
        t.lat = Units(kLat + nmAhead / 60.0);
        t.lon = Units(kLon);
        t.flags = flags;
        t.relAlt = relAlt;
        return t;
    }
    static void Block(int count, uint8_t status1 = 4) {
        G_trafficAdsb.count = static_cast<uint8_t>(count);
        G_trafficAdsb.status1 = status1;
        G_trafficAdsb.time = GetNowTicks();
    }
    size_t LogCount(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : testsupport::LogLines(root)) n += line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(SvnObjects, ObstaclesByDistanceHeightAndTop) {
    struct Ob {
        double dLat, dLon;
        uint16_t height;
        int16_t top;
        int32_t dist;
    };
    struct Case {
        const char* what;
        std::vector<Ob> obstacles;
        std::array<uint32_t, 3> cones;
    };
    const int32_t third = 87381 + 1;
    for (const Case& c : {
             Case{"300 ft, 0.3 degree ahead", {{0.3, 0, 300, 1300, -1}}, {0, 0, 0}},
             Case{"1200 ft, 0.3 degree ahead", {{0.3, 0, 1200, 2450, -1}}, {1, 0, 0}},
             Case{"1000 ft beyond a third of a degree ends the walk",
                  {{0.34, 0, 1000, 2450, third}, {0.1, 0, 500, 2450, 1000}}, {0, 0, 0}},
             Case{"a shorter one there is only skipped",
                  {{0.34, 0, 999, 2450, third}, {0.1, 0, 500, 2450, 1000}}, {1, 0, 0}},
             Case{"below 250 ft", {{0.1, 0, 249, 2450, -1}}, {0, 0, 0}},
             Case{"top 2450 with the eye at 2500", {{0.1, 0, 300, 2450, -1}}, {1, 0, 0}},
             Case{"top 2000", {{0.1, 0, 300, 2000, -1}}, {0, 1, 0}},
             Case{"top 1000", {{0.1, 0, 300, 1000, -1}}, {0, 0, 1}},
             Case{"top 400", {{0.1, 0, 300, 400, -1}}, {0, 0, 0}},
             Case{"behind the aircraft", {{-0.1, 0, 300, 2450, -1}}, {0, 0, 0}},
             Case{"tops at the ends of the range", {{0.1, 0, 300, 32767, -1}, {0.1, 0.01, 300, -32767, -1}}, {1, 0, 0}},
         }) {
        for (MAP_SQUARE& sq : G_mapCache) sq.numObstacles = 0;
        for (const Ob& o : c.obstacles) AddObstacle(o.dLat, o.dLon, o.height, o.top, o.dist);
        SVN_buildObstacles();
        EXPECT_EQ(Cones(), c.cones) << c.what;
    }
}

TEST_F(SvnObjects, ASquareWithoutVectorDataShowsItsConesOnSea) {
    AddObstacle(0.1, 0, 500, 2000);
    ASSERT_EQ(G_mapCache[12].vectorBox.latMax, 0) << "no vector data";
    SVN_buildObstacles();
    ASSERT_EQ(s.obstacles600.numInstances, 1u);
    const int32_t pos[2] = {Units(kLat + 0.1), Units(kLon)};
    const SVN_OBJ_VERTEX& apex = s.obstacles600.vertices[0];
    EXPECT_FLOAT_EQ(apex.x, SVN_SceneX(&s.svn, pos));
    EXPECT_FLOAT_EQ(apex.z, SVN_GridRow(&s.svn, pos));
    EXPECT_NEAR(apex.y, 2000 * 1.5 * kSvnFeetToScene, 1e-6);
    EXPECT_NEAR(s.obstacles600.vertices[1].y, 0, 1e-6) << "the base on sea level";
    // A square whose obstacle box lies away from the view is passed over.
    G_mapCache[12].obstacleBox = MAP_BBOX{-100, -100, -99, -99};
    SVN_buildObstacles();
    EXPECT_EQ(Cones(), (std::array<uint32_t, 3>{0, 0, 0}));
}

// A made-up obstacle written into a database as mapdb_build does, loaded by
// the square loader and ordered by the merge's re-sort.
TEST_F(SvnObjects, AWrittenObstacleTakesTheMapsRoad) {
    mapdb::Input in;
    in.name = "MAPUS obstacle";
    in.effective = "01/01/2026";
    in.expiry = "NONE";
    for (double dLon : {0.0, 0.004}) {
        MAP_OBSTACLE ob{};
        ob.lat = Units(kLat + 0.1), ob.lon = Units(kLon + dLon), ob.height = 1200, ob.elevation = 2450;
        in.obstacles.push_back(ob);
    }
    mapdb::Stats st;
    const std::vector<uint8_t> map = mapdb::WriteMap(in, &st);
    ASSERT_EQ(st.obstacles, 2);
    const std::string dir = root.Path("/home/root/map");
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(mapdb::SaveUsSet(dir, map));
    MapInit();
    ASSERT_EQ(G_mapFileState, 0);
    MAP_SQUARE_HDR sh;
    const int32_t lon = MapSquareKey(Units(kLon)), lat = MapSquareKey(Units(kLat));
    ASSERT_EQ(MapLoadSquareHeader(lon, lat, &G_mapHeader, &sh), 1);
    for (MAP_SQUARE& sq : G_mapCache) sq.numObstacles = 0;  // the one square alone
    ASSERT_EQ(MapLoadSquare(lon, lat, &G_mapHeader, &G_mapCache[7], &sh), 1);
    ASSERT_EQ(G_mapCache[7].numObstacles, 2u);
    G_mapReady = 1;
    G_mapView.centreLat = Units(kLat);
    G_mapView.centreLon = Units(kLon + 0.1);  // the farther one is now nearer the centre
    MapSortObstacles(7);
    EXPECT_EQ(G_mapCache[7].obstacleOrder[0], 1);
    SVN_buildObstacles();
    EXPECT_EQ(Cones(), (std::array<uint32_t, 3>{2, 0, 0}));
}

TEST_F(SvnObjects, AFullClassPassesObstaclesOnAndBadListsAreHeld) {
    for (int i = 0; i < 52; ++i) AddObstacle(0.1, 0.001 * i, 300, 2450);
    SVN_buildObstacles();
    EXPECT_EQ(Cones(), (std::array<uint32_t, 3>{50, 2, 0}));
    // Indices naming no record and a count past the capacity read nothing outside.
    MAP_SQUARE& sq = G_mapCache[12];
    sq.obstacleOrder[0] = -1;
    sq.obstacleOrder[1] = 100000;
    sq.numObstacles = 0xFFFFFFFFu;
    SVN_buildObstacles();
    EXPECT_EQ(s.obstacles100.numInstances, 50u);
}

TEST_F(SvnObjects, TrafficBySourceRangeAndClass) {
    const float eye = SVN_GetEyeAltitude();
    struct Case {
        const char* what;
        double nm;
        uint32_t flags;
        uint8_t status1;
        uint32_t spheres, diamonds;
    };
    for (const Case& c : {
             Case{"7 NM ahead", 7, 0x20, 4, 0, 0},
             Case{"5 NM ahead, an advisory", 5, 0x20, 4, 1, 0},
             Case{"the other advisory class", 5, 0x10, 4, 1, 0},
             Case{"proximate", 5, 0x80, 4, 0, 1},
             Case{"other traffic", 5, 0x40, 4, 0, 1},
             Case{"degraded only", 5, 0x08, 4, 0, 0},
             Case{"behind", -3, 0x20, 4, 0, 0},
             Case{"status1 of 1", 5, 0x20, 1, 0, 0},
         }) {
        Target(0, c.nm, c.flags, 500);
        Block(1, c.status1);
        SVN_buildTraffic();
        EXPECT_EQ(s.trafficSpheres.numInstances, c.spheres) << c.what;
        EXPECT_EQ(s.trafficDiamonds.numInstances, c.diamonds) << c.what;
    }
    // The sphere's centre at the target's altitude.
    Target(0, 5, 0x20, 500);
    Block(1);
    SVN_buildTraffic();
    const float y = s.trafficSpheres.vertices[0].y - kSvnSphereRadius;
    EXPECT_NEAR(y, (eye + 500) * 1.5 * kSvnFeetToScene, 1e-5);
    // No fresh block: nothing.
    Stale(G_trafficAdsb);
    SVN_buildTraffic();
    EXPECT_EQ(s.trafficSpheres.numInstances, 0u);
}

TEST_F(SvnObjects, FullSphereListAndBadCounts) {
    for (int i = 0; i < 11; ++i) Target(i, 1 + 0.2 * i, 0x20);
    Target(11, 4, 0x20 | 0x40);
    Block(12);
    SVN_buildTraffic();
    EXPECT_EQ(s.trafficSpheres.numInstances, 10u);
    EXPECT_EQ(s.trafficDiamonds.numInstances, 1u) << "only the advisory that is also other traffic";

    // A count above 32: the first 32 only, the line logged five times.
    for (int i = 0; i < 32; ++i) Target(i, 1, 0);
    Target(31, 1, 0x80);
    Block(255);
    for (int pass = 0; pass < 8; ++pass) SVN_buildTraffic();
    EXPECT_EQ(s.trafficDiamonds.numInstances, 1u);
    EXPECT_EQ(LogCount("TRAFFIC: numThreats out of bounds --> 255"), 5u);
    EXPECT_EQ(G_svnObjectStats.badTrafficCount, 8u);
}

TEST_F(SvnObjects, ExtremeTargetsConvertNothingUndefined) {
    const int32_t edge[] = {INT32_MIN, INT32_MAX, 0};
    for (int i = 0; i < 32; ++i) {
        TRAFFIC_TARGET& t = Target(i, 1, 0xFFFFFFFFu, edge[i % 3]);
        if (i % 4 == 1) t.lat = edge[i % 3];
        if (i % 4 == 2) t.lon = edge[(i + 1) % 3];
    }
    Block(32);
    G_FlightData.baroAlt = NAN;
    SVN_buildTraffic();
    EXPECT_LE(s.trafficSpheres.numInstances, 10u);
    EXPECT_LE(s.trafficDiamonds.numInstances, 10u);
}

// ---- pixels -------------------------------------------------------------------------

class SvnObjectPixels : public SvnObjects {
protected:
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
};

TEST_F(SvnObjectPixels, TowerInRedAndSphereInYellow) {
    G_NVRam.svnFlags = 1;
    G_efisRegion.active = 1;
    G_efisRegion.variant = 0;
    glClearColor(0, 0, 0, 1);
    EyeAt(1500.0f);
    G_FlightData.terrainHeight = 1000.0f;
    G_FlightData.aglBaro = 500.0f;
    memset(G_terrainGrid, 40, sizeof G_terrainGrid);  // low ground under both
    SVN_ResetBuild();
    SVN_buildScene();  // the whole mesh
    ASSERT_EQ(s.built, 1u);
    AddObstacle(0.02, -0.005, 1500, 2400);  // a tower higher than the eye, a little left
    Target(0, 1.0, 0x20, 0);              // a sphere 1 NM ahead at the eye's height, a little right
    G_trafficAdsb.targets[0].lon = Units(kLon + 0.006);
    Block(1);
    s.obstacleRebuild = 1;
    G_svnBuild.step = 7;
    SVN_buildScene();
    ASSERT_EQ(s.obstacles100.numInstances, 1u);
    ASSERT_EQ(s.trafficSpheres.numInstances, 1u);
    G_svnBuild.frameCount = 5;  // blink phase: coloured, not white
    grl2test::Frame f = svntest::DrawScene();
    // The tower a third of the way up, the sphere at its centre.
    const SVN_OBJ_VERTEX& apex = s.obstacles100.vertices[0];
    const float towerPoint[3] = {apex.x, apex.y * 0.4f, apex.z};
    const SVN_OBJ_VERTEX& top = s.trafficSpheres.vertices[0];
    const float sphereCentre[3] = {top.x, top.y - kSvnSphereRadius, top.z};
    int x, y;
    svntest::ProjectScenePoint(s, towerPoint, &x, &y);
    const grl2test::Rgb tower = f.At(x, y);
    EXPECT_GT(tower[0], 100) << x << "," << y << " " << tower[1] << " " << tower[2];
    EXPECT_LT(tower[1], 60) << x << "," << y;
    EXPECT_LT(tower[2], 60) << x << "," << y;
    svntest::ProjectScenePoint(s, sphereCentre, &x, &y);
    const grl2test::Rgb sphere = f.At(x, y);
    EXPECT_GT(sphere[0], 100) << x << "," << y << " " << sphere[1] << " " << sphere[2];
    EXPECT_GT(sphere[1], 100) << x << "," << y;
    EXPECT_LT(sphere[2], 60) << x << "," << y;
}

}  // namespace
