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
// EGTCHT.QXC: the EGT, TIT and CHT curves.
bool WriteEgtChtCalFile();  // false when the file could not be written
void ParseEgtChtCal();
void ParseTankCal();

