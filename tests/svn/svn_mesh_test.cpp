// The terrain mesh on generated grids: the lookup polygon, vertex and triangle
// counts from the lines, heights with and without fine detail, the cut lists,
// the flattening of airports, the normals, and positions far off the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/syslog.h"
#include "mapdata/mapqueue.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kMetres = 1.5 * 0.0010799136069114472;

class SvnMesh : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    SVN_MESH& mesh = G_svn.svn;

    void SetUp() override {
        InitSysLog();
        ResetFlightData();
        SVN_ResetBuild();
        G_mapQueue = MAP_QUEUE{};
    }
    void TearDown() override {
        G_mapQueue = MAP_QUEUE{};
        memset(G_terrainGrid, 0, sizeof G_terrainGrid);
        memset(G_terrainFine, 0, sizeof G_terrainFine);
        G_svnAirports = MAP_APT_LIST{};
        SVN_ResetBuild();
    }
    // A grid of one code and fine value with cell (1500, 1500) at the
    // position; the aircraft there, heading as given.
    static void Grid(double latDeg, double lonDeg, uint8_t code, uint8_t fine, float heading) {
        memset(G_terrainGrid, code, sizeof G_terrainGrid);
        memset(G_terrainFine, fine, sizeof G_terrainFine);
        G_mapQueue.refLat = static_cast<int32_t>(latDeg * 262144);
        G_mapQueue.refLon = static_cast<int32_t>(lonDeg * 262144);
        G_mapQueue.terrainValid = 1;
        G_FlightData.lat = G_mapQueue.refLat;
        G_FlightData.lon = G_mapQueue.refLon;
        G_FlightData.heading = heading;
    }
    void Build() {
        const float attitude[3] = {G_FlightData.roll, G_FlightData.pitch, G_FlightData.heading};
        SVN_buildMesh(&mesh, attitude);
    }
    // The cell of line i, column byte b.
    int Row(uint32_t i) const { return mesh.lookupBox.minRow + static_cast<int>(i); }
    int Col(uint32_t b) const { return mesh.lookupBox.minCol + static_cast<int>(b); }
    bool Covers(int row, int col) const {
        const int i = row - mesh.lookupBox.minRow;
        if (i < 0 || i >= static_cast<int>(mesh.numlookuplines)) return false;
        const SVN_LOOKUP_LINE& l = mesh.lookup[i];
        return l.count > 0 && col >= Col(l.start) && col <= Col(l.end);
    }
};

TEST_F(SvnMesh, HeadingNorthAtTheEquatorCoversTheWedgeAndTheCellsAroundTheAircraft) {
    Grid(0.0, 0.0, 60, 0, 0.0f);
    Build();
    EXPECT_NEAR(static_cast<int>(mesh.numlookuplines), 107, 2);
    EXPECT_NEAR(mesh.lookupBox.maxCol - mesh.lookupBox.minCol + 1, 130, 3);
    for (uint32_t i = 0; i < mesh.numlookuplines; ++i) EXPECT_GT(mesh.lookup[i].count, 0) << "line " << i;
    for (int r = 1498; r <= 1502; ++r)
        for (int c = 1498; c <= 1502; ++c) EXPECT_TRUE(Covers(r, c)) << r << "," << c;
    // Ahead is north: the far rows lie above the aircraft.
    EXPECT_LT(mesh.lookupBox.minRow, 1400);
    EXPECT_GE(mesh.lookupBox.maxRow, 1503);
    // The map's wedge points: apex at the aircraft, right east of left.
    EXPECT_EQ(mesh.wedgePoints[0][0], G_FlightData.lat);
    EXPECT_GT(mesh.wedgePoints[1][1], mesh.wedgePoints[2][1]);
    EXPECT_GT(mesh.wedgePoints[1][0], G_FlightData.lat);
}

