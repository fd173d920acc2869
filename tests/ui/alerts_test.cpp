// The alert manager on the manual tick clock: conditions set in the instrument
// records, the periodic step every half second as the system task runs it,
// sounds to the fake command runner, the alert output on GPIO 181.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/cmdqueue.h"
#include "core/files.h"
#include "core/gpio.h"
#include "core/sounds.h"
#include "engine/engine.h"
#include "panel/discrete.h"
#include "tests/support/fake_runner.h"
#include "tests/ui/ui_fixture.h"
#include "vpx/vpx_link.h"

using uitest::UiTest;

namespace {

constexpr uint32_t kPass = 16384;  // 0.5 s

void Limits(int32_t inst, int32_t redLow, int32_t yellowLow, int32_t yellowHigh, int32_t redHigh, int32_t audio = 1) {
    INST_LIMITS& l = G_instLimits[inst];
    l = INST_LIMITS{};
    l.MAX = 5000;
    l.RED_HIGH = redHigh;
    l.YELLOW_HIGH = yellowHigh;
    l.YELLOW_LOW = yellowLow;
    l.RED_LOW = redLow;
    l.MIN = 0;
    l.ENABLE = 1;
    l.AUDIO = audio;
}

class AlertsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        testsupport::MakeGpioPins(root_);
        MakeDir("sounds");
        for (const char* f : {"BEEP", "OILTEMP", "CHT", "VOLTS", "FUELTANK", "ANGLE"})
            testsupport::WriteFile(root_.Path(std::string("sounds/") + f + ".QSW"), "RIFF");
        for (int id = 0; id <= kSoundCount; ++id) G_sounds[id] = SOUND_FILE{};
        ExecQueueInit();
        memset(G_instValue, 0, sizeof G_instValue);
        memset(G_instLimits, 0, sizeof G_instLimits);
        G_AirData = AIR_DATA{};
        G_AoaState = AOA_STATE{};
        G_AoaCfg = AOA_CFG{};
        G_Vpx = VPX_STATE{};
        G_inputBits = 0;
        for (INPUT_CFG& in : G_inputs) in = INPUT_CFG{};
        G_engineRunCount = 10;
        Limits(OIL_TEMP, 500, 1000, 2300, 2450);
        Limits(CHT_1, 500, 1000, 4000, 4500);
        Limits(TANK_1, 20, 50, 5000, 5001);
        Limits(BATVOLTS, 110, 120, 150, 160);
        Limits(MANIFOLD, 0, 100, 300, 350);
        G_instValue[OIL_TEMP].value = 1800;
        G_instValue[CHT_1].value = 3000;
        G_instValue[TANK_1].value = 200;
        G_instValue[BATVOLTS].value = 130;
        G_instValue[MANIFOLD].value = 200;
    }
    void TearDown() override {
        runner_.Stop();
        unsetenv("COCKPIT_PORT_OFFSET");
        UiTest::TearDown();
    }
    void Init() { InitAlerts(); }
    // Passes of the periodic step for `seconds`.
    void Run(double seconds) {
        const int n = static_cast<int>(seconds * 2 + 0.5);
        for (int i = 0; i < n; ++i) {
            TickAdvanceManual(kPass);
            UpdateAlerts();
        }
    }
    std::string Log() const { return testsupport::LogText(root_); }
    std::string Gpio181() const { return testsupport::GpioText(root_, 181); }
    testsupport::FakeCommandRunner runner_;
};

TEST_F(AlertsTest, InitBeepsOnceAndClearsTheOutput) {
    Init();
    EXPECT_EQ(G_currentAlert, -1);
    EXPECT_EQ(Gpio181(), "0");
    EXPECT_EQ(G_alerts[OIL_TEMP].sound, 11);
    EXPECT_EQ(G_alerts[MANIFOLD].sound, 0);
    EXPECT_EQ(G_alerts[69].sound, 14);
    ASSERT_TRUE(runner_.WaitForLines(1, 5000));
    EXPECT_NE(runner_.Lines()[0].find("aplay -q /home/root/sounds/BEEP.QSW"), std::string::npos);
}

