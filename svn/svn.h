// Synthetic vision: what the rest of the display calls.
#pragma once
#include <cstdint>

#include "svn/flightdata.h"

// Builds the scene's GL objects once the EGL context is current; called by
// GRL2_Init after its own list programs and before it looks up their uniforms.
void SVN_Init();

int SVN_IsEnabled();
void SVN_buildScene();
void SVN_draw();
// 1 while the terrain grid around the aircraft is loaded.
int TerrainGridValid();

// Terrain-grid cell boxes (minimum column, minimum row, maximum column, maximum
// row) of plus or minus halfSize cells around a position (latitude, longitude
// in 2^-18 degree), and whether two boxes do not overlap (1) or do (0).
void GridBoxAroundPoint(int16_t* box, const int32_t* position, int32_t halfSize);
int GridBoxesDisjoint(const int16_t* a, const int16_t* b);
