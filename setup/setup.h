// Set-up mode, diagnostics and aircraft-data pages: what the core calls.
#pragma once
#include <cstdint>

// The request to leave the flight-mode main loop for the set-up mode.
extern int32_t G_enterCal;
// The set-up page shown in set-up mode (0 the menu).
extern int32_t G_calPage;
// Texts of 80 characters: 0 serial number, 6 IP address, 7 file-system
// version, 8 OS version.
constexpr int kVersionTexts = 9;
extern char G_versionText[kVersionTexts][80];
void InitVersionInfo();
// Start-up loads of the aircraft data files.
void LoadChecklistFile();
void LoadAircraftFile();
void LoadMaintFile();
// The set-up mode's own loop; returns when the pilot leaves the set-up mode.
void RunCalibrationMode();
// Per-frame drawing of the CHECK screens (pages 10 to 16).
void CheckScreenDraw();