// The edge cases, each from a fresh start: what it sets, how long the step
// runs, and what must hold then.
TEST_F(AlertsTest, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        double seconds;
        int32_t slot;       // the slot looked at
        int32_t raised;     // its raised flag
        int32_t sounding;   // G_currentAlert
        const char* logged; // "" nothing required
    };
    const std::vector<Case> cases = {
        {"oil temperature 0.5 s", [] { G_instValue[OIL_TEMP].value = 2450; }, 1.0, OIL_TEMP, 0, -1, ""},
        {"oil temperature 1.5 s", [] { G_instValue[OIL_TEMP].value = 2450; }, 2.0, OIL_TEMP, 0, OIL_TEMP,
         "ALERT: OIL TEMP -- Playing OILTEMP, Vol:"},
        {"oil temperature in the yellow band", [] { G_instValue[OIL_TEMP].value = 2400; }, 5.0, OIL_TEMP, 0, -1, ""},
        {"tank 29.5 s", [] { G_instValue[TANK_1].value = 20; }, 30.0, TANK_1, 0, -1, ""},
        {"tank 31 s", [] { G_instValue[TANK_1].value = 20; }, 31.5, TANK_1, 0, TANK_1,
         "ALERT: TANK 1 -- Playing FUELLEV"},
        {"audio 2 at 14999 RPM",
         [] {
             G_instLimits[OIL_TEMP].AUDIO = 2;
             G_instValue[OIL_TEMP].value = 2450;
             G_instValue[RPM].value = 14999;
         },
         3.0, OIL_TEMP, 1, -1, ""},
        {"audio 2 at 15000 RPM",
         [] {
             G_instLimits[OIL_TEMP].AUDIO = 2;
             G_instValue[OIL_TEMP].value = 2450;
             G_instValue[RPM].value = 15000;
         },
         3.0, OIL_TEMP, 0, OIL_TEMP, "Playing OILTEMP"},
        {"slot 4 on line power", [] { G_instValue[BATVOLTS].value = 100; }, 3.0, BATVOLTS, 1, -1, ""},
        {"slot 4 in the low-battery countdown",
         [] {
             G_instValue[BATVOLTS].value = 100;
             G_powerState = POWER_BAT_LOW;
         },
         3.0, BATVOLTS, 0, BATVOLTS, "ALERT: BAT VOLTS -- Playing VOLTS"},
        {"slot 4, countdown, engine stopped",
         [] {
             G_instValue[BATVOLTS].value = 100;
             G_powerState = POWER_BAT_LOW;
             G_engineRunCount = 0;
         },
         3.0, BATVOLTS, 1, -1, ""},
        {"AOA gauge off",
         [] {
             Limits(WINGPRES, 0, 0, 0, 0);
             G_NVRam.aoaGaugeOn = 0;
             G_AoaState.aoaSegment = 25;
             G_AirData.wingPres = 100;
             G_AirData.validCount = 40;
             G_AoaCfg.AOA_AUDIO = 1;
         },
         3.0, 2, 0, -1, ""},
        {"AOA gauge on",
         [] {
             Limits(WINGPRES, 0, 0, 0, 0);
             G_NVRam.aoaGaugeOn = 1;
             G_AoaState.aoaSegment = 25;
             G_AirData.wingPres = 100;
             G_AirData.validCount = 40;
             G_AoaCfg.AOA_AUDIO = 1;
         },
         0.5, 2, 1, 2, "ALERT: AOA -- Playing ANGLE"},
        // The wing pressure of air data that are not valid (a refused
        // AIRDATA file on the measuring display) is no pressure.
        {"AOA gauge on, air data not valid",
         [] {
             Limits(WINGPRES, 0, 0, 0, 0);
             G_NVRam.aoaGaugeOn = 1;
             G_AoaState.aoaSegment = 25;
             G_AirData.wingPres = 100;
             G_AirData.validCount = 0;
             G_AoaCfg.AOA_AUDIO = 1;
         },
         3.0, 2, 0, -1, ""},
        // Mended: the override limits the wing pressure, not the angle.
        {"AOA high angle, wing pressure at the override",
         [] {
             Limits(WINGPRES, 0, 0, 0, 0);
             G_NVRam.aoaGaugeOn = 1;
             G_AoaState.aoaSegment = 31;
             G_AoaState.aoa = 200;
             G_AirData.wingPres = 40;
             G_AoaCfg.LANDING_OVERRIDE = 40;
             G_AirData.validCount = 40;
             G_AoaCfg.AOA_AUDIO = 1;
         },
         3.0, 2, 0, -1, ""},
        {"AOA high angle while a point is captured",
         [] {
             Limits(WINGPRES, 0, 0, 0, 0);
             G_NVRam.aoaGaugeOn = 1;
             G_AoaState.aoaSegment = 31;
             G_AoaState.aoaCapture = 2;
             G_AirData.wingPres = 100;
             G_AirData.validCount = 40;
             G_AoaCfg.AOA_AUDIO = 1;
         },
         3.0, 2, 0, -1, ""},
        {"no VP-X", [] { G_modules[MOD_VPX].hwMode = OFFLINE; }, 3.0, 100, 0, -1, ""},
        {"VP-X offline", [] { G_modules[MOD_VPX].hwMode = INTERNAL; }, 2.0, 100, 0, 100, "ALERT: VP-X VP-X -- Playing BEEP"},
        // Mended: a slot without a sound is raised but never becomes the sounding alert.
        {"manifold, no sound",
         [] { G_instValue[MANIFOLD].value = 400; },
         35.0, MANIFOLD, 1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.prepare();
        Init();
        const size_t logStart = Log().size();
        Run(c.seconds);
        EXPECT_EQ(G_currentAlert, c.sounding);
        if (c.sounding == -1) {
            EXPECT_EQ(G_alerts[c.slot].raised, c.raised);
        } else {
            EXPECT_EQ(G_alerts[c.slot].raised, 1);
            EXPECT_EQ(Gpio181(), "1");
            EXPECT_EQ(G_alerts[c.slot].played, 1);
        }
        if (c.logged[0] != '\0') {
            EXPECT_NE(Log().substr(logStart).find(c.logged), std::string::npos) << Log().substr(logStart);
        }
        TearDown();
    }
}

