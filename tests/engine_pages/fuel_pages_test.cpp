// The fuel computer and horsepower set-up pages, run the way the set-up loop
// runs them, with their files in a temporary root.
#include <gtest/gtest.h>

#include <string>

#include "engine/calibration.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "setup/setup_pages.h"
#include "tests/setup/config_pages_fixture.h"

namespace {

class FuelPages : public setuptest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ResetEngineState();
        ResetEnginePagesState();
    }
    void TearDown() override {
        ResetEngineState();
        ResetEnginePagesState();
        PageTest::TearDown();
    }
};

// Each item's knob rule, in gallons and in litres.
TEST_F(FuelPages, FuelComputerKnobRules) {
    struct Case {
        const char* name;
        int32_t item, units, start, detents;
        int32_t INST_LIMITS::*word;
        int32_t want;
    };
    const Case cases[] = {
        {"yellow low, gallons", 1, 0, 100, 3, &INST_LIMITS::YELLOW_LOW, 103},
        {"yellow low, litres: 10 tenths of a litre", 1, 1, 100, 10, &INST_LIMITS::YELLOW_LOW, 102},
        {"red low down, truncated", 2, 1, 100, -10, &INST_LIMITS::RED_LOW, 97},
        {"red low at the top", 2, 0, INT32_MAX, 5, &INST_LIMITS::RED_LOW, INT32_MAX},
        {"cross-check limit: the unit of FUEL_COMP", 3, 1, 10, 2, &INST_LIMITS::SHIFT_ADJ, 12},
        {"alarm 2 + 2", 4, 0, 2, 2, &INST_LIMITS::AUDIO, 1},
        {"alarm 0 - 1", 4, 0, 0, -1, &INST_LIMITS::AUDIO, 1},
        {"switch 1 + 1", 5, 0, 1, 1, &INST_LIMITS::ENABLE, 0},
        {"switch 0 - 1", 5, 0, 0, -1, &INST_LIMITS::ENABLE, 1},
    };
    for (const Case& c : cases) {
        ResetEngineState();
        ResetEnginePagesState();
        G_instLimits[FUEL_FLOW].UNITS = c.units;
        G_instLimits[FUEL_COMP].*c.word = c.start;
        To(ConfigFuelComputerPage, c.item);
        Turn(ConfigFuelComputerPage, c.detents);
        EXPECT_EQ(G_instLimits[FUEL_COMP].*c.word, c.want) << c.name;
    }
    // The unit toggles, and the fuel computer's follows.
    ResetEngineState();
    ResetEnginePagesState();
    To(ConfigFuelComputerPage, 6);
    Turn(ConfigFuelComputerPage, 1);
    EXPECT_EQ(G_instLimits[FUEL_FLOW].UNITS, 1);
    EXPECT_EQ(G_instLimits[FUEL_COMP].UNITS, 1);
}

// Texts in the fuel unit; a held push clears the three amounts; SAVE writes
// ENGINE.QXD and reads it back.
TEST_F(FuelPages, FuelComputerTextsClearAndSave) {
    G_instLimits[FUEL_COMP] = {};
    G_instLimits[FUEL_COMP].YELLOW_LOW = 300;
    G_instLimits[FUEL_COMP].RED_LOW = 150;
    G_instLimits[FUEL_COMP].SHIFT_ADJ = 20;
    G_instLimits[FUEL_COMP].ENABLE = 1;
    Pass(ConfigFuelComputerPage);
    EXPECT_NE(Find("Configure Fuel Computer"), nullptr);
    EXPECT_EQ(RightAt(590.0f, 50.0f), "30.0");
    EXPECT_EQ(RightAt(590.0f, 63.0f), "15.0");
    EXPECT_EQ(RightAt(590.0f, 115.0f), " GALLONS");
    G_instLimits[FUEL_FLOW].UNITS = 1;
    Pass(ConfigFuelComputerPage);
    EXPECT_EQ(RightAt(590.0f, 50.0f), "114");
    EXPECT_EQ(RightAt(590.0f, 115.0f), " LITERS");

    Key(ConfigFuelComputerPage, kCalKeySave);
    EXPECT_NE(File("cfg/ENGINE.QXD").find("FUEL_COMP.GREEN_LOW, 300\n"), std::string::npos);
    EXPECT_EQ(G_instLimits[FUEL_COMP].UNITS, 1);  // loaded again: FUEL_FLOW's unit
    Key(ConfigFuelComputerPage, 22);
    EXPECT_EQ(G_instLimits[FUEL_COMP].YELLOW_LOW, 0);
    EXPECT_EQ(G_instLimits[FUEL_COMP].RED_LOW, 0);
    EXPECT_EQ(G_instLimits[FUEL_COMP].SHIFT_ADJ, 0);
    EXPECT_EQ(G_instLimits[FUEL_COMP].ENABLE, 1);
}

std::string RowsFile(int32_t rows) {
    std::string f = "RATED_HP, 200\nENABLE, 1\n";
    for (int32_t n = 1; n <= rows; ++n) {
        f += "RPM_" + std::to_string(n) + ", " + std::to_string(1900 + 50 * n) + "\n";
        f += "MAP55_" + std::to_string(n) + ", 20." + std::to_string(n % 10) + "\n";
        f += "MAP75_" + std::to_string(n) + ", 25.0\n";
    }
    f += "ALT_1, 1000\nHPDELTA_1, 1.5\nALT_2, 3000\nHPDELTA_2, -0.5\n";
    return f;
}

