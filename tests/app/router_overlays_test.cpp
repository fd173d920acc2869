// The PAGE CONFIG and KNOB CONFIG overlays: their rows and states as drawn,
// the one-time layout log, and editing them with the softkeys and knob 0.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "app/mainloop.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/menus/router_fixture.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_text.h"

namespace uitest {
namespace {

// The glyph vertices one drawing of the overlay leaves in the per-frame text list.
uint32_t OverlayVertices(void (*draw)()) {
    GRL2_ClearFontList(&G_fontList2);
    draw();
    return G_fontList2.numverts;
}

// The vertices of one glyph: "A" drawn alone.
uint32_t VerticesPerGlyph() {
    GRL2_FONT_LIST* previous = G_curFontList;
    GRL2_ClearFontList(&G_fontList2);
    GRL2_SetCurFontList(&G_fontList2);
    DrawText(31, 13.0f, DT_TALL | DT_TEXT_LEFT, 0.0f, 0.0f, "A");
    GRL2_SetCurFontList(previous);
    return G_fontList2.numverts;
}

TEST_F(RouterTest, PageConfigRowsShowEnabledOnlyForAvailablePages) {
    InstallOnly({MOD_ENG, MOD_AHRS, MOD_AIR});  // pages 1 to 8 available
    At(3, 422);
    Key(5);
    ASSERT_EQ(G_pageId, 30);
    GRL2_SetCurFontList(&G_fontList);
    const uint32_t glyph = VerticesPerGlyph();
    ASSERT_GT(glyph, 0u);

    G_NVRam.screenEnable = 0x0FE;  // pages 1..7 enabled
    const uint32_t allEnabled = OverlayVertices(DrawPageConfigPage);
    G_NVRam.screenEnable = 0;
    const uint32_t allDisabled = OverlayVertices(DrawPageConfigPage);
    // " DISABLED " has a letter more than " ENABLED ", on each of the seven rows.
    EXPECT_EQ(allDisabled - allEnabled, 7 * glyph);

    // Enabled but not available (no air data: page 4) reads DISABLED.
    InstallOnly({MOD_ENG, MOD_AHRS});
    G_NVRam.screenEnable = 0x0FE;
    EXPECT_EQ(OverlayVertices(DrawPageConfigPage) - allEnabled, glyph);
    EXPECT_EQ(G_configLogOnce[1], 0);
    EXPECT_NE(G_curFontList, &G_fontList2) << "the overlay restores the current text list";
}

TEST_F(RouterTest, PageConfigIsDrawnInTheBottomStrip) {
    At(1, 3);
    Key(6);  // knob 0 pushed on the engine menu
    ASSERT_EQ(G_pageId, 31);
    ASSERT_EQ(G_menuPath, 4225);
    G_framePacing = FRAME_PACING{};
    TickAdvanceManual(100000);
    ASSERT_EQ(DrawFrame(), 1);
    grl2test::Frame f;
    ASSERT_TRUE(f.Read());
    auto lit = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto c = f.At(x, y);
                n += (c[0] > 160 || c[1] > 160 || c[2] > 160) ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(lit(5, 343, 95, 360), 20) << "title, centred on x 50";
    EXPECT_GT(lit(100, 343, 240, 460), 200) << "row names";
    EXPECT_GT(lit(250, 343, 390, 460), 200) << "states";
    EXPECT_GT(lit(400, 348, 640, 430), 200) << "help text";
    EXPECT_EQ(lit(5, 365, 90, 455), 0) << "the strip is clear below the title";
}

TEST_F(RouterTest, KnobConfigTitlesAndTheLayoutLogOnce) {
    G_configLogOnce[0] = 1;
    At(34, 42254);
    const uint32_t single = OverlayVertices(DrawKnobConfigPage);
    EXPECT_TRUE(Logged("KnobList tmpRect{0,340,640,460}, col123{100,250,400}"));
    const size_t lines = LogLines().size();
    OverlayVertices(DrawKnobConfigPage);
    EXPECT_EQ(LogLines().size(), lines) << "logged once per start";

    // Two-knob panels: "RIGHT KNOB" / "CONFIG", or "LEFT KNOB" for the second knob.
    const uint32_t glyph = VerticesPerGlyph();
    SetPanel(3);
    const uint32_t right = OverlayVertices(DrawKnobConfigPage);
    EXPECT_EQ(right - single, 5 * glyph) << "RIGHTKNOBCONFIG against KNOBCONFIG";
    G_knobConfigSel = 1;
    EXPECT_EQ(right - OverlayVertices(DrawKnobConfigPage), glyph) << "LEFT is a letter shorter";

    // States follow the knob's word of knobFuncMask, also for functions it may not take.
    SetPanel(0);
    G_knobConfigSel = 0;
    G_knobRight.allowedMask = 0;
    G_NVRam.knobFuncMask[0] = 0x3FE;
    const uint32_t enabled = OverlayVertices(DrawKnobConfigPage);
    G_NVRam.knobFuncMask[0] = 0;
    EXPECT_EQ(OverlayVertices(DrawKnobConfigPage) - enabled, 9 * glyph);
}

TEST_F(RouterTest, PageConfigEditingAndSave) {
    InstallOnly({MOD_ENG, MOD_AHRS, MOD_AIR});
    At(3, 422);
    Key(5);
    ASSERT_EQ(G_pageId, 30);
    EXPECT_EQ(G_configCursor, 0);
    G_NVRam.screenEnable = 0x002;
    Key(2);
    Key(2);  // row 3
    Turn(0, 1);
    EXPECT_EQ(G_NVRam.screenEnable, 0x00Au);
    Turn(0, -1);
    Turn(0, 1);
    G_NVRam.screenEnable = G_NVRam.screenEnable | 0x200;  // page 9: never available
    Key(5);
    EXPECT_EQ(G_NVRam.screenEnable, 0x00Au);
    EXPECT_TRUE(Logged("PAGE: Saving screenEnable:0x00A"));
    EXPECT_TRUE(SavedNow());
    ASSERT_TRUE(G_msgRing[0].inUse);
    EXPECT_STREQ(G_msgRing[0].text, "Saving Configuration");
    EXPECT_EQ(G_msgRing[0].duration, 32768u);
    EXPECT_EQ(G_pageId, 30);
    Key(1);
    EXPECT_EQ(G_pageId, 3);
    EXPECT_EQ(G_menuPath, 0);
}

TEST_F(RouterTest, SavingNoAvailablePageStoresZeroAndPageRepairsIt) {
    InstallOnly({MOD_ENG});
    At(1, 3);
    Key(6);
    ASSERT_EQ(G_pageId, 31);
    G_NVRam.screenEnable = 0x004;  // only page 2, which needs attitude
    Key(5);
    EXPECT_EQ(G_NVRam.screenEnable, 0u);
    EXPECT_TRUE(Logged("PAGE: G_NVRam.SysNV.screenEnable == SCFG_NO_SCREEN"));
    Key(1);
    ASSERT_EQ(G_pageId, 1);
    Key(1);  // PAGE
    EXPECT_EQ(G_NVRam.screenEnable, kScreenEnableAll);
}

TEST_F(RouterTest, KnobListSwitchesKnobsThenBackToThePageList) {
    // Single knob: KNOBLIST, then straight back.
    At(3, 422);
    Key(5);
    Key(4);
    EXPECT_EQ(G_pageId, 34);
    EXPECT_EQ(G_menuPath, 42254);
    EXPECT_EQ(G_knobRight.function, KNOB_KNOBLST);
    Key(2);
    Key(2);
    Turn(0, -1);
    EXPECT_EQ(G_NVRam.knobFuncMask[0] & 0x8u, 0u);
    Key(4);
    EXPECT_EQ(G_pageId, 30);
    EXPECT_EQ(G_menuPath, 4225);
    EXPECT_EQ(G_knobRight.function, KNOB_PAGELST);

    // Two knobs: the second knob first.
    Fresh();
    SetPanel(3);
    InitKnobs();
    At(3, 422);
    Key(5);
    Key(4);
    UpdateSoftkeys();
    EXPECT_EQ(Label(4), "KNOBLIST");
    Key(4);
    EXPECT_EQ(G_knobConfigSel, 1);
    EXPECT_EQ(G_pageId, 34);
    EXPECT_EQ(Label(4), "PAGELIST");
    Turn(0, 1);  // the cursor is on row 1 of the second knob
    EXPECT_EQ(G_NVRam.knobFuncMask[1] & 0x2u, 0x2u);
    Key(4);
    EXPECT_EQ(G_pageId, 30);

    // TURN SEL / PUSH SEL is stored in mapOpts bit 3.
    Key(4);
    Key(3);
    EXPECT_EQ(G_knobSelectMode, 1);
    EXPECT_EQ(G_NVRam.mapOpts & 0x08, 0x08);
    UpdateSoftkeys();
    EXPECT_EQ(Label(3), "TURN SEL");
}


// The nine rows of KNOB CONFIG in the strip, 13 pixels apart from y 345, the
// ninth ("ZOOM") wholly above the softkey bar's separator line, which stays whole.
TEST_F(RouterTest, KnobConfigRowsClearTheSoftkeySeparator) {
    At(1, 3);
    Key(6);
    Key(4);  // KNOBLIST: KNOB CONFIG over a cleared strip
    ASSERT_EQ(G_pageId, 35);
    G_framePacing = FRAME_PACING{};
    TickAdvanceManual(100000);
    ASSERT_EQ(DrawFrame(), 1);
    grl2test::Frame screen;
    ASSERT_TRUE(screen.Read());
    auto white = [](const grl2test::Rgb& c) { return c[0] > 160 && c[1] > 160 && c[2] > 160; };
    int line = 0;
    for (int x = 1; x < 639; ++x) line += white(screen.At(x, 460)) ? 1 : 0;
    EXPECT_EQ(line, 638) << "the separator, pixel row 460";

    // The overlay's text alone (the engine page under it writes its dial
    // values into the same per-frame list).
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_ClearFontList(&G_fontList2);
    GRL2_SetCurFontList(&G_fontList2);
    DrawKnobConfigPage();
    GRL2_RenderFontList(&G_fontList2);
    grl2test::Frame text;
    ASSERT_TRUE(text.Read());
    auto lit = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += white(text.At(x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(lit(0, 640, 460, 480), 0) << "no text on or below the separator";
    EXPECT_EQ(lit(0, 640, 0, 340), 0) << "no text above the strip";
    for (int i = 1; i <= 9; ++i) {
        const int y = 345 + 13 * (i - 1);
        EXPECT_GT(lit(100, 240, y, y + 11), 20) << "row " << i << " name";
        EXPECT_GT(lit(250, 390, y, y + 11), 20) << "row " << i << " state";
    }
}
}  // namespace
}  // namespace uitest
