// The live value line, the synthetic-vision page and the inputs page: their
// texts, keys and knob steps as tables, the ranges that keep stored values in
// their name tables, and the inputs' live squares read back from Mesa.
#include <GLES2/gl2.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/files.h"
#include "engine/engine.h"
#include "engine_pages/cal_live_value.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "panel/buttons.h"
#include "panel/discrete.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/ui/ui_fixture.h"
#include "ui/knobs.h"

using uitest::UiTest;

namespace {

// Fixture for calling page functions directly. A page takes its input from the globals G_keyEvent
// and G_knobRight and puts its drawing into the global lists, so a test sets the globals, calls
// the page once and looks at the stored settings, the texts or the lists.
class SetupPagesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        testsupport::MakeGpioPins(root_);
        ResetSetupState();
        G_enterCal = 1;
        // With the block zeroed, the inputs start with empty labels, zero timeouts and usage 0,
        // which the usage test shows as NONE.
        memset(G_inputs, 0, sizeof G_inputs);
        Clear();
    }
    void TearDown() override {
        G_enterCal = 0;
        ResetSetupState();
        Clear();
        UiTest::TearDown();
    }
    static void Clear() {
        for (GRL2_DRAW_LIST* l : {&G_drawList, &G_drawList2, &G_drawList3}) GRL2_ClearDrawList(l);
        for (GRL2_FONT_LIST* l : {&G_fontList, &G_fontList2, &G_fontList3}) GRL2_ClearFontList(l);
        // Text goes to the current font list, and LiveValueLines counts commands in G_fontList, so
        // that list is made current again after every clearing.
        GRL2_SetCurFontList(&G_fontList);
    }
    // One pass of a page with a key event and a knob count.
    static void Pass(void (*page)(), int32_t key, int32_t detents = 0) {
        Clear();
        // Key and knob are both set on every pass, with 0 for none, so nothing left over from an
        // earlier pass can act again.
        G_keyEvent = key;
        G_knobRight.detents = detents;
        page();
    }
    // Gives the value text of an item without drawing it. The label is fetched only because the
    // call fills both buffers; the return value is a copy, so it outlives the local array.
    static std::string Value(int item) {
        char label[48], value[40];
        InputsItemTexts(item, label, sizeof label, value, sizeof value);
        return value;
    }
};

