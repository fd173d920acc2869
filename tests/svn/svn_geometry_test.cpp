// The scene's small routines: matrices, grid boxes and angles, vector
// rotations, the view wedge, the lookup-line rasteriser with its polygons,
// the rebuild test and flags, the fine terrain plane and the state dump; and
// what bad numbers from another display do to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <unistd.h>

#include "core/syslog.h"
#include "mapdata/mapqueue.h"
#include "platform/paths.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"
#include "tests/support/test_support.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Positions are fixed point with 2^18 units to the degree: 10 degrees is 2621440, and 180 degrees
// is 47185920, well inside an int32. The cast truncates towards zero.
int32_t Units(double deg) { return static_cast<int32_t>(deg * 262144.0); }

// A mesh frame anchored at a position, its origin cell (1500, 1500).
void Anchor(SVN_MESH* m, double lat, double lon) {
    m->originLat = Units(lat);
    m->originLon = Units(lon);
    m->originCol = 1500.0f;
    m->originRow = 1500.0f;
    // A degree of longitude shrinks with the cosine of the latitude, so the scale is 1 at the
    // equator and 0.5 at 60 degrees. The column widths expected further down depend on it.
    m->lonScale = static_cast<float>(cos(lat * M_PI / 180.0));
}

void ClearLines(SVN_MESH* m) {
    memset(m->lookup, 0, sizeof m->lookup);
    // Zeroing alone is not enough: column 0 is a valid start, so a line without marks needs the
    // sentinel to be told from one that starts at the box's left edge.
    for (SVN_LOOKUP_LINE& l : m->lookup) l.start = kSvnLookupEmptyStart;
    m->numlookuplines = 0;
}

// ---- matrices ----------------------------------------------------------------------

TEST(SvnMatrix, PerspectiveFrustumRotateAndTranslate) {
    float m[16];
    Mat4Identity(m);
    Mat4Perspective(m, 90.0f, 1.0f, 1.0f, 3.0f);  // h = tan(45) x 1 = 1
    // With near 1 and far 3, m[10] is -(3 + 1) / (3 - 1) = -2 and m[14] is -2 x 3 x 1 / (3 - 1) =
    // -3.
    EXPECT_NEAR(m[0], 1.0f, 1e-6);
    EXPECT_NEAR(m[5], 1.0f, 1e-6);
    EXPECT_NEAR(m[10], -2.0f, 1e-6);
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_NEAR(m[14], -3.0f, 1e-6);
    EXPECT_EQ(m[15], 0.0f);

    float unchanged[16], before[16];
    Mat4Identity(unchanged);
    // The translation makes the matrix differ from the identity, so a refused frustum that reset
    // the matrix, instead of leaving it alone, would show up in the memcmp.
    Mat4Translate(unchanged, 1, 2, 3);
    memcpy(before, unchanged, sizeof before);
    Mat4Frustum(unchanged, -1, 1, -1, 1, 0.0f, 10.0f);  // near 0
    Mat4Frustum(unchanged, 1, 1, -1, 1, 1.0f, 10.0f);   // no width
    Mat4Frustum(unchanged, -1, 1, -1, 1, kNaN, 10.0f);
    EXPECT_EQ(memcmp(unchanged, before, sizeof before), 0);

    float a[16], b[16];
    Mat4Identity(a);
    Mat4Identity(b);
    // The axis has length 2 here and length 1 in b. Equal results mean that the axis is normalised
    // before use.
    Mat4Rotate(a, 90.0f, 0, 0, 2);
    Mat4Rotate(b, 90.0f, 0, 0, 1);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-6) << i;
    EXPECT_NEAR(b[1], -1.0f, 1e-6);  // R[0] = (c, -s, 0, 0)
    Mat4Rotate(b, 30.0f, 0, 0, 0);   // no axis: unchanged
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-6) << i;

    // A translation lives in m[3]; the product keeps an alias of its operand.
    Mat4Identity(a);
    Mat4Scale(a, 2, 3, 4);
    Mat4Translate(a, 1, 1, 1);
    // Scaling first and translating after puts the offset through the scale: 1 x 2, 1 x 3 and 1 x
    // 4.
    EXPECT_EQ(a[12], 2.0f);
    EXPECT_EQ(a[13], 3.0f);
    EXPECT_EQ(a[14], 4.0f);
    Mat4Identity(b);
    b[12] = 5.0f;
    Mat4Multiply(a, a, b);
    // The operand order shows here. The first matrix's offset 2 passes through b, which adds 5 and
    // gives 7; the other order would give 2 x 5 + 2 = 12. The destination is also the first
    // operand, so writing into it too early would spoil the product.
    EXPECT_EQ(a[12], 7.0f);
    EXPECT_EQ(a[0], 2.0f);
}

