// The airspeed, altitude, AOA and OAT set-up pages, driven by keys and knob
// detents as the set-up loop delivers them and checked through the texts they
// draw and the files they write in a temporary root; hostile words from files
// on every page (UBSan); one frame read back from Mesa.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "attitude_pages/airdata_pages.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "panel/iop.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/setup/config_pages_fixture.h"
#include "tests/support/test_support.h"
#include "ui/softkeys.h"

namespace {

using PageFn = std::function<void()>;
// Wrapped as values so that the key helpers and the case tables below can take a page as an
// argument.
const PageFn kAirspeed = [] { AirspeedConfigPage(); };
const PageFn kAltitude = [] { AltitudeConfigPage(); };
const PageFn kAoa = [] { AoaConfigPage(); };
const PageFn kOat = [] { OatConfigPage(); };

// Puts known words into the global instrument, channel and page state before each test. Tests
// write to those globals directly, so whatever a test needs beyond this it must set itself.
class AirdataPages : public setuptest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ResetAirDataState();
        ResetAirdataPagesState();
        // The live values are shared by the whole test program, so the full array is copied here
        // and written back in TearDown.
        savedValues_ = std::make_unique<INST_VALUE[]>(INST_COUNT);
        std::memcpy(savedValues_.get(), G_instValue, sizeof(INST_VALUE) * INST_COUNT);
        InitAnalogChannels();
        // The channels as set here: no sampling pass between key events.
        savedReadMode_ = G_analogReadMode;
        // TearDown puts the saved mode back.
        G_analogReadMode = 1;
        // Empty curves and default limits, so that no points or offsets left by an earlier test
        // reach the next one.
        for (int i : {ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED, OAT}) {
            std::memset(&G_instCal[i], 0, sizeof G_instCal[i]);
            G_instLimits[i] = INST_LIMITS{};
        }
    }
    // Undoes this class's own changes first and the base class's last, the reverse of SetUp.
    void TearDown() override {
        G_analogReadMode = savedReadMode_;
        std::memcpy(G_instValue, savedValues_.get(), sizeof(INST_VALUE) * INST_COUNT);
        ResetAirDataState();
        ResetAirdataPagesState();
        PageTest::TearDown();
    }
    // n points: display values step apart, A/D values from ad0 in steps of 100.
    static void Points(int inst, int n, int32_t step, int32_t ad0) {
        // Points(AIRSPEED, 3, 200, 100) gives {0, 100}, {200, 200}, {400, 300}. Entries from n on
        // keep what they held, and n must fit the points array. The segments are not computed
        // here: a test that reads the curve without running a page first has to call
        // BuildCalCurve.
        INST_CAL& c = G_instCal[inst];
        c.NUM_CAL_PTS = n;
        for (int k = 0; k < n; ++k) c.points[k] = {step * k, ad0 + 100 * k};
    }
    std::unique_ptr<INST_VALUE[]> savedValues_;
    int32_t savedReadMode_ = 0;
};

// ------------------------------------------------------------------ airspeed

TEST_F(AirdataPages, AirspeedItemsInTheirUnits) {
    INST_LIMITS& l = G_instLimits[AIRSPEED];
    struct Case {
        const char* what;
        int32_t units;
        int item;
        int32_t before, detents, after;
        const char* text;  // the value drawn afterwards
    } cases[] = {
        {"VNE in knots: one knot", 0, 2, 1500, 1, 1510, "151"},
        {"VNE in MPH: 10 tenths of a mile, 8.7 tenths of a knot", 1, 2, 1000, 1, 1009, "116"},
        {"VNE in KPH", 2, 2, 1000, 1, 1005, "186"},
        {"max not below 0", 0, 1, 30, -5, 0, "0"},
        {"VS0 down", 0, 6, 500, -2, 480, "48"},
        {"adjust in knots", 0, 7, 0, 1, 10, "1"},
        {"adjust in MPH", 1, 7, 0, 1, 9, "1"},
        {"adjust below 0", 0, 7, 0, -2, -20, "-2"},
        {"enable toggles", 0, 8, 1, 1, 0, " OFF"},
        {"units wrap up", 2, 9, 2, 1, 0, " KTS"},
        {"units wrap down", 0, 9, 0, -1, 2, " KPH"},
    };
    // The stored words are tenths of a knot whatever the unit shown. A detent in MPH adds 10
    // tenths of a mile per hour, 8.69 tenths of a knot: 1000 becomes 1009, drawn as 100.9 * 1.1508
    // = 116. In KPH it adds 5.4, so 1000 becomes 1005, drawn as 186.
    for (const Case& c : cases) {
        // To counts its steps from where the cursor stands, so each case must start again from
        // item 1.
        ResetAirdataPagesState();
        l = INST_LIMITS{};
        l.UNITS = c.units;
        To(kAirspeed, c.item);
        // Items 1 to 6 are taken as consecutive 32-bit words starting at MAX, so item 2 is the
        // second word. Reordering those fields of INST_LIMITS breaks this lookup.
        int32_t* word = c.item <= 6 ? &l.MAX + (c.item - 1) : c.item == 7 ? &l.SHIFT_ADJ : c.item == 8 ? &l.ENABLE : &l.UNITS;
        *word = c.before;
        Turn(kAirspeed, c.detents);
        EXPECT_EQ(*word, c.after) << c.what;
        // The page must consume the detents; any left over would be applied again on the next
        // pass.
        EXPECT_EQ(G_knobRight.detents, 0);
        Pass(kAirspeed);
        // Item 1 is drawn at 41 and the items are 13 apart, which puts item 9 at 145.
        EXPECT_EQ(RightAt(590.0f, 41.0f + 13.0f * (c.item - 1)), c.text) << c.what;
    }
    l.UNITS = 1;
    Pass(kAirspeed);
    EXPECT_NE(Find("7. Airspeed Adjust (MPH)"), nullptr);
    ASSERT_NE(Find("Configure Airspeed"), nullptr);
    EXPECT_NEAR(Find("Configure Airspeed")->top, 16.0f, 0.5f);
    EXPECT_EQ(G_pageId, 52);
    EXPECT_STREQ(G_softkeyLabels[4], "COPY");
}

