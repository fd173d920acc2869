// Power state, heartbeat and backlight: the records the power supervisor
// (panel/power_supervisor.h) writes and the softkey bar and the key decoder read, the
// heartbeat file to the outside power supervisor, and the display backlight.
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

// Shown by the softkey bar: the warning that replaces the labels during a
// battery countdown, the bar's background colour, the battery icon.
constexpr int kPowerMsgSize = 128;
extern int32_t G_powerMsgOn;           // 1 while G_powerMsg replaces the labels
extern char G_powerMsg[kPowerMsgSize];
extern uint16_t G_softkeyBarColor;     // palette index: 2 during a countdown, else 0
extern int32_t G_batteryLevel;         // battery icon: 0 hidden, 1..4 bars

// Backlight. FILE slot 40 holds the panel's backlight file; levels 0..1000.
constexpr const char* kBacklightPath = "/sys/devices/omapdss/display0/panel/backlight_level";
// Dim level (0..1000) on battery; dimLevel of the settings record on line power.
extern int32_t G_dimOnBattery;
// The dim level of the last backlight write and the first-write request.
struct DIM_LAST {
    int32_t level;     // the dim level last written (initial 500)
    int32_t request;   // 1: the next UpdateBacklight writes whatever the level
};
extern DIM_LAST G_dimLast;
// Backlight value by dim level / 100, LED and CCFL panels.
extern const int16_t kBacklightLed[11];
extern const int16_t kBacklightCcfl[11];
// Opens the backlight file, writes 500 and sets the panel line (GPIO 91); asks
// the next UpdateBacklight to write the table value.
void InitBacklight();
// Writes the backlight value of the dim level in use when the dim level
// changed or a first write is requested (every 0.2 s by the power monitor).
void UpdateBacklight();
// Writes a level, clamped to 0..1000, to the backlight file.
void SetBacklight(int32_t level);
// The dim level in use: dimLevel on line power, G_dimOnBattery otherwise; the
// chosen word through `which` when given.
int32_t GetDimLevel(int32_t** which = nullptr);
// Line power, no warning, no icon, the battery dim level at its start, the
// backlight's first write asked for (tests).
void ResetPowerState();