// ---- boxes, points, angles, vectors -------------------------------------------------

TEST(SvnGeometry, BoxesPointsAndAngles) {
    // A box is minCol, minRow, maxCol, maxRow, and its bounds are inclusive. Sharing the single
    // cell (5, 5) therefore counts as overlap, while a box that starts at column 6 is clear of one
    // ending at 5.
    const GRID_BOX a{0, 0, 5, 5}, corner{5, 5, 9, 9}, beside{6, 0, 9, 5};
    EXPECT_EQ(GridBoxesDisjoint(&a, &corner), 0);
    EXPECT_EQ(GridBoxesDisjoint(&a, &beside), 1);

    G_svn.svn = SVN_MESH{};  // the frame before any mesh: anchored at 0, 0
    const int32_t p[2] = {Units(10.0), Units(20.0)};
    GRID_BOX box;
    // The radius is cut to whole cells: 1.9 becomes 1 on either side of the centre cell, so the
    // box spans 2 from minimum to maximum.
    GridBoxAroundPoint(&box, p, 1.9f);
    EXPECT_EQ(box.maxCol - box.minCol, 2);
    EXPECT_EQ(box.maxRow - box.minRow, 2);
    EXPECT_EQ(box.minCol + 1, 2400);
    EXPECT_EQ(box.minRow + 1, -1200);
    // The reset box is inside out, with minima above maxima, so the first position added sets both
    // bounds of each axis.
    GridBoxReset(&box);
    EXPECT_EQ(box.minCol, 10000);
    EXPECT_EQ(box.maxRow, -10000);
    GridBoxAddPosition(&box, p);
    EXPECT_EQ(box.minCol, 2400);
    EXPECT_EQ(box.maxCol, 2400);

    EXPECT_EQ(SamePoint(nullptr, p), 1);
    EXPECT_EQ(SamePosition(nullptr, p), 0);
    // The two items agree in their last two words and differ in the first two. That is enough for
    // SamePosition to match them, but not for SamePoint. The two also treat a null argument in
    // opposite ways, as the lines above pin down.
    const int32_t items[2][4] = {{1, 2, 7, 8}, {3, 4, 7, 8}};
    EXPECT_EQ(SamePosition(items[0], items[1]), 1);
    EXPECT_EQ(SamePoint(items[0], items[1]), 0);

    struct Case {
        float a, b, d;
    };
    // The difference is a minus b, brought into -180 to 180: 10 - 350 = -340 becomes 20. At
    // exactly half a turn the sign depends on the order of the arguments, since 180 against 0
    // gives -180 and 0 against 180 gives +180.
    for (const Case& c : {Case{10, 350, 20}, Case{350, 10, -20}, Case{180, 0, -180}, Case{0, 180, 180},
                          Case{-90, 90, -180}})
        EXPECT_FLOAT_EQ(AngleDiffDeg(c.a, c.b), c.d) << c.a << " " << c.b;

    float v[3] = {70, 0, -95};
    // 30 degrees about x: y becomes 0 x cos - (-95) x sin = 47.5, and z becomes -95 x cos =
    // -82.27.
    Vec3RotateX(v, 1.0f, 0.5235988f);
    EXPECT_FLOAT_EQ(v[0], 70.0f);
    EXPECT_NEAR(v[1], 47.5f, 0.01);
    EXPECT_NEAR(v[2], -82.27f, 0.01);
    float w[3] = {1, 0, 0};
    Vec3RotateY(w, 2.0f, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(w[0], 0.0f, 1e-6);
    EXPECT_NEAR(w[2], -2.0f, 1e-6);
    float zero[3] = {0, 0, 0};
    // A zero vector has no direction, and dividing by its length would yield NaN. It has to come
    // back as zero.
    Vec3Normalize(zero);
    EXPECT_EQ(zero[0], 0.0f);
    const float t0[3] = {0, 0, 0}, t1[3] = {1, 0, 0}, t2[3] = {0, 0, -1};
    float n[3];
    TriangleNormal(n, t0, t1, t2);  // x east, z south: an upward face
    EXPECT_NEAR(n[1], 1.0f, 1e-6);
}

// Each row starts from a given box, applies one operation and compares all four bounds. A cell is
// 1/120 degree, and rows count southwards, so the northern position gives the smaller row:
// latitude 10.05 x 120 is row -1206.
TEST(SvnGeometry, BoxesOfACellAndOfTwoAndThreePositions) {
    G_svn.svn = SVN_MESH{};  // the frame before any mesh: (10, 20) is cell (2400, -1200)
    const int32_t p[2] = {Units(10.0), Units(20.0)};
    const int32_t ne[2] = {Units(10.05), Units(20.1)};   // cell (2412, -1206)
    const int32_t sw[2] = {Units(9.9), Units(19.95)};    // cell (2394, -1188)
    // cellIn lies just above both minima of the single-cell box, while cellOut lies below both, so
    // the second row of the table moves the minima and has to leave the maxima at 2400 and -1200.
    const int16_t cellIn[2] = {2401, -1199}, cellOut[2] = {2390, -1210};
    struct Case {
        const char* what;
        GRID_BOX start;
        int op;  // 0 add cellIn, 1 add cellOut, 2 two positions, 3 three positions, 4 two equal positions
        GRID_BOX box;
    };
    const GRID_BOX single{2400, -1200, 2400, -1200};
    for (const Case& c : {
             Case{"a cell inside moves nothing", single, 0, {2400, -1200, 2401, -1199}},
             Case{"a cell outside moves the lower bounds", single, 1, {2390, -1210, 2400, -1200}},
             Case{"a cell into the empty box", GRID_BOX{10000, 10000, -10000, -10000}, 0, {2401, -1199, 2401, -1199}},
             Case{"two positions", GRID_BOX{}, 2, {2400, -1206, 2412, -1200}},
             Case{"three positions", GRID_BOX{}, 3, {2394, -1206, 2412, -1188}},
             Case{"the same position twice", GRID_BOX{}, 4, single},
         }) {
        GRID_BOX box = c.start;
        switch (c.op) {
            case 0: GridBoxAddCell(&box, cellIn); break;
            case 1: GridBoxAddCell(&box, cellOut); break;
            case 2: GridBoxFromTwoPositions(&box, p, ne); break;
            case 3: GridBoxFromThreePositions(&box, p, ne, sw); break;
            default: GridBoxFromTwoPositions(&box, p, p); break;
        }
        EXPECT_EQ(box.minCol, c.box.minCol) << c.what;
        EXPECT_EQ(box.minRow, c.box.minRow) << c.what;
        EXPECT_EQ(box.maxCol, c.box.maxCol) << c.what;
        EXPECT_EQ(box.maxRow, c.box.maxRow) << c.what;
    }
}

// The scale multiplies the turned x and y: (1, 0) by half a turn at scale 2 gives (-2, 0). At 30
// degrees (70, 0) becomes 70 x cos = 60.62 and 70 x sin = 35.
TEST(SvnGeometry, RotationAboutZTurnsXTowardsYAndScales) {
    struct Case {
        float v[3], s, angle, out[3];
    };
    const float half = static_cast<float>(M_PI / 2);
    for (const Case& c : {
             Case{{1, 0, 5}, 1.0f, half, {0, 1, 5}},      // z is kept
             Case{{0, 1, 0}, 1.0f, half, {-1, 0, 0}},
             Case{{1, 0, 0}, 2.0f, static_cast<float>(M_PI), {-2, 0, 0}},
             Case{{70, 0, -95}, 1.0f, 0.5235988f, {60.62f, 35.0f, -95}},
             Case{{3, 4, 1}, 1.0f, 0.0f, {3, 4, 1}},
         }) {
        float v[3] = {c.v[0], c.v[1], c.v[2]};
        Vec3RotateZ(v, c.s, c.angle);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c.out[k], 0.01) << c.v[0] << "," << c.v[1] << " axis " << k;
    }
}