TEST_F(AirdataPages, AirspeedCursorAndHeldPushOutsideAdministratorMode) {
    INST_LIMITS& l = G_instLimits[AIRSPEED];
    l.RED_HIGH = 1600;
    l.ENABLE = 1;
    // Eleven steps are asked for, but only nine items exist until adminUser is set, so the cursor
    // stops at 41 + 8 * 13 = 145.
    To(kAirspeed, 12);
    EXPECT_EQ(CursorY(kAirspeed), 145.0f) << "NEXT stays on item 9";
    EXPECT_EQ(Find("10. Calibration Temp"), nullptr);
    ResetAirdataPagesState();
    To(kAirspeed, 8);
    Key(kAirspeed, 22);
    // ENABLE starts at 1 so that both a toggle and a zeroing would show.
    EXPECT_EQ(l.ENABLE, 1) << "a held push on item 8 changes nothing";
    ResetAirdataPagesState();
    To(kAirspeed, 2);
    Key(kAirspeed, 22);
    EXPECT_EQ(l.RED_HIGH, 0) << "on item 2 it zeroes VNE";
    // RETURN, pressed or held, leaves with the cursor back on item 1.
    for (int32_t event : {1, 17}) {
        To(kAirspeed, 4);
        // Any value but 0, so that the check below sees the page write it.
        G_calPage = 3;
        Key(kAirspeed, event);
        EXPECT_EQ(G_calPage, 0);
        EXPECT_EQ(CursorY(kAirspeed), 41.0f);
    }
}

TEST_F(AirdataPages, AirspeedCalibrationItemsAndTable) {
    // Brings in the items from 10 on and the calibration table.
    G_NVRam.adminUser = 1;
    INST_CAL& c = G_instCal[AIRSPEED];
    // The rows are 0, 20 and 40 knots with A/D values 100, 200 and 300. The second row, at 249, is
    // the one read below.
    Points(AIRSPEED, 3, 200, 100);
    G_analogChannels[SENSORTEMP].value = 321;
    Pass(kAirspeed);
    ASSERT_NE(Find("AIRSPEED KTS"), nullptr);
    EXPECT_NEAR(Find("AIRSPEED KTS")->top, 223.0f, 0.5f);
    EXPECT_EQ(RightAt(473.0f, 223.0f), "AD VALUE");
    EXPECT_EQ(RightAt(360.0f, 249.0f), "20") << "whole knots";
    EXPECT_EQ(RightAt(473.0f, 249.0f), "200");
    ASSERT_NE(Find(" Temp:  321"), nullptr);
    EXPECT_NEAR(Find(" Temp:  321")->top, 210.0f, 0.5f);

    // The slopes stop at 50.
    To(kAirspeed, 11);
    // The slope is kept in hundredths: 50 is drawn as 0.50.
    c.HI_TEMP_SLOPE = 50;
    Turn(kAirspeed, 1);
    Pass(kAirspeed);
    EXPECT_EQ(c.HI_TEMP_SLOPE, 50);
    EXPECT_EQ(RightAt(590.0f, 171.0f), "0.50");
    // From 50 this would reach -100, but it is held at the lower end, -50.
    Turn(kAirspeed, -150);
    EXPECT_EQ(c.HI_TEMP_SLOPE, -50);

    // NEXT skips the status line and the header to the first row, and back.
    Key(kAirspeed, 2);
    Key(kAirspeed, 2);
    EXPECT_EQ(CursorY(kAirspeed), 197.0f);
    Key(kAirspeed, 2);
    EXPECT_EQ(CursorY(kAirspeed), 236.0f);
    Key(kAirspeed, 3);
    EXPECT_EQ(CursorY(kAirspeed), 197.0f);
    // To makes one step fewer than its number, here three, because it normally starts on item 1.
    To(kAirspeed, 4);  // the third row, from item 13
    EXPECT_EQ(CursorY(kAirspeed), 262.0f);
    To(kAirspeed, 9);
    EXPECT_EQ(CursorY(kAirspeed), 262.0f) << "not past the last row";
    // Column 0 moves a knot a detent, column 1 the A/D value, not below 0.
    Turn(kAirspeed, 2);
    // Display values are tenths of a knot: 400 + 2 * 10.
    EXPECT_EQ(c.points[2].DISPLAY_VALUE, 420);
    Key(kAirspeed, 6);
    // 300 - 1000 would be negative, so the value is held at 0. The next turn then counts up from 0
    // and not from -700.
    Turn(kAirspeed, -1000);
    EXPECT_EQ(c.points[2].AD_VALUE, 0);
    Turn(kAirspeed, 7);
    EXPECT_EQ(c.points[2].AD_VALUE, 7);
    // Between the second point {200, 200} and the edited third {420, 7} the slope is (420 - 200) /
    // (7 - 200). The edit alone must rebuild the segments, with no SAVE.
    EXPECT_NEAR(c.segments[1].slope, 220.0f / -193.0f, 1e-4f) << "the curve follows the edit";
}

// ------------------------------------------------------------------ altitude

