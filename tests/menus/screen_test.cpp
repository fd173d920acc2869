// Screen layout: the regions of every page, the builders called by pointer, the
// static lists, and the PAGE rotation with its availability.
#include <string>
#include <vector>

#include "core/numeric.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_fixture.h"

using testsupport::Exists;
using uitest::UiTest;

namespace {

struct Reg {
    int row;  // row of G_screenRects, -1: cleared
    int variant;
    int active;
};
constexpr Reg kOff{-1, 0, 0};
constexpr Reg F(int row) { return {row, kRegionFull, 1}; }
constexpr Reg C(int row) { return {row, kRegionCompact, 1}; }

::testing::AssertionResult RegionIs(const SCREEN_REGION& r, const Reg& want, const char* name) {
    if (want.row < 0) {
        if (r.rect != nullptr || r.active != 0 || r.redraw != 0)
            return ::testing::AssertionFailure() << name << " should be cleared";
        return ::testing::AssertionSuccess();
    }
    if (r.rect != &G_screenRects[want.row])
        return ::testing::AssertionFailure() << name << " has row " << (r.rect ? r.rect - G_screenRects : -1)
                                             << ", want " << want.row;
    if (r.variant != want.variant || r.active != want.active)
        return ::testing::AssertionFailure() << name << " variant/active " << r.variant << "/" << r.active;
    const GRL2_RECT& q = G_screenRects[want.row];
    if (r.x0 != q.x0 || r.y0 != q.y0 || r.x1 != q.x1 || r.y1 != q.y1 || r.width != q.x1 - q.x0 + 1 ||
        r.height != q.y1 - q.y0 + 1 || r.cx != q.x0 + (q.x1 - q.x0) / 2 || r.cy != q.y0 + (q.y1 - q.y0) / 2)
        return ::testing::AssertionFailure() << name << " geometry does not match its row";
    return ::testing::AssertionSuccess();
}

class ScreenLayout : public UiTest {};

TEST_F(ScreenLayout, RegionsOfEveryPageOnBothPanels) {
    struct Case {
        int page;
        bool engine;    // engine module installed
        int mapEngine;  // the engine strip on the map page
        Reg efis, map, check, eng;
        int pageAfter;
    } cases[] = {
        {1, true, 0, kOff, kOff, kOff, F(0), 1},
        {2, true, 0, F(3), kOff, kOff, kOff, 2},
        {3, true, 0, F(3), kOff, kOff, C(4), 3},
        {4, true, 0, F(3), kOff, kOff, C(4), 4},
        {9, true, 0, F(3), kOff, kOff, C(4), 9},
        {5, true, 0, C(6), C(11), kOff, kOff, 5},
        {6, true, 0, C(6), C(11), kOff, C(7), 6},
        {7, true, 1, kOff, F(0), kOff, C(4), 7},
        {7, true, 0, kOff, F(0), kOff, kOff, 8},
        {7, false, 1, kOff, F(0), kOff, kOff, 8},
        {8, true, 1, kOff, F(0), kOff, kOff, 8},
        {10, true, 0, C(6), kOff, C(8), C(7), 10},
        {11, true, 0, kOff, kOff, F(0), kOff, 11},
        {12, true, 0, kOff, kOff, F(3), C(4), 12},
        {20, true, 0, kOff, kOff, F(3), C(4), 20},
        {13, true, 0, C(6), kOff, C(11), kOff, 13},
        {14, true, 0, C(6), kOff, C(8), C(7), 14},
        {14, false, 0, C(6), kOff, C(11), kOff, 14},
        {15, true, 0, kOff, C(9), C(11), kOff, 15},
        {16, true, 0, kOff, C(9), C(8), C(7), 16},
        {17, true, 0, F(3), kOff, kOff, {4, kRegionCompact, 0}, 17},
        {30, true, 0, F(3), kOff, kOff, {4, kRegionCompact, 0}, 30},
        {32, true, 0, F(3), kOff, kOff, {4, kRegionCompact, 0}, 32},
        {34, true, 0, F(3), kOff, kOff, {4, kRegionCompact, 0}, 34},
        {36, true, 0, F(3), kOff, kOff, {4, kRegionCompact, 0}, 36},
        {31, true, 0, kOff, kOff, kOff, C(3), 31},
        {35, true, 0, kOff, kOff, kOff, C(3), 35},
        {33, true, 0, kOff, F(3), kOff, kOff, 33},
        {37, true, 0, kOff, F(3), kOff, kOff, 37},
    };
    for (uint8_t panel : {0, 2}) {
        SetPanel(panel);
        for (const Case& c : cases) {
            SCOPED_TRACE("panel " + std::to_string(panel) + " page " + std::to_string(c.page));
            if (c.engine)
                Install({MOD_ENG, MOD_AHRS, MOD_AIR});
            else
                Install({MOD_AHRS, MOD_AIR});
            G_mapEngine = c.mapEngine;
            G_menuPath = 3;
            G_mapRegion.redraw = 0;
            G_pageId = c.page;
            InitScreenConfig();
            EXPECT_EQ(G_pageId, c.pageAfter);
            EXPECT_TRUE(RegionIs(G_efisRegion, c.efis, "EFIS"));
            EXPECT_TRUE(RegionIs(G_checkRegion, c.check, "CHECK"));
            EXPECT_TRUE(RegionIs(G_engRegion, c.eng, "ENG"));
            // The map region carries its redraw request beside the rectangle.
            SCREEN_REGION map = G_mapRegion;
            EXPECT_EQ(map.redraw, c.map.row < 0 ? 0 : 1);
            map.redraw = 0;
            EXPECT_TRUE(RegionIs(map, c.map, "MAP"));
        }
    }
}

TEST_F(ScreenLayout, FullScreenIs641By461) {
    G_pageId = 1;
    InitScreenConfig();
    EXPECT_EQ(G_engRegion.width, 641);
    EXPECT_EQ(G_engRegion.height, 461);
    EXPECT_EQ(G_engRegion.cx, 320);
    EXPECT_EQ(G_engRegion.cy, 230);
}

TEST_F(ScreenLayout, MapRedrawRequests) {
    struct Case {
        int page;
        int mapEngine;
        int regionRedraw, viewRedraw;
    } cases[] = {
        {5, 0, 1, 1}, {6, 0, 1, 1}, {7, 1, 1, 0}, {7, 0, 1, 1}, {8, 0, 1, 1},
        {15, 0, 1, 1}, {16, 0, 1, 1}, {33, 0, 1, 1}, {2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        G_mapView = {};
        G_mapEngine = c.mapEngine;
        G_pageId = c.page;
        InitScreenConfig();
        EXPECT_EQ(G_mapRegion.redraw, c.regionRedraw);
        EXPECT_EQ(G_mapView.layoutChanged[0], c.viewRedraw);
        EXPECT_EQ(G_mapView.layoutChanged[1], c.viewRedraw);
    }
}

TEST_F(ScreenLayout, MapPageMenuPath) {
    // Page 8 shown directly opens the map's own menu; from page 7 it does not.
    G_menuPath = 0;
    G_pageId = 8;
    InitScreenConfig();
    EXPECT_EQ(G_menuPath, 6);

    G_menuPath = 0;
    G_mapEngine = 0;
    G_pageId = 7;
    InitScreenConfig();
    EXPECT_EQ(G_pageId, 8);
    EXPECT_EQ(G_menuPath, 0);

    G_menuPath = 42;
    G_pageId = 8;
    InitScreenConfig();
    EXPECT_EQ(G_menuPath, 42);
}

std::vector<std::string> g_calls;
SCREEN_REGION g_seen[kRegionBuilders];
template <int Slot>
void Recorder() {
    g_calls.push_back(G_regionBuilders[Slot].logName);
    g_seen[Slot] = *G_regionBuilders[Slot].region;
}

class ScreenBuilders : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        std::memcpy(saved_, G_regionBuilders, sizeof saved_);
        G_regionBuilders[0].build = Recorder<0>;
        G_regionBuilders[1].build = Recorder<1>;
        G_regionBuilders[2].build = Recorder<2>;
        G_regionBuilders[3].build = Recorder<3>;
        G_regionBuilders[4].build = Recorder<4>;
        g_calls.clear();
    }
    void TearDown() override {
        std::memcpy(G_regionBuilders, saved_, sizeof saved_);
        UiTest::TearDown();
    }
    REGION_BUILDER saved_[kRegionBuilders];
};

