#include "panel/power_supervisor.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/clock.h"
#include "core/files.h"
#include "core/gpio.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "records/engine_values.h"
#include "grl2/backend.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "panel/discrete.h"
#include "panel/iop.h"
#include "platform/host.h"
#include "records/ahrs.h"
#include "records/airdata.h"
#include "records/setup_mode.h"
#include "ui/alerts.h"
#include "ui/knobs.h"
#include "ui/softkeys.h"

int (*G_shutdownCleanup)() = nullptr;

namespace {

constexpr uint32_t kTicks2s = 65536;
constexpr uint32_t kTicks30s = 983040;
constexpr uint32_t kTicks60s = 1966080;
constexpr uint32_t kTicks5min = 9830400;
constexpr int32_t kLinePowerLevel = 1499;  // filtered channel 5 or 7 above it
constexpr int32_t kFlyingAirspeed = 249;   // tenths of a knot
constexpr int32_t kFlyingRpm = 4000;       // tenths of a revolution per minute
constexpr int32_t kLowBattery = 67;        // tenths of a volt

struct POWER_MONITOR {
    int32_t calls = 1;
    uint32_t stateTick = 0;     // last line-power sample or start of the state
    uint32_t activityTick = 0;  // last sign of flight
    uint32_t batLogTick = 0;    // last "ON BAT PWR" line
    int32_t prevState = 0;
    int32_t fanOn = 0;
    int32_t stale = 0;          // 1 while channels 5 and 7 get no readings
    int32_t sampleStep = 0;
    int32_t ahrsPowerAsked = 0;  // 1 once "Enable AHRS Power" is logged, until GPIO 180 reads 1
};
POWER_MONITOR g_mon;

// A channel's reading is current when it came within the last 2 s.
bool ChannelCurrent(int32_t channel, uint32_t now) {
    const uint32_t t = G_analogChannels[channel].lastTick;
    return t != 0 && now - t <= kPowerDataStaleTicks;
}

void LogVolts(const char* what, int32_t v) {
    SysLog("%s %d.%0dV @%s\n", what, v / 10, v % 10, GetTimeString(4));
}

bool EngineOrAirCurrent() { return G_engDataFresh > 0 || G_AirData.validCount > 0; }

// Asked on every monitor call while the line is not high; a line that cannot
// be written (no GPIO file) is logged once, not five times a second, and again
// only after it was high or the AHRS was switched off in between.
void EnableAhrsPower() {
    if (GetGpioValue(180) == 1 || G_AhrsStatus.powerOff != 0) {
        g_mon.ahrsPowerAsked = 0;
        return;
    }
    if (g_mon.ahrsPowerAsked == 0) SysLog("INFO: Enable AHRS Power\n");
    g_mon.ahrsPowerAsked = 1;
    SetGpio(180, 1);
}

// The VOLTS alert: ended as cleared on its own when it sounds, else re-armed.
void ReleaseVoltsAlert() {
    if (G_currentAlert == VOLTS) {
        AckAlert(1);
        return;
    }
    ALERT& a = G_alerts[VOLTS];
    a.raised = 0;
    a.onsetTick = 0;
    a.audio = G_instLimits[VOLTS].AUDIO;
}

}  // namespace

void SaveFieldAltitude() {
    if (!AirDataValid()) {
        // No altitude to trust: the next start keeps its baro setting.
        SysLog("BARO: No Air Data, Field not saved, Baro=%d\n", G_NVRam.baro);
        return;
    }
    if (G_AirData.ias > kFlyingAirspeed || G_NVRam.savedAltitude != 32767) {
        SysLog("BARO: Retaining Field: Alt=%d, Baro=%d\n", G_NVRam.savedAltitude, G_NVRam.baro);
        return;
    }
    G_NVRam.savedAltitude = static_cast<int16_t>(G_AirData.altitude);
    SysLog("BARO: Saving Field: StdAlt=%d FieldAlt=%d, Baro=%d\n", G_AirData.pressAlt, G_AirData.altitude,
           G_AirData.baro);
}