// Runs a table through FormatCalLiveValue and then through DrawCalLiveValue, so the text and the
// decision to draw at all are checked for the same instrument. Rows with an empty text are
// instruments without a live line, or numbers outside the table.
TEST_F(SetupPagesTest, LiveValueLines) {
    struct Case {
        int32_t inst;
        int32_t value;
        int32_t units;  // of AIRSPEED
        const char* text;
        float size;
    };
    // Apart from altitude, which is in whole feet, the stored values are in tenths. IAS 1005 is
    // 100.5 knots and shows as 101 KTS and 116 MPH, so it is rounded, while the flap position 456
    // shows 45 and drops its tenths. OIL_TEMP 2120 is 212.0 degF, hence 100.0 degC.
    const std::vector<Case> cases = {
        {ALTITUDE, -1000, 0, "        PALT: -305 M / -1000 FT", 13.0f},
        {ALTITUDE, 5000, 0, "        PALT: 1524 M / 5000 FT", 13.0f},
        {AIRSPEED, 1000, 2, "   IAS: 185 KPH / 100 KTS", 16.0f},
        {AIRSPEED, 1005, 0, "   IAS: 116 MPH / 101 KTS", 16.0f},
        {OIL_TEMP, 2120, 0, "    100.0 degC / 212.0 degF", 16.0f},
        {SENSORTEMP, 320, 0, "    0.0 degC / 32.0 degF", 16.0f},
        {BATVOLTS, 138, 0, "    13.8 Volts", 16.0f},
        {RPM, 24005, 0, "    2400 RPM", 16.0f},
        {MANIFOLD, 295, 0, "     999.0 MBAR / 29.5 INHG", 16.0f},
        {OIL_PSI, 600, 0, "    4.14 BAR / 60.0 PSI", 16.0f},
        {FUEL_FLOW, 100, 0, "     37.9 LPH / 10.0 GPH", 16.0f},
        {AMPS_HALL, 255, 0, "    25.5 AMPS", 16.0f},
        {TANK_2, 200, 0, "    75.7 LITERS / 20.0 GALLONS", 16.0f},
        {FLAP_ANG, 456, 0, "    Pos:  45 %", 16.0f},
        {ELEV_TRIM, -100, 0, "    Pos: -10 %", 16.0f},
        {VERTSPEED, 500, 0, "", 16.0f},
        {FUEL_COMP, 1, 0, "", 16.0f},
        {-1, 0, 0, "", 16.0f},
        {INST_COUNT, 0, 0, "", 16.0f},
    };
    for (const Case& c : cases) {
        // Altitude and airspeed go into G_AirData as well as into G_instValue below, so these rows
        // do not depend on which of the two the line is made from.
        if (c.inst == ALTITUDE) G_AirData.pressAlt = c.value;
        if (c.inst == AIRSPEED) G_AirData.ias = c.value;
        // Set for every row, so that the KPH choice (2) of one airspeed row cannot carry over into
        // the next, which expects MPH (0).
        G_instLimits[AIRSPEED].UNITS = c.units;
        // The rows -1 and INST_COUNT must reach the formatter but must not index the array here.
        if (c.inst >= 0 && c.inst < INST_COUNT) G_instValue[c.inst].value = c.value;
        char text[80];
        float size = 0;
        // The buffer is not initialised, so the comparison with an empty text also requires the
        // formatter to terminate it when it returns 0.
        EXPECT_EQ(FormatCalLiveValue(c.inst, text, sizeof text, &size), c.text[0] != '\0' ? 1 : 0) << c.inst;
        EXPECT_STREQ(text, c.text) << c.inst;
        if (c.text[0] != '\0') {
            EXPECT_EQ(size, c.size) << c.inst;
        }
        // The lists are emptied first, so a command counted afterwards can only come from this one
        // draw.
        Clear();
        DrawCalLiveValue(c.inst, 590, 41);
        EXPECT_EQ(G_fontList.numcmds > 0, c.text[0] != '\0') << c.inst;
    }
    // These globals are shared with the other tests of the program, so the values of the last rows
    // are taken out again.
    G_AirData = AIR_DATA{};
    G_instLimits[AIRSPEED].UNITS = 0;
}

// Key 2 moves the cursor down, 3 up, 1 is RETURN and 5 is SAVE. Item 1 toggles bit 0 of svnFlags
// and item 3 bit 1, item 2 steps svnAltMode through 0 to 2 with wrap-around, and item 4 adds the
// detents to svnTawsMinSpd within 0 to 127.
TEST_F(SetupPagesTest, SyntheticVisionKnobAndKeys) {
    struct Case {
        const char* what;
        int item;
        uint8_t flags, alt, speed;
        int32_t detents;
        uint8_t wantFlags, wantAlt, wantSpeed;
    };
    // Each row checks the three settings together, so a knob turn that touches a neighbour is
    // caught: flags 3 turned on item 1 must give 2, with bit 1 kept. For the source, two detents
    // from 1 must leave 1, where one step would give 2 and two steps 0. A speed of 120 plus 10
    // stops at 127.
    const std::vector<Case> cases = {
        {"three detents toggle once", 1, 0, 0, 0, 3, 1, 0, 0},
        {"off again", 1, 3, 0, 0, -1, 2, 0, 0},
        {"two detents leave the source", 2, 0, 1, 0, 2, 0, 1, 0},
        {"up from BARO ONLY", 2, 0, 2, 0, 1, 0, 0, 0},
        {"down from AUTO stays in the table", 2, 0, 0, 0, -1, 0, 2, 0},
        {"a stored 255 comes back", 2, 0, 255, 0, 1, 0, 1, 0},
        {"terrain warning on", 3, 1, 0, 0, 5, 3, 0, 0},
        {"speed up", 4, 0, 0, 50, 5, 0, 0, 55},
        {"speed not below 0", 4, 0, 0, 0, -1, 0, 0, 0},
        {"speed at most 127", 4, 0, 0, 120, 10, 0, 0, 127},
        {"a stored 255 comes down to 127", 4, 0, 0, 255, 1, 0, 0, 127},
    };
    for (const Case& c : cases) {
        // The reset puts the cursor on item 1, so item minus one presses of key 2 reach the wanted
        // item. The stored values are set only after these moves, just before the pass that turns
        // the knob.
        ResetSvnConfigState();
        for (int k = 1; k < c.item; ++k) Pass(SvnConfigPage, 2);
        G_NVRam.svnFlags = c.flags;
        G_NVRam.svnAltMode = c.alt;
        G_NVRam.svnTawsMinSpd = c.speed;
        Pass(SvnConfigPage, 0, c.detents);
        EXPECT_EQ(G_NVRam.svnFlags, c.wantFlags) << c.what;
        EXPECT_EQ(G_NVRam.svnAltMode, c.wantAlt) << c.what;
        EXPECT_EQ(G_NVRam.svnTawsMinSpd, c.wantSpeed) << c.what;
        // The page must use up the count, or the next pass would apply the same turn again.
        EXPECT_EQ(G_knobRight.detents, 0) << c.what;
        Pass(SvnConfigPage, 0);  // draws the stored values
    }
    // The cursor stops at items 1 and 4; RETURN goes to the menu and keeps it.
    ResetSvnConfigState();
    for (int k = 0; k < 6; ++k) Pass(SvnConfigPage, 2);
    // The cursor cannot be read directly, so it is found by its effect: only on item 4 does one
    // detent raise the speed from 10 to 11.
    G_NVRam.svnTawsMinSpd = 10;
    Pass(SvnConfigPage, 0, 1);
    EXPECT_EQ(G_NVRam.svnTawsMinSpd, 11);
    G_calPage = kCalPageSvn;
    Pass(SvnConfigPage, 1);
    EXPECT_EQ(G_calPage, kCalPageMenu);
    Pass(SvnConfigPage, 0, 1);
    EXPECT_EQ(G_NVRam.svnTawsMinSpd, 12) << "the cursor stayed on item 4";
    for (int k = 0; k < 6; ++k) Pass(SvnConfigPage, 3);
    Pass(SvnConfigPage, 0, 1);
    // The last table row left svnFlags at 0, so a single toggle on item 1 must set bit 0.
    EXPECT_EQ(G_NVRam.svnFlags & 1, 1);
    // SAVE writes the settings record at once.
    Pass(SvnConfigPage, 5);
    EXPECT_EQ(G_keyEvent, 0);
    // Either file name counts, so the test does not depend on which of the two copies of the
    // record is written.
    EXPECT_TRUE(testsupport::Exists(root_.Path("qxsnvram1")) || testsupport::Exists(root_.Path("qxsnvram2")));
}

