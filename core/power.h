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
