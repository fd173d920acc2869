// Text, symbols and pictures rendered on Mesa, headless, and read back.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/grl2/grl2_test_util.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_tex.h"
#include "grl2/grl2_text.h"

using grl2test::Frame;
using grl2test::Near;
using grl2test::Rgb;
using testsupport::TempRoot;

namespace {

// The draw list and the font lists are globals, so each test starts by emptying them. G_pictureTex
// and G_pictureBuf are not reset here, so a test that uses them must first put in the contents it
// relies on.
class Grl2ContentRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        InitSysLog();
        GRL2_ClearDrawList(&G_drawList3);
        for (GRL2_FONT_LIST* l : {&G_fontList2, &G_fontListMapSymbols, &G_fontListMapTerrain}) GRL2_ClearFontList(l);
        // DrawText is given no list, so its text goes to the current one. The text tests render
        // G_fontList2 and depend on this choice.
        GRL2_SetCurFontList(&G_fontList2);
    }
    // Clears to opaque black, draws the lists in the order given and reads the pixels back. The
    // lists keep their entries, so a test can render the same list twice, or must clear it before
    // adding something that is to be seen alone. The read is checked with EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    Frame Render(std::initializer_list<GRL2_FONT_LIST*> lists) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (GRL2_FONT_LIST* l : lists) GRL2_RenderFontList(l);
        Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    }
    // The largest channel, not a weighted brightness, so pure red counts as bright as white.
    static int Lum(const Rgb& c) { return std::max({c[0], c[1], c[2]}); }

    TempRoot root_;
};

// The lit pixels of a frame.
struct Lit {
    // The box starts inside out so that the first lit pixel sets all four edges. With no lit pixel
    // it stays that way (maxX - minX is -641), so callers check count before they use the edges.
    int count = 0, minX = 640, maxX = -1, minY = 480, maxY = -1;
};
Lit LitPixels(const Frame& f, int threshold) {
    Lit l;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const Rgb c = f.At(x, y);
            if (std::max({c[0], c[1], c[2]}) <= threshold) continue;
            ++l.count;
            l.minX = std::min(l.minX, x);
            l.maxX = std::max(l.maxX, x);
            l.minY = std::min(l.minY, y);
            l.maxY = std::max(l.maxY, y);
        }
    return l;
}

TEST_F(Grl2ContentRender, TextLightsOnlyItsMeasuredBox) {
    struct Case {
        const char* text;
        float size;
        uint32_t flags;
        float x, y;
    } cases[] = {
        {"HELLO WORLD 0123456789", 23.0f, DT_TEXT_LEFT, 40.0f, 100.0f},
        {"gjpqy|[]{}()_~", 30.0f, DT_TEXT_CENTER, 320.0f, 300.0f},
        {"Altitude 12500 ft", 16.0f, DT_TEXT_RIGHT | DT_TALL, 600.0f, 420.0f},
    };
    for (const Case& c : cases) {
        // Render draws everything in the list, so text left from the case before would light
        // pixels outside this case's box.
        GRL2_ClearFontList(&G_fontList2);
        const int end = DrawText(kColorWhite, c.size, c.flags, c.x, c.y, "%s", c.text);
        // The width comes from the measuring function, not from the drawing call, so the two are
        // checked against each other.
        const float w = GRL2_TextWidth(&G_font, c.text, static_cast<int>(strlen(c.text)), c.size);
        const Frame f = Render({&G_fontList2});
        const Lit lit = LitPixels(f, 40);
        // Must stop here when nothing is lit, because the box of an empty Lit means nothing.
        ASSERT_GT(lit.count, 50) << c.text;
        // The measured box: from the right end back by the width, the line's size tall.
        const float left = static_cast<float>(end) - w;
        // y is the top of the line, or its middle when DT_VCENTER is set.
        const float top = (c.flags & DT_VCENTER) ? c.y - c.size / 2 : c.y;
        // One pixel of slack on each side allows for rounding and smoothed edges. With top at 100
        // and a size of 23, lit rows may run from 99 to 124.
        EXPECT_GE(lit.minX, static_cast<int>(std::floor(left)) - 1) << c.text;
        EXPECT_LE(lit.maxX, static_cast<int>(std::ceil(left + w)) + 1) << c.text;
        EXPECT_GE(lit.minY, static_cast<int>(std::floor(top)) - 1) << c.text;
        EXPECT_LE(lit.maxY, static_cast<int>(std::ceil(top + c.size)) + 1) << c.text;
        // Ink spreads over most of the width and the height of the glyph cells.
        EXPECT_GT(lit.maxX - lit.minX, w * 0.8f) << c.text;
        EXPECT_GT(lit.maxY - lit.minY, c.size * 0.5f) << c.text;
    }
}

