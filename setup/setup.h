// Set-up mode, diagnostics and aircraft-data pages: what the core calls.
#pragma once
#include <cstdint>

#include "records/setup_mode.h"

// Start-up loads of the aircraft data files.
void LoadChecklistFile();
void LoadAircraftFile();
void LoadMaintFile();
// Per-frame drawing of the CHECK screens (pages 10 to 16).
void CheckScreenDraw();

// No set-up request, set-up page 0 with the menu and the set-up pages at
// their start, the first CHECK sub-page (tests).
void ResetSetupState();
// Builds the static part of the current CHECK sub-page in the CHECK region.
void BuildCheckScreen();
// Puts it in the CHECK region's slot of G_regionBuilders.
void InstallSetupHooks();
// The key and knob handler of the CHECK screens (pages 10 to 16): softkeys,
// knob pushes, arrow keys, knob 0 turns as +100/-100, knob 1 as +200/-200,
// and -999 on entry (which first rebuilds the layout). Returns false, having
// done nothing, for a knob push, turn or arrow key the sub-page leaves to the
// knob actions of the menus (the router runs them); true for the rest.
bool CheckScreenKey(int32_t event);
