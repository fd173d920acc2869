// The labels of the discrete inputs, on lists in client memory: where each
// line lands, which boxes are drawn behind it, and when nothing is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "panel/discrete.h"
#include "grl2/grl2.h"
#include "grl2/grl2_text.h"
#include "tests/grl2/grl2_test_util.h"
#include "ui/screen.h"

namespace {

using grl2test::PixX;
using grl2test::PixY;

class InputLabels : public ::testing::Test {
protected:
    void SetUp() override {
        memcpy(savedPalette_, G_palette, sizeof savedPalette_);
        memcpy(&savedDrawList3_, &G_drawList3, sizeof savedDrawList3_);
        memcpy(&savedFontList3_, &G_fontList3, sizeof savedFontList3_);
        InitPalette();
        drawVerts_.reset(new GRL2_VERTEX[2000]);
        textVerts_.reset(new GRL2_TEXVERTEX[4000]);
        GRL2_CreateDrawList(&G_drawList3, drawVerts_.get(), 2000, 0, "G_drawList3");
        GRL2_CreateFontList(&G_fontList3, textVerts_.get(), 4000, 0, "G_fontList3", 0, GRL2_PROGRAM{});
        GRL2_SetCurFontList(&G_fontList);  // whatever was current is current again afterwards
        ClearInputBlock();
        G_efisRegion = {};
        G_efisRegion.x0 = 0;
        G_efisRegion.y0 = 20;
        G_efisRegion.x1 = 400;
        G_efisRegion.y1 = 300;
        G_engRegion = {};
        G_engRegion.x0 = 100;
        G_engRegion.y0 = 200;
        G_pageId = 4;
    }
    void TearDown() override {
        GRL2_SetCurFontList(nullptr);
        // The real lists as they were: later suites in this process draw into them.
        memcpy(&G_drawList3, &savedDrawList3_, sizeof savedDrawList3_);
        memcpy(&G_fontList3, &savedFontList3_, sizeof savedFontList3_);
        memcpy(G_palette, savedPalette_, sizeof savedPalette_);
        ClearInputBlock();
        G_pageId = kPageStartup;
    }
    void On(int n, int usage, const char* label) {
        G_inputs[n - 1].usage = usage;
        snprintf(G_inputs[n - 1].label, sizeof G_inputs[n - 1].label, "%s", label);
        G_inputBits |= 1 << (n - 1);
    }
    // Right end and top of the text appended, in pixels.
    float Right() const { return PixX(G_fontList3.vertaddr[G_fontList3.numverts - 1].x); }
    float Left() const { return PixX(G_fontList3.vertaddr[0].x); }
    float Top() const { return PixY(G_fontList3.vertaddr[0].y); }
    // Commands appended to the box list (a cleared list holds its no-op).
    uint32_t DrawCommands() const { return G_drawList3.numcmds - 1; }

    std::unique_ptr<GRL2_VERTEX[]> drawVerts_;
    std::unique_ptr<GRL2_TEXVERTEX[]> textVerts_;
    float savedPalette_[256][4];
    GRL2_DRAW_LIST savedDrawList3_;
    GRL2_FONT_LIST savedFontList3_;
};

}  // namespace

TEST_F(InputLabels, PlacementByPage) {
    struct Case {
        int page;
        float right, top;  // of input 3's line
        float size;
    };
    const Case cases[] = {
        {4, 398, 20 + 15 + 2 * 15, 16},    // 2 pixels inside the EFIS region
        {2, 315, 20 + 3 + 2 * 15, 16},
        {13, 315, 20 + 30 + 2 * 10, 11},
        {1, 356, 200 + 183 + 2 * 15, 16},  // from the ENG region
    };
    for (const Case& c : cases) {
        GRL2_ClearFontList(&G_fontList3);
        ClearInputBlock();
        On(3, INPUT_GENERIC, "GEAR UP");  // input 3 alone: the third line
        G_pageId = c.page;
        DrawInputLabels();
        ASSERT_GT(G_fontList3.numverts, 0u) << c.page;
        EXPECT_NEAR(Right(), c.right, 1e-3) << c.page;
        EXPECT_NEAR(Top(), c.top - 0.1f, 1e-3) << c.page;
        EXPECT_NEAR(Right() - Left(), GRL2_TextWidth(&G_font, "GEAR UP", 7, c.size), 1e-3) << c.page;
        EXPECT_EQ(G_curFontList, &G_fontList);  // the current text list is restored
    }
}

TEST_F(InputLabels, NothingOnOtherPagesOrOffTheScreen) {
    On(1, INPUT_GENERIC, "INPUT-1");
    for (int page : {7, 8, 40}) {
        G_pageId = page;
        DrawInputLabels();
        EXPECT_EQ(G_fontList3.numverts, 0u) << page;
    }
    G_pageId = 2;
    G_efisRegion.x1 = 800;  // x = 715
    DrawInputLabels();
    EXPECT_EQ(G_fontList3.numverts, 0u);
    G_inputs[0].usage = INPUT_NONE;
    G_efisRegion.x1 = 400;
    DrawInputLabels();
    EXPECT_EQ(G_fontList3.numverts, 0u);
}

TEST_F(InputLabels, FuelTransferShowsItsOnTimeAndFlashesAfterTheTimeOut) {
    On(1, INPUT_TANK_TRANSFER, "TANK3 XFR");
    G_inputs[0].timeout = 60;
    G_inputs[0].onTime = 70;
    DrawInputLabels();
    EXPECT_NEAR(Right() - Left(), GRL2_TextWidth(&G_font, "TANK3 XFR 1:10", 14, 16), 1e-3);
    EXPECT_GT(DrawCommands(), 0u);  // the yellow box on an even count
    EXPECT_EQ(GRL2_GetColorIndex(&G_drawList3), 14);
    GRL2_ClearDrawList(&G_drawList3);
    G_inputs[0].onTime = 71;
    DrawInputLabels();
    EXPECT_EQ(DrawCommands(), 0u);
    G_inputs[0].onTime = 58;  // before the time-out: no box
    DrawInputLabels();
    EXPECT_EQ(DrawCommands(), 0u);
}

TEST_F(InputLabels, BoxesAndFixedTexts) {
    struct Case {
        int usage;
        const char* label;
        const char* shown;
        int boxColour;  // -1: no box
    };
    const Case cases[] = {
        {INPUT_CANOPY, "CANOPY", "CANOPY", 2},
        {INPUT_GEAR, "GEAR DN", "GEAR DN", 6},
        {INPUT_FLAPS, "FLAPS", "FLAPS", -1},
        {INPUT_BUTTON_1, "x", "BUTTON_1", -1},
        {INPUT_BUTTON_5, "x", "BUTTON_5", -1},
        {12, "ODD", "ODD", -1},
    };
    for (const Case& c : cases) {
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        ClearInputBlock();
        On(2, c.usage, c.label);
        DrawInputLabels();
        ASSERT_GT(G_fontList3.numverts, 0u) << c.shown;
        EXPECT_NEAR(Right() - Left(), GRL2_TextWidth(&G_font, c.shown, static_cast<int>(strlen(c.shown)), 16), 1e-3)
            << c.shown;
        if (c.boxColour < 0) {
            EXPECT_EQ(DrawCommands(), 0u) << c.shown;
        } else {
            EXPECT_GT(DrawCommands(), 0u) << c.shown;
            EXPECT_EQ(GRL2_GetColorIndex(&G_drawList3), c.boxColour) << c.shown;
        }
    }
}
