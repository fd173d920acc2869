// The RPM, thermocouple and trim set-up pages, driven by key and knob tables
// and checked through the texts they draw; the files they save; hostile
// limit words on every page (UBSan); one frame of each page read back from
// Mesa stays within the page area.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "core/nvram.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine/engine.h"
#include "engine_pages/setup_page.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "panel/iop.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/setup/config_pages_fixture.h"
#include "ui/softkeys.h"

namespace {

using PageFn = std::function<void()>;

// Fixture for the set-up pages. The page functions keep their cursor and instrument between
// passes, and the engine type is global, so both ends reset the page state, and TearDown puts the
// saved engine configuration back before the base class finishes.
class InstrumentPages : public setuptest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        savedCfg_ = G_engineCfg;
        // A type without a turbo: the TIT page then draws its warning instead of its items unless
        // a test chooses a turbo type.
        G_engineCfg.engineType = ENGINE_STD_4CYL;
        G_rpmPulseCount = 0;
        ResetInstrumentPagesState();
    }
    void TearDown() override {
        G_engineCfg = savedCfg_;
        G_rpmPulseCount = 0;
        ResetInstrumentPagesState();
        PageTest::TearDown();
    }
    ENGINE_CFG savedCfg_{};
};

// Each closure ties a page to one instrument, so that the fixture's helpers can run that page
// again for every pass, key or knob turn.
const PageFn kRpm = [] { ConfigRpmPage(); };
const PageFn kEgt = [] { ConfigEgtChtPage(EGT_1); };
const PageFn kCht = [] { ConfigEgtChtPage(CHT_1); };
const PageFn kTit = [] { ConfigEgtChtPage(TIT_1); };
const PageFn kElev = [] { ConfigTrimPage(ELEV_TRIM); };
const PageFn kAil = [] { ConfigTrimPage(AIL_TRIM); };

// Limits held in tenths with a step of 10 move one whole unit per detent. Fuel flow steps by 1, a
// single tenth.
TEST(InstEditStep, TenthsTakeTenOthersOneTimesNone) {
    EXPECT_EQ(G_instEditStep[ALTITUDE], 10);
    EXPECT_EQ(G_instEditStep[FUEL_FLOW], 1);
    EXPECT_EQ(G_instEditStep[OIL_TEMP], 10);
    // These loops rely on the instrument numbers being consecutive, so an instrument inserted into
    // one of the ranges has to fit its step.
    for (int32_t n = TANK_1; n <= TANK_4; ++n) EXPECT_EQ(G_instEditStep[n], 1);
    for (int32_t n = ELEV_TRIM; n <= HP; ++n) EXPECT_EQ(G_instEditStep[n], 10) << n;
    for (int32_t n = HOBBS_TIME; n < INST_COUNT; ++n) EXPECT_EQ(G_instEditStep[n], 0) << n;
}

