// DrawText and its variants, on lists in client memory.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/grl2/grl2_test_util.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_text.h"

namespace {

using grl2test::PixX;
using grl2test::PixY;

// G_drawList and a text list set up in client memory, the text list current.
class DrawTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        memcpy(savedPalette_, G_palette, sizeof savedPalette_);
        InitPalette();
        drawVerts_.reset(new GRL2_VERTEX[2000]);
        textVerts_.reset(new GRL2_TEXVERTEX[4000]);
        GRL2_CreateDrawList(&G_drawList, drawVerts_.get(), 2000, 0, "G_drawList");
        text_ = std::make_unique<GRL2_FONT_LIST>();
        GRL2_CreateFontList(text_.get(), textVerts_.get(), 4000, 0, "testText", 0, GRL2_PROGRAM{});
        GRL2_SetCurFontList(text_.get());
    }
    void TearDown() override {
        GRL2_SetCurFontList(nullptr);
        memset(&G_drawList, 0, sizeof G_drawList);
        memcpy(G_palette, savedPalette_, sizeof savedPalette_);
    }
    // Left, top, right and bottom in pixels of the glyph quads appended.
    void Box(float* l, float* t, float* r, float* b) const {
        *l = PixX(text_->vertaddr[0].x);
        *t = PixY(text_->vertaddr[0].y);
        *r = PixX(text_->vertaddr[text_->numverts - 1].x);
        *b = PixY(text_->vertaddr[text_->numverts - 1].y);
    }
    std::unique_ptr<GRL2_VERTEX[]> drawVerts_;
    std::unique_ptr<GRL2_TEXVERTEX[]> textVerts_;
    std::unique_ptr<GRL2_FONT_LIST> text_;
    float savedPalette_[256][4];
};

TEST_F(DrawTextTest, PlacementByFlags) {
    const float w16 = GRL2_TextWidth(&G_font, "ABC", 3, 16.0f);
    struct Case {
        uint32_t flags;
        float x, y, size;
        float left, top;  // where the text lands
        float lineFactor;
    } cases[] = {
        {DT_TEXT_LEFT, 100, 50, 16, 100, 50, 1.2f},
        {DT_TEXT_CENTER, 320, 50, 16, 320 - w16 / 2, 50, 1.2f},
        {DT_TEXT_RIGHT, 320, 50, 16, 320 - w16, 50, 1.2f},
        {DT_INERT_200 | DT_VCENTER | DT_RIGHT, 320, 100, 16, 320 - w16, 92, 1.2f},  // right, vertical centre
        {DT_INERT_200 | DT_TOP | DT_CENTER, 320, 100, 16, 320 - w16 / 2, 100, 1.2f},  // 0x200 means nothing
        {DT_BOTTOM | DT_VCENTER, 10, 100, 16, 10, 84, 1.2f},  // bottom wins over vertical centre
        {DT_RIGHT | DT_CENTER, 320, 10, 16, 320 - w16 / 2, 10, 1.2f},  // centre wins over right
        {DT_TALL, 10, 10, 16, 10, 10, 1.5f},
    };
    for (const Case& c : cases) {
        GRL2_ClearFontList(text_.get());
        const int end = DrawText(kColorWhite, c.size, c.flags, c.x, c.y, "ABC");
        float l, t, r, b;
        Box(&l, &t, &r, &b);
        EXPECT_NEAR(l, c.left, 1e-3) << std::hex << c.flags;
        EXPECT_NEAR(t, c.top - 0.1f, 1e-3) << std::hex << c.flags;
        EXPECT_NEAR(r - l, w16, 1e-3) << std::hex << c.flags;
        EXPECT_NEAR(b - t, 0.75f * c.size * c.lineFactor, 1e-3) << std::hex << c.flags;
        const double right = static_cast<double>(c.left) + w16;
        EXPECT_EQ(end, static_cast<int>(right >= 0 ? right + 0.5 : right - 0.5)) << std::hex << c.flags;
    }
}

