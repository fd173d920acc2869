// Glyph, symbol and picture quads; the generated glyph and symbol atlases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "tests/support/test_support.h"
#include "tests/grl2/grl2_test_util.h"
#include "grl2/grl2.h"
#include "grl2/grl2_text.h"

namespace {

using grl2test::CountLines;
using grl2test::LogLines;

// A font list of its own in client memory.
struct TestFontList {
    std::unique_ptr<GRL2_FONT_LIST> list = std::make_unique<GRL2_FONT_LIST>();
    std::unique_ptr<GRL2_TEXVERTEX[]> verts;
    explicit TestFontList(uint32_t maxverts) : verts(new GRL2_TEXVERTEX[maxverts]) {
        // The memset comes first because it would wipe the name, the vertex pointer and the
        // capacity; it leaves the counters, the lock and the dirty flag at 0. The list only points
        // at verts, so it is usable as long as this struct lives.
        memset(list.get(), 0, sizeof *list);
        snprintf(list->name, sizeof list->name, "testFont");
        list->vertaddr = verts.get();
        list->maxverts = maxverts;
    }
    GRL2_FONT_LIST* operator->() { return list.get(); }
    GRL2_FONT_LIST* get() { return list.get(); }
};

// Pixel x and y of a normalised device point.
using grl2test::PixX;
using grl2test::PixY;

// Width is the sum of the glyph advances in pixels times size / 23: "AB" is 15 + 13 = 28, and "W"
// at 11.5 is 18 / 2 = 9. A size of 0 gives 0 here, although GRL2_AddText takes it for 23. The tab
// and 0x7f add nothing, "j" counts its own advance of about 5.5 instead of its listed width of 5,
// and a count beyond the text, as 10 for "AB", stops at its end.
TEST(Grl2TextWidth, PartVectors) {
    struct Case {
        const char* text;
        int n;
        float size;
        float want;
    } cases[] = {
        {"AB", 2, 23.0f, 28.0f},   {"AB", 2, 46.0f, 56.0f},  {"AB", 2, 0.0f, 0.0f},     {"AB", 1, 23.0f, 15.0f},
        {"A\tB", 3, 23.0f, 28.0f}, {"j", 1, 23.0f, 0.017188f * 320.0f},    {"~", 1, 23.0f, 16.0f},    {"W", 1, 11.5f, 9.0f},
        {"AB", 10, 23.0f, 28.0f},  {"", 0, 23.0f, 0.0f},     {"m\x7f", 2, 23.0f, 19.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GRL2_TextWidth(&G_font, c.text, c.n, c.size), c.want, 1e-4) << c.text << " at " << c.size;
    }
}

// The call takes no size, so it answers in pixels of the 23 high font: i, W and m are 7, 18 and 19
// wide, and a count of 2 leaves the m out.
TEST(Grl2TextWidth, MaxCharWidth) {
    EXPECT_EQ(GRL2_TextMaxCharWidth(&G_font, "iWm", 3), 19.0f);
    EXPECT_EQ(GRL2_TextMaxCharWidth(&G_font, "iWm", 2), 18.0f);
    EXPECT_EQ(GRL2_TextMaxCharWidth(&G_font, "\t\n", 2), 0.0f);
    EXPECT_EQ(GRL2_TextMaxCharWidth(&G_font, "", 5), 0.0f);
}

TEST(Grl2AddText, CellsAndPlacement) {
    TestFontList fl(1000);
    // Size 23 and 0 give the same cells: 0.75 x 23 x 1.2 = 20.7 pixels tall.
    for (float size : {23.0f, 0.0f}) {
        fl->numverts = fl->numcmds = 0;
        ASSERT_EQ(GRL2_AddText(&G_font, fl.get(), "AB", 100.0f, 50.0f, size, 1.2f), 0);  // first command: 0
        ASSERT_EQ(fl->numverts, 12u);
        const GRL2_TEXVERTEX* v = fl->vertaddr;
        EXPECT_NEAR(PixY(v[1].y) - PixY(v[0].y), 20.7f, 1e-3);
        EXPECT_NEAR(PixX(v[0].x), 100.0f, 1e-3);
        EXPECT_NEAR(PixY(v[0].y), 50.0f - 0.1f, 1e-3);  // text sits a tenth of a pixel higher
        EXPECT_NEAR(PixX(v[5].x), 115.0f, 1e-3);       // "A" is 15 wide
        EXPECT_NEAR(PixX(v[11].x), 128.0f, 1e-3);
        // Corner order and texture coordinates of "A".
        const GRL2_GLYPH& a = G_font.glyphs['A' - 32];
        // The two triangles share the diagonal from bottom left to top right. ReadTexts in the
        // test helpers takes vertex 0 as top left and vertex 2 as top right, so another order
        // would break it too.
        const float want[6][2] = {{a.uLeft, a.vTop},  {a.uLeft, a.vBottom},  {a.uRight, a.vTop},
                                  {a.uLeft, a.vBottom}, {a.uRight, a.vTop}, {a.uRight, a.vBottom}};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(v[k].u, want[k][0]) << k;
            EXPECT_EQ(v[k].v, want[k][1]) << k;
        }
    }
    // The tall line factor and a doubled size.
    fl->numverts = fl->numcmds = 0;
    GRL2_AddText(&G_font, fl.get(), "A", 0.0f, 0.0f, 46.0f, 1.5f);
    EXPECT_NEAR(PixY(fl->vertaddr[1].y) - PixY(fl->vertaddr[0].y), 0.75f * 46.0f * 1.5f, 1e-3);
    EXPECT_NEAR(PixX(fl->vertaddr[5].x) - PixX(fl->vertaddr[0].x), 30.0f, 1e-3);
}