TEST_F(InstrumentPages, RpmItemsKnobAndSave) {
    INST_LIMITS& l = G_instLimits[RPM];
    // Limits are stored in tenths of an RPM, so 27000 is drawn as 2700. The seventh word is
    // SHIFT_ADJ, the pulses per two revolutions: 12 is drawn as 12 / 2 = 6.0.
    l = {27000, 26000, 25000, 20000, 5000, 0, 12, 0, 0, 0, 1, 0, 0, 0};
    // Only the last three digits are drawn: 123456 gives 456.
    G_rpmPulseCount = 123456;
    Pass(kRpm);
    EXPECT_NE(Find("Configure RPM"), nullptr);
    EXPECT_EQ(RightAt(590.0f, 55.0f), "2700");
    EXPECT_EQ(RightAt(590.0f, 107.0f), "500");
    EXPECT_EQ(RightAt(590.0f, 146.0f), "6.0") << "12 pulses per two revolutions";
    ASSERT_NE(Find("Pulse Count:  456  "), nullptr);
    EXPECT_NEAR(Find("Pulse Count:")->top, 41.0f, 0.5f);

    struct Case {
        const char* what;
        int item;
        int32_t before, detents, after;
        const char* text;  // the value drawn afterwards ("" not checked)
    } cases[] = {
        {"max +1: ten RPM", 1, 27000, 1, 27100, "2710"},
        {"max -300 stops at 0", 1, 27000, -300, 0, "0"},
        {"max from odd tenths: whole hundreds", 1, 27055, 1, 27100, "2710"},
        {"red high", 2, 26000, -2, 25800, "2580"},
        {"mid-band bottom: ten RPM", 5, 5000, 1, 5100, "510"},
        {"audio toggles", 6, 0, 1, 1, " ON"},
        {"audio toggles back", 6, 1, -1, 0, " OFF"},
        {"instrument toggles", 7, 1, 1, 0, " OFF"},
        {"pulses below 9 as a count", 8, 4, 4, 8, "8"},
        {"pulses from 9 as revolutions", 8, 8, 1, 9, "4.5"},
    };
    // A detent adds 100 tenths, ten RPM, and the result is cut to whole hundreds: 27055 + 100 =
    // 27155 becomes 27100. A fall of 300 detents from 27000 would go negative and stops at 0. The
    // on/off items flip whichever way the knob turns.
    for (const Case& c : cases) {
        ResetInstrumentPagesState();
        To(kRpm, c.item);
        // Items 1 to 5 are reached by stepping from MAX, so this depends on the five limits being
        // consecutive words of INST_LIMITS in the order the page lists them.
        int32_t* word = c.item <= 5 ? &l.MAX + (c.item - 1) : c.item == 6 ? &l.AUDIO : c.item == 7 ? &l.ENABLE : &l.SHIFT_ADJ;
        *word = c.before;
        Turn(kRpm, c.detents);
        EXPECT_EQ(*word, c.after) << c.what;
        Pass(kRpm);
        // Rows are 13 pixels apart from y 55, so item 8 is read at 55 + 13 x 7 = 146.
        EXPECT_EQ(RightAt(590.0f, 55.0f + 13.0f * (c.item - 1)), c.text) << c.what;
        // The page must use up the detents, or the next pass would apply the same turn again.
        EXPECT_EQ(G_knobRight.detents, 0);
    }
    // A held push zeroes a limit; SAVE writes ENGINE.QXD.
    ResetInstrumentPagesState();
    To(kRpm, 2);
    Key(kRpm, 22);
    EXPECT_EQ(l.RED_HIGH, 0);
    // A value different from the one the test started with, so that finding it in the file shows
    // the current limits were written.
    l.MAX = 27100;
    Key(kRpm, 5);
    EXPECT_TRUE(MessageShown("Writing ENGINE.QXD ... DONE"));
    EXPECT_NE(File("cfg/ENGINE.QXD").find("RPM.MAX, 27100"), std::string::npos) << File("cfg/ENGINE.QXD");
    // The cursor stops at the last item; RETURN leaves and puts it back.
    To(kRpm, 20);
    // Twenty is far past the eight items, and the cursor rests at 146, the row of item 8.
    EXPECT_EQ(CursorY(kRpm), 146.0f);
    // Any page number but 0 will do here: it makes the 0 checked below the work of RETURN. Event
    // 17 is the held form of key 1, 16 higher, just as 20 is a held SELECT and 22 a held push.
    G_calPage = 11;
    Key(kRpm, 17);
    EXPECT_EQ(G_calPage, 0);
    EXPECT_EQ(CursorY(kRpm), 55.0f);
    // Without the live reading there is no pulse line.
    G_modules[MOD_ENG].netMode = NET_RCV;
    Pass(kRpm);
    EXPECT_EQ(Find("Pulse Count"), nullptr);
}

// Page 52's labels, as the softkey bar has them for the set-up tables.
TEST_F(InstrumentPages, SoftkeysOfTheSetupLayout) {
    const char* const labels[6] = {"RETURN", "NEXT", "PREV", "COPY", "SAVE", "<-(COL)->"};
    for (const PageFn& page : {kRpm, kEgt, kElev}) {
        // Cleared before each page, so that labels left by the page before cannot satisfy the
        // check. The bar is indexed from 1, hence n - 1 into the expected list.
        std::memset(G_softkeyLabels, 0, sizeof G_softkeyLabels);
        Pass(page);
        EXPECT_EQ(G_pageId, 52);
        for (int n = 1; n <= 6; ++n) EXPECT_STREQ(G_softkeyLabels[n], labels[n - 1]) << n;
    }
}

