// The sensor calibration page driven by key events and knob turns: the sender
// steps and factory curves, the calibration table (who sees it, its rows, the
// point count), the shift formats, SAVE into the engine files, and a boxed
// value rendered by Mesa and read back.
#include <GLES2/gl2.h>
#include <sys/stat.h>

#include <string>

#include "engine/calibration.h"
#include "grl2/palette.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/setup/config_pages_fixture.h"

using setuptest::PageTest;

namespace {

class SensorPage : public PageTest {
public:
    void Pass() { PageTest::Pass([this] { SensorConfigPage(inst_); }); }
    void Key(int32_t event) { PageTest::Key([this] { SensorConfigPage(inst_); }, event); }
    void Turn(int32_t right) { PageTest::Turn([this] { SensorConfigPage(inst_); }, right); }
    // The item under the cursor (rows 13 pixels apart from y 55, the table's
    // header rows counted as items would not be).
    float CursorY() {
        Pass();
        texts_ = Texts();
        for (const setuptest::DrawnText& t : texts_)
            if (t.text == "*" && std::fabs(t.left - 250.0f) < 0.5f) return t.top;
        return -1.0f;
    }
    void NextTimes(int n) {
        for (int i = 0; i < n; ++i) Key(2);
    }
    std::string Value(int32_t row) {
        Pass();
        return RightAt(590.0f, 55.0f + 13.0f * row);
    }
    void Setup(int32_t inst, bool admin) {
        inst_ = inst;
        G_NVRam.adminUser = admin ? 1 : 0;
        std::memset(&G_instLimits[inst], 0, sizeof(INST_LIMITS));
        std::memset(&G_instCal[inst], 0, sizeof(INST_CAL));
        G_keyEvent = 0;
        ResetSensorPageState();
    }
    int32_t inst_ = OIL_PSI;
};

TEST_F(SensorPage, SenderStepsOverTheSendersNotOffered) {
    struct Case {
        int32_t inst, from, steps, expect;
    };
    const Case cases[] = {
        {FUEL_PSI, 9, 1, 2},   {OIL_PSI, 1, 1, 10},  {OIL_PSI, 11, 1, 0},   {OIL_PSI, 0, -1, 11},
        {FUEL_PSI, 2, -1, 9},  {OIL_PSI, 1, 2, 10},  // 3 is not offered: on by ones
        {FUEL_PSI, 0, 12, 2},  {OIL_PSI, 5, -24, 1}, {FUEL_PSI, 4, 12, 4},  // a whole turn
        {FUEL_PSI, -30, 1, 7}, {OIL_PSI, 1000, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inst) + " from " + std::to_string(c.from) + " by " + std::to_string(c.steps));
        Setup(c.inst, false);
        G_instLimits[c.inst].PART_NUM = c.from;
        NextTimes(10);
        Turn(c.steps);
        EXPECT_EQ(G_instLimits[c.inst].PART_NUM, c.expect);
        Pass();
        EXPECT_NE(Find(G_senderNames[((c.expect % 12) + 12) % 12]), nullptr);
    }
}

TEST_F(SensorPage, SenderLoadsItsFactoryCurve) {
    Setup(FUEL_PSI, true);
    G_instLimits[FUEL_PSI].PART_NUM = 3;
    NextTimes(10);
    Turn(1);
    ASSERT_EQ(G_instLimits[FUEL_PSI].PART_NUM, 4);
    const INST_CAL& cal = G_instCal[FUEL_PSI];
    ASSERT_EQ(cal.NUM_CAL_PTS, 11);
    const int32_t ad4[11] = {48, 55, 91, 118, 141, 175, 214, 244, 272, 304, 353};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(cal.points[i].DISPLAY_VALUE, 10 * i) << i;
        EXPECT_EQ(cal.points[i].AD_VALUE, ad4[i]) << i;
    }
    Turn(2);
    ASSERT_EQ(G_instLimits[FUEL_PSI].PART_NUM, 6);
    ASSERT_EQ(cal.NUM_CAL_PTS, 2);
    EXPECT_EQ(cal.points[1].DISPLAY_VALUE, 40);
    EXPECT_EQ(cal.points[1].AD_VALUE, 3700);
    // The rows of the table show the curve.
    Pass();
    EXPECT_EQ(RightAt(360.0f, 55.0f + 13.0f * 16), "4.0");
    EXPECT_EQ(RightAt(473.0f, 55.0f + 13.0f * 16), "3700");
}

