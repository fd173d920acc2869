// The load queue and the terrain grid: the ring, the schedules of a new
// 5-degree block, tile loads from the terrain file (missing, corrupt, too
// long), grid moves; the square cache's reloads and the vector reader's
// bounds; and the SRTM tiles converted, loaded through the queue and queried.
#include <gtest/gtest.h>

#include <cmath>

#include "mapdata/mapcache.h"
#include "mapdata/mapqueue.h"
#include "map/map_view_writers.h"
#include "svn/svn_state.h"
#include "tests/map/mapdb_fixture.h"

namespace {

int32_t Fix(double degrees) { return static_cast<int32_t>(std::lround(degrees * 262144.0)); }

class MapQueueTest : public MapDbTest {
protected:
    // The small database with the given terrain and vector files, started.
    void Start(const std::vector<uint8_t>& terrain, const std::vector<mapdb::VectorSquare>& vectors = {}) {
        mapdb::Stats st;
        const std::vector<uint8_t> map = mapdb::WriteMap(SmallInput(), &st);
        Install(map);
        const MAP_HEADER h = mapdb::ReadHeader(map);
        ASSERT_TRUE(mapdb::SaveFile(MapDir() + "/QX2TERUS.QXM", terrain));
        ASSERT_TRUE(mapdb::SaveFile(MapDir() + "/QX2VECUS.QXM",
                                    mapdb::WriteVector(h.latMin, h.latMax, h.lonMin, h.lonMax, vectors)));
        MapInit();
        ASSERT_EQ(G_terrainFileState, 0);
    }
    static void RunQueue() {
        for (int i = 0; i < 200 && MapQueueCount() > 0; ++i) MapQueueRun();
    }
    static void Populate(double lat, double lon) {
        const int32_t p[2] = {Fix(lat), Fix(lon)};
        MapPopulateCache(p, &G_mapHeader, G_mapCache, G_mapVector5Deg);
    }
    // The pending operation codes.
    static std::vector<int32_t> Pending() {
        std::vector<int32_t> codes;
        for (int32_t i = G_mapQueue.readIndex; i != G_mapQueue.writeIndex; i = (i + 1) % kMapQueueSize)
            codes.push_back(G_mapQueue.ops[i].op);
        return codes;
    }
    static std::string Srtm(const char* name) { return testsupport::TestDataDir() + "/terrain/" + name; }
    static bool HaveSrtm(const char* name) { return testsupport::Exists(Srtm(name)); }
};

TEST_F(MapQueueTest, RingHoldsNinetyNineAndDropsTheNext) {
    for (int i = 0; i < 99; ++i) ASSERT_NE(MapQueueOp(kMapOpNone, 0), nullptr) << i;
    EXPECT_EQ(MapQueueWxMarks(), nullptr);
    EXPECT_EQ(MapQueueCount(), 99);
    EXPECT_EQ(Count(Log(), "Map Stack: Stack FULL!"), 1u);
    MapQueueRun();
    EXPECT_NE(MapQueueTerrainOff(), nullptr);
    // Arguments of the single-argument form and an unknown code.
    ResetMapState();
    EXPECT_EQ(MapQueueOp(kMapOpMoveNorth, 3)->tileCol, 3);
    EXPECT_EQ(MapQueueOp(kMapOpMoveWest, 4)->tileRow, 4);
    MapQueueOp(5, 0);
    RunQueue();
    EXPECT_EQ(Count(Log(), "Map Queue: Unknown Map Operation - 5"), 1u);
}

TEST_F(MapQueueTest, SchedulesOfABlockChange) {
    // First call (or a jump of 10 degrees): the full schedule, two already run.
    MapQueueScheduleTerrain(-70, 40, 0, 0, true);
    const std::vector<int32_t> full = Pending();
    std::vector<int32_t> want(8, kMapOpLoadTile);  // (2,2) and the 10 have run
    want.push_back(kMapOpSetCenter);
    want.insert(want.end(), 16, kMapOpLoadTile);
    want.push_back(kMapOpWxMarks);
    want.push_back(kMapOpNone);
    EXPECT_EQ(full, want);
    EXPECT_EQ(G_mapQueue.ops[G_mapQueue.readIndex].tileCol, 1);
    EXPECT_EQ(G_mapQueue.ops[G_mapQueue.readIndex].tileRow, 2);
    EXPECT_EQ(G_mapQueue.ops[G_mapQueue.readIndex].lonDeg, -75);  // east edge lon5 + 5 (c - 2)
    EXPECT_EQ(G_mapQueue.ops[G_mapQueue.readIndex].latDeg, 40);
    RunQueue();
    EXPECT_EQ(G_mapQueue.terrainValid, 1);
    EXPECT_EQ(G_mapQueue.refLat, Fix(42.5));
    EXPECT_EQ(G_mapQueue.refLon, Fix(-72.5));

    struct Case {
        int32_t lon5, lat5;
        int32_t move;
        int32_t firstTile[2];  // column, row of the first pending load
    } cases[] = {
            {-65, 40, kMapOpMoveWest, {3, 1}},   // 5 degrees east
            {-75, 40, kMapOpMoveEast, {1, 1}},   // 5 west
            {-70, 45, kMapOpMoveSouth, {1, 1}},  // 5 north
            {-70, 35, kMapOpMoveNorth, {1, 3}},  // 5 south
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lon5 * 100 + c.lat5);
        ResetMapQueueState();
        // A marker in the tile that a move shifts into the centre.
        const int32_t from = c.move == kMapOpMoveWest ? 1800 : c.move == kMapOpMoveEast ? 600 : 1200;
        const int32_t fromRow = c.move == kMapOpMoveNorth ? 1800 : c.move == kMapOpMoveSouth ? 600 : 1200;
        G_terrainGrid[fromRow][from] = 77;
        // The fine plane (rows and columns 1200..2999) moves alike.
        const bool back = c.move == kMapOpMoveEast || c.move == kMapOpMoveSouth;
        const bool rows = c.move == kMapOpMoveNorth || c.move == kMapOpMoveSouth;
        const int32_t fineFrom[2] = {back ? 1200 : rows ? 1800 : 1200, back ? 1200 : rows ? 1200 : 1800};
        const int32_t fineTo[2] = {back && rows ? 1800 : 1200, back && !rows ? 1800 : 1200};
        *TerrainFineCell(fineFrom[0], fineFrom[1]) = 9;
        G_mapQueue.terrainValid = 1;
        MapQueueScheduleTerrain(c.lon5, c.lat5, -70, 40, false);
        // Run: 10 and the move; pending: three loads, 9, five loads.
        std::vector<int32_t> rest(3, kMapOpLoadTile);
        rest.push_back(kMapOpSetCenter);
        rest.insert(rest.end(), 5, kMapOpLoadTile);
        EXPECT_EQ(Pending(), rest);
        EXPECT_EQ(G_mapQueue.terrainValid, 0);
        EXPECT_EQ(G_terrainGrid[1200][1200], 77);
        EXPECT_EQ(*TerrainFineCell(fineTo[0], fineTo[1]), 9);
        *TerrainFineCell(fineFrom[0], fineFrom[1]) = *TerrainFineCell(fineTo[0], fineTo[1]) = 0;
        EXPECT_EQ(G_mapView.texChanged, 1);
        const MAP_QUEUE_OP& op = G_mapQueue.ops[G_mapQueue.readIndex];
        EXPECT_EQ(op.tileCol, c.firstTile[0]);
        EXPECT_EQ(op.tileRow, c.firstTile[1]);
    }
}