TEST_F(InstrumentPages, ThermocoupleItemsAndKnob) {
    INST_LIMITS& l = G_instLimits[EGT_1];
    // Temperatures are stored in tenths of a degree Fahrenheit whatever UNITS says; UNITS changes
    // only the drawing and the size of a detent.
    l = {16500, 16000, 15000, 5000, 3000, 0, 0, 0, 0, 0, 1, 1, 0, 0};
    G_engineCfg.engineType = ENGINE_STD_6CYL;
    Pass(kEgt);
    EXPECT_NE(Find("Configure EGT"), nullptr);
    EXPECT_EQ(RightAt(590.0f, 55.0f), "1650");
    EXPECT_EQ(RightAt(590.0f, 133.0f), " ON");
    EXPECT_EQ(RightAt(590.0f, 159.0f), " FAHRENHEIT");
    EXPECT_EQ(RightAt(590.0f, 185.0f), G_engineTypes[ENGINE_STD_6CYL].name);
    EXPECT_EQ(Find("12. Calibration Temp"), nullptr) << "not in administrator mode";

    struct Case {
        const char* what;
        int item;
        int32_t units, before, detents, after;
        const char* text;
    } cases[] = {
        {"max +1 degree F", 1, 0, 16500, 1, 16510, "1651"},
        {"max -1 degree C", 1, 1, 16500, -1, 16482, "898"},
        {"min", 6, 0, 0, -2, -20, "-2"},
        {"audio on +1", 7, 0, 1, 1, 2, " ABOVE 1500 RPM"},
        {"audio above +1", 7, 0, 2, 1, 0, " OFF"},
        {"audio off -1", 7, 0, 0, -1, 1, " ON"},
        {"units", 9, 0, 0, 1, 1, " CELSIUS"},
        {"shift adjust in tenths", 10, 0, 5, 3, 8, "0.8"},
    };
    // In Celsius a detent is 1.8 F, or 18 tenths: 16500 - 18 = 16482, and (1648.2 - 32) x 5 / 9 =
    // 897.9 is drawn as 898. The minimum may go below 0, unlike the RPM maximum. The audio item
    // has three states, and turning down from off gives 1, not 2.
    for (const Case& c : cases) {
        ResetInstrumentPagesState();
        To(kEgt, c.item);
        // Set before the word under test, because for item 9 that word is UNITS itself and the
        // case's starting value has to win.
        l.UNITS = c.units;
        // Item 8 has no branch and would end up at SHIFT_ADJ, so a case for it needs a branch of
        // its own.
        int32_t* word = c.item <= 6 ? &l.MAX + (c.item - 1)
                        : c.item == 7 ? &l.AUDIO
                        : c.item == 9 ? &l.UNITS
                                      : &l.SHIFT_ADJ;
        *word = c.before;
        Turn(kEgt, c.detents);
        EXPECT_EQ(*word, c.after) << c.what;
        Pass(kEgt);
        EXPECT_EQ(RightAt(590.0f, 55.0f + 13.0f * (c.item - 1)), c.text) << c.what;
    }
    l.UNITS = 0;
    // Eleven items; the held push zeroes a limit.
    ResetInstrumentPagesState();
    To(kEgt, 30);
    EXPECT_EQ(CursorY(kEgt), 185.0f);
    ResetInstrumentPagesState();
    To(kEgt, 2);
    Key(kEgt, 22);
    EXPECT_EQ(l.RED_HIGH, 0);
    // The page keeps its instrument until RETURN.
    Pass(kCht);
    EXPECT_NE(Find("Configure EGT"), nullptr);
    // RETURN lets go of the instrument, and the next pass then takes the one it is called with. A
    // test that changes closures without RETURN or a reset stays on the old instrument.
    Key(kEgt, 1);
    Pass(kCht);
    EXPECT_NE(Find("Configure CHT"), nullptr);
}

