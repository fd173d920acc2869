// The engine configuration and calibration files (cfg/ENGINE.QXD, cfg/ENGINE.QXC, cfg/EGTCHT.QXC).
#pragma once
#include "engine/engine.h"

// ENGINE.QXD: stages its pairs (returns the count), writes, applies the staged
// pairs, and loads it with the repairs and derived words.
int StageEngineCfg();
bool WriteEngineCfgFile();  // false when the file could not be written
void ParseEngineCfg();
void LoadEngineCfgFile();
// ENGINE.QXC: calibration set 0.
bool WriteEngineCalFile();  // false when the file could not be written
// The instrument curves' calibration keys of set 0 (ENGINE.QXC), 2
// (AIRDATA.QXC) or 3 (SYSTEM.QXC): StageCalKeys stages them and returns the
// pair count (0 for other sets); ApplyCalCurveKeys applies the staged pairs to
// the set's curves and rebuilds each, and returns true when an air-data set
// held curves of BATVOLTS, VOLTS or BACKVOLTS (they belong in SYSTEM.QXC).
// The SYSTEM configuration's ApplyCalKeys (attitude/syscfg.h) applies every set.
int StageCalKeys(int32_t set);
bool ApplyCalCurveKeys(int32_t set);
// EGTCHT.QXC: the EGT, TIT and CHT curves.
bool WriteEgtChtCalFile();  // false when the file could not be written
void ParseEgtChtCal();
void ParseTankCal();