TEST_F(AirdataPages, AltitudeUnitsAndAdjust) {
    INST_LIMITS& l = G_instLimits[ALTITUDE];
    struct Show {
        int32_t units;
        const char* unitText;
        const char* label;
        int32_t shift;
        const char* shiftText;
    } shows[] = {
        {0, " FEET/INHG", "3. Altitude Adjust (FT)", 100, "100"},
        {1, " METER/INHG", "3. Altitude Adjust (M)", 100, "30"},
        {2, " FEET/MBAR", "3. Altitude Adjust (FT)", -7, "-7"},
        {3, " METER/MBAR", "3. Altitude Adjust (M)", 100, "30"},
        {3, " METER/MBAR", "3. Altitude Adjust (M)", -5, "-2"},
    };
    // SHIFT_ADJ stays in feet in all four units, and only its drawing changes: 100 feet are 30.48
    // m, drawn as 30, and -5 feet are -1.52 m, drawn as -2.
    for (const Show& s : shows) {
        l.UNITS = s.units;
        l.SHIFT_ADJ = s.shift;
        Pass(kAltitude);
        EXPECT_EQ(RightAt(590.0f, 54.0f), s.unitText);
        EXPECT_NE(Find(s.label), nullptr) << s.label;
        EXPECT_EQ(RightAt(590.0f, 67.0f), s.shiftText) << s.units << " " << s.shift;
    }
    // In metres each detent adds 3.28084 feet and rounds again.
    l.SHIFT_ADJ = 0;
    To(kAltitude, 3);
    // Rounding at each detent loses the fraction: 3.28 becomes 3, 6.28 becomes 6 and 9.28 becomes
    // 9, where three detents added at once would give 10.
    for (int32_t expect : {3, 6, 9}) {
        Turn(kAltitude, 1);
        EXPECT_EQ(l.SHIFT_ADJ, expect);
    }
    l.UNITS = 0;
    // The word carries over from the metre part: 9 - 12 = -3.
    Turn(kAltitude, -12);
    EXPECT_EQ(l.SHIFT_ADJ, -3) << "in feet a foot a detent";
    // One step back, from the adjustment to the unit item.
    Key(kAltitude, 3);
    Turn(kAltitude, 1);
    EXPECT_EQ(l.UNITS, 1);
    // 1 - 2 = -1 wraps to 3, the last of the four units.
    Turn(kAltitude, -2);
    EXPECT_EQ(l.UNITS, 3);
    // Four steps from item 2 stop on item 3, at 41 + 2 * 13 = 67.
    To(kAltitude, 5);
    EXPECT_EQ(CursorY(kAltitude), 67.0f) << "three items outside administrator mode";
}

TEST_F(AirdataPages, AltitudeTableAndHeldPush) {
    G_NVRam.adminUser = 1;
    INST_CAL& c = G_instCal[ALTITUDE];
    // The rows are {0, 500} and {1000, 600}.
    Points(ALTITUDE, 2, 1000, 500);
    // With the sensor temperature, the channel offset and the curve's temperature words all at 0
    // there is no correction, so AD_VALUE and AD_TC both show 777.
    G_analogChannels[SENSORTEMP].value = 0;
    G_analogChannels[ALTITUDE].value = 777;
    G_analogChannels[ALTITUDE].offset = 0;
    Pass(kAltitude);
    ASSERT_NE(Find("ALTITUDE (FT)"), nullptr);
    EXPECT_NEAR(Find("ALTITUDE (FT)")->top, 145.0f, 0.5f);
    EXPECT_EQ(RightAt(360.0f, 171.0f), "1000");
    EXPECT_EQ(RightAt(460.0f, 171.0f), "600");
    EXPECT_NE(Find("Temp:    0 AD_VALUE:  777 AD_TC:  777"), nullptr);
    EXPECT_NE(Find("PALT:"), nullptr) << "the live reading with a local sensor";

    // Six steps reach item 7 and the seventh passes the status line and the header to the first
    // row.
    To(kAltitude, 8);
    EXPECT_EQ(CursorY(kAltitude), 158.0f);
    Turn(kAltitude, 5);
    EXPECT_EQ(c.points[0].DISPLAY_VALUE, 5) << "a foot a detent";
    // The held push toggles the column here (it zeroes nothing).
    Key(kAltitude, 22);
    Turn(kAltitude, 5);
    // Had the held push zeroed the word, as it does on an item, the five detents would have given
    // 5.
    EXPECT_EQ(c.points[0].AD_VALUE, 505);
    Key(kAltitude, 22);
    Turn(kAltitude, 1);
    EXPECT_EQ(c.points[0].DISPLAY_VALUE, 6);

    // Without a local sensor: label set 52 anyway, no live line, no table.
    G_modules[MOD_AIR].netMode = NET_RCV;
    // A different label set, so that the 52 below must come from this pass.
    G_pageId = 1;
    Pass(kAltitude);
    EXPECT_EQ(G_pageId, 52);
    EXPECT_EQ(Find("PALT:"), nullptr);
    EXPECT_EQ(Find("ALTITUDE (FT)"), nullptr);
    EXPECT_EQ(CursorY(kAltitude), 41.0f) << "the cursor back on the items";
}

// ----------------------------------------------------------------------- AOA