TEST_F(InstrumentPages, EngineTypeWrapsAndSetsTheThermocouples) {
    // Bits of EGT_1..EGT_6, TIT_1, TIT_2, CHT_1..CHT_6 (bit 0 EGT_1).
    struct Case {
        int32_t from, detents, type;
        // Example: 0x0F4F is EGT_1 to EGT_4 in bits 0 to 3, TIT_1 in bit 6 and CHT_1 to CHT_4 in
        // bits 8 to 11.
        uint32_t enabled;
    } cases[] = {
        {9, 1, 0, 0x0F0F},    // STD_4CYL: no EGT_5/6, CHT_5/6, TITs
        {0, 1, 1, 0x0F4F},    // one turbo
        {1, 1, 2, 0x0FCF},    // two turbos
        {2, 1, 3, 0x3F3F},    // STD_6CYL
        {3, 1, 4, 0x3F7F},
        {4, 1, 5, 0x3FFF},
        {5, 1, 6, 0x0303},    // ROTAX
        {6, 1, 7, 0x0000},    // SUBARU
        {7, 1, 8, 0x3FFF},
        {8, 1, 9, 0x3FFF},
        {0, -1, 9, 0x3FFF},   // below 0 becomes 9
        {9, 25, 0, 0x0F0F},   // above 9 becomes 0
        {0, -25, 9, 0x3FFF},
        {INT32_MAX, INT32_MAX, 0, 0x0F0F},
        {INT32_MIN, INT32_MIN, 9, 0x3FFF},
    };
    // The type does not wrap by remainder: 9 + 25 = 34 goes to 0, not to 4, and 0 - 25 goes to 9.
    // The two extreme rows also need the sum itself not to overflow.
    for (const Case& c : cases) {
        ResetInstrumentPagesState();
        To(kEgt, 11);
        // 7 is neither on nor off, so a word that the type change leaves untouched shows up in the
        // check below.
        for (int32_t i = EGT_1; i <= CHT_6; ++i) G_instLimits[i].ENABLE = 7;
        G_engineCfg.engineType = c.from;
        Turn(kEgt, c.detents);
        EXPECT_EQ(G_engineCfg.engineType, c.type) << c.from << " " << c.detents;
        uint32_t enabled = 0;
        for (int32_t i = EGT_1; i <= CHT_6; ++i) {
            EXPECT_TRUE(G_instLimits[i].ENABLE == 0 || G_instLimits[i].ENABLE == 1);
            // The bit numbers follow the instrument numbers, which must run EGT, TIT, CHT without
            // a gap for the masks in the table to fit.
            if (G_instLimits[i].ENABLE == 1) enabled |= 1u << (i - EGT_1);
        }
        EXPECT_EQ(enabled, c.enabled) << "type " << c.type;
        Pass(kEgt);
        EXPECT_EQ(RightAt(590.0f, 185.0f), G_engineTypes[c.type].name);
    }
}

TEST_F(InstrumentPages, TitWarningWithoutATurbo) {
    // Besides types without a turbo page, the list holds -4 and 77, outside the range 0 to 9: the
    // page has to warn for those too.
    for (int32_t type : {0, 3, 6, 7, 8, 9, -4, 77}) {
        ResetInstrumentPagesState();
        G_engineCfg.engineType = type;
        G_instLimits[TIT_1].MAX = 17000;
        // A turn and a SELECT both wait when the warning is drawn. The page must discard them, as
        // detents left over would change a limit later.
        G_knobRight.detents = 5;
        Key(kTit, 4);
        const auto texts = Texts();
        // Exactly four texts means that no item is drawn beside the warning. The assertion also
        // guards the indexing below.
        ASSERT_EQ(texts.size(), 4u) << type;
        EXPECT_EQ(texts[0].text, "WARNING: Invalid Engine Type.");
        EXPECT_EQ(texts[1].text, "(You must select a Turbo enabled engine type ");
        EXPECT_EQ(texts[2].text, "from the Aircraft Info menu before configuring");
        EXPECT_EQ(texts[3].text, "this instrument.)");
        EXPECT_EQ(G_instLimits[TIT_1].MAX, 17000) << "keys and knob are dropped";
        EXPECT_EQ(G_knobRight.detents, 0);
        G_calPage = 21;
        Key(kTit, 1);
        EXPECT_EQ(G_calPage, 0);
    }
    G_engineCfg.engineType = ENGINE_6CYL_1TURBO;
    Pass(kTit);
    EXPECT_NE(Find("Configure TIT"), nullptr);
}

