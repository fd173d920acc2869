// Placeholders for the set-up mode and the aircraft-data pages until they are built.
#include "setup/setup.h"
#include "setup/config_pages.h"
#include "core/pending_calls.h"
#include "engine/instruments.h"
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
// The live value line of the set-up pages: nothing drawn yet.
void DrawCalLiveValue(int32_t, int32_t, int32_t) {}

// CHECK screen: the first checklist page; the region shows its frame only.
int32_t G_checkPage = 0;
// The CHECK screen's static handles, set by the frame builders.
int32_t G_checkHandles[kCheckHandles] = {};
int32_t G_dataCopyMinutes = 0;
void BuildCheckScreen() { DrawRegionFrame(&G_checkRegion); }
// CHECK screen keys: the entry rebuilds the layout; the pages act on nothing yet.
void CheckScreenKey(int32_t event) {
    NotePendingCall("CheckScreenKey %d", event);
    if (event == -999) InitScreenConfig();
}
// Before the engine runs the first checklist, below 1500 RPM the second, else
// the cruise list.
void SelectChecklistByRpm() {
    const int32_t rpm = G_instValue[RPM].value;  // tenths of RPM
    G_checkPage = rpm == 0 ? 0 : rpm < 15000 ? 2 : 5;
}

void ResetSetupState() {
    G_enterCal = 0;
    G_calPage = 0;
    G_checkPage = 0;
    G_dataCopyMinutes = 0;
}