TEST_F(AirdataPages, AoaItems) {
    AOA_CFG& a = G_AoaCfg;
    struct Case {
        const char* what;
        int item;
        int32_t AOA_CFG::*field;
        int32_t before, detents, after;
        const char* text;
    } cases[] = {
        {"zero lift cruise", 1, &AOA_CFG::ZERO_LIFT_CRUISE, 100, 5, 105, "105"},
        {"critical landing", 10, &AOA_CFG::CRITICAL_ANGLE_LANDING, 600, -1, 599, "599"},
        {"audio wraps", 11, &AOA_CFG::AOA_AUDIO, 2, 1, 0, " OFF"},
        {"audio above 1500", 11, &AOA_CFG::AOA_AUDIO, 0, -1, 2, " ABOVE 1500 RPM"},
        {"enable 2 from a file", 12, &AOA_CFG::AOA_ENABLE, 2, 1, 1, " ON"},
        {"enable off", 12, &AOA_CFG::AOA_ENABLE, 1, -1, 0, " OFF"},
        {"flap sensor", 13, &AOA_CFG::USE_FLAP_ANGLE_SENSOR, 0, 1, 1, " YES"},
        {"override", 14, &AOA_CFG::LANDING_OVERRIDE, 25, -50, -25, "-2.5"},
        {"critical AOA", 15, &AOA_CFG::CRITICAL_AOA, 149, 1, 150, "15.0"},
        {"declutter stays at 6", 16, &AOA_CFG::DECLUTTER_SEGMENT, 6, -1, 6, "6"},
        {"declutter stays at 22", 16, &AOA_CFG::DECLUTTER_SEGMENT, 22, 1, 22, "22"},
        {"declutter from a file", 16, &AOA_CFG::DECLUTTER_SEGMENT, 40, -1, 22, "22"},
    };
    // Sets one word through its member pointer, turns item by item and reads the result back as
    // drawn. A choice steps modulo its number of settings, so 2 + 1 gives 0 for the audio and 3 %
    // 2 = 1 for AOA_ENABLE. A number is held to its range: a declutter of 40 turned down by one is
    // 39 and comes back as 22.
    for (const Case& c : cases) {
        ResetAirdataPagesState();
        // Starts from the defaults, so that words left by the previous case cannot affect this
        // one.
        a = AOA_CFG{};
        To(kAoa, c.item);
        a.*c.field = c.before;
        Turn(kAoa, c.detents);
        EXPECT_EQ(a.*c.field, c.after) << c.what;
        Pass(kAoa);
        // The first item is at 54 on this page, 13 lower than on the airspeed page, because the
        // live box takes more room above the items.
        EXPECT_EQ(RightAt(590.0f, 54.0f + 13.0f * (c.item - 1)), c.text) << c.what;
    }
    // The 2 comes from the last case that turned item 11. The later cases replace G_AoaCfg but
    // turn other items.
    EXPECT_EQ(G_instLimits[WINGPRES].AUDIO, 2) << "the audio word follows item 11 at once";
    a.AOA_ENABLE = 2;
    Pass(kAoa);
    EXPECT_EQ(RightAt(590.0f, 197.0f), " OFF") << "AOA_ENABLE 2 shows OFF";
    // Far more steps than items: the cursor stops on item 16, at 54 + 15 * 13.
    To(kAoa, 30);
    EXPECT_EQ(CursorY(kAoa), 249.0f) << "sixteen items outside administrator mode";
}

TEST_F(AirdataPages, AoaLiveBox) {
    // Airspeed points 0 and 40 kt 745 counts apart: the norm is 1.
    Points(AIRSPEED, 3, 200, 100);
    // Moves the 40 knot point from 300 to 845, which is 745 above the first point at 100.
    G_instCal[AIRSPEED].points[2].AD_VALUE = 845;
    // The wing channel is measured from this first point, 200.
    G_instCal[WINGPRES].points[0].AD_VALUE = 200;
    G_instCal[WINGPRES].NUM_CAL_PTS = 2;
    G_instCal[WINGPRES].points[1] = {100, 300};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        int32_t wing, ias, ch2, ch3;
        float norm;
        const char* wingText;
        const char* ratioText;
    } cases[] = {
        {"defined ratio", 25, 123, 300, 1124, 1.0f, "(wing psf: 2.5) (ias kts: 12.3)", "Cp: 100"},
        {"negative pressure", -25, 0, 100, 1124, 1.0f, "(wing psf: -2.5) (ias kts: 0.0)", "Cp: -100"},
        {"channel 3 at the first point", 0, 0, 300, 100, 1.0f, "(wing psf: 0.0)", "Cp: 0"},
        {"norm not finite", 0, 0, 300, 1124, inf, "(wing psf: 0.0)", "Cp: 0"},
        {"norm no number", 0, 0, 300, 1124, nan, "(wing psf: 0.0)", "Cp: 0"},
        {"vanishing divisor", 0, 0, 300, 101, 1e-45f, "(wing psf: 0.0)", "Cp: 0"},
        {"largest pressure", INT32_MIN, 0, 300, 1124, 1.0f, "(wing psf: -214748364.8)", "Cp: 100"},
    };
    // The last case has a pressure whose magnitude does not fit in 32 bits, so splitting it into
    // sign, whole part and tenths must not negate it as an int32_t.
    for (const Case& c : cases) {
        G_instValue[WINGPRES].value = c.wing;
        G_AirData.ias = G_instValue[AIRSPEED].value = c.ias;  // the record's airspeed is the instrument's
        // 300 is 100 counts above the wing's first point and gives Cp 100; 100 lies as far below
        // it and gives -100.
        G_analogChannels[WINGPRES].value = c.ch2;
        // 1124 is 1024 counts above the first airspeed point. At 100 the difference is 0, and the
        // page must show 0 and not divide by it.
        G_analogChannels[AIRSPEED].value = c.ch3;
        // Infinity, NaN and 1e-45, which would make the quotient overflow, must also end as Cp 0
        // and never reach a conversion to integer.
        G_aoaSpeedNorm = c.norm;
        Pass(kAoa);
        // Find also matches a part of a drawn text, so most cases name only the pressure half of
        // the line.
        const setuptest::DrawnText* w = Find(c.wingText);
        ASSERT_NE(w, nullptr) << c.what;
        EXPECT_NEAR(w->top, 25.0f, 0.5f);
        EXPECT_EQ(RightAt(590.0f, 38.0f), std::string("     ") + c.ratioText) << c.what;
    }
    // The values are still set; only the module's mode takes the box away.
    G_modules[MOD_AIR].hwMode = OFFLINE;
    Pass(kAoa);
    EXPECT_EQ(Find("wing psf"), nullptr) << "no live box without a local sensor";
}

