// The engine values as the engine task renews them on the manual tick clock:
// I/O processor frames built with the shared frame layout go through ButIO,
// the task runs its 50 ms update and its 25 ms data time-out.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "app/tasks.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "engine/tanks.h"
#include "engine_pages/page.h"
#include "panel/iop.h"

namespace {

using Frame = std::array<uint8_t, kIopFrameSize>;

// A tank table that reads the raw input as the quantity, in both columns.
void StraightTank(int32_t n) {
    // The calibration array starts at TANK_1, so n is an instrument number and must not lie below
    // it.
    TANK_CAL& tc = G_tankCal[n - TANK_1];
    tc.numCalPts = 2;
    tc.points[0] = {0, 0, 0};
    tc.points[1] = {4000, 4000, 4000};
    // The segments are derived from the points, so they are built only once both points and their
    // count are in place. Raw 1234 then reads 1234.
    BuildTankSegments(n);
}

// Tests write their input into frame_ or straight into the engine globals, move the manual clock,
// and then read G_instValue. The globals outlive a test, so both SetUp and TearDown reset them.
class EngineTask : public ::testing::Test {
public:
    void SetUp() override { Start(); }
    void TearDown() override {
        ResetNetState();
        ResetEngineState();
        ResetEnginePagesState();
        ResetIopState();
        ResetTaskState();
        ResetSerialState();
        G_upTime = 0;
    }
    // Kept apart from SetUp because the table tests call it again before each row. The resets come
    // first, since the settings after them would otherwise be lost.
    void Start() {
        TickUseManualClock(0x10000000);
        ResetNetState();
        ResetTaskState();
        ResetEngineState();
        ResetEnginePagesState();
        ResetIopState();
        ResetSerialState();
        InitAnalogChannels();
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        G_upTime = 0;  // the analog filters take each reading at once
        G_modules[MOD_ENG].hwMode = INTERNAL;
        G_modules[MOD_ENG].netState = 0;
        // Every instrument is enabled because a value with ENABLE 0 never counts as valid. Rows
        // that need a real curve or a disabled instrument change it after Start.
        for (int32_t inst = FUEL_COMP; inst < INST_COUNT; ++inst) {
            G_instLimits[inst].ENABLE = 1;
            BuildCalCurve(inst);  // no points: display = raw
        }
        // RPM is held in tenths, so this limit is 3000.0 RPM. SHIFT_ADJ is the number of pulses
        // per two revolutions, here one pulse per turn.
        G_instLimits[RPM].MAX = 30000;
        G_instLimits[RPM].SHIFT_ADJ = 2;
        frame_.fill(0);
    }
    // A pulse record whose rate is exactly `rate` hundredths of pulses per second.
    void Pulses(int32_t rate) {
        // One second is 32768 ticks, which puts this stamp at 100 s. A running engine gets a
        // record one tick past it; rate 0 gets one a whole second past it, with no pulses in
        // between.
        const uint32_t last = 3276800;
        const PULSE_RECORD r = {1, rate == 0 ? last + 32768 : last + 1, 0, last, static_cast<uint32_t>(rate), 32768};
        IopPutPulseRecord(frame_.data() + kIopRpmPulseOffset, r);
    }
    // The reading stays in frame_ and goes out again with each pass until it is replaced or Start
    // clears the frame. Nothing reaches the task before Passes runs.
    void Reading(int32_t channel, int32_t raw) { IopPutChannelReading(frame_.data(), channel, raw); }
    // One frame and one 50 ms engine step per pass.
    void Passes(int n) {
        // The frame goes in before the clock moves, so the step that becomes due already sees it.
        // 50 ms are 1638.4 ticks; 1639 rounds up so that the step is really due.
        for (int i = 0; i < n; ++i) {
            ButIO(frame_.data(), static_cast<int32_t>(frame_.size()));
            TickAdvanceManual(1639);
            TaskEngine();
        }
    }
    // The engine task alone, in 25 ms steps, without frames.
    void TimeoutSteps(int n) {
        // 25 ms are 819.2 ticks, rounded up to 820 for the same reason. With no frame sent, the
        // steps only let the data age.
        for (int i = 0; i < n; ++i) {
            TickAdvanceManual(820);
            TaskEngine();
        }
    }
    // The pulse channel reaches a rate from above, where its filter ends exactly on it.
    void SettlePulses(int32_t rate) {
        // For 300 the filter first sees 1600 over 20 passes and then comes down. The target is
        // only placed in the frame here; the caller must run enough passes to settle on it, 100 in
        // the rows below.
        Pulses(rate * 2 + 1000);
        Passes(20);
        Pulses(rate);
    }
    Frame frame_;
};

}  // namespace