TEST(Grl2AddText, ControlCharactersLeaveNoGapAndLongTextIsCut) {
    TestFontList fl(2000);
    GRL2_AddText(&G_font, fl.get(), "A\tB\x01", 10.0f, 10.0f, 23.0f, 1.2f);
    ASSERT_EQ(fl->numverts, 12u);
    EXPECT_EQ(fl->vertaddr[6].x, fl->vertaddr[5].x);  // "B" starts where "A" ends

    fl->numverts = fl->numcmds = 0;
    // The cut is at 100 characters, 100 x 6 = 600 vertices. All 150 would need 900 + 5 of the 2000
    // vertices, so the text length stops it and not the capacity.
    const std::string longText(150, 'x');
    GRL2_AddText(&G_font, fl.get(), longText.c_str(), 0.0f, 0.0f, 23.0f, 1.2f);
    EXPECT_EQ(fl->numverts, 600u);
    EXPECT_EQ(fl->cmds[0].p[1].u, 600u);

    fl->numverts = fl->numcmds = 0;
    EXPECT_EQ(GRL2_AddText(&G_font, fl.get(), "", 0.0f, 0.0f, 23.0f, 1.2f), 0);
    EXPECT_EQ(fl->numcmds, 0u);
}

// An append that finds a triangles command at the end of the list extends it and returns its
// handle. p[0] holds the first vertex and p[1] the vertex count: 18 + 18 + 6 = 42 for two words
// and a symbol.
TEST(Grl2AddText, ConsecutiveTextsAndSymbolsShareOneCommand) {
    TestFontList fl(1000);
    EXPECT_EQ(GRL2_AddText(&G_font, fl.get(), "one", 0.0f, 0.0f, 23.0f, 1.2f), 0);
    EXPECT_EQ(GRL2_AddText(&G_font, fl.get(), "two", 0.0f, 30.0f, 23.0f, 1.2f), 0);
    EXPECT_EQ(GRL2_AddSymbol(&G_symbols, fl.get(), 3, 50.0f, 50.0f, 1.0f), 0);
    EXPECT_EQ(fl->numcmds, 1u);
    EXPECT_EQ(fl->cmds[0].type, GRL2_FONT_TRIANGLES);
    EXPECT_EQ(fl->cmds[0].p[0].u, 0u);
    EXPECT_EQ(fl->cmds[0].p[1].u, 42u);
    EXPECT_EQ(fl->most, 42u);
    // A state command in between starts a new triangles command.
    GRL2_TranslateFont(fl.get(), 5.0f, 5.0f);
    EXPECT_EQ(GRL2_AddText(&G_font, fl.get(), "x", 0.0f, 0.0f, 23.0f, 1.2f), 2);
    EXPECT_EQ(fl->cmds[2].p[0].u, 42u);
    EXPECT_EQ(fl->cmds[2].p[1].u, 6u);
}

