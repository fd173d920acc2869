// Fuel flow: the flow-sensor rate through the K factor and the two means, the
// injector-pulse volume over at least a second through the 8-tap average, the
// pulse record's accumulators, and the set-up page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_pages/engine_setup_pages.h"
#include "engine/engine.h"
#include "panel/iop.h"
#include "tests/setup/config_pages_fixture.h"

namespace {

class FuelFlow : public setuptest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        G_instLimits[FUEL_FLOW] = {200, 190, 180, 20, 10, 0, 680, 0, 0, 0, 1, 0, 0, 0};
        G_egtPeakDetect = 0;
        ResetFuelFlowPageState();
        InitFuelFlow();
    }
    void TearDown() override {
        G_egtPeakDetect = 0;
        G_fuelFlow = {};
        ResetFuelFlowPageState();
        PageTest::TearDown();
    }
    // n engine ticks at a steady pulse rate (hundredths of pulses per second).
    static int32_t Steady(int32_t rate, int n) {
        G_analogChannels[FUEL_FLOW].value = rate;
        for (int i = 0; i < n; ++i) UpdateFuelFlow();
        return G_instValue[FUEL_FLOW].value;
    }
    static int32_t Flow() { return G_instValue[FUEL_FLOW].value; }
    void Page() {
        Pass([] { ConfigFuelFlowPage(); });
    }
};

TEST_F(FuelFlow, FlowSensorThroughTheKFactorAndTheMeans) {
    struct Case {
        const char* what;
        int32_t k, max, rate, flow;
    } cases[] = {
        {"K 680 at 1133.33 Hz: 60.0 per hour", 680, 200, 113333, 600},
        {"K 0: no flow", 0, 200, 113333, 0},
        {"above 10 x MAX: held to it", 680, 50, 113333, 500},
        {"a negative rate: 0", 680, 200, -5000, 0},
        {"a rate that would overflow the means", 1, 200, INT32_MAX, 2000},
    };
    for (const Case& c : cases) {
        G_instLimits[FUEL_FLOW].SHIFT_ADJ = c.k;
        G_instLimits[FUEL_FLOW].MAX = c.max;
        InitFuelFlow();
        EXPECT_EQ(Steady(c.rate, 60), c.flow) << c.what;
        EXPECT_EQ(int{G_instValue[FUEL_FLOW].sensorValid}, 1);
    }
    // The long mean takes 50 ticks, the short one 20 while leaning.
    G_instLimits[FUEL_FLOW].SHIFT_ADJ = 680;
    InitFuelFlow();
    EXPECT_EQ(Steady(113333, 10), 120);  // 10 of 50 samples
    G_egtPeakDetect = 1;
    EXPECT_EQ(Steady(113333, 1), 330);  // 11 of 20
    EXPECT_EQ(Steady(113333, 9), 600);
}

TEST_F(FuelFlow, InjectorPulsesOverASecondThroughTheAverage) {
    G_instLimits[FUEL_FLOW].GAUGE_TYPE = 1;
    InitFuelFlow();
    G_instValue[FUEL_FLOW].value = 77;
    G_fuelFlow.volumeAcc = 1.0;
    G_fuelFlow.ticksAcc = 32767;
    UpdateFuelFlow();
    EXPECT_EQ(Flow(), 77) << "less than a second: unchanged";
    EXPECT_EQ(G_fuelFlow.ticksAcc, 32767u);
    // 0.25 tenths in one second: 900 tenths per hour; the first one seeds the average.
    G_fuelFlow.volumeAcc = 0.25;
    G_fuelFlow.ticksAcc = 32768;
    UpdateFuelFlow();
    EXPECT_EQ(Flow(), 900);
    EXPECT_EQ(G_fuelFlow.volumeAcc, 0.0);
    EXPECT_EQ(G_fuelFlow.ticksAcc, 0u);
    // Half the flow once: the 8-tap average moves by an eighth of the step.
    G_fuelFlow.volumeAcc = 0.25;
    G_fuelFlow.ticksAcc = 65536;
    UpdateFuelFlow();
    EXPECT_EQ(Flow(), 844);  // 900 - 450 / 8 = 843.75
    // A volume no flow can have saturates instead of overflowing.
    G_fuelFlow.volumeAcc = 1e300;
    G_fuelFlow.ticksAcc = 40000;
    UpdateFuelFlow();
    EXPECT_EQ(int{G_instValue[FUEL_FLOW].sensorValid}, 1);
}

