// Alarm colours of instrument values against their limits.
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {
class Alarm : public ::testing::Test {
protected:
    void SetUp() override { ResetEngineState(); }
    void TearDown() override { ResetEngineState(); }
};
}  // namespace

TEST_F(Alarm, ColourTable) {
    // MAX, RED_HIGH, YELLOW_HIGH, YELLOW_LOW, RED_LOW, MIN
    struct Limits {
        int32_t max, redHigh, yellowHigh, yellowLow, redLow, min;
    };
    constexpr Limits kZero = {0, 0, 0, 0, 0, 0};
    constexpr Limits kOil = {2500, 2450, 2300, 1000, 500, 0};
    constexpr Limits kNoLowRed = {2500, 2450, 2300, 100, 0, 0};
    constexpr Limits kRpm = {30000, 27000, 26000, 20000, 18000, 0};
    constexpr Limits kTank = {200, 0, 0, 50, 0, 0};
    struct Case {
        int32_t inst;
        Limits limits;
        int32_t value;
        int32_t colour;
    };
    const Case cases[] = {
        // Limits all zero: red from zero up, green below when RED_LOW equals MIN.
        {OIL_TEMP, kZero, 0, 2},        {OIL_TEMP, kZero, 500, 2},      {OIL_TEMP, kZero, -1, 5},
        {OIL_TEMP, kOil, 2450, 2},      {OIL_TEMP, kOil, 2449, 14},     {OIL_TEMP, kOil, 2300, 14},
        {OIL_TEMP, kOil, 2299, 5},      {OIL_TEMP, kOil, 1001, 5},      {OIL_TEMP, kOil, 1000, 14},
        {OIL_TEMP, kOil, 501, 14},      {OIL_TEMP, kOil, 500, 2},       {OIL_TEMP, kOil, -40, 2},
        {OIL_PSI, kNoLowRed, 0, 5},     {OIL_PSI, kNoLowRed, 1, 14},    {OIL_PSI, kNoLowRed, 100, 14},
        {OIL_PSI, kNoLowRed, 101, 5},   {OIL_PSI, kNoLowRed, 2299, 5},
        // RPM is never green.
        {RPM, kRpm, 0, 31},             {RPM, kZero, 0, 31},            {RPM, kRpm, 1, 31},
        {RPM, kRpm, 17999, 31},         {RPM, kRpm, 18000, 14},         {RPM, kRpm, 20000, 14},
        {RPM, kRpm, 20001, 31},         {RPM, kRpm, 25999, 31},         {RPM, kRpm, 26000, 14},
        {RPM, kRpm, 27000, 2},
        // Fuel quantities have low limits only.
        {TANK_2, kTank, 0, 2},          {TANK_2, kTank, 50, 14},        {TANK_2, kTank, 51, 5},
        {TANK_2, kTank, 5000, 5},       {FUEL_COMP, kTank, -3, 2},      {FUEL_COMP, kTank, 60, 5},
    };
    for (const Case& c : cases) {
        INST_LIMITS& l = G_instLimits[c.inst];
        l.MAX = c.limits.max;
        l.RED_HIGH = c.limits.redHigh;
        l.YELLOW_HIGH = c.limits.yellowHigh;
        l.YELLOW_LOW = c.limits.yellowLow;
        l.RED_LOW = c.limits.redLow;
        l.MIN = c.limits.min;
        G_instValue[c.inst].value = c.value;
        G_instValue[c.inst].alarmColor = -1;
        EXPECT_EQ(AlarmColor(c.inst), c.colour) << G_instValue[c.inst].value << " of " << c.inst;
        EXPECT_EQ(+G_instValue[c.inst].alarmColor, c.colour);
    }
}
