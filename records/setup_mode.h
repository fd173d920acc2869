// The set-up mode and CHECK screen flags: the request to enter the set-up
// mode, the set-up page shown, the CHECK screen's sub-page and the handles of
// its static parts. The set-up pages and the CHECK screen write them (setup/);
// the power supervisor, the toolkit, the router and the pages read them.
#pragma once
#include <cstdint>

// The request to leave the flight-mode main loop for the set-up mode
// (G_enterCal) is core's, as the flight recorder reads it.
#include "core/run_mode.h"

// The set-up page shown in set-up mode (0 the menu).
extern int32_t G_calPage;

// Page ids. 0 is the menu alone; any id without a row shows the menu alone.
enum : int32_t {
    kCalPageMenu = 0,
    kCalPageAdmin = 1,
    kCalPageAltitude = 2,
    kCalPageAirspeed = 3,
    kCalPageAoa = 4,
    kCalPageBatVolts = 5,
    kCalPageVolts = 6,
    kCalPageBackVolts = 7,
    kCalPageManifold = 8,
    kCalPageOat = 9,
    kCalPageAircraftInfo = 10,
    kCalPageRpm = 11,
    kCalPageFuelFlow = 12,
    kCalPageFuelComputer = 13,
    kCalPageFuelPsi = 14,
    kCalPageAmpsShunt = 15,
    kCalPageAmpsHall = 16,
    kCalPageOilPsi = 17,
    kCalPageOilTemp = 18,
    kCalPageEgt = 19,
    kCalPageCht = 20,
    kCalPageTit = 21,
    kCalPageHorsepower = 22,
    kCalPageCarbTemp = 23,
    kCalPageTank1 = 24,
    kCalPageTank2 = 25,
    kCalPageTank3 = 26,
    kCalPageTank4 = 27,
    kCalPageElevTrim = 28,
    kCalPageAilTrim = 29,
    kCalPageFlap = 30,
    kCalPageCoolTemp = 31,
    kCalPageInternalTemp = 32,
    kCalPageSoundTest = 33,
    kCalPageInputs = 34,
    kCalPageEngineTimers = 35,
    kCalPageFiles = 36,
    kCalPageDiagnostics = 38,
    kCalPageLoopBack0 = 39,  // to 43: serial ports 0 to 4
    kCalPageLoopBack4 = 43,
    kCalPageAutoCal = 44,
    kCalPageArincVor = 45,
    kCalPageArincGps = 46,
    kCalPageTransfer = 47,
    kCalPageLeaving = 48,
    kCalPageInternalFiles = 49,
    kCalPageSdCard = 50,
    kCalPageArincUpgrade = 51,
    kCalPageSvn = 53,
    kCalPageBatteryTest = 54,
    kCalPageVpx = 55,
    kCalPageArincTcasUpgrade = 56,
    kCalPageNavPanelTest = 57,
};

// The CHECK screen's sub-page: 0-19 checklists, 20 maintenance, 21 weight and
// balance, 22 its configuration, 23 about, 24 VP-X status, 25 FADEC status,
// 26 flight plan, 27 playback.
extern int32_t G_checkPage;
constexpr int32_t kCheckPageMaint = 20, kCheckPageWb = 21, kCheckPageWbConfig = 22, kCheckPageAbout = 23,
                  kCheckPageVpx = 24, kCheckPageFadec = 25, kCheckPageFlightPlan = 26, kCheckPagePlayback = 27;
// Display-list handles of the CHECK screen's static parts (17: the playback
// menu's frame group).
constexpr int kCheckHandles = 18;
extern int32_t G_checkHandles[kCheckHandles];
// Minutes of recorded flight data to copy to the card (maintenance page).
extern int32_t G_dataCopyMinutes;

// Entries of G_checkHandles.
enum : int {
    kChecklistGroup = 0,     // also the about page's frame
    kWbGroup = 1,
    kWbCursor = 2,           // translate of the station cursor box
    kPictureQuad = 3,        // the aircraft picture in G_fontList
    kWbConfigGroup = 4,
    kCgMarkerTranslate = 5,
    kCgMarkerColour = 6,
    kWbConfigCursor = 7,     // translate of the configuration cursor box
    kMaintGroup = 8,
    kMaintCursor = 9,        // translate of the maintenance cursor box
    kNoticeGroup = 10,
    kWbResultBoxes = 11,     // 11 to 13: colours of the three result boxes
    kVpxGroup = 14,
    kFadecGroup = 15,
    kFltPlanGroup = 16,
    kPlaybackGroup = 17,
};
