// The trim cross and the flap bar read back from Mesa on a flight page, the
// full engine page and the CHECK corner; hostile limits; and the flap set-up
// page as a table of keys and knob turns.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/power_state.h"
#include "engine/calibration.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine_pages/page.h"
#include "panel/iop.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "tests/engine_pages/engine_page_fixture.h"
#include "tests/setup/config_pages_fixture.h"

namespace {

using engtest::Hue;

// Fixture for the trim and flap indicators. A test picks a page with Show, which also places the
// gauges, then changes values and takes frames with Indicators. Values set after Show take effect
// in the next frame without showing the page again.
class TrimFlap : public engtest::EnginePage {
protected:
    // The base set-up runs first so that the settings here are the ones the tests start from.
    // ENABLE 2 is always on, and 500 is the middle of the 0 to 1000 scale, so a test that sets one
    // value finds the others centred.
    void SetUp() override {
        EnginePage::SetUp();
        for (int32_t n : {ELEV_TRIM, AIL_TRIM, FLAP_ANG}) {
            G_instLimits[n].ENABLE = 2;
            G_instValue[n] = {500, 0, 1, 0, {}, 0, {}};
        }
        // Above zero, this keeps auto-hide indicators (ENABLE 1) visible; a test that wants them
        // hidden sets it to 0.
        G_trimFlapShow = 1;
        G_powerState = 0;
        G_checkPage = 0;
    }
    // Power state and CHECK sub-page are globals that hide the indicators, so both go back to 0
    // before the base class cleans up.
    void TearDown() override {
        G_powerState = 0;
        G_checkPage = 0;
        EnginePage::TearDown();
    }

    // Both indicators alone, as every page draws them each frame.
    grl2test::Frame Indicators(void (*draw)() = nullptr) {
        // Emptying the recorded texts first means FindText and Texts afterwards speak for this
        // frame alone, so a missing label is really missing and not left from an earlier call.
        engtest::Texts().clear();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The lists keep their commands until cleared. Without this, the marker of the previous
        // case would be rendered again beside the new one.
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList3);
        if (draw != nullptr) {
            draw();
        } else {
            DrawFlapGauge();
            DrawTrimGauges();
        }
        // The draw list alone is rendered, not the font list, so pixel counts cover shapes and
        // labels have to be checked through the recorded texts.
        GRL2_RenderDrawList(&G_drawList3);
        grl2test::Frame f;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a Frame.
        EXPECT_TRUE(f.Read());
        return f;
    }
    // Counts pixels that Hue does not class as '0', the class of the black background. A result of
    // 0 therefore means that no shape was drawn anywhere in the 640 by 480 frame.
    static int LitPixels(const grl2test::Frame& f) {
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) n += Hue(f.At(x, y)) != '0' ? 1 : 0;
        return n;
    }
    // Rows of the flap column's centre line that show the bar.
    static int FlapRows(const grl2test::Frame& f) {
        // Four consecutive layout entries hold the column's left, top, right and bottom edges in
        // pixels.
        const int32_t* b = &G_instGauge[FLAP_ANG].layout[kLbShapes[0]];
        const int mid = b[0] + (b[2] - b[0]) / 2;
        int rows = 0;
        // The scan goes two rows past each end, so a bar that overruns its column gives too large
        // a count instead of passing as full. A column 36 high is scanned over 41 rows.
        for (int y = b[1] - 2; y <= b[3] + 2; ++y) rows += Hue(f.At(mid, y)) == 'g' ? 1 : 0;
        return rows;
    }
};

// ---- trims --------------------------------------------------------------------

