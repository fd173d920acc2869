// The set-up pages and the set-up menu's items, one row each.
#include "setup/calpage_table.h"

#include "attitude/airdata_sampling.h"
#include "attitude_pages/airdata_pages.h"
#include "core/netlink.h"
#include "devices/protocols.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine/engine.h"
#include "setup/install_pages.h"
#include "setup/setup_pages.h"
#include "setup/card_pages.h"
#include "vpx/vpx_link.h"
#include "vpx_pages/vpx_setup_pages.h"

namespace {

using P = CalPane;

// Ascending by page id; parents: the admin page for 36, 38 and 47, the files
// menu for its sub-pages, the diagnostics menu for its tests, else the menu.
constexpr CAL_PAGE_ROW kCalPages[] = {
    {kCalPageAdmin, P::None, [] { AdminSettingsPage(); }, kCalPageMenu, "admin settings"},
    {kCalPageAltitude, P::None, [] { AltitudeConfigPage(); }, kCalPageMenu, "altitude"},
    {kCalPageAirspeed, P::None, [] { AirspeedConfigPage(); }, kCalPageMenu, "airspeed"},
    {kCalPageAoa, P::None, [] { AoaConfigPage(); }, kCalPageMenu, "AOA"},
    {kCalPageBatVolts, P::None, [] { SensorConfigPage(BATVOLTS); }, kCalPageMenu, "battery voltage"},
    {kCalPageVolts, P::None, [] { SensorConfigPage(VOLTS); }, kCalPageMenu, "primary voltage"},
    {kCalPageBackVolts, P::None, [] { SensorConfigPage(BACKVOLTS); }, kCalPageMenu, "backup voltage"},
    {kCalPageManifold, P::None, [] { SensorConfigPage(MANIFOLD); }, kCalPageMenu, "manifold"},
    {kCalPageOat, P::None, [] { OatConfigPage(); }, kCalPageMenu, "OAT"},
    {kCalPageAircraftInfo, P::None, [] { AircraftInfoPage(); }, kCalPageMenu, "aircraft info"},
    {kCalPageRpm, P::None, [] { ConfigRpmPage(); }, kCalPageMenu, "RPM"},
    {kCalPageFuelFlow, P::None, [] { ConfigFuelFlowPage(); }, kCalPageMenu, "fuel flow"},
    {kCalPageFuelComputer, P::None, [] { ConfigFuelComputerPage(); }, kCalPageMenu, "fuel computer"},
    {kCalPageFuelPsi, P::None, [] { SensorConfigPage(FUEL_PSI); }, kCalPageMenu, "fuel pressure"},
    {kCalPageAmpsShunt, P::None, [] { SensorConfigPage(AMPS_SHUNT); }, kCalPageMenu, "shunt amperage"},
    {kCalPageAmpsHall, P::None, [] { SensorConfigPage(AMPS_HALL); }, kCalPageMenu, "hall-effect amperage"},
    {kCalPageOilPsi, P::None, [] { SensorConfigPage(OIL_PSI); }, kCalPageMenu, "oil pressure"},
    {kCalPageOilTemp, P::None, [] { SensorConfigPage(OIL_TEMP); }, kCalPageMenu, "oil temperature"},
    {kCalPageEgt, P::None, [] { ConfigEgtChtPage(EGT_1); }, kCalPageMenu, "EGT"},
    {kCalPageCht, P::None, [] { ConfigEgtChtPage(CHT_1); }, kCalPageMenu, "CHT"},
    {kCalPageTit, P::None, [] { ConfigEgtChtPage(TIT_1); }, kCalPageMenu, "TIT"},
    {kCalPageHorsepower, P::None, [] { ConfigHorsepowerPage(); }, kCalPageMenu, "horsepower"},
    {kCalPageCarbTemp, P::None, [] { SensorConfigPage(CARB_TEMP); }, kCalPageMenu, "carb temperature"},
    {kCalPageTank1, P::None, [] { ConfigFuelTankPage(TANK_1); }, kCalPageMenu, "tank 1"},
    {kCalPageTank2, P::None, [] { ConfigFuelTankPage(TANK_2); }, kCalPageMenu, "tank 2"},
    {kCalPageTank3, P::None, [] { ConfigFuelTankPage(TANK_3); }, kCalPageMenu, "tank 3"},
    {kCalPageTank4, P::None, [] { ConfigFuelTankPage(TANK_4); }, kCalPageMenu, "tank 4"},
    {kCalPageElevTrim, P::None, [] { ConfigTrimPage(ELEV_TRIM); }, kCalPageMenu, "elevator trim"},
    {kCalPageAilTrim, P::None, [] { ConfigTrimPage(AIL_TRIM); }, kCalPageMenu, "aileron trim"},
    {kCalPageFlap, P::None, [] { ConfigFlapPage(); }, kCalPageMenu, "flap position"},
    {kCalPageCoolTemp, P::None, [] { SensorConfigPage(COOL_TEMP); }, kCalPageMenu, "coolant temperature"},
    {kCalPageInternalTemp, P::None, [] { SensorConfigPage(SENSORTEMP); }, kCalPageMenu, "internal temperature"},
    {kCalPageSoundTest, P::None, [] { DrawSoundTest(50); }, kCalPageMenu, "sound test"},
    {kCalPageInputs, P::None, [] { InputsConfigPage(); }, kCalPageMenu, "inputs"},
    {kCalPageEngineTimers, P::None, [] { ConfigEngineTimersPage(); }, kCalPageMenu, "engine timers"},
    {kCalPageFiles, P::None, [] { FilesMenuPage(1); }, kCalPageAdmin, "files menu"},
    {kCalPageDiagnostics, P::None, [] { DiagnosticsMenu(1); }, kCalPageAdmin, "diagnostics menu"},
    {kCalPageLoopBack0, P::DiagMenu, [] { LoopBackTestPage(0, 260, 196); }, kCalPageDiagnostics, "loop-back port 0"},
    {kCalPageLoopBack0 + 1, P::DiagMenu, [] { LoopBackTestPage(1, 260, 196); }, kCalPageDiagnostics, "loop-back port 1"},
    {kCalPageLoopBack0 + 2, P::DiagMenu, [] { LoopBackTestPage(2, 260, 196); }, kCalPageDiagnostics, "loop-back port 2"},
    {kCalPageLoopBack0 + 3, P::DiagMenu, [] { LoopBackTestPage(3, 260, 196); }, kCalPageDiagnostics, "loop-back port 3"},
    {kCalPageLoopBack4, P::DiagMenu, [] { LoopBackTestPage(4, 260, 196); }, kCalPageDiagnostics, "loop-back port 4"},
    {kCalPageAutoCal, P::DiagMenu, [] { AutoCalPage(1, 260, 196); }, kCalPageDiagnostics, "air-data auto calibration"},
    {kCalPageArincVor, P::DiagMenu, [] { ArincTestPage(260, 183, 0); }, kCalPageDiagnostics, "ARINC VOR test"},
    {kCalPageArincGps, P::DiagMenu, [] { ArincTestPage(260, 183, 1); }, kCalPageDiagnostics, "ARINC GPS test"},
    {kCalPageTransfer, P::None, [] { TransferFilesPage(); }, kCalPageAdmin, "file transfer"},
    {kCalPageLeaving, P::None, nullptr, kCalPageMenu, "leaving"},
    {kCalPageInternalFiles, P::FilesMenuKeys, [] { InternalFilesPage(144); }, kCalPageFiles, "internal files"},
    {kCalPageSdCard, P::FilesMenu, [] { DrawSDCardDir(144); }, kCalPageFiles, "SD card files"},
    {kCalPageArincUpgrade, P::FilesMenu, [] { ArincUpgradePage(144, kCalPageArincUpgrade); }, kCalPageFiles,
     "ARINC upgrade"},
    {kCalPageSvn, P::None, [] { SvnConfigPage(); }, kCalPageMenu, "synthetic vision"},
    {kCalPageBatteryTest, P::DiagMenu, [] { BatteryTestPage(183); }, kCalPageDiagnostics, "battery test"},
    {kCalPageVpx, P::None, [] { VPX_ConfigMenuPage(260, 41, 0, 459); }, kCalPageMenu, "VP-X configuration"},
    {kCalPageArincTcasUpgrade, P::FilesMenu, [] { ArincUpgradePage(144, kCalPageArincTcasUpgrade); }, kCalPageFiles,
     "ARINC TCAS upgrade"},
    {kCalPageNavPanelTest, P::DiagMenu, [] { NavPanelTestPage(260, 183); }, kCalPageDiagnostics, "NAV panel test"},
};

constexpr bool Ascending() {
    for (size_t i = 1; i < std::size(kCalPages); ++i)
        if (kCalPages[i].page <= kCalPages[i - 1].page) return false;
    return true;
}
static_assert(Ascending(), "one row per page id, in order");

using R = CalItemRule;

constexpr CAL_MENU_ITEM kCalMenu[kCalMenuItems] = {
    {"1. Admin Settings", nullptr, R::Normal, kCalPageAdmin},
    {"2. Altitude", nullptr, R::Air, kCalPageAltitude},
    {"3. Airspeed", nullptr, R::Air, kCalPageAirspeed},
    {"4. AOA", nullptr, R::Aoa, kCalPageAoa},
    {"5. Battery Voltage", nullptr, R::Normal, kCalPageBatVolts},
    {"6. Primary Voltage", nullptr, R::Normal, kCalPageVolts},
    {"7. Backup Voltage", nullptr, R::Normal, kCalPageBackVolts},
    {"8. OAT", nullptr, R::Oat, kCalPageOat},
    {"9. Aircraft Info", nullptr, R::Engine, kCalPageAircraftInfo},
    {"10. RPM", nullptr, R::Engine, kCalPageRpm},
    {"11. Manifold", nullptr, R::Engine, kCalPageManifold},
    {"12. Fuel Flow", nullptr, R::Engine, kCalPageFuelFlow},
    {"13. Fuel Computer", nullptr, R::Engine, kCalPageFuelComputer},
    {"14. Fuel Pressure", nullptr, R::Engine, kCalPageFuelPsi},
    {"15. Amperage (Shunt)", nullptr, R::Engine, kCalPageAmpsShunt},
    {"16. Amperage (Hall-Effect)", nullptr, R::Engine, kCalPageAmpsHall},
    {"17. Oil Pressure", nullptr, R::Engine, kCalPageOilPsi},
    {"18. Oil Temperature", nullptr, R::Engine, kCalPageOilTemp},
    {"19. Exhaust Gas Temp (EGT)", nullptr, R::Egt, kCalPageEgt},
    {"20. Cylinder Head Temp (CHT)", nullptr, R::Egt, kCalPageCht},
    {"21. Turbo Inlet Temp (TIT)", nullptr, R::Tit, kCalPageTit},
    {"22. Horsepower", nullptr, R::Grey, kCalPageHorsepower},
    {"23. Carb Temp", "23. Gear Box Temp", R::Engine, kCalPageCarbTemp},
    {"24. Tank 1", nullptr, R::Engine, kCalPageTank1},
    {"25. Tank 2", nullptr, R::Engine, kCalPageTank2},
    {"26. Tank 3", nullptr, R::Engine, kCalPageTank3},
    {"27. Tank 4", nullptr, R::Engine, kCalPageTank4},
    {"28. Elevator Trim", nullptr, R::Engine, kCalPageElevTrim},
    {"29. Aileron Trim", nullptr, R::Engine, kCalPageAilTrim},
    {"30. Flap Position", nullptr, R::Engine, kCalPageFlap},
    {"31. Coolant Temp", nullptr, R::Engine, kCalPageCoolTemp},
    {"32. Internal Temp", nullptr, R::Grey, kCalPageInternalTemp},
    {"33. Test Audio", nullptr, R::Normal, kCalPageSoundTest},
    {"34. Inputs", nullptr, R::Normal, kCalPageInputs},
    {"35. Synthetic Vision", nullptr, R::Normal, kCalPageSvn},
    {"36. VP-X Configuration", nullptr, R::Normal, kCalPageVpx},
};

constexpr int kColourNormal = 31, kColourGrey = 21;
constexpr int32_t kEngineSubaru = 7, kEngineNoTit1 = 8, kEngineNoTit2 = 9;

// A module whose values are measured here: installed and not receiving.
bool Measured(int32_t module) {
    const MODULE_CFG& m = G_modules[module];
    return m.hwMode != OFFLINE && m.netMode != NET_RCV;
}

bool Normal(CalItemRule rule) {
    const int32_t type = G_engineCfg.engineType;
    switch (rule) {
    case R::Normal: return true;
    case R::Grey: return false;
    case R::Air: return Measured(MOD_AIR);
    case R::Aoa: return Measured(MOD_AIR) && G_modules[MOD_AOA].hwMode != OFFLINE;
    case R::Oat: return !(G_modules[MOD_AIR].netState != 0 && G_modules[MOD_ENG].netState != 0);
    case R::Engine: return Measured(MOD_ENG);
    case R::Egt: return Measured(MOD_ENG) && type != kEngineSubaru;
    case R::Tit: return Measured(MOD_ENG) && type != kEngineSubaru && type != kEngineNoTit1 && type != kEngineNoTit2;
    }
    return true;
}

}  // namespace

