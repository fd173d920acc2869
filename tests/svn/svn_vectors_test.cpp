// Vector areas in the scene: crafted areas written with the database writer,
// read back through the vector file into the square cache, and laid into the
// scene over a mesh frame near 44.5 N 71.5 W looking north.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mapdata/mapcache.h"
#include "mapdata/mapqueue.h"
#include "map/map_view_writers.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"
#include "tests/map/mapdb_fixture.h"

namespace {

constexpr double kLat = 44.5, kLon = -71.5;

int32_t Fix(double deg) { return static_cast<int32_t>(std::lround(deg * 262144.0)); }

// A triangle-list entry: three indices in the room of a point.
MAP_POINT Tri(uint16_t i, uint16_t j, uint16_t k) {
    MAP_POINT p{};
    const uint16_t idx[4] = {i, j, k, 0};
    memcpy(&p, idx, sizeof p);
    return p;
}

// One contour of a crafted area: its flags, points (degrees) or entries.
struct Contour {
    uint16_t flags;
    std::vector<MAP_POINT> points;
};
MAP_POINT P(double lat, double lon) { return MAP_POINT{Fix(lat), Fix(lon)}; }

class SvnVectors : public MapDbTest {
protected:
    SVN_STATE& s = G_svn;
    void SetUp() override {
        MapDbTest::SetUp();
        SVN_ResetBuild();
        memset(G_mapCache, 0, sizeof G_mapCache);
        memset(G_mapVector5Deg, 0, sizeof G_mapVector5Deg);
        SVN_MESH& m = s.svn;
        m.originLat = Fix(kLat);
        m.originLon = Fix(kLon);
        m.originCol = m.originRow = 1500.0f;
        m.lonScale = static_cast<float>(std::cos(kLat * M_PI / 180.0));
        const int32_t apex[2] = {m.originLat, m.originLon};
        SVN_WedgeBuild(&m.viewWedge, apex, 40.0f, 0.0f, 73.3333f);
        Terrain();
    }
    // 100 m everywhere, lower at the given cells.
    std::vector<std::pair<MAP_POINT, uint8_t>> lows;
    void Terrain() {
        G_mapQueue.refLat = s.svn.originLat;
        G_mapQueue.refLon = s.svn.originLon;
        memset(G_terrainGrid, 30, sizeof G_terrainGrid);
        for (const auto& [p, code] : lows) {
            const int32_t pos[2] = {p.lat, p.lon};
            G_terrainGrid[SvnNearest(TerrainLatToRow(pos))][SvnNearest(TerrainLonToCol(pos))] = code;
        }
    }
    void TearDown() override {
        memset(G_terrainGrid, 0, sizeof G_terrainGrid);
        memset(G_mapCache, 0, sizeof G_mapCache);
        SVN_ResetBuild();
        MapDbTest::TearDown();
    }
    // Writes the contours as the fine data of square (-72, 44), loads it into
    // cache slot 12 with its box, and builds the areas.
    void Build(const std::vector<Contour>& contours) {
        mapdb::VectorSquare sq;
        sq.lon = -72;
        sq.lat = 44;
        for (const Contour& c : contours) {
            MAP_CONTOUR rec{};
            rec.flags = c.flags;
            rec.numPoints = static_cast<uint16_t>(c.points.size());
            if (!(c.flags & 0x8000) && !c.points.empty()) {
                MapBoxFromPoints(&rec.box, &c.points[0], &c.points[0]);
                for (const MAP_POINT& p : c.points) MapBoxAddPoint(&rec.box, &p);
            }
            sq.fine.push_back(rec);
            sq.finePoints.insert(sq.finePoints.end(), c.points.begin(), c.points.end());
        }
        mapdb::Stats st;
        const std::vector<uint8_t> map = mapdb::WriteMap(SmallInput(), &st);
        Install(map);
        const MAP_HEADER h = mapdb::ReadHeader(map);
        ASSERT_TRUE(mapdb::SaveFile(MapDir() + "/QX2VECUS.QXM",
                                    mapdb::WriteVector(h.latMin, h.latMax, h.lonMin, h.lonMax, {sq})));
        MapInit();
        Terrain();
        memset(G_mapCache, 0, sizeof G_mapCache);  // only the slot below holds data
        memset(G_mapVector5Deg, 0, sizeof G_mapVector5Deg);
        MAP_SQUARE& slot = G_mapCache[12];
        MapLoadVectorSquare(-72, 44, 12, &G_mapHeader, &slot.vector, 2);
        ASSERT_EQ(slot.vector.numContours, contours.size());
        MapVectorBox(&slot.vectorBox, &slot.vector);
        SVN_buildVectors(&s.svn);
    }
};

// A square area 1.2 by 2.4 cells north of the aircraft, two triangles.
std::vector<MAP_POINT> Square(double lat) {
    return {P(lat, -71.51), P(lat, -71.49), P(lat + 0.02, -71.49), P(lat + 0.02, -71.51)};
}

TEST_F(SvnVectors, AreasOfCraftedSets) {
    const auto sq = Square(44.6);
    // Two thin triangles 12 cells wide: corners 1 and 2 of the outline, then
    // continuation points 3 (index 4) and 4 (index 5) that lie beyond it.
    const std::vector<MAP_POINT> thin = {P(44.7, -71.55), P(44.7, -71.45), P(44.71, -71.5)};
    const std::vector<MAP_POINT> more = {P(44.705, -71.6), P(44.71, -71.45), P(44.71, -71.55)};
    const struct {
        const char* what;
        std::vector<Contour> contours;
        uint32_t verts;
    } cases[] = {
        {"outline and its triangles", {{4, sq}, {0x8000, {Tri(0, 1, 2), Tri(0, 2, 3)}}}, 6},
        {"repeated and out-of-range indices", {{4, sq}, {0x8000, {Tri(0, 0, 1), Tri(0, 1, 4), Tri(1, 2, 3)}}}, 3},
        {"continuation: one corner beyond the outline", {{4, thin}, {8, more}, {0x8000, {Tri(0, 1, 4)}}}, 3},
        {"continuation: two corners beyond the outline", {{4, thin}, {8, more}, {0x8000, {Tri(0, 4, 5)}}}, 0},
        {"neither bit after the outline consumes it", {{4, sq}, {4, sq}, {0x8000, {Tri(0, 1, 2)}}}, 0},
        {"outline at the end", {{0x8000, {Tri(0, 1, 2)}}, {4, sq}}, 0},
        {"area behind the aircraft", {{4, Square(44.3)}, {0x8000, {Tri(0, 1, 2)}}}, 0},
        {"triangle list alone", {{0x8000, {Tri(0, 1, 2)}}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.contours);
        EXPECT_EQ(s.numVectorVerts, c.verts);
        for (uint32_t v = 0; v < s.numVectorVerts; ++v) {
            EXPECT_NEAR(s.vectorVerts[v][1], 100.0 * 1.5 * kSvnMetresToScene, 1e-6);
            EXPECT_EQ(s.vectorVerts[v][4], 1.0f);
        }
    }
}

TEST_F(SvnVectors, TrianglesInOrderOfTheirUpwardNormalOnTheLowestTerrain) {
    const auto sq = Square(44.6);
    // The outline's north-east corner lies lower: 40 m.
    lows.push_back({P(44.62, -71.49), 27});
    Build({{4, sq}, {0x8000, {Tri(0, 1, 2), Tri(0, 3, 2)}}});
    ASSERT_EQ(s.numVectorVerts, 6u);
    for (int t = 0; t < 2; ++t) {
        float n[3];
        TriangleNormal(n, s.vectorVerts[3 * t], s.vectorVerts[3 * t + 1], s.vectorVerts[3 * t + 2]);
        EXPECT_GT(n[1], 0.0f) << t;
    }
    EXPECT_NEAR(s.vectorVerts[0][1], 40.0 * 1.5 * kSvnMetresToScene, 1e-6);
    // Vertex x, z in the scene frame: the corners of the area.
    const int32_t sw[2] = {Fix(44.6), Fix(-71.51)};
    bool found = false;
    for (uint32_t v = 0; v < 6; ++v)
        found |= std::fabs(s.vectorVerts[v][0] - SVN_SceneX(&s.svn, sw)) < 1e-4 &&
                 std::fabs(s.vectorVerts[v][2] - SVN_GridRow(&s.svn, sw)) < 1e-4;
    EXPECT_TRUE(found);
}

TEST_F(SvnVectors, CoarseBlocksAndSetsAgainstTheirRoom) {
    // A coarse block in slot 0 with a partly visible area: the triangle near
    // the aircraft is added, the one 6 cells behind it is not.
    MAP_VECTOR5& b = G_mapVector5Deg[0];
    const std::vector<MAP_POINT> pts = {P(44.6, -71.51), P(44.6, -71.49), P(44.62, -71.5),
                                        P(44.45, -71.51), P(44.45, -71.49), P(44.47, -71.5)};
    b.block.numPoints = 8;
    b.block.numContours = 2;
    for (size_t i = 0; i < pts.size(); ++i) b.block.points[i] = pts[i];
    b.block.points[6] = Tri(0, 1, 2);
    b.block.points[7] = Tri(3, 4, 5);
    b.block.contours[0] = MAP_CONTOUR{{}, 6, 4, {}};
    MapBoxFromPoints(&b.block.contours[0].box, &pts[0], &pts[3]);
    MapBoxAddPoint(&b.block.contours[0].box, &pts[2]);
    b.block.contours[1] = MAP_CONTOUR{{}, 2, 0x8000, {}};
    b.box = b.block.contours[0].box;
    SVN_buildVectors(&s.svn);
    EXPECT_EQ(s.numVectorVerts, 3u);
    // A list running past the points ends the walk.
    b.block.contours[1].numPoints = 3;
    SVN_buildVectors(&s.svn);
    EXPECT_EQ(s.numVectorVerts, 0u);
    // Counts beyond the set's limits: the block is emptied by the map's check.
    b.block.contours[1].numPoints = 2;
    b.block.numContours = 4001;
    SVN_buildVectors(&s.svn);
    EXPECT_EQ(s.numVectorVerts, 0u);
    EXPECT_EQ(b.block.numContours, 0u);
    // An area whose triangles would pass 9999 vertices is dropped whole.
    const MAP_POINT tris[2] = {Tri(0, 1, 2), Tri(0, 1, 2)};
    s.numVectorVerts = 9994;
    SVN_addVectorTriangles(&s.svn, pts.data(), 3, tris, 2, 3);
    EXPECT_EQ(s.numVectorVerts, 9994u);
    s.numVectorVerts = 9993;
    SVN_addVectorTriangles(&s.svn, pts.data(), 3, tris, 2, 3);
    EXPECT_EQ(s.numVectorVerts, 9999u);
}

}  // namespace