TEST_F(AlertsTest, YellowBandKeepsItAndTheNormalBandEndsIt) {
    Init();
    G_instValue[OIL_TEMP].value = 2500;
    Run(2.0);
    ASSERT_EQ(G_currentAlert, OIL_TEMP);
    G_instValue[OIL_TEMP].value = 2400;
    Run(5.0);
    EXPECT_EQ(G_currentAlert, OIL_TEMP);
    EXPECT_EQ(G_alerts[OIL_TEMP].raised, 1);
    G_instValue[OIL_TEMP].value = 2000;
    Run(0.5);
    EXPECT_EQ(G_currentAlert, -1);
    EXPECT_EQ(G_alerts[OIL_TEMP].raised, 0);
    EXPECT_EQ(G_alerts[OIL_TEMP].audio, 1);
    EXPECT_EQ(Gpio181(), "0");
    EXPECT_NE(Log().find("ALERT: OIL TEMP Cleared On Its Own @"), std::string::npos);
}

TEST_F(AlertsTest, RepeatsEvery30sAndAcknowledgedStaysSilent) {
    Init();
    G_instValue[OIL_TEMP].value = 2500;
    Run(2.0);
    ASSERT_EQ(G_currentAlert, OIL_TEMP);
    Run(30.5);
    EXPECT_EQ(G_alerts[OIL_TEMP].played, 2);
    const std::string log = Log();
    EXPECT_EQ(log.find("-- Playing OILTEMP"), log.rfind("-- Playing OILTEMP")) << "the start is logged once";

    AckAlert(2);
    EXPECT_EQ(G_currentAlert, -1);
    EXPECT_EQ(Gpio181(), "0");
    EXPECT_NE(Log().find("ALERT: OIL TEMP Acknowledged By User @"), std::string::npos);
    Run(60.0);
    EXPECT_EQ(G_currentAlert, -1) << "silent while its condition lasts";
    G_instValue[OIL_TEMP].value = 2000;
    Run(0.5);
    G_instValue[OIL_TEMP].value = 2500;
    Run(2.0);
    EXPECT_EQ(G_currentAlert, OIL_TEMP) << "back after the condition ended and came again";
}

TEST_F(AlertsTest, TwoAlertsSoundAtLeast2sApart) {
    Init();
    G_instValue[OIL_TEMP].value = 2500;
    G_instValue[CHT_1].value = 4600;
    Run(2.0);
    ASSERT_EQ(G_currentAlert, OIL_TEMP);
    const uint32_t first = G_alerts[OIL_TEMP].soundTick;
    Run(3.0);
    EXPECT_EQ(G_currentAlert, CHT_1);
    EXPECT_EQ(G_alerts[OIL_TEMP].raised, 1) << "the earlier one waits for its turn";
    EXPECT_GT(G_alerts[CHT_1].soundTick - first, 65536u);
    SetAlertLabel();
    EXPECT_EQ(Label(1), "CHT 1");
}

}  // namespace