TEST_F(SvnMesh, VertexAndTriangleCountsFollowFromTheLines) {
    for (float heading : {0.0f, 37.0f, 90.0f, 180.0f, 271.0f}) {
        Grid(44.2, -71.3, 80, 3, heading);
        Build();
        uint32_t vertices = 0, triangles = 0;
        for (uint32_t i = 0; i < mesh.numlookuplines; ++i) {
            vertices += mesh.lookup[i].count;
            if (i + 1 < mesh.numlookuplines) {
                const SVN_LOOKUP_LINE &p = mesh.lookup[i], &q = mesh.lookup[i + 1];
                const int from = std::max(p.start, q.start), to = std::min(p.end, q.end);
                if (to > from) triangles += 2 * static_cast<uint32_t>(to - from);
            }
        }
        EXPECT_EQ(mesh.numvertices, vertices) << heading;
        EXPECT_EQ(mesh.numtriangles, triangles) << heading;
        EXPECT_GT(mesh.numtriangles, 15000u) << heading;
    }
}

TEST_F(SvnMesh, FlatTerrainHasUpwardNormalsAndSixTrianglesAtInnerVertices) {
    Grid(44.2, -71.3, 80, 3, 30.0f);
    Build();
    int counts[7] = {};
    for (uint32_t k = 0; k < mesh.numvertices; ++k) {
        const SVN_VERTEX& v = mesh.vertices[k];
        ASSERT_LE(mesh.useCount[k], 6) << k;
        ++counts[mesh.useCount[k]];
        // A vertex of no triangle stays unlit.
        const float up = mesh.useCount[k] > 0 ? 1.0f : 0.0f;
        EXPECT_NEAR(v.nx, 0.0f, 1e-5);
        EXPECT_NEAR(v.ny, up, 1e-5);
        EXPECT_NEAR(v.nz, 0.0f, 1e-5);
        EXPECT_FLOAT_EQ(v.y, static_cast<float>((80 * 20 - 500 + 3) * 1.5f * 0.0010799136069114472));
    }
    uint32_t uses = 0;
    for (int n = 1; n <= 6; ++n) uses += static_cast<uint32_t>(n * counts[n]);
    EXPECT_EQ(uses, 3 * mesh.numtriangles);
    EXPECT_GT(counts[6], 8000);  // inner vertices
    EXPECT_GT(counts[1], 0);      // corners
    EXPECT_GT(counts[2], 0);
    EXPECT_LT(counts[0], 50);
}

TEST_F(SvnMesh, VertexHeightsFromTheCodeAndFineDetailAndCodeZeroAtSeaLevel) {
    Grid(44.2, -71.3, 0, 9, 0.0f);
    // A few cells with codes of their own.
    G_terrainGrid[1450][1500] = 100;
    G_terrainGrid[1460][1490] = 25;
    Build();
    int seen = 0;
    for (uint32_t i = 0, k = 0; i < mesh.numlookuplines; ++i)
        for (uint32_t j = 0; j < mesh.lookup[i].count; ++j, ++k) {
            const SVN_VERTEX& v = mesh.vertices[k];
            const int row = Row(i), col = Col(mesh.lookup[i].start) + static_cast<int>(j);
            ASSERT_EQ(v.z, static_cast<float>(row));
            ASSERT_FLOAT_EQ(v.x, static_cast<float>(col) * mesh.lonScale);
            EXPECT_EQ(v.u, static_cast<float>((col + 1) % 2));
            EXPECT_EQ(v.v, static_cast<float>(row % 2));
            const int code = G_terrainGrid[row][col];
            EXPECT_EQ(v.code, static_cast<float>(code));
            if (code == 0) {
                EXPECT_EQ(v.y, 0.0f);
            } else {
                ++seen;
                EXPECT_NEAR(v.y, (code * 20 - 500 + 9) * kMetres, 1e-6);
            }
        }
    EXPECT_EQ(seen, 2);
}