// ---- the view wedge -----------------------------------------------------------------

TEST(SvnGeometry, TheWedgeHoldsItsApexAndEndsAtItsRange) {
    SVN_MESH& m = G_svn.svn;
    Anchor(&m, 44.5, -71.5);
    const int32_t apex[2] = {m.originLat, m.originLon};
    SVN_WEDGE w;
    // The arguments are the range of 40 NM, heading north and the full opening angle, of which
    // half falls on each side of the heading.
    SVN_WedgeBuild(&w, apex, 40.0f, 0.0f, 73.3333f);
    EXPECT_EQ(SVN_WedgeOutside(&w, apex), 0);
    // 40 NM is 2/3 degree of latitude: 80 rows north; the corners 36.7 degrees off.
    EXPECT_NEAR(w.wholeBox.minRow, 1500 - 80 * cos(36.66665 * M_PI / 180), 1.0);
    // The wedge opens northwards, so its southernmost row is that of the apex itself.
    EXPECT_EQ(w.wholeBox.maxRow, 1500);
    EXPECT_LT(w.left[1], apex[1]);
    EXPECT_GT(w.right[1], apex[1]);
    // One arc minute of latitude is one nautical mile, so this point is 30 NM ahead. The corners
    // lie 40 x cos(36.7) = 32.1 NM north of the apex, which keeps the point inside the wedge's box
    // as well.
    const int32_t ahead[2] = {apex[0] + Units(30.0 / 60), apex[1]};
    const int32_t beyond[2] = {apex[0] + Units(40.5 / 60), apex[1]};
    const int32_t behind[2] = {apex[0] - Units(5.0 / 60), apex[1]};
    EXPECT_EQ(SVN_WedgeOutside(&w, ahead), 0);
    EXPECT_EQ(SVN_WedgeOutside(&w, beyond), 1);
    EXPECT_EQ(SVN_WedgeOutside(&w, behind), 1);
}

