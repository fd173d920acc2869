// The palette: its contents at boot and changes of single entries.
#include "tests/grl2/grl2_test_util.h"

using grl2test::CountLines;
using grl2test::LogLines;
using testsupport::TempRoot;

namespace {

// Every byte value divided by 256 is exact in a float, so the tests can compare with EXPECT_EQ; a
// full byte therefore never reaches 1.0.
constexpr float kFull = 0.99609375f;  // 0xFF / 256

// The channels stand in the order of the palette's columns: r is column 0 and a is column 3.
struct Entry {
    int index;
    float r, g, b, a;
};

}  // namespace

TEST(Grl2Palette, BootColoursIncludingTheAlarmColours) {
    InitPalette();
    const Entry entries[] = {
        {kColorRed, kFull, 0, 0, kFull},      // alarm: warning
        {kColorGreen, 0, kFull, 0, kFull},    // alarm: normal
        {kColorYellow, kFull, kFull, 0, kFull},  // alarm: caution
        {kColorWhite, kFull, kFull, kFull, kFull},
        {0, 0, 0, 0, kFull},
        {22, kFull, 0x7F / 256.0f, 0, kFull},  // orange of confirmations
        {kColorHalfBlack, 0, 0, 0, 0.5f},
        {kColorNoMatch, kFull, kFull, kFull, 0},
        {63, 0, 0, 0, 0},
        {80, 0, 0, 0, 0},  // never set
        {97, 0x11 / 256.0f, 0xEE / 256.0f, 0, kFull},
        {128, 0, 0, 0x68 / 256.0f, kFull},
        {254, 0xE3 / 256.0f, 0xE3 / 256.0f, 0xE3 / 256.0f, kFull},
        {255, kFull, kFull, kFull, kFull},  // white, not the grey ramp's E4E4E4
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(G_palette[e.index][0], e.r) << e.index;
        EXPECT_EQ(G_palette[e.index][1], e.g) << e.index;
        EXPECT_EQ(G_palette[e.index][2], e.b) << e.index;
        EXPECT_EQ(G_palette[e.index][3], e.a) << e.index;
    }
}

TEST(Grl2Palette, SetColorDividesEachByteBy256AndRefusesIndexesOutside) {
    TempRoot root;
    InitSysLog();
    InitPalette();
    // The outer bytes are FF and the inner ones 00, so columns 0 and 3 become 255/256 and column 1
    // becomes 0.
    EXPECT_EQ(GRL2_SetPaletteColor(3, 0xFF0000FF), 1);
    EXPECT_EQ(G_palette[3][0], kFull);
    EXPECT_EQ(G_palette[3][1], 0.0f);
    EXPECT_EQ(G_palette[3][3], kFull);
    // 256 is the first index past the end. The call is made twice because each refusal must write
    // its own log line, hence the count of 2 below.
    EXPECT_EQ(GRL2_SetPaletteColor(256, 0x11223344), 0);
    EXPECT_EQ(GRL2_SetPaletteColor(256, 0x11223344), 0);
    EXPECT_EQ(GRL2_SetPaletteColor(-1, 0x11223344), 0);
    EXPECT_EQ(CountLines(LogLines(root), "GRL: new indexed color out of Range, i=256 c=11223344"), 2u);
    EXPECT_EQ(CountLines(LogLines(root), "GRL: new indexed color out of Range, i=-1 c=11223344"), 1u);
    // The refused calls must not spill into the last entry, which stays white as InitPalette set
    // it.
    EXPECT_EQ(G_palette[255][0], kFull);
    // G_palette is global, so entry 3 is put back for the tests that run later in this process.
    InitPalette();
}