// Adds administrator mode and a three-point curve, which bring up the items from 12 on and the
// calibration table below them.
class ThermocoupleTable : public InstrumentPages {
protected:
    void SetUp() override {
        InstrumentPages::SetUp();
        G_NVRam.adminUser = 1;
        INST_CAL& c = G_instCal[EGT_1];
        std::memset(&c, 0, sizeof c);
        c.NUM_CAL_PTS = 3;
        // The pair is DISPLAY_VALUE, then AD_VALUE: the temperatures are 0, 1000 and 2000 tenths,
        // the raw values 100, 600 and 1100. The second point therefore reads 100 and 600 in the
        // table.
        for (int k = 0; k < 3; ++k) c.points[k] = {1000 * k, 100 + 500 * k};
        c.TEMP_CAL_AD_VALUE = 0;
        G_analogChannels[THRMCPL_TEMP].value = 321;
    }
};

TEST_F(ThermocoupleTable, AdministratorItemsAndTheTable) {
    INST_CAL& c = G_instCal[EGT_1];
    Pass(kEgt);
    EXPECT_EQ(RightAt(590.0f, 237.0f), "3");
    ASSERT_NE(Find("TEMP F"), nullptr);
    EXPECT_NEAR(Find("TEMP F")->top, 276.0f, 0.5f);
    EXPECT_EQ(RightAt(473.0f, 276.0f), "AD VALUE");
    EXPECT_EQ(RightAt(360.0f, 302.0f), "100") << "DISPLAY_VALUE / 10";
    EXPECT_EQ(RightAt(473.0f, 302.0f), "600");
    EXPECT_NEAR(Find(" Temp:  321")->top, 263.0f, 0.5f);

    // Calibration temp: the knob and the capture of the cold junction.
    To(kEgt, 12);
    Turn(kEgt, 4);
    EXPECT_EQ(c.TEMP_CAL_AD_VALUE, 4);
    Key(kEgt, 4);
    EXPECT_EQ(c.TEMP_CAL_AD_VALUE, 321);
    Key(kEgt, 2);
    // Item 13 is held in hundredths, so 150 detents from 0 are drawn as 1.50.
    Turn(kEgt, 150);
    Pass(kEgt);
    EXPECT_EQ(RightAt(590.0f, 211.0f), "1.50");

    // The point count wraps at 20 (kept so); above 24 it reads 19.
    Key(kEgt, 2);
    Key(kEgt, 2);
    struct Count {
        int32_t from, detents, to;
    } counts[] = {{19, 1, 0}, {3, 2, 5}, {0, -1, 1}, {2, -5, 3}, {30, 0, 19}, {-7, 0, 0}, {24, 1, 5}};
    // 19 + 1 = 20 wraps to 0 and 24 + 1 = 25 to 5, while a sum below 0 loses its sign: 2 - 5 gives
    // 3. A stored count outside the table is corrected even without a detent: 30 becomes 19 and -7
    // becomes 0.
    for (const Count& k : counts) {
        c.NUM_CAL_PTS = k.from;
        Turn(kEgt, k.detents);
        EXPECT_EQ(c.NUM_CAL_PTS, k.to) << k.from << " " << k.detents;
    }
    // The last case left 5; three points are needed again for the adjustment and the rows below.
    c.NUM_CAL_PTS = 3;

    // AD Adjust (ALL): every point, not below 0.
    Key(kEgt, 2);
    // Each point is limited by itself: 100 - 150 stops at 0 while 600 and 1100 move the full 150,
    // so the spacing of the points is not kept.
    Turn(kEgt, -150);
    EXPECT_EQ(c.points[0].AD_VALUE, 0);
    EXPECT_EQ(c.points[1].AD_VALUE, 450);
    EXPECT_EQ(c.points[2].AD_VALUE, 950);
    EXPECT_EQ(c.points[3].AD_VALUE, 0) << "only the points in use";

    // NEXT skips the headings to the first row; temperature mode steps by ten
    // tenths; the push chooses the A/D column and SELECT captures the input
    // without its reference correction.
    EXPECT_EQ(CursorY(kEgt), 250.0f);
    // From item 16 at y 250 the first NEXT passes the heading lines at 263 and 276 and lands on
    // the row at 289; the second reaches 302, which is points[1].
    Key(kEgt, 2);
    Key(kEgt, 2);
    EXPECT_EQ(CursorY(kEgt), 302.0f);
    Turn(kEgt, 3);
    EXPECT_EQ(c.points[1].DISPLAY_VALUE, 1030);
    Key(kEgt, 6);
    G_analogChannels[EGT_1].value = 900;
    // The channel value already includes its offset, so the capture takes it out again: 900 - 100
    // = 800. The live line shows both numbers.
    G_analogChannels[EGT_1].offset = 100;
    G_analogChannels[THRMCPL_TEMP].value = 0;  // the reference correction stays as it is
    Key(kEgt, 4);
    EXPECT_EQ(c.points[1].AD_VALUE, 800);
    Pass(kEgt);
    EXPECT_EQ(RightAt(473.0f, 263.0f), " AD_VALUE:  800");
    EXPECT_EQ(RightAt(590.0f, 263.0f), " AD_TC:  900");
    Turn(kEgt, -1000);
    EXPECT_EQ(c.points[1].AD_VALUE, 0);
    Key(kEgt, 3);
    Key(kEgt, 3);
    EXPECT_EQ(CursorY(kEgt), 250.0f) << "PREV skips the headings back";

    // SAVE: EGTCHT.QXC and ENGINE.QXD.
    Key(kEgt, 5);
    EXPECT_TRUE(MessageShown("Writing ENGINE.QXD ... DONE"));
    EXPECT_NE(File("cfg/EGTCHT.QXC").find("EGT.TEMP_CAL_AD_VALUE, 321"), std::string::npos) << File("cfg/EGTCHT.QXC");
    EXPECT_NE(File("cfg/ENGINE.QXD").find("ENGINE_TYPE"), std::string::npos);
}

