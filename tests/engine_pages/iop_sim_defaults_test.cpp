// The simulated I/O processor's start readings (tools/iop_sim_defaults.h) on
// the engine configuration a fresh ./run.sh root gets: frames carrying them go
// through ButIO, the engine's value update and the alert checks, and every
// engine value and voltage reads inside its green band with no alert raised.
// The same path with one reading moved out of its band raises that alert, so
// the check is alive.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "attitude/syscfg.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "panel/iop.h"
#include "panel/iop_frame.h"
#include "panel/power_supervisor.h"
#include "tests/support/test_support.h"
#include "tools/iop_sim_defaults.h"
#include "ui/alerts.h"

using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

constexpr uint32_t kTicksPerSecond = 32768;

class IopSimDefaults : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        TickUseManualClock(1000000);
        std::memcpy(savedModules_, G_modules, sizeof savedModules_);
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        G_NVRam.systemMode = SYSMODE_NORMAL;
        for (int m = 0; m < MODULE_COUNT; ++m) G_modules[m].hwMode = OFFLINE;
        G_modules[MOD_ENG].hwMode = INTERNAL;
        G_modules[MOD_ENG].netState = 0;
        G_upTime = 0;  // the channels and tank filters take the first readings whole
        ResetIopState();
        InitAnalogChannels();
        ResetAlertState();
        ResetEngineState();
        ResetEnginePagesState();

        // The files ./run.sh puts into a fresh root (prepare_root).
        ASSERT_EQ(mkdir(root_.Path("cfg").c_str(), 0755), 0);
        const std::string src = COCKPIT_SOURCE_DIR;
        for (const auto& [from, to] : {std::pair{"/scripts/samples/ENGINE.QXD", "cfg/ENGINE.QXD"},
                                       std::pair{"/tools/cfg/EGTCHT.QXC", "cfg/EGTCHT.QXC"},
                                       std::pair{"/tools/cfg/TANKS.QXC", "cfg/TANKS.QXC"}}) {
            const std::string text = ReadFile(src + from);
            ASSERT_FALSE(text.empty()) << from;
            ASSERT_TRUE(WriteFile(root_.Path(to), text));
        }
        // The start-up's loads, in its order.
        ApplyBatteryLimits();  // SYSTEM.QXD holds no others in a fresh root
        LoadEngineCfgFile();
        LoadEngineCalFile();
        LoadTankCalFile();
        LoadEgtChtCalFile();
        InitEngineType();
        InitRpmPulse();
        InitFuelFlow();
    }
    void TearDown() override {
        std::memcpy(G_modules, savedModules_, sizeof savedModules_);
        ResetEngineState();
        ResetEnginePagesState();
        ResetAlertState();
    }

    // Frames as the simulator builds them (every selected input in turn),
    // read by the display, then the engine's update and the voltage samples.
    static void Feed(const std::array<int, iopsim::kChannels>& raw) {
        for (int f = 0; f < 8; ++f) {
            uint8_t frame[kIopFrameSize] = {};
            for (int ch = 0; ch < iopsim::kChannels; ++ch) IopPutChannelReading(frame, ch, raw[static_cast<size_t>(ch)]);
            for (int slot = 0; slot < kIopSelectedSlots; ++slot) {
                const int input = (f + slot) % 8;
                IopPutSelectedSlot(frame + kIopSelectedOffset + 8 * slot, input, raw[static_cast<size_t>(kIopSelectedChannels[input])]);
            }
            ButIO(frame, static_cast<int32_t>(sizeof frame));
        }
        for (int32_t inst : {BATVOLTS, VOLTS, BACKVOLTS}) SampleVoltage(inst);
        UpdateInstruments();
    }

    // Runs the alert checks over more than the longest onset (30 s).
    static void CheckAlertsFor31Seconds() {
        for (int s = 0; s <= 31; ++s) {
            CheckAlerts();
            TickAdvanceManual(kTicksPerSecond);
        }
        CheckAlerts();
    }

    // The instruments the processor's readings feed (the fuel computer's
    // totals are the pilot's entries, not readings).
    static bool FromReadings(int32_t inst) {
        return inst == BATVOLTS || inst == VOLTS || inst == BACKVOLTS || (inst >= RPM && inst <= HP);
    }

    MODULE_CFG savedModules_[MODULE_COUNT];
    TempRoot root_;
};

TEST_F(IopSimDefaults, AHealthyEngineAtCruiseWithNoAlert) {
    Feed(iopsim::RawDefaults());
    int shown = 0;
    for (int32_t inst = 0; inst < INST_COUNT; ++inst) {
        if (!FromReadings(inst) || G_instLimits[inst].ENABLE == 0) continue;
        // Copies: the records are packed.
        const int32_t value = G_instValue[inst].value, valid = G_instValue[inst].sensorValid;
        const int32_t greenLow = G_instLimits[inst].YELLOW_LOW, greenHigh = G_instLimits[inst].YELLOW_HIGH;
        const int32_t max = G_instLimits[inst].MAX;
        if (inst == RPM || inst == FUEL_FLOW) {
            // Pulse channels: no pulses, the engine is not counted as running.
            EXPECT_EQ(value, 0) << G_alertNames[inst];
            EXPECT_NE(AlarmColor(inst), ALARM_RED) << G_alertNames[inst];
            continue;
        }
        ++shown;
        EXPECT_EQ(valid, 1) << G_alertNames[inst] << " reads as no data";
        EXPECT_EQ(AlarmColor(inst), ALARM_GREEN) << G_alertNames[inst] << " " << value;
        // Inside the green band, not merely outside a red one (tanks have
        // low limits only).
        EXPECT_GT(value, greenLow) << G_alertNames[inst];
        if (inst >= TANK_1 && inst <= TANK_4)
            EXPECT_LE(value, max) << G_alertNames[inst];
        else
            EXPECT_LT(value, greenHigh) << G_alertNames[inst];
    }
    // Manifold, fuel and oil pressure, oil and carburettor temperature, amps,
    // two tanks, four EGTs, four CHTs and the battery at least.
    EXPECT_GE(shown, 17);

    CheckAlertsFor31Seconds();
    for (int32_t inst = 0; inst < INST_COUNT; ++inst) {
        if (!FromReadings(inst)) continue;
        const int raised = G_alerts[inst].raised;
        EXPECT_EQ(raised, 0) << G_alertNames[inst];
    }
}

// The old start readings of oil and fuel pressure (1500) and a hot cylinder
// (1700 F): each raises its own alert and only that one.
TEST_F(IopSimDefaults, AReadingOutOfItsBandRaisesItsAlert) {
    struct Case {
        int channel, raw;
        int32_t inst;
    };
    for (const Case& c : {Case{16, 1500, OIL_PSI}, Case{12, 1500, FUEL_PSI}, Case{26, 3400, EGT_1}}) {
        SCOPED_TRACE(G_alertNames[c.inst]);
        ResetAlertState();
        ResetIopState();
        InitAnalogChannels();
        auto raw = iopsim::RawDefaults();
        raw[static_cast<size_t>(c.channel)] = c.raw;
        Feed(raw);
        EXPECT_EQ(AlarmColor(c.inst), ALARM_RED);
        CheckAlertsFor31Seconds();
        for (int32_t inst = 0; inst < INST_COUNT; ++inst) {
            if (!FromReadings(inst)) continue;
            const int raised = G_alerts[inst].raised;
            EXPECT_EQ(raised, inst == c.inst ? 1 : 0) << G_alertNames[inst];
        }
    }
}

}  // namespace
