// Power supervision on the manual tick clock: supply readings fed through the
// analog channels as the I/O processor link delivers them, the monitor called
// every 0.2 s as the system task does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/gpio.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "panel/iop.h"
#include "panel/power_supervisor.h"
#include "platform/counter.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "tests/support/link_datagram.h"
#include "tests/support/test_support.h"
#include "ui/alerts.h"

using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

constexpr uint32_t kMonitorTicks = 6554;  // 0.2 s
constexpr int32_t kLineRaw = 2800;        // 14.0 V on the supply channels

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class PowerTest : public ::testing::Test {
protected:
    TempRoot root;

    void SetUp() override {
        TickUseManualClock(1000000);
        InitSysLog();
        InitAnalogChannels();
        testsupport::MakeGpioPins(root);
        memset(G_gpioValues, 255, sizeof G_gpioValues);
        memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        memset(G_instValue, 0, sizeof G_instValue);
        memset(G_instLimits, 0, sizeof G_instLimits);
        G_instLimits[BATVOLTS].YELLOW_LOW = 120;
        G_instLimits[BATVOLTS].RED_LOW = 110;
        G_AirData = AIR_DATA{};
        G_engDataFresh = 0;
        G_powerState = POWER_LINE;
        G_powerMsgOn = 0;
        G_batteryLevel = 0;
        G_currentAlert = -1;
        G_upTime = 0;  // readings taken at once, as at start
        ResetPowerMonitor();
    }
    void TearDown() override { PlatformUseManualCounter(false); }

    // One monitor period: the link's readings (unless dead), a sample of each
    // voltage, the monitor.
    void Period(bool link, int32_t supplyRaw, int32_t batTenths) {
        TickAdvanceManual(kMonitorTicks);
        if (link) {
            FilterAnalogChannel(VOLTS, supplyRaw);
            FilterAnalogChannel(BACKVOLTS, supplyRaw);
            FilterAnalogChannel(BATVOLTS, batTenths * 20);
            SampleVoltage(BATVOLTS);
            SampleVoltage(VOLTS);
            SampleVoltage(BACKVOLTS);
        }
        BatteryMonitor();
    }
    // Periods for about `seconds`, each with the same readings.
    void Run(double seconds, bool link, int32_t supplyRaw, int32_t batTenths = 130) {
        const int n = static_cast<int>(seconds * kTicksPerSecond / kMonitorTicks + 0.5);
        for (int i = 0; i < n; ++i) Period(link, supplyRaw, batTenths);
    }
    // Past the start hold on line power.
    void Started() { Run(2.0, true, kLineRaw); }
    std::string Log() { return ReadFile(root.Path("logs/SYSLOG.QLS")); }
};

TEST_F(PowerTest, FirstEightCallsHoldLinePower) {
    for (int call = 1; call <= 8; ++call) {
        Period(true, 0, 130);
        EXPECT_EQ(G_powerState, POWER_LINE) << call;
    }
    Run(2.2, true, 0);
    EXPECT_EQ(G_powerState, POWER_BAT_WAITING) << "on battery 2 s after the hold";
}