TEST_F(SensorPage, WhoSeesTheCalibrationTable) {
    struct Case {
        int32_t inst;
        bool admin;
        int32_t engineHw, engineNet;
        bool table;
    };
    const Case cases[] = {
        {AMPS_SHUNT, false, INTERNAL, NET_OFF, true}, {AMPS_HALL, false, EXTERNAL, NET_TXD, true},
        {OIL_PSI, false, INTERNAL, NET_OFF, false},   {OIL_PSI, true, INTERNAL, NET_OFF, true},
        {OIL_PSI, true, EXTERNAL, NET_RCV, false},    {OIL_TEMP, true, OFFLINE, NET_OFF, false},
        {AMPS_SHUNT, false, EXTERNAL, NET_RCV, false}, {VOLTS, true, OFFLINE, NET_OFF, true},
        {BATVOLTS, false, OFFLINE, NET_OFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inst) + (c.admin ? " admin" : ""));
        Setup(c.inst, c.admin);
        G_modules[MOD_ENG].hwMode = c.engineHw;
        G_modules[MOD_ENG].netMode = c.engineNet;
        Pass();
        EXPECT_EQ(Find("Num Cal Points") != nullptr, c.table);
        EXPECT_EQ(Find("AD VALUE") != nullptr, c.table);
        // The live A/D value goes with the live reading.
        const bool live = c.engineHw != OFFLINE && c.engineNet != NET_RCV;
        EXPECT_EQ(Find("AD_VALUE:") != nullptr, live || c.inst == VOLTS || c.inst == BATVOLTS);
    }
}