TEST_F(Grl2ContentRender, TextIsWhiteWhateverTheColourIndex) {
    DrawText(kColorRed, 40.0f, 0, 100.0f, 100.0f, "IIII");
    const Frame f = Render({&G_fontList2});
    int white = 0, tinted = 0;
    for (int y = 95; y < 145; ++y)
        for (int x = 95; x < 200; ++x) {
            const Rgb c = f.At(x, y);
            // Drops the background and the dim edge pixels. Since Lum takes the largest channel, a
            // pure red pixel (255, 0, 0) passes this filter and is counted as tinted below.
            if (Lum(c) < 200) continue;
            (std::abs(c[0] - c[1]) < 24 && std::abs(c[1] - c[2]) < 24) ? ++white : ++tinted;
        }
    EXPECT_GT(white, 40);
    EXPECT_EQ(tinted, 0);
}

TEST_F(Grl2ContentRender, SymbolTurnedByNinetyDegreesLightsTheTurnedCell) {
    // Symbol 13 (a tall obstacle, 18 x 28 texels) at scale 3: 54 x 78.75 pixels upright.
    const float cx = 320.0f, cy = 240.0f, scale = 3.0f;
    // The position is the centre of the symbol, so an upright cell 54 pixels wide covers x from
    // 293 to 347.
    GRL2_AddSymbol(&G_symbols, &G_fontListMapSymbols, 13, cx, cy, scale);
    const Lit upright = LitPixels(Render({&G_fontListMapSymbols}), 40);
    ASSERT_GT(upright.count, 100);
    EXPECT_GT(upright.maxY - upright.minY, upright.maxX - upright.minX);  // taller than wide
    EXPECT_GE(upright.minX, cx - 27 - 1);
    EXPECT_LE(upright.maxX, cx + 27 + 1);

    // Without this the upright symbol would be drawn again under the turned one and spoil its box.
    GRL2_ClearFontList(&G_fontListMapSymbols);
    GRL2_AddSymbolRotated(&G_symbols, &G_fontListMapSymbols, 13, cx, cy, scale, static_cast<float>(M_PI / 2));
    const Lit turned = LitPixels(Render({&G_fontListMapSymbols}), 40);
    ASSERT_GT(turned.count, 100);
    // Turned in normalised device units: 78.75 x 4/3 = 105 pixels wide, 54 x 3/4 = 40.5 tall.
    EXPECT_GT(turned.maxX - turned.minX, turned.maxY - turned.minY);
    // A length of 78.75 pixels upright is 78.75 / 240 = 0.328 in device units. Laid along x, where
    // a unit is 320 pixels, it becomes 105 pixels, or 52.5 to each side of the centre.
    EXPECT_GE(turned.minX, cx - 52.5f - 1);
    EXPECT_LE(turned.maxX, cx + 52.5f + 1);
    EXPECT_GE(turned.minY, cy - 20.25f - 1);
    EXPECT_LE(turned.maxY, cy + 20.25f + 1);
    // The upright cell ends 27 pixels from the centre, so light beyond 30 shows that the symbol
    // really was turned.
    EXPECT_LT(turned.minX, cx - 30);  // lit where the upright cell never reaches
    EXPECT_GT(turned.maxX, cx + 30);
}

TEST_F(Grl2ContentRender, SymbolsCarryTheirOwnColours) {
    GRL2_AddSymbol(&G_symbols, &G_fontListMapSymbols, 0, 100.0f, 100.0f, 2.0f);  // magenta disc
    GRL2_AddSymbol(&G_symbols, &G_fontListMapSymbols, 31, 200.0f, 100.0f, 3.0f);  // green arrow
    const Frame f = Render({&G_fontListMapSymbols});
    // Samples the centre of each symbol. The limits below are loose, enough to tell the hues apart
    // without fixing exact texel values.
    const Rgb magenta = f.At(100, 100), green = f.At(200, 100);
    EXPECT_GT(magenta[0], 180);
    EXPECT_LT(magenta[1], 120);
    EXPECT_GT(magenta[2], 180);
    EXPECT_LT(green[0], 80);
    EXPECT_GT(green[1], 180);
}