TEST_F(AirdataPages, AoaTable) {
    G_NVRam.adminUser = 1;
    INST_CAL& c = G_instCal[WINGPRES];
    // The second row is {150, 500}: 150 tenths are drawn as 15.
    Points(WINGPRES, 3, 150, 400);
    Pass(kAoa);
    ASSERT_NE(Find("PRESSURE"), nullptr);
    EXPECT_NEAR(Find("PRESSURE")->top, 327.0f, 0.5f);
    EXPECT_EQ(RightAt(360.0f, 353.0f), "15") << "whole pounds";
    EXPECT_EQ(RightAt(473.0f, 353.0f), "500");
    EXPECT_NE(Find(" AD_VALUE:"), nullptr);
    c.NUM_CAL_PTS = 1;
    Pass(kAoa);
    EXPECT_EQ(c.NUM_CAL_PTS, 2) << "the curve is rebuilt every pass: fewer than two points become two";
    // Nineteen steps reach item 20 at 301, and the twentieth passes the status line and the header
    // to 340.
    To(kAoa, 21);
    EXPECT_EQ(CursorY(kAoa), 340.0f);
    Turn(kAoa, 1);
    EXPECT_EQ(c.points[0].DISPLAY_VALUE, 10) << "a pound a detent";
    // In the table this switches to the A/D column and leaves the 400 there, so three detents down
    // give 397.
    Key(kAoa, 22);
    Turn(kAoa, -3);
    EXPECT_EQ(c.points[0].AD_VALUE, 397);
}

// ----------------------------------------------------------------------- OAT

TEST_F(AirdataPages, OatItems) {
    INST_LIMITS& l = G_instLimits[OAT];
    G_NVRam.oatUnits = 1;
    // The adjustment is kept in tenths of a degree F, so 18 is drawn as 1.0 degree C.
    l.SHIFT_ADJ = 18;
    Pass(kOat);
    EXPECT_EQ(l.UNITS, 1) << "the unit of the settings record";
    EXPECT_EQ(RightAt(590.0f, 68.0f), " CELSIUS");
    EXPECT_EQ(RightAt(590.0f, 81.0f), "1.0") << "1.8 degrees F";
    To(kOat, 3);
    // A tenth of a degree C is 1.8 tenths of a degree F: 18 + 1.8 = 19.8, rounded to 20.
    Turn(kOat, 1);
    EXPECT_EQ(l.SHIFT_ADJ, 20) << "a tenth of a degree C";
    Key(kOat, 22);
    EXPECT_EQ(l.SHIFT_ADJ, 0);
    Key(kOat, 3);
    // There are two units, so one detent up from 1 wraps to 0.
    Turn(kOat, 1);
    EXPECT_EQ(G_NVRam.oatUnits, 0) << "the settings record follows at once";
    Pass(kOat);
    EXPECT_EQ(RightAt(590.0f, 68.0f), " FAHRENHEIT");
    Key(kOat, 3);
    for (int32_t d : {1, 1, -1, 3}) {
        const int32_t before = l.ENABLE;
        Turn(kOat, d);
        // C++ keeps the sign of the dividend in a remainder, so 0 - 1 gives -1. The page drops the
        // sign, and so does the expected value.
        EXPECT_EQ(l.ENABLE, (before + d) % 2 < 0 ? -((before + d) % 2) : (before + d) % 2);
    }
}

// One internal module, air or engine, is enough to show the calibration items and the table.
// adminUser is not set here, so this page does not ask for it.
TEST_F(AirdataPages, OatCalibrationPartFollowsTheModules) {
    INST_CAL& c = G_instCal[OAT];
    Points(OAT, 3, 400, 0);
    struct Case {
        int32_t air, eng;
        bool shown;
    } cases[] = {{INTERNAL, OFFLINE, true}, {OFFLINE, INTERNAL, true}, {OFFLINE, OFFLINE, false},
                 {EXTERNAL, EXTERNAL, false}};
    for (const Case& k : cases) {
        ResetAirdataPagesState();
        G_modules[MOD_AIR].hwMode = k.air;
        G_modules[MOD_ENG].hwMode = k.eng;
        Pass(kOat);
        EXPECT_EQ(Find("DISPLAY (degF)") != nullptr, k.shown) << k.air << " " << k.eng;
        // Eight steps run past the end either way: to the third row at 172 with the calibration
        // part, to item 3 at 81 without it.
        To(kOat, 9);
        EXPECT_EQ(CursorY(kOat), k.shown ? 172.0f : 81.0f);
    }
    G_modules[MOD_AIR].hwMode = OFFLINE;
    G_modules[MOD_ENG].hwMode = INTERNAL;
    ResetAirdataPagesState();
    Pass(kOat);
    EXPECT_NEAR(Find("DISPLAY (degF)")->top, 133.0f, 0.5f);
    // The second row is {400, 100}, with the temperature in tenths of a degree F.
    EXPECT_EQ(RightAt(360.0f, 159.0f), "40.0");
    EXPECT_EQ(RightAt(473.0f, 159.0f), "100");
    EXPECT_NEAR(Find(" AD_VALUE:")->top, 120.0f, 0.5f);
    // AD Adjust (ALL): the first value stays at 0, the others drop by one.
    To(kOat, 5);
    // The A/D values 0, 100 and 200 each move by one, and the one that would fall below 0 is held
    // there.
    Turn(kOat, -1);
    EXPECT_EQ(c.points[0].AD_VALUE, 0);
    EXPECT_EQ(c.points[1].AD_VALUE, 99);
    EXPECT_EQ(c.points[2].AD_VALUE, 199);
    EXPECT_EQ(c.points[3].AD_VALUE, 0) << "only the points in use";
    // A tenth of a degree F a detent in the display column.
    Key(kOat, 2);
    Turn(kOat, 4);
    EXPECT_EQ(c.points[0].DISPLAY_VALUE, 4);
}