TEST_F(TrimFlap, MarkerFollowsBothTrimsAndStopsAtTheEnds) {
    G_instLimits[FLAP_ANG].ENABLE = 0;
    Show(kPageEfis);
    const INST_GAUGE& g = G_instGauge[ELEV_TRIM];
    // Both trims share the elevator gauge's origin, the top left of the cross. The offsets below
    // are value x 37 / 1000 from it, held to 0 to 37: an elevator value of 250 gives 9.25.
    ASSERT_EQ(g.x, G_efisRegion.cx + 143);
    ASSERT_EQ(g.y, G_efisRegion.y0 + 58);
    // The 37-pixel scales of the 100 % pages.
    struct Case {
        int32_t elev, ail;
        float dx, dy;  // the marker centre from the origin
    } cases[] = {
        {0, 500, 18.5f, 0.0f},      // elevator 0: at the top, the "UP" end
        {1000, 500, 18.5f, 37.0f},  // 1000: at the bottom
        {-4000, 500, 18.5f, 0.0f},  // beyond the ends: held
        {9000, 500, 18.5f, 37.0f},
        {500, 0, 0.0f, 18.5f},      // aileron 0: the "L" end
        {500, 1000, 37.0f, 18.5f},
        {500, INT32_MIN, 0.0f, 18.5f},
        {250, INT32_MAX, 37.0f, 9.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elev << " " << c.ail);
        G_instValue[ELEV_TRIM].value = c.elev;
        G_instValue[AIL_TRIM].value = c.ail;
        const grl2test::Frame f = Indicators();
        // The cast drops the half pixel, so a centre at 18.5 is sampled at offset 18.
        const int mx = static_cast<int>(g.x + c.dx), my = static_cast<int>(g.y + c.dy);
        EXPECT_TRUE(grl2test::Near(f.At(mx, my), engtest::PaletteRgb(ALARM_GREEN), 40));
        // The far end of the scale shows the white line, not the marker.
        const int fy = c.dy < 18.0f ? g.y + 35 : c.dy > 19.0f ? g.y + 2 : -1;
        // With the elevator at mid-scale (dy 18.5) neither end counts as far from the marker, fy
        // is -1 and the check is skipped. With dy 9.25 the lower end is sampled, at offset 35.
        if (fy >= 0) {
            EXPECT_EQ(Hue(f.At(g.x + 18, fy)), 'w');
        }
    }
    EXPECT_NE(FindText("UP"), nullptr);
    EXPECT_EQ(FindText("UP")->y, static_cast<float>(g.y));
    EXPECT_EQ(FindText("DOWN")->y, static_cast<float>(g.y + 37));
    EXPECT_EQ(FindText("L")->x, static_cast<float>(g.x));
    EXPECT_EQ(FindText("R")->x, static_cast<float>(g.x + 37));
}

TEST_F(TrimFlap, BothTrimsOffDrawNothingAndTheAileronAloneKeepsAStub) {
    G_instLimits[FLAP_ANG].ENABLE = 0;
    Show(kPageEfis);
    const INST_GAUGE& g = G_instGauge[ELEV_TRIM];
    G_instLimits[ELEV_TRIM].ENABLE = 0;
    G_instLimits[AIL_TRIM].ENABLE = 0;
    grl2test::Frame f = Indicators();
    EXPECT_EQ(LitPixels(f), 0);
    EXPECT_TRUE(engtest::Texts().empty());

    // Aileron only: a short elevator stub, the marker at the vertical centre
    // whatever the elevator value.
    G_instLimits[AIL_TRIM].ENABLE = 1;
    // Were this value used, 0 would put the marker at the top of the cross; it is expected at
    // offset 18 instead, half way down.
    G_instValue[ELEV_TRIM].value = 0;
    G_instValue[AIL_TRIM].value = 1000;
    f = Indicators();
    EXPECT_TRUE(grl2test::Near(f.At(g.x + 37, g.y + 18), engtest::PaletteRgb(ALARM_GREEN), 40));
    EXPECT_EQ(Hue(f.At(g.x + 18, g.y + 2)), '0') << "no elevator scale";
    EXPECT_EQ(Hue(f.At(g.x + 18, g.y + 16)), 'w') << "the stub";
    EXPECT_EQ(FindText("UP"), nullptr);
    EXPECT_EQ(FindText("DOWN"), nullptr);
    EXPECT_NE(FindText("L"), nullptr);
    EXPECT_NE(FindText("R"), nullptr);
}