// ---- the lookup-line rasteriser --------------------------------------------------------

TEST(SvnLookup, OffsetCellTruncatesBelowTwoPi) {
    SVN_MESH& m = G_svn.svn;
    m = SVN_MESH{};
    m.originCol = 1500.0f;
    m.originRow = 1500.0f;
    int16_t cell[2];
    SVN_OffsetCell(&m, cell, 0.0f, 0.0f, 100.0f);
    // Straight north should keep column 1500, but the sine of an angle a hair under a full turn is
    // slightly negative. The column then falls just below 1500 and truncation takes it to 1499.
    // Rounding would give 1500 and shift the polygon corners computed through this routine.
    EXPECT_EQ(cell[0], 1499);
    EXPECT_EQ(cell[1], 1400);
}

// An edge leaves out its end cell because, in a closed polygon, the next edge starts there and
// marks it. Marking both ends would count each corner twice.
TEST(SvnLookup, EdgesMarkFromTheirStartAndNotTheirEnd) {
    SVN_MESH& m = G_svn.svn;
    ClearLines(&m);
    const GRID_BOX box{100, 200, 300, 400};
    const int16_t a[2] = {110, 210}, b[2] = {115, 210};  // dy 0, dx 5
    SVN_RasterLine(a, b, &box, &m);
    EXPECT_EQ(m.numlookuplines, 11u);
    EXPECT_EQ(m.lookup[10].start, 10);
    EXPECT_EQ(m.lookup[10].end, 14);
    EXPECT_EQ(m.lookup[10].count, 5);
    EXPECT_EQ(m.lookup[10].marks[14], 5);
    EXPECT_EQ(m.lookup[10].marks[15], 0);

    ClearLines(&m);
    const int16_t c[2] = {100, 200}, d[2] = {104, 204};  // 45 degrees: one cell a row
    SVN_RasterLine(c, d, &box, &m);
    // Row 204 holds the end of the edge and stays unmarked, so four lines are in use, not five.
    EXPECT_EQ(m.numlookuplines, 4u);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(m.lookup[y].count, 1) << y;
        EXPECT_EQ(m.lookup[y].start, y) << y;
    }
    ClearLines(&m);
    SVN_RasterLine(c, c, &box, &m);  // no length: nothing
    EXPECT_EQ(m.numlookuplines, 0u);
}

