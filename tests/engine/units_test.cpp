#include <gtest/gtest.h>

#include <cstring>

#include "core/nvram.h"
#include "engine/engine.h"
#include "records/engine_values.h"

namespace {
class Units : public ::testing::Test {
protected:
    void SetUp() override { ResetEngineState(); }
    void TearDown() override { ResetEngineState(); }
};
}  // namespace

TEST_F(Units, ToDisplayUnitsTable) {
    struct Case {
        int inst;
        int unitsOf;
        int units;
        int32_t in;
        int32_t out;
    };
    const Case cases[] = {
        {ALTITUDE, ALTITUDE, 1, 1000, 305},    {ALTITUDE, ALTITUDE, 1, -1000, -305},
        {VERTSPEED, ALTITUDE, 3, 1000, 305},   {ALTITUDE, ALTITUDE, 2, 1000, 1000},
        {AIRSPEED, AIRSPEED, 1, 100, 115},     {AIRSPEED, AIRSPEED, 2, 100, 185},
        {AIRSPEED, AIRSPEED, 0, 100, 100},     {FUEL_FLOW, FUEL_FLOW, 1, 100, 379},
        {FUEL_COMP, FUEL_FLOW, 1, 100, 379},   {MANIFOLD, MANIFOLD, 1, 30, 1016},
        {OIL_PSI, OIL_PSI, 1, 100, 7},         {CHT_1, CHT_1, 1, 2120, 1000},
        {EGT_6, EGT_6, 1, 320, 0},             {TANK_1, FUEL_FLOW, 1, 10, 40},
        {TANK_4, FUEL_FLOW, 0, 10, 10},        {RPM, RPM, 1, 2400, 2400},
    };
    for (const Case& c : cases) {
        memset(G_instLimits, 0, sizeof G_instLimits);
        G_instLimits[c.unitsOf].UNITS = c.units;
        EXPECT_EQ(ToDisplayUnits(c.inst, c.in), c.out) << "inst " << c.inst << " value " << c.in;
    }
}

TEST_F(Units, FromDisplayUnitsScalesTemperaturesWithoutOffset) {
    G_instLimits[CHT_1].UNITS = 1;
    EXPECT_FLOAT_EQ(FromDisplayUnits(CHT_1, 100), 180.0f);
    G_instLimits[ALTITUDE].UNITS = 1;
    EXPECT_NEAR(FromDisplayUnits(ALTITUDE, 100), 328.084f, 1e-3);
    G_instLimits[FUEL_FLOW].UNITS = 1;
    EXPECT_NEAR(FromDisplayUnits(TANK_2, 100), 26.417205f, 1e-4);
    EXPECT_FLOAT_EQ(FromDisplayUnits(RPM, 100), 100.0f);
}
