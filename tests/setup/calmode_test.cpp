// The set-up menu and the page table: the cursor's moves and wraps, the pages
// the items open, the greyed items, a walk over every page row (its pane, its
// page, its RETURN), the leaving page, and the menu rendered by Mesa and read
// back.
#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "panel/buttons.h"
#include "setup/calmenu.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/ui/ui_fixture.h"

using uitest::UiTest;

namespace {

grl2test::Rgb PaletteRgb(int index) {
    return {static_cast<int>(G_palette[index][0] * 255.0f + 0.5f), static_cast<int>(G_palette[index][1] * 255.0f + 0.5f),
            static_cast<int>(G_palette[index][2] * 255.0f + 0.5f)};
}

class CalMenuTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        testsupport::MakeGpioPins(root_);
        ResetSetupState();
        G_enterCal = 1;
        G_engineCfg.engineType = 0;
        ClearLists();
        GRL2_SetCurFontList(&G_fontList);
    }
    void TearDown() override {
        G_enterCal = 0;
        ResetSetupState();
        ClearLists();
        UiTest::TearDown();
    }
    static void ClearLists() {
        for (GRL2_DRAW_LIST* l : {&G_drawList, &G_drawList2, &G_drawList3, &G_drawList4}) GRL2_ClearDrawList(l);
        for (GRL2_FONT_LIST* l : {&G_fontList, &G_fontList2, &G_fontList3, &G_fontList4}) GRL2_ClearFontList(l);
    }
    // One key on the menu with the keys enabled.
    static void MenuKey(int32_t key) {
        G_keyEvent = key;
        CalibrationMenuPage(1);
        ClearLists();
    }
    static void ModuleModes(int module, int32_t hw, int32_t net, int32_t state = 0) {
        G_modules[module].hwMode = hw;
        G_modules[module].netMode = net;
        G_modules[module].netState = state;
    }
};

TEST_F(CalMenuTest, NextAndPrevMoveTheCursorAndWrapBetweenTheLists) {
    struct Case {
        CAL_MENU from;
        int32_t key;
        CAL_MENU to;
    };
    const std::vector<Case> cases = {
        {{1, 50, 1}, 2, {1, 66, 2}},
        {{1, 66, 2}, 3, {1, 50, 1}},
        {{1, 434, 25}, 2, {0, 50, 26}},     // NEXT on 25: the second list
        {{0, 50, 26}, 3, {1, 434, 25}},     // PREV on 26: the first list
        {{0, 210, 36}, 2, {1, 50, 1}},      // NEXT on 36 wraps to 1
        {{1, 50, 1}, 3, {0, 210, 36}},      // PREV on 1 wraps to 36
        {{1, 50, 1}, 18, {1, 66, 2}},       // held NEXT
        {{0, 66, 27}, 19, {0, 50, 26}},     // held PREV
        {{1, 98, 4}, 6, {1, 98, 4}},        // a knob push is only cleared
    };
    for (const Case& c : cases) {
        G_calMenu = c.from;
        MenuKey(c.key);
        EXPECT_EQ(G_calMenu.listShown, c.to.listShown) << "item " << c.from.item << " key " << c.key;
        EXPECT_EQ(G_calMenu.cursorY, c.to.cursorY) << "item " << c.from.item << " key " << c.key;
        EXPECT_EQ(G_calMenu.item, c.to.item) << "item " << c.from.item << " key " << c.key;
        EXPECT_EQ(G_keyEvent, 0);
        EXPECT_EQ(G_calPage, kCalPageMenu);
    }
}

TEST_F(CalMenuTest, SelectOpensTheItemsPage) {
    const std::vector<std::pair<int, int32_t>> cases = {{8, 9}, {11, 8}, {35, 53}, {36, 55}, {1, 1}, {33, 33}};
    for (auto [item, page] : cases) {
        G_calMenu = CAL_MENU{item <= 25 ? 1 : 0, 50, item};
        G_calPage = kCalPageMenu;
        G_keyEvent = 4;
        CalibrationMenuPage(1);
        EXPECT_EQ(G_calPage, page) << "item " << item;
        ClearLists();
    }
    // Without the keys (a page is shown) the menu leaves the key to the page.
    G_calPage = kCalPageSvn;
    G_keyEvent = 4;
    CalibrationMenuPage(0);
    EXPECT_EQ(G_keyEvent, 4);
    EXPECT_EQ(G_calPage, kCalPageSvn);
}

