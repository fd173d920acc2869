// Primitives: commands, vertex counts and geometry of every shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "tests/support/test_support.h"
#include "tests/grl2/grl2_test_util.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"

namespace {

// A draw list of its own in client memory, cleared as the back end clears,
// with the palette loaded for its lifetime (and the earlier one put back).
struct TestDrawList {
    std::unique_ptr<GRL2_DRAW_LIST> list = std::make_unique<GRL2_DRAW_LIST>();
    std::unique_ptr<GRL2_VERTEX[]> verts;
    float savedPalette[256][4];
    explicit TestDrawList(uint32_t maxverts = 4000) : verts(new GRL2_VERTEX[maxverts]) {
        // The palette is a global, so it must be saved before InitPalette overwrites it.
        memcpy(savedPalette, G_palette, sizeof savedPalette);
        InitPalette();
        GRL2_CreateDrawList(list.get(), verts.get(), maxverts, 0, "testDraw");
    }
    // Several of these may live in one test. They are destroyed in reverse order, so the first one
    // made puts back the palette from before the test.
    ~TestDrawList() { memcpy(G_palette, savedPalette, sizeof savedPalette); }
    // A copy would restore the palette a second time, possibly while another list still needs it.
    TestDrawList(const TestDrawList&) = delete;
    TestDrawList& operator=(const TestDrawList&) = delete;
    GRL2_DRAW_LIST* get() { return list.get(); }
    GRL2_DRAW_LIST* operator->() { return list.get(); }
    // Needs at least one command, or the index wraps. A new list already holds one, which is why a
    // shape never gets handle 0 and 0 can mean that nothing was appended.
    const GRL2_DRAW_CMD& Last() const { return list->cmds[list->numcmds - 1]; }
};

using grl2test::PixX;
using grl2test::PixY;

// Command kind, vertices committed, handle: one row per shape.
TEST(Grl2Prims, VertexCountsOfEveryShape) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        int (*append)(GRL2_DRAW_LIST*);
        // -1 marks a shape that must be refused: handle 0, with no command or vertex added.
        int kind;
        // Outlines are stored as separate lines of two vertices: a loop of 3 points gives 3 lines
        // and 6 vertices, an open strip 2 lines and 4. A circle of radius 10 has 20 segments,
        // hence 40, and its disc is a fan of 41. A wide arc has two vertices per step, so 42 means
        // 20 segments. 200 ticks are cut to 180, hence 360.
        uint32_t verts;
    } cases[] = {
        {"points 1", [](GRL2_DRAW_LIST* l) { const float p[2] = {1, 1}; return GRL2_AddPoints(l, p, 2, 1, 0, 0, 1); },
         -1, 0},
        {"loop of 3", [](GRL2_DRAW_LIST* l) { const float p[6] = {0, 0, 10, 0, 10, 10}; return GRL2_AddPoints(l, p, 2, 3, 0, 0, 2); },
         GRL2_LINES, 6},
        {"strip of 3", [](GRL2_DRAW_LIST* l) { const float p[6] = {0, 0, 10, 0, 10, 10}; return GRL2_AddPoints(l, p, 2, 3, 0, 0, 3); },
         GRL2_LINES, 4},
        {"triangles", [](GRL2_DRAW_LIST* l) { const float p[6] = {0, 0, 10, 0, 10, 10}; return GRL2_AddPoints(l, p, 2, 3, 0, 0, 4); },
         GRL2_TRIANGLES, 3},
        {"rect filled", [](GRL2_DRAW_LIST* l) { return GRL2_Rect(l, 0, 0, 10, 10, 6); }, GRL2_TRIFAN, 4},
        {"rect outline", [](GRL2_DRAW_LIST* l) { return GRL2_Rect(l, 0, 0, 10, 10, 2); }, GRL2_LINES, 8},
        {"circle r10", [](GRL2_DRAW_LIST* l) { return GRL2_Circle(l, 50, 50, 10, 2); }, GRL2_LINES, 40},
        {"disc r10", [](GRL2_DRAW_LIST* l) { return GRL2_Circle(l, 50, 50, 10, 6); }, GRL2_TRIFAN, 41},
        {"circle r30", [](GRL2_DRAW_LIST* l) { return GRL2_Circle(l, 50, 50, 30, 2); }, GRL2_LINES, 100},
        {"circle r0.2", [](GRL2_DRAW_LIST* l) { return GRL2_Circle(l, 50, 50, 0.2f, 2); }, -1, 0},
        {"disc r0.2", [](GRL2_DRAW_LIST* l) { return GRL2_Circle(l, 50, 50, 0.2f, 6); }, GRL2_TRIFAN, 1},
        {"ellipse 7x3", [](GRL2_DRAW_LIST* l) { return GRL2_ELLIPSELINE(l, 50, 50, 7, 3, 30); }, GRL2_LINES, 14},
        {"ellipse 7.6x3", [](GRL2_DRAW_LIST* l) { return GRL2_ELLIPSELINE(l, 50, 50, 7.6f, 3, 0); }, GRL2_LINES, 16},
        {"roundrect r11", [](GRL2_DRAW_LIST* l) { return GRL2_RoundRect(l, 100, 100, 40, 11, 6); }, GRL2_TRIFAN, 18},
        {"circlemap r5 dashed", [](GRL2_DRAW_LIST* l) { return GRL2_CircleMap(l, 50, 50, 5, 1); }, GRL2_LINES, 10},
        {"circlemap r5", [](GRL2_DRAW_LIST* l) { return GRL2_CircleMap(l, 50, 50, 5, 0); }, GRL2_LINES, 20},
        {"circlemap r100 dashed", [](GRL2_DRAW_LIST* l) { return GRL2_CircleMap(l, 50, 50, 100, 1); }, GRL2_LINES, 76},
        {"arcmap r12 dashed", [](GRL2_DRAW_LIST* l) { return GRL2_ArcMap(l, 50, 50, 12, 0, 3, 1); }, -1, 0},
        {"arcmap r12", [](GRL2_DRAW_LIST* l) { return GRL2_ArcMap(l, 50, 50, 12, 0, 3, 0); }, GRL2_LINES, 20},
        {"arc 3.0 to 0.5", [](GRL2_DRAW_LIST* l) { return GRL2_Arc(l, 100, 100, 40, 3.0f, 0.5f); }, GRL2_LINES, 48},
        {"arc small", [](GRL2_DRAW_LIST* l) { return GRL2_Arc(l, 100, 100, 2, 0.0f, 1.0f); }, GRL2_LINES, 20},
        {"hemisphere", [](GRL2_DRAW_LIST* l) { return GRL2_Hemisphere(l, 100, 100, 40, 0.0f, 3.2f, 6); },
         GRL2_TRIFAN, 21},
        {"widearc", [](GRL2_DRAW_LIST* l) { return GRL2_WideArc(l, 100, 100, 40, 6, 0.0f, 1.0f); }, GRL2_TRISTRIP, 42},
        {"widearc big", [](GRL2_DRAW_LIST* l) { return GRL2_WideArc(l, 100, 100, 200, 6, 0.0f, 6.0f); }, GRL2_TRISTRIP, 102},
        {"widearc shaded", [](GRL2_DRAW_LIST* l) { return GRL2_WideArcShaded(l, 100, 100, 40, 6, 0.0f, 1.0f); },
         GRL2_TRISTRIP, 42},
        {"ticks 200", [](GRL2_DRAW_LIST* l) { return GRL2_Ticks(l, 100, 100, 40, 50, 0, 2, 200); }, GRL2_LINES, 360},
        {"ticks 0", [](GRL2_DRAW_LIST* l) { return GRL2_Ticks(l, 100, 100, 40, 50, 0, 2, 0); }, -1, 0},
    };
    for (const Case& c : cases) {
        // A new list for each case, so vertex counts start at zero and need no subtraction.
        TestDrawList dl;
        const uint32_t before = dl->numcmds;
        const int handle = c.append(dl.get());
        if (c.kind < 0) {
            EXPECT_EQ(handle, 0) << c.name;
            EXPECT_EQ(dl->numcmds, before) << c.name;
            EXPECT_EQ(dl->numverts, 0u) << c.name;
            // Nothing was appended, so Last() would be the command the list was created with.
            continue;
        }
        ASSERT_NE(handle, 0) << c.name;
        // A handle is the index of the command in the list, here the last one.
        EXPECT_EQ(handle, static_cast<int>(dl->numcmds) - 1) << c.name;
        EXPECT_EQ(dl.Last().type, c.kind) << c.name;
        EXPECT_EQ(dl.Last().p[2].u, c.verts) << c.name;
        EXPECT_EQ(dl.Last().p[1].u, c.verts) << c.name;
        // The shaded arc appends two strips of 42, so the list holds 84 while its last command
        // counts only 42.
        if (std::string(c.name) != "widearc shaded") {
            EXPECT_EQ(dl->numverts, c.verts) << c.name;
        }
    }
}