TEST_F(MapQueueTest, CacheReloadsFollowTheSquareAndTheBlock) {
    Start(mapdb::WriteTerrain());
    EXPECT_EQ(Count(Log(), "INFO: MapLoad5DegVector() #1"), 1u);
    EXPECT_EQ(Count(Log(), "INFO: MapLoadVector() #1"), 1u);
    struct Case {
        double lat, lon;
        int coarse, squares;  // counts of the two lines afterwards
    } cases[] = {
            {44.5, -71.9, 1, 1},  // same square (-71 truncated)
            {44.5, -72.1, 1, 2},  // new square
            {44.9, -72.1, 1, 2},
            {45.1, -72.1, 2, 3},  // lat5 40 -> 45: coarse blocks and a new square
            {45.1, -122.1, 3, 4}, {45.1, -122.9, 3, 4}, {45.1, -123.1, 3, 5},  // lon5 stays -120
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lon);
        Populate(c.lat, c.lon);
        const std::string log = Log();
        EXPECT_EQ(Count(log, "INFO: MapLoad5DegVector() #"), static_cast<size_t>(c.coarse));
        EXPECT_EQ(Count(log, "INFO: MapLoadVector() #"), static_cast<size_t>(c.squares));
    }
    EXPECT_EQ(G_mapView.squareLon, -123);
    EXPECT_EQ(G_mapView.blockLon, -120);
    // The records of slot (i, j) come from square lonDeg - 3 + i.
    Populate(44.5, -71.5);
    EXPECT_EQ(G_mapCache[5 * 2 + 2].lonKey, -71);
    EXPECT_EQ(G_mapCache[5 * 2 + 2].latKey, 44);
}