TEST_F(CalMenuTest, ListsEndBelowTheirLastItem) {
    EXPECT_EQ(DrawCalMenuList1(), 444);
    EXPECT_EQ(DrawCalMenuList2(), 220);
}

// Greyed items by the module modes and the engine type (they still open).
TEST_F(CalMenuTest, GreyedItemsFollowTheModulesAndTheEngineType) {
    struct Case {
        const char* what;
        int32_t air[3], aoa, eng[3], engineType;
        std::vector<std::pair<int, int>> colours;  // item, colour
    };
    const std::vector<Case> cases = {
        {"all measured here", {INTERNAL, NET_OFF, 0}, INTERNAL, {INTERNAL, NET_TXD, 0}, 0,
         {{1, 31}, {2, 31}, {4, 31}, {8, 31}, {10, 31}, {19, 31}, {21, 31}, {22, 21}, {32, 21}}},
        {"air received", {EXTERNAL, NET_RCV, 2}, INTERNAL, {INTERNAL, NET_OFF, 0}, 0,
         {{2, 21}, {3, 21}, {4, 21}, {8, 31}, {10, 31}}},
        {"AOA offline", {INTERNAL, NET_OFF, 0}, OFFLINE, {INTERNAL, NET_OFF, 0}, 0, {{2, 31}, {4, 21}}},
        {"air and engine from the link", {INTERNAL, NET_OFF, 2}, INTERNAL, {EXTERNAL, NET_RCV, 2}, 0,
         {{8, 21}, {10, 21}, {19, 21}, {36, 31}}},
        {"engine offline", {INTERNAL, NET_OFF, 0}, INTERNAL, {OFFLINE, NET_OFF, 0}, 0,
         {{9, 21}, {31, 21}, {33, 31}, {34, 31}}},
        {"Subaru", {INTERNAL, NET_OFF, 0}, INTERNAL, {INTERNAL, NET_OFF, 0}, 7, {{18, 31}, {19, 21}, {20, 21}, {21, 21}}},
        {"type 8", {INTERNAL, NET_OFF, 0}, INTERNAL, {INTERNAL, NET_OFF, 0}, 8, {{19, 31}, {20, 31}, {21, 21}}},
        {"type 9", {INTERNAL, NET_OFF, 0}, INTERNAL, {INTERNAL, NET_OFF, 0}, 9, {{19, 31}, {21, 21}}},
        {"type 6", {INTERNAL, NET_OFF, 0}, INTERNAL, {INTERNAL, NET_OFF, 0}, 6, {{21, 31}}},
    };
    for (const Case& c : cases) {
        ModuleModes(MOD_AIR, c.air[0], c.air[1], c.air[2]);
        ModuleModes(MOD_AOA, c.aoa, NET_OFF);
        ModuleModes(MOD_ENG, c.eng[0], c.eng[1], c.eng[2]);
        G_engineCfg.engineType = c.engineType;
        for (auto [item, colour] : c.colours) EXPECT_EQ(CalMenuItemColour(item), colour) << c.what << ", item " << item;
    }
    G_engineCfg.engineType = 7;
    EXPECT_STREQ(CalMenuItemText(23), "23. Gear Box Temp");
    G_engineCfg.engineType = 3;
    EXPECT_STREQ(CalMenuItemText(23), "23. Carb Temp");
    // A greyed item still opens its page.
    ModuleModes(MOD_ENG, OFFLINE, NET_OFF);
    G_calMenu = CAL_MENU{1, 194, 10};
    MenuKey(4);
    EXPECT_EQ(G_calPage, kCalPageRpm);
}

