// The screen-event router: a walk of the whole menu tree as a table of
// (page, menu path, key event) -> (page, menu path, setting, neighbour call),
// with RETURN from every level, blank labels, held keys, the start-up page,
// the CHECK screens, alert acknowledgement and the YES/NO confirmations.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "attitude/vectornav.h"
#include "engine_pages/page.h"
#include "map/map_view_writers.h"
#include "tests/menus/router_fixture.h"
#include "ui/alerts.h"
#include "menus/menu_table.h"

namespace uitest {
namespace {

using Fn = void (*)();
using Value = int (*)();

struct MenuCase {
    const char* name;
    int page, path, event;
    int expPage, expPath;
    Value setting;    // a setting (or state) the action changes; nullptr: none
    int expSetting;
    int saved;        // 2: saved now (both copies), 1: saved, 0: not checked
    const char* call; // a neighbour call the action makes; nullptr: none checked
    Fn prepare;       // state beyond the fixture's; nullptr: none
};

int Knob0Function() { return G_knobRight.function; }

// KBML selected and its chart open.
void OpenChart() {
    G_mapSelItem.itemKind = 1;
    std::memcpy(G_mapSelItem.airport.ident, "KBML", 5);
    InstallChart(3);
}

void UsableMapWithAirport() {
    G_mapFileState = 0;
    G_mapReady = 1;
    G_mapSelItem.itemKind = 1;
}

// An airport's information page with its METAR on page 3 and its TAF on page 4.
void MetarPageAt3() {
    UsableMapWithAirport();
    G_mapInfo.metarPages = G_mapInfo.tafPages = 1;
    G_mapInfo.firstPage[3] = 3;
    G_mapInfo.firstPage[4] = 4;
}
void TafPageAt4() { MetarPageAt3(); }

// Every flight-page path and key of the settings, autopilot and map branches
// and of the router's own branches, in the order of the menu tree.
const MenuCase kMenuWalk[] = {
    // ---- top level ----
    {"TIMER opens the timer", 2, 0, 2, 2, 2, [] { return G_clockMode; }, 20, 0, nullptr, nullptr},
    {"TIMER counting down takes the knob", 2, 0, 2, 2, 2, Knob0Function, KNOB_TIMER, 0, nullptr,
     [] { G_timerDir = -1; }},
    {"MAP with the map shown", 5, 0, 2, 5, 6, nullptr, 0, 0, nullptr, nullptr},
    {"TIMER held resets the timer only", 2, 0, 18, 2, 0, [] { return G_timerSecs; }, 0, 0, nullptr,
     [] { G_timerSecs = 55; }},
    {"ENGINE", 3, 0, 3, 3, 3, Knob0Function, KNOB_NONE, 0, nullptr, [] { G_knobRight.function = KNOB_BARO; }},
    {"ENGINE blank on page 2", 2, 0, 3, 2, 0, nullptr, 0, 0, nullptr, nullptr},
    {"ENGINE blank on page 5", 5, 0, 3, 5, 0, nullptr, 0, 0, nullptr, nullptr},
    {"ENGINE blank without the engine", 3, 0, 3, 3, 0, nullptr, 0, 0, nullptr,
     [] { InstallOnly({MOD_AHRS, MOD_AIR}); }},
    {"ENGINE on page 7 needs the engine layer", 8, 0, 3, 8, 0, nullptr, 0, 0, nullptr, nullptr},
    {"EFIS", 3, 0, 4, 3, 4, nullptr, 0, 0, nullptr, nullptr},
    {"EFIS blank on page 1", 1, 0, 4, 1, 0, nullptr, 0, 0, nullptr, nullptr},
    {"EFIS held", 3, 0, 20, 3, 4, nullptr, 0, 0, nullptr, nullptr},
    {"CHECK from page 3", 3, 0, 5, 10, 0, [] { return G_savedPageId; }, 3, 0, nullptr, nullptr},
    {"CHECK from page 1", 1, 0, 5, 12, 0, Knob0Function, KNOB_DIM, 0, nullptr, nullptr},
    {"CHECK from page 2", 2, 0, 5, 13, 0, nullptr, 0, 0, nullptr, nullptr},
    {"CHECK from page 4", 4, 0, 5, 14, 0, nullptr, 0, 0, nullptr, nullptr},
    {"CHECK from page 6", 6, 0, 5, 10, 0, nullptr, 0, 0, nullptr, nullptr},
    {"CHECK from page 8", 8, 6, 5, 15, 6, nullptr, 0, 0, nullptr, nullptr},
    {"CHECK with the VP-X", 3, 0, 5, 10, 0, [] { return G_checkPage; }, kCheckPageVpx, 0, nullptr,
     [] { InstallOnly({MOD_ENG, MOD_AHRS, MOD_AIR, MOD_VPX}); }},
    {"CHECK picks the checklist by RPM", 3, 0, 5, 10, 0, [] { return G_checkPage; }, 5, 0, nullptr,
     [] { G_instValue[RPM].value = 24000; }},
    {"CHECK held", 3, 0, 21, 10, 0, nullptr, 0, 0, nullptr, nullptr},
    // ---- timer, clock ----
    {"timer RETURN", 2, 2, 1, 2, 0, [] { return static_cast<int>(G_NVRam.clockMode); }, 20, 2, nullptr,
     [] { G_clockMode = 20; }},
    {"timer START", 2, 2, 2, 2, 2, [] { return G_timerRunning; }, 1, 0, nullptr, nullptr},
    {"timer STOP", 2, 2, 2, 2, 2, [] { return G_timerRunning; }, 0, 0, nullptr, [] { G_timerRunning = 1; }},
    {"timer RESET", 2, 2, 3, 2, 2, [] { return G_timerSecs; }, 0, 0, nullptr, [] { G_timerSecs = 99; }},
    {"timer CLOCK", 2, 2, 4, 2, 24, [] { return G_clockMode; }, 10, 0, nullptr, [] { G_clockMode = 20; }},
    {"timer UP/DN", 2, 2, 5, 2, 2, Knob0Function, KNOB_TIMER, 2, nullptr, nullptr},
    {"clock RETURN", 2, 24, 1, 2, 0, [] { return static_cast<int>(G_NVRam.clockMode); }, 10, 2, nullptr, nullptr},
    {"clock FORMAT", 2, 24, 2, 2, 24, [] { return static_cast<int>(G_NVRam.clockFormat); }, 1, 2, nullptr, nullptr},
    {"clock FORMAT while setting", 2, 24, 2, 2, 24, [] { return G_clockTextFormat; }, 1, 2, nullptr,
     [] { G_clockMode = 0; }},
    {"clock SET", 2, 24, 3, 2, 24, Knob0Function, KNOB_CLOCK, 0, nullptr, nullptr},
    {"clock SAVE", 2, 24, 3, 2, 24, [] { return G_timeSource; }, TIME_SRC_USER, 0, nullptr,
     [] {
         G_dateTime.year = 2021;
         G_dateTime.month = 5;
         G_dateTime.day = 6;
         G_clockMode = 0;
         G_clockEditHour = 12;
         G_clockEditMinute = 34;
         G_timeSource = TIME_SRC_INIT;
     }},
    {"clock NET SYNC", 2, 24, 4, 2, 24, [] { return G_timeChanged; }, 1, 0, nullptr, nullptr},
    {"clock blank 5", 2, 24, 5, 2, 24, nullptr, 0, 0, nullptr, nullptr},
    {"clock 243 RETURN", 2, 243, 1, 2, 24, [] { return G_clockMode; }, 10, 2, nullptr, nullptr},
    {"clock 243 other keys", 2, 243, 2, 2, 243, nullptr, 0, 0, nullptr, nullptr},
    // ---- engine, fuel, EGT/CHT, FADEC ----
    {"engine RETURN", 3, 3, 1, 3, 0, nullptr, 0, 2, nullptr, nullptr},
    {"engine FUEL", 3, 3, 2, 3, 32, [] { return G_NVRam.knobAdjust; }, 0, 2, nullptr,
     [] { G_NVRam.knobAdjust = 12; }},
    {"engine EGT/CHT", 3, 3, 3, 3, 33, nullptr, 0, 0, nullptr, nullptr},
    {"engine EGT/CHT blank for ROTAX", 3, 3, 3, 3, 3, nullptr, 0, 0, nullptr,
     [] { G_engineCfg.engineType = ENGINE_ROTAX; }},
    {"engine FADEC blank without the link", 3, 3, 4, 3, 3, nullptr, 0, 0, nullptr, nullptr},
    {"engine FADEC", 3, 3, 4, 12, 34, [] { return G_checkPage; }, kCheckPageFadec, 0, nullptr,
     [] { G_fadec.inUse = 1; }},
    {"engine OAT C/F", 3, 3, 5, 3, 3, [] { return G_NVRam.oatUnits; }, 1, 2, nullptr, nullptr},
    {"fuel RETURN", 3, 32, 1, 3, 3, Knob0Function, KNOB_NONE, 0, nullptr,
     [] { G_knobRight.function = KNOB_FUEL; }},
    {"fuel MODE", 3, 32, 2, 3, 32, [] { return G_NVRam.fuelCompMode; }, 0, 2, nullptr,
     [] { G_NVRam.fuelCompMode = 6; }},
    {"fuel FILL ALL", 3, 32, 4, 3, 32, [] { return static_cast<int>(G_NVRam.galsRem); }, 70, 2,
     "event 4 (0,70,0,0) apply 0",
     [] {
         G_instLimits[TANK_1].MAX = G_instLimits[TANK_2].MAX = 25;
         G_instLimits[TANK_3].MAX = G_instLimits[TANK_4].MAX = 10;
     }},
    {"EGT RETURN", 3, 33, 1, 3, 3, nullptr, 0, 0, nullptr, nullptr},
    {"EGT bar graph", 3, 33, 2, 3, 33, [] { return G_NVRam.cylGaugeType; }, 0, 2, nullptr,
     [] { G_NVRam.cylGaugeType = 1; }},
    {"EGT peak detection on", 3, 33, 3, 3, 33, [] { return G_egtPeak.reserved; }, 9999, 0,
     "event 15 (1,0,0,0) apply 0", nullptr},
    {"EGT peak detection off", 3, 33, 3, 3, 33, [] { return G_egtPeakDetect; }, 0, 0, "event 15 (0,0,0,0) apply 0",
     [] { G_egtPeakDetect = 1; }},
    {"EGT SEQ reset", 3, 33, 4, 3, 33, [] { return G_egtPeak.peakCount; }, 0, 0, nullptr, [] { G_egtPeak.peakCount = 3; }},
    {"EGT blank 5", 3, 33, 5, 3, 33, nullptr, 0, 0, nullptr, nullptr},
    {"FADEC RETURN on a flight page", 3, 34, 1, 3, 0, nullptr, 0, 0, nullptr, nullptr},
    // ---- settings ----
    {"settings RETURN", 3, 4, 1, 3, 0, nullptr, 0, 2, nullptr, nullptr},
    {"settings SETTINGS", 3, 4, 2, 3, 42, nullptr, 0, 0, nullptr, nullptr},
    {"settings NAVIGATION", 3, 4, 3, 3, 43, nullptr, 0, 0, nullptr, nullptr},
    {"settings NAVIGATION blank", 3, 4, 3, 3, 4, nullptr, 0, 0, nullptr, [] { InstallOnly({MOD_ENG, MOD_AIR}); }},
    {"settings TIMER", 3, 4, 4, 3, 2, [] { return G_clockMode; }, 20, 0, nullptr, nullptr},
    {"settings AP/FD", 3, 4, 5, 3, 45, nullptr, 0, 0, nullptr, nullptr},
    {"settings held AP/FD", 3, 4, 21, 3, 45, nullptr, 0, 0, nullptr, nullptr},
    {"42 RETURN", 3, 42, 1, 3, 4, nullptr, 0, 0, nullptr, nullptr},
    {"42 MORE", 3, 42, 2, 3, 422, Knob0Function, KNOB_NONE, 0, nullptr, [] { G_knobRight.function = KNOB_PADJ; }},
    {"42 G METER", 3, 42, 3, 3, 423, nullptr, 0, 0, nullptr, nullptr},
    {"42 G METER blank", 3, 42, 3, 3, 42, nullptr, 0, 0, nullptr, [] { InstallOnly({MOD_ENG, MOD_AIR}); }},
    {"42 OAT C/F", 3, 42, 4, 3, 42, [] { return G_NVRam.oatUnits; }, 0, 2, nullptr, [] { G_NVRam.oatUnits = 1; }},
    {"42 AOA", 3, 42, 5, 3, 425, [] { return G_AoaState.aoaCapture; }, 0, 0, nullptr,
     [] {
         InstallOnly({MOD_ENG, MOD_AHRS, MOD_AIR, MOD_AOA});
         G_AoaCfg.AOA_ENABLE = 1;
         G_AoaState.aoaCapture = 3;
     }},
    {"42 AOA blank", 3, 42, 5, 3, 42, nullptr, 0, 0, nullptr, nullptr},
    {"422 RETURN", 3, 422, 1, 3, 42, nullptr, 0, 0, nullptr, nullptr},
    {"422 AHRS", 3, 422, 2, 3, 4222, nullptr, 0, 0, nullptr, nullptr},
    {"422 TARGET", 3, 422, 3, 3, 422, [] { return G_NVRam.targetType; }, 1, 2, nullptr,
     [] { G_NVRam.targetType = 0; }},
    {"422 TARGET OFF", 3, 422, 3, 3, 422, [] { return G_NVRam.targetType; }, 0, 2, nullptr,
     [] { G_NVRam.targetType = 2; }},
    {"422 TARGET without attitude", 3, 422, 3, 3, 422, [] { return G_NVRam.targetType; }, 1, 2, nullptr,
     [] {
         InstallOnly({MOD_ENG, MOD_AIR});
         G_NVRam.targetType = 0;
     }},
    {"422 ENGINE on the dial page", 4, 422, 3, 4, 422, [] { return G_NVRam.displayOpts & 0x08; }, 0x08, 2, nullptr,
     nullptr},
    {"422 WIND", 3, 422, 4, 3, 422, [] { return G_NVRam.windsGaugeOn; }, 1, 2, nullptr,
     [] { G_NVRam.windsGaugeOn = 0; }},
    {"422 PAGE LIST from page 3", 3, 422, 5, 30, 4225, Knob0Function, KNOB_PAGELST, 0, nullptr, nullptr},
    {"422 PAGE LIST from page 1", 1, 422, 5, 31, 4225, [] { return G_savedPageId; }, 1, 0, nullptr, nullptr},
    {"422 PAGE LIST from page 4", 4, 422, 5, 32, 4225, nullptr, 0, 0, nullptr, nullptr},
    {"422 PAGE LIST from page 8", 8, 422, 5, 33, 4225, nullptr, 0, 0, nullptr, nullptr},
    {"4222 RETURN", 3, 4222, 1, 3, 422, Knob0Function, KNOB_NONE, 0, nullptr, [] { G_knobRight.function = KNOB_HADJ; }},
    {"4222 HDG ADJ", 3, 4222, 2, 3, 4222, Knob0Function, KNOB_HADJ, 0, nullptr, nullptr},
    {"4222 ROLL ADJ", 3, 4222, 3, 3, 4222, Knob0Function, KNOB_RADJ, 0, nullptr, nullptr},
    {"4222 MAG ALIGN", 3, 4222, 4, 17, 42224, [] { return G_savedPageId; }, 3, 0, nullptr,
     [] { G_MagAlignStep = 7; }},
    {"4222 slip ball", 3, 4222, 5, 3, 4222, [] { return static_cast<int>(G_NVRam.slipSens); }, 0, 0, nullptr,
     [] { G_NVRam.slipSens = 2; }},
    {"4222 DEBUG for the administrator", 3, 4222, 5, 3, 42225, nullptr, 0, 0, nullptr,
     [] { G_NVRam.adminUser = 1; }},
    {"42224 RETURN", 17, 42224, 1, 3, 0, [] { return static_cast<int>(G_gpioValues[92]); }, 0, 0, nullptr,
     [] { G_gpioValues[92] = 1; }},
    {"42224 RETURN resets the VectorNav", 17, 42224, 1, 3, 0, [] { return G_VnState.resetHold; }, 1, 0, nullptr,
     [] {
         ResetVnState();
         G_AhrsModel = 5;
     }},
    {"42224 START", 17, 42224, 3, 17, 42224, [] { return G_MagAlignStep; }, 1, 0, nullptr, nullptr},
    {"42224 CONTINUE", 17, 42224, 3, 17, 42224, [] { return G_MagAlignStep * 10 + G_gpioValues[92]; }, 41, 0,
     nullptr,
     [] {
         G_MagAlignStep = 3;
         G_gpioValues[92] = 0;
     }},
    {"42224 CONTINUE at 12", 17, 42224, 3, 17, 42224, [] { return G_MagAlignStep; }, 1, 0, nullptr,
     [] { G_MagAlignStep = 12; }},
    {"42224 VectorNav after START", 17, 42224, 3, 17, 42224, [] { return G_MagAlignStep; }, 1, 0, nullptr,
     [] {
         G_MagAlignStep = 1;
         G_AhrsModel = 5;
     }},
    {"42224 other steps", 17, 42224, 3, 17, 42224, [] { return G_MagAlignStep; }, 5, 0, nullptr,
     [] { G_MagAlignStep = 5; }},
    {"42225 RETURN", 3, 42225, 1, 3, 4222, nullptr, 0, 0, nullptr, nullptr},
    {"42225 DEBUG", 3, 42225, 2, 3, 42225, [] { return G_NVRam.ahrsDebug; }, 1, 2, nullptr,
     [] { G_NVRam.adminUser = 1; }},
    {"42225 DEBUG needs the administrator", 3, 42225, 2, 3, 42225, [] { return G_NVRam.ahrsDebug; }, 0, 0, nullptr,
     nullptr},
    {"42225 RESET", 3, 42225, 3, 3, 42225, [] { return G_AhrsStatus.powerOff; }, 1, 0, nullptr, nullptr},
    {"42225 AIDING", 3, 42225, 5, 3, 42225, [] { return G_AhrsStatus.aidingOn; }, 0, 0, nullptr,
     [] {
         G_NVRam.adminUser = 1;
         G_AhrsStatus.aidingOn = 1;
     }},
    {"423 RETURN", 3, 423, 1, 3, 42, nullptr, 0, 0, nullptr, nullptr},
    {"423 RESET", 3, 423, 2, 3, 423, [] { return G_NVRam.gMeterMin * 1000 + G_NVRam.gMeterMax; }, 150150, 2,
     "event 14 (150,150,0,0) apply 0", [] { G_Ahrs.loadFactor = 150; }},
    {"423 METER", 3, 423, 3, 3, 423, [] { return G_NVRam.gMeterOn; }, 0, 2, nullptr, [] { G_NVRam.gMeterOn = 1; }},
    {"425 RETURN", 3, 425, 1, 3, 42, [] { return G_AoaState.aoaCapture; }, 0, 0, nullptr,
     [] { G_AoaState.aoaCapture = 2; }},
    {"425 AOA ON to DCLTR", 3, 425, 2, 3, 425, [] { return G_NVRam.aoaGaugeOn * 10 + G_NVRam.aoaDeclutterOn; }, 11,
     2, nullptr,
     [] {
         G_NVRam.aoaGaugeOn = 0;
         G_NVRam.aoaDeclutterOn = 1;
     }},
    {"425 AOA DCLTR to OFF", 3, 425, 2, 3, 425, [] { return G_NVRam.aoaGaugeOn * 10 + G_NVRam.aoaDeclutterOn; }, 0,
     2, nullptr,
     [] {
         G_NVRam.aoaGaugeOn = 1;
         G_NVRam.aoaDeclutterOn = 1;
     }},
    {"425 AOA CAL", 3, 425, 3, 3, 4253, [] { return G_AoaState.aoaCapture; }, 1, 0, nullptr, nullptr},
    {"425 AOA CAL blank from the link", 3, 425, 3, 3, 425, nullptr, 0, 0, nullptr,
     [] { G_modules[MOD_AIR].netMode = NET_RCV; }},
    {"425 AUDIO", 3, 425, 4, 3, 425, [] { return G_AoaCfg.AOA_AUDIO; }, 1, 0, nullptr, nullptr},
    {"4253 RETURN", 3, 4253, 1, 3, 425, [] { return G_AoaState.aoaCapture; }, 0, 0, nullptr,
     [] { G_AoaState.aoaCapture = 3; }},
    {"4253 PAGE", 3, 4253, 2, 3, 4253, [] { return G_AoaState.aoaCapture; }, 2, 0, nullptr,
     [] { G_AoaState.aoaCapture = 1; }},
    {"4253 RECORD", 3, 4253, 3, 3, 4253, [] { return G_AoaState.aoaCapture; }, 4, 0, nullptr,
     [] { G_AoaState.aoaCapture = 3; }},
    {"4253 SAVE", 3, 4253, 3, 3, 425, [] { return G_AoaState.aoaCapture; }, 0, 0, nullptr,
     [] { G_AoaState.aoaCapture = 6; }},
    {"43 RETURN", 3, 43, 1, 3, 4, nullptr, 0, 0, nullptr, nullptr},
    {"43 CRS", 3, 43, 2, 3, 43, [] { return G_Nav.crsSel; }, 1, 0, "event 17 (1,4,0,0) apply 1",
     [] { Source(1, 1, 1); }},
    {"43 CRS away from the primary", 3, 43, 2, 3, 43, [] { return G_Nav.crsSel; }, 1, 0,
     "event 17 (1,4,0,0) apply 0",
     [] {
         Source(1, 1, 1);
         G_netAddr.ownUnit = 176;
     }},
    {"43 CRS tells the control head", 3, 43, 2, 3, 43, [] { return HeadToldOne("$C,0\r\n"); }, 1, 0, nullptr,
     [] { HeadOn(3); }},
    {"43 BRG", 3, 43, 3, 3, 43, [] { return G_Nav.brgSel; }, 2, 0, "event 17 (4,2,0,0) apply 1",
     [] { Source(2, 2, 2); }},
    {"43 CDI mode", 3, 43, 4, 3, 43, [] { return static_cast<int>(NavSource(0)->kind); }, 1, 0, nullptr,
     [] {
         Source(0, 0, 3);
         NavSource(0)->kind = 0;  // GNAV1 showing nothing steps to GPS
         G_Nav.crsSel = 0;
     }},
    {"43 BUGS", 3, 43, 5, 3, 435, nullptr, 0, 0, nullptr, nullptr},
    {"435 RETURN", 3, 435, 1, 3, 43, nullptr, 0, 0, nullptr, nullptr},
    {"435 HDG OFF clears the modes", 3, 435, 2, 3, 435,
     [] { return G_NVRam.apLatMode * 10 + G_NVRam.apVertMode + ((G_Nav.flags & 0x10) ? 100 : 0); }, 0, 2, nullptr,
     nullptr},
    {"435 HDG OFF in HNAV keeps them", 3, 435, 2, 3, 435, [] { return G_NVRam.apLatMode * 10 + G_NVRam.apVertMode; },
     26, 2, nullptr, [] { G_NVRam.apLatMode = 2; }},
    {"435 ALT OFF", 3, 435, 3, 3, 435, [] { return G_NVRam.apVertMode + (G_NVRam.navFlags & 0x20); }, 0, 2, nullptr,
     [] { G_NVRam.navFlags = 0x70; }},
    {"435 SPD OFF", 3, 435, 4, 3, 435, [] { return G_Nav.flags & 0x40; }, 0, 2, nullptr, nullptr},
    {"435 SYNC BUGS", 3, 435, 5, 3, 435, [] { return G_Nav.altBug; }, 4550, 0, "event 12 (125,0,0,0) apply 0",
     [] {
         G_AirData.altitude = 4549;
         G_AirData.ias = 1234;
         G_AirData.validCount = 40;
     }},
    {"45 RETURN", 3, 45, 1, 3, 4, nullptr, 0, 0, nullptr, nullptr},
    {"45 SETTINGS", 3, 45, 2, 3, 452, nullptr, 0, 0, nullptr, nullptr},
    {"45 LAT", 3, 45, 3, 3, 45, [] { return static_cast<int>(G_NVRam.apLatMode); }, 2, 0,
     "event 37 (2,6,0,0) apply 1", nullptr},
    {"45 VER", 3, 45, 4, 3, 45, [] { return static_cast<int>(G_NVRam.apVertMode); }, 0, 0,
     "event 37 (3,0,0,0) apply 1", nullptr},
    {"45 FD/HITS", 3, 45, 5, 3, 45, [] { return G_NVRam.displayOpts & 0x05; }, 0x01, 2, nullptr,
     [] { G_NVRam.displayOpts = 0; }},
    {"45 FD/HITS wraps", 3, 45, 5, 3, 45, [] { return G_NVRam.displayOpts & 0x05; }, 0, 2, nullptr,
     [] { G_NVRam.displayOpts = 0x05; }},
    // The simulation mode engages without the autopilot's answer and tells
    // the other display the state asked for.
    {"45 ENGAGE", 3, 45, 5, 3, 45, [] { return G_Autopilot.apEngaged; }, 2, 0, "event 38 (2,0,0,0) apply 0",
     [] {
         G_Serial[3].func = 31;
         TruTrakRequestRescan();
         G_NVRam.systemMode = 4;
     }},
    {"45 DISENGAGE", 3, 45, 5, 3, 45, [] { return G_Autopilot.apEngaged; }, 0, 0, "event 38 (0,0,0,0) apply 0",
     [] {
         G_Serial[3].func = 31;
         TruTrakRequestRescan();
         G_NVRam.systemMode = 4;
         G_Autopilot.apEngaged = 1;
     }},
    {"452 RETURN", 3, 452, 1, 3, 45, nullptr, 0, 0, nullptr, nullptr},
    {"452 LATERAL", 3, 452, 2, 3, 4522, nullptr, 0, 0, nullptr, nullptr},
    {"452 VERTICAL", 3, 452, 3, 3, 4523, nullptr, 0, 0, nullptr, nullptr},
    {"452 MIN SPD", 3, 452, 4, 3, 452, Knob0Function, KNOB_MIN, 0, nullptr, nullptr},
    {"452 MAX SPD", 3, 452, 5, 3, 452, Knob0Function, KNOB_MAX, 0, nullptr, nullptr},
    {"4522 RETURN", 3, 4522, 1, 3, 452, Knob0Function, KNOB_NONE, 0, nullptr,
     [] { G_knobRight.function = KNOB_ROLL_ALT; }},
    {"4522 ROLLGAIN", 3, 4522, 2, 3, 4522, Knob0Function, KNOB_ROLL_ALT, 0, nullptr, nullptr},
    {"4522 LOCGAIN", 3, 4522, 3, 3, 4522, Knob0Function, KNOB_LOC_GS, 0, nullptr, nullptr},
    {"4522 blank 4", 3, 4522, 4, 3, 4522, Knob0Function, KNOB_NONE, 0, nullptr, nullptr},
    {"4523 RETURN", 3, 4523, 1, 3, 452, nullptr, 0, 0, nullptr, nullptr},
    {"4523 ALTGAIN", 3, 4523, 2, 3, 4523, Knob0Function, KNOB_ROLL_ALT, 0, nullptr, nullptr},
    {"4523 GSGAIN", 3, 4523, 3, 3, 4523, Knob0Function, KNOB_LOC_GS, 0, nullptr, nullptr},
    {"4523 FDGAIN", 3, 4523, 4, 3, 4523, Knob0Function, KNOB_FDGAIN, 0, nullptr, nullptr},
    // ---- configuration overlays ----
    {"4225 RETURN", 30, 4225, 1, 3, 0, [] { return static_cast<int>(G_NVRam.screenEnable); }, 0x0C, 1, nullptr,
     [] { G_NVRam.screenEnable = 0x0C; }},
    {"4225 NEXT", 30, 4225, 2, 30, 4225, [] { return G_configCursor; }, 0, 0, nullptr, [] { G_configCursor = 6; }},
    {"4225 blank 3", 30, 4225, 3, 30, 4225, nullptr, 0, 0, nullptr, nullptr},
    {"4225 KNOBLIST", 31, 4225, 4, 35, 42254, Knob0Function, KNOB_KNOBLST, 0, nullptr, [] { G_configCursor = 4; }},
    {"4225 SAVE", 30, 4225, 5, 30, 4225, [] { return static_cast<int>(G_NVRam.screenEnable); }, 0x0C, 2, nullptr,
     [] { G_NVRam.screenEnable = 0x20C; }},
    {"42254 RETURN", 34, 42254, 1, 3, 0, nullptr, 0, 1, nullptr, nullptr},
    {"42254 NEXT", 34, 42254, 2, 34, 42254, [] { return G_configCursor; }, 0, 0, nullptr, [] { G_configCursor = 8; }},
    {"42254 TURN SEL", 34, 42254, 3, 34, 42254, [] { return G_NVRam.mapOpts & 0x08; }, 0x08, 2, nullptr, nullptr},
    {"42254 PAGELIST on one knob", 36, 42254, 4, 32, 4225, Knob0Function, KNOB_PAGELST, 0, nullptr, nullptr},
    {"42254 the second knob first", 34, 42254, 4, 34, 42254, [] { return G_knobConfigSel; }, 1, 0, nullptr,
     [] { G_knobLeft.present = 1; }},
    {"42254 SAVE", 34, 42254, 5, 34, 42254, [] { return static_cast<int>(G_NVRam.knobFuncMask[1] >> 10); },
     0x3FFFFF, 2, nullptr, [] { G_NVRam.knobFuncMask[1] = 0x3FE; }},
    // ---- map ----
    {"map RETURN", 5, 6, 1, 5, 0, nullptr, 0, 2, nullptr, nullptr},
    {"map RETURN blank on a map-only unit", 8, 6, 1, 8, 0, nullptr, 0, 0, nullptr, [] { InstallOnly({}); }},
    {"map NRST without a database", 5, 6, 2, 5, 6, nullptr, 0, 0, nullptr, nullptr},
    {"map NRST", 5, 6, 2, 5, 62, Knob0Function, KNOB_NRST, 0, nullptr,
     [] {
         G_mapFileState = 0;
         G_mapReady = 1;
     }},
    {"map -D->", 5, 6, 3, 5, 63, Knob0Function, KNOB_DIRECT, 0, nullptr,
     [] {
         G_mapFileState = 0;
         G_mapReady = 1;
     }},
    {"map SETTINGS", 5, 6, 4, 5, 64, nullptr, 0, 0, nullptr, nullptr},
    {"map CHECK", 5, 6, 5, 13, 6, [] { return G_checkPage; }, 0, 0, nullptr, nullptr},
    {"62 RETURN", 5, 62, 1, 5, 6, [] { return G_mapPan.active; }, 0, 0, nullptr,
     [] { G_mapPan.active = 1; }},
    {"62 INFO", 5, 62, 2, 5, 622, [] { return static_cast<int>(G_mapPageFlags & kMapInfoOpen); }, 1, 0, nullptr,
     [] {
         G_mapFileState = 0;
         G_mapReady = 1;
         G_mapSelItem.itemKind = 1;
     }},
    {"62 INFO at the pan cursor", 5, 62, 2, 5, 62, nullptr, 0, 0, nullptr, [] { G_mapPan.active = 1; }},
    {"63 INFO", 5, 63, 2, 5, 632, [] { return static_cast<int>(G_mapPageFlags & kMapInfoOpen); }, 1, 0, nullptr,
     [] {
         G_mapFileState = 0;
         G_mapReady = 1;
         G_mapSelItem.itemKind = 2;
     }},
    {"62 CHART without a chart file", 5, 62, 3, 5, 62, [] { return G_chart.open; }, 0, 0, nullptr,
     [] { G_mapSelItem.itemKind = 1;
         std::memcpy(G_mapSelItem.airport.ident, "KXYZ", 5); }},
    {"62 CHART", 5, 62, 3, 5, 633, Knob0Function, KNOB_PAN_VER, 0, nullptr, OpenChart},
    {"62 CHART page unreadable", 5, 62, 3, 5, 62, [] { return G_chart.open; }, 0, 0, nullptr,
     [] {
         OpenChart();
         LoseChartPages();
     }},
    {"62 STOPNAV", 5, 62, 4, 5, 6, [] { return G_confirmRing[0].inUse; }, 1, 0, nullptr,
     [] { G_mapNearest.shown = 1; }},
    {"62 GOTO without a database", 5, 62, 5, 5, 62, [] { return G_confirmRing[0].inUse; }, 0, 0, nullptr,
     [] { G_mapSelItem.itemKind = 1; }},
    {"62 GOTO", 5, 62, 5, 5, 6, [] { return G_mapGotoItem.itemKind; }, 1, 0, nullptr,
     [] {
         G_mapFileState = 0;
         G_mapReady = 1;
         G_mapSelItem.itemKind = 1;
     }},
    {"63 RETURN", 5, 63, 1, 5, 6, nullptr, 0, 0, nullptr, nullptr},
    {"622 RETURN", 5, 622, 1, 5, 6, nullptr, 0, 0, nullptr, nullptr},
    {"622 RETURN with the pan cursor", 5, 622, 1, 5, 62, nullptr, 0, 0, nullptr, [] { G_mapPan.active = 1; }},
    // The METAR page is shown at path 632 unless the list's path 62 is left.
    {"622 METAR", 5, 622, 2, 5, 632, [] { return G_mapInfo.page; }, 3, 0, nullptr, MetarPageAt3},
    {"622 METAR without METAR pages", 5, 622, 2, 5, 622, [] { return SentEventCount(); }, 0, 0, nullptr,
     [] { G_mapSelItem.itemKind = 1; }},
    {"632 TAF", 5, 632, 4, 5, 632, [] { return G_mapInfo.page; }, 4, 0, nullptr, TafPageAt4},
    {"633 RETURN", 5, 633, 1, 5, 6, [] { return static_cast<int>(G_pictureTex.content * 10 + G_mapTexJob.request); },
     41, 0, nullptr, nullptr},
    {"633 blank 2", 5, 633, 2, 5, 633, nullptr, 0, 0, nullptr, nullptr},
    {"633 PREV", 5, 633, 3, 5, 633, [] { return G_chart.page; }, 1, 0, nullptr,
     [] {
         OpenChart();
         ChartShowPage(2);
     }},
    {"633 NEXT needs the chart shown", 5, 633, 4, 5, 633, [] { return G_chart.page; }, 0, 0, nullptr, OpenChart},
    {"633 NEXT", 5, 633, 4, 5, 633, [] { return G_chart.page; }, 1, 0, nullptr,
     [] {
         OpenChart();
         G_mapPageFlags = kMapChartShown;
     }},
    // The same keys of the FIND, information and chart pages.
    {"63 CHART", 5, 63, 3, 5, 633, Knob0Function, KNOB_PAN_VER, 0, nullptr, OpenChart},
    {"63 STOPNAV", 5, 63, 4, 5, 6, [] { return G_confirmRing[0].inUse; }, 1, 0, nullptr, nullptr},
    {"63 GOTO", 5, 63, 5, 5, 6, [] { return G_mapGotoItem.itemKind; }, 1, 0, nullptr, UsableMapWithAirport},
    {"622 CHART", 5, 622, 3, 5, 633, Knob0Function, KNOB_PAN_VER, 0, nullptr, OpenChart},
    {"622 TAF without TAF pages", 5, 622, 4, 5, 622, [] { return G_mapInfo.page; }, 0, 0, nullptr, nullptr},
    {"622 GOTO", 5, 622, 5, 5, 6, [] { return G_mapGotoItem.itemKind; }, 1, 0, nullptr, UsableMapWithAirport},
    {"632 RETURN", 5, 632, 1, 5, 6, nullptr, 0, 0, nullptr, nullptr},
    {"632 METAR", 5, 632, 2, 5, 632, [] { return G_mapInfo.page; }, 3, 0, nullptr, MetarPageAt3},
    {"632 CHART", 5, 632, 3, 5, 633, Knob0Function, KNOB_PAN_VER, 0, nullptr, OpenChart},
    {"632 GOTO", 5, 632, 5, 5, 6, [] { return G_mapGotoItem.itemKind; }, 1, 0, nullptr, UsableMapWithAirport},
    {"633 GOTO", 5, 633, 5, 5, 6, [] { return G_mapGotoItem.itemKind; }, 1, 0, nullptr, UsableMapWithAirport},
    {"64 RETURN", 5, 64, 1, 5, 6, nullptr, 0, 0, nullptr, nullptr},
    {"64 MORE", 5, 64, 2, 5, 642, nullptr, 0, 0, nullptr, nullptr},
    {"64 TERR not saved (on at start)", 5, 64, 3, 5, 64, [] { return G_mapTerr * 10 + G_mapView.texChanged; }, 1, 0, nullptr,
     nullptr},
    {"64 WX", 5, 64, 4, 5, 643, nullptr, 0, 0, nullptr, nullptr},
    {"64 SRC", 5, 64, 5, 5, 64, [] { return static_cast<int>(G_NVRam.mapSrc); }, 1, 0, "event 18 (0,1,0,0) apply 1",
     [] { Source(1, 4, 1); }},
    {"642 RETURN", 5, 642, 1, 5, 64, nullptr, 0, 0, nullptr, nullptr},
    {"642 PVT", 5, 642, 2, 5, 642, [] { return G_NVRam.mapOpts & 0x04; }, 0x04, 2, nullptr, nullptr},
    {"642 INTS", 5, 642, 3, 5, 642, [] { return G_NVRam.mapOpts & 0x10; }, 0x10, 2, nullptr, nullptr},
    {"642 AIR", 5, 642, 4, 5, 642, [] { return G_NVRam.mapView & 0x80; }, 0x80, 2, nullptr, nullptr},
    {"642 ENGINE OFF leaves page 7", 7, 642, 5, 8, 642, [] { return G_NVRam.navSel & 0x01; }, 0, 2, nullptr,
     [] {
         G_mapEngine = 1;
         G_NVRam.navSel = 1;
         G_pageId = 7;
         InitScreenConfig();
         G_menuPath = 642;
     }},
    {"642 ENGINE ON goes to page 7", 8, 642, 5, 7, 642, [] { return G_mapEngine; }, 1, 2, nullptr, nullptr},
    {"643 RETURN", 5, 643, 1, 5, 64, nullptr, 0, 0, nullptr, nullptr},
    {"643 NXRD", 5, 643, 2, 5, 643, [] { return (G_NVRam.mapView & 0x40) + G_Wx.nexradChanged; }, 0x41, 2, nullptr,
     nullptr},
    {"643 LGHT", 5, 643, 3, 5, 643, [] { return G_NVRam.wxOpts & 0x10; }, 0x10, 2, nullptr, nullptr},
    {"643 WNDS", 5, 643, 4, 5, 643, [] { return G_NVRam.wxOpts & 0x20; }, 0x20, 2, nullptr, nullptr},
    {"643 WX source", 5, 643, 5, 5, 643, [] { return (G_NVRam.wxOpts >> 6) * 10 + G_Wx.forceReload; }, 11, 2,
     nullptr, nullptr},
    {"643 WX source back to OFF, decoded weather cleared", 5, 643, 5, 5, 643,
     [] { return G_mapWeatherDevice * 10 + G_Wx.metar.valid; }, 0, 2, nullptr, [] {
         G_mapWeatherDevice = 2;
         G_Wx.metar.valid = 1;
     }},
    // ---- softkey 1 on a path no table lists: back to the saved page ----
    {"unknown path RETURN", 3, 52, 1, 2, 0, [] { return static_cast<int>(G_gpioValues[92]); }, 0, 0, nullptr,
     [] {
         G_savedPageId = 2;
         G_gpioValues[92] = 1;
     }},
    {"unknown path other keys", 3, 52, 3, 3, 52, nullptr, 0, 0, nullptr, nullptr},
};

TEST_F(RouterTest, MenuWalk) {
    for (const MenuCase& c : kMenuWalk) {
        SCOPED_TRACE(c.name);
        Fresh();
        At(c.page, c.path);
        if (c.prepare != nullptr) c.prepare();
        ClearSentEvents();
        Key(c.event);
        EXPECT_EQ(G_pageId, c.expPage);
        EXPECT_EQ(G_menuPath, c.expPath);
        if (c.setting != nullptr) {
            EXPECT_EQ(c.setting(), c.expSetting);
        }
        if (c.saved == 2) {
            EXPECT_TRUE(SavedNow());
        }
        if (c.saved == 1) {
            EXPECT_TRUE(Saved());
        }
        if (c.call != nullptr) {
            EXPECT_TRUE(Called(c.call)) << CallsText();
        }
        EXPECT_EQ(G_keyEvent, 0);
    }
}

// The walk presses every key that the menu records give an action, at every
// path they list.
TEST_F(RouterTest, MenuWalkCoversEveryKeyOfTheMenuTable) {
    // Walked by tests of their own below.
    const std::set<std::pair<int, int>> elsewhere = {{0, 1}, {32, 3}, {32, 5}};
    for (const auto branch : {menu::CoreMenus(), menu::SettingsMenus(), menu::MapMenus()}) {
        for (const menu::MenuPath& m : branch) {
            for (int key = 1; key <= menu::kMenuSoftkeys; ++key) {
                if (m.keys[key - 1].action == nullptr || elsewhere.count({m.path, key}) != 0) continue;
                bool walked = false;
                for (const MenuCase& c : kMenuWalk)
                    walked = walked || (c.path == m.path && (c.event == key || c.event == key + 16));
                EXPECT_TRUE(walked) << "path " << m.path << " key " << key;
            }
        }
    }
}

// The AOA alert is held while a point is captured; each way out of the
// capture menu (RETURN, and SAVE at the last step) lets it sound again.
TEST_F(RouterTest, AoaAlertHeldDuringCaptureAndFreedByTheExits) {
    for (const int key : {1, 3}) {
        SCOPED_TRACE(key);
        Fresh();
        ASSERT_EQ(system(("mkdir -p " + root_.Path("cfg")).c_str()), 0);
        InstallOnly({MOD_ENG, MOD_AHRS, MOD_AIR, MOD_AOA});
        G_instLimits[WINGPRES].ENABLE = G_instLimits[WINGPRES].AUDIO = 1;
        G_AoaCfg.AOA_ENABLE = G_AoaCfg.AOA_AUDIO = 1;
        G_NVRam.aoaGaugeOn = 1;
        G_AoaState.aoaSegment = 28;
        G_AirData.wingPres = 100;
        G_AirData.validCount = 40;
        ClearAlertSlot(2);
        At(3, 4253);
        G_AoaState.aoaCapture = key == 1 ? 3 : 6;
        CheckAlerts();
        EXPECT_EQ(G_alerts[2].raised, 0);
        Key(key);
        EXPECT_EQ(G_menuPath, 425);
        EXPECT_EQ(G_AoaState.aoaCapture, 0);
        CheckAlerts();
        EXPECT_EQ(G_alerts[2].raised, 1);
    }
    EXPECT_TRUE(testsupport::Exists(root_.Path("cfg/AOA.QXC")));
}

// Every softkey 1 action on a flight page ends by storing the page and saving.
TEST_F(RouterTest, SoftkeyOneStoresThePage) {
    At(3, 42);
    G_NVRam.screenConfig = 1;
    Key(1);
    EXPECT_EQ(G_NVRam.screenConfig, 3);
    EXPECT_TRUE(Saved());
}

// The flight pages' softkeys with a blank label do nothing, except the few the
// tables let act: clock FORMAT while the time is set, the EGT/CHT bar graph,
// the display-options key 3, RETURN on a map-only page 8.
TEST_F(RouterTest, BlankLabelsDoNothing) {
    // Keys that act with a blank label: PAGE when the rotation stays (it still
    // rebuilds), clock FORMAT while the time is set, the EGT/CHT bar graph and
    // SEQ reset, display options key 3, RETURN on a map-only page 8, INFO (the
    // map's info page opens nothing without an item).
    const std::set<std::pair<int, int>> acting = {{0, 1},   {24, 2}, {33, 2}, {33, 4},
                                                  {422, 3}, {6, 1},  {62, 2}, {63, 2}};
    std::vector<int> paths;
    for (const auto branch : {menu::CoreMenus(), menu::SettingsMenus(), menu::MapMenus()})
        for (const menu::MenuPath& m : branch) paths.push_back(m.path);
    struct Setup {
        int page;
        void (*prepare)();
    };
    const Setup setups[] = {
        {2, [] {}},
        {3, [] {}},
        {1, [] {}},
        {5, [] {}},
        {8, [] { InstallOnly({}); }},
        {3, [] { InstallOnly({MOD_ENG}); }},
        {3, [] { G_clockMode = 0; }},
        {3, [] { G_engineCfg.engineType = ENGINE_ROTAX; }},
    };
    int checked = 0;
    for (const Setup& s : setups) {
        for (int path : paths) {
            for (int key = 1; key <= 5; ++key) {
                Fresh();
                s.prepare();
                At(s.page, path);
                if (path == 42224) G_pageId = 17;
                if (path == 4225) G_pageId = 30;
                if (path == 42254) G_pageId = 34;
                UpdateSoftkeys();
                const std::string label = Label(key);
                if (!(label.empty() || label == " ")) continue;
                if (acting.count({path, key}) != 0) continue;
                SCOPED_TRACE("page " + std::to_string(s.page) + " path " + std::to_string(path) + " key " +
                             std::to_string(key));
                NVRAM_RECORD before;
                std::memcpy(&before, &G_NVRam, sizeof before);
                const int32_t page = G_pageId, knob = G_knobRight.function;
                ClearSentEvents();
                Key(key);
                EXPECT_EQ(G_pageId, page);
                EXPECT_EQ(G_menuPath, path);
                EXPECT_EQ(G_knobRight.function, knob);
                EXPECT_EQ(std::memcmp(&before, &G_NVRam, kNVRamCrcSize), 0);
                EXPECT_EQ(SentEventCount(), 0) << CallsText();
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 30);
}

// A held softkey (key + 16) acts as the short press on every path except
// softkey 2 at the top level.
TEST_F(RouterTest, HeldKeysActAsShortPresses) {
    const int paths[] = {0, 2, 3, 4, 42, 422, 43, 45, 452, 6, 64, 642};
    for (int path : paths) {
        for (int key = 1; key <= 5; ++key) {
            if (path == 0 && key == 2) continue;
            SCOPED_TRACE("path " + std::to_string(path) + " key " + std::to_string(key));
            Fresh();
            const int page = (path == 6 || path == 64 || path == 642) ? 5 : 3;
            At(page, path);
            Key(key);
            const int32_t shortPage = G_pageId, shortPath = G_menuPath, shortKnob = G_knobRight.function;
            NVRAM_RECORD afterShort;
            std::memcpy(&afterShort, &G_NVRam, sizeof afterShort);
            Fresh();
            At(page, path);
            Key(key + 16);
            EXPECT_EQ(G_pageId, shortPage);
            EXPECT_EQ(G_menuPath, shortPath);
            EXPECT_EQ(G_knobRight.function, shortKnob);
            EXPECT_EQ(std::memcmp(&afterShort, &G_NVRam, offsetof(NVRAM_RECORD, crc)), 0);
        }
    }
}

TEST_F(RouterTest, PageStepsThroughTheRotationAndLeavesThePanCursor) {
    At(2, 0);
    G_mapPan.active = 1;
    const int32_t next = ProbeNextScreen(2);
    ASSERT_NE(next, 2);
    Key(1);
    EXPECT_EQ(G_pageId, next);
    EXPECT_EQ(G_savedPageId, 2);
    EXPECT_EQ(G_NVRam.screenConfig, next);
    EXPECT_EQ(G_mapPan.active, 0);
}

// ---- the start-up page ----

TEST_F(RouterTest, StartupPageAcceptsWithSoftkeyThreeOrAKnobPush) {
    for (int event : {3, 6, 7}) {
        SCOPED_TRACE(event);
        Fresh();
        G_pageId = kPageStartup;
        G_savedPageId = 3;
        InitScreenConfig();
        ClearSentEvents();
        Key(event);
        EXPECT_EQ(G_pageId, 3);
        EXPECT_EQ(G_Autopilot.present, 1);
        EXPECT_TRUE(Called("event 13 (0,0,0,0) apply 0")) << CallsText();
        EXPECT_TRUE(Called("event 22 (" + std::to_string(G_NVRam.vsBug) + ",0,0,0) apply 0")) << CallsText();
        EXPECT_TRUE(Called("event 37 (3,6,0,0) apply 1")) << CallsText();
    }
    // Not the primary display: no bugs and selections sent; no attitude: no autopilot.
    Fresh();
    InstallOnly({MOD_ENG});
    G_netAddr.ownUnit = 177;
    G_pageId = kPageStartup;
    G_savedPageId = 1;
    ClearSentEvents();
    Key(3);
    EXPECT_EQ(G_pageId, 1);
    EXPECT_EQ(G_Autopilot.present, 0);
    EXPECT_FALSE(Called("event 22 (" + std::to_string(G_NVRam.vsBug) + ",0,0,0) apply 0"));
}

TEST_F(RouterTest, StartupPageOtherKeysAndTurnsDoNothing) {
    G_pageId = kPageStartup;
    G_savedPageId = 3;
    for (int event : {1, 2, 4, 5, 8, 17, 19, 22, 28, 29}) {
        SCOPED_TRACE(event);
        ClearSentEvents();
        Key(event);
        EXPECT_EQ(G_pageId, kPageStartup);
        EXPECT_EQ(SentEventCount(), 0) << CallsText();
        EXPECT_EQ(G_enterCal, 0);
    }
    Turn(0, 3);
    EXPECT_EQ(G_pageId, kPageStartup);
    EXPECT_EQ(G_knobRight.detents, 0);
}

TEST_F(RouterTest, StartupCombinationsSetUpModeAndPanelModel) {
    G_pageId = kPageStartup;
    Key(30);  // softkeys 3 and 5 held
    EXPECT_EQ(G_enterCal, 1);
    EXPECT_TRUE(Logged("INFO: Going to Calibration"));
    EXPECT_EQ(G_pageId, kPageStartup);
    G_enterCal = 0;

    ASSERT_EQ(mkdir(root_.Path("cfg").c_str(), 0755), 0);
    for (int expected : {1, 2, 3, 4, 0}) {
        G_NVRam.dimLevel = 300;
        ClearSentEvents();
        G_dimLast.request = 0;
        Key(31);  // softkeys 4 and 5 held
        EXPECT_EQ(G_NVRam.systemType, expected);
        EXPECT_EQ(G_NVRam.dimLevel, 1000);
        EXPECT_EQ(G_dimLast.request, 1) << "the backlight starts again";
        // The panel model is written to the SYSTEM file and read back.
        EXPECT_NE(testsupport::ReadFile(root_.Path("cfg/SYSTEM.QXD")).find("SYSTEM_TYPE"), std::string::npos);
        EXPECT_EQ(G_softkeyX[1], expected <= 1 ? 83 : 139);
    }
}

// ---- softkey 1 and the alerts ----

TEST_F(RouterTest, SoftkeyOneAcknowledgesASoundingAlertFirst) {
    At(3, 42);
    G_currentAlert = 5;
    G_alerts[5] = ALERT{1, 1, 0, 100, 13, 1};
    Key(1);
    EXPECT_TRUE(Called("event 1 (5,0,0,0) apply 0")) << CallsText();
    EXPECT_EQ(G_currentAlert, -1);
    EXPECT_EQ(G_alerts[5].raised + G_alerts[5].audio, 0) << "silent until its condition ends";
    EXPECT_NE(testsupport::LogText(root_).find("ALERT: MAIN VOLTS Acknowledged By User @"), std::string::npos);
    EXPECT_EQ(G_menuPath, 42) << "the path's RETURN is skipped";
    EXPECT_EQ(G_alertAckLock, 1);
    EXPECT_EQ(G_NVRam.screenConfig, 3);

    // A second press within the lock does nothing, not even RETURN.
    ClearSentEvents();
    Key(1);
    EXPECT_EQ(G_menuPath, 42);
    EXPECT_EQ(SentEventCount(), 0);

    // The button decoder clears the lock 0.5 s later; then RETURN acts.
    G_alertAckLock = 0;
    Key(1);
    EXPECT_EQ(G_menuPath, 4);
}

TEST_F(RouterTest, CheckScreenAcknowledgesWithoutTheEventOrLock) {
    At(10, 0);
    G_currentAlert = 7;
    G_alerts[7] = ALERT{1, 1, 0, 100, 13, 1};
    Key(1);
    EXPECT_EQ(G_currentAlert, -1);
    EXPECT_NE(testsupport::LogText(root_).find("ALERT: AUX VOLTS Acknowledged By User @"), std::string::npos);
    EXPECT_FALSE(Called("event 1 (7,0,0,0) apply 0"));
    EXPECT_EQ(G_alertAckLock, 0);
    EXPECT_EQ(G_pageId, 10);
}

// ---- the CHECK screens ----

TEST_F(RouterTest, CheckScreenPassesKeysAndOneCallPerBatchOfDetents) {
    // On the VP-X sub-page with outputs 0 and 3 in use: NEXT and PREV (also
    // held) step the selection, CHECK goes back to the checklists.
    struct Case {
        int event;
        int32_t sel, page;
    };
    const Case cases[] = {{2, 3, kCheckPageVpx},  {3, 254, kCheckPageVpx}, {18, 3, kCheckPageVpx},
                          {19, 254, kCheckPageVpx}, {5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        Fresh();
        At(10, 0);
        G_Vpx.dev[0].enable = G_Vpx.dev[3].enable = 1;
        G_checkPage = kCheckPageVpx;
        Key(c.event);
        EXPECT_EQ(G_vpxSelDevice, c.sel);
        EXPECT_EQ(G_checkPage, c.page);
        EXPECT_EQ(G_menuPath, 0);
    }
    // RETURN in the flight-plan page's edit and chart states goes back to its view.
    for (int path : {633, 535}) {
        Fresh();
        At(10, path);
        Key(path == 535 ? 17 : 1);
        EXPECT_EQ(G_menuPath, 53) << path;
    }
    // The record key on path 523 switches NORMAL to RECORD.
    Fresh();
    At(10, 523);
    Key(6);
    EXPECT_EQ(G_NVRam.systemMode, SYSMODE_RECORD);
    EXPECT_EQ(G_menuPath, 523);
    G_NVRam.systemMode = SYSMODE_NORMAL;
    Fresh();
    At(10, 0);
    G_checkPage = kCheckPageVpx;
    for (int e : {12, 13, 16, 24}) Key(e);
    EXPECT_EQ(SentEventCount(), 0) << CallsText();
    EXPECT_EQ(G_vpxSelDevice, 0);
    EXPECT_EQ(G_checkPage, kCheckPageVpx);

    // On a checklist both knobs dim: one dim event for each batch of detents.
    At(10, 0);
    G_checkPage = 0;
    SetKnobFunction(&G_knobRight, KNOB_DIM);
    SetKnobFunction(&G_knobLeft, KNOB_DIM);
    Turn(0, 9);
    Turn(1, -2);
    int dims = 0;
    for (const std::string& c : Calls()) dims += c.rfind("event " + std::to_string(NET_EV_DIM) + " ", 0) == 0;
    EXPECT_EQ(dims, 2) << CallsText();
    EXPECT_EQ(G_knobRight.detents, 0);
    EXPECT_EQ(G_knobLeft.detents, 0);
}

TEST_F(RouterTest, CheckScreenReturnClimbsTheMaintenancePathsThenLeaves) {
    const std::pair<int, int> steps[] = {{5235, 523}, {5232, 523}, {5233, 523}, {523, 52}};
    for (auto [from, to] : steps) {
        At(16, from);
        Key(1);
        EXPECT_EQ(G_menuPath, to) << from;
        EXPECT_EQ(G_pageId, 16);
    }
    At(16, 52);
    G_savedPageId = 7;
    Key(1);
    EXPECT_EQ(G_menuPath, 0);
    EXPECT_EQ(G_pageId, 8) << "page 7 without the engine layer is laid out as 8";
}

// ---- confirmations ----

TEST_F(RouterTest, PendingConfirmationTakesEveryKey) {
    At(3, 0);
    AskYesNo(22, 320, 120, 163840, nullptr, nullptr, 0, nullptr, nullptr, 0, " TEST? ");
    Key(4);
    EXPECT_EQ(G_menuPath, 0) << "EFIS did not act";
    Key(1);  // YES
    EXPECT_FALSE(G_confirmRing[0].inUse);
    Key(4);
    EXPECT_EQ(G_menuPath, 4);
}

TEST_F(RouterTest, StopNavigationAsksYesOrNo) {
    At(5, 62);
    G_mapNav.gotoActive = G_mapNav.routeActive = 1;
    Key(4);
    ASSERT_TRUE(G_confirmRing[0].inUse);
    EXPECT_STREQ(G_confirmRing[0].text, " STOP INTERNAL NAVIGATION? ");
    Key(1);  // YES
    EXPECT_EQ(+G_mapNav.gotoActive, 0);
    EXPECT_EQ(+G_mapNav.routeActive, 0);
    EXPECT_EQ(G_menuPath, 6);

    At(5, 62);
    G_mapNav.gotoActive = G_mapNav.routeActive = 1;
    Key(4);
    Key(5);  // NO
    EXPECT_EQ(+G_mapNav.gotoActive, 1);
    EXPECT_FALSE(G_confirmRing[0].inUse);
}

TEST_F(RouterTest, DirectToTheAirportNearestThePanCursorAfterAYes) {
    At(5, 62);
    G_mapFileState = 0;
    G_mapReady = 1;
    // Drawn airports; the cursor on the own-ship point of a view centred just
    // north of the equator at 1 E, where a quarter degree north and a quarter
    // degree west are equally far (a zero coordinate is no position).
    struct Drawn {
        const char* ident;
        int32_t lat, lon;
    };
    constexpr int32_t kLat = 262144 / 100, kLon = 262144;
    const Drawn drawn[] = {{"KFAR", kLat + 262144 * 2, kLon},
                           {"KNA", kLat + 262144 / 4, kLon},
                           {"KNB", kLat, kLon - 262144 / 4}};
    static MAP_AIRPORT records[3];
    for (int i = 0; i < 3; ++i) {
        records[i] = {};
        std::strncpy(records[i].ident, drawn[i].ident, sizeof records[i].ident);
        records[i].lat = drawn[i].lat;
        records[i].lon = drawn[i].lon;
        G_mapDrawnApt[i] = &records[i];
    }
    G_mapDrawnAptCount = 3;
    G_mapPan.active = 1;
    G_mapView.centreLat = kLat;
    G_mapView.centreLon = kLon;
    G_mapPan.x = G_mapOwnShipXY[G_mapOrient & 3][0];
    G_mapPan.y = G_mapOwnShipXY[G_mapOrient & 3][1];
    G_mapPageFlags = 0x13;
    Key(5);
    EXPECT_STREQ(G_mapSelItem.airport.ident, "KNA") << "the first of equal distances";
    EXPECT_STREQ(G_mapGotoItem.airport.ident, "KNA");
    EXPECT_EQ(G_mapPageFlags & 0x13, 0);
    EXPECT_EQ(G_menuPath, 6);
    ASSERT_TRUE(G_confirmRing[0].inUse);
    EXPECT_STREQ(G_confirmRing[0].text, " SWITCH TO INTERNAL NAVIGATION? ");
    Key(1);
    EXPECT_EQ(+G_mapNav.gotoActive, 1);
    EXPECT_STREQ(NavSource(3)->route[1].id, "KNA");
}

TEST_F(RouterTest, ArrowKeyAskAnAutopilotModeConfirmedByTheSameKey) {
    At(3, 0);
    G_knobRight.function = KNOB_ALT;
    G_NVRam.apVertMode = 0;
    Key(11);
    ASSERT_TRUE(G_confirmRing[0].inUse);
    EXPECT_STREQ(G_confirmRing[0].text, " AP MODE V:ALT? ");
    EXPECT_EQ(G_confirmRing[0].boxRight, G_softkeyX[6]);
    EXPECT_EQ(G_confirmRing[0].textY, 443);
    EXPECT_EQ(G_confirmRing[0].duration, 98304u);
    // Too early: taken but not accepted.
    Key(11);
    EXPECT_EQ(G_NVRam.apVertMode, 0);
    TickAdvanceManual(50000);
    Key(11);
    EXPECT_EQ(G_NVRam.apVertMode, 4);
    EXPECT_TRUE(Called("event 37 (3,4,0,0) apply 1")) << CallsText();

    // Unanswered: the prompt ends and nothing changes.
    Fresh();
    At(3, 0);
    G_knobRight.function = KNOB_HDG;
    G_NVRam.apLatMode = 0;
    Key(9);
    EXPECT_STREQ(G_confirmRing[0].text, " AP MODE L:HDG? ");
    TickAdvanceManual(98304 + 32769);
    DrawMessages(&G_confirmRing[0]);
    EXPECT_FALSE(G_confirmRing[0].inUse);
    EXPECT_EQ(G_NVRam.apLatMode, 0);
}

// ---- knob detents on the flight pages ----

TEST_F(RouterTest, TurningKnobOneAlwaysRefreshesTheLabels) {
    SetPanel(3);
    At(3, 0);
    G_knobLeft.present = 1;
    G_knobLeft.function = KNOB_NONE;
    std::memset(G_softkeyLabels, 0, sizeof G_softkeyLabels);
    Turn(1, 2);
    EXPECT_EQ(Label(5), "CHECK");
    EXPECT_EQ(G_knobLeft.detents, 0);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// A chart file damaged on the card, a copy of three pages cut inside its last
// page, an empty one and one of garbage: a copy that fails to open leaves the
// information page as it was; the cut one opens on its first page, and the
// page that cannot be read closes the chart and leaves the chart's keys as
// RETURN does, back to the map.
TEST_F(RouterTest, DamagedChartFilesLeaveNoChartKeys) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> damage;
        bool opens;
    };
    const Case cases[] = {
        {"cut in the last page",
         [](const std::string& whole) {
             CHART_DIR dir;
             std::memcpy(&dir, whole.data(), sizeof dir);
             return whole.substr(0, dir.pages[2].dataOffset + dir.pages[2].dataLength / 2);
         },
         true},
        {"empty", [](const std::string&) { return std::string(); }, false},
        {"garbage", [](const std::string& whole) { return std::string(whole.size(), '\xA5'); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        At(5, 62);
        OpenChart();
        const std::string whole = testsupport::ReadFile(ChartFilePath());
        ChartClose();
        ASSERT_TRUE(testsupport::WriteFile(ChartFilePath(), c.damage(whole)));
        Key(3);  // CHART
        if (!c.opens) {
            EXPECT_EQ(G_chart.open, 0);
            EXPECT_EQ(G_menuPath, 62);
            EXPECT_TRUE(Logged("MAP IO: bad chart file: /media/card/CHARTS/KBML.QCH"));
            continue;
        }
        ASSERT_EQ(G_menuPath, 633);
        Key(4);  // NEXT: page 1
        ASSERT_EQ(G_chart.page, 1);
        ASSERT_EQ(G_menuPath, 633);
        EXPECT_EQ(Label(3), "PREV");
        Key(4);  // NEXT: page 2, cut short
        EXPECT_TRUE(Logged("MAP IO: bad chart file: KBML.QCH"));
        EXPECT_EQ(G_chart.open, 0);
        EXPECT_EQ(G_menuPath, 6) << "the chart's keys stay after the chart closed";
        EXPECT_EQ(G_mapPageFlags & (kMapChartShown | kMapInfoOpen), 0u);
        EXPECT_NE(Label(3), "PREV");
        EXPECT_NE(Label(4), "NEXT");
        EXPECT_EQ(G_mapTexJob.request, 1) << "the map background is painted again";
    }
}

// The fuel computer's fills and adjustment: the totals (tenths), the fuel
// computer's values, the log line in the unit shown, the event, the save.
TEST_F(RouterTest, FuelComputerFillsAndAdjusts) {
    G_instLimits[TANK_1].MAX = G_instLimits[TANK_2].MAX = 25;
    G_instLimits[TANK_3].MAX = G_instLimits[TANK_4].MAX = 10;
    At(3, 32);
    Key(3);  // FILL MAINS
    EXPECT_EQ(double{G_NVRam.galsRem}, 50.0);
    EXPECT_EQ(double{G_NVRam.galsUsed}, 20.0);
    const int32_t used = G_instValue[FUEL_COMP].value, remaining = G_instValue[FUEL_COMP].auxValue;
    EXPECT_EQ(used, 20);
    EXPECT_EQ(remaining, 50);
    EXPECT_TRUE(Logged("FUEL COMP: Fill Mains (GAL USED) Rem:5.0 Used:2.0"));
    EXPECT_TRUE(Called("event 4 (20,50,0,0) apply 0")) << CallsText();
    EXPECT_TRUE(SavedNow());

    G_NVRam.knobAdjust = 3;
    Key(5);  // ADJ.
    EXPECT_EQ(double{G_NVRam.galsUsed}, 17.0);
    EXPECT_EQ(double{G_NVRam.galsRem}, 53.0);
    EXPECT_EQ(int32_t{G_NVRam.knobAdjust}, 0);
    EXPECT_TRUE(Logged("FUEL COMP: Adjust (GAL USED) Rem:5.3 Used:1.7"));

    // Litres: FILL ALL leaves nothing used; -7 on the knob moves -2 gallons.
    G_instLimits[FUEL_FLOW].UNITS = 1;
    Key(4);
    EXPECT_EQ(double{G_NVRam.galsUsed}, 0.0);
    EXPECT_EQ(double{G_NVRam.galsRem}, 70.0);
    EXPECT_TRUE(Logged("FUEL COMP: Fill All (LTR USED) Rem:26.5 Used:0.0"));
    G_NVRam.knobAdjust = -7;
    Key(5);
    EXPECT_EQ(double{G_NVRam.galsUsed}, 2.0);
    EXPECT_EQ(double{G_NVRam.galsRem}, 68.0);
}

}  // namespace
}  // namespace uitest
