// The flight-plan page: the rows shown in each state with and without the
// engine strip, the unavailable plan, the time and speed forms, the
// altitude-bug mark, the edit time-out on the manual clock, the keys of the
// states, and the edit state rendered on Mesa.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/backend.h"
#include "grl2/grl2.h"
#include "grl2/palette.h"
#include "map/chart.h"
#include "mapdata/flight_plans.h"
#include "map/fltplan_page.h"
#include "map/map_page.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"
#include "tools/chartlib.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "menus/router.h"
#include "ui/screen.h"

namespace {

constexpr uint32_t kStart = 0x10000000;

class FltPlanPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        InitSysLog();
        ResetNVRamState();
        ResetMapState();
        ResetScreenState();
        ResetKnobState();
        ResetMessageState();
        ResetNavState();
        FltPlanResetAll();
        ResetFltPlanPageState();
        TickUseManualClock(kStart);
        G_instLimits[ALTITUDE].UNITS = 0;
        G_instLimits[AIRSPEED].UNITS = 0;
        G_engRegion.active = 0;
        G_Nav.fltPlan.activePlan = 3;
        G_Nav.srcPort[0] = 1;
        G_menuPath = 53;
        GRL2_ClearDrawList(&G_drawList2);
        group_ = FltPlanPageBuild();
    }
    void TearDown() override {
        GRL2_ClearDrawList(&G_drawList2);
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList2);
        G_menuPath = 0;
        G_instLimits[ALTITUDE].UNITS = 0;
        ResetScreenState();
    }
    // count waypoints "W0".."W<n>", the active one at curLeg, each with its leg data.
    static FLT_PLAN& Fill(int count, int curLeg, int n = 3) {
        FLT_PLAN& p = G_Nav.fltPlan.plans[n];
        FltPlanInit(&p);
        p.valid = 1;
        p.count = count;
        p.curLeg = curLeg;
        for (int i = 0; i < count; ++i) {
            FLT_PLAN_WP& wp = p.wp[i];
            std::snprintf(wp.ident, sizeof wp.ident, "W%d", i % 100);
            wp.alt = 3000 + 100 * i;
            wp.vnavFlags = kVnavAltSet;
            wp.seqFlags = static_cast<uint8_t>(kSeqInRoute | (i == curLeg ? kSeqActive : 0) | i << 3);
            wp.legDist = 12.5f;
            wp.distToWp = 20.0f;
            wp.ete = 600;
            wp.vsFromHere = -1;
            wp.dtk = 90.0f;
        }
        return p;
    }
    static void Draw(int32_t event = 0) {
        GRL2_ClearFontList(&G_fontList2);
        GRL2_ClearDrawList(&G_drawList3);
        FltPlanPageDraw(event);
    }
    static std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const grl2test::DrawnText& t : grl2test::ReadTexts(G_fontList2)) out.push_back(t.text);
        return out;
    }
    static bool Has(const std::string& want) {
        for (const std::string& t : Texts())
            if (t == want) return true;
        return false;
    }
    static std::string All() {
        std::string all;
        for (const std::string& t : Texts()) all += "[" + t + "]";
        return all;
    }
    // The waypoint identifiers drawn, in order.
    static std::string Rows() {
        std::string rows;
        for (const std::string& t : Texts())
            if (t.size() >= 2 && t[0] == 'W' && t[1] >= '0' && t[1] <= '9') rows += t + " ";
        return rows;
    }
    static grl2test::Rgb Palette(int index) {
        return {static_cast<int>(G_palette[index][0] * 255.0f + 0.5f), static_cast<int>(G_palette[index][1] * 255.0f + 0.5f),
                static_cast<int>(G_palette[index][2] * 255.0f + 0.5f)};
    }
    int32_t group_ = 0;
};