TEST_F(SvnMesh, LinesStartingOutsideTheFinePlaneTakeCoarseHeightsOnly) {
    // The aircraft at column 1230: the lines start west of column 1200.
    Grid(44.2, -71.3, 80, 7, 0.0f);
    G_FlightData.lon = G_mapQueue.refLon - static_cast<int32_t>(270.0 / 120.0 * 262144);
    Build();
    ASSERT_LT(mesh.lookupBox.minCol, 1200);
    ASSERT_GT(mesh.lookupBox.maxCol, 1200);
    for (uint32_t i = 0, k = 0; i < mesh.numlookuplines; ++i) {
        const bool outside = Col(mesh.lookup[i].start) < 1200 || Row(i) < 1200;
        for (uint32_t j = 0; j < mesh.lookup[i].count; ++j, ++k)
            ASSERT_NEAR(mesh.vertices[k].y, (80 * 20 - 500 + (outside ? 0 : 7)) * kMetres, 1e-6) << i << " " << j;
    }
}

TEST_F(SvnMesh, AListCutAt32768VerticesHasNoIndexAtOrAboveIt) {
    Grid(44.2, -71.3, 80, 0, 0.0f);
    GridBoxReset(&mesh.lookupBox);
    mesh.lookupBox.minRow = 1000;
    mesh.lookupBox.minCol = 1000;
    mesh.numlookuplines = 128;
    mesh.lonScale = 1.0f;
    for (uint32_t i = 0; i < 128; ++i) {
        SVN_LOOKUP_LINE& l = mesh.lookup[i];
        l.start = static_cast<uint16_t>(i % 3);
        l.end = static_cast<uint16_t>(l.start + 299);
        l.count = 300;
    }
    SVN_buildVerticesList(&mesh);
    EXPECT_EQ(mesh.numvertices, 32768u);
    SVN_buildTriangleList(&mesh);
    ASSERT_GT(mesh.numtriangles, 0u);
    for (uint32_t t = 0; t < mesh.numtriangles; ++t)
        for (uint16_t v : mesh.triangles[t].v) ASSERT_LT(v, 32768u);
    // The last full pair of lines ends before line 109 (32768 / 300).
    EXPECT_LT(mesh.numtriangles, 2u * 300u * 109u);
    EXPECT_NE(testsupport::LogText(root).find("WARNING: SVN_buildVerticesList too many vertices\n"), std::string::npos);
}

TEST_F(SvnMesh, LonScaleOfTheFiveDegreeBand) {
    const struct {
        double lat;
        double deg;
    } cases[] = {{-0.5, 0}, {-7.3, -5}, {7.3, 5}, {0.0, 0}, {44.2, 40}, {-44.2, -45}, {89.9, 85}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SVN_LonScale(static_cast<int32_t>(c.lat * 262144)),
                        cosf(static_cast<float>(c.deg) * 0.0174532925f))
            << c.lat;
}

TEST_F(SvnMesh, AirportFlatteningWritesTheCodeAndResidual) {
    const struct {
        int16_t feet;
        uint8_t code, residual;
    } cases[] = {{-20, 24, 13}, {5000, 101, 4}, {0, 25, 0}, {1000, 40, 4}};
    for (const auto& c : cases) {
        Grid(44.5, -71.5, 60, 0, 0.0f);
        // A box of one cell around the reference.
        const MAP_BBOX box{static_cast<int16_t>(-71.5 * 180), static_cast<int16_t>(44.5 * 180),
                           static_cast<int16_t>(-71.5 * 180 + 1), static_cast<int16_t>(44.5 * 180 + 1)};
        SVN_flattenAirport(&box, static_cast<float>(c.feet));
        EXPECT_EQ(G_terrainGrid[1500][1500], c.code) << c.feet;
        EXPECT_EQ(*TerrainFineCell(1500, 1500), c.residual) << c.feet;
        EXPECT_EQ(G_terrainGrid[1499][1499], c.code) << c.feet;  // one cell of margin
        EXPECT_EQ(G_terrainGrid[1400][1500], 60) << c.feet;
    }
}

