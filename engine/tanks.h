// Fuel tanks: the calibration record of each tank with its ground and flight
// columns, TANKS.QXC, and the curve pieces built from the table and chosen for
// a reading. The set-up page and the engine page's tank columns are
// engine_pages/tank_pages.cpp.
#pragma once
#include <cstdint>

#include "core/numeric.h"

constexpr int32_t kTankMaxPoints = 15;
constexpr int32_t kTankColumns = 2;  // 0 ground, 1 flight

struct TANK_POINT {
    int32_t displayValue;  // quantity, tenths of the fuel unit
    int32_t adGround;
    int32_t adFlight;
};
struct TANK_SEGMENT {
    float slope;
    float offset;
    int32_t start;  // raw value of the piece's first point
};
struct TANK_CAL {
    int32_t numCalPts;  // points in use, held to 1..15 (0 or less reads as 15)
    TANK_POINT points[kTankMaxPoints];
    int32_t plateauRaw[kTankColumns];  // raw value where the column stops changing, 0 none
    int32_t plateauIdx[kTankColumns];  // its point, numCalPts - 1 when none
    TANK_SEGMENT segments[kTankColumns][kTankMaxPoints];
    MEAN_FILTER inputFilter;  // the tank's raw input, window 100 (value update)
};
// By tank, TANK_1 .. TANK_4.
extern TANK_CAL G_tankCal[4];

// The point count the tables use: 1..15; 0 or less and anything above 15
// read as 15.
int32_t TankPointCount(int32_t stored);

// TANKS.QXC: writes the four tables (shows DONE or ERROR); false when the
// file could not be written.
bool WriteTankCalFile();
// Applies the staged key/value pairs to the tables and rebuilds the pieces.
void ParseTankCal();
// Reads TANKS.QXC and applies it (the pieces are rebuilt also without a file).
void LoadTankCalFile();
// Both columns' pieces of tank inst (TANK_1 .. TANK_4).
void BuildTankSegments(int32_t inst);
// The column and piece for a filtered reading into G_instGauge[inst]'s slope
// and offset; 1 when the reading lies on the plateau or the table is flat.
int32_t SelectTankSegment(int32_t inst, int32_t raw);
// The count of logged readings no piece takes back to 0 (engine state reset).
void ResetTankLog();