namespace {

uint32_t SecondsSince(uint32_t now, uint32_t then) { return (now - then) / kTicksPerSecond; }

void BatteryStep(uint32_t now, int32_t v) {
    switch (G_powerState) {
        case POWER_LINE:
            if (now - g_mon.stateTick > kTicks2s) {
                const bool flying = (G_AirData.validCount > 0 && G_instValue[AIRSPEED].value > kFlyingAirspeed) ||
                                    (G_engDataFresh > 0 && G_instValue[RPM].value >= kFlyingRpm);
                G_powerState = flying ? POWER_BAT_AUTH : POWER_BAT_WAITING;
                g_mon.batLogTick = now;
                LogVolts("ON BAT PWR", v);
            } else {
                G_powerMsgOn = 0;
            }
            break;
        case POWER_BAT_WAITING:
            if (now - g_mon.stateTick > kTicks30s) {
                G_powerState = POWER_SHUTDOWN;
                LogVolts("BAT NO AUTH SHUTDOWN", v);
            }
            G_powerMsgOn = 1;
            G_softkeyBarColor = 2;
            snprintf(G_powerMsg, sizeof G_powerMsg, "WARNING POWERING DOWN IN %lu SEC, PRESS ANY KEY TO CONTINUE  ",
                     static_cast<unsigned long>(30 - SecondsSince(now, g_mon.stateTick)));
            G_softkeyRefresh = 1;
            g_mon.activityTick = now;
            break;
        case POWER_SHUTDOWN:
            SaveFieldAltitude();
            BlockingDelay(2458);
            SystemShutdown();
        case POWER_BAT_AUTH:
            if (g_mon.prevState != POWER_BAT_AUTH) {
                LogVolts("BAT OP USER AUTH", v);
                G_powerMsgOn = 0;
                G_softkeyBarColor = 0;
                g_mon.stateTick = now;
                g_mon.activityTick = now;
                G_softkeyRefresh = 1;
                ReleaseVoltsAlert();
            }
            if (EngineOrAirCurrent() && (G_instValue[RPM].value >= kFlyingRpm || AirDataIas() > kFlyingAirspeed)) {
                g_mon.activityTick = now;
            } else if (now - g_mon.activityTick > kTicks5min) {
                G_powerState = POWER_BAT_WAITING;
                g_mon.stateTick = now;
            }
            if (v <= kLowBattery && v != 0) {
                G_powerState = POWER_BAT_LOW;
                g_mon.stateTick = now;
            }
            if (now - g_mon.batLogTick > kTicks60s) {
                g_mon.batLogTick = now;
                LogVolts("ON BAT PWR", v);
            }
            break;
        case POWER_BAT_LOW:
            if (now - g_mon.stateTick > kTicks30s) {
                LogVolts("BAT LOW BAT SHUTDOWN", v);
                G_powerState = POWER_SHUTDOWN;
            }
            G_powerMsgOn = 1;
            G_softkeyBarColor = 2;
            snprintf(G_powerMsg, sizeof G_powerMsg, "WARNING!  LOW BATTERY, POWERING DOWN IN %lu SECONDS.",
                     static_cast<unsigned long>(30 - SecondsSince(now, g_mon.stateTick)));
            G_softkeyRefresh = 1;
            break;
        default:
            break;
    }
}

void UpdateBatteryIcon(int32_t v) {
    const int32_t yl = G_instLimits[BATVOLTS].YELLOW_LOW, rl = G_instLimits[BATVOLTS].RED_LOW;
    int32_t level = 1;
    if (v > 2 * yl - rl) level = 4;
    else if (v > yl) level = 3;
    else if (v > rl) level = 2;
    if (level != G_batteryLevel) {
        G_batteryLevel = level;
        G_softkeyRefresh = 1;
    }
}

void OnLinePower(uint32_t now) {
    EnableAhrsPower();
    if (G_batteryLevel != 0) {
        G_batteryLevel = 0;
        G_softkeyRefresh = 1;
    }
    g_mon.stateTick = now;
    if (G_powerState != POWER_LINE)
        SysLog("Resuming line power at %02d:%02d:%02d \n", G_dateTime.hour, G_dateTime.minute, G_dateTime.second);
    G_powerState = POWER_LINE;
    if (G_powerMsgOn == 1) {
        G_powerMsgOn = 0;
        G_softkeyBarColor = 0;
        G_softkeyRefresh = 1;
    }
}

// The fan runs while the power state is line power (a short loss, below the
// 2 s of the battery decision, leaves it running).
void UpdateFan() {
    const bool run = G_powerState == POWER_LINE && !(G_enterCal != 0 && G_calPage != kCalPageAutoCal);
    if (run == (g_mon.fanOn != 0)) return;
    g_mon.fanOn = run ? 1 : 0;
    G_inputState = static_cast<uint8_t>(run ? (G_inputState | 1) : (G_inputState & ~1));
    FileWrite(kSlotDiscretes, &G_inputState, 1);
    SysLog(run ? "FAN ON @%s\n" : "FAN OFF @%s\n", GetTimeString(4));
}

}  // namespace