TEST(Grl2AddText, OverflowRefusesTheOneAppendAndKeepsTheList) {
    testsupport::TempRoot root;
    InitSysLog();
    TestFontList fl(40);
    ASSERT_EQ(GRL2_AddText(&G_font, fl.get(), "abcd", 0.0f, 0.0f, 23.0f, 1.2f), 0);  // 24 + 5 <= 40
    // Three characters need 18 vertices: 24 + 18 + 5 = 47 is over 40, so nothing of the text is
    // stored. Seven tries go two beyond the limit of five log lines. The 0 returned is also the
    // handle of the command in the list, so the counts below are what prove the refusal.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(GRL2_AddText(&G_font, fl.get(), "abc", 0.0f, 0.0f, 23.0f, 1.2f), 0);
    EXPECT_EQ(fl->numcmds, 1u);
    EXPECT_EQ(fl->numverts, 24u);
    EXPECT_EQ(fl->cmds[0].p[1].u, 24u);
    // Symbols need 6 + 5 free vertices; 24 + 11 fits, then no more.
    GRL2_AddSymbol(&G_symbols, fl.get(), 0, 10.0f, 10.0f, 1.0f);
    EXPECT_EQ(fl->numverts, 30u);
    GRL2_AddSymbol(&G_symbols, fl.get(), 0, 10.0f, 10.0f, 1.0f);
    GRL2_AddSymbolRotated(&G_symbols, fl.get(), 18, 10.0f, 10.0f, 0.3f, 1.0f);
    GRL2_AddBitmap(fl.get(), 0, 0, 1, 1, 0, 0, 10, 10, 0);
    EXPECT_EQ(fl->numverts, 30u);
    EXPECT_EQ(fl->numcmds, 1u);
    const auto lines = LogLines(root);
    EXPECT_EQ(CountLines(lines, "ERROR GRL2: testFont out of text vertices @40..."), 5u);  // first five only
    EXPECT_EQ(CountLines(lines, "GRL2: out of text vertices @40..."), 2u);
    EXPECT_EQ(CountLines(lines, "GRL2: testFont out of text vertices @40..."), 1u);
}

