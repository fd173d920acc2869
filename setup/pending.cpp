// Placeholders for the set-up mode and the aircraft-data pages until they are built.
#include "setup/setup.h"
#include "ui/screen.h"

int32_t G_enterCal = 0;
int32_t G_calPage = 0;
// Version texts: nothing known yet (the start-up log prints empty texts).
char G_versionText[kVersionTexts][80] = {};
void InitVersionInfo() {}
void LoadChecklistFile() {}
void LoadAircraftFile() {}
void LoadMaintFile() {}
// The set-up mode has no pages yet: leaving it at once ends the program.
void RunCalibrationMode() {}
void CheckScreenDraw() {}

// CHECK screen: the first checklist page; the region shows its frame only.
int32_t G_checkPage = 0;
int32_t G_dataCopyMinutes = 0;
void BuildCheckScreen() { DrawRegionFrame(&G_checkRegion); }