TEST_F(TrimFlap, AutoHideOnPageTwoComesBackOnAMoveAndBatteryHides) {
    for (int32_t n : {ELEV_TRIM, AIL_TRIM, FLAP_ANG}) G_instLimits[n].ENABLE = 1;
    Show(kPageEfis);
    const INST_GAUGE& g = G_instGauge[ELEV_TRIM];
    G_trimFlapShow = 0;  // the countdowns have run out
    EXPECT_EQ(LitPixels(Indicators()), 0);

    // The elevator trim moves by 2: its countdown restarts, and the
    // once-a-second task's sum of the countdowns shows the indicators again.
    G_analogChannels[ELEV_TRIM].value = G_instValue[ELEV_TRIM].value = G_instGauge[ELEV_TRIM].lastShown = 500;
    G_analogChannels[ELEV_TRIM].value = 502;
    UpdateInstrument(ELEV_TRIM);
    // The unary plus hands the macro a temporary copy of the number instead of a reference to the
    // field itself.
    ASSERT_EQ(+G_instValue[ELEV_TRIM].auxValue, 30);
    G_trimFlapShow = G_instValue[ELEV_TRIM].auxValue + G_instValue[AIL_TRIM].auxValue + G_instValue[FLAP_ANG].auxValue;
    grl2test::Frame f = Indicators();
    EXPECT_TRUE(grl2test::Near(f.At(g.x + 18, g.y + 18), engtest::PaletteRgb(ALARM_GREEN), 40));
    // The flap did not move, yet its bar returns with the trims: the one sum decides for all three
    // indicators.
    EXPECT_GT(FlapRows(f), 0);

    // On battery both are hidden, whatever the count.
    G_powerState = 1;
    EXPECT_EQ(LitPixels(Indicators()), 0);
    // Always-on indicators stay on other pages too, but not on pages 5 and 6.
    G_powerState = 0;
    // The sum is still above zero and the power state is back to 0, so the page alone accounts for
    // the empty frame.
    Show(kPageEfisMap);
    EXPECT_EQ(LitPixels(Indicators()), 0);
}

// ---- flap ---------------------------------------------------------------------

TEST_F(TrimFlap, FlapBarGrowsDownTheColumn) {
    G_instLimits[ELEV_TRIM].ENABLE = 0;
    G_instLimits[AIL_TRIM].ENABLE = 0;
    Show(kPageEfis);
    const INST_GAUGE& g = G_instGauge[FLAP_ANG];
    // The expected rows follow from this height: value x 36 / 1000, held to 0 to 36. So 250 gives
    // 9, 500 gives 18, and 5000 stays at 36.
    ASSERT_EQ(g.layout[kLbShapes[0] + 3] - g.layout[kLbShapes[0] + 1], 36);
    struct Case {
        int32_t value, rows;
    } cases[] = {{500, 18}, {0, 0}, {-300, 0}, {1000, 36}, {5000, 36}, {250, 9}, {INT32_MIN, 0}, {INT32_MAX, 36}};
    for (const Case& c : cases) {
        G_instValue[FLAP_ANG].value = c.value;
        const grl2test::Frame f = Indicators();
        EXPECT_EQ(FlapRows(f), c.rows) << c.value;
    }
    const engtest::Text* label = FindText("FLAP");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x, static_cast<float>(G_instGauge[FLAP_ANG].layout[kLbAnchor0]));
    EXPECT_EQ(label->y, static_cast<float>(g.y - 12));
    G_instLimits[FLAP_ANG].ENABLE = 0;
    EXPECT_EQ(LitPixels(Indicators()), 0);
}

// ---- page 1 and the CHECK corner --------------------------------------------------