TEST_F(ThermocoupleTable, CursorBelowTheLastRowAfterAKnobChange) {
    INST_CAL& c = G_instCal[EGT_1];
    c.NUM_CAL_PTS = 5;
    // The table rows begin at item 17, y 289, so item 21 is the fifth point at 289 + 4 x 13 = 341.
    To(kEgt, 21);  // the fifth row
    EXPECT_EQ(CursorY(kEgt), 341.0f);
    // The point count drops under the cursor from elsewhere: the next knob
    // change puts the cursor back on item 1.
    c.NUM_CAL_PTS = 2;
    Turn(kEgt, 1);
    EXPECT_EQ(CursorY(kEgt), 55.0f);
}

TEST_F(InstrumentPages, TrimPointsKeepThreeAndCapture) {
    INST_CAL& c = G_instCal[ELEV_TRIM];
    std::memset(&c, 0, sizeof c);
    // Deliberately not 3: a change made on the page has to bring the count back to the three
    // points a trim curve uses.
    c.NUM_CAL_PTS = 7;
    G_instLimits[ELEV_TRIM].ENABLE = 2;
    G_analogChannels[ELEV_TRIM].value = 1234;
    Pass(kElev);
    EXPECT_NE(Find("Configure Elevator Trim"), nullptr);
    EXPECT_NE(Find("1. UP (AD_VALUE_0)"), nullptr);
    EXPECT_NE(Find("3. DOWN (AD_VALUE_2)"), nullptr);
    EXPECT_EQ(RightAt(590.0f, 25.0f), "1234") << "the live input";
    EXPECT_EQ(RightAt(590.0f, 80.0f), " ALWAYS ON");
    EXPECT_EQ(CursorY(kElev), 41.0f);

    struct Case {
        int item;
        int32_t event, detents, ad, display;
    } cases[] = {
        {1, 4, 0, 1234, 0},    // SELECT captures the channel
        {1, 0, -34, 1200, 0},  // the knob moves the raw value
        {2, 0, 5, 5, 500},
        {2, 20, 0, 1234, 500},  // a held SELECT captures too
        {3, 4, 0, 1234, 1000},
        {3, 0, 1, 1235, 1000},
    };
    // The points are not cleared between cases, so their order matters: the capture of 1234 is the
    // start for the turn of -34 to 1200. A change also sets the point's fixed position, 500 x
    // (item - 1): 0, 500 or 1000.
    for (const Case& k : cases) {
        ResetInstrumentPagesState();
        To(kElev, k.item);
        c.NUM_CAL_PTS = 7;
        if (k.event != 0) Key(kElev, k.event);
        if (k.detents != 0) Turn(kElev, k.detents);
        EXPECT_EQ(c.points[k.item - 1].AD_VALUE, k.ad) << k.item;
        EXPECT_EQ(c.points[k.item - 1].DISPLAY_VALUE, k.display) << k.item;
        EXPECT_EQ(c.NUM_CAL_PTS, 3) << "the curve keeps three points";
        Pass(kElev);
        // The trim page starts at y 41 instead of 55, which puts item 4 at 41 + 3 x 13 = 80.
        EXPECT_EQ(RightAt(590.0f, 41.0f + 13.0f * (k.item - 1)), std::to_string(k.ad));
    }
    // Item 4 cycles 0, 1, 2, 0 whatever the direction; any other value is 2.
    struct Show {
        int32_t from, detents, to;
        const char* text;
    } shows[] = {{2, 1, 0, " OFF"}, {2, -1, 0, " OFF"}, {0, -1, 1, " AUTO HIDE"}, {1, 3, 2, " ALWAYS ON"},
                 {9, 1, 0, " OFF"}};
    ResetInstrumentPagesState();
    To(kElev, 4);
    // One turn is one step however many detents it has: 1 with 3 detents goes to 2. The stored 9
    // counts as 2 and so goes on to 0.
    for (const Show& s : shows) {
        G_instLimits[ELEV_TRIM].ENABLE = s.from;
        Turn(kElev, s.detents);
        EXPECT_EQ(G_instLimits[ELEV_TRIM].ENABLE, s.to) << s.from;
        Pass(kElev);
        EXPECT_EQ(RightAt(590.0f, 80.0f), s.text);
    }
    // SAVE: ENGINE.QXC and ENGINE.QXD.
    c.points[1].AD_VALUE = 1234;
    Key(kElev, 5);
    EXPECT_TRUE(MessageShown("Writing ENGINE.QXD ... DONE"));
    // The file numbers the points from 1 and the page labels them from 0, so points[1] is
    // AD_VALUE_2 here and AD_VALUE_1 on the page.
    EXPECT_NE(File("cfg/ENGINE.QXC").find("ELEV_TRIM.AD_VALUE_2, 1234"), std::string::npos) << File("cfg/ENGINE.QXC");
    EXPECT_NE(File("cfg/ENGINE.QXC").find("ELEV_TRIM.NUM_CAL_PTS, 3"), std::string::npos);
    EXPECT_EQ(c.NUM_CAL_PTS, 3) << "after the files were loaded again";
}