TEST(Grl2Prims, ShadedBandIsTwoStripsFadingToHalfColour) {
    TestDrawList dl;
    GRL2_SetColorIndex(dl.get(), kColorRed);
    const uint32_t before = dl->numcmds;
    const int h = GRL2_WideArcShaded(dl.get(), 100, 100, 40, 6, 0.0f, 1.0f);
    EXPECT_EQ(dl->numcmds, before + 2);
    // The first strip is at index before, so the handle returned is that of the second strip.
    EXPECT_EQ(h, static_cast<int>(before) + 1);
    const GRL2_VERTEX* v = dl->vertaddr;
    const float* red = G_palette[kColorRed];
    // First strip: centre line full colour, outer edge half.
    EXPECT_EQ(v[0].r, red[0]);
    EXPECT_EQ(v[1].r, red[0] / 2);
    EXPECT_EQ(v[1].a, 0.5f);
    // Second strip: inner edge half, centre full.
    EXPECT_EQ(v[42].r, red[0] / 2);
    EXPECT_EQ(v[43].r, red[0]);
    EXPECT_EQ(dl->cmds[h].flags & GRL2_VERTS, GRL2_VERTS);
}

TEST(Grl2Prims, AnglesAndGeometry) {
    TestDrawList dl;
    // Circle points: angle 0 straight below the centre, pi/2 to its right.
    GRL2_Circle(dl.get(), 100, 100, 10, 2);
    const GRL2_VERTEX* v = dl->vertaddr;
    EXPECT_NEAR(PixX(v[0].x), 100.0f, 1e-3);
    EXPECT_NEAR(PixY(v[0].y), 110.0f, 1e-3);
    EXPECT_NEAR(PixX(v[10].x), 110.0f, 1e-3);  // segment 5 starts at pi/2
    EXPECT_NEAR(PixY(v[10].y), 100.0f, 1e-3);

    // The sweep of an arc whose end lies before its start.
    TestDrawList arc;
    GRL2_Arc(arc.get(), 0, 0, 100, 3.0f, 0.5f);
    const GRL2_VERTEX* a = arc->vertaddr;
    const uint32_t n = arc->numverts;
    // The sweep gains a full turn: 0.5 - 3.0 + 2 pi = 3.783185. The last vertex therefore lies at
    // the same place as angle 0.5, about (47.9, 87.8).
    const float endX = 0.0f + 100.0f * std::sin(3.0f + 3.783185f), endY = 100.0f * std::cos(3.0f + 3.783185f);
    EXPECT_NEAR(PixX(a[n - 1].x), endX, 1e-2);
    EXPECT_NEAR(PixY(a[n - 1].y), endY, 1e-2);

    // Ticks: degrees clockwise from straight up.
    TestDrawList ticks;
    // Two ticks from 90 degrees in steps of 90, between radius 40 and 50. Each has its inner
    // vertex first, so t[2] is the inner end of the second tick.
    GRL2_Ticks(ticks.get(), 100, 100, 40, 50, 90, 90, 2);
    const GRL2_VERTEX* t = ticks->vertaddr;
    EXPECT_NEAR(PixX(t[0].x), 140.0f, 1e-3);  // 90 degrees: right
    EXPECT_NEAR(PixY(t[0].y), 100.0f, 1e-3);
    EXPECT_NEAR(PixX(t[1].x), 150.0f, 1e-3);
    EXPECT_NEAR(PixY(t[2].y), 140.0f, 1e-3);  // 180 degrees: below

    // The offset of AddPoints and a colour per point (stride 6).
    TestDrawList pts;
    const float p6[12] = {1, 2, 0.1f, 0.2f, 0.3f, 0.4f, 3, 4, 0.5f, 0.6f, 0.7f, 0.8f};
    // Each point is x, y and four colour values. The offset (10, 20) moves the second point from
    // (3, 4) to (13, 24), and its blue is the 11th number, 0.7. The 0x100 bit makes the command
    // start out with GRL2_SKIP.
    GRL2_AddPoints(pts.get(), p6, 6, 2, 10, 20, 1 | 0x100);
    EXPECT_NEAR(PixX(pts->vertaddr[1].x), 13.0f, 1e-3);
    EXPECT_NEAR(PixY(pts->vertaddr[1].y), 24.0f, 1e-3);
    EXPECT_EQ(pts->vertaddr[1].b, 0.7f);
    EXPECT_EQ(pts.Last().flags, GRL2_SKIP | GRL2_VERTS);  // hidden by the mode
}