// The point count of each page steps modulo its range, a negative remainder
// made positive (0 - 1 gives 1), and a count from a file is shown held to it.
TEST_F(AirdataPages, PointCountWrapsPerPage) {
    G_NVRam.adminUser = 1;
    struct Case {
        const char* name;
        PageFn page;
        int inst, item;
        int32_t from, detents, to;
    } cases[] = {
        {"airspeed 17 + 1", kAirspeed, AIRSPEED, 13, 17, 1, 0}, {"airspeed 0 - 1", kAirspeed, AIRSPEED, 13, 0, -1, 1},
        {"airspeed 3 + 14", kAirspeed, AIRSPEED, 13, 3, 14, 17}, {"airspeed from a file", kAirspeed, AIRSPEED, 13, 30, 0, 17},
        {"airspeed below 0", kAirspeed, AIRSPEED, 13, -4, 0, 0},  {"altitude 23 + 1", kAltitude, ALTITUDE, 7, 23, 1, 0},
        {"altitude 22 + 1", kAltitude, ALTITUDE, 7, 22, 1, 23},   {"altitude 2 - 5", kAltitude, ALTITUDE, 7, 2, -5, 3},
        {"aoa 17 + 1", kAoa, WINGPRES, 20, 17, 1, 0},             {"aoa from a file", kAoa, WINGPRES, 20, 99, 0, 17},
        {"oat 19 + 1", kOat, OAT, 4, 19, 1, 0},                   {"oat 17 + 1 reaches 18", kOat, OAT, 4, 17, 1, 18},
    };
    // The range includes its upper end, so airspeed and AOA step modulo 18, altitude modulo 24 and
    // OAT modulo 20. Altitude 2 - 5 = -3 becomes 3, not 21.
    for (const Case& k : cases) {
        ResetAirdataPagesState();
        To(k.page, k.item);
        // Set after the walk, because a pass made on the way would already hold an out-of-range
        // count to the range.
        G_instCal[k.inst].NUM_CAL_PTS = k.from;
        // A turn of 0 detents still runs the page, which is what brings 30 down to 17 and -4 up to
        // 0.
        Turn(k.page, k.detents);
        EXPECT_EQ(G_instCal[k.inst].NUM_CAL_PTS, k.to) << k.name;
        if (k.detents == 0) {
            // The row is looked up from its label, since the item is at a different height on each
            // page.
            EXPECT_EQ(RightAt(590.0f, std::round(Find("Num Cal Points")->top)), std::to_string(k.to)) << k.name;
        }
    }
}

// ---------------------------------------------------------------- COPY, SAVE

// COPY stores the channel without its temperature correction in the A/D
// column, and the sensor-temperature channel on "Calibration Temp".
TEST_F(AirdataPages, CopyFromTheChannels) {
    G_NVRam.adminUser = 1;
    struct Case {
        const char* name;
        PageFn page;
        int inst, tempItem, firstRow;
    } pages[] = {{"airspeed", kAirspeed, AIRSPEED, 10, 14},
                 {"altitude", kAltitude, ALTITUDE, 4, 8},
                 {"aoa", kAoa, WINGPRES, 17, 21},
                 {"oat", kOat, OAT, 0, 6}};
    for (const Case& p : pages) {
        INST_CAL& c = G_instCal[p.inst];
        // The rows are {0, 1000}, {100, 1100} and {200, 1200}. The copy goes into the second.
        Points(p.inst, 3, 100, 1000);
        c.TEMP_CAL_AD_VALUE = 400;
        c.HI_TEMP_SLOPE = 50;
        // (500 - 400) * 0.50 = 50, so the channel's 2000 is stored as 1950.
        G_analogChannels[SENSORTEMP].value = 500;  // 100 above: a correction of 50
        G_analogChannels[p.inst].value = 2000;
        G_analogChannels[p.inst].offset = p.inst == OAT ? 30 : 0;
        // OAT is corrected by its channel offset and not by the sensor temperature, so 2000 is
        // stored as 1970.
        const int32_t correction = p.inst == OAT ? 30 : 50;
        ResetAirdataPagesState();
        // The OAT page has no "Calibration Temp" item; 0 marks that in the table.
        if (p.tempItem != 0) {
            To(p.page, p.tempItem);
            Key(p.page, 4);
            EXPECT_EQ(c.TEMP_CAL_AD_VALUE, 500) << p.name;
            // The copy has just made both temperatures equal, which would turn the correction of
            // the next part into 0.
            c.TEMP_CAL_AD_VALUE = 400;
            ResetAirdataPagesState();
        }
        To(p.page, p.firstRow + 1);
        Key(p.page, 4);
        EXPECT_EQ(c.points[1].AD_VALUE, 1100) << p.name << ": nothing in the display column";
        Key(p.page, 6);
        Key(p.page, 4);
        EXPECT_EQ(c.points[1].AD_VALUE, 2000 - correction) << p.name;
        // The first segment now runs from {0, 1000} to {100, 1950}, a slope of 100 / 950; for OAT
        // it is 100 / 970.
        EXPECT_NEAR(c.segments[0].slope, 100.0f / (2000 - correction - 1000), 1e-6f) << p.name << ": curve rebuilt";
    }
}

TEST_F(AirdataPages, AirspeedSaveWritesAndReloads) {
    G_NVRam.adminUser = 1;
    INST_LIMITS& l = G_instLimits[AIRSPEED];
    // Not a whole number of knots, so that the file, which keeps 1539, can be told from the scale,
    // which drops the tenth.
    l.RED_HIGH = 1539;
    l.UNITS = 1;
    Points(AIRSPEED, 3, 200, 100);
    Key(kAirspeed, 5);
    EXPECT_TRUE(MessageShown("Writing AIRDATA.QXC ... DONE")) << "the last of the two at one place";
    const std::string qxd = File("cfg/AIRDATA.QXD"), qxc = File("cfg/AIRDATA.QXC");
    EXPECT_NE(qxd.find("AIRSPEED.VNE, 1539\n"), std::string::npos) << qxd;
    EXPECT_NE(qxd.find("AIRSPEED.UNITS, MPH\n"), std::string::npos) << qxd;
    // The file numbers its points from 1, so AD_VALUE_3 is points[2].
    EXPECT_NE(qxc.find("AIRSPEED.AD_VALUE_3, 300\n"), std::string::npos) << qxc;
    // Whole knots, cut and not rounded, although the unit is MPH. Only the reload after the write
    // fills this in.
    EXPECT_EQ(G_airDataScale.vne, 153) << "reloaded";
    EXPECT_STREQ(G_airDataScale.speedUnit, "MPH");
    EXPECT_EQ(G_modules[MOD_AIR].present, 1);
    // The curve comes back from the file.
    G_instCal[AIRSPEED].points[2].AD_VALUE = 5;
    LoadAirdataCal();
    EXPECT_EQ(G_instCal[AIRSPEED].points[2].AD_VALUE, 300);
}

