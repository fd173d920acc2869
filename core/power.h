// Power supervision: line power, battery operation and the orderly power-down.
#pragma once
#include <cstdint>

enum : int32_t {
    POWER_LINE = 0,          // line power
    POWER_BAT_WAITING = 1,   // on battery, waiting for the pilot (countdown)
    POWER_SHUTDOWN = 2,      // shutting down
    POWER_BAT_AUTH = 3,      // on battery, authorised
    POWER_BAT_LOW = 4,       // low battery (countdown)
};
extern int32_t G_powerState;

// Heartbeat to an outside power supervisor: FILE slot 41, -1 when none runs.
extern int32_t G_heartbeatFd;
constexpr const char* kHeartbeatPath = "/home/root/heartbeat";
// Opens the heartbeat file (only when the program was given an argument).
void OpenHeartbeat();
// Letter index 0 "i" (start-up screen), 1 "x" (flying), 2 "c" (orderly exit),
// 3 "s" (power-down); 0 and 1 at most every 8192 ticks.
void SendHeartbeat(int32_t index);

// Voltages and the battery.
void PrimeVoltages();
void SampleVoltages();
void BatteryMonitor();
// The backlight from the dim level.
void InitBacklight();

// Shown by the softkey bar: the warning that replaces the labels during a
// battery countdown, the bar's background colour, the battery icon.
constexpr int kPowerMsgSize = 128;
extern int32_t G_powerMsgOn;           // 1 while G_powerMsg replaces the labels
extern char G_powerMsg[kPowerMsgSize];
extern uint16_t G_softkeyBarColor;     // palette index: 2 during a countdown, else 0
extern int32_t G_batteryLevel;         // battery icon: 0 hidden, 1..4 bars
// Dim level (0..1000) on battery; dimLevel of the settings record on line power.
extern int32_t G_dimOnBattery;
// The dim level in use: dimLevel on line power, G_dimOnBattery otherwise.
int32_t GetDimLevel();
// The battery icon of the softkey bar (every frame).
void DrawPowerIcon();
// Line power, no warning, no icon, the battery dim level at its start (tests).
void ResetPowerState();