TEST_F(SvnMesh, AirportFlatteningAtTheGridBorderIsClamped) {
    Grid(44.5, -71.5, 60, 0, 0.0f);
    // Twenty degrees north-west of the reference: rows and columns below 0.
    const MAP_BBOX box{static_cast<int16_t>(-91.5 * 180), static_cast<int16_t>(64.5 * 180),
                       static_cast<int16_t>(-71.5 * 180 - 1400), static_cast<int16_t>(64.5 * 180 + 10)};
    SVN_flattenAirport(&box, 5000.0f);
    EXPECT_EQ(G_terrainGrid[0][0], 101);
    EXPECT_EQ(G_terrainGrid[1][1], 60);
    EXPECT_EQ(*TerrainFineCell(1200, 1200), 0);  // the fine plane is not reached
}

TEST_F(SvnMesh, FlattenAirportsWalksTheAirportsAhead) {
    Grid(44.5, -71.5, 60, 0, 0.0f);
    G_svnAirports.count = 2;
    for (int i = 0; i < 3; ++i) {
        MAP_ITEM& item = G_svnAirports.items[i];
        item.itemKind = 1;
        item.airportLoaded = 1;
        item.airport.elevation = 5000;
        const int16_t lon = static_cast<int16_t>(-71.5 * 180 + 10 * i), lat = static_cast<int16_t>(44.5 * 180);
        item.airport.box = MAP_BBOX{lon, lat, lon, lat};
    }
    G_svnAirports.items[1].airportLoaded = 0;
    SVN_flattenAirports();
    EXPECT_EQ(G_terrainGrid[1500][1500], 101);
    EXPECT_EQ(G_terrainGrid[1500][1500 + 2 * 10 * 120 / 180], 60);  // not loaded
    EXPECT_EQ(G_terrainGrid[1500][1500 + 4 * 10 * 120 / 180 / 2], 60);  // beyond the count
}