// An append here would need no new command, as the last one is a triangles command that can grow,
// so the lock has to hold on that path too. The dirty flag is cleared by hand so that a refused
// append setting it would show.
TEST(Grl2AddText, PushedListRefusesQuadsEvenWhenItCouldExtend) {
    TestFontList fl(1000);
    GRL2_AddText(&G_font, fl.get(), "static", 0.0f, 0.0f, 23.0f, 1.2f);
    fl->locked = 1;  // as after a push to its buffer object
    fl->dirty = 0;
    EXPECT_EQ(GRL2_AddText(&G_font, fl.get(), "more", 0.0f, 0.0f, 23.0f, 1.2f), 0);
    EXPECT_EQ(GRL2_AddSymbol(&G_symbols, fl.get(), 1, 0.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ(fl->numverts, 36u);
    EXPECT_EQ(fl->cmds[0].p[1].u, 36u);
    EXPECT_EQ(fl->dirty, 0u) << "refused: the list stays as it was pushed, and drawn";
}

// A symbol is centred on the given point, while text starts at its left end and top. Its width in
// pixels is the cell width times the scale; the height is also multiplied by 240 / 256. Symbol 18
// has a cell of 126 x 124 texels, so at 0.3 it is 37.8 wide and 124 x 0.9375 x 0.3 = 34.875 high.
TEST(Grl2AddSymbol, SizesAndPlacement) {
    TestFontList fl(1000);
    struct Case {
        int symbol;
        float scale, width, height;
    } cases[] = {
        {0, 1.0f, 20.0f, 18.75f}, {0, 2.0f, 40.0f, 37.5f}, {18, 0.3f, 37.8f, 34.875f}, {28, 0.5f, 8.5f, 4.21875f},
    };
    for (const Case& c : cases) {
        fl->numverts = fl->numcmds = 0;
        GRL2_AddSymbol(&G_symbols, fl.get(), c.symbol, 200.0f, 100.0f, c.scale);
        const GRL2_TEXVERTEX* v = fl->vertaddr;
        EXPECT_NEAR(PixX(v[5].x) - PixX(v[0].x), c.width, 1e-3) << c.symbol;
        EXPECT_NEAR(PixY(v[5].y) - PixY(v[0].y), c.height, 1e-3) << c.symbol;
        EXPECT_NEAR((PixX(v[5].x) + PixX(v[0].x)) / 2.0f, 200.0f, 1e-3);
        EXPECT_NEAR((PixY(v[5].y) + PixY(v[0].y)) / 2.0f, 100.0f, 1e-3);
        const GRL2_SYMBOL& s = G_symbols.symbols[c.symbol];
        EXPECT_EQ(v[0].u, s.uLeft);
        EXPECT_EQ(v[0].v, s.vTop);
        EXPECT_EQ(v[5].u, s.uRight);
        EXPECT_EQ(v[5].v, s.vBottom);
    }
}

// Valid numbers are 0 to 32, so 33 is the first one refused. A first append would return 0 as
// well, so the empty command list is what proves the refusals.
TEST(Grl2AddSymbol, NumberBeyondTheSetIsRefusedAndLogged) {
    testsupport::TempRoot root;
    InitSysLog();
    TestFontList fl(100);
    EXPECT_EQ(GRL2_AddSymbol(&G_symbols, fl.get(), 33, 0.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ(GRL2_AddSymbolRotated(&G_symbols, fl.get(), 40, 0.0f, 0.0f, 1.0f, 0.5f), 0);
    EXPECT_EQ(GRL2_AddSymbol(&G_symbols, fl.get(), -1, 0.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ(fl->numcmds, 0u);
    const std::string log = testsupport::LogText(root);
    EXPECT_NE(log.find("\n\nsymbolnum(33) >= symboldesc->numsymbols(33)\n\n"), std::string::npos);
    EXPECT_NE(log.find("symbolnum(40) >= symboldesc->numsymbols(33)"), std::string::npos);
}

// The point (319.5, 240.5) maps to (0, 0), which leaves the turned corner offsets alone in the
// vertices. A quarter turn takes (x, y) to (-y, x). It is made in normalised units, so a symbol of
// 20 x 18.75 pixels becomes 2 x 0.0390625 x 320 = 25 wide and 2 x 0.03125 x 240 = 15 high.
TEST(Grl2AddSymbol, RotationTurnsCornersCounterClockwise) {
    TestFontList fl(100);
    GRL2_AddSymbolRotated(&G_symbols, fl.get(), 0, 319.5f, 240.5f, 1.0f, static_cast<float>(M_PI / 2));
    const GRL2_TEXVERTEX* v = fl->vertaddr;
    const float hw = 20.0f / 320.0f / 2.0f, hh = 20.0f / 256.0f / 2.0f;  // normalised device units
    // Top left (-hw, +hh) turned by 90 degrees goes to (-hh, -hw).
    EXPECT_NEAR(v[0].x, -hh, 1e-6);
    EXPECT_NEAR(v[0].y, -hw, 1e-6);
    // Bottom right (+hw, -hh) goes to (+hh, +hw).
    EXPECT_NEAR(v[5].x, hh, 1e-6);
    EXPECT_NEAR(v[5].y, hw, 1e-6);
    EXPECT_EQ(v[0].u, G_symbols.symbols[0].uLeft);
}

TEST(Grl2AddBitmap, CornersFlagsAndFreeQuad) {
    TestFontList fl(100);
    // Hidden text, then a picture with flags 0 into the same command: visible again.
    GRL2_AddText(&G_font, fl.get(), "hidden", 0.0f, 0.0f, 23.0f, 1.2f);
    fl->cmds[0].flags = GRL2_SKIP;
    // The texture values come first, then the screen corners. The flags given replace those of the
    // command joined, so they act on the text already in it and not only on the picture.
    EXPECT_EQ(GRL2_AddBitmap(fl.get(), 0.0f, 0.46875f, 0.625f, 0.0f, 0.0f, 0.0f, 640.0f, 480.0f, 0), 0);
    EXPECT_EQ(fl->cmds[0].flags, 0u);
    const GRL2_TEXVERTEX* v = fl->vertaddr + 36;
    const float want[6][4] = {{0, 0, 0.0f, 0.46875f},   {0, 480, 0.0f, 0.0f},     {640, 0, 0.625f, 0.46875f},
                              {0, 480, 0.0f, 0.0f},     {640, 0, 0.625f, 0.46875f}, {640, 480, 0.625f, 0.0f}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(v[k].x, GRL2_NdcX(want[k][0])) << k;
        EXPECT_EQ(v[k].y, GRL2_NdcY(want[k][1])) << k;
        EXPECT_EQ(v[k].u, want[k][2]) << k;
        EXPECT_EQ(v[k].v, want[k][3]) << k;
    }
    // Free quad: S2/T1, S1/T2, S4/T4, S1/T2, S4/T4, S3/T3.
    fl->numverts = fl->numcmds = 0;
    const float t[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    const float s[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    GRL2_AddBitmapQuad(fl.get(), t, s, GRL2_SKIP);
    EXPECT_EQ(fl->cmds[0].flags, GRL2_SKIP);
    // Each row is a screen pair and a texture pair, counted from 0. Vertex 0 is {1, 0}: screen
    // s[2], s[3] = (30, 40) with texture t[0], t[1] = (0.1, 0.2). The first two texture pairs are
    // crossed against the screen pairs, the last two are not.
    const int order[6][2] = {{1, 0}, {0, 1}, {3, 3}, {0, 1}, {3, 3}, {2, 2}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(fl->vertaddr[k].x, GRL2_NdcX(s[2 * order[k][0]])) << k;
        EXPECT_EQ(fl->vertaddr[k].y, GRL2_NdcY(s[2 * order[k][0] + 1])) << k;
        EXPECT_EQ(fl->vertaddr[k].u, t[2 * order[k][1]]) << k;
        EXPECT_EQ(fl->vertaddr[k].v, t[2 * order[k][1] + 1]) << k;
    }
}

// ---- the generated atlases ------------------------------------------------

constexpr int kWidths[95] = {7,  6,  9,  13, 13, 16, 15, 5,  7,  7,  9,  16, 5,  13, 5,  11, 13, 13, 13,
                             13, 13, 13, 13, 13, 13, 13, 5,  5,  16, 16, 16, 10, 17, 15, 13, 14, 16, 12,
                             11, 15, 16, 7,  9,  15, 12, 18, 15, 16, 12, 17, 14, 11, 14, 15, 14, 18, 13,
                             14, 13, 7,  11, 7,  13, 10, 13, 12, 13, 11, 13, 12, 8,  13, 13, 7,  5,  13,
                             7,  19, 13, 13, 13, 13, 9,  11, 8,  13, 12, 17, 12, 12, 12, 7,  8,  7,  16};

// Glyph coordinates are stored with six decimals, so the expected ones are rounded alike: 1 / 128
// = 0.0078125 becomes 0.007813.
double Six(double v) { return std::round(v * 1e6) / 1e6; }

// The test rebuilds each cell from the widths alone. Cells start at column 1, keep two columns
// between them and go to a new row of 23 texels when one would pass column 128: "*" starts at 119
// and just fits with 119 + 9 = 128, then "+" opens row 1.
TEST(Grl2Atlas, GlyphCellsFollowTheLayout) {
    EXPECT_EQ(G_font.height, 23);
    int col = 1, row = 0;
    for (int i = 0; i < 95; ++i) {
        const GRL2_GLYPH& g = G_font.glyphs[i];
        const char c = static_cast<char>(32 + i);
        EXPECT_EQ(g.width, kWidths[i]) << c;
        const float advance = c == 'j' ? 0.017188f : kWidths[i] / 320.0f;
        EXPECT_FLOAT_EQ(g.advance, advance) << c;
        if (col + kWidths[i] > 128) {
            ++row;
            col = 1;
        }
        double left = col, right = col + kWidths[i], top = 23.0 * row, bottom = 23.0 * (row + 1);
        // The plain rule puts j, k and l at 79 to 84, 86 to 99 and 101 to 108 in row 8; the stored
        // cells differ from that by half columns or more. Only the edges are replaced: col still
        // advances by the listed widths, so "m" opens row 9 as the rule has it.
        if (c == 'j') left = 79, right = 82.5;
        if (c == 'k') left = 86.5, right = 99.5;
        if (c == 'l') left = 101.5, right = 108.5;
        // Row 11 would end at 12 x 23 = 276, outside the 256 rows of the atlas. Row 8 ends with
        // "l" at 108.5, which leaves room for 16 columns behind it.
        if (c == '~') left = 111, right = 127, top = 184, bottom = 207;  // moved into the atlas
        EXPECT_FLOAT_EQ(g.uLeft, static_cast<float>(Six(left / 128))) << c;
        EXPECT_FLOAT_EQ(g.uRight, static_cast<float>(Six(right / 128))) << c;
        EXPECT_FLOAT_EQ(g.vTop, static_cast<float>(Six(1.0 - top / 256))) << c;
        EXPECT_FLOAT_EQ(g.vBottom, static_cast<float>(Six(1.0 - bottom / 256))) << c;
        EXPECT_GE(g.vBottom, 0.0f) << c;  // every cell lies inside the atlas
        col += kWidths[i] + 2;
    }
    EXPECT_EQ(row, 11);  // by the plain rule "~" would start a twelfth row
    // Both fonts have the same cells byte for byte, which is why the next test can check the
    // second atlas against the cells of G_font.
    EXPECT_EQ(std::memcmp(&G_font, &G_font2, sizeof G_font), 0);
}

// Coverage of a texel of an atlas by (column, row from the top).
int Alpha(const uint16_t* atlas, int x, int yTop) { return atlas[(255 - yTop) * 128 + x] & 0xF; }

// Every printable glyph has ink, all of it inside its cell; texels outside
// every cell are empty; colour equals alpha (premultiplied white).
TEST(Grl2Atlas, GlyphInkStaysInsideItsCell) {
    for (const uint16_t* atlas : {G_fontAtlas, G_font2Atlas}) {
        // Holds the index of the glyph whose cell covers each texel, -1 for none. Filling it
        // reveals overlaps, and the second pass needs it to find the texels between the cells.
        std::vector<int> owner(128 * 256, -1);
        for (int i = 0; i < 95; ++i) {
            const GRL2_GLYPH& g = G_font.glyphs[i];
            // Half columns are widened to whole texels: "k" at 86.5 to 99.5 covers 86 to 100. The
            // 1e-3 takes up the six-decimal rounding: a right edge of 27 is stored as 0.210938,
            // comes back as 27.00006 and would otherwise round up to 28.
            const int x0 = static_cast<int>(std::floor(g.uLeft * 128 + 1e-3));
            const int x1 = static_cast<int>(std::ceil(g.uRight * 128 - 1e-3));
            const int y0 = static_cast<int>(std::lround((1.0f - g.vTop) * 256));
            const int y1 = static_cast<int>(std::lround((1.0f - g.vBottom) * 256));
            int ink = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    ASSERT_EQ(owner[y * 128 + x], -1) << "cells overlap at " << x << "," << y;
                    owner[y * 128 + x] = i;
                    ink += Alpha(atlas, x, y);
                }
            // Index 0 is the space, which may be blank. Alpha goes up to 15, so a sum above 20
            // takes at least two inked texels.
            if (i != 0) {
                EXPECT_GT(ink, 20) << static_cast<char>(32 + i);
            }
        }
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 128; ++x) {
                const uint16_t t = atlas[(255 - y) * 128 + x];
                if (owner[y * 128 + x] < 0) {
                    ASSERT_EQ(t, 0) << x << "," << y;
                }
                const int a = t & 0xF;
                ASSERT_EQ(t, (a << 12) | (a << 8) | (a << 4) | a) << x << "," << y;
            }
    }
}

struct SymbolCell {
    int left, top, width, height;
};
// The index is the symbol number, so the order must stay that of G_symbols. Cells may touch:
// symbol 0 covers columns 1 to 20 and symbol 1 starts at 21.
constexpr SymbolCell kSymbolCells[33] = {
    {1, 1, 20, 20},    {21, 1, 20, 20},    {41, 1, 20, 20},   {61, 1, 20, 20},   {81, 1, 20, 20},
    {101, 2, 22, 21},  {1, 22, 25, 24},    {26, 22, 25, 24},  {52, 23, 24, 32},  {76, 23, 25, 32},
    {109, 24, 15, 13}, {108, 39, 17, 14},  {105, 54, 21, 17}, {2, 46, 18, 28},   {22, 46, 18, 28},
    {44, 58, 16, 20},  {63, 58, 16, 20},   {82, 58, 19, 18},  {1, 130, 126, 124}, {4, 99, 17, 18},
    {23, 101, 16, 28}, {36, 81, 14, 15},   {56, 80, 17, 17},  {77, 80, 17, 17},  {97, 80, 17, 17},
    {24, 79, 8, 10},   {24, 89, 8, 10},    {11, 85, 7, 9},    {103, 102, 17, 9}, {58, 98, 9, 14},
    {68, 98, 9, 14},   {78, 98, 9, 14},    {88, 98, 9, 14},
};

TEST(Grl2Atlas, SymbolsAreCentredInTheirCells) {
    EXPECT_EQ(G_symbols.numsymbols, 33);
    for (int s = 0; s < 50; ++s) {
        const GRL2_SYMBOL& r = G_symbols.symbols[s];
        if (s >= 33) {
            EXPECT_EQ(r.uLeft + r.vTop + r.uRight + r.vBottom, 0.0f) << s;
            continue;
        }
        const SymbolCell& c = kSymbolCells[s];
        EXPECT_FLOAT_EQ(r.uLeft, c.left / 128.0f) << s;
        EXPECT_FLOAT_EQ(r.uRight, (c.left + c.width) / 128.0f) << s;
        EXPECT_FLOAT_EQ(r.vTop, 1.0f - c.top / 256.0f) << s;
        EXPECT_FLOAT_EQ(r.vBottom, 1.0f - (c.top + c.height) / 256.0f) << s;
        // Ink, its centre of mass near the cell's centre, nothing on the border.
        double sum = 0, sx = 0, sy = 0;
        for (int y = c.top; y < c.top + c.height; ++y)
            for (int x = c.left; x < c.left + c.width; ++x) {
                const int a = Alpha(G_symbolAtlas, x, y);
                // Since cells may touch, this empty rim is what keeps the ink of neighbours apart.
                const bool border = x == c.left || y == c.top || x == c.left + c.width - 1 || y == c.top + c.height - 1;
                if (border) {
                    EXPECT_EQ(a, 0) << "symbol " << s << " at " << x << "," << y;
                }
                sum += a;
                // The 0.5 weighs each texel at its centre, so even ink over columns 1 to 20
                // averages 11, the same as the expected middle 1 + 20 / 2.
                sx += a * (x + 0.5);
                sy += a * (y + 0.5);
            }
        ASSERT_GT(sum, 0) << s;
        EXPECT_NEAR(sx / sum, c.left + c.width / 2.0, c.width * 0.15) << s;
        // Flags, pins, obstacles and arrows carry their weight low or high.
        EXPECT_NEAR(sy / sum, c.top + c.height / 2.0, c.height * 0.25) << s;
    }
}

}  // namespace