TEST(Grl2Prims, EllipseOwnsNoVerticesForRecolouring) {
    TestDrawList dl;
    const int h = GRL2_ELLIPSELINE(dl.get(), 50, 50, 7, 3, 0);
    EXPECT_EQ(dl->cmds[h].flags & GRL2_VERTS, 0);
    // A semi-axis below 0.25 appends an empty command.
    const int e = GRL2_ELLIPSELINE(dl.get(), 50, 50, 0.2f, 0.1f, 0);
    ASSERT_NE(e, 0);
    EXPECT_EQ(dl->cmds[e].p[2].u, 0u);
}

TEST(Grl2Prims, DashedLines) {
    struct Case {
        float x0, y0, x1, y1, dash, gap;
        // Start and end distance of each dash. The count is the number of whole dash-and-gap
        // periods, at least one: 20 / (4 + 4) gives 2, so no dash starts at 16. A dash longer than
        // the line is cut at its end, as 30 is to 20.
        std::vector<std::pair<float, float>> dashes;  // along the line from p1
    } cases[] = {
        {0, 0, 20, 0, 4, 4, {{0, 4}, {8, 12}}},
        {0, 0, 20, 0, 30, 4, {{0, 20}}},
        {20, 0, 0, 0, 4, 4, {{0, 4}, {8, 12}}},  // leftwards
        {0, 0, 0, 20, 4, 4, {{0, 4}, {8, 12}}},  // vertical, downwards
        {0, 20, 0, 0, 4, 4, {{0, 4}, {8, 12}}},  // vertical, upwards
        {0, 0, 12, 16, 4, 6, {{0, 4}, {10, 14}}},  // 3-4-5 slope, length 20
    };
    for (const Case& c : cases) {
        TestDrawList dl;
        const float p1[2] = {c.x0, c.y0}, p2[2] = {c.x1, c.y1};
        const int h = GRL2_DrawDashLine(dl.get(), p1, p2, c.dash, c.gap, kColorYellow, 2.5f);
        ASSERT_NE(h, 0);
        // Two vertices per dash. This must hold before the loop below indexes the vertices.
        ASSERT_EQ(dl->cmds[h].p[2].u, 2 * c.dashes.size()) << c.x1 << "," << c.y1;
        const float len = std::hypot(c.x1 - c.x0, c.y1 - c.y0);
        // Unit vector along the line. For the slope it is (0.6, 0.8), so the dash from 10 to 14
        // runs from (6, 8) to (8.4, 11.2).
        const float ux = (c.x1 - c.x0) / len, uy = (c.y1 - c.y0) / len;
        for (size_t i = 0; i < c.dashes.size(); ++i) {
            const GRL2_VERTEX& a = dl->vertaddr[2 * i];
            const GRL2_VERTEX& b = dl->vertaddr[2 * i + 1];
            EXPECT_NEAR(PixX(a.x), c.x0 + ux * c.dashes[i].first, 1e-3);
            EXPECT_NEAR(PixY(a.y), c.y0 + uy * c.dashes[i].first, 1e-3);
            EXPECT_NEAR(PixX(b.x), c.x0 + ux * c.dashes[i].second, 1e-3);
            EXPECT_NEAR(PixY(b.y), c.y0 + uy * c.dashes[i].second, 1e-3);
        }
        // Pen width and colour appended first since the list's differed.
        EXPECT_EQ(GRL2_GetPenWidth(dl.get()), 2.5f);
        EXPECT_EQ(GRL2_GetColorIndex(dl.get()), kColorYellow);
    }
    // When the list already has them, nothing but the dashes is appended.
    TestDrawList dl;
    GRL2_PenWidth(dl.get(), 2.0f);
    GRL2_SetColorIndex(dl.get(), kColorGreen);
    // Taken after the pen width and colour are set, so the one command added below can only be the
    // dashes.
    const uint32_t before = dl->numcmds;
    const float p1[2] = {0, 0}, p2[2] = {100, 0};
    GRL2_DrawDashLine(dl.get(), p1, p2, 6.2831855f, 6.2831855f, kColorGreen, 2.0f);
    EXPECT_EQ(dl->numcmds, before + 1);
    // A dash count is at most 512.
    const float far[2] = {20000, 0};
    const int h = GRL2_DrawDashLine(dl.get(), p1, far, 1, 1, kColorGreen, 2.0f);
    EXPECT_EQ(dl->cmds[h].p[2].u, 1024u);
}