TEST_F(FltPlanPage, APlanOfFewerThanTwoWaypointsIsUnavailable) {
    Fill(1, 0);
    Draw();
    EXPECT_TRUE(Has("FLIGHT PLAN")) << All();
    EXPECT_TRUE(Has("UNAVAILABLE")) << All();
    EXPECT_EQ(Rows(), "");
    EXPECT_GT(group_, 0);
}

TEST_F(FltPlanPage, RowsOfEachStateWithFiveOrSevenRows) {
    struct Case {
        const char* what;
        int32_t path;
        int engine;
        int topRow;
        const char* rows;
    };
    const Case cases[] = {
        {"view: from the waypoint before the active one", 53, 0, 0, "W2 W3 W4 W5 W6 W7 W8 "},
        {"view with the engine strip", 53, 1, 0, "W2 W3 W4 W5 W6 "},
        {"edit: from the top row", 535, 0, 5, "W5 W6 W7 W8 W9 "},
        {"edit with the engine strip", 535, 1, 1, "W1 W2 W3 W4 W5 "},
        {"edit: a top row of -1 shows from the first", 535, 0, -1, "W0 W1 W2 W3 W4 W5 W6 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FLT_PLAN& p = Fill(10, 3);
        G_menuPath = 53;
        if (c.path == 535) Draw(5);  // EDIT
        p.topRow = c.topRow;
        p.sel = 3;
        G_engRegion.active = c.engine;
        Draw();
        EXPECT_EQ(Rows(), c.rows) << All();
        EXPECT_EQ(FltPlanPageRows(), c.engine ? 5 : 7);
    }
}

TEST_F(FltPlanPage, TimeToGoForms) {
    struct Case {
        int32_t ete;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00"},      {3599, "59:59"}, {3600, "01:00"},  {86399, "23:59"}, {90000, "25:00"},
        {359999, "99:59"}, {400000, "99:59"}, {-1, "--:--"}, {-7, "--:--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ete);
        FLT_PLAN& p = Fill(3, 1);
        p.wp[2].ete = c.ete;
        Draw();
        EXPECT_TRUE(Has(c.text)) << All();
    }
}

TEST_F(FltPlanPage, VerticalSpeedAndDistanceUnits) {
    struct Case {
        int altUnits, speedUnits;
        int32_t vs;
        const char* vsText;
        const char* distText;
        const char* altText;
    };
    const Case cases[] = {
        {0, 0, 612, "600FM", "20.0NM", "3100FT"},
        {1, 0, 600, "3MS", "20.0NM", "944M"},   // 600 ft/min = 3.048 m/s
        {0, 1, 20000, "9999FM", "23.0SM", "3100FT"},
        {3, 2, -1, "---", "37.0KM", "944M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vsText);
        G_instLimits[ALTITUDE].UNITS = c.altUnits;
        G_instLimits[AIRSPEED].UNITS = c.speedUnits;
        FLT_PLAN& p = Fill(3, 1);
        p.wp[1].vsFromHere = c.vs;
        Draw();
        EXPECT_TRUE(Has(c.vsText)) << All();
        EXPECT_TRUE(Has(c.distText)) << All();
        EXPECT_TRUE(Has(c.altText)) << All();
    }
}

TEST_F(FltPlanPage, AltitudeBugMarkForAWaypointWithoutItsOwnAltitude) {
    FLT_PLAN& p = Fill(3, 1);
    GRL2_ClearDrawList(&G_drawList3);
    const uint32_t empty = G_drawList3.numcmds;
    G_Nav.flags |= 0x20;
    Draw();
    EXPECT_EQ(G_drawList3.numcmds, empty);  // every altitude set
    p.wp[2].vnavFlags = 0;
    Draw();
    EXPECT_GT(G_drawList3.numcmds, empty);
    G_Nav.flags &= ~0x20;
    Draw();
    EXPECT_EQ(G_drawList3.numcmds, empty);
}

TEST_F(FltPlanPage, EditTimesOutAfter45sWithoutAKey) {
    Fill(4, 1);
    Draw(5);  // EDIT
    ASSERT_EQ(G_menuPath, 535);
    EXPECT_EQ(+G_Nav.fltPlan.plans[3].sel, 1);
    TickAdvanceManual(1474560);
    Draw();
    EXPECT_EQ(G_menuPath, 535);
    Draw(8);  // a key starts the 45 s again
    TickAdvanceManual(1474560);
    Draw();
    EXPECT_EQ(G_menuPath, 535);
    TickAdvanceManual(1);
    Draw();
    EXPECT_EQ(G_menuPath, 53);
}

TEST_F(FltPlanPage, KeysOfTheEditAndEntryStates) {
    FLT_PLAN& p = Fill(4, 1);
    Draw(5);
    ASSERT_EQ(G_menuPath, 535);
    Draw(6);  // the knob push toggles the change of values
    EXPECT_EQ(p.editing, 1);
    p.editField = 5;
    G_knobRight.detents = 7;
    Draw(100);
    EXPECT_EQ(p.wp[1].alt, 3100 + 300);
    G_knobRight.detents = 0;
    Draw(6);
    EXPECT_EQ(p.editing, 0);
    Draw(100);  // not editing: the cursor moves on
    EXPECT_EQ(p.sel, 2);
    EXPECT_EQ(p.editField, 0);
    // INSERT dials an identifier in the copy; RETURN drops it.
    Draw(4);
    ASSERT_EQ(G_menuPath, 5354);
    EXPECT_EQ(G_fltPlanEdit.count, 5);
    EXPECT_TRUE(Has("K")) << All();
    Draw(1);
    EXPECT_EQ(G_menuPath, 535);
    EXPECT_EQ(p.count, 4);
    // REMOVE takes the selected waypoint out and hands the plan over.
    Draw(5);
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(NavSource(3)->routeCount, 3);
    // FLY LEG goes back to the view.
    p.sel = 2;
    Draw(2);
    EXPECT_EQ(G_menuPath, 53);
    EXPECT_EQ(p.curLeg, 2);
}

// INSERT on an internal plan that holds all its waypoints tells the pilot so
// and leaves the plan and the edit state as they were.
TEST_F(FltPlanPage, InsertOnAFullPlanSaysSo) {
    FLT_PLAN& p = Fill(kFltPlanWpts, 1);
    Draw(5);
    ASSERT_EQ(G_menuPath, 535);
    Draw(4);
    EXPECT_EQ(G_menuPath, 535);
    EXPECT_EQ(p.count, kFltPlanWpts);
    int shown = 0;
    for (const MSG_ENTRY& m : G_msgRing) shown += m.inUse && std::strcmp(m.text, "FLIGHT PLAN FULL") == 0;
    EXPECT_EQ(shown, 1);
    // One waypoint fewer: INSERT dials the new one, and says nothing.
    ResetMessageState();
    Fill(kFltPlanWpts - 1, 1);
    Draw(4);
    EXPECT_EQ(G_menuPath, 5354);
    for (const MSG_ENTRY& m : G_msgRing) EXPECT_FALSE(m.inUse) << m.text;
}

// A chart of the plan's airport whose next page cannot be read (the file cut
// short on the card) closes, and the page leaves its chart state as RETURN
// does: back to the plan, the map restored.
TEST_F(FltPlanPage, ChartCutShortLeavesTheChartState) {
    testsupport::TempRoot root;
    std::vector<chartlib::Page> pages;
    for (int i = 0; i < 2; ++i) pages.push_back(chartlib::PlainPage(640, 459, false, "PAGE"));
    const std::vector<uint8_t> whole = chartlib::WriteChart("KBML.QCH", pages);
    CHART_DIR dir;
    std::memcpy(&dir, whole.data(), sizeof dir);
    const std::string path = root.Path("/media/card/CHARTS/KBML.QCH");
    std::filesystem::create_directories(root.Path("/media/card/CHARTS"));
    ASSERT_TRUE(testsupport::WriteFile(path, std::string(whole.begin(), whole.begin() + dir.pages[1].dataOffset + 10)));
    ASSERT_EQ(MapLoadAirportCharts("KBML"), 1);
    ASSERT_EQ(ChartShowPage(0), 1);
    G_menuPath = 633;
    G_mapPageFlags |= kMapChartShown;
    Draw(4);  // NEXT
    EXPECT_EQ(G_chart.open, 0);
    EXPECT_EQ(G_menuPath, 53);
    EXPECT_EQ(G_mapPageFlags & kMapChartShown, 0u);
    EXPECT_EQ(G_mapTexJob.request, 1);
    ChartClose();
}

TEST_F(FltPlanPage, ViewKeysCopyANavigatorsPlanAndPromptTheAutopilot) {
    Fill(4, 1, 0);
    G_Nav.fltPlan.activePlan = 0;
    G_Nav.crsSel = 0;
    G_NVRam.apVertMode = 7;
    G_NVRam.apLatMode = 2;
    Draw(3);  // following: the hold prompt
    bool asked = false;
    for (const MSG_ENTRY& m : G_confirmRing)
        asked |= m.inUse && m.yesAction == FltPlanHoldConfirmed && m.yesCount == 1 && m.yesArgs[0] == 0;
    EXPECT_TRUE(asked);
    Draw(5);
    ASSERT_EQ(G_menuPath, 535);
    Draw(2);  // XFR INTFP
    EXPECT_EQ(+G_Nav.fltPlan.activePlan, 3);
    EXPECT_EQ(+G_Nav.fltPlan.plans[3].count, 4);
    EXPECT_EQ(G_menuPath, 535);
    EXPECT_EQ(FltPlanIsRemote(3), 0);
}

TEST_F(FltPlanPage, EditStateOnMesa) {
    FLT_PLAN& p = Fill(4, 1);
    G_Nav.flags |= 0x20;
    p.wp[2].vnavFlags = 0;
    Draw(5);
    p.sel = 2;
    p.editField = 5;
    p.editing = 1;
    GRL2_PushDrawList(&G_drawList2);  // as the frame holds the static list
    Draw();
    GRL2_PushDrawList(&G_drawList3);
    GRL2_PushFontList(&G_fontList2);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderDrawList(&G_drawList2);
    GRL2_RenderDrawList(&G_drawList3);
    GRL2_RenderFontList(&G_fontList2);
    grl2test::Frame f;
    ASSERT_TRUE(f.Read());
    const std::string png = testing::TempDir() + "fltplan_edit.png";
    EXPECT_EQ(GRL2_SaveFramePng(png.c_str()), 1);
    // Row 1 of the screen holds waypoint 2 (the first row is waypoint 0): its
    // outline orange, the altitude box olive while the value changes.
    const int ox = 386, oy = 30 + 57 * 2;
    EXPECT_TRUE(grl2test::Near(f.At(ox + 120, oy), Palette(22)));
    EXPECT_TRUE(grl2test::Near(f.At(ox + 195, oy + 46), Palette(15), 24));
    // The row of waypoint 1 (active, not selected) has a magenta arrow.
    int magenta = 0;
    for (int y = 30 + 57 + 18; y < 30 + 57 + 32; ++y)
        for (int x = ox + 4; x < ox + 18; ++x) magenta += grl2test::Near(f.At(x, y), Palette(17), 40) ? 1 : 0;
    EXPECT_GT(magenta, 8);
    // The frames: light outer corners.
    EXPECT_TRUE(grl2test::Near(f.At(ox + 1, 30 + 57 * 3 + 2), Palette(7), 60));
    uint8_t saved[640 * 480 * 4];
    ASSERT_TRUE(testsupport::ReadScreenshot(png, saved));
    std::remove(png.c_str());
}

}  // namespace
