// Settings and the run-time state derived from them.
#pragma once
#include <cstdint>

// Bit n set: page id n can be shown with the installed modules.
extern uint32_t G_availScreens;
// Outside-air-temperature display unit of the settings record (1: Celsius).
int32_t SettingsOatUnits();