// Each row is a fresh start, a setup that may drive the task itself, a number of further passes,
// and a check of one instrument.
TEST_F(EngineTask, ValueUpdateTable) {
    struct Row {
        const char* what;
        std::function<void(EngineTask&)> setup;
        // 0 where the setup has already run the task, since another pass would bring in a fresh
        // frame and undo the time-out being tested.
        int passes;
        int32_t inst;
        int32_t value;
        int valid;
        int32_t aux = -1;  // -1: not checked
    };
    // Points are display first, raw second, and the first point stays at 0, 0. Raw 1000 gives 100,
    // plus the SHIFT_ADJ of 5 makes 105; raw 10 gives 1 + 5 = 6.
    auto calibrateManifold = [] {
        G_instCal[MANIFOLD].NUM_CAL_PTS = 2;
        G_instCal[MANIFOLD].points[1] = {400, 4000};
        BuildCalCurve(MANIFOLD);
        G_instLimits[MANIFOLD].SHIFT_ADJ = 5;
    };
    const Row rows[] = {
        {"calibrated with SHIFT_ADJ", [&](EngineTask& t) { calibrateManifold(); t.Reading(MANIFOLD, 1000); }, 2,
         MANIFOLD, 105, 1},
        {"below the input range: value kept, invalid",
         [&](EngineTask& t) { calibrateManifold(); t.Reading(MANIFOLD, 10); }, 2, MANIFOLD, 6, 0},
        {"oil temperature", [](EngineTask& t) { t.Reading(OIL_TEMP, 2000); }, 2, OIL_TEMP, 2000, 1},
        {"coolant", [](EngineTask& t) { t.Reading(COOL_TEMP, 1500); }, 2, COOL_TEMP, 1500, 1},
        {"cold junction", [](EngineTask& t) { t.Reading(THRMCPL_TEMP, 700); }, 2, THRMCPL_TEMP, 700, 1},
        {"shunt ammeter", [](EngineTask& t) { t.Reading(AMPS_SHUNT, 2100); }, 2, AMPS_SHUNT, 2100, 1},
        {"Hall ammeter inverted", [](EngineTask& t) { t.Reading(AMPS_HALL, 1095); }, 2, AMPS_HALL, 3000, 1},
        {"tank", [](EngineTask& t) { StraightTank(TANK_2); t.Reading(TANK_2, 1234); }, 2, TANK_2, 1234, 1, 0},
        {"tank out of range shows MIN",
         [](EngineTask& t) {
             // The reading of 3500 lies above this limit, so the tank shows its MIN of 7 and is
             // not valid.
             G_analogChannels[TANK_2].highLimit = 3000;
             G_instLimits[TANK_2].MIN = 7;
             t.Reading(TANK_2, 3500);
         },
         2, TANK_2, 7, 0, 0},
        {"trim first position", [](EngineTask& t) { t.Reading(ELEV_TRIM, 500); }, 2, ELEV_TRIM, 500, 1, 30},
        {"trim 500 to 501 keeps the countdown",
         [](EngineTask& t) {
             // Two passes make 500 the known position. The countdown is then zeroed by hand, so a
             // restart would show as 30; a move of one count leaves it at 0.
             t.Reading(ELEV_TRIM, 500);
             t.Passes(2);
             G_instValue[ELEV_TRIM].auxValue = 0;
             t.Reading(ELEV_TRIM, 501);
         },
         2, ELEV_TRIM, 501, 1, 0},
        {"trim 500 to 502 restarts it",
         [](EngineTask& t) {
             // The same preparation, but a move of two counts is enough to restart the countdown
             // at 30.
             t.Reading(ELEV_TRIM, 500);
             t.Passes(2);
             G_instValue[ELEV_TRIM].auxValue = 0;
             t.Reading(ELEV_TRIM, 502);
         },
         2, ELEV_TRIM, 502, 1, 30},
        {"EGT 95.0 invalid", [](EngineTask& t) { t.Reading(EGT_1, 950); }, 2, EGT_1, 950, 0},
        {"EGT 100.1 valid", [](EngineTask& t) { t.Reading(EGT_3, 1001); }, 2, EGT_3, 1001, 1},
        {"CHT with a FADEC: not measured here",
         [](EngineTask& t) {
             // With netState 1 the FADEC supplies the cylinder temperatures, so the 2000 in the
             // frame is not taken and the value stays at its reset 0.
             G_modules[MOD_ENG].netState = 1;
             t.Reading(CHT_2, 2000);
         },
         2, CHT_2, 0, 0},
        {"ENABLE 0 never valid",
         [](EngineTask& t) {
             // Only the valid flag is withheld: the reading is still converted and stored as 1000.
             G_instLimits[OIL_PSI].ENABLE = 0;
             t.Reading(OIL_PSI, 1000);
         },
         2, OIL_PSI, 1000, 0},
        {"fuel flow without pulses", [](EngineTask&) {}, 2, FUEL_FLOW, 0, 1},
        {"horsepower until it is computed", [](EngineTask&) {}, 2, HP, 0, 0},
        {"FADEC current: the sensor out of range leaves its value",
         [](EngineTask& t) {
             // A freshCount of 40 marks the FADEC data as current, and two passes do not use it
             // up. 777 plays the value the FADEC delivered, which a raw 0, out of range, must not
             // replace.
             G_modules[MOD_ENG].netState = 1;
             G_fadec.freshCount = 40;
             G_instValue[FUEL_PSI].value = 777;
             t.Reading(FUEL_PSI, 0);
         },
         2, FUEL_PSI, 777, 0},
        {"FADEC current: the sensor in range overrides it",
         [](EngineTask& t) {
             G_modules[MOD_ENG].netState = 1;
             G_fadec.freshCount = 40;
             G_instValue[FUEL_PSI].value = 777;
             t.Reading(FUEL_PSI, 1000);
         },
         2, FUEL_PSI, 1000, 1},
        {"values from the link are left alone",
         [](EngineTask& t) {
             // netState 2 means that the other display supplies the engine values, so the local
             // reading of 1000 must not overwrite 777.
             G_modules[MOD_ENG].netState = 2;
             G_instValue[MANIFOLD].value = 777;
             t.Reading(MANIFOLD, 1000);
         },
         2, MANIFOLD, 777, 0},
        // RPM from the pulse channel.
        {"RPM, 12 pulses per two revolutions",
         [](EngineTask& t) {
             G_instLimits[RPM].SHIFT_ADJ = 12;
             t.SettlePulses(12000);
         },
         100, RPM, 24000, 1},
        {"RPM, 0 pulses per two revolutions",
         [](EngineTask& t) {
             // Set after Start and without InitRpmPulse, which would turn the 0 into 2. The task
             // itself must cope with a zero divisor: it shows 0 and still counts as valid.
             G_instLimits[RPM].SHIFT_ADJ = 0;
             t.SettlePulses(12000);
         },
         100, RPM, 0, 1},
        {"RPM 179 reads 0", [](EngineTask& t) { t.SettlePulses(299); }, 100, RPM, 0, 1},
        {"RPM 180 settles on 1800", [](EngineTask& t) { t.SettlePulses(300); }, 100, RPM, 1800, 1},
        {"RPM held at MAX/10",
         [](EngineTask& t) {
             // 5000 is 50 pulses a second, or 3000 RPM at one pulse per turn. That would be 30000
             // in tenths, so the limit of 27000 applies.
             G_instLimits[RPM].MAX = 27000;
             t.SettlePulses(5000);
         },
         100, RPM, 27000, 1},
        {"RPM engine stopped", [](EngineTask& t) { t.Pulses(0); }, 10, RPM, 0, 1},
        // Demonstration values.
        {"mode 3: CHT_1 below YELLOW_HIGH",
         [](EngineTask& t) {
             // The demonstration value comes from the limit, 3500 for a limit of 4000, and not
             // from the reading of 100.
             G_NVRam.systemMode = SYSMODE_GPS_INSTRUMENTS;
             G_instLimits[CHT_1].YELLOW_HIGH = 4000;
             t.Reading(CHT_1, 100);
         },
         1, CHT_1, 3500, 1},
        {"mode 4: mid-band",
         [](EngineTask&) {
             // The limits add up to an odd number on purpose: half of 3301 is 1650.5, and the
             // expected 1650 fixes the rounding downwards.
             G_NVRam.systemMode = SYSMODE_SIMULATION;
             G_instLimits[OIL_TEMP].YELLOW_LOW = 1000;
             G_instLimits[OIL_TEMP].YELLOW_HIGH = 2301;
         },
         1, OIL_TEMP, 1650, 1},
        {"mode 3: full tanks",
         [](EngineTask&) {
             G_NVRam.systemMode = SYSMODE_GPS_INSTRUMENTS;
             G_instLimits[TANK_3].MAX = 250;
         },
         1, TANK_3, 250, 1},
        {"mode 3: RPM 0", [](EngineTask& t) { G_NVRam.systemMode = SYSMODE_GPS_INSTRUMENTS; t.SettlePulses(5000); },
         1, RPM, 0, 1},
        {"mode 3: the timers keep their values",
         [](EngineTask&) {
             G_NVRam.systemMode = SYSMODE_GPS_INSTRUMENTS;
             G_instValue[HOBBS_TIME].value = 1234;
         },
         1, HOBBS_TIME, 1234, 0},
        {"playback: nothing measured",
         [](EngineTask& t) {
             G_NVRam.systemMode = SYSMODE_PLAYBACK;
             t.Reading(OIL_TEMP, 2000);
         },
         2, OIL_TEMP, 0, 0},
        // The data stops: cleared after 40 counts of 25 ms, once.
        // The last pass counts its own first step.
        {"link data stopped, 39 steps after the last pass: still shown",
         [](EngineTask& t) {
             t.Reading(COOL_TEMP, 1500);
             t.Passes(2);
             // The value was measured here first; switching to the link afterwards leaves it on
             // display with nothing to renew it. This row and the next one bracket the time-out
             // from both sides.
             G_modules[MOD_ENG].netState = 2;
             t.TimeoutSteps(39);
         },
         0, COOL_TEMP, 1500, 1},
        {"link data stopped, 40 steps: coolant cleared too",
         [](EngineTask& t) {
             t.Reading(COOL_TEMP, 1500);
             t.Passes(2);
             G_modules[MOD_ENG].netState = 2;
             t.TimeoutSteps(40);
         },
         0, COOL_TEMP, 0, 0},
        {"link data stopped: RPM cleared",
         [](EngineTask& t) {
             t.SettlePulses(3000);
             t.Passes(60);
             G_modules[MOD_ENG].netState = 2;
             t.TimeoutSteps(41);
         },
         0, RPM, 0, 0},
        {"FADEC stopped: its RPM cleared",
         [](EngineTask& t) {
             G_modules[MOD_ENG].netState = 1;
             G_fadec.inUse = 1;
             G_fadec.freshCount = 40;
             // The fields are value, auxValue and sensorValid. The RPM is planted directly as if a
             // FADEC frame had brought it, and 41 steps outlast the freshCount of 40.
             G_instValue[RPM] = {24000, 0, 1};
             t.TimeoutSteps(41);
         },
         0, RPM, 0, 0},
        {"FADEC stopped: tanks measured here stay",
         [](EngineTask& t) {
             G_modules[MOD_ENG].netState = 1;
             G_fadec.inUse = 1;
             G_fadec.freshCount = 40;
             // The tank is measured by this display even with a FADEC present, so the FADEC
             // time-out must clear only what the FADEC sent.
             StraightTank(TANK_1);
             t.Reading(TANK_1, 900);
             t.Passes(1);
             t.TimeoutSteps(41);
         },
         0, TANK_1, 900, 1},
        {"FADEC stopped: coolant stays",
         [](EngineTask& t) {
             G_modules[MOD_ENG].netState = 1;
             G_fadec.inUse = 1;
             G_fadec.freshCount = 40;
             t.Reading(COOL_TEMP, 1400);
             t.Passes(1);
             // Non-zero fillers, so that the clearing can be seen. The check below ORs the three
             // words together, which gives 0 only if each of them was cleared.
             G_fadec.engMode = 5;
             G_fadec.faultWords[3] = 0x5555;
             G_fadec.checkWord = 0x5555;
             G_fadec.flowTimerOn = 1;
             t.TimeoutSteps(41);
             EXPECT_EQ(G_fadec.engMode | G_fadec.faultWords[3] | G_fadec.checkWord, 0);
             EXPECT_EQ(G_fadec.flowTimerOn, 1);  // the timer runs on: the next frame counts the gap
         },
         0, COOL_TEMP, 1400, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Start();
        r.setup(*this);
        Passes(r.passes);
        // The unary plus hands the macro a promoted copy instead of a reference to the field.
        EXPECT_EQ(+G_instValue[r.inst].value, r.value);
        EXPECT_EQ(+G_instValue[r.inst].sensorValid, r.valid);
        if (r.aux >= 0) {
            EXPECT_EQ(+G_instValue[r.inst].auxValue, r.aux);
        }
    }
}

TEST_F(EngineTask, InitRpmPulseNormalisesAndClears) {
    G_instLimits[RPM].SHIFT_ADJ = 0;
    // Both filter fields start non-zero, so the zeros expected below can only come from the call.
    G_rpmPulse = {1234, 56};
    InitRpmPulse();
    EXPECT_EQ(G_instLimits[RPM].SHIFT_ADJ, 2);
    EXPECT_EQ(G_rpmPulse.acc, 0);
    EXPECT_EQ(G_rpmPulse.smoothed, 0);
}

// Extreme limits, calibrations and channel words: the values saturate.
TEST_F(EngineTask, ExtremeInputsSaturate) {
    // UpdateInstruments is called directly, without frames or clock, so the channel values set by
    // hand stay as they are.
    G_instLimits[RPM].MAX = INT32_MAX;
    G_instLimits[RPM].SHIFT_ADJ = 1;
    G_analogChannels[RPM].accShift = 40;
    G_analogChannels[RPM].value = 4095;
    // Raw 1 hits the second point, which already displays INT32_MAX. Adding a SHIFT_ADJ of
    // INT32_MAX must then stay at the maximum instead of wrapping to a negative number.
    G_analogChannels[OIL_TEMP].value = 1;
    G_instCal[OIL_TEMP].NUM_CAL_PTS = 2;
    G_instCal[OIL_TEMP].points[0] = {INT32_MIN, 0};
    G_instCal[OIL_TEMP].points[1] = {INT32_MAX, 1};
    BuildCalCurve(OIL_TEMP);
    G_instLimits[OIL_TEMP].SHIFT_ADJ = INT32_MAX;
    G_NVRam.systemMode = SYSMODE_NORMAL;
    // Repeated so that the RPM filter can build up; an overflow on the way could leave a negative
    // value, hence the check for more than 0.
    for (int i = 0; i < 50; ++i) UpdateInstruments();
    EXPECT_GT(+G_instValue[RPM].value, 0);
    EXPECT_EQ(+G_instValue[OIL_TEMP].value, INT32_MAX);
    G_NVRam.systemMode = SYSMODE_GPS_INSTRUMENTS;
    G_instLimits[OIL_PSI].YELLOW_LOW = INT32_MIN;
    G_instLimits[OIL_PSI].YELLOW_HIGH = INT32_MAX;
    G_instLimits[EGT_1].YELLOW_HIGH = INT32_MIN;
    UpdateInstruments();
    // The two limits add up to -1, and half of that rounded down is -1; rounding towards zero
    // would give 0. The EGT value lies below its limit and so saturates at INT32_MIN.
    EXPECT_EQ(+G_instValue[OIL_PSI].value, -1);
    EXPECT_EQ(+G_instValue[EGT_1].value, INT32_MIN);
}

// A display that takes its engine data from the other one keeps the fuel
// totals it received when that data stops: the engine values are cleared,
// the totals stay shown as stored and stay stored.
TEST_F(EngineTask, FuelTotalsOutliveTheOtherDisplaysDataTimeOut) {
    G_modules[MOD_ENG].hwMode = EXTERNAL;
    G_modules[MOD_ENG].netState = 2;
    G_modules[MOD_ENG].netMode = NET_RCV;
    // Different from the 200 and 300 that arrive, so the first check proves that the received
    // totals were stored.
    G_NVRam.galsUsed = 123;
    G_NVRam.galsRem = 456;
    // The other display's totals, as its item 3 leaves them.
    G_instValue[FUEL_COMP] = {200, 300, 1};
    G_instValue[RPM] = {24000, 0, 1};
    // The first two steps fall within this count and copy the totals to G_NVRam. The 45 after them
    // run past 40, so the RPM is cleared while the totals stay.
    G_engDataFresh = 40;
    TimeoutSteps(2);
    EXPECT_EQ(+G_NVRam.galsUsed, 200.0);
    EXPECT_EQ(+G_NVRam.galsRem, 300.0);
    TimeoutSteps(45);  // no more data: the values cleared, the task runs on
    EXPECT_EQ(+G_instValue[RPM].value, 0);
    EXPECT_EQ(+G_instValue[FUEL_COMP].value, 200);
    EXPECT_EQ(+G_instValue[FUEL_COMP].auxValue, 300);
    EXPECT_EQ(+G_instValue[FUEL_COMP].sensorValid, 1);
    EXPECT_EQ(+G_NVRam.galsUsed, 200.0);
    EXPECT_EQ(+G_NVRam.galsRem, 300.0);
}

// A display without an air-data module still reads its OAT input: the engine
// task samples it after its own instruments, only when it updates them itself.
TEST_F(EngineTask, OatOfADisplayWithoutAirData) {
    struct Case {
        const char* what;
        int32_t airMode, engNetState;
        bool sampled;
    };
    // Sampling needs both conditions: air data off line and engine values not taken from the other
    // display. The second and third cases break one each.
    const Case cases[] = {
        {"air data off line", OFFLINE, 0, true},
        {"air data in this display", INTERNAL, 0, false},
        {"engine values from the other display", OFFLINE, 2, false},
    };
    // Start sets the hwMode of the engine module only, so the air module's is put back by hand for
    // the tests that follow.
    const int32_t savedAir = G_modules[MOD_AIR].hwMode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        BuildCalCurve(OAT);  // no points: display = raw
        G_modules[MOD_AIR].hwMode = c.airMode;
        G_modules[MOD_ENG].netState = c.engNetState;
        // -1 serves as a marker: if it is still there after the step, the input was not sampled.
        G_AirData.oat = -1;
        G_AirData.oatValid = 0;
        // The limits are opened to the full range so that 700 is valid. The value goes straight
        // into the channel, because no frame is sent here.
        G_analogChannels[OAT].lowLimit = 0;
        G_analogChannels[OAT].highLimit = 4095;
        G_analogChannels[OAT].value = 700;
        TickAdvanceManual(1639);
        TaskEngine();
        EXPECT_EQ(G_AirData.oat, c.sampled ? 700 : -1);
        EXPECT_EQ(G_AirData.oatValid, c.sampled ? 1 : 0);
    }
    G_modules[MOD_AIR].hwMode = savedAir;
}