// The view polygon of the terrain mesh (behind, left, ahead, right), rasterised
// into the lookup lines. Returns its box.
GRID_BOX RasterPolygon(SVN_MESH* m, float headingDeg) {
    ClearLines(m);
    const float h = headingDeg * static_cast<float>(M_PI / 180);
    int16_t pts[4][2];
    // The first corner is 4 cells behind the origin, as the offset of pi turns the heading round.
    // The side corners are 0.64 radians, about 36.7 degrees, off the heading. The point ahead, at
    // 102.65, lies beyond the side corners' forward reach of 108.65 x cos(0.64) = 87.1, so the far
    // side bulges outwards.
    SVN_OffsetCell(m, pts[0], h, 3.14159274f, 4.0f);
    SVN_OffsetCell(m, pts[1], h, -0.64f, 108.65f);
    SVN_OffsetCell(m, pts[2], h, 0.0f, 102.65f);
    SVN_OffsetCell(m, pts[3], h, 0.64f, 108.65f);
    // The box starts inside out so that the first corner sets all four bounds. It must be complete
    // before rasterising, since lines and columns are offsets from its minimum.
    GRID_BOX box{10000, 10000, -10000, -10000};
    for (const auto& p : pts) {
        box.minCol = std::min(box.minCol, p[0]);
        box.maxCol = std::max(box.maxCol, p[0]);
        box.minRow = std::min(box.minRow, p[1]);
        box.maxRow = std::max(box.maxRow, p[1]);
    }
    m->lookupBox = box;
    // The modulo joins the last corner back to the first. The outline has to close, because each
    // edge relies on the next one to mark the corner they share.
    for (int e = 0; e < 4; ++e) SVN_RasterLine(pts[e], pts[(e + 1) % 4], &box, m);
    return box;
}

// The side corners are 2 x 108.65 x sin(0.64) = 129.8 cells apart. Heading north at 60 degrees the
// longitude scale of 0.5 doubles that to about 260 columns; heading east at the equator it becomes
// about 130 rows. The lookup table has to hold either shape.
TEST(SvnLookup, WidePolygonsAreKeptWhole) {
    struct Case {
        const char* what;
        double lat;
        float heading;
        // The limit of 259 leaves one cell for truncation. A 0 means that no particular width is
        // asked for.
        int minColumns;  // the polygon's width in cells
    };
    const Case cases[] = {
        {"north at 60 degrees: 260 columns", 60.0, 0.0f, 259},
        {"east at 0 degrees: 130 rows", 0.0, 90.0f, 0},
        {"west at 45 degrees", 45.0, 270.0f, 0},
        {"north-east at 75 degrees", 75.0, 45.0f, 0},
    };
    for (const Case& c : cases) {
        SVN_MESH& m = G_svn.svn;
        Anchor(&m, c.lat, -71.5);
        const GRID_BOX box = RasterPolygon(&m, c.heading);
        const int cols = box.maxCol - box.minCol + 1, rows = box.maxRow - box.minRow + 1;
        EXPECT_GE(cols, c.minColumns) << c.what;
        // These two are assertions that end the test, since the loop below indexes the lookup
        // lines by row and must not run past the table.
        ASSERT_LE(cols, static_cast<int>(kSvnLookupColumns)) << c.what;
        ASSERT_LE(rows, static_cast<int>(kSvnLookupLines)) << c.what;
        // Every row of the box is one line with one span; the widest span is the
        // box's width: nothing collapsed into a last column or line.
        EXPECT_EQ(m.numlookuplines, static_cast<uint32_t>(rows)) << c.what;
        int widest = 0;
        for (int y = 0; y < rows; ++y) {
            const SVN_LOOKUP_LINE& l = m.lookup[y];
            ASSERT_GT(l.count, 0) << c.what << " line " << y;
            // A line crossed by two edges must count the cells between them too, so the count
            // equals the whole span without holes.
            EXPECT_EQ(l.count, l.end - l.start + 1);
            // The end is an offset from the box's left column, so the largest end plus one reaches
            // the full width when the rightmost corner has been marked.
            widest = std::max(widest, l.end + 1);
        }
        EXPECT_EQ(widest, cols) << c.what;
    }
    // Heading 90 at the equator: the polygon is 130 rows deep.
    SVN_MESH& m = G_svn.svn;
    Anchor(&m, 0.0, -71.5);
    const GRID_BOX box = RasterPolygon(&m, 90.0f);
    EXPECT_GE(box.maxRow - box.minRow + 1, 129);
}

// ---- bad numbers ------------------------------------------------------------------------