TEST_F(MapQueueTest, VectorCountsAgainstTheirBoundsAndTheFile) {
    mapdb::VectorSquare ok, tooMany;
    ok.lon = -72;
    ok.lat = 44;
    ok.coarse.resize(3999);
    ok.coarsePoints.resize(60999);
    ok.fine.resize(2);
    ok.fine[0].flags = 1;
    ok.fine[0].box = MAP_BBOX{-12960, 7920, -12900, 8000};
    ok.fine[1].flags = 0x8000;  // negative: not in the box
    ok.fine[1].box = MAP_BBOX{-20000, 0, 20000, 9000};
    ok.finePoints.resize(10);
    tooMany = ok;
    tooMany.lat = 43;
    tooMany.coarse.resize(4000);
    Start(mapdb::WriteTerrain(), {ok, tooMany});
    ResetMapCacheState();  // the start-up's vsoob lines used up the few vle lines
    static VECTOR_BLOCK block;
    MapLoadVectorSquare(-72, 44, 0, &G_mapHeader, &block, 1);
    EXPECT_EQ(block.numContours, 3999u);
    EXPECT_EQ(block.numPoints, 60999u);
    EXPECT_EQ(MapCheckVector(&block, 1), 1);
    MapLoadVectorSquare(-72, 44, 0, &G_mapHeader, &block, 2);
    EXPECT_EQ(block.numContours, 2u);
    EXPECT_EQ(block.numPoints, 10u);
    MAP_BBOX box{};
    MapVectorBox(&box, &block);
    EXPECT_EQ(box.lonMin, -12960);
    EXPECT_EQ(box.latMax, 8000);
    EXPECT_EQ(MapCheckVector(&block, 2), 1);
    block.numPoints = 25001;
    EXPECT_EQ(MapCheckVector(&block, 2), 0);
    EXPECT_EQ(block.numContours, 0u);
    EXPECT_EQ(Count(Log(), "MAP IO: nopbboa np=25001"), 1u);

    MapLoadVectorSquare(-72, 43, 0, &G_mapHeader, &block, 1);
    EXPECT_EQ(block.numContours, 0u);
    EXPECT_EQ(Count(Log(), "MAP IO: vle (-72,43)"), 1u);
    MapLoadVectorSquare(-150, 43, 0, &G_mapHeader, &block, 2);
    EXPECT_EQ(Count(Log(), "MAP IO: vsoob (-150,43)"), 1u);

    // Counts that reach past the end of the file: refused as too long.
    std::filesystem::resize_file(MapDir() + "/QX2VECUS.QXM", 20000);
    MapLoadVectorSquare(-72, 44, 0, &G_mapHeader, &block, 2);
    EXPECT_EQ(block.numContours, 0u);
    EXPECT_EQ(Count(Log(), "MAP IO: vle (-72,44)"), 1u);
}