// A 24-bit BMP: the top half of the picture red, the bottom half blue.
std::string TwoColourBmp(int w, int h) {
    // BMP rows are padded to a multiple of 4 bytes: 64 pixels take 192 bytes as they are, while 65
    // would take 195, padded to 196.
    const int stride = (3 * w + 3) & ~3;
    std::string s(54 + static_cast<size_t>(stride) * h, '\0');
    // Writes byte by byte, lowest first, as BMP wants, whatever the byte order of the host.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    s[0] = 'B';
    s[1] = 'M';
    put32(2, static_cast<uint32_t>(s.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    // Planes and bits per pixel are 16-bit fields; their high bytes are already zero from the
    // fill.
    s[26] = 1;
    s[28] = 24;
    put32(34, static_cast<uint32_t>(stride * h));
    for (int row = 0; row < h; ++row)  // row 0 is the bottom of the picture
        for (int col = 0; col < w; ++col) {
            // Pixels are stored blue, green, red. Green is never written and stays zero.
            char* p = &s[54 + static_cast<size_t>(row) * stride + 3 * static_cast<size_t>(col)];
            const bool top = row >= h / 2;
            p[0] = static_cast<char>(top ? 0 : 255);  // blue
            p[2] = static_cast<char>(top ? 255 : 0);  // red
        }
    return s;
}

TEST_F(Grl2ContentRender, BmpPictureShowsUprightOnThePictureTexture) {
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("pic.bmp"), TwoColourBmp(64, 64)));
    uint8_t info[36];
    // The file was written under root_ but is loaded by its bare name. A result of 0 means
    // success.
    ASSERT_EQ(LoadBitmap("pic.bmp", G_pictureBuf, kPictureBufSize, info), 0);
    G_pictureTex.content = GRL2_PICTURE_AIRCRAFT;
    // GRL2_UploadTexture sends the buffer only when this is set, and clears it afterwards.
    G_pictureTex.uploadPending = 1;
    GRL2_UploadTexture(&G_pictureTex, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    EXPECT_EQ(G_pictureTex.uploadPending, 0u);
    // The picture fills 64 of the texture's 1024 texels each way. v runs from 0.0625 at the top
    // edge down to 0 because row 0 of the buffer is the bottom of the picture. The quad is 128
    // pixels tall, so red and blue meet at y = 164.
    const float vTop = 64.0f / 1024.0f, uRight = 64.0f / 1024.0f;
    GRL2_AddBitmap(&G_fontListMapTerrain, 0.0f, vTop, uRight, 0.0f, 100.0f, 100.0f, 228.0f, 228.0f, 0);
    const Frame f = Render({&G_fontListMapTerrain});
    EXPECT_TRUE(Near(f.At(164, 120), grl2test::kRed, 20));
    EXPECT_TRUE(Near(f.At(164, 210), grl2test::kBlue, 20));
    EXPECT_TRUE(Near(f.At(90, 120), grl2test::kBlack, 8));

    // Without uploadPending the texture keeps what it has.
    memset(G_pictureBuf, 0xFF, 2048 * 64);
    GRL2_UploadTexture(&G_pictureTex, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    const Frame again = Render({&G_fontListMapTerrain});
    EXPECT_TRUE(Near(again.At(164, 120), grl2test::kRed, 20));
}

// An 8-bit chart page image in memory (file header, info header, 256 colours, pixels).
std::vector<uint8_t> ChartPage(int w, int h, uint8_t index) {
    const int stride = (w + 3) & ~3;
    const size_t offset = 54 + 1024;
    // Fills everything with the index, then zeroes the headers and the colour table, so only the
    // pixels keep it. The header fields must be written after that memset. The pixels start at 54
    // + 256 * 4 = 1078.
    std::vector<uint8_t> img(offset + static_cast<size_t>(stride) * h, index);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) img[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
    };
    memset(img.data(), 0, offset);
    img[0] = 'B';
    img[1] = 'M';
    put32(2, static_cast<uint32_t>(img.size()));
    put32(10, static_cast<uint32_t>(offset));
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    img[28] = 8;
    put32(34, static_cast<uint32_t>(stride) * h);
    return img;
}

TEST_F(Grl2ContentRender, ChartPageFillsThePictureTexture) {
    uint16_t colours[256] = {};
    // Only entry 7 has a colour, and the page's own colour table is all zero, so a green texel
    // must come from this table.
    colours[7] = GRL2_Texel4444(0, 255, 0);
    memset(G_pictureBuf, 0, kPictureBufSize);
    const std::vector<uint8_t> page = ChartPage(640, 459, 7);
    ASSERT_EQ(GRL2_ConvertIndexedImage(page.data(), page.size(), colours), 1);
    EXPECT_EQ(G_pictureTex.content, static_cast<uint32_t>(GRL2_PICTURE_CHART));
    auto texel = [](int col, int row) {
        const uint8_t* p = G_pictureBuf + static_cast<size_t>(row) * 2048 + 2 * static_cast<size_t>(col);
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    };
    // Green and alpha at 15, red and blue at 0. The checks take the first and last texel of the
    // 640 x 459 page, then the first column and row past it, which must stay untouched.
    EXPECT_EQ(texel(0, 0), 0x0F0F);
    EXPECT_EQ(texel(639, 458), 0x0F0F);
    EXPECT_EQ(texel(640, 0), 0);
    EXPECT_EQ(texel(0, 459), 0);

    // Through a page buffer, the header inside it.
    memset(G_pictureBuf, 0, kPictureBufSize);
    const std::vector<uint8_t> small = ChartPage(100, 50, 7);
    // The page sits 64 bytes in and ends exactly at the end of the buffer, so the room left must
    // be counted from the header, not from the buffer's start.
    std::vector<uint8_t> pageBuffer(small.size() + 64, 0);
    memcpy(pageBuffer.data() + 64, small.data(), small.size());
    GRL2_UploadIndexedImage(pageBuffer.data(), pageBuffer.size(), pageBuffer.data() + 64, colours);
    EXPECT_EQ(texel(99, 49), 0x0F0F);
    EXPECT_EQ(texel(100, 49), 0);
}

TEST_F(Grl2ContentRender, ChartPageWithBadSizesIsRefused) {
    uint16_t colours[256] = {};
    colours[7] = GRL2_Texel4444(255, 255, 255);
    struct Case {
        const char* name;
        // Byte offset of the header field that is overwritten in an otherwise good 640 x 400 page.
        // That page has 256000 bytes of pixels in a file of 257078, so 500 rows would need 320000.
        // The value 0x80000000 is negative as a signed number and would slip past a check for too
        // large alone.
        size_t at;
        uint32_t value;
    } cases[] = {
        {"file size beyond the buffer", 2, 0x7FFFFFFF},
        {"width beyond the texture", 18, 1025},
        {"height beyond the texture", 22, 1025},
        {"image size beyond the file", 34, 0x100000},
        {"rows beyond the image", 22, 500},
        {"negative image size", 34, 0x80000000},
    };
    for (const Case& c : cases) {
        memset(G_pictureBuf, 0, kPictureBufSize);
        // A marker: a refused page must leave both the content kind and the buffer as they were.
        G_pictureTex.content = GRL2_PICTURE_MAP;
        std::vector<uint8_t> page = ChartPage(640, 400, 7);
        for (int i = 0; i < 4; ++i) page[c.at + i] = static_cast<uint8_t>((c.value >> (8 * i)) & 0xFF);
        EXPECT_EQ(GRL2_ConvertIndexedImage(page.data(), page.size(), colours), 0) << c.name;
        EXPECT_EQ(G_pictureTex.content, static_cast<uint32_t>(GRL2_PICTURE_MAP)) << c.name;
        EXPECT_EQ(G_pictureBuf[0], 0) << c.name;
    }
    // No page, or a header outside the buffer.
    std::vector<uint8_t> page = ChartPage(64, 64, 7);
    GRL2_UploadIndexedImage(page.data(), page.size(), nullptr, colours);
    // A header pointer one past the end has no bytes left to read. The content is still the marker
    // set in the last turn of the loop.
    GRL2_UploadIndexedImage(page.data(), page.size(), page.data() + page.size(), colours);
    EXPECT_EQ(G_pictureTex.content, static_cast<uint32_t>(GRL2_PICTURE_MAP));
}

TEST_F(Grl2ContentRender, PrimitivesDrawWhereTheySay) {
    // The colour applies to shapes appended after it, so it is set before each one.
    GRL2_SetColorIndex(&G_drawList3, kColorGreen);
    GRL2_Circle(&G_drawList3, 100.0f, 100.0f, 30.0f, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(&G_drawList3, kColorYellow);
    GRL2_WideArc(&G_drawList3, 400.0f, 240.0f, 100.0f, 20.0f, 0.0f, static_cast<float>(M_PI));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderDrawList(&G_drawList3);
    Frame f;
    ASSERT_TRUE(f.Read());
    EXPECT_TRUE(Near(f.At(100, 100), grl2test::kGreen));
    EXPECT_TRUE(Near(f.At(100, 135), grl2test::kBlack));
    // The band from angle 0 (below the centre) counter-clockwise to pi (above), through the right.
    EXPECT_TRUE(Near(f.At(500, 240), grl2test::kYellow));
    // Angles give x = 400 + 100 sin a and y = 240 + 100 cos a, so 0.3 lands near (429.6, 335.5),
    // on the middle of the band.
    EXPECT_TRUE(Near(f.At(429, 335), grl2test::kYellow));  // angle 0.3
    // The left side lies at 3/2 pi, outside the sweep.
    EXPECT_TRUE(Near(f.At(300, 240), grl2test::kBlack));
}

}  // namespace
