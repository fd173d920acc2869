// The CHECK screen through the key router: the sub-page chosen on entry,
// checklist paging, the MAINT. and FLT PLAN entries, the FADEC page's keys,
// the groups shown per sub-page, and the aircraft picture rendered by Mesa.
#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/nvram.h"
#include "engine/engine.h"
#include "grl2/grl2.h"
#include "grl2/grl2_tex.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "menus/router.h"
#include "panel/buttons.h"
#include "setup/aircraft_data.h"
#include "setup/check_pages.h"
#include "setup/setup.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_fixture.h"

namespace {

using grl2test::Near;

class CheckScreenTest : public uitest::UiTest {
protected:
    // The rendering tests of this program start the graphics their own way.
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        UiTest::SetUp();
        ResetSetupState();
        std::memset(G_checklists, 0, sizeof G_checklists);
        G_instValue[RPM].value = 0;
    }
    void TearDown() override {
        std::memset(G_checklists, 0, sizeof G_checklists);
        ResetSetupState();
        UiTest::TearDown();
    }
    static void Key(int32_t event) {
        G_keyEvent = event;
        HandleScreenEvent();
    }
    // A flight page laid out at the top menu level.
    static void OnFlightPage(int32_t page) {
        G_pageId = page;
        G_menuPath = 0;
        InitScreenConfig();
    }
    static bool Drawn(const GRL2_FONT_LIST& list, const std::string& text) {
        for (const grl2test::DrawnText& t : grl2test::ReadTexts(list))
            if (t.text == text) return true;
        return false;
    }
    // A group of G_checkHandles is shown while its jump is skipped.
    static bool GroupShown(int index) { return (G_drawList2.cmds[G_checkHandles[index]].flags & GRL2_SKIP) != 0; }
};

TEST_F(CheckScreenTest, EntryChoosesTheChecklistByEngineSpeedOrTheVpxPage) {
    struct Case {
        int32_t rpmTenths;
        bool vpx;
        int32_t page;
    };
    const Case cases[] = {{0, false, 0}, {14999, false, 2}, {15000, false, 5}, {0, true, kCheckPageVpx}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpmTenths);
        ResetUiState();
        if (c.vpx) Install({MOD_ENG, MOD_AHRS, MOD_AIR, MOD_VPX});
        G_instValue[RPM].value = c.rpmTenths;
        OnFlightPage(3);
        GRL2_ClearFontList(&G_fontList2);
        Key(5);
        EXPECT_EQ(G_pageId, 10);
        EXPECT_EQ(G_checkPage, c.page);
        // The entry lays the screen out and draws the checklist at once.
        if (!c.vpx) {
            EXPECT_TRUE(Drawn(G_fontList2, "Page " + std::to_string(c.page + 1) + " of 20"));
        }
        EXPECT_GT(G_checkHandles[0], 0);
    }
}

TEST_F(CheckScreenTest, PagingSkipsChecklistsWithoutATitleAndWraps) {
    struct Case {
        bool titles;  // titles at 10 to 12 only, else none at all
        int32_t from, key, to;
    };
    const Case cases[] = {
        {true, 10, 4, 12}, {true, 12, 5, 10}, {true, 11, 5, 12}, {true, 0, 4, 12},
        {false, 4, 5, 5},  {false, 5, 4, 4},  {false, 19, 5, 0}, {false, 0, 4, 19},
    };
    OnFlightPage(3);
    Key(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
        std::memset(G_checklists, 0, sizeof G_checklists);
        if (c.titles)
            for (int j = 10; j <= 12; ++j) std::snprintf(G_checklists[j][0], kAircraftText, " List %d", j);
        G_checkPage = c.from;
        GRL2_ClearFontList(&G_fontList2);
        Key(c.key);
        EXPECT_EQ(G_checkPage, c.to);
        EXPECT_EQ(G_menuPath, 0);
        EXPECT_TRUE(Drawn(G_fontList2, "Page " + std::to_string(c.to + 1) + " of 20"));
    }
}