// Every row: its pane and page draw, and RETURN lands on its parent; every
// menu item opens a page that returns to the menu.
TEST_F(CalMenuTest, EveryPageRowDrawsAndReturnsToItsParent) {
    for (const CAL_PAGE_ROW& row : CalPageRows()) {
        if (row.page == kCalPageLeaving) continue;
        ClearLists();
        GRL2_SetCurFontList(&G_fontList);
        G_calPage = row.page;
        G_keyEvent = 1;
        int32_t passes = 1;
        DispatchCalPage(&passes);
        EXPECT_EQ(G_calPage, row.parent) << row.name;
        EXPECT_EQ(G_keyEvent, 0) << row.name;
        EXPECT_EQ(passes, 1) << row.name;
        EXPECT_GT(G_fontList.numcmds, 0u) << row.name << " drew no text";
        EXPECT_EQ(CalPageParent(row.page), row.parent);
    }
    for (int item = 1; item <= kCalMenuItems; ++item) {
        const int32_t page = CalMenuItems()[item - 1].page;
        const CAL_PAGE_ROW* row = FindCalPage(page);
        ASSERT_NE(row, nullptr) << "item " << item;
        EXPECT_EQ(row->parent, kCalPageMenu) << "item " << item;
    }
    // Parents named by the table: the admin page's sub-pages, the files menu's
    // and the diagnostics menu's.
    EXPECT_EQ(CalPageParent(kCalPageFiles), kCalPageAdmin);
    EXPECT_EQ(CalPageParent(kCalPageDiagnostics), kCalPageAdmin);
    EXPECT_EQ(CalPageParent(kCalPageTransfer), kCalPageAdmin);
    for (int32_t p : {49, 50, 51, 56}) EXPECT_EQ(CalPageParent(p), kCalPageFiles) << p;
    for (int32_t p : {39, 40, 41, 42, 43, 44, 45, 46, 54, 57}) EXPECT_EQ(CalPageParent(p), kCalPageDiagnostics) << p;
    EXPECT_EQ(FindCalPage(37), nullptr);
    EXPECT_EQ(FindCalPage(52), nullptr);
}

// A page id without a row shows the menu alone.
TEST_F(CalMenuTest, UnknownPageDrawsNothingBesidesTheMenu) {
    for (int32_t page : {37, 52, 58, -1, 1000}) {
        G_calPage = page;
        G_keyEvent = 1;
        int32_t passes = 1;
        DispatchCalPage(&passes);
        EXPECT_EQ(G_fontList.numcmds, 0u) << page;
        EXPECT_EQ(G_keyEvent, 1) << page;
    }
}

TEST_F(CalMenuTest, LeavingPageCountsDown) {
    G_calPage = kCalPageLeaving;
    int32_t passes = kCalLeavingPasses;
    DispatchCalPage(&passes);
    EXPECT_EQ(passes, kCalLeavingPasses - 1);
    EXPECT_GT(G_fontList3.numcmds, 0u);
    EXPECT_GT(G_drawList3.numcmds, 1u);
    EXPECT_EQ(G_curFontList, &G_fontList3);
}

// The menu and a page rendered and read back: the black screen, the cursor
// line in green, the title's text, a boxed value.
TEST_F(CalMenuTest, MenuAndABoxedValueReadBack) {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    G_calMenu = CAL_MENU{1, 82, 3};
    CalibrationMenuPage(1);
    G_calPage = kCalPageSvn;
    DispatchCalPage(nullptr);
    for (GRL2_DRAW_LIST* l : {&G_drawList, &G_drawList2}) GRL2_PushDrawList(l);
    GRL2_PushFontList(&G_fontList);
    GRL2_RenderDrawList(&G_drawList);
    GRL2_RenderFontList(&G_fontList);
    grl2test::Frame f;
    ASSERT_TRUE(f.Read());
    EXPECT_TRUE(grl2test::Near(f.At(200, 300), grl2test::kBlack)) << "the screen is cleared black";
    EXPECT_TRUE(grl2test::Near(f.At(18, 82), PaletteRgb(kColorGreen))) << "the cursor line";
    EXPECT_TRUE(grl2test::Near(f.At(18, 90), grl2test::kBlack));
    // Text of the title, the first item and the page's title: some white pixels.
    auto whiteIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (f.At(x, y)[0] > 200 && f.At(x, y)[1] > 200 && f.At(x, y)[2] > 200) ++n;
        return n;
    };
    EXPECT_GT(whiteIn(230, 2, 410, 18), 20) << "Instrument Calibration";
    EXPECT_GT(whiteIn(10, 38, 120, 52), 10) << "1. Admin Settings";
    EXPECT_GT(whiteIn(260, 25, 450, 40), 20) << "Configure Synthetic Vision";
    EXPECT_EQ(whiteIn(10, 250, 240, 440) > 0, true) << "the items of the first list";
    // The value of item 1 of the synthetic-vision page, boxed in yellow at half
    // brightness (the box ends at x 590).
    int boxed = 0;
    for (int y = 51; y <= 62; ++y)
        for (int x = 540; x <= 589; ++x) boxed += grl2test::Near(f.At(x, y), {128, 128, 0}, 30) ? 1 : 0;
    EXPECT_GT(boxed, 40);
    EXPECT_TRUE(grl2test::Near(f.At(600, 56), grl2test::kBlack)) << "right of the value column";
}

}  // namespace