TEST(SvnBadInput, NoConversionOverflowsAndNothingIsWrittenOutside) {
    struct Case {
        float heading, offset, distance;
        int32_t lat, lon;
    };
    const Case cases[] = {
        {kNaN, 0, 100, Units(10), Units(10)},
        {0, kInf, 100, Units(10), Units(10)},
        {0, 0, kInf, Units(10), Units(10)},
        {0, 0, -kInf, Units(10), Units(10)},
        {1e30f, -1e30f, 1e30f, Units(10), Units(10)},
        {0, 0, 108.65f, Units(89.9999), Units(10)},
        {0, 0, 108.65f, Units(90), Units(180)},
        {0.64f, 0, 108.65f, INT32_MAX, INT32_MIN},
        {0, 0, 108.65f, INT32_MIN, INT32_MAX},
        {3.0f, 0, 4.0f, 0, 0},
    };
    // Each row is pushed through the whole chain: cells from the bad values, lines between those
    // cells, then boxes and the wedge around the position. What is checked is that the results
    // stay in range, not that they mean anything.
    for (const Case& c : cases) {
        SVN_MESH& m = G_svn.svn;
        m.originLat = c.lat;
        m.originLon = c.lon;
        m.originCol = 1500.0f;
        m.originRow = 1500.0f;
        // The frame is filled in by hand because the latitudes here are raw integers, some of them
        // far beyond a pole, for which a cosine scale would make no sense.
        m.lonScale = 1.0f;
        int16_t from[2], to[2];
        SVN_OffsetCell(&m, from, c.heading, c.offset, c.distance);
        // Negating both offset and distance puts the second point elsewhere, so infinities and
        // huge distances reach the conversions with both signs.
        SVN_OffsetCell(&m, to, c.heading, -c.offset, -c.distance);
        ClearLines(&m);
        GRID_BOX box{std::min(from[0], to[0]), std::min(from[1], to[1]), std::max(from[0], to[0]),
                     std::max(from[1], to[1])};
        SVN_RasterLine(from, to, &box, &m);
        const GRID_BOX wrong{INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};  // offsets below the box
        SVN_RasterLine(from, to, &wrong, &m);
        EXPECT_LE(m.numlookuplines, kSvnLookupLines);
        for (const SVN_LOOKUP_LINE& l : m.lookup) {
            // A line still holding the sentinel was not marked, so its end carries no information.
            if (l.start == kSvnLookupEmptyStart) continue;
            EXPECT_LT(l.end, kSvnLookupColumns);
        }
        // Positions anywhere: saturated cells in the boxes and the wedge.
        const int32_t p[2] = {c.lat, c.lon};
        GRID_BOX b;
        GridBoxAroundPoint(&b, p, c.distance);
        GridBoxFromPosition(&b, p);
        SVN_WEDGE w;
        SVN_WedgeBuild(&w, p, c.distance, c.heading, c.offset);
        (void)SVN_WedgeOutside(&w, p);
        (void)AngleDiffDeg(c.heading, c.offset);
    }
    struct Near {
        double x;
        int32_t n;
        int16_t s;
    };
    // The two conversions differ: SvnNearest rounds halves away from zero, so 2.5 gives 3 and -2.5
    // gives -3, while SvnSaturate16 truncates, giving 2 and -2. 32767.9 thus rounds to 32768 yet
    // still truncates to a valid 32767. Out-of-range values stop at the type's limits and NaN
    // becomes 0.
    for (const Near& c : {Near{2.5, 3, 2}, Near{-2.5, -3, -2}, Near{kNaN, 0, 0}, Near{1e300, INT32_MAX, INT16_MAX},
                          Near{-1e300, INT32_MIN, INT16_MIN}, Near{-kInf, INT32_MIN, INT16_MIN},
                          Near{32767.9, 32768, 32767}, Near{-32768.9, -32769, -32768}}) {
        EXPECT_EQ(SvnNearest(c.x), c.n) << c.x;
        EXPECT_EQ(SvnSaturate16(c.x), c.s) << c.x;
    }
}

// ---- flags, the rebuild test, the fine plane ----------------------------------------------

