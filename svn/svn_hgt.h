// An SRTM tile (1201 x 1201 big-endian metres, north row first) put straight
// into the terrain grid and its fine plane, for the scene viewer, tests and
// benchmarks: every tenth sample is a cell, code (metres + 500) / 20 and the
// rest in the fine plane, as the map's converter stores them.
#pragma once
#include <cstdint>

// The tile's south-west corner is read from its name (N44W072.hgt). The grid
// takes its reference (cell 1500, 1500) at refLat, refLon (2^-18 degree,
// whole 1/120 degree from the tile's corner). 1 when the tile was read.
int SVN_LoadHgtGrid(const char* path, int32_t refLat, int32_t refLon);