TEST_F(DrawTextTest, ResultRoundsHalvesAwayFromZero) {
    // "." is 5 pixels wide at size 23: ends at x + 5.
    EXPECT_EQ(DrawText(kColorWhite, 23.0f, 0, -7.5f, 0, "."), -3);  // -2.5
    EXPECT_EQ(DrawText(kColorWhite, 23.0f, 0, -2.5f, 0, "."), 3);   // 2.5
    EXPECT_EQ(DrawText(kColorWhite, 23.0f, 0, 0.4f, 0, "%d", 1), 13);
}

TEST_F(DrawTextTest, FormattedTextIsCutTo127AndGlyphsTo100) {
    const std::string longText(200, 'x');
    const int end = DrawText(kColorWhite, 23.0f, 0, 0, 0, "%s", longText.c_str());
    EXPECT_EQ(text_->numverts, 600u);  // 100 glyphs
    EXPECT_EQ(end, static_cast<int>(127 * 12 + 0.5));  // measured over 127 characters
}

TEST_F(DrawTextTest, BoxGoesIntoTheStaticLayer) {
    const uint32_t before = G_drawList.numcmds;
    DrawText(kColorRed, 20.0f, DT_BOX | DT_TOP | DT_RIGHT, 300, 40, "BOX");
    const float w = GRL2_TextWidth(&G_font, "BOX", 3, 20.0f);
    ASSERT_EQ(G_drawList.numcmds, before + 4);
    EXPECT_EQ(G_drawList.cmds[before].type, GRL2_CMD_COLOR);
    EXPECT_EQ(G_drawList.cmds[before].p[0].f, G_palette[kColorRed][0]);
    EXPECT_EQ(G_drawList.cmds[before + 1].type, GRL2_TRIFAN);
    EXPECT_EQ(G_drawList.cmds[before + 2].p[3].f, G_palette[kColorHalfBlack][3]);
    EXPECT_EQ(G_drawList.cmds[before + 3].type, GRL2_TRIFAN);
    // The rectangle: (x, y) to (x + w, y + size - 2), x moved left by w (right-aligned).
    const GRL2_VERTEX* v = G_drawList.vertaddr;
    EXPECT_NEAR(PixX(v[0].x), 300 - w, 1e-3);
    EXPECT_NEAR(PixY(v[0].y), 40, 1e-3);
    EXPECT_NEAR(PixX(v[2].x), 300, 1e-3);
    EXPECT_NEAR(PixY(v[2].y), 58, 1e-3);
    EXPECT_EQ(text_->numverts, 18u);  // the text in the current list all the same

    // A pushed static layer refuses the box; the text is still drawn.
    G_drawList.locked = 1;
    DrawText(kColorRed, 20.0f, DT_BOX | DT_TOP | DT_RIGHT, 300, 80, "BOX");
    EXPECT_EQ(G_drawList.numcmds, before + 4);
    EXPECT_EQ(text_->numverts, 36u);
}

TEST_F(DrawTextTest, OutlinedText) {
    GRL2_DRAW_LIST& dl = G_drawList;
    uint32_t before = dl.numcmds;
    DrawTextOutlined(&dl, kColorYellow, 20.0f, DT_TALL, 100, 100, "HI");
    const float w = GRL2_TextWidth(&G_font, "HI", 2, 20.0f);
    ASSERT_EQ(dl.numcmds, before + 3);
    EXPECT_EQ(dl.cmds[before + 1].type, GRL2_CMD_PENWIDTH);
    EXPECT_EQ(dl.cmds[before + 1].p[0].f, 2.0f);
    EXPECT_EQ(dl.cmds[before + 2].type, GRL2_LINES);
    EXPECT_EQ(dl.cmds[before + 2].p[2].u, 8u);
    // Corners (x - 2, y - 1) and (x + w + 2, y + size + 2) for the tall line.
    EXPECT_NEAR(PixX(dl.vertaddr[0].x), 98, 1e-3);
    EXPECT_NEAR(PixY(dl.vertaddr[0].y), 99, 1e-3);
    EXPECT_NEAR(PixX(dl.vertaddr[4].x), 102 + w, 1e-3);
    EXPECT_NEAR(PixY(dl.vertaddr[3].y), 122, 1e-3);
    EXPECT_EQ(text_->numverts, 12u);

    // White, or a locked list: no outline.
    before = dl.numcmds;
    DrawTextOutlined(&dl, kColorWhite, 20.0f, 0, 100, 100, "HI");
    dl.locked = 1;
    DrawTextOutlined(&dl, kColorYellow, 20.0f, 0, 100, 100, "HI");
    EXPECT_EQ(dl.numcmds, before);
    EXPECT_EQ(text_->numverts, 36u);
}

