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
// Per-frame drawing of the CHECK screens (pages 10 to 16).
void CheckScreenDraw();

// The CHECK screen's sub-page: 0-19 checklists, 20 maintenance, 21 weight and
// balance, 22 its configuration, 23 about, 24 VP-X status, 25 FADEC status,
// 26 flight plan, 27 playback.
extern int32_t G_checkPage;
constexpr int32_t kCheckPageMaint = 20, kCheckPageVpx = 24, kCheckPageFadec = 25, kCheckPageFlightPlan = 26;
// Display-list handles of the CHECK screen's static parts (17: the playback
// menu's frame group).
constexpr int kCheckHandles = 18;
extern int32_t G_checkHandles[kCheckHandles];
// Minutes of recorded flight data to copy to the card (maintenance page).
extern int32_t G_dataCopyMinutes;
// No set-up request, set-up page 0 with the menu and the set-up pages at
// their start, the first CHECK sub-page (tests).
void ResetSetupState();
// Builds the static part of the current CHECK sub-page in the CHECK region.
void BuildCheckScreen();
// The key and knob handler of the CHECK screens (pages 10 to 16): softkeys,
// knob pushes, arrow keys, knob 0 turns as +100/-100, knob 1 as +200/-200,
// and -999 on entry (which first rebuilds the layout).
void CheckScreenKey(int32_t event);
// The CHECK sub-page on entry from the engine speed.
void SelectChecklistByRpm();