TEST_F(TrimFlap, FullEnginePageShowsBothAtOneAndAHalfTimes) {
    Show(kPageEms);
    const INST_GAUGE& t = G_instGauge[ELEV_TRIM];
    // On this page the origin comes from row 1 of the position table, not from an offset to the
    // EFIS region.
    EXPECT_EQ(t.x, G_instPosTable[1][ELEV_TRIM].x);
    EXPECT_EQ(t.y, G_instPosTable[1][ELEV_TRIM].y);
    const int32_t* m = &t.layout[kLbShapes[0]];
    EXPECT_EQ(m[2] - m[0], 9) << "the marker at 150 %";
    const int32_t* c = &G_instGauge[FLAP_ANG].layout[kLbShapes[0]];
    EXPECT_EQ(c[3] - c[1], 54) << "the flap column at 150 %";
    G_instValue[ELEV_TRIM].value = 1000;
    G_instValue[AIL_TRIM].value = 0;
    G_instValue[FLAP_ANG].value = 500;
    // The engine page's own frame draws them.
    grl2test::Frame f = Draw();
    // Elevator 1000 and aileron 0 put the marker at the lower left. The scale is 37 x 1.5 = 55.5
    // pixels long, hence the sample at row 55, one pixel in from the left end.
    EXPECT_TRUE(grl2test::Near(f.At(t.x + 1, t.y + 55), engtest::PaletteRgb(ALARM_GREEN), 40));
    EXPECT_EQ(FindText("DOWN")->y, t.y + 55.5f);
    EXPECT_EQ(FindText("R")->x, t.x + 55.5f);
    f = Indicators();
    // Half of the 54-pixel column.
    EXPECT_EQ(FlapRows(f), 27);
    EXPECT_EQ(FindText("FLAP")->y, static_cast<float>(t.y - 12 - 5)) << "from the shared origin";
}

TEST_F(TrimFlap, CheckCornerOnPageTwelve) {
    Show(12);
    ASSERT_TRUE(G_checkRegion.active);
    const INST_GAUGE& t = G_instGauge[ELEV_TRIM];
    // The origin lies 50 pixels in from the region's lower right corner, which leaves 13 pixels
    // beyond the 37-pixel scales.
    EXPECT_EQ(t.x, G_checkRegion.x1 - 50);
    EXPECT_EQ(t.y, G_checkRegion.y1 - 50);
    EXPECT_EQ(G_instGauge[FLAP_ANG].layout[kLbShapes[0]], G_checkRegion.x1 - 73 + 3);
    G_instValue[ELEV_TRIM].value = 0;
    G_instValue[AIL_TRIM].value = 1000;
    G_instValue[FLAP_ANG].value = 500;
    grl2test::Frame f = Indicators(CheckScreenDraw);
    // Aileron 1000 and elevator 0 meet at the upper right end of the cross, offset (37, 0).
    EXPECT_TRUE(grl2test::Near(f.At(t.x + 37, t.y), engtest::PaletteRgb(ALARM_GREEN), 40));
    EXPECT_EQ(FlapRows(f), 18);
    // A status page above 23 hides them; the other sub-pages draw none (24,
    // the VP-X page, draws its own panel there).
    for (int32_t sub : {20, 23, 24, 26}) {
        G_checkPage = sub;
        if (sub != 24) {
            EXPECT_EQ(LitPixels(Indicators(CheckScreenDraw)), 0) << sub;
        }
        // Here the two draw functions are called directly, so they must check the sub-page
        // themselves. For 20 and 23 only the route through CheckScreenDraw is tested.
        if (sub > 23) {
            EXPECT_EQ(LitPixels(Indicators()), 0) << sub;
        }
    }
    // Back on sub-page 0, where the corner was drawn above, so the offline engine module is what
    // empties the frame.
    G_checkPage = 0;
    G_modules[MOD_ENG].hwMode = OFFLINE;
    EXPECT_EQ(LitPixels(Indicators(CheckScreenDraw)), 0);
}

// ---- bad input ------------------------------------------------------------------