// The example checklists that ./run.sh installs (lists 0, 2 and 5): NEXT PG
// steps through the three, and each page number counts out of the twenty
// places of the file, as the guide shows them.
TEST_F(CheckScreenTest, ExampleChecklistsArePagesOneThreeAndSixOfTwenty) {
    std::filesystem::create_directories(root_.Path("cfg"));
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("cfg/CHKLST.QXD"),
                                       testsupport::ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/tools/cfg/CHKLST.QXD")));
    LoadChecklistFile();
    OnFlightPage(3);
    GRL2_ClearFontList(&G_fontList2);
    Key(5);
    EXPECT_TRUE(Drawn(G_fontList2, "Page 1 of 20"));
    for (const char* page : {"Page 3 of 20", "Page 6 of 20", "Page 1 of 20"}) {
        GRL2_ClearFontList(&G_fontList2);
        Key(5);
        EXPECT_TRUE(Drawn(G_fontList2, page)) << page;
    }
}

TEST_F(CheckScreenTest, MaintAndFlightPlanKeysOpenTheirSubPages) {
    struct Case {
        bool engine;
        float lastFlight;  // hours
        int32_t page, minutes;
    };
    const Case cases[] = {
        {true, 1.5f, 12, 90},
        {false, -2.0f, 11, 120},
        {true, 0.0125f, 12, 1},  // 0.75 min rounds up
        {true, __builtin_nanf(""), 12, 0},
        {true, 1e30f, 12, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastFlight);
        ResetUiState();
        if (!c.engine) Install({MOD_AHRS, MOD_AIR});
        G_NVRam.lastFlight = c.lastFlight;
        OnFlightPage(3);
        Key(5);
        Key(2);
        EXPECT_EQ(G_checkPage, kCheckPageMaint);
        EXPECT_EQ(G_menuPath, 52);
        EXPECT_EQ(G_pageId, c.page);
        EXPECT_EQ(G_dataCopyMinutes, c.minutes);
    }
    ResetUiState();
    OnFlightPage(3);
    Key(5);
    G_Nav.crsSel = 1;
    Key(3);
    EXPECT_EQ(G_checkPage, kCheckPageFlightPlan);
    EXPECT_EQ(G_menuPath, 53);
    EXPECT_EQ(+G_Nav.fltPlan.activePlan, 1);
}

TEST_F(CheckScreenTest, FadecStatusPageTakesOnlyReturn) {
    G_fadec.inUse = 1;
    OnFlightPage(3);
    G_menuPath = 3;
    Key(4);
    ASSERT_EQ(G_checkPage, kCheckPageFadec);
    ASSERT_EQ(G_pageId, 12);
    const int32_t path = G_menuPath;
    NVRAM_RECORD before;
    std::memcpy(&before, &G_NVRam, sizeof before);
    for (int32_t e : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18, 19, 20, 21, 22, 23}) {
        Key(e);
        EXPECT_EQ(G_checkPage, kCheckPageFadec) << e;
        EXPECT_EQ(G_pageId, 12) << e;
        EXPECT_EQ(G_menuPath, path) << e;
    }
    G_knobRight.detents = 3;
    HandleScreenEvent();
    EXPECT_EQ(std::memcmp(&before, &G_NVRam, sizeof before), 0);
    Key(1);
    EXPECT_EQ(G_pageId, 3);
    EXPECT_EQ(G_menuPath, 0);
    G_fadec = {};
}

