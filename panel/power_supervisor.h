// Power supervision: the supply voltages from the I/O processor's analog
// channels, battery operation with its warnings and the orderly power-down,
// the battery icon and the cooling fan. The records it writes (G_powerState,
// the warning text, the icon level) are core's (core/power_state.h).
#pragma once
#include <cstdint>

// Samples instrument 4 (BATVOLTS), 5 (VOLTS) or 7 (BACKVOLTS) from its analog
// channel into G_instValue, in tenths of a volt; other instruments are ignored.
void SampleVoltage(int32_t inst);
// One step of the 8-step sampling cycle (every 1638 ticks): step 0 VOLTS,
// step 2 BACKVOLTS, step 5 BATVOLTS.
void SampleVoltages();
// 40 samples of the three voltages at start.
void PrimeVoltages();

// The power monitor (every 6554 ticks).
void BatteryMonitor();
// The monitor's own state back to its start values (start hold, fan off).
void ResetPowerMonitor();
// The power-down's field altitude: the current altitude goes into the settings
// record for the next start's baro setting, unless the aircraft is moving, one
// is held already, or the air data are not valid.
void SaveFieldAltitude();
// Saves the settings, ends the program in order and asks for power-off. Never
// returns.
[[noreturn]] void SystemShutdown();

// The program's clean-up of its files and helpers, installed by the program's
// top at start; SystemShutdown calls it when set.
extern int (*G_shutdownCleanup)();

// Tick of the last reading of channel 5 or 7 older than this: the I/O
// processor's data are stale and no battery decision is made.
constexpr uint32_t kPowerDataStaleTicks = 65536;