TEST_F(InstrumentPages, AileronLabels) {
    Pass(kAil);
    for (const char* t : {"Configure Aileron Trim", "1. LEFT (AD_VALUE_0) ", "2. CENTER (AD_VALUE_1) ",
                          "3. RIGHT (AD_VALUE_2) ", "4. Instrument On/Off"})
        EXPECT_NE(Find(t), nullptr) << t;
    G_modules[MOD_ENG].hwMode = OFFLINE;
    Pass(kAil);
    EXPECT_EQ(RightAt(590.0f, 25.0f), "") << "no live input offline";
}

// Every page with hostile limit and calibration words, turned hard both ways
// on every item: no overflow (UBSan), counts never indexed beyond the table.
TEST_F(InstrumentPages, HostileWordsOnEveryPage) {
    G_NVRam.adminUser = 1;
    // Besides the ends of the 32-bit range, 25 is just above the 24 points that the calibration
    // table holds.
    const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -1, 25, 99999, INT32_MAX - 1, INT32_MAX};
    const struct {
        const char* name;
        PageFn page;
        int items;
        bool typeItem;  // item 11 turns the engine type
    } pages[] = {{"rpm", kRpm, 8, false},     {"egt", kEgt, 40, true},      {"cht", kCht, 40, true},
                 {"tit", kTit, 40, false},    {"elevator", kElev, 4, false}, {"aileron", kAil, 4, false}};
    for (int32_t v : values) {
        for (const auto& p : pages) {
            for (int32_t detents : {INT32_MAX, INT32_MIN, 1, -1}) {
                for (int32_t i = 0; i < INST_COUNT; ++i) {
                    // Fills the whole limit record as an array of words, so kInstFieldCount has to
                    // match the fields of INST_LIMITS from MAX on.
                    int32_t* w = &G_instLimits[i].MAX;
                    for (int f = 0; f < kInstFieldCount; ++f) w[f] = v;
                    G_instLimits[i].UNITS = v & 1;
                    INST_CAL& c = G_instCal[i];
                    c.NUM_CAL_PTS = v;
                    c.TEMP_CAL_AD_VALUE = c.HI_TEMP_SLOPE = c.LOW_TEMP_SLOPE = v;
                    for (auto& pt : c.points) pt = {v, v};
                }
                // The other values lie outside 0 to 9 and get the TIT page no further than its
                // warning. With 25 a turbo type is set instead, so that its items are swept as
                // well.
                G_engineCfg.engineType = v == 25 ? ENGINE_6CYL_2TURBO : v;
                for (int ch : {RPM, ELEV_TRIM, AIL_TRIM, EGT_1, CHT_1, TIT_1, THRMCPL_TEMP}) {
                    G_analogChannels[ch].value = v;
                    // Value minus offset is then about one and a half times v, which does not fit
                    // 32 bits at the extremes and so tests the capture. Halving first keeps the
                    // negation itself defined for INT32_MIN.
                    G_analogChannels[ch].offset = -(v / 2);
                }
                G_rpmPulseCount = static_cast<uint32_t>(v);
                ResetInstrumentPagesState();
                SweepItems(p.page, p.items, detents, {4});
                Key(p.page, 5);
                for (const setuptest::DrawnText& t : Texts()) EXPECT_LT(t.text.size(), 64u) << p.name;
                // Only pages whose item 11 was reached have put the type back in range. On the TIT
                // page the warning drops the keys, and the type stays as it was set.
                if (p.typeItem) {
                    EXPECT_GE(G_engineCfg.engineType, 0) << p.name << " " << v;
                    EXPECT_LE(G_engineCfg.engineType, 9) << p.name << " " << v;
                }
            }
        }
    }
}