TEST_F(SensorPage, ShiftAndLimitFormats) {
    struct Case {
        int32_t inst, units, shift;
        const char* text;
    };
    const Case cases[] = {
        {OIL_TEMP, 0, 25, "2.5"},  {OIL_TEMP, 1, 9, "0.5"},   {COOL_TEMP, 1, -9, "-0.5"},
        {OIL_PSI, 0, 15, "1.5"},   {OIL_PSI, 1, 100, "0.69"}, {FUEL_PSI, 1, -100, "-0.69"},
        {MANIFOLD, 0, 12, "1.2"},  {MANIFOLD, 1, 10, "34"},   {AMPS_SHUNT, 0, -35, "-3.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inst) + " units " + std::to_string(c.units));
        Setup(c.inst, false);
        G_instLimits[c.inst].UNITS = c.units;
        G_instLimits[c.inst].SHIFT_ADJ = c.shift;
        EXPECT_EQ(Value(9), c.text);
    }
    // Limits in millibars have no decimals; a step of the knob is 1 mbar.
    Setup(MANIFOLD, false);
    G_instLimits[MANIFOLD].UNITS = 1;
    G_instLimits[MANIFOLD].MAX = 300;  // 30.0 inHg
    EXPECT_EQ(Value(0), "1016");
    Turn(10);
    EXPECT_EQ(Value(0), "1026");
    Key(22);  // a held push clears the limit
    EXPECT_EQ(G_instLimits[MANIFOLD].MAX, 0);
    // A held push on item 8 changes nothing.
    Setup(OIL_PSI, false);
    G_instLimits[OIL_PSI].ENABLE = 1;
    NextTimes(7);
    Key(22);
    EXPECT_EQ(G_instLimits[OIL_PSI].ENABLE, 1);
    // A current sensor's enable outside 0..2 is shown and kept as OFF.
    Setup(AMPS_HALL, false);
    G_instLimits[AMPS_HALL].ENABLE = 7;
    EXPECT_EQ(Value(7), " OFF");
    EXPECT_EQ(G_instLimits[AMPS_HALL].ENABLE, 0);
    NextTimes(7);
    Turn(-1);
    EXPECT_EQ(Value(7), " BACKUP");
}

TEST_F(SensorPage, PointCountKeepsEveryValueUpTo19) {
    Setup(OIL_PSI, true);
    G_instCal[OIL_PSI].NUM_CAL_PTS = 18;
    Pass();
    EXPECT_EQ(G_instCal[OIL_PSI].NUM_CAL_PTS, 18) << "drawing never writes the count";
    EXPECT_EQ(RightAt(473.0f, 55.0f + 13.0f * (15 + 17)), "0") << "the 18th row";
    EXPECT_EQ(RightAt(473.0f, 55.0f + 13.0f * (15 + 18)), "") << "no 19th row";
    NextTimes(11);  // item 12: the count
    Turn(1);
    EXPECT_EQ(G_instCal[OIL_PSI].NUM_CAL_PTS, 19);
    Turn(-1);
    EXPECT_EQ(G_instCal[OIL_PSI].NUM_CAL_PTS, 18);
    Turn(2);
    EXPECT_EQ(G_instCal[OIL_PSI].NUM_CAL_PTS, 0) << "knob modulo 20";
    Turn(-1);
    EXPECT_EQ(G_instCal[OIL_PSI].NUM_CAL_PTS, 1) << "modulo without sign";
    // A stored count above 19 shows 19 rows and stays as stored.
    G_instCal[OIL_PSI].NUM_CAL_PTS = 24;
    Pass();
    EXPECT_EQ(G_instCal[OIL_PSI].NUM_CAL_PTS, 24);
    EXPECT_EQ(RightAt(473.0f, 55.0f + 13.0f * (15 + 18)), "0");
    EXPECT_EQ(RightAt(473.0f, 55.0f + 13.0f * (15 + 19)), "");
    G_instCal[OIL_PSI].NUM_CAL_PTS = -5;
    Pass();
    EXPECT_EQ(G_instCal[OIL_PSI].NUM_CAL_PTS, -5);
    EXPECT_NE(Find("-5"), nullptr);
}

TEST_F(SensorPage, CursorWalksThroughTheTableAndWraps) {
    Setup(AMPS_SHUNT, false);
    G_instCal[AMPS_SHUNT].NUM_CAL_PTS = 2;
    NextTimes(11);  // item 12, "AD Adjust (ALL)"
    EXPECT_NEAR(CursorY(), 55.0f + 13.0f * 11, 0.5f);
    Key(2);  // over the empty row and the header to the first point
    EXPECT_NEAR(CursorY(), 55.0f + 13.0f * 14, 0.5f);
    Key(3);
    EXPECT_NEAR(CursorY(), 55.0f + 13.0f * 11, 0.5f);
    NextTimes(2);  // the second point, the last row
    EXPECT_NEAR(CursorY(), 55.0f + 13.0f * 15, 0.5f);
    Key(2);
    EXPECT_NEAR(CursorY(), 55.0f, 0.5f) << "NEXT on the last row shows item 1";
    // RETURN goes to the menu with the cursor on item 1 but keeps the column.
    G_calPage = 16;
    NextTimes(12);
    Key(6);
    Key(1);
    EXPECT_EQ(G_calPage, 0);
    EXPECT_NEAR(CursorY(), 55.0f, 0.5f);
    NextTimes(12);
    // The chosen column (A/D) is the boxed cell of the cursor row.
    Turn(5);
    EXPECT_EQ(G_instCal[AMPS_SHUNT].points[0].AD_VALUE, 5);
    EXPECT_EQ(G_instCal[AMPS_SHUNT].points[0].DISPLAY_VALUE, 0);
}

TEST_F(SensorPage, CurrentSensorMovesPointOneWithPointZero) {
    Setup(AMPS_HALL, false);
    INST_CAL& cal = G_instCal[AMPS_HALL];
    cal.NUM_CAL_PTS = 2;
    cal.points[0] = {0, 100};
    cal.points[1] = {500, 300};
    NextTimes(12);  // row 0
    Key(6);         // the A/D column
    Turn(5);
    EXPECT_EQ(cal.points[0].AD_VALUE, 105);
    EXPECT_EQ(cal.points[1].AD_VALUE, 305);
    Turn(-200);
    EXPECT_EQ(cal.points[0].AD_VALUE, 0) << "not below 0";
    // COPY takes the raw value: 4095 minus the filtered value less its offset.
    G_analogChannels[AMPS_HALL].value = 1200;
    G_analogChannels[AMPS_HALL].offset = 200;
    Key(4);
    EXPECT_EQ(cal.points[0].AD_VALUE, 3095);
    Pass();
    EXPECT_NE(Find("AD_VALUE: 3095"), nullptr);
    // An ordinary sensor moves only the point of its row.
    Setup(OIL_PSI, true);
    G_instCal[OIL_PSI].NUM_CAL_PTS = 2;
    G_instCal[OIL_PSI].points[1] = {0, 300};
    NextTimes(13);  // row 0, display column
    Turn(-20);
    EXPECT_EQ(G_instCal[OIL_PSI].points[0].DISPLAY_VALUE, -20);
    EXPECT_EQ(G_instCal[OIL_PSI].points[0].AD_VALUE, 0);
    Key(6);
    Turn(7);
    EXPECT_EQ(G_instCal[OIL_PSI].points[0].AD_VALUE, 7);
    EXPECT_EQ(G_instCal[OIL_PSI].points[1].AD_VALUE, 300);
}

TEST_F(SensorPage, SaveWritesAndReloadsTheEngineFiles) {
    Setup(OIL_PSI, true);
    G_instLimits[OIL_PSI].PART_NUM = 0;
    NextTimes(10);
    Turn(1);  // sender 1: 6 points
    ASSERT_EQ(G_instCal[OIL_PSI].NUM_CAL_PTS, 6);
    G_instLimits[OIL_PSI].RED_HIGH = 950;
    Key(5);
    EXPECT_TRUE(MessageShown("Writing ENGINE.QXD ... DONE")) << "the last of the messages";
    const std::string cal = File("cfg/ENGINE.QXC");
    EXPECT_NE(cal.find("OIL_PSI.NUM_CAL_PTS, 6\n"), std::string::npos);
    EXPECT_NE(cal.find("OIL_PSI.AD_VALUE_2, 632\n"), std::string::npos);
    EXPECT_NE(File("cfg/ENGINE.QXD").find("OIL_PSI.RED_HIGH, 950"), std::string::npos);
    // What SAVE reloads is what was written.
    std::memset(&G_instCal[OIL_PSI], 0, sizeof(INST_CAL));
    G_instLimits[OIL_PSI].RED_HIGH = 0;
    LoadEngineCalFile();
    LoadEngineCfgFile();
    EXPECT_EQ(G_instCal[OIL_PSI].NUM_CAL_PTS, 6);
    EXPECT_EQ(G_instCal[OIL_PSI].points[5].AD_VALUE, 153);
    EXPECT_EQ(G_instLimits[OIL_PSI].RED_HIGH, 950);

    // A write that fails shows ERROR and leaves the old file whole.
    ASSERT_EQ(mkdir(root_.Path("cfg/ENGINE.QXC.tmp").c_str(), 0755), 0);
    ResetMessageState();
    G_instCal[OIL_PSI].points[0].AD_VALUE = 1;
    Key(5);
    EXPECT_TRUE(MessageShown("Writing ENGINE.QXC ... ERROR")) << "not replaced by the DONE of ENGINE.QXD";
    EXPECT_EQ(File("cfg/ENGINE.QXC"), cal);
    EXPECT_EQ(G_instCal[OIL_PSI].points[0].AD_VALUE, 1) << "the edit stays live";
}

TEST_F(SensorPage, BoxedValueIsRenderedInTheCursorColour) {
    Setup(OIL_PSI, false);
    G_instLimits[OIL_PSI].MAX = 1000;
    G_instLimits[OIL_PSI].RED_HIGH = 1000;
    Pass();  // item 1 under the cursor
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_PushDrawList(&G_drawList);  // the static lists, as the set-up loop pushes them
    GRL2_PushFontList(&G_fontList);
    GRL2_RenderDrawList(&G_drawList);
    GRL2_RenderFontList(&G_fontList);
    grl2test::Frame f;
    ASSERT_TRUE(f.Read());
    // The box: palette 14 under black at half alpha, around the value's text.
    const grl2test::Rgb half{static_cast<int>(G_palette[14][0] * 127.5f + 0.5f),
                             static_cast<int>(G_palette[14][1] * 127.5f + 0.5f),
                             static_cast<int>(G_palette[14][2] * 127.5f + 0.5f)};
    const auto boxPixels = [&](int y0) {
        int n = 0;
        for (int y = y0 + 1; y < y0 + 13; ++y)
            for (int x = 560; x < 590; ++x) n += grl2test::Near(f.At(x, y), half, 12) ? 1 : 0;
        return n;
    };
    EXPECT_GT(boxPixels(55), 60) << "item 1 is boxed";
    EXPECT_EQ(boxPixels(68), 0) << "item 2 is not";
    // The value's white glyphs sit inside the box.
    int white = 0;
    for (int y = 56; y < 68; ++y)
        for (int x = 550; x < 590; ++x) white += grl2test::Near(f.At(x, y), grl2test::kWhite, 60) ? 1 : 0;
    EXPECT_GT(white, 5);
}

}  // namespace