TEST_F(DrawTextTest, EditFieldCells) {
    // The size that makes "W" 12 pixels wide: 18 x size / 23 = 12.
    const float size = 15.34f;
    ASSERT_EQ(static_cast<int>(GRL2_TextWidth(&G_font, "W", 1, size)), 12);
    const uint32_t before = G_drawList.numcmds;
    const int left = DrawEditText(kColorWhite, kColorGreen, size, "12345", 8, 300, 60, 2, 60);
    EXPECT_EQ(left, 234);
    // One box (four commands), for the cursor cell only.
    EXPECT_EQ(G_drawList.numcmds, before + 4);
    EXPECT_EQ(G_drawList.cmds[before].p[1].f, G_palette[kColorGreen][1]);
    // Each digit centred on its cell: 240, 252, 264, 276, 288.
    const float digit = GRL2_TextWidth(&G_font, "1", 1, size);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(PixX(text_->vertaddr[6 * i].x), 240 + 12 * i - digit / 2, 1e-3) << i;
    // The cursor on another line: no box.
    DrawEditText(kColorWhite, kColorGreen, size, "12345", 3, 300, 60, 2, 61);
    EXPECT_EQ(G_drawList.numcmds, before + 4);
}

TEST(TextHelpers, FitChars) {
    EXPECT_EQ(TextFitChars(16, 25, "ABCDEFG"), 2);
    EXPECT_EQ(TextFitChars(16, 10, "ABCDEFG"), 0);
    EXPECT_EQ(TextFitChars(16, 11, "ABCDEFG"), 1);
    EXPECT_EQ(TextFitChars(16, 500, "ABCDEFG"), 7);
    EXPECT_EQ(TextFitChars(16, 500, ""), 0);
    EXPECT_EQ(TextFitChars(16, 5000, std::string(300, 'a').c_str()), 100);
}

TEST(TextHelpers, TrimSpaces) {
    char t[16] = "ab  ";
    TrimTrailingSpace(t, 16);
    EXPECT_STREQ(t, "ab");
    char t2[16] = "ab\t\r\n";
    TrimTrailingSpace(t2, 16);
    EXPECT_STREQ(t2, "ab");
    char t3[16] = " a b ";
    TrimTrailingSpace(t3, 0);  // n <= 0: unchanged
    EXPECT_STREQ(t3, " a b ");

    char l[16];
    memset(l, 'Z', sizeof l);
    memcpy(l, "  ab", 5);
    TrimLeadingSpace(l, 16);
    EXPECT_STREQ(l, "ab");
    for (int i = 2; i < 16; ++i) EXPECT_EQ(l[i], 0) << i;
    // A text longer than n is first cut to n - 1 characters.
    char cut[8] = {' ', 'a', 'b', 'c', 'd', 'e', 'f', 'g'};
    TrimLeadingSpace(cut, 8);
    EXPECT_STREQ(cut, "abcdef");
    char blank[4] = "   ";
    TrimLeadingSpace(blank, 4);
    EXPECT_STREQ(blank, "");
}

}  // namespace