TEST_F(PowerTest, BatteryEpisodes) {
    struct Case {
        const char* name;
        double seconds;  // on battery
        int32_t rpm;     // tenths of RPM, with current engine data
        int32_t volts;   // BATVOLTS, tenths
        bool key;        // a key pressed 10 s in (the decoder's move to 3)
        int32_t state;
        const char* logged;     // "" none expected
        const char* notLogged;  // "" nothing forbidden
    };
    const std::vector<Case> cases = {
        // Calls every 0.2 s: a 1.9 s loss is seen by nine calls.
        {"1.9 s loss", 1.8, 0, 130, false, POWER_LINE, "", "ON BAT PWR"},
        {"ground, 2 s", 2.2, 0, 130, false, POWER_BAT_WAITING, "ON BAT PWR 13.0V @", "SHUTDOWN"},
        {"ground, 29.6 s", 29.6, 0, 130, false, POWER_BAT_WAITING, "ON BAT PWR", "SHUTDOWN"},
        {"ground, 30.2 s", 30.2, 0, 130, false, POWER_SHUTDOWN, "BAT NO AUTH SHUTDOWN 13.0V @", ""},
        {"ground, key", 40.0, 0, 130, true, POWER_BAT_AUTH, "BAT OP USER AUTH 13.0V @", "SHUTDOWN"},
        {"400 RPM", 2.6, 4000, 130, false, POWER_BAT_AUTH, "ON BAT PWR 13.0V", "SHUTDOWN"},
        {"6.8 V", 10.0, 4000, 68, false, POWER_BAT_AUTH, "ON BAT PWR 6.8V", ""},
        {"6.7 V", 10.0, 4000, 67, false, POWER_BAT_LOW, "ON BAT PWR 6.7V", "SHUTDOWN"},
        {"6.7 V, 33 s", 33.0, 4000, 67, false, POWER_SHUTDOWN, "BAT LOW BAT SHUTDOWN 6.7V", ""},
        {"0 V (no reading)", 10.0, 4000, 0, false, POWER_BAT_AUTH, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Started();
        const size_t logStart = Log().size();
        G_engDataFresh = c.rpm > 0 ? 40 : 0;
        G_instValue[RPM].value = c.rpm;
        const int n = static_cast<int>(c.seconds * kTicksPerSecond / kMonitorTicks + 0.5);
        for (int i = 0; i < n && G_powerState != POWER_SHUTDOWN; ++i) {
            if (c.key && i == 50 && G_powerState == POWER_BAT_WAITING) G_powerState = POWER_BAT_AUTH;
            Period(true, 0, c.volts);
        }
        EXPECT_EQ(G_powerState, c.state);
        const std::string log = Log().substr(logStart);
        if (c.logged[0] != '\0') {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        if (c.notLogged[0] != '\0') {
            EXPECT_EQ(log.find(c.notLogged), std::string::npos) << log;
        }
        if (c.seconds < 2.0) {
            EXPECT_EQ(G_powerMsgOn, 0);
            Run(1.0, true, kLineRaw);
            EXPECT_EQ(Log().substr(logStart), "") << "a short loss leaves no line at all";
        }
        TearDown();
    }
}

TEST_F(PowerTest, CountdownStartsAt28AndTurnsTheBarRed) {
    Started();
    Run(2.2, true, 0);
    ASSERT_EQ(G_powerState, POWER_BAT_WAITING);
    Period(true, 0, 130);
    EXPECT_STREQ(G_powerMsg, "WARNING POWERING DOWN IN 28 SEC, PRESS ANY KEY TO CONTINUE  ");
    EXPECT_EQ(G_powerMsgOn, 1);
    EXPECT_EQ(G_softkeyBarColor, 2);
    Run(1.0, true, kLineRaw);
    EXPECT_EQ(G_powerState, POWER_LINE);
    EXPECT_EQ(G_powerMsgOn, 0);
    EXPECT_EQ(G_softkeyBarColor, 0);
    EXPECT_NE(Log().find("Resuming line power at"), std::string::npos);
}

TEST_F(PowerTest, AuthorisedBatteryLogsEveryMinute) {
    Started();
    G_engDataFresh = 40;
    G_instValue[RPM].value = 4000;
    Run(2.2, true, 0);
    const size_t start = Log().size();
    Run(121.0, true, 0);
    EXPECT_EQ(G_powerState, POWER_BAT_AUTH);
    EXPECT_EQ(G_powerMsgOn, 0);
    EXPECT_EQ(CountOf(Log().substr(start), "ON BAT PWR 13.0V"), 2);
}

TEST_F(PowerTest, BatteryIconBars) {
    struct Case {
        int32_t volts, bars;
    };
    for (Case c : {Case{131, 4}, Case{130, 3}, Case{121, 3}, Case{120, 2}, Case{111, 2}, Case{110, 1}, Case{100, 1}}) {
        SetUp();
        Started();
        G_engDataFresh = 40;
        G_instValue[RPM].value = 4000;
        Run(0.4, true, 0, c.volts);
        EXPECT_EQ(G_batteryLevel, c.bars) << c.volts;
        Run(0.4, true, kLineRaw);
        EXPECT_EQ(G_batteryLevel, 0) << "hidden on line power";
        TearDown();
    }
}

// Mended: with no I/O processor data the channels read 0 and would count as
// battery; the pilot's key would come over the same dead link.
TEST_F(PowerTest, NoReadingsMeansNoBatteryDecision) {
    Run(40.0, false, 0);
    EXPECT_EQ(G_powerState, POWER_LINE);
    EXPECT_EQ(CountOf(Log(), "POWER: no supply readings"), 1);

    Started();
    EXPECT_EQ(CountOf(Log(), "POWER: supply readings back"), 1);
    Run(2.2, true, 0);
    ASSERT_EQ(G_powerState, POWER_BAT_WAITING);
    Run(40.0, false, 0);  // the link dies during the countdown
    EXPECT_EQ(G_powerState, POWER_BAT_WAITING) << "no shutdown without data";
    EXPECT_EQ(CountOf(Log(), "POWER: no supply readings"), 2);
    Run(10.0, true, 0);
    EXPECT_EQ(G_powerState, POWER_BAT_WAITING) << "the countdown starts again with the data";
}

TEST_F(PowerTest, FanFollowsLinePower) {
    Started();
    EXPECT_EQ(CountOf(Log(), "FAN ON @"), 1);
    Run(3.0, true, 0);
    EXPECT_EQ(CountOf(Log(), "FAN OFF @"), 1);
}

// The AHRS power line is asked for on every call while it is not high; the
// line goes to the log once per change, not on every call.
TEST_F(PowerTest, AhrsPowerLineIsLoggedOncePerChange) {
    const std::string line = "INFO: Enable AHRS Power\n";
    G_AhrsStatus.powerOff = 0;
    Started();
    Run(2.0, true, kLineRaw);
    EXPECT_EQ(CountOf(Log(), line), 1);
    EXPECT_EQ(testsupport::GpioText(root, 180), "1");

    // Low again, and no GPIO file to raise it (a root without the board's
    // files): one line for 10 s of calls.
    ASSERT_EQ(SetGpio(180, 0), 1);
    testsupport::RemoveTree(root.Path("/sys/class/gpio"));
    Run(10.0, true, kLineRaw);
    EXPECT_EQ(CountOf(Log(), line), 2);
    // On battery the same.
    Run(1.0, true, 0);
    EXPECT_EQ(CountOf(Log(), line), 2);

    // The file back: raised without a new line; low once more: a new line.
    testsupport::MakeGpioPins(root);
    Run(1.0, true, kLineRaw);
    EXPECT_EQ(testsupport::GpioText(root, 180), "1");
    EXPECT_EQ(CountOf(Log(), line), 2);
    ASSERT_EQ(SetGpio(180, 0), 1);
    Run(1.0, true, kLineRaw);
    EXPECT_EQ(CountOf(Log(), line), 3);
    // Switched off on purpose: not asked for.
    ASSERT_EQ(SetGpio(180, 0), 1);
    G_AhrsStatus.powerOff = 1;
    Run(1.0, true, kLineRaw);
    EXPECT_EQ(CountOf(Log(), line), 3);
    G_AhrsStatus.powerOff = 0;
}

// ---- GPIO and backlight ----

TEST_F(PowerTest, GpioWrites) {
    EXPECT_EQ(SetGpio(181, 1), 1);
    EXPECT_EQ(testsupport::GpioText(root, 181), "1");
    EXPECT_EQ(G_gpioValues[181], 1);
    EXPECT_EQ(SetGpio(57, 1), 0);
    EXPECT_FALSE(testsupport::Exists(root.Path("/sys/class/gpio/gpio57/value")));
    EXPECT_EQ(G_gpioValues[57], 255);

    // A pin without its file: 181 tries once, the board's outputs twice; the
    // cache keeps the last good value.
    testsupport::RemoveTree(root.Path("/sys/class/gpio"));
    const uint32_t before = G_files[kSlotWrite].errCount;
    EXPECT_EQ(SetGpio(181, 0), 0);
    const uint32_t once = G_files[kSlotWrite].errCount - before;
    EXPECT_GT(once, 0u);
    EXPECT_EQ(SetGpio(180, 1), 0);
    EXPECT_EQ(G_files[kSlotWrite].errCount - before - once, 2 * once);
    EXPECT_EQ(G_gpioValues[181], 1);
    EXPECT_EQ(G_gpioValues[180], 255);
}

TEST_F(PowerTest, BacklightClampsAndWritesOnlyOnChange) {
    const std::string path = root.Path(kBacklightPath);
    PlatformMakeDirs("/sys/devices/omapdss/display0/panel");
    ASSERT_TRUE(testsupport::WriteFile(path, ""));
    G_NVRam.ccflBacklight = 0;
    G_NVRam.dimLevel = 700;
    InitBacklight();
    EXPECT_EQ(ReadFile(path), "500");
    EXPECT_EQ(testsupport::GpioText(root, 91), "0");

    for (auto [level, text] : {std::pair{1200, "1000"}, std::pair{-5, "0"}}) {
        testsupport::WriteFile(path, "");
        SetBacklight(level);
        EXPECT_EQ(ReadFile(path), text) << level;
    }

    testsupport::WriteFile(path, "");
    UpdateBacklight();
    EXPECT_EQ(ReadFile(path), "400") << "500 replaced at the first update";
    testsupport::WriteFile(path, "");
    UpdateBacklight();
    UpdateBacklight();
    EXPECT_EQ(ReadFile(path), "") << "no change, no write";
    G_NVRam.dimLevel = 300;
    UpdateBacklight();
    EXPECT_EQ(ReadFile(path), "63");

    // CCFL panels: the table and the lamp line.
    testsupport::WriteFile(path, "");
    G_NVRam.ccflBacklight = 1;
    G_NVRam.dimLevel = 0;
    UpdateBacklight();
    EXPECT_EQ(ReadFile(path), "0");
    EXPECT_EQ(testsupport::GpioText(root, 90), "0");
    FileClose(kSlotBacklight);
}

// ---- heartbeat ----

// The file holds the latest letter only: a letter of an earlier run is gone at
// the open, each letter replaces the last, and "i"/"x" wait 0.25 s.
TEST_F(PowerTest, HeartbeatHoldsTheLatestLetterOnly) {
    const std::string path = root.Path(kHeartbeatPath);
    ASSERT_TRUE(testsupport::WriteFile(path, "ixxxxs"));
    OpenHeartbeat();
    ASSERT_GE(G_heartbeatFd, 0);
    EXPECT_EQ(ReadFile(path), "");
    TickAdvanceManual(8193);
    SendHeartbeat(0);
    EXPECT_EQ(ReadFile(path), "i");
    TickAdvanceManual(8192);
    SendHeartbeat(1);
    EXPECT_EQ(ReadFile(path), "i") << "within 0.25 s of the last i";
    TickAdvanceManual(1);
    SendHeartbeat(1);
    EXPECT_EQ(ReadFile(path), "x");
    SendHeartbeat(2);
    EXPECT_EQ(ReadFile(path), "c") << "c at once";
    SendHeartbeat(3);
    EXPECT_EQ(ReadFile(path), "s");
    SendHeartbeat(4);
    EXPECT_EQ(ReadFile(path), "s");
    FileClose(kSlotHeartbeat);
    G_heartbeatFd = -1;
}

// ---- the power-down ----

void LogPlatformLine(const char* line) { SysLog("%s", line); }

TEST_F(PowerTest, ShutdownWithHeartbeatWritesSAndRaisesGpio161) {
    OpenHeartbeat();
    ASSERT_GE(G_heartbeatFd, 0);
    EXPECT_EXIT(SystemShutdown(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(root.Path(kHeartbeatPath)), "s");
    EXPECT_EQ(testsupport::GpioText(root, 161), "1");
    EXPECT_TRUE(testsupport::Exists(root.Path("qxsnvram1")) || testsupport::Exists(root.Path("qxsnvram2")));
    EXPECT_NE(Log().find("**** SYSTEM SHUTDOWN"), std::string::npos);
    FileClose(kSlotHeartbeat);
    G_heartbeatFd = -1;
}

// Mended: without a heartbeat file the board restarts; a PC is never rebooted.
TEST_F(PowerTest, ShutdownWithoutHeartbeatSkipsTheRebootOnAPc) {
    G_heartbeatFd = -1;
    PlatformSetLogHook(LogPlatformLine);
    EXPECT_EXIT(SystemShutdown(), ::testing::ExitedWithCode(0), "");
    PlatformSetLogHook(nullptr);
    EXPECT_NE(Log().find("PLATFORM: reboot skipped on a PC"), std::string::npos);
    EXPECT_EQ(testsupport::GpioText(root, 161), "1");
}

// A setting that arrives on the display link changes the record at once and
// reaches the files at most once a second; the power-down writes one still
// waiting. The datagrams come over loopback through the dispatcher; their
// handler sets the G-meter maximum and asks for the write as the link's
// settings events do.
void TakeGMeterMax(const uint8_t* datagram, int32_t) {
    int32_t value;
    memcpy(&value, datagram + kNetHeaderSize, sizeof value);
    G_NVRam.gMeterMax = value;
    WriteNVRam(1);
}

TEST_F(PowerTest, ALinkSettingWaitingForItsWriteIsKeptByThePowerDown) {
    ASSERT_GT(testsupport::UsePortOffset(), 0) << "no free port offset";
    WriteNVRam(1);
    NetSetRxHandler(MOD_SYSTEM, TakeGMeterMax);
    G_netAddr.ownUnit = 175;
    G_netAddr.srcUnit = 176;
    NetSetAddress();
    ASSERT_EQ(NetOpenModuleSocket(MOD_SYSTEM), 1);
    uint32_t seq = 0;
    auto deliver = [&](int32_t value) {
        std::string event(64, '\0');
        memcpy(event.data(), &value, sizeof value);
        const uint32_t before = G_netStats.accepted;
        return linkdatagram::Send(MOD_SYSTEM, linkdatagram::Datagram(kNetItemEvent, event, ++seq), "127.0.0.177") &&
               linkdatagram::DispatchUntilAccepted(before, 1, 20000);
    };
    auto newest = [&] {
        NVRAM_RECORD a{}, b{};
        const std::string x = ReadFile(root.Path("qxsnvram1")), y = ReadFile(root.Path("qxsnvram2"));
        memcpy(&a, x.data(), std::min(x.size(), sizeof a));
        memcpy(&b, y.data(), std::min(y.size(), sizeof b));
        const int32_t ga = a.gMeterMax, gb = b.gMeterMax;  // packed fields
        return a.writeCount > b.writeCount ? ga : gb;
    };
    // The first after a quiet second is written at once, the next waits.
    ASSERT_TRUE(deliver(555));
    EXPECT_EQ(newest(), 555);
    ASSERT_TRUE(deliver(777));
    EXPECT_EQ(+G_NVRam.gMeterMax, 777);
    EXPECT_EQ(NVRamLinkWritePending(), 1);
    EXPECT_EQ(newest(), 555);
    EXPECT_EXIT(SystemShutdown(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(newest(), 777);
    FileClose(G_modules[MOD_SYSTEM].sockSlot);
    NetSetRxHandler(MOD_SYSTEM, nullptr);
}

}  // namespace