TEST_F(CheckScreenTest, EachSubPageShowsItsOwnGroupAndOnlyBalanceThePicture) {
    struct Case {
        int32_t page;
        int group;  // -1 none
    };
    const Case cases[] = {{0, 0},   {19, 0},  {20, 8},  {21, 1},  {22, 4},  {23, 0},
                          {24, 14}, {25, 15}, {26, 16}, {27, 17}, {28, -1}};
    OnFlightPage(3);
    Key(5);
    for (int index : {0, 1, 3, 4, 8, 14, 15, 16, 17}) ASSERT_GT(G_checkHandles[index], 0) << index;
    // The row bars and the notice box are built hidden.
    for (int32_t bar : G_checkRowBars) EXPECT_EQ(G_drawList2.cmds[bar].flags & GRL2_SKIP, 0);
    EXPECT_EQ(G_drawList2.cmds[G_checkHandles[10]].flags & GRL2_SKIP, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        G_checkPage = c.page;
        CheckScreenDraw();
        for (int index : {0, 1, 4, 8, 14, 15, 16, 17}) EXPECT_EQ(GroupShown(index), index == c.group) << index;
        const bool picture = (G_fontList.cmds[G_checkHandles[3]].flags & GRL2_SKIP) == 0;
        EXPECT_EQ(picture, c.page == 21);
    }
}

// The row bars go with the maintenance list: a page that leaves part of the
// region bare (the playback menu) shows no bar of a due row.
TEST_F(CheckScreenTest, RowBarsShowOnlyWithTheMaintenanceList) {
    OnFlightPage(3);
    Key(5);
    for (int32_t page : {0, 21, 22, 23, 25, 26, 27, 28}) {
        SCOPED_TRACE(page);
        for (int32_t bar : G_checkRowBars) ChangeSkip(&G_drawList2, bar, 0);  // as a due list leaves them
        G_checkPage = page;
        CheckScreenDraw();
        for (int32_t bar : G_checkRowBars) EXPECT_EQ(G_drawList2.cmds[bar].flags & GRL2_SKIP, 0);
    }
}

// The picture quad shows the first 400 x 340 texels of the picture texture,
// its first row at the bottom, over (0, 0)-(400, 340).
TEST_F(CheckScreenTest, AircraftPictureQuadShowsThePictureTextureUpright) {
    auto* texels = reinterpret_cast<uint16_t*>(G_pictureBuf);
    for (int row = 0; row < kPictureTexels; ++row)
        for (int col = 0; col < kPictureTexels; ++col) {
            uint16_t t = row < 170 ? GRL2_Texel4444(255, 0, 0) : GRL2_Texel4444(0, 255, 0);
            if (col >= 400 || row >= 340) t = GRL2_Texel4444(0, 0, 255);
            texels[row * kPictureTexels + col] = t;
        }
    G_pictureTex.content = GRL2_PICTURE_AIRCRAFT;
    G_pictureTex.uploadPending = 1;
    GRL2_UploadTexture(&G_pictureTex, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);

    G_checkRegion = SCREEN_REGION{nullptr, 0, 0, 639, 459, 319, 229, 640, 460, 0, 1, 0};
    GRL2_ClearDrawList(&G_drawList2);
    GRL2_ClearFontList(&G_fontList);
    BuildCheckScreen();
    GRL2_PushFontList(&G_fontList);  // a static list: uploaded once built, as the layout does
    auto render = [](int32_t page) {
        G_checkPage = page;
        CheckScreenDraw();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderFontList(&G_fontList);
        grl2test::Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    };
    const grl2test::Frame wb = render(21);
    EXPECT_TRUE(Near(wb.At(200, 330), grl2test::kRed, 20));
    EXPECT_TRUE(Near(wb.At(10, 175), grl2test::kRed, 20));
    EXPECT_TRUE(Near(wb.At(200, 10), grl2test::kGreen, 20));
    EXPECT_TRUE(Near(wb.At(395, 160), grl2test::kGreen, 20));
    EXPECT_TRUE(Near(wb.At(200, 345), grl2test::kBlack, 8));
    EXPECT_TRUE(Near(wb.At(405, 100), grl2test::kBlack, 8));
    const grl2test::Frame checklist = render(0);
    EXPECT_TRUE(Near(checklist.At(200, 330), grl2test::kBlack, 8));
    GRL2_ClearDrawList(&G_drawList2);
    GRL2_ClearFontList(&G_fontList);
    G_pictureTex.content = GRL2_PICTURE_NONE;
}

}  // namespace