// The characters form a ring of 66: a blank, A to Z, a to z, 0 to 9, then underscore, minus and
// plus.
TEST_F(SetupPagesTest, NextEditCharSteps) {
    struct Case {
        char from;
        int32_t steps;
        char to;
    };
    // Steps are taken modulo 66: 66 steps from A end on A, 65 from C end on B, and -200 from B is
    // -2 and ends on the blank. A terminator counts as a blank. A character outside the ring, such
    // as #, becomes a blank and not the A that a step from a blank would give.
    const std::vector<Case> cases = {
        {'A', 1, 'B'},  {'Z', 1, 'a'},   {'z', 1, '0'},   {'9', 1, '_'},  {'+', 1, ' '},  {' ', -1, '+'},
        {'\0', 1, 'A'}, {'\0', -1, '+'}, {'\0', 0, ' '},  {' ', 1, 'A'},  {'A', 66, 'A'}, {'A', -67, ' '},
        {'#', 1, ' '},  {'a', -1, 'Z'}, {'-', 1, '+'},   {'B', -200, ' '}, {'C', 65, 'B'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextEditChar(c.from, c.steps), c.to) << "'" << c.from << "' " << c.steps;
}

// The page has five items per input: label, usage, logic, timeout and audio. Item 12 is therefore
// 2 * 5 + 2, the usage of input 3. Choosing a usage also writes a matching label.
TEST_F(SetupPagesTest, InputsUsageLabelsAndValues) {
    G_inputs[1].usage = INPUT_NONE;
    // Item 7: input 2's usage, one step up: GENERIC.
    for (int k = 1; k < 7; ++k) Pass(InputsConfigPage, 2);
    Pass(InputsConfigPage, 0, 1);
    EXPECT_EQ(G_inputs[1].usage, INPUT_GENERIC);
    EXPECT_STREQ(G_inputs[1].label, "INPUT-2");
    // The cursor is still on item 7, so five more moves bring it to item 12.
    for (int k = 7; k < 12; ++k) Pass(InputsConfigPage, 2);
    Pass(InputsConfigPage, 0, 2);  // item 12: input 3 to TANK TRANSFER
    EXPECT_EQ(G_inputs[2].usage, INPUT_TANK_TRANSFER);
    EXPECT_STREQ(G_inputs[2].label, "FUEL XFR");
    Pass(InputsConfigPage, 0, -2);
    EXPECT_STREQ(G_inputs[2].label, "") << "NONE: two blanks, trimmed";
    EXPECT_EQ(Value(12), " NONE ");

    // One knob turn on a field of input 1. The stored number and the shown text are separate
    // columns because a value out of range is shown as a valid text but stays as it is until the
    // knob moves: timeout -5 shows 0:00 and remains -5.
    struct Case {
        int item;
        int32_t before;
        int32_t detents;
        int32_t after;
        const char* shown;
    };
    // Items of input 1: 3 logic, 4 timeout, 5 audio; the stored values from a
    // file may be anything.
    const std::vector<Case> cases = {
        {3, 0, 1, 1, " Norm Closed "}, {3, 1, 3, 0, " Norm Open "},   {4, 75, 0, 75, " 1:15 "},
        {4, 10, -20, 0, " 0:00 "},     {4, -5, 0, -5, " 0:00 "},       {5, 2, 1, 0, "  OFF "},
        {5, 0, -1, 2, "  ABOVE 1500 RPM "}, {5, 1000, 0, 1000, "  ON "}, {5, -7, 1, 0, "  OFF "},
    };
    for (const Case& c : cases) {
        ResetInputsConfigState();
        for (int k = 1; k < c.item; ++k) Pass(InputsConfigPage, 2);
        // Only items 3, 4 and 5 occur in the table, so the last branch stands for audio alone. A
        // new row for another item needs its own branch.
        int32_t* field = c.item == 3 ? &G_inputs[0].logic : c.item == 4 ? &G_inputs[0].timeout : &G_inputs[0].audio;
        *field = c.before;
        Pass(InputsConfigPage, 0, c.detents);
        EXPECT_EQ(*field, c.after) << "item " << c.item << " from " << c.before;
        EXPECT_EQ(Value(c.item), c.shown) << "item " << c.item << " from " << c.before;
    }
    // Usages far outside the table must still give a name from it, and neither of them comes out
    // as NONE.
    G_inputs[0].usage = -10;
    EXPECT_EQ(Value(2), " BUTTON_1 ");
    G_inputs[0].usage = 0x7fffffff;
    EXPECT_EQ(Value(2), " BUTTON_5 ");
}

// Key 6 is the knob push that moves the label cursor, and 4 is DELETE. The label cursor keeps its
// place between passes, so every step below builds on the one before.
TEST_F(SetupPagesTest, InputsLabelEditing) {
    // A label from a file: leading blanks and more than 11 characters.
    snprintf(G_inputs[0].label, sizeof G_inputs[0].label, "  ABCDEFGHIJKLMNOP");
    Pass(InputsConfigPage, 0);
    EXPECT_STREQ(G_inputs[0].label, "ABCDEFGHIJK") << "trimmed and cut to 11 on entry";
    EXPECT_EQ(Value(1), "ABCDEFGHIJK");

    // Ten pushes: the label cursor on the last place; DELETE removes it only.
    for (int k = 0; k < 10; ++k) Pass(InputsConfigPage, 6);
    // Ten pushes from place 0 reach place 10, the eleventh and last character, so K goes and the
    // label is ten long.
    Pass(InputsConfigPage, 4);
    EXPECT_STREQ(G_inputs[0].label, "ABCDEFGHIJ");
    // The next push wraps to place 0; the knob steps that character.
    Pass(InputsConfigPage, 6);
    Pass(InputsConfigPage, 0, 2);
    EXPECT_STREQ(G_inputs[0].label, "CBCDEFGHIJ");
    // DELETE at place 1.
    Pass(InputsConfigPage, 22);
    // Event 22 has moved the label cursor on from place 0 just as 6 does, so the B at place 1
    // goes: CBCDEFGHIJ becomes CCDEFGHIJ.
    Pass(InputsConfigPage, 4);
    EXPECT_STREQ(G_inputs[0].label, "CCDEFGHIJ");
    // A push onto the terminator makes it a blank: the label grows.
    snprintf(G_inputs[0].label, sizeof G_inputs[0].label, "AB");
    Pass(InputsConfigPage, 6);  // place 2
    EXPECT_STREQ(G_inputs[0].label, "AB ");
    // The new blank is one step after plus in the character ring, so a step back gives the plus
    // sign.
    Pass(InputsConfigPage, 0, -1);
    EXPECT_STREQ(G_inputs[0].label, "AB+");
    // DELETE does nothing off a label item; RETURN trims the labels.
    snprintf(G_inputs[1].label, sizeof G_inputs[1].label, " X  ");
    Pass(InputsConfigPage, 2);
    // The cursor is now on item 2, a usage, where DELETE must leave the label of the same input
    // alone.
    Pass(InputsConfigPage, 4);
    EXPECT_STREQ(G_inputs[0].label, "AB+");
    G_calPage = kCalPageInputs;
    Pass(InputsConfigPage, 1);
    EXPECT_EQ(G_calPage, kCalPageMenu);
    EXPECT_STREQ(G_inputs[1].label, "X");
    EXPECT_EQ(G_keyEvent, 0);
}

// SAVE writes SYSTEM.QXD with the inputs and re-opens the input device.
TEST_F(SetupPagesTest, InputsSaveWritesTheSystemFile) {
    // The directory has to exist before SAVE can create a file in it.
    mkdir(root_.Path("cfg").c_str(), 0755);
    G_inputs[2].usage = INPUT_GEAR;
    snprintf(G_inputs[2].label, sizeof G_inputs[2].label, "GEAR  ");
    G_inputs[2].timeout = 90;
    Pass(InputsConfigPage, 5);
    const std::string cfg = testsupport::ReadFile(root_.Path("/home/root/cfg/SYSTEM.QXD"));
    // Keys in the file count inputs from 1, so G_inputs[2] appears under the suffix _3. INPUT_GEAR
    // is written as its number, 5.
    EXPECT_NE(cfg.find("INPUT_USAGE_3, 5"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("INPUT_TIMEOUT_3, 90"), std::string::npos) << cfg;
    // The line break right after GEAR proves that the two trailing blanks were trimmed before
    // writing.
    EXPECT_NE(cfg.find("INPUT_LABEL_3, GEAR\n"), std::string::npos) << cfg;
    EXPECT_EQ(G_calPage, kCalPageMenu) << "SAVE stays on the page";
    // Module sockets found open after SAVE are closed here, so that they do not stay open into the
    // next test.
    for (const MODULE_CFG& m : G_modules)
        if (FileIsOpen(m.sockSlot)) FileClose(m.sockSlot);
}

// The live squares: green while the input is active by its logic.
TEST_F(SetupPagesTest, InputsLiveSquaresReadBack) {
    G_inputs[0].logic = 0;  // normally open, pin high: off
    G_inputs[1].logic = 1;  // normally closed, pin high: on
    G_inputs[2].logic = 0;  // normally open, pin low: on
    // Input n is bit n + 4. With logic 0 a low pin is active, with logic 1 a high pin, so 0x60
    // gives off, on, on.
    G_inputState = 0x60;    // bits 5 and 6 high, 7 low
    // The frame starts white, so black found later must have been painted by the page.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Pass(InputsConfigPage, 0);
    // The pass only fills the draw list; nothing reaches the frame until the list is pushed and
    // rendered.
    GRL2_PushDrawList(&G_drawList);
    GRL2_RenderDrawList(&G_drawList);
    grl2test::Frame f;
    ASSERT_TRUE(f.Read());
    // Palette entries run from 0 to 1. Adding 0.5 before the cast rounds to the nearest step, so
    // 0.5 becomes 128 instead of 127.
    const grl2test::Rgb green = {static_cast<int>(G_palette[kColorGreen][0] * 255.0f + 0.5f),
                                 static_cast<int>(G_palette[kColorGreen][1] * 255.0f + 0.5f),
                                 static_cast<int>(G_palette[kColorGreen][2] * 255.0f + 0.5f)};
    // The three squares are 60 pixels apart, for inputs 1 to 3 from left to right.
    EXPECT_TRUE(grl2test::Near(f.At(315, 345), grl2test::kBlack));
    EXPECT_TRUE(grl2test::Near(f.At(375, 345), green));
    EXPECT_TRUE(grl2test::Near(f.At(435, 345), green));
    EXPECT_TRUE(grl2test::Near(f.At(300, 280), grl2test::kBlack)) << "the page area is black";
    G_inputState = 0;
}

}  // namespace