TEST_F(ScreenBuilders, ActiveRegionsBuiltInOrderWithTheirGeometry) {
    struct Case {
        int page;
        std::vector<std::string> calls;
        const char* logLine;
    } cases[] = {
        {6, {"EFIS ", "MAP ", "ENG "}, "PAGE: InitScreenConfig(6)... EFIS MAP ENG Done"},
        {16, {"MAP ", "CHECK ", "ENG "}, "PAGE: InitScreenConfig(16)... MAP CHECK ENG Done"},
        {30, {"EFIS "}, "PAGE: InitScreenConfig(30)... EFIS Done"},
        {40, {"AGREE "}, "PAGE: InitScreenConfig(40)... AGREE Done"},
        {25, {}, "PAGE: InitScreenConfig(25)... Done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        g_calls.clear();
        G_pageId = c.page;
        InitScreenConfig();
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_TRUE(Logged(c.logLine));
    }
    // Page 6's ENG builder saw the bottom strip's geometry already computed.
    G_pageId = 6;
    InitScreenConfig();
    EXPECT_EQ(g_seen[3].y0, 340);
    EXPECT_EQ(g_seen[3].width, 641);
    EXPECT_EQ(g_seen[3].cy, 400);
}

TEST_F(ScreenBuilders, StartupPageKeepsRectanglesAndRestoresTheLayoutAfter) {
    G_pageId = 6;
    InitScreenConfig();
    G_pageId = kPageStartup;
    g_calls.clear();
    InitScreenConfig();
    EXPECT_EQ(g_calls, std::vector<std::string>{"AGREE "});
    for (const SCREEN_REGION* r : {&G_efisRegion, &G_mapRegion, &G_engRegion}) {
        EXPECT_NE(r->rect, nullptr);
        EXPECT_EQ(r->active, 0);
    }
    // The AGREE builder draws over the ENG region's geometry (the strip of page 6).
    EXPECT_EQ(g_seen[4].y0, 340);

    G_pageId = 6;
    InitScreenConfig();
    EXPECT_EQ(G_efisRegion.active + G_mapRegion.active + G_engRegion.active, 3);
}

TEST_F(ScreenLayout, StaticListsArePushedAndTakeNoMoreAppends) {
    G_pageId = 3;
    InitScreenConfig();
    EXPECT_NE(G_drawList.locked, 0u);
    EXPECT_NE(G_fontList.locked, 0u);
    EXPECT_NE(G_drawList2.locked, 0u);
    EXPECT_EQ(GRL2_TRSOff(&G_drawList), 0);
    // The softkey labels were built with the layout.
    EXPECT_EQ(Label(1), "PAGE");
}

class PageRotation : public UiTest {
protected:
    std::vector<int> Rotate(int from, int presses) {
        std::vector<int> pages;
        G_pageId = from;
        for (int i = 0; i < presses; ++i) {
            GetNextScreen();
            pages.push_back(G_pageId);
        }
        return pages;
    }
};

TEST_F(PageRotation, SkipsPagesNotEnabledOrNotAvailable) {
    struct Case {
        std::initializer_list<int> modules;
        uint32_t enabled;
        int from, presses;
        std::vector<int> pages;
    } cases[] = {
        // 0x1FE available: 8 is not enabled, 9 never available.
        {{MOD_ENG, MOD_AHRS, MOD_AIR}, 0x2FE, 1, 7, {2, 3, 4, 5, 6, 7, 1}},
        // Engine only: 0x182.
        {{MOD_ENG}, 0x2FE, 1, 4, {7, 1, 7, 1}},
        // Attitude only: 2, 5, 7 (8 not enabled).
        {{MOD_AHRS}, 0x2FE, 2, 4, {5, 7, 2, 5}},
        // Map page 8 enabled: 7 then 8.
        {{MOD_ENG}, 0x182, 1, 3, {7, 8, 1}},
        // A CHECK screen continues after (id + 1) mod 10.
        {{MOD_ENG, MOD_AHRS, MOD_AIR}, 0x2FE, 11, 1, {2}},
        {{MOD_ENG, MOD_AHRS, MOD_AIR}, 0x2FE, 17, 1, {1}},
        // Nothing enabled is available: the start id mod 10, then the first available of 3, 2, 4, 7, 1.
        {{MOD_ENG, MOD_AHRS, MOD_AIR}, 0x200, 3, 1, {3}},
        {{MOD_ENG}, 0x200, 3, 1, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Install(c.modules);
        G_NVRam.screenEnable = c.enabled;
        EXPECT_EQ(Rotate(c.from, c.presses), c.pages);
        EXPECT_EQ(G_NVRam.screenConfig, G_pageId);
    }
}

TEST_F(PageRotation, RemembersTheStartPage) {
    G_pageId = kPageStartup;
    G_savedPageId = 3;
    GetNextScreen();
    EXPECT_EQ(G_savedPageId, 3);
    EXPECT_EQ(G_pageId, 4);
    GetNextScreen();
    EXPECT_EQ(G_savedPageId, 4);
}

TEST_F(PageRotation, BadMaskIsRepairedAndSaved) {
    for (uint32_t bad : {0x2FFu, 0u}) {
        G_NVRam.screenEnable = bad;
        G_pageId = 1;
        GetNextScreen();
        EXPECT_EQ(G_NVRam.screenEnable, kScreenEnableAll);
        EXPECT_EQ(G_pageId, 2);
        char line[80];
        snprintf(line, sizeof line, "PAGE: GetNextScreen() Bad Screen Enable Mask:0x%03X", bad);
        EXPECT_TRUE(Logged(line)) << line;
    }
    EXPECT_TRUE(Exists(root_.Path("qxsnvram1")));
    EXPECT_TRUE(Exists(root_.Path("qxsnvram2")));
}

TEST_F(PageRotation, PageLabelOnlyWhenTheRotationMoves) {
    struct Case {
        std::initializer_list<int> modules;
        uint32_t enabled;
        int page;
        const char* label;
    } cases[] = {
        {{MOD_ENG, MOD_AHRS, MOD_AIR}, 0x2FE, 1, "PAGE"},
        {{MOD_ENG}, 0x002, 1, " "},     // page 1 is the only page
        {{MOD_ENG}, 0x200, 7, " "},     // no candidate: the probe ends on the page itself
        {{MOD_ENG}, 0x082, 7, "PAGE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Install(c.modules);
        G_NVRam.screenEnable = c.enabled;
        G_pageId = c.page;
        UpdateSoftkeys();
        EXPECT_EQ(Label(1), c.label);
    }
}

}  // namespace

TEST(SmallHelpers, CheckScreenAvailFallsBackInOrder) {
    uint32_t saved = G_availScreens;
    G_availScreens = (1u << 7) | (1u << 8);
    EXPECT_EQ(CheckScreenAvail(5), 7);
    EXPECT_EQ(CheckScreenAvail(8), 8);
    G_availScreens = 0;
    EXPECT_EQ(CheckScreenAvail(5), 11);
    G_availScreens = saved;
}

TEST(Screens, AvailableScreensFollowTheInstalledModules) {
    MODULE_CFG saved[MODULE_COUNT];
    std::memcpy(saved, G_modules, sizeof saved);
    struct Case {
        int32_t air, ahrs, eng;
        uint32_t mask;
    };
    const Case cases[] = {
        {0, 0, 0, 0x180}, {0, 0, 1, 0x182}, {0, 2, 0, 0x1A4}, {1, 0, 0, 0x190}, {1, 1, 1, 0x1FE},
    };
    for (const Case& c : cases) {
        G_modules[MOD_AIR].hwMode = c.air;
        G_modules[MOD_AHRS].hwMode = c.ahrs;
        G_modules[MOD_ENG].hwMode = c.eng;
        CalcAvailScreens();
        EXPECT_EQ(G_availScreens, c.mask) << c.air << c.ahrs << c.eng;
    }
    std::memcpy(G_modules, saved, sizeof saved);
}
