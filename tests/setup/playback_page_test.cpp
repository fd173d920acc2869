// The playback menu page: its frame rendered by Mesa and read back, the title
// and the key handed to the flight-plan page.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/palette.h"
#include "grl2/grl2_prims.h"
#include "devices/navdata.h"
#include "setup/playback_page.h"
#include "menus/router.h"
#include "setup/setup.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"

namespace {

grl2test::Rgb PaletteRgb(int index) {
    return {static_cast<int>(G_palette[index][0] * 255.0f + 0.5f), static_cast<int>(G_palette[index][1] * 255.0f + 0.5f),
            static_cast<int>(G_palette[index][2] * 255.0f + 0.5f)};
}

TEST(PlaybackPage, FrameClearsTheLeftAreaWithALineUnderTheTitle) {
    testsupport::InitGraphicsOnce();
    GRL2_ClearDrawList(&G_drawList2);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawPlaybackFrame();
    EXPECT_GT(G_checkHandles[17], 0);
    GRL2_PushDrawList(&G_drawList2);  // a static list: uploaded once built
    GRL2_RenderDrawList(&G_drawList2);
    grl2test::Frame f;
    ASSERT_TRUE(f.Read());
    EXPECT_TRUE(grl2test::Near(f.At(200, 100), PaletteRgb(0)));
    // The line under the title (one pixel row at y 29, as rasterised).
    bool line = false;
    for (int y = 28; y <= 30; ++y) line |= static_cast<bool>(grl2test::Near(f.At(200, y), PaletteRgb(8)));
    EXPECT_TRUE(line);
    EXPECT_TRUE(grl2test::Near(f.At(200, 40), PaletteRgb(0)));
    EXPECT_TRUE(grl2test::Near(f.At(500, 100), grl2test::kWhite));  // right of the area: untouched
    GRL2_ClearDrawList(&G_drawList2);
}

TEST(PlaybackPage, MenuTitleAndKeyToTheFlightPlanPage) {
    testsupport::InitGraphicsOnce();
    GRL2_ClearFontList(&G_fontList2);
    GRL2_FONT_LIST* before = G_curFontList;
    G_menuPath = 53;  // the flight-plan page's view: EDIT opens its edit state
    G_Nav.fltPlan.activePlan = 3;
    DrawPlaybackMenu(5);
    EXPECT_EQ(G_menuPath, 535);
    G_menuPath = 0;
    EXPECT_EQ(G_curFontList, before);
    EXPECT_GT(G_fontList2.numverts, 0u);
    GRL2_ClearFontList(&G_fontList2);
}

}  // namespace