TEST_F(AirdataPages, OatSavedTwiceKeepsItsPoints) {
    // Higher than all three A/D values set next, so any clamping to the channel's limit would
    // change them.
    G_analogChannels[OAT].lowLimit = 500;
    Points(OAT, 3, 400, 10);  // A/D values below the channel's low limit
    // SAVE reloads what it wrote, so the second round writes values that have been through the
    // file once. A shift made on loading or saving would show here.
    for (int round = 0; round < 2; ++round) {
        Key(kOat, 5);
        EXPECT_EQ(G_instCal[OAT].points[0].AD_VALUE, 10) << round;
        EXPECT_EQ(G_instCal[OAT].points[2].AD_VALUE, 210) << round;
    }
    EXPECT_NE(File("cfg/AIRDATA.QXC").find("OAT.AD_VALUE_3, 210\n"), std::string::npos);
    G_NVRam.oatUnits = 0;
    // The two units now disagree. The settings record has to win, or SAVE would change it without
    // a turn of the knob.
    G_instLimits[OAT].UNITS = 1;
    Key(kOat, 5);
    EXPECT_EQ(G_NVRam.oatUnits, 0) << "the page took the record's unit";
}

TEST_F(AirdataPages, AoaSaveWritesBothFiles) {
    G_AoaCfg.WARNING_CRUISE = 512;
    G_AoaCfg.DECLUTTER_SEGMENT = 9;
    Points(WINGPRES, 2, 100, 700);
    Key(kAoa, 5);
    EXPECT_TRUE(MessageShown("Writing AOA.QXC ... DONE"));
    EXPECT_NE(File("cfg/AOA.QXC").find("WARNING_CRUISE, 512\n"), std::string::npos);
    EXPECT_NE(File("cfg/AOA.QXC").find("DECLUTTER_SEGMENT, 9\n"), std::string::npos);
    // The AOA page keeps its own words in AOA.QXC, but its wing pressure curve goes into the file
    // shared with the other pages.
    EXPECT_NE(File("cfg/AIRDATA.QXC").find("WINGPRES.AD_VALUE_2, 800\n"), std::string::npos);
    // access returns 0 when the file exists. Saving here must not write the limits of the other
    // instruments.
    EXPECT_NE(access(root_.Path("cfg/AIRDATA.QXD").c_str(), F_OK), 0) << "no configuration file";
}

// A refused AIRDATA.QXC keeps its curves' numbers out of the records, not off
// the pages that set the curves up: with the curves entered here the live
// readings of the four pages are those a whole file gives, while the records
// hold what a display without air data holds; SAVE (which reloads) ends the
// refusal.
TEST_F(AirdataPages, RefusedFileKeepsTheLiveReadings) {
    G_NVRam.adminUser = 1;
    // 1150 lies halfway between the second and third points, so each reading is one and a half
    // steps: 30.0 knots, 15000 feet, 150.0 degrees F and 15.0 for the wing.
    for (const auto& [inst, step] : {std::pair{AIRSPEED, 200}, {ALTITUDE, 10000}, {OAT, 1000}, {WINGPRES, 100}}) {
        Points(inst, 3, step, 1000);
        // Points fills in only the points, and the sampling below needs the segments before any
        // page has run.
        BuildCalCurve(inst);
        G_analogChannels[inst].value = 1150;
    }
    // Takes one sample and collects the live line of each page, so that the same four texts can be
    // compared before, during and after the refusal.
    auto live = [&] {
        SampleAirData();  // as the set-up loop's sensor refresh
        std::vector<std::string> t;
        Pass(kAirspeed);
        t.push_back(RightAt(590.0f, 25.0f));
        Pass(kAltitude);
        t.push_back(RightAt(590.0f, 25.0f));
        Pass(kOat);
        t.push_back(RightAt(590.0f, 41.0f));
        Pass(kAoa);
        const setuptest::DrawnText* w = Find("wing psf");
        t.push_back(w != nullptr ? w->text : "");
        return t;
    };
    const std::vector<std::string> whole = live();
    EXPECT_EQ(whole[0], "   IAS:  35 MPH /  30 KTS");
    EXPECT_EQ(whole[1], "        PALT: 4572 M / 15000 FT");
    EXPECT_EQ(whole[2], "    65.6 degC / 150.0 degF");
    EXPECT_EQ(whole[3], "     (wing psf: 15.0) (ias kts: 30.0)");
    const int32_t wholeIas = G_AirData.ias;
    EXPECT_EQ(wholeIas, 300);
    // The file ends in the middle of a key, as a broken-off write would leave it.
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("cfg/AIRDATA.QXC"), "AIRSPEED.NUM_CAL_PTS, 3\nAIRSPEED.DISPLAY_VAL"));
    LoadAirdataCal();
    ASSERT_TRUE(AirDataFilesRefused());
    // The refused load must leave the curves in memory alone, since the pages compute these
    // readings from them.
    EXPECT_EQ(live(), whole);
    // The records are a separate path: the same sample that fed the pages must leave them at 0 and
    // not valid.
    for (int inst : {ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED, OAT, VERTSPEED}) {
        const int32_t value = G_instValue[inst].value, valid = G_instValue[inst].sensorValid;
        EXPECT_EQ(value, 0) << inst;
        EXPECT_EQ(valid, 0) << inst;
    }
    const AIR_DATA& a = G_AirData;
    const int32_t fields[] = {a.ias, a.tas, a.pressAlt, a.altitude, a.vs, a.oat, a.oatValid, a.wingPres, a.validCount};
    for (int32_t f : fields) EXPECT_EQ(f, 0);
    // Writes a whole file from the curves in memory and reads it back, which clears the refusal.
    Key(kAirspeed, 5);
    EXPECT_FALSE(AirDataFilesRefused());
    EXPECT_EQ(live(), whole);
    const int32_t ias = G_AirData.ias, count = G_AirData.validCount;
    EXPECT_EQ(ias, 300);
    EXPECT_GT(count, 0);
}