std::span<const CAL_PAGE_ROW> CalPageRows() { return kCalPages; }

const CAL_PAGE_ROW* FindCalPage(int32_t page) {
    for (const CAL_PAGE_ROW& row : kCalPages)
        if (row.page == page) return &row;
    return nullptr;
}

int32_t CalPageParent(int32_t page) {
    const CAL_PAGE_ROW* row = FindCalPage(page);
    return row != nullptr ? row->parent : kCalPageMenu;
}

void DrawCalPage(const CAL_PAGE_ROW& row) {
    switch (row.pane) {
    case P::None: break;
    case P::FilesMenuKeys: FilesMenuPage(1); break;
    case P::FilesMenu: FilesMenuPage(0); break;
    case P::DiagMenu: DiagnosticsMenu(0); break;
    }
    if (row.draw != nullptr) row.draw();
}

std::span<const CAL_MENU_ITEM> CalMenuItems() { return kCalMenu; }

int CalMenuItemColour(int item) {
    if (item < 1 || item > kCalMenuItems) return kColourNormal;
    return Normal(kCalMenu[item - 1].rule) ? kColourNormal : kColourGrey;
}

const char* CalMenuItemText(int item) {
    if (item < 1 || item > kCalMenuItems) return "";
    const CAL_MENU_ITEM& it = kCalMenu[item - 1];
    return it.subaruText != nullptr && G_engineCfg.engineType == kEngineSubaru ? it.subaruText : it.text;
}
