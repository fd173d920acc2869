// What the rest of the program uses of the autopilot.
#pragma once
#include <cstdint>

// Writes the autopilot defaults (modes, speed limits, gains) into the settings record.
void ApSetDefaults();


// The autopilot run-time record: the fields the core touches.
struct AUTOPILOT_STATE {
    uint8_t present;  // 1 when the attitude module is installed
};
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
