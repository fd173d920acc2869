// Weight and balance and its configuration page driven by key events and knob
// turns over a station table set in the stores: the results and their colours,
// the CG marker's move, the selections, the tank caps, the configuration
// edits and the liquid defaults; the marker's colour rendered by Mesa.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "setup/aircraft_data.h"
#include "setup/check_pages.h"
#include "setup/setup.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"
#include "ui/knobs.h"
#include "ui/screen.h"

namespace {

struct Station {
    const char* desc;
    int32_t quantity;
    float length;
    const char* type;
    int32_t x, y;
};

// The region of page 12: the top of the screen.
constexpr int kTop = 0, kRight = 640;

class WbPages : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::InitGraphicsOnce();
        std::memcpy(savedLimits_, G_instLimits, sizeof savedLimits_);
        savedRegion_ = G_checkRegion;
        savedPage_ = G_pageId;
        savedCheckPage_ = G_checkPage;
        std::memset(G_instLimits, 0, sizeof G_instLimits);
        G_checkRegion = {&G_screenRects[3], 0, kTop, kRight, 340, 320, 170, 641, 341, 0, 1, 0};
        G_pageId = 12;
        G_checkPage = 21;
        std::memset(&G_wbConfig, 0, sizeof G_wbConfig);
        std::memset(G_wbStations, 0, sizeof G_wbStations);
        G_wbStationCount = 0;
        G_wbSel = 2;
        G_wbCfgSel = 2;
        G_wbCfgField = 1;
        G_knobRight.detents = 0;
        Config("C172", 35.0f, 47.0f, 100, 300, 2400, 6.0f);
        BuildStatic();
    }
    void TearDown() override {
        std::memcpy(G_instLimits, savedLimits_, sizeof savedLimits_);
        G_checkRegion = savedRegion_;
        G_pageId = savedPage_;
        G_checkPage = savedCheckPage_;
        std::memset(G_checkHandles, 0, sizeof G_checkHandles);
        GRL2_ClearDrawList(&G_drawList2);
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList2);
        GRL2_SetCurFontList(&G_fontList);
        G_wbStationCount = 0;
        G_knobRight.detents = 0;
    }

    static void Config(const char* aircraft, float lower, float upper, int32_t lowerX, int32_t upperX,
                       int32_t maxGross, float density) {
        WB_CONFIG& c = G_wbConfig;
        snprintf(c.aircraft, sizeof c.aircraft, "%s", aircraft);
        c.designCgLower = lower;
        c.designCgUpper = upper;
        c.cgLowerX = lowerX;
        c.cgUpperX = upperX;
        c.maxGrossWeight = maxGross;
        c.liquidDensity = density;
        snprintf(c.weightUnits, sizeof c.weightUnits, "lbs");
        snprintf(c.lengthUnits, sizeof c.lengthUnits, "in");
        snprintf(c.liquidUnits, sizeof c.liquidUnits, "gal");
    }
    static void Stations(const std::vector<Station>& list) {
        G_wbStationCount = static_cast<int32_t>(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            WB_STATION& s = G_wbStations[i];
            snprintf(s.desc, sizeof s.desc, "%s", list[i].desc);
            snprintf(s.type, sizeof s.type, "%s", list[i].type);
            s.quantity = list[i].quantity;
            s.length = list[i].length;
            s.x = list[i].x;
            s.y = list[i].y;
        }
    }
    // The weight-and-balance parts of the CHECK static layer whose handles the
    // pages move and colour: the result boxes, both cursors and the CG marker.
    static void BuildStatic() {
        GRL2_ClearDrawList(&G_drawList2);
        std::memset(G_checkHandles, 0, sizeof G_checkHandles);
        GRL2_TRSOff(&G_drawList2);
        PrepareWbStatic();
        for (int h : {2, 7}) {
            G_checkHandles[h] = GRL2_Translate(&G_drawList2, 0, 0);
            GRL2_Rect(&G_drawList2, 0, 0, 35, 12, GRL2_MODE_TRIFAN);
            GRL2_TRSOff(&G_drawList2);
        }
        GRL2_PenWidth(&G_drawList2, 1.5f);
        G_checkHandles[6] = GRL2_SetColorIndex(&G_drawList2, 5);
        G_checkHandles[5] = GRL2_Translate(&G_drawList2, 0, 0);
        const float x = static_cast<float>(G_wbConfig.cgLowerX);
        const float line[] = {x, 240, x, 337};
        GRL2_AddPoints(&G_drawList2, line, 2, 2, 0, 0, GRL2_MODE_LINES);
        GRL2_TRSOff(&G_drawList2);
    }

    // One frame of a page: the per-frame lists cleared, the event handled.
    void Wb(int32_t event, int32_t detents = 0) {
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList2);
        GRL2_SetCurFontList(&G_fontList);
        G_knobRight.detents = detents;
        WbPage(event);
        texts_ = grl2test::ReadTexts(G_fontList2);
    }
    void Cfg(int32_t event) {
        GRL2_ClearFontList(&G_fontList2);
        GRL2_SetCurFontList(&G_fontList);
        WbConfigPage(event);
        texts_ = grl2test::ReadTexts(G_fontList2);
    }
    // The value right-aligned at the results column's edge at y.
    std::string Value(int y) const { return TextAt(kRight - 10, kTop + y, true); }
    std::string TextAt(float x, float y, bool right) const {
        for (const grl2test::DrawnText& t : texts_)
            if (std::fabs(t.top - y) < 0.5f && std::fabs((right ? t.right : t.left) - x) < 1.0f) return t.text;
        return "";
    }
    bool Shown(const std::string& text) const {
        for (const grl2test::DrawnText& t : texts_)
            if (t.text == text) return true;
        return false;
    }
    static int ColorOf(int handle) {
        const GRL2_DRAW_CMD& c = G_drawList2.cmds[G_checkHandles[handle]];
        for (int i = 0; i < 256; ++i)
            if (c.p[0].f == G_palette[i][0] && c.p[1].f == G_palette[i][1] && c.p[2].f == G_palette[i][2] &&
                c.p[3].f == G_palette[i][3])
                return i;
        return -1;
    }
    // A translate command's offset in pixels.
    static std::pair<float, float> Offset(int handle) {
        const GRL2_DRAW_CMD& c = G_drawList2.cmds[G_checkHandles[handle]];
        return {std::round(c.p[0].f / 0.003125f), std::round(c.p[1].f / -0.004166666666666667f)};
    }

    std::vector<grl2test::DrawnText> texts_;
    testsupport::TempRoot root_;
    INST_LIMITS savedLimits_[INST_COUNT];
    SCREEN_REGION savedRegion_;
    int32_t savedPage_ = 0, savedCheckPage_ = 0;
};