TEST_F(FuelFlow, PulseRecordsFillTheAccumulatorsOnce) {
    PULSE_RECORD r{};
    r.timeBase = 32768;
    r.intervals = 1;
    r.pulseCount = 1000;
    r.nowStamp = 5000;
    UpdatePulseChannels(FUEL_FLOW, r);
    EXPECT_EQ(G_fuelFlow.lastCount, 1000u);
    EXPECT_EQ(G_fuelFlow.lastTick, 5000u);
    EXPECT_EQ(G_fuelFlow.volumeAcc, 0.0) << "the first record is the reference";
    r.pulseCount = 1000 + 6800;
    r.nowStamp = 5000 + 32768;
    UpdatePulseChannels(FUEL_FLOW, r);
    EXPECT_DOUBLE_EQ(G_fuelFlow.volumeAcc, 1.0);  // 6800 pulses at K 680: a tenth
    EXPECT_EQ(G_fuelFlow.ticksAcc, 32768u);
    EXPECT_EQ(G_fuelFlow.lastCount, 7800u);
}

TEST_F(FuelFlow, PageItemsKnobAndSensorSwitch) {
    Page();
    EXPECT_NE(Find("Configure Fuel Flow"), nullptr);
    EXPECT_EQ(RightAt(590.0f, 55.0f), "20.0");
    EXPECT_EQ(RightAt(590.0f, 185.0f), "680");
    EXPECT_EQ(RightAt(590.0f, 172.0f), "FLOW SENSOR");
    Turn([] { ConfigFuelFlowPage(); }, 5);
    EXPECT_EQ(G_instLimits[FUEL_FLOW].MAX, 205);
    Key([] { ConfigFuelFlowPage(); }, 22);
    EXPECT_EQ(G_instLimits[FUEL_FLOW].MAX, 0) << "a held push clears the limit";
    // Litres: K 680 shows as 180, limits whole litres.
    G_instLimits[FUEL_FLOW].UNITS = 1;
    G_instLimits[FUEL_FLOW].MAX = 200;
    Page();
    EXPECT_EQ(RightAt(590.0f, 185.0f), "180");
    EXPECT_EQ(RightAt(590.0f, 55.0f), "76");
    // The audio item steps one at a time whatever the turn, wrapping.
    for (int i = 0; i < 6; ++i) Key([] { ConfigFuelFlowPage(); }, 2);
    G_instLimits[FUEL_FLOW].AUDIO = 2;
    Turn([] { ConfigFuelFlowPage(); }, 5);
    EXPECT_EQ(G_instLimits[FUEL_FLOW].AUDIO, 0);
    // Sensor type: the accumulators and means start again at once.
    for (int i = 0; i < 3; ++i) Key([] { ConfigFuelFlowPage(); }, 2);
    Steady(113333, 30);
    G_fuelFlow.volumeAcc = 3.0;
    G_fuelFlow.ticksAcc = 999;
    Turn([] { ConfigFuelFlowPage(); }, 1);
    EXPECT_EQ(G_instLimits[FUEL_FLOW].GAUGE_TYPE, 1);
    EXPECT_EQ(G_fuelFlow.volumeAcc, 0.0);
    EXPECT_EQ(G_fuelFlow.ticksAcc, 0u);
    EXPECT_EQ(G_fuelFlow.longFilter.mean, 0);
    EXPECT_EQ(G_fuelFlow.longFilter.n, 10);
    Page();
    EXPECT_EQ(RightAt(590.0f, 172.0f), "INJECTOR PULSE");
    Key([] { ConfigFuelFlowPage(); }, 5);
    EXPECT_NE(File("cfg/ENGINE.QXD").find("FUEL_FLOW.UNITS, 1"), std::string::npos);
    Key([] { ConfigFuelFlowPage(); }, 1);
    EXPECT_EQ(G_calPage, 0);
}

}  // namespace
