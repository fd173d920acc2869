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

// The calibration segment in use of an instrument: value = raw x slope + offset.
struct INST_GAUGE {
    float slope;
    float offset;
};
extern INST_GAUGE G_instGauge[INST_COUNT];
// Chooses the calibration segment for an A/D value (mode 1) or a display value
// (mode 0) and leaves its slope and offset in the instrument's G_instGauge.
void SelectCalSegment(int32_t inst, int32_t value, int32_t mode);