TEST_F(WbPages, ResultsColoursAndMarker) {
    struct Case {
        const char* what;
        std::vector<Station> stations;
        float lower, upper;
        int32_t maxGross;
        const char *fuel, *payload, *takeoff, *fullCg, *minCg;
        int box11, box12, box13, marker;
        float markerDx;
    };
    const Case cases[] = {
        // 10 gal at 48.0 weighing 6.0 a gallon: 60 with a moment of 2880.0.
        {"liquid weight and moment",
         {{"EMPTY", 0, 0, "S", 0, 0}, {"MIN FUEL", 0, 0, "L", 0, 0}, {"TANK1", 10, 48.0f, "L", 50, 50}},
         35, 47, 2400, "60", "0", "60", "48.0", "0.0", 0, 2, 2, 2, -583},
        {"at max gross",
         {{"EMPTY", 1500, 40.0f, "S", 0, 0}, {"MIN FUEL", 5, 48.0f, "L", 0, 0}, {"PILOT", 340, 37.0f, "S", 0, 0},
          {"FUEL", 100, 48.0f, "L", 0, 0}},
         35, 47, 2440, "600", "340", "2440", "41.5", "39.6", 0, 0, 0, 5, 76},
        {"one unit over",
         {{"EMPTY", 1500, 40.0f, "S", 0, 0}, {"MIN FUEL", 5, 48.0f, "L", 0, 0}, {"PILOT", 341, 37.0f, "S", 0, 0},
          {"FUEL", 100, 48.0f, "L", 0, 0}},
         35, 47, 2440, "600", "341", "2441", "41.5", "39.6", 2, 0, 0, 5, 76},
        // Equal limits: a CG on them is inside, and the marker scale divides by 1.
        {"equal limits, on them", {{"EMPTY", 1000, 40.0f, "S", 0, 0}, {"MIN FUEL", 0, 0, "L", 0, 0}}, 40, 40, 2400,
         "0", "0", "1000", "40.0", "40.0", 0, 0, 0, 5, 0},
        {"equal limits, past them",
         {{"EMPTY", 1000, 40.0f, "S", 0, 0}, {"MIN FUEL", 0, 0, "L", 0, 0}, {"BAG", 1000, 41.0f, "S", 0, 0}}, 40, 40,
         2400, "0", "1000", "2000", "40.5", "40.5", 0, 2, 2, 2, 100},
        // No stations: nothing loaded and no division by zero.
        {"no stations", {}, 35, 47, 2400, "0", "0", "0", "0.0", "0.0", 0, 2, 2, 2, -583},
        // A length that is not a number gives a CG that is not one.
        {"length not a number",
         {{"EMPTY", 1000, 40.0f, "S", 0, 0}, {"MIN FUEL", 0, 0, "L", 0, 0}, {"BAG", 10, NAN, "S", 0, 0}}, 35, 47,
         2400, "0", "10", "1010", "---", "---", 0, 2, 2, 2, 0},
        {"infinite length",
         {{"EMPTY", 1000, INFINITY, "S", 0, 0}, {"MIN FUEL", 0, 0, "L", 0, 0}}, 35, 47, 2400, "0", "0", "1000",
         "---", "---", 0, 2, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        G_wbConfig.designCgLower = c.lower;
        G_wbConfig.designCgUpper = c.upper;
        G_wbConfig.maxGrossWeight = c.maxGross;
        Stations(c.stations);
        BuildStatic();
        Wb(0);
        EXPECT_EQ(Value(205), c.fuel);
        EXPECT_EQ(Value(185), c.payload);
        EXPECT_EQ(Value(225), c.takeoff);
        EXPECT_EQ(Value(265), c.fullCg);
        EXPECT_EQ(Value(285), c.minCg);
        EXPECT_EQ(ColorOf(11), c.box11);
        EXPECT_EQ(ColorOf(12), c.box12);
        EXPECT_EQ(ColorOf(13), c.box13);
        EXPECT_EQ(ColorOf(6), c.marker);
        EXPECT_EQ(Offset(5).first, c.markerDx);
        EXPECT_EQ(Offset(5).second, 0.0f);
    }
}

TEST_F(WbPages, PageTextsAndStationValues) {
    G_wbConfig.designCgLower = 35.3f;
    G_wbConfig.designCgUpper = 47.25f;
    Stations({{"EMPTY", 1500, 40.0f, "S", 0, 0},
              {"MIN FUEL", 5, 48.0f, "L", 0, 0},
              {"PILOT", 7, 37.0f, "S", 120, 80},
              {"FUEL", 1234, 48.0f, "L", 200, 150}});
    Wb(3);  // NEXT: the fuel station
    EXPECT_TRUE(Shown("Weight & Balance"));
    EXPECT_TRUE(Shown("FUEL"));
    EXPECT_TRUE(Shown("C172"));
    EXPECT_EQ(TextAt(412, 105, false), "Max Gross Weight (lbs):");
    EXPECT_EQ(Value(105), "2400");
    EXPECT_EQ(Value(125), "35.3 - 47.2");
    EXPECT_EQ(Value(165), "1500");
    EXPECT_EQ(TextAt(412, 285, false), "Min Fuel CG (in):");
    // The loads over the picture, three digits at least.
    EXPECT_TRUE(Shown("007"));
    EXPECT_TRUE(Shown("1234"));
    EXPECT_EQ(Offset(2), std::make_pair(175.0f, 138.0f));
    EXPECT_EQ(G_curFontList, &G_fontList);
    EXPECT_GT(G_drawList3.numcmds, 0u);

    // STATIONS: the configuration page, nothing drawn.
    Wb(4);
    EXPECT_EQ(G_checkPage, 22);
    EXPECT_TRUE(texts_.empty());
    EXPECT_EQ(G_curFontList, &G_fontList);

    // Only pages 11 to 13 show it.
    G_pageId = 10;
    Wb(3);
    EXPECT_TRUE(texts_.empty());
    EXPECT_EQ(G_wbSel, 3);
}

TEST_F(WbPages, SelectionStaysOnLoadableStations) {
    struct Case {
        int32_t count, from, event, expect;
    };
    const Case cases[] = {
        {5, 2, 2, 4}, {5, 4, 3, 2}, {5, 3, 6, 4}, {5, 3, 2, 2}, {3, 2, 3, 2}, {3, 2, 2, 2},
        {5, 9, 3, 3},  // a selection left from a longer table starts again at 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " from " + std::to_string(c.from) + " key " + std::to_string(c.event));
        std::vector<Station> list(static_cast<size_t>(c.count), Station{"BAG", 1, 40.0f, "S", 100, 100});
        Stations(list);
        G_wbSel = c.from;
        Wb(c.event);
        EXPECT_EQ(G_wbSel, c.expect);
    }
    // Two stations or fewer: nothing to select, nothing edited, no cursor.
    for (int32_t count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        Stations(std::vector<Station>(static_cast<size_t>(count), Station{"BAG", 1, 40.0f, "S", 100, 100}));
        G_wbStations[2].quantity = 77;  // left over beyond the table
        G_wbSel = 2;
        for (int32_t e : {2, 3, 6}) Wb(e);
        Wb(100, 5);
        EXPECT_EQ(G_wbSel, 2);
        EXPECT_EQ(G_wbStations[2].quantity, 77);
        EXPECT_LT(Offset(2).first, -500.0f);
    }
}

TEST_F(WbPages, TankCapsOnBothPages) {
    G_instLimits[TANK_1].MAX = 255;  // 25.5 gal: a cap of 26
    Stations({{"EMPTY", 1500, 40.0f, "S", 0, 0},
              {"MIN FUEL", 5, 48.0f, "L", 0, 0},
              {"tank1", 20, 48.0f, "L", 0, 0},
              {"TANK2", 20, 48.0f, "L", 0, 0},
              {"BAG", 20, 90.0f, "S", 0, 0}});
    struct Case {
        int32_t station, detents, expect;
    };
    // Sub-page 21: the knob's detents at once, a configured tank held to its
    // size, an unconfigured one and other stations not, and never below 0.
    const Case knob[] = {{2, 4, 24}, {2, 10, 26}, {3, 30, 50}, {4, 1000, 1020}, {4, -5000, 0}};
    for (const Case& c : knob) {
        SCOPED_TRACE("page 21 station " + std::to_string(c.station));
        G_wbSel = c.station;
        Wb(c.detents > 0 ? 100 : -100, c.detents);
        EXPECT_EQ(G_wbStations[c.station].quantity, c.expect);
    }
    // Sub-page 22: one unit per event; a tank over its size, even a size of 0,
    // is set to it.
    G_checkPage = 22;
    G_wbCfgField = 1;
    const Case step[] = {{2, 1, 26}, {3, 1, 0}, {3, -1, 0}, {4, 1, 1}, {4, -1, 0}};
    for (const Case& c : step) {
        SCOPED_TRACE("page 22 station " + std::to_string(c.station));
        G_wbCfgSel = c.station;
        Cfg(c.detents > 0 ? 100 : -100);
        EXPECT_EQ(G_wbStations[c.station].quantity, c.expect);
    }
}

TEST_F(WbPages, ConfigurationFieldsAndSteps) {
    Stations({{"EMPTY", 1500, 40.0f, "S", 0, 0},
              {"MIN FUEL", 5, 48.0f, "L", 0, 0},
              {"FUEL", 10, 48.0f, "L", 150, 60},
              {"BAG", 20, 0.05f, "S", 0, 1}});
    // <-(NEXT)-> walks the columns; after Y a liquid goes to the density.
    struct Next {
        int32_t sel, from, expect;
    };
    const Next next[] = {{3, 0, 3}, {3, 1, 3}, {3, 2, 5}, {3, 3, 5}, {3, 4, 6}, {3, 5, 6},
                         {3, 6, 1}, {2, 6, 9}, {2, 8, 9}, {2, 9, 1}, {2, 42, 1}, {2, -3, 1}};
    for (const Next& n : next) {
        SCOPED_TRACE(std::to_string(n.sel) + " field " + std::to_string(n.from));
        G_wbCfgSel = n.sel;
        G_wbCfgField = n.from;
        Cfg(6);
        EXPECT_EQ(G_wbCfgField, n.expect);
    }
    G_wbCfgSel = 2;
    G_wbCfgField = 3;
    Cfg(100);
    EXPECT_FLOAT_EQ(G_wbStations[2].length, 48.1f);
    G_wbCfgField = 5;
    Cfg(-100);
    EXPECT_EQ(G_wbStations[2].x, 149);
    G_wbCfgField = 6;
    Cfg(100);
    EXPECT_EQ(G_wbStations[2].y, 61);
    G_wbCfgField = 9;
    Cfg(100);
    EXPECT_FLOAT_EQ(G_wbConfig.liquidDensity, 6.01f);
    // Not below 0, and the density is no field of a solid.
    G_wbCfgSel = 3;
    for (int32_t f : {3, 6, 6, 9}) {
        G_wbCfgField = f;
        Cfg(-100);
    }
    EXPECT_EQ(G_wbStations[3].length, 0.0f);
    EXPECT_EQ(G_wbStations[3].y, 0);
    EXPECT_FLOAT_EQ(G_wbConfig.liquidDensity, 6.01f);

    // PREV and NEXT wrap over every station.
    G_wbCfgSel = 0;
    Cfg(2);
    EXPECT_EQ(G_wbCfgSel, 3);
    Cfg(3);
    EXPECT_EQ(G_wbCfgSel, 0);

    // The table and the cursor on the edited column of the selected row.
    G_wbCfgSel = 2;
    G_wbCfgField = 5;
    Cfg(0);
    EXPECT_TRUE(Shown("Weight & Balance Configuration"));
    const float row2 = kTop + 105 + 36;
    EXPECT_EQ(TextAt(180, row2, true), "10");
    EXPECT_EQ(TextAt(190, row2, false), "gal");
    EXPECT_EQ(TextAt(460, row2, true), "2890.8");  // 6.01 x 48.1 x 10
    EXPECT_EQ(TextAt(580, row2, true), "6.01");
    EXPECT_EQ(TextAt(190, row2 + 18, false), "lbs");
    EXPECT_EQ(TextAt(580, row2 + 18, true), "N/A");
    EXPECT_EQ(TextAt(470, row2, false), "in-lbs");
    EXPECT_EQ(Offset(7), std::make_pair(305.0f, row2));

    // BALANCE goes back.
    Cfg(4);
    EXPECT_EQ(G_checkPage, 21);
}

TEST_F(WbPages, ConfigurationWithNoStationsSelectsNothing) {
    Stations({});
    G_wbCfgSel = 2;
    for (int32_t e : {2, 3, 6, 100, -100}) Cfg(e);
    EXPECT_EQ(G_wbCfgSel, 2);
    Cfg(0);
    EXPECT_TRUE(Shown("Weight & Balance Configuration"));
    EXPECT_LT(Offset(7).first, -500.0f);
}

TEST_F(WbPages, LiquidDefaults) {
    struct Case {
        const char* weightUnits;
        int32_t fuelUnits;
        float density;
        float expectDensity;
        const char* expectUnits;
    };
    const Case cases[] = {
        {"lbs", 0, 0.0f, 6.0f, "gal"},   {"lbs", 1, 0.0f, 1.585f, "ltr"}, {"kg", 0, 0.0f, 2.72f, "gal"},
        {"Kg", 1, 0.0f, 0.72f, "ltr"},   {"lbs", 2, 0.0f, 6.0f, "ltr"},   {"lbs", 1, 5.5f, 5.5f, "quarts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.weightUnits) + " " + std::to_string(c.fuelUnits));
        snprintf(G_wbConfig.weightUnits, sizeof G_wbConfig.weightUnits, "%s", c.weightUnits);
        snprintf(G_wbConfig.liquidUnits, sizeof G_wbConfig.liquidUnits, "quarts");
        G_wbConfig.liquidDensity = c.density;
        G_instLimits[FUEL_FLOW].UNITS = c.fuelUnits;
        BuildStatic();
        EXPECT_FLOAT_EQ(G_wbConfig.liquidDensity, c.expectDensity);
        EXPECT_STREQ(G_wbConfig.liquidUnits, c.expectUnits);
        for (int h : {11, 12, 13}) EXPECT_EQ(ColorOf(h), 2);  // red until a result is known
    }
}

// The marker line rendered: green while both CGs are inside the range, red
// when one leaves it.
TEST_F(WbPages, MarkerColourInTheFrame) {
    Stations({{"EMPTY", 1000, 40.0f, "S", 0, 0}, {"MIN FUEL", 0, 0, "L", 0, 0}, {"BAG", 0, 90.0f, "S", 0, 0}});
    BuildStatic();
    GRL2_PushDrawList(&G_drawList2);
    auto markerColour = [](int x) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderDrawList(&G_drawList2);
        grl2test::Frame f;
        EXPECT_TRUE(f.Read());
        for (int dx = -1; dx <= 1; ++dx) {
            const grl2test::Rgb p = f.At(x + dx, 300);
            if (!grl2test::Near(p, grl2test::kWhite)) return p;
        }
        return grl2test::kWhite;
    };
    auto palette = [](int i) {
        return grl2test::Rgb{static_cast<int>(G_palette[i][0] * 255.0f + 0.5f),
                             static_cast<int>(G_palette[i][1] * 255.0f + 0.5f),
                             static_cast<int>(G_palette[i][2] * 255.0f + 0.5f)};
    };
    Wb(0);  // CG 40.0: 5 units above 35 at 200/12 px each
    EXPECT_TRUE(grl2test::Near(markerColour(183), palette(5)));
    G_wbSel = 2;
    Wb(100, 200);  // 200 lbs at 90.0: CG 48.3, past the range
    EXPECT_EQ(Offset(5).first, 222.0f);
    EXPECT_TRUE(grl2test::Near(markerColour(322), palette(2)));
}

}  // namespace
