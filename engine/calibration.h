// Instrument names and the engine configuration and calibration files.
#pragma once
#include "engine/instruments.h"

constexpr int kCalMaxPoints = 24;

// Instrument names by instrument number; the first part of every instrument key.
extern const char G_instKeys[INST_COUNT][16];

// Rebuilds the calibration segments of an instrument from its points.
void BuildCalCurve(int32_t inst);
// Apply the staged ENGINE.QXD, EGTCHT.QXC and TANKS.QXC pairs.
void ParseEngineCfg();
void ParseEgtChtCal();
void ParseTankCal();
