// The engine monitor's set-up pages (set-up mode); their RETURN goes back to
// the menu.
#pragma once
#include <cstdint>

void ConfigRpmPage();
void ConfigFuelFlowPage();
void ConfigFuelComputerPage();
void ConfigHorsepowerPage();
void ConfigFlapPage();
void ConfigEngineTimersPage();
// By instrument number: EGT_1, CHT_1 or TIT_1; TANK_1 to TANK_4; ELEV_TRIM or AIL_TRIM.
void ConfigEgtChtPage(int32_t inst);
void ConfigFuelTankPage(int32_t inst);
void ConfigTrimPage(int32_t inst);
// Back to item 1 (engine state reset).
void ResetFuelFlowPageState();
// The cursors and switches of the fuel computer and horsepower pages.
void ResetFuelPagesState();
// The tank page's cursor and column, the timer page's cursor and step.
void ResetTankPageState();
void ResetTimerPageState();
// The RPM, thermocouple and trim pages back to item 1, the thermocouple page
// uninitialised.
void ResetInstrumentPagesState();
void ResetFlapPageState();
