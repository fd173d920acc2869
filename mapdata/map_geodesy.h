// The map's use of the geodesy: the projection of a position onto the moving
// map (double precision) and the nearest-first ordering of one cached square's
// airports and obstacles.
#pragma once
#include "core/geodesy.h"
#include "mapdata/maprecords.h"

// Screen x and y (xy[0], xy[1]) of the position on the current map view.
void MapLatLonToScreen(const GEO_POS& pos, double xy[2]);
// Orders the square's airport index list nearest to pos first, with the
// distances (tenths of a nautical mile) beside it. Nothing while the map is
// not usable and ready.
void MapSortSquareAirports(MAP_SQUARE* square, const GEO_POS& pos);
// Orders the square's obstacle index list nearest to the map centre first
// (distances in 2^-18 degree); the obstacle count is first held to 3500.
void MapSortSquareObstacles(MAP_SQUARE* square);
// Re-sorts the obstacles of square 0..24 of the 5 x 5 square cache by distance.
void MapSortObstacles(int32_t square);
