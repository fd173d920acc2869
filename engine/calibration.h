// Instrument names, calibration curves and the engine configuration and
// calibration files (cfg/ENGINE.QXD, cfg/ENGINE.QXC, cfg/EGTCHT.QXC).
#pragma once
#include "engine/instruments.h"

// Instrument names by instrument number; the first part of every instrument key.
extern const char G_instKeys[INST_COUNT][16];

// Rebuilds the pieces of an instrument's curve from its points; a point count
// outside 0..24 is corrected in the record, fewer than 2 points give the
// identity (and the count 2).
void BuildCalCurve(int32_t inst);
// Chooses the piece for a raw value (mode 1) or a display value (mode 0) and
// stores its slope and offset in G_instGauge[inst]; a zero slope is stored as
// 1.0 and logged.
void SelectCalSegment(int32_t inst, int32_t value, int32_t mode);
// Index of the piece of a table of count pieces whose interval (by start)
// holds value; -1 when count is below 2.
int32_t FindCalSegment(const CAL_SEGMENT* table, int32_t count, int32_t value);
// Lets every instrument log its zero-slope line again (state reset).
void ResetCalSegmentLog();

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