TEST(SvnState, RebuildTestAndBuildDone) {
    SVN_STATE& s = G_svn;
    s.built = 0;
    s.rebuildRequest = 0;
    EXPECT_EQ(SVN_NeedRebuild(), 1);  // nothing built
    Anchor(&s.svn, 60.0, -71.5);
    s.svn.lonScale = 0.5f;
    // This element is the heading the mesh was built for; the cases below are measured against its
    // 2 degrees.
    s.svn.eyeAttitude[2] = 2.0f;
    s.svn.eyeHeight = 0.25f;
    s.meshPending = 1;
    SVN_RequestRebuild();
    // Finishing a build clears the pending mesh and the request, and copies the mesh's frame into
    // the state. The request made just above is there to be cleared.
    SVN_BuildDone();
    EXPECT_EQ(s.built, 1u);
    EXPECT_EQ(s.meshPending, 0u);
    EXPECT_EQ(s.rebuildRequest, 0u);
    EXPECT_EQ(SVN_IsBuilt(), 1);
    EXPECT_EQ(s.originLat, s.svn.originLat);
    EXPECT_EQ(s.originLon, s.svn.originLon);
    EXPECT_EQ(s.lonScale, 0.5f);
    EXPECT_EQ(s.originCol, 1500.0f);
    EXPECT_EQ(s.originRow, 1500.0f);
    EXPECT_EQ(s.eyeHeight, 0.25f);

    struct Case {
        const char* what;
        float heading;
        int32_t dLat, dLon;
        int rebuild;
    };
    // One arc minute is 262144 / 60 = 4369.07 units, so a move of 4369 stays and 4370 rebuilds.
    // Longitude is scaled first: 8738 x 0.5 = 4369 stays, 8739 x 0.5 = 4369.5 does not. Headings
    // are subtracted without wrapping, so 360 against 2 counts as 358. A NaN fails the comparison
    // and asks for nothing. Halved integer limits keep the sums below inside an int32.
    const Case cases[] = {
        {"unmoved", 2.0f, 0, 0, 0},
        {"heading 7.5 against 2", 7.5f, 0, 0, 1},
        {"heading 7.0 against 2", 7.0f, 0, 0, 0},
        {"358 apart, not wrapped", 360.0f - 0.0f, 0, 0, 1},
        {"latitude one arc minute", 2.0f, 4369, 0, 0},
        {"latitude past it", 2.0f, -4370, 0, 1},
        {"longitude 8738 at scale 0.5", 2.0f, 0, 8738, 0},
        {"longitude 8739 at scale 0.5", 2.0f, 0, -8739, 1},
        {"NaN heading", kNaN, 0, 0, 0},
        {"far away", 2.0f, INT32_MIN / 2, INT32_MAX / 2, 1},
    };
    for (const Case& c : cases) {
        G_FlightData.heading = c.heading;
        G_FlightData.lat = s.svn.originLat + c.dLat;
        G_FlightData.lon = s.svn.originLon + c.dLon;
        EXPECT_EQ(SVN_NeedRebuild(), c.rebuild) << c.what;
    }
    // Back at the mesh's own position and heading, so that from here on the flags alone decide the
    // answer.
    G_FlightData.heading = 2.0f;
    G_FlightData.lat = s.svn.originLat;
    G_FlightData.lon = s.svn.originLon;
    SVN_RequestRebuild();
    EXPECT_EQ(SVN_NeedRebuild(), 1);
    // Asking does not use up the request; it stands until a build is done.
    EXPECT_EQ(SVN_NeedRebuild(), 1);  // still pending
    SVN_BuildDone();
    EXPECT_EQ(SVN_NeedRebuild(), 0);
    // Dropping the built mark is enough to ask for a new mesh, even though the aircraft has not
    // moved.
    SVN_ClearBuilt();
    EXPECT_EQ(SVN_IsBuilt(), 0);
    EXPECT_EQ(SVN_NeedRebuild(), 1);
    SVN_SetVectorsChanged();
    EXPECT_EQ(s.vectorsChanged, 1u);
    G_mapQueue.terrainValid = 2;  // any non-zero word
    EXPECT_EQ(TerrainGridValid(), 1);
    G_mapQueue.terrainValid = 0;
    EXPECT_EQ(TerrainGridValid(), 0);
    EXPECT_EQ(SVN_IsEnabled(), 0);  // no scene drawn yet
}