void SampleVoltage(int32_t inst) {
    if (inst != BATVOLTS && inst != VOLTS && inst != BACKVOLTS) return;
    const int32_t raw = GetAnalogValue(inst);
    SelectCalSegment(inst, raw, 1);
    INST_GAUGE& g = G_instGauge[inst];
    // A supply channel without a curve of its own (fewer than two points, or
    // only the identity pieces of an empty curve) reads 1/20 of a volt per
    // count, so that 2800 is 14.0 V.
    const INST_CAL& cal = G_instCal[inst];
    if (cal.NUM_CAL_PTS < 2 || cal.points[0].AD_VALUE == cal.points[1].AD_VALUE) {
        g.slope = 0.05f;
        g.offset = 0.0f;
    }
    const double value = G_instLimits[inst].SHIFT_ADJ + 0.5 + raw * static_cast<double>(g.slope) + g.offset;
    G_instValue[inst].value = static_cast<int32_t>(value);
    const ANALOG_CHANNEL& c = G_analogChannels[inst];
    G_instValue[inst].sensorValid = raw >= c.lowLimit && raw <= c.highLimit ? 1 : 0;
}

void SampleVoltages() {
    switch (g_mon.sampleStep) {
        case 0: SampleVoltage(VOLTS); break;
        case 2: SampleVoltage(BACKVOLTS); break;
        case 5: SampleVoltage(BATVOLTS); break;
        default: break;
    }
    g_mon.sampleStep = (g_mon.sampleStep + 1) & 7;
}

void PrimeVoltages() {
    for (int pass = 0; pass < 40; ++pass) {
        SampleVoltage(BATVOLTS);
        SampleVoltage(VOLTS);
        SampleVoltage(BACKVOLTS);
    }
}

void ResetPowerMonitor() { g_mon = POWER_MONITOR{}; }

void BatteryMonitor() {
    const uint32_t now = GetNowTicks();
    if (++g_mon.calls <= 9) {
        G_powerState = POWER_LINE;
        g_mon.stateTick = now;
        g_mon.activityTick = now;
        return;
    }
    // Without readings of the supply channels (no I/O processor, or its link
    // dead) the channels hold old values or 0: no battery decision is made and
    // no countdown runs, since the key that would authorise battery operation
    // comes over the same link.
    const bool current = ChannelCurrent(VOLTS, now) || ChannelCurrent(BACKVOLTS, now);
    if (!current) {
        if (!g_mon.stale) SysLog("POWER: no supply readings, battery supervision held @%s\n", GetTimeString(4));
        g_mon.stale = 1;
        g_mon.stateTick = now;
        g_mon.activityTick = now;
        g_mon.prevState = G_powerState;
        UpdateBacklight();
        return;
    }
    if (g_mon.stale) SysLog("POWER: supply readings back @%s\n", GetTimeString(4));
    g_mon.stale = 0;

    const bool linePower = GetAnalogValue(VOLTS) > kLinePowerLevel || GetAnalogValue(BACKVOLTS) > kLinePowerLevel;
    if (!linePower) {
        const int32_t v = G_instValue[BATVOLTS].value;
        BatteryStep(now, v);
        g_mon.prevState = G_powerState;
        UpdateBatteryIcon(v);
        if (v > 68) EnableAhrsPower();
    } else {
        OnLinePower(now);
        g_mon.prevState = G_powerState;
    }
    UpdateBacklight();
    UpdateFan();
}

void SystemShutdown() {
    SetKnobFunction(&G_knobRight, G_knobRight.function);
    SetKnobFunction(&G_knobLeft, G_knobLeft.function);
    WriteNVRam(1);
    SysLog("**** SYSTEM SHUTDOWN %02d-%02d-%02d at %02d:%02d:%02d (ZULU) ****\n", G_dateTime.month, G_dateTime.day,
           G_dateTime.year, G_dateTime.hour, G_dateTime.minute, G_dateTime.second);
    SysLog("======================================================\n\n");
    GRL2_Close();
    if (G_shutdownCleanup != nullptr) G_shutdownCleanup();
    sync();
    sync();
    sync();
    if (G_heartbeatFd >= 0) SendHeartbeat(3);
    else PlatformReboot();  // the board restarts; a PC logs and skips it
    for (int s = 0; s < 5; ++s) BlockingDelay(kTicksPerSecond);
    SetGpio(161, 1);
    exit(0);
}