TEST_F(TrimFlap, HostileLimitsAndPointsDrawWithoutOverflow) {
    // The first row gives a calibration with no span, the next two push readings and values to
    // opposite extremes. In the last, regionX + 143, the trim offset on the EFIS page, would
    // exceed INT32_MAX.
    struct Case {
        int32_t ad0, ad1, disp1, value, enable, regionX;
    } cases[] = {
        {0, 0, 0, 0, 2, 0},
        {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, -7, INT32_MAX},
        {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN},
        {1, 2, 1, INT32_MAX, 1, INT32_MAX - 100},
    };
    for (int32_t page : {kPageEfis, kPageEms, kPageSixPack, 12}) {
        for (const Case& c : cases) {
            for (int32_t n : {ELEV_TRIM, AIL_TRIM, FLAP_ANG}) {
                INST_CAL& cal = G_instCal[n];
                cal.NUM_CAL_PTS = 2;
                cal.points[0] = {0, c.ad0};
                cal.points[1] = {c.disp1, c.ad1};
                G_instLimits[n] = {INT32_MIN, INT32_MAX, 0, 0, 0, INT32_MAX, INT32_MAX, 0, 0, 0, c.enable, 0, 0, 0};
                G_instValue[n].value = c.value;
            }
            Show(page);
            // The regions are overwritten after Show, and both gauges are then placed again by
            // hand, so that the placing arithmetic itself meets these coordinates.
            G_efisRegion.cx = G_efisRegion.x0 = G_checkRegion.x1 = c.regionX;
            G_efisRegion.y0 = G_efisRegion.cy = G_checkRegion.y1 = c.regionX;
            PlaceFlapGauge();
            PlaceTrimGauges();
            Indicators();
            // The limits went in as INT32_MIN to INT32_MAX; by now the ends checked here must read
            // as the fixed 0 to 1000 scale again.
            EXPECT_EQ(G_instLimits[ELEV_TRIM].MAX, 1000);
            EXPECT_EQ(G_instLimits[FLAP_ANG].MIN, 0);
        }
    }
}

// ---- the flap set-up page -----------------------------------------------------------

class FlapPage : public setuptest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // The page keeps its cursor between calls, so it is reset before and after each test;
        // otherwise a test could start on the row where the last one stopped.
        ResetFlapPageState();
        INST_CAL& cal = G_instCal[FLAP_ANG];
        std::memset(&cal, 0, sizeof cal);
        cal.NUM_CAL_PTS = 2;
        cal.points[0] = {0, 100};
        cal.points[1] = {1000, 3000};
        BuildCalCurve(FLAP_ANG);
        G_instLimits[FLAP_ANG].ENABLE = 1;
        // Differs from both calibration points, 100 and 3000, so a captured reading can be told
        // from an untouched one.
        G_analogChannels[FLAP_ANG].value = 1234;
        G_calPage = kCalPageFlap;
    }
    void TearDown() override {
        ResetFlapPageState();
        PageTest::TearDown();
    }
    static void Page() { ConfigFlapPage(); }
};