// A table of 12 RPM rows: the page shows 10 and SAVE keeps all 12; only a
// turn on the count item changes the count.
TEST_F(FuelPages, HorsepowerKeepsRowsBeyondTheTenth) {
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("cfg/HORSEPWR.QXD"), RowsFile(12)));
    LoadHorsepowerFile();
    ASSERT_EQ(G_hp.numRpm, 12);
    Pass(ConfigHorsepowerPage);
    EXPECT_EQ(RightAt(590.0f, 76.0f), "10");
    EXPECT_NE(Find("MAP 55%"), nullptr);
    EXPECT_NE(Find("HP DELTA"), nullptr);
    EXPECT_EQ(Find("2500"), nullptr) << "row 12 is not shown";
    EXPECT_NE(Find("2400"), nullptr);
    Key(ConfigHorsepowerPage, kCalKeySave);
    const std::string f = File("cfg/HORSEPWR.QXD");
    EXPECT_NE(f.find("RPM_12, 2500\nMAP55_12, 20.2\nMAP75_12, 25.0\n"), std::string::npos) << f;
    EXPECT_NE(f.find("HPDELTA_2, -0.5\n"), std::string::npos) << f;
    EXPECT_EQ(G_hp.numRpm, 12);

    To(ConfigHorsepowerPage, 3);
    Turn(ConfigHorsepowerPage, -1);
    EXPECT_EQ(G_hp.numRpm, 9);
    Turn(ConfigHorsepowerPage, 5);
    EXPECT_EQ(G_hp.numRpm, 10);
    Key(ConfigHorsepowerPage, kCalKeyNext);
    Turn(ConfigHorsepowerPage, -7);
    EXPECT_EQ(G_hp.numAlt, 0);
}

// Rated power and switch items, and the table's columns by knob push.
TEST_F(FuelPages, HorsepowerItemsAndColumns) {
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("cfg/HORSEPWR.QXD"), RowsFile(3)));
    LoadHorsepowerFile();
    Turn(ConfigHorsepowerPage, -1000);
    EXPECT_EQ(G_hp.ratedTenths, 0);
    Turn(ConfigHorsepowerPage, 18);
    EXPECT_EQ(G_hp.ratedTenths, 180);
    Key(ConfigHorsepowerPage, kCalKeyNext);
    G_hp.enable = 5;
    Turn(ConfigHorsepowerPage, 1);
    EXPECT_EQ(G_hp.enable, 0);
    Turn(ConfigHorsepowerPage, 1);
    EXPECT_EQ(G_hp.enable, 1);

    To(ConfigHorsepowerPage, 4);  // NEXT from item 2 to the first RPM row (item 5)
    Turn(ConfigHorsepowerPage, 10);
    EXPECT_EQ(G_hp.rpmRows[0].key, 1960);
    EXPECT_EQ(G_hp.map75Rows[0].key, 1960);
    Key(ConfigHorsepowerPage, kCalKeyPush);
    Turn(ConfigHorsepowerPage, 3);
    EXPECT_EQ(G_hp.rpmRows[0].value, 204);
    Key(ConfigHorsepowerPage, 22);
    Turn(ConfigHorsepowerPage, -1);
    EXPECT_EQ(G_hp.map75Rows[0].value, 249);
    // The edited row, 26 pixels below the heading's slot: map75 right at 590.
    Pass(ConfigHorsepowerPage);
    EXPECT_EQ(RightAt(590.0f, 128.0f), "24.9");
    Key(ConfigHorsepowerPage, kCalKeyPush);  // back to the RPM column (modulo 3)
    Turn(ConfigHorsepowerPage, 1);
    EXPECT_EQ(G_hp.rpmRows[0].key, 1961);

    // The first altitude row lies 26 pixels below the last RPM row's next slot;
    // NEXT resets the column.
    for (int k = 0; k < 3; ++k) Key(ConfigHorsepowerPage, kCalKeyNext);
    Key(ConfigHorsepowerPage, kCalKeyPush);
    Key(ConfigHorsepowerPage, kCalKeyPush);  // modulo 2: altitude again
    Turn(ConfigHorsepowerPage, 100);
    EXPECT_EQ(G_hp.altRows[0].key, 1100);
    Pass(ConfigHorsepowerPage);
    const setuptest::DrawnText* alt = Find("1100");
    ASSERT_NE(alt, nullptr);
    EXPECT_FLOAT_EQ(alt->top, 50.0f + 13 * 7 + 26 + 26);
}

// A display that does not measure the engine shows the two first items only.
TEST_F(FuelPages, HorsepowerTableHiddenWithoutEngine) {
    G_modules[MOD_ENG].hwMode = OFFLINE;
    LoadHorsepowerFile();
    Pass(ConfigHorsepowerPage);
    EXPECT_EQ(Find("3. Num RPM Points"), nullptr);
    EXPECT_NE(Find("2. Instrument OFF/ON"), nullptr);
    for (int k = 0; k < 4; ++k) Key(ConfigHorsepowerPage, kCalKeyNext);
    Turn(ConfigHorsepowerPage, 1);
    EXPECT_EQ(G_hp.enable, 0) << "the cursor stays on item 2";
    Key(ConfigHorsepowerPage, kCalKeyReturn);
    EXPECT_EQ(G_calPage, 0);
}

}  // namespace