TEST_F(MapQueueTest, TileLoadsMissingCorruptAndTooLong) {
    // Tile (2,2) of the block 40..45 N, 75..70 W: a good one; 35..40: corrupt;
    // 45..50: a length beyond one tile; 40..45 by 80..75: none.
    std::vector<uint8_t> plain(720000, 0);
    for (size_t i = 0; i < 360000; ++i) plain[i] = static_cast<uint8_t>(30 + i % 7);
    std::vector<mapdb::TerrainBlock> blocks = {{40, -70, mapdb::CompressTile(plain)},
                                               {35, -70, std::vector<uint8_t>(5000, 0xE0)},
                                               {45, -70, mapdb::CompressTile(plain)}};
    std::vector<uint8_t> file = mapdb::WriteTerrain(blocks);
    const uint32_t huge = 720001;
    Patch(&file, static_cast<size_t>(mapdb::TerrainEntryOffset(45, -70)) + 4, huge);
    file.resize(file.size() + 720001, 0);
    Start(file);
    RunQueue();
    EXPECT_EQ(G_mapQueue.terrainValid, 1);
    EXPECT_EQ(G_terrainGrid[1200][1200], 30);
    EXPECT_EQ(G_terrainGrid[1200][1201], 31);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "ERROR: MAP Terrain Decompress --"), 1u);
    EXPECT_EQ(Count(log, "ERROR: MAP Terrain tile length 720001"), 1u);

    // Each bad tile reads as no terrain, whatever the grid held before.
    struct Case {
        int32_t column, row, lon, lat;
    } cases[] = {{2, 3, -70, 35}, {2, 1, -70, 45}, {1, 2, -75, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lat * 1000 + c.lon);
        for (int r = 0; r < 600; ++r) std::memset(&G_terrainGrid[600 * c.row + r][600 * c.column], 0xAA, 600);
        MapQueueLoadTile(c.column, c.row, c.lon, c.lat);
        RunQueue();
        EXPECT_EQ(G_terrainGrid[600 * c.row][600 * c.column], 0);
        EXPECT_EQ(G_terrainGrid[600 * c.row + 599][600 * c.column + 599], 0);
    }
    // An index entry beyond the index.
    MapQueueLoadTile(2, 2, -70, -100);
    RunQueue();
    EXPECT_EQ(Count(Log(), "WARNING: TERRAIN LOAD invalid offset"), 1u);
    // Latitude 90 and longitude -180 use row and column 0.
    EXPECT_EQ(TerrainIndexOffset(90, -180), 64);
    EXPECT_EQ(TerrainIndexOffset(85, -175), 64);
    EXPECT_EQ(TerrainIndexOffset(40, -70), 64 + 8 * (72 * 9 + 21));
}

TEST_F(MapQueueTest, ElevationQueriesOnAHandMadeGrid) {
    G_mapQueue.refLat = Fix(42.5);
    G_mapQueue.refLon = Fix(-72.5);
    const int32_t node[2] = {Fix(42.5), Fix(-72.5)};
    EXPECT_EQ(TerrainElevation(node), -32768.0f);
    EXPECT_EQ(TerrainMaxElevation(node), -32768.0f);
    EXPECT_EQ(TerrainHeightAbove(node, 5000.0f), -1.0f);
    G_mapQueue.terrainValid = 1;
    G_terrainGrid[1500][1500] = 50;  // 500 m
    G_terrainGrid[1500][1501] = 60;  // 700 m
    G_terrainGrid[1501][1501] = 40;  // 300 m
    G_terrainGrid[1501][1500] = 0;   // no data: 0 m
    *TerrainFineCell(1500, 1500) = 3;
    EXPECT_FLOAT_EQ(TerrainElevation(node), 503 * 3.28084f);
    EXPECT_FLOAT_EQ(TerrainHeightAbove(node, 2000.0f), 2000.0f - 503 * 3.28084f);
    EXPECT_FLOAT_EQ(TerrainMaxElevation(node), 700 * 3.28084f);
    // Upper-right triangle (fr / fc <= 1): corners (0,0), (1,1), (0,1).
    const int32_t ur[2] = {Fix(42.5 - 0.25 / 120), Fix(-72.5 + 0.5 / 120)};
    EXPECT_NEAR(TerrainElevation(ur), (503 + 0.25 * (300 - 700) + 0.5 * (700 - 503)) * 3.28084, 1.0);
    // Lower-left (fr / fc > 1): corners (0,0), (1,1), (1,0).
    const int32_t ll[2] = {Fix(42.5 - 0.5 / 120), Fix(-72.5 + 0.25 / 120)};
    EXPECT_NEAR(TerrainElevation(ll), (503 + 0.5 * (0 - 503) + 0.25 * (300 - 0)) * 3.28084, 1.0);
    TERRAIN_CELL cell;
    TerrainGetCell(ll, &cell);
    EXPECT_EQ(cell.corner[2][0], 1501);
    EXPECT_EQ(cell.corner[2][1], 1500);
    // North of the grid: a cleared record, 0 ft.
    const int32_t north[2] = {Fix(56.0), Fix(-72.5)};
    EXPECT_EQ(TerrainElevation(north), 0.0f);
    EXPECT_EQ(TerrainGetCell(north, &cell), 0);
    EXPECT_EQ(cell.corner[1][0], 0);
}

