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
// The box of plus or minus halfSize cells (truncated toward zero) around the
// cell of a position (terrain-grid cells of 1/120 degree, nearest with halves
// away from zero). The cells are counted in the frame anchored at latitude and
// longitude 0, the synthetic-vision scene's frame before it builds a mesh; the
// frames of its meshes are the same grid shifted by whole cells, so a caller
// that compares boxes with each other (the runway search of the map loaders)
// gets the same answer in either, up to single-precision rounding.
void GridBoxAroundPoint(GRID_BOX* box, const int32_t* position, float halfSize);

// Nearest integer with halves away from zero, saturated to int32 (NaN gives 0).
// Inline: the scene's mesh and areas call it for every grid point they place.
inline int32_t SvnNearest(double x) {
    const double r = x >= 0 ? x + 0.5 : x - 0.5;
    if (!(r > -2147483649.0)) return x != x ? 0 : INT32_MIN;  // NaN gives 0
    if (!(r < 2147483648.0)) return INT32_MAX;
    return static_cast<int32_t>(r);
}
// Truncation toward zero saturated to int16 (NaN gives 0).
int16_t SvnSaturate16(double x);

// 1 when both points are equal, or either is missing.
int SamePoint(const int32_t* a, const int32_t* b);
// 1 when the positions at byte 8 of two records are equal; 0 for a missing one.
int SamePosition(const void* a, const void* b);
// a - b in degrees, brought into -180 < d < 180.
float AngleDiffDeg(float a, float b);