// What the map's loads report reaches the flags when the scene takes it, once;
// a scene that starts again drops what it had not taken.
TEST(SvnState, MapLoadNewsReachTheFlagsOnce) {
    SVN_STATE& s = G_svn;
    SVN_ResetBuild();
    s.built = 1;
    MapQueueReset();  // the grid starts again: the mesh is stale
    MapQueueSetCenter(-70, 40);
    MapQueueRun();  // the grid's new centre: a new mesh is wanted
    // The map's news waits until it is taken, so the reset and the load have not yet touched the
    // flags. This must be checked before the call below.
    EXPECT_EQ(s.built, 1u);
    SVN_TakeMapNews();
    EXPECT_EQ(s.built, 0u);
    EXPECT_EQ(s.rebuildRequest, 1u);
    EXPECT_EQ(s.vectorsChanged, 0u);
    // The flags are put back by hand: if the second call delivered the same news again, they would
    // change.
    s.built = 1;
    s.rebuildRequest = 0;
    SVN_TakeMapNews();
    EXPECT_EQ(s.built, 1u);
    EXPECT_EQ(s.rebuildRequest, 0u);
    // News is pending again when the build is reset. The call after it must find nothing, or the
    // fresh scene would lose its built mark to an old event.
    MapQueueReset();
    SVN_ResetBuild();
    s.built = 1;
    SVN_TakeMapNews();
    EXPECT_EQ(s.built, 1u);
    ResetMapQueueState();
    SVN_ResetBuild();
}

// The plane covers rows and columns 1200 to 2999, 1800 each way, stored row by row. The index is
// (row - 1200) x 1800 + (column - 1200), so (1201, 1203) is 1800 + 3.
TEST(SvnState, FinePlaneCells) {
    EXPECT_EQ(TerrainFineCell(1200, 1200), &G_terrainFine[0]);
    EXPECT_EQ(TerrainFineCell(2999, 2999), &G_terrainFine[1800 * 1800 - 1]);
    EXPECT_EQ(TerrainFineCell(1201, 1203), &G_terrainFine[1800 + 3]);
    // One step outside each edge, then the integer limits, where subtracting 1200 from INT32_MIN
    // before the range check would overflow. The value lookup answers 0 where there is no cell.
    for (const auto& rc : {std::array{1199, 1500}, {3000, 1500}, {1500, 1199}, {1500, 3000}, {INT32_MIN, 1500},
                           {1500, INT32_MAX}}) {
        EXPECT_EQ(TerrainFineCell(rc[0], rc[1]), nullptr) << rc[0] << "," << rc[1];
        EXPECT_EQ(TerrainFineAt(rc[0], rc[1]), 0.0f);
    }
    *TerrainFineCell(1500, 1600) = 0xE5;
    // The byte 0xE5 has its upper three bits set, and they must not count towards the value: 0xE5
    // without 0xE0 is 5.
    EXPECT_EQ(TerrainFineAt(1500, 1600), 5.0f);
    *TerrainFineCell(1500, 1600) = 0;
}

// ---- the dump --------------------------------------------------------------------------

TEST(SvnState, DumpIsTheRecordThenTheFourTextures) {
    testsupport::InitGraphicsOnce();
    {
        // This root lives in its own block so that it is gone before the second one, which does
        // have the folder, is set up.
        testsupport::TempRoot root;
        InitSysLog();
        SVN_DumpState(&G_svn);  // no card folder: nothing
        EXPECT_NE(access(root.Path("/media/card/G_svn").c_str(), F_OK), 0);
    }
    testsupport::TempRoot root;
    InitSysLog();
    PlatformMakeDirs("/media/card");
    const uint32_t ground = G_svn.groundTex;
    // A distinctive value in the live record shows that the dump holds its current contents. The
    // old value is put back at the end, after the comparison with the record.
    G_svn.groundTex = 0x5A5A5A5A;
    SVN_DumpState(&G_svn);
    const std::string dump = testsupport::ReadFile(root.Path("/media/card/G_svn"));
    // The four textures take 2293760 bytes: 65536 for the font directly after the record, 2097152
    // for the picture at the end, and 131072 between them for the other two. The size is asserted
    // first because the comparisons below read at fixed offsets into the dump.
    ASSERT_EQ(dump.size(), sizeof(G_svn) + 2293760u);
    EXPECT_EQ(memcmp(dump.data(), &G_svn, sizeof G_svn), 0);
    // The picture texture's texels come last.
    EXPECT_EQ(memcmp(dump.data() + dump.size() - 2097152, G_pictureTex.pixels, 2097152), 0);
    EXPECT_EQ(memcmp(dump.data() + sizeof G_svn, G_fontTex.pixels, 65536), 0);
    G_svn.groundTex = ground;
}

}  // namespace
