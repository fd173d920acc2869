// What the rest of the program uses of the autopilot.
#pragma once
#include <cstdint>

// Writes the autopilot defaults (modes, speed limits, gains) into the settings record.
void ApSetDefaults();


// The autopilot run-time record: the fields the core touches.
struct AUTOPILOT_STATE {
    uint8_t present;      // 1 when the attitude module is installed
    int32_t engaged;      // autopilot link: 0 disengaged, 1 and 2 engaged
    int32_t vertState;    // internal vertical state (kApVertStateAltHold: altitude hold)
    int32_t altitude;     // its copy of the current altitude, feet
    float altHoldTarget;  // altitude-hold target, feet
    int32_t vsLimit;      // working vertical-speed limit, ft/min
};
constexpr int32_t kApVertStateAltHold = 4;
extern AUTOPILOT_STATE G_Autopilot;

// Start-up: range-checks the stored autopilot settings and takes the gains.
void ApLoadSettings();
// Attitude and air data into the autopilot (every 1638 ticks).
void ApAttitudeUpdate();
// Navigation inputs and lateral guidance.
void ApNavUpdate();
// Vertical guidance and the roll command (every 1638 ticks).
void ApVerticalStep();
void ApRollCommand();
// Modes: lateral 0 OFFLINE, 1 HDGBUG, 2 HNAV, 3 HARM; vertical 0, 4 ALTBUG,
// 5 VNAV, 6 VARM, 7 VFPL. setFlag 1 sets, 0 steps.
void SetApLateralMode(int32_t mode, int32_t setFlag);
void SetApVerticalMode(int32_t mode, int32_t setFlag);
// 1 when a serial port is configured as the autopilot (device kind 31).
int TruTrakFindPort();
// The autopilot link watchdog (once a second).
void TruTrakWatchdog();
// The control head: its port (-1 none) and its keep-alive (once a second).
extern int32_t G_qxcuPort;
void QXCU_KeepAlive(int32_t port);
// The primary display's answers to a synchronisation request.
void SendAllBugs();
void SendNavSelections();