TEST_F(SvnMesh, PositionsFarOffTheGridReadNoData) {
    const int32_t positions[][2] = {{INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, {0, 0}, {-23592960, 47185920}};
    for (const auto& p : positions) {
        Grid(44.2, -71.3, 80, 5, 45.0f);
        G_FlightData.lat = p[0];
        G_FlightData.lon = p[1];
        Build();
        for (uint32_t k = 0; k < mesh.numvertices; ++k) {
            ASSERT_EQ(mesh.vertices[k].code, 0.0f);
            ASSERT_EQ(mesh.vertices[k].y, 0.0f);
        }
        for (uint32_t t = 0; t < mesh.numtriangles; ++t)
            for (uint16_t v : mesh.triangles[t].v) ASSERT_LT(v, mesh.numvertices);
    }
}

// An aircraft more than 273 degrees of longitude from the grid's reference
// sits at the last cell column: the cells around it stay there and do not
// wrap round to the other end of the cell range.
TEST_F(SvnMesh, AnEyeAtTheEdgeOfTheCellRangeKeepsItsNeighbours) {
    Grid(45.0, -170.0, 60, 0, 90.0f);
    G_FlightData.lon = static_cast<int32_t>(170.0 * 262144);
    Build();
    uint32_t cells = 0;
    for (uint32_t i = 0; i < mesh.numlookuplines; ++i) cells += mesh.lookup[i].count;
    // Pinned at one column, no line holds more than the five cells around
    // the aircraft (the wrapped walk marked some 25 a line here).
    EXPECT_GT(mesh.numlookuplines, 0u);
    EXPECT_LE(cells, 5 * mesh.numlookuplines);
    EXPECT_EQ(mesh.lookupBox.maxCol, 32767);
}

TEST_F(SvnMesh, ATriangleIndexOutOfRangeIsSkippedAndTheOthersStillCount) {
    mesh.numvertices = 4;
    mesh.lonScale = 1.0f;
    const float pos[4][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        mesh.vertices[k] = SVN_VERTEX{};
        mesh.vertices[k].x = pos[k][0], mesh.vertices[k].y = pos[k][1], mesh.vertices[k].z = pos[k][2];
    }
    mesh.numtriangles = 3;
    mesh.triangles[0] = SVN_TRIANGLE{{0, 1, 2}};
    mesh.triangles[1] = SVN_TRIANGLE{{2, 40000, 3}};
    mesh.triangles[2] = SVN_TRIANGLE{{2, 1, 3}};
    SVN_buildFaceNormals(&mesh);
    SVN_buildSurfaceNormals(&mesh);
    SVN_normalizeVertexNormals(&mesh);
    EXPECT_EQ(mesh.useCount[0], 1);
    EXPECT_EQ(mesh.useCount[2], 2);
    EXPECT_EQ(mesh.useCount[3], 1);
    EXPECT_NEAR(mesh.vertices[3].ny, 1.0f, 1e-6);
    EXPECT_NE(testsupport::LogText(root).find("WARNING: SVN_buildSurfaceNormals triangle index out-of-range\n"),
              std::string::npos);
}

// The diagnostic prints and dumps: one line per element on standard output.
TEST_F(SvnMesh, PrintsAndDumpsWriteOneLinePerElement) {
    mesh.numvertices = 2;
    mesh.vertices[0] = SVN_VERTEX{1.5f, 0.25f, -2.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 7.0f};
    mesh.vertices[1] = SVN_VERTEX{-3.0f, 0.0f, 4.0f, 0.6f, 0.8f, 0.0f, 1.0f, 0.0f, 0.0f};
    mesh.useCount[0] = 6;
    mesh.useCount[1] = 1;
    mesh.numtriangles = 2;
    mesh.triangles[0] = SVN_TRIANGLE{{0, 1, 2}};
    mesh.triangles[1] = SVN_TRIANGLE{{65535, 3, 1}};
    mesh.faceNormals[0][0] = 0.0f, mesh.faceNormals[0][1] = 1.0f, mesh.faceNormals[0][2] = 0.0f;
    mesh.faceNormals[1][0] = -0.5f, mesh.faceNormals[1][1] = 0.5f, mesh.faceNormals[1][2] = 0.125f;
    const GRID_BOX box{-3, 12, 250, 1500};
    const int16_t cell[2] = {-7, 2999};
    struct Case {
        const char* what;
        void (*print)(const SVN_MESH*, const GRID_BOX*, const int16_t*);
        const char* text;
    };
    for (const Case& c : {
             Case{"box", [](const SVN_MESH*, const GRID_BOX* b, const int16_t*) { GridBoxPrint(b); },
                  "(-3,12,250,1500)\n"},
             Case{"cell", [](const SVN_MESH*, const GRID_BOX*, const int16_t* k) { GridCellPrint(k); },
                  "(-7,2999)\n"},
             Case{"face normals", [](const SVN_MESH* m, const GRID_BOX*, const int16_t*) { SVN_DumpFaceNormals(m); },
                  "     0 - (0.000000,1.000000,0.000000)\n     1 - (-0.500000,0.500000,0.125000)\n"},
             Case{"triangles", [](const SVN_MESH* m, const GRID_BOX*, const int16_t*) { SVN_DumpTriangles(m); },
                  "     0 - (0,1,2)\n     1 - (65535,3,1)\n"},
             Case{"vertices", [](const SVN_MESH* m, const GRID_BOX*, const int16_t*) { SVN_DumpVertices(m); },
                  "     0 (6) - (1.500000,0.250000,-2.000000)(0.000000,1.000000,0.000000)\n"
                  "     1 (1) - (-3.000000,0.000000,4.000000)(0.600000,0.800000,0.000000)\n"},
         }) {
        ::testing::internal::CaptureStdout();
        c.print(&mesh, &box, cell);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.text) << c.what;
    }
    // An empty mesh prints nothing; counts beyond the arrays stop at their ends.
    mesh.numvertices = 0;
    mesh.numtriangles = 0;
    ::testing::internal::CaptureStdout();
    SVN_DumpFaceNormals(&mesh);
    SVN_DumpTriangles(&mesh);
    SVN_DumpVertices(&mesh);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    mesh.numtriangles = kSvnMaxTriangles + 5;
    ::testing::internal::CaptureStdout();
    SVN_DumpTriangles(&mesh);
    const std::string all = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), static_cast<long>(kSvnMaxTriangles));
}

}  // namespace