TEST_F(FlapPage, KeysAndKnobAsATable) {
    Pass(Page);
    EXPECT_NE(Find("Configure Flap Position"), nullptr);
    EXPECT_EQ(RightAt(590.0f, 25.0f), "1234") << "the live reading";
    EXPECT_NE(Find("1. UP (AD_VALUE_0)"), nullptr);
    EXPECT_NE(Find("2. DOWN (AD_VALUE_1)"), nullptr);
    EXPECT_NE(Find("3. Instrument On/Off"), nullptr);
    EXPECT_EQ(Find("Please Configure Flaps"), nullptr) << "no VP-X drives the flaps";

    // Each step: a key (0 none) or knob detents, then the texts of the three
    // rows and the cursor's row.
    struct Step {
        const char* what;
        int32_t key, detents;
        const char* up;
        const char* down;
        const char* onOff;
        float cursorY;
    } steps[] = {
        {"start", 0, 0, "100", "3000", " AUTO HIDE", 41.0f},
        {"knob +5 on UP", 0, 5, "105", "3000", " AUTO HIDE", 41.0f},
        {"below 0 stops at 0", 0, -1000, "0", "3000", " AUTO HIDE", 41.0f},
        {"SELECT captures UP", kCalKeySelect, 0, "1234", "3000", " AUTO HIDE", 41.0f},
        {"NEXT", kCalKeyNext, 0, "1234", "3000", " AUTO HIDE", 54.0f},
        {"knob -1 on DOWN", 0, -1, "1234", "2999", " AUTO HIDE", 54.0f},
        {"held SELECT captures DOWN", kCalKeySelect + kCalKeyHeld, 0, "1234", "1234", " AUTO HIDE", 54.0f},
        {"NEXT", kCalKeyNext, 0, "1234", "1234", " AUTO HIDE", 67.0f},
        {"NEXT at the last item", kCalKeyNext, 0, "1234", "1234", " AUTO HIDE", 67.0f},
        {"one event: 1 to 2", 0, 3, "1234", "1234", " ALWAYS ON", 67.0f},
        {"2 to 0, whatever the direction", 0, -1, "1234", "1234", " OFF", 67.0f},
        {"0 to 1", 0, 1, "1234", "1234", " AUTO HIDE", 67.0f},
        {"SELECT on the switch does nothing", kCalKeySelect, 0, "1234", "1234", " AUTO HIDE", 67.0f},
        {"PREV", kCalKeyPrev, 0, "1234", "1234", " AUTO HIDE", 54.0f},
    };
    // The steps build on each other and cannot be reordered: UP goes from 100 to 105 by the knob,
    // is held at 0 after -1000, then takes the live 1234 on SELECT.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.key != 0) Key(Page, s.key);
        if (s.detents != 0) Turn(Page, s.detents);
        // One more pass after the input, so the rows are read from a page drawn with the new
        // state.
        Pass(Page);
        EXPECT_EQ(RightAt(590.0f, 41.0f), s.up);
        EXPECT_EQ(RightAt(590.0f, 54.0f), s.down);
        EXPECT_EQ(RightAt(590.0f, 67.0f), s.onOff);
        // Fatal, because the next line dereferences the result.
        ASSERT_NE(Find("*"), nullptr);
        EXPECT_NEAR(Find("*")->top, s.cursorY, 0.01f);
    }
    // An unknown switch word reads and is stored as always on.
    G_instLimits[FLAP_ANG].ENABLE = 7;
    Pass(Page);
    EXPECT_EQ(RightAt(590.0f, 67.0f), " ALWAYS ON");
    EXPECT_EQ(G_instLimits[FLAP_ANG].ENABLE, 2);

    // SAVE writes both engine files and loads them again; no VP-X, no flap
    // configuration sent.
    Key(Page, kCalKeySave);
    EXPECT_TRUE(MessageShown("Writing ENGINE.QXD ... DONE"));
    // The file numbers the points from 1, while the page labels them from 0: AD_VALUE_1 here is
    // points[0], the UP row.
    EXPECT_NE(File("cfg/ENGINE.QXC").find("FLAP_ANG.AD_VALUE_1, 1234\n"), std::string::npos);
    EXPECT_NE(File("cfg/ENGINE.QXC").find("FLAP_ANG.AD_VALUE_2, 1234\n"), std::string::npos);
    EXPECT_NE(File("cfg/ENGINE.QXD").find("FLAP_ANG.ENABLE, 2"), std::string::npos);

    // A saturated point stays in range.
    G_instCal[FLAP_ANG].points[1].AD_VALUE = INT32_MAX;
    // The table's last step left the cursor on DOWN, so the knob acts on points[1]. Adding 5 to
    // INT32_MAX has to hold at the maximum, as signed overflow is undefined.
    Turn(Page, 5);
    EXPECT_EQ(G_instCal[FLAP_ANG].points[1].AD_VALUE, INT32_MAX);

    Key(Page, kCalKeyReturn);
    EXPECT_EQ(G_calPage, kCalPageMenu);
    // Page calls the flap page directly, so it still draws although G_calPage now names the menu.
    Pass(Page);
    EXPECT_NEAR(Find("*")->top, 41.0f, 0.01f) << "RETURN puts the cursor back on item 1";
}

TEST_F(FlapPage, NoLiveReadingWhileTheEngineValuesComeFromTheLink) {
    G_modules[MOD_ENG].netMode = NET_RCV;
    Pass(Page);
    EXPECT_EQ(RightAt(590.0f, 25.0f), "");
    // The cursor starts on UP, so SELECT replaces the 100 in points[0].
    Key(Page, kCalKeySelect);
    EXPECT_EQ(G_instCal[FLAP_ANG].points[0].AD_VALUE, 1234) << "the capture still takes the input";
}

}  // namespace