TEST(Grl2Prims, DashLineWithoutPointsLogsEveryTime) {
    // Made before InitSysLog, since the log lines are read back from this root.
    testsupport::TempRoot root;
    InitSysLog();
    TestDrawList dl;
    const float p[2] = {0, 0};
    EXPECT_EQ(GRL2_DrawDashLine(dl.get(), nullptr, p, 4, 4, 31, 1), 0);
    EXPECT_EQ(GRL2_DrawDashLine(nullptr, p, p, 4, 4, 31, 1), 0);
    // Two calls, one with a null point and one with a null list, must leave two lines: the warning
    // is not held back after its first use.
    EXPECT_EQ(grl2test::CountLines(grl2test::LogLines(root), "WARNING: Zero pointer passed to GRL2_DrawDashLine()"), 2u);
}

TEST(Grl2Prims, DialPointsAndLabels) {
    // The count goes in and comes out: it is cut to 360, and the value actually used is written
    // back.
    int count = 400;
    const float* t = GRL2_DialPoints(100, 100, 50, 0, 90, &count);
    EXPECT_EQ(count, 360);
    // start measured counter-clockwise from straight up; a positive step runs clockwise.
    EXPECT_NEAR(t[0], 100.0f, 1e-3);
    EXPECT_NEAR(t[1], 50.0f, 1e-3);
    // The second point, one step of 90 degrees on from straight up.
    EXPECT_NEAR(t[2], 150.0f, 1e-3);  // -90 degrees: right
    EXPECT_NEAR(t[3], 100.0f, 1e-3);
    int none = 0;
    // Had this call written its first two points, t[2] would now be about 0.017 instead of 150.
    GRL2_DialPoints(0, 0, 1, 0, 1, &none);
    EXPECT_NEAR(t[2], 150.0f, 1e-3);  // a count of 0 leaves the table

    int size = 0;
    char* last = GRL2_GetDialLabels(400, &size);
    EXPECT_EQ(size, 16);
    // An index of 400 is held to 359, the last entry, so both calls return the same pointer.
    EXPECT_EQ(last, GRL2_GetDialLabels(359, &size));
}

TEST(Grl2Prims, FullListRefusesWithoutLosingWhatItHolds) {
    // Room for one circle of 40 vertices but not for a second, as 80 exceeds 60.
    TestDrawList dl(60);
    ASSERT_NE(GRL2_Circle(dl.get(), 50, 50, 10, 2), 0);  // 40 + 5 <= 60
    EXPECT_EQ(GRL2_Circle(dl.get(), 50, 50, 10, 2), 0);
    EXPECT_EQ(dl->numverts, 40u);
    // The command from creation and the first circle. The refused circle must leave both counts as
    // they were.
    EXPECT_EQ(dl->numcmds, 2u);
}

}  // namespace