// A failed write keeps the edits: nothing is loaded over them.
TEST_F(AirdataPages, FailedSaveKeepsTheEdits) {
    // With the directory gone neither file can be created. rmdir succeeds only on an empty
    // directory, so this also shows that nothing was written before.
    ASSERT_EQ(rmdir(root_.Path("cfg").c_str()), 0);
    G_instLimits[AIRSPEED].RED_HIGH = 1234;
    // The limits here differ from anything on disk, so a reload after the failure would lose the
    // 1234.
    Key(kAirspeed, 5);
    EXPECT_TRUE(MessageShown("Writing AIRDATA.QXC ... ERROR"));
    EXPECT_EQ(G_instLimits[AIRSPEED].RED_HIGH, 1234);
}

// ---------------------------------------------------------- hostile words

TEST_F(AirdataPages, HostileWordsOnEveryPage) {
    G_NVRam.adminUser = 1;
    // Both ends of the type, where adding, negating or scaling overflows, and values in between
    // that are within some ranges and outside others.
    const int32_t values[] = {INT32_MIN, -1, 25, 99999, INT32_MAX};
    const struct {
        const char* name;
        PageFn page;
        int items;
        int inst, countMax;
    } pages[] = {{"airspeed", kAirspeed, 40, AIRSPEED, 17}, {"altitude", kAltitude, 40, ALTITUDE, 23},
                 {"aoa", kAoa, 40, WINGPRES, 17}, {"oat", kOat, 30, OAT, 19}};
    for (int32_t v : values) {
        for (const auto& p : pages) {
            // The largest turns in both directions overflow a plain 32-bit sum with most of these
            // words.
            for (int32_t detents : {INT32_MAX, INT32_MIN, 1}) {
                // Filled again for every run, because the sweep before it has edited the words or
                // held them to their ranges.
                for (int i : {ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED, OAT}) {
                    // Written as a plain array of kInstFieldCount words starting at MAX, so the
                    // fields must be 32-bit and contiguous.
                    int32_t* w = &G_instLimits[i].MAX;
                    for (int f = 0; f < kInstFieldCount; ++f) w[f] = v;
                    INST_CAL& c = G_instCal[i];
                    c.NUM_CAL_PTS = c.TEMP_CAL_AD_VALUE = c.HI_TEMP_SLOPE = c.LOW_TEMP_SLOPE = v;
                    for (auto& pt : c.points) pt = {v, v};
                    G_analogChannels[i].value = v;
                    // Halved first, because -INT32_MIN does not fit in 32 bits.
                    G_analogChannels[i].offset = -(v / 2);
                    G_instValue[i].value = v;
                }
                // The whole record is treated as 32-bit words; a field of another size would break
                // this loop.
                int32_t* a = &G_AoaCfg.ZERO_LIFT_CRUISE;
                for (size_t f = 0; f < sizeof(AOA_CFG) / 4; ++f) a[f] = v;
                G_AirData.ias = v;
                // Kept to 0 or 1, the two units.
                G_NVRam.oatUnits = v & 1;
                ResetAirdataPagesState();
                // On each item the sweep turns the knob and sends COPY and the held push.
                SweepItems(p.page, p.items, detents, {4, 22});
                for (const setuptest::DrawnText& t : Texts()) EXPECT_LT(t.text.size(), 64u) << p.name;
                // The count limits the loops over the points, so after a pass it must lie within
                // the page's range whatever word it started from.
                EXPECT_GE(G_instCal[p.inst].NUM_CAL_PTS, 0) << p.name;
                EXPECT_LE(G_instCal[p.inst].NUM_CAL_PTS, p.countMax) << p.name;
            }
        }
    }
}

// One frame of the airspeed page with 17 rows, rendered by Mesa: nothing
// beyond the page area, the title row above it and the cursor mark.
TEST_F(AirdataPages, AirspeedFrameStaysInThePageArea) {
    G_NVRam.adminUser = 1;
    // The largest count for this page: the last row starts at 236 + 16 * 13 = 444, just inside the
    // area.
    Points(AIRSPEED, 17, 100, 100);
    // A wide number, to try the right-hand edge of the value column.
    G_instLimits[AIRSPEED].MAX = 999999;
    // 13 items and 17 rows make 30 stops, so the cursor mark is on the last row.
    To(kAirspeed, 30);
    grl2test::Frame f;
    ASSERT_TRUE(RenderPass(kAirspeed, f));
    int outside = 0, rows = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // A tolerance of 8 keeps slight rendering differences from counting as drawn pixels.
            if (grl2test::Near(f.At(x, y), grl2test::kBlack, 8)) continue;
            if (x >= 250 && x <= 590 && y >= 16 && y <= 459) {
                // 236 is the top of the first table row. Without this count an empty table would
                // pass the test too.
                if (y >= 236) ++rows;
            } else {
                ++outside;
            }
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(rows, 2000) << "the 17 rows and their lines";
}

}  // namespace
