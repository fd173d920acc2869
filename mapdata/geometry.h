// Plain geometry of positions (latitude, longitude as int32, 2^-18 degree):
// boxes of terrain-grid cells and their overlap, point and angle comparisons.
#pragma once
#include <cstdint>

// Terrain-grid cells of a frame, inclusive. Empty: (10000, 10000, -10000,
// -10000).
struct GRID_BOX {
    int16_t minCol, minRow, maxCol, maxRow;
};

// 1 when the two boxes share no cell.
int GridBoxesDisjoint(const GRID_BOX* a, const GRID_BOX* b);

// 1 when both points are equal, or either is missing.
int SamePoint(const int32_t* a, const int32_t* b);
// 1 when the positions at byte 8 of two records are equal; 0 for a missing one.
int SamePosition(const void* a, const void* b);
// a - b in degrees, brought into -180 < d < 180.
float AngleDiffDeg(float a, float b);