// One frame of each page rendered by Mesa: nothing beyond the page area
// (260, 41)-(590, 459) but the title and live line above it and the cursor
// mark at x 250.
TEST_F(InstrumentPages, FramesStayInThePageArea) {
    G_NVRam.adminUser = 1;
    INST_CAL& c = G_instCal[EGT_1];
    c.NUM_CAL_PTS = 24;
    // The 24th point is item 17 + 23 = 40. At 13 pixels a row it would stand at 289 + 23 x 13 =
    // 588, below the 480-line screen, so this case checks that a full table with wide numbers is
    // kept within the page area.
    for (int k = 0; k < 24; ++k) c.points[k] = {1000000 * k, 100000 * k};
    G_instLimits[EGT_1].MAX = 999999;
    G_instCal[ELEV_TRIM].points[0].AD_VALUE = 4095;
    // No turbo, so the TIT entry below renders the warning text rather than the items.
    G_engineCfg.engineType = ENGINE_STD_6CYL;
    const struct {
        const char* name;
        PageFn page;
        int item;
    } pages[] = {{"rpm", kRpm, 8}, {"egt, 24 rows", kEgt, 40}, {"cht", kCht, 16},
                 {"tit warning", kTit, 1}, {"elevator", kElev, 1}, {"aileron", kAil, 4}};
    for (const auto& p : pages) {
        ResetInstrumentPagesState();
        To(p.page, p.item);
        grl2test::Frame f;
        ASSERT_TRUE(RenderPass(p.page, f));
        int outside = 0, inside = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (grl2test::Near(f.At(x, y), grl2test::kBlack, 8)) continue;
                const bool inArea = x >= 260 && x <= 590 && y >= 41 && y <= 459;
                const bool header = x >= 260 && x <= 590 && y >= 25 && y < 41;
                const bool mark = x >= 250 && x < 260 && y >= 25 && y <= 459;
                if (inArea) ++inside;
                if (!inArea && !header && !mark) ++outside;
            }
        }
        EXPECT_EQ(outside, 0) << p.name;
        // A blank frame would pass the check for stray pixels, so a minimum of lit pixels proves
        // that the page was drawn.
        EXPECT_GT(inside, 500) << p.name;
    }
}

}  // namespace
