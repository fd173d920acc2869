// The AOA ladder: the vertex counts its bands keep by segment, the declutter,
// the capture texts, the read-out of any received value, the offline and
// invalid forms, its three placements, and the landing dot rendered on Mesa.
#include <climits>
#include <cstdio>
#include <string>

#include "grl2/drawtext.h"
#include "tests/instruments/efis_fixture.h"

namespace efistest {
namespace {

class AoaGaugeTest : public EfisTest {
protected:
    void SetUp() override {
        EfisTest::SetUp();
        G_AoaCfg.AOA_ENABLE = 1;
        G_NVRam.aoaGaugeOn = 1;
        G_NVRam.aoaDeclutterOn = 0;
        // Only the ladder's text in the frame's text list.
        G_instLimits[AIRSPEED].ENABLE = G_instLimits[ALTITUDE].ENABLE = 0;
    }
    static uint32_t Points(int h) { return G_drawList.cmds[h].p[1].u; }
    static void Counts(uint32_t* red, uint32_t* yellow, uint32_t* green) {
        const EFIS_HANDLES& h = G_efisHandles;
        *red = Points(h.aoaRed);
        *yellow = Points(h.aoaYellow);
        *green = Points(h.aoaGreen);
    }
    static grl2test::Frame RenderFont(GRL2_FONT_LIST* l) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderFontList(l);
        grl2test::Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    }
    // The frame's read-out matches the text drawn alone at its place (the
    // tape screen's ladder: left 95, top 2).
    static ::testing::AssertionResult Readout(const char* text) {
        const grl2test::Frame got = RenderFont(&G_fontList3);
        GRL2_ClearFontList(&G_fontList4);
        GRL2_SetCurFontList(&G_fontList4);
        DrawText(31, 24, DT_TEXT_CENTER, 115, 100, "%s", text);
        GRL2_SetCurFontList(&G_fontList3);
        const grl2test::Frame want = RenderFont(&G_fontList4);
        int differ = 0, lit = 0;
        for (int y = 95; y < 135; ++y)
            for (int x = 80; x < 150; ++x) {
                const bool a = got.At(x, y)[0] > 128, b = want.At(x, y)[0] > 128;
                lit += b ? 1 : 0;
                differ += a != b ? 1 : 0;
            }
        if (differ <= 3 && lit > 20) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << text << "\": " << differ << " pixels differ, " << lit << " lit";
    }
    static grl2test::Rgb Palette(int i) {
        return {static_cast<int>(G_palette[i][0] * 255), static_cast<int>(G_palette[i][1] * 255),
                static_cast<int>(G_palette[i][2] * 255)};
    }
};

TEST_F(AoaGaugeTest, BandsCutFromTheBottomBySegment) {
    Layout(2);
    ASSERT_GT(G_efisHandles.aoaGroup, 0);
    struct Case {
        int32_t segment;
        uint32_t red, yellow, green;
    };
    const Case cases[] = {
        {0, 36, 24, 18},   // the whole ladder
        {6, 36, 24, 18},   {7, 36, 24, 16},  {13, 36, 24, 2},
        {14, 36, 24, 0},   // all red and yellow, no green
        {15, 36, 22, 0},   // the lowest yellow bar gone
        {21, 36, 4, 0},    {22, 36, 0, 0},   {23, 32, 0, 0},
        {30, 4, 0, 0},     {31, 4, 0, 0},    // the first chevron only
        {-7, 36, 24, 18},  {INT32_MAX, 4, 0, 0},  {INT32_MIN, 36, 24, 18},  // received values, clamped
    };
    for (const Case& c : cases) {
        G_AoaState.aoaSegment = c.segment;
        Frame();
        uint32_t r, y, g;
        Counts(&r, &y, &g);
        EXPECT_EQ(r, c.red) << c.segment;
        EXPECT_EQ(y, c.yellow) << c.segment;
        EXPECT_EQ(g, c.green) << c.segment;
        EXPECT_TRUE(Shown(G_drawList, G_efisHandles.aoaGroup));
        EXPECT_FALSE(Shown(G_drawList, G_efisHandles.aoaInvalid));
    }
}

TEST_F(AoaGaugeTest, DeclutterAndTheOffSetting) {
    G_NVRam.aoaDeclutterOn = 1;
    G_AoaCfg.DECLUTTER_SEGMENT = 10;
    Layout(2);
    for (int32_t segment : {0, 10, 11, 31}) {
        G_AoaState.aoaSegment = segment;
        Frame();
        EXPECT_EQ(Shown(G_drawList, G_efisHandles.aoaGroup), segment > 10) << segment;
    }
    G_NVRam.aoaDeclutterOn = 0;
    G_NVRam.aoaGaugeOn = 0;
    G_AirData.validCount = 0;
    Frame();
    EXPECT_FALSE(Shown(G_drawList, G_efisHandles.aoaGroup));
    EXPECT_FALSE(Shown(G_drawList, G_efisHandles.aoaInvalid));
}

// The read-out: the capture step's point, the angle of any received value in
// three characters, dashes while the air data is invalid.
TEST_F(AoaGaugeTest, ReadoutTexts) {
    Layout(2);
    struct Case {
        int32_t aoa, segment, landing, capture, valid;
        const char* text;
        uint32_t yellow;  // the yellow band's count: the ladder's segment
    };
    const Case cases[] = {
        {0, 5, 1, 3, 40, "1AP", 20},  // the landing set's approach point, ladder at 16
        {0, 5, 0, 1, 40, "00L", 24},   {0, 5, 0, 2, 40, "0AA", 0},  {0, 5, 0, 4, 40, "0PF", 24},
        {0, 5, 1, 6, 40, "1SA", 0},    {77, 12, 0, 0, 40, "077", 24},
        {123456, 31, 0, 0, 40, "999", 0},  {INT32_MIN, 0, 0, 0, 40, "-99", 24},
        {77, 31, INT32_MIN, 5, 40, "077", 0},  {0, 5, INT32_MAX, 3, 40, "1AP", 20},
        {77, 31, 0, 2, 0, "---", 24},  // invalid: the ladder at 6
    };
    for (const Case& c : cases) {
        G_AoaState = {c.aoa, c.segment, c.landing, c.capture};
        G_AirData.validCount = c.valid;
        Frame();
        EXPECT_TRUE(Readout(c.text));
        EXPECT_EQ(Points(G_efisHandles.aoaYellow), c.yellow) << c.text;
        EXPECT_EQ(Shown(G_drawList, G_efisHandles.aoaInvalid), c.valid == 0) << c.text;
    }
}

// Offline or not enabled: nothing built, nothing drawn.
TEST_F(AoaGaugeTest, OfflineOrDisabledDrawsNothing) {
    G_AoaCfg.AOA_ENABLE = 0;
    Layout(2);
    const uint32_t without = G_drawList.numcmds;
    EXPECT_EQ(G_efisHandles.aoaGroup, 0);
    Frame();
    const uint32_t texts = G_fontList3.numverts;
    G_AoaCfg.AOA_ENABLE = 1;
    G_modules[MOD_AOA].hwMode = OFFLINE;
    Layout(2);
    EXPECT_EQ(G_drawList.numcmds, without);
    EXPECT_EQ(G_efisHandles.aoaGroup, 0);
    Frame();
    EXPECT_EQ(G_fontList3.numverts, texts);
    G_modules[MOD_AOA].hwMode = INTERNAL;
    Layout(2);
    EXPECT_GT(G_drawList.numcmds, without);
    Frame();
    EXPECT_GT(G_fontList3.numverts, texts);
}

// The ladder's frame (white, 40 x 94) at its place: the tape screen, the
// round gauges, and the map inset, which is built into the per-frame list with
// its text in the per-frame text list.
TEST_F(AoaGaugeTest, PlacementsByPage) {
    Layout(2);
    Frame();
    grl2test::Frame f = Render();
    EXPECT_TRUE(grl2test::Near(f.At(95, 60), grl2test::kWhite, 40));  // left edge at 95, 2..96
    Layout(4);
    Frame();
    f = Render();
    const int c = G_efisRegion.x0 + 6, e = G_efisRegion.y0 + 40;
    EXPECT_TRUE(grl2test::Near(f.At(c, e + 60), grl2test::kWhite, 40));
    EXPECT_TRUE(grl2test::Near(f.At(c + 40, e + 60), grl2test::kWhite, 40));

    G_pageId = 7;
    G_mapRegion.x0 = 100;
    G_mapRegion.y0 = 30;
    GRL2_ClearDrawList(&G_drawList);
    GRL2_ClearDrawList(&G_drawList2);
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_SetCurFontList(&G_fontList);
    const uint32_t statics = G_drawList.numcmds, texts = G_fontList.numcmds, frameTexts = G_fontList3.numverts;
    BuildAoaGauge();
    DrawAoaGauge();
    EXPECT_EQ(G_curFontList, &G_fontList);
    EXPECT_EQ(G_drawList.numcmds, statics);
    EXPECT_EQ(G_fontList.numcmds, texts);
    EXPECT_GT(G_fontList3.numverts, frameTexts);
    EXPECT_TRUE(Shown(G_drawList3, G_efisHandles.aoaGroup));
    f = Render();
    EXPECT_TRUE(grl2test::Near(f.At(195, 110), grl2test::kWhite, 40));  // left edge at 100 + 95
    EXPECT_TRUE(grl2test::Near(f.At(235, 110), grl2test::kWhite, 40));
}

// The dot is green while the landing set is in use, black otherwise; its
// centre stays black.
TEST_F(AoaGaugeTest, LandingDotRendersGreen) {
    Layout(2);
    const int fx = 115, dy = 55;  // (95 + 20, trunc(2 + 53))
    for (int32_t landing : {1, 0}) {
        G_AoaState = {0, 0, landing, 0};
        Frame();
        const grl2test::Frame f = Render();
        EXPECT_TRUE(grl2test::Near(f.At(fx + 4, dy), landing == 1 ? Palette(kColorGreen) : grl2test::kBlack, 40))
            << landing;
        EXPECT_TRUE(grl2test::Near(f.At(fx - 4, dy), landing == 1 ? Palette(kColorGreen) : grl2test::kBlack, 40));
        EXPECT_TRUE(grl2test::Near(f.At(fx, dy), grl2test::kBlack, 40));
    }
}

}  // namespace
}  // namespace efistest