TEST_F(MapQueueTest, WhiteMountainsTileThroughTheQueue) {
    if (!HaveSrtm("N44W072.hgt")) GTEST_SKIP() << "no N44W072.hgt in the test data";
    mapdb::HgtTile hgt;
    ASSERT_TRUE(mapdb::ReadHgt(Srtm("N44W072.hgt"), &hgt));
    EXPECT_EQ(hgt.lat, 44);
    EXPECT_EQ(hgt.lon, -72);
    const std::vector<mapdb::TerrainBlock> blocks = mapdb::TerrainBlocks({hgt});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].south, 40);
    EXPECT_EQ(blocks[0].east, -70);
    Start(mapdb::WriteTerrain(blocks));  // at 44.5 N 71.5 W
    RunQueue();
    ASSERT_EQ(G_mapQueue.terrainValid, 1);
    struct Point {
        double lat, lon;
        double metres;
    } points[] = {{45, -72, 415}, {45, -71, 456}, {44, -72, 341}, {44, -71, 139}, {44.5, -71.5, 315}};
    for (const Point& p : points) {
        const int32_t pos[2] = {Fix(p.lat), Fix(p.lon)};
        EXPECT_NEAR(TerrainElevation(pos), p.metres * 3.28084, 0.01) << p.lat << " " << p.lon;
    }
    // Every node of the SRTM tile: code x 20 - 500 + fine = its sample.
    int mismatches = 0;
    for (int i = 0; i <= 120; ++i) {
        for (int j = 0; j <= 120; ++j) {
            const int32_t row = 1200 + i, col = 1560 + j;
            const int32_t h = hgt.heights[static_cast<size_t>(10 * i) * 1201 + 10 * j];
            const uint8_t code = G_terrainGrid[row][col];
            const float m = code == 0 ? 0.0f : code * 20.0f - 500.0f + TerrainFineAt(row, col);
            if (m != static_cast<float>(h)) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // An inner point on its triangle's plane (upper right: fr 0.3, fc 0.6).
    const auto z = [&](int i, int j) { return hgt.heights[static_cast<size_t>(10 * i) * 1201 + 10 * j]; };
    const int i = 37, j = 81;
    const int32_t inner[2] = {Fix(45 - (i + 0.3) / 120), Fix(-72 + (j + 0.6) / 120)};
    const double plane = z(i, j) + 0.3 * (z(i + 1, j + 1) - z(i, j + 1)) + 0.6 * (z(i, j + 1) - z(i, j));
    EXPECT_NEAR(TerrainElevation(inner), plane * 3.28084, 0.2);
    // The 1908 m summit stands in the maximum of its cell.
    const int32_t summit[2] = {Fix(44.270833), Fix(-71.303333)};
    EXPECT_GT(TerrainMaxElevation(summit), 1800 * 3.28084);
}

TEST_F(MapQueueTest, HawaiiSeaAndCoast) {
    if (!HaveSrtm("N19W155v2.3a.hgt.zip")) GTEST_SKIP() << "no N19W155v2.3a.hgt.zip in the test data";
    mapdb::HgtTile hgt;
    ASSERT_TRUE(mapdb::ReadHgt(Srtm("N19W155v2.3a.hgt.zip"), &hgt));
    EXPECT_EQ(hgt.lat, 19);
    EXPECT_EQ(hgt.lon, -155);
    G_NVRam.lastLatitude = 19.5f;
    G_NVRam.lastLongitude = -154.5f;
    Start(mapdb::WriteTerrain(mapdb::TerrainBlocks({hgt})));
    RunQueue();
    ASSERT_EQ(G_mapQueue.terrainValid, 1);
    const int32_t sea[2] = {Fix(19.9), Fix(-154.05)};
    EXPECT_EQ(TerrainElevation(sea), 0.0f);
    const int32_t coast[2] = {Fix(19.425), Fix(-154.991667)};
    EXPECT_NEAR(TerrainElevation(coast), 506 * 3.28084, 3.28084);
}

}  // namespace
