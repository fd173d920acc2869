// The moving map's geometry over its view record (records/map_view_record.h): the
// fixed-point projection and its inverse, the view box and the terrain tile
// test, the conversions of a position to the terrain grid and the background
// texture, the own-ship position, and the map region's tests of a point or a
// segment, the layers' clip rectangle and whether the air-data insets are
// shown. Positions are latitude, longitude in 2^-18 degree; screen y grows
// downwards.
#pragma once
#include <cstdint>

#include "grl2/lists.h"
#include "mapdata/maprecords.h"
#include "records/map_view_record.h"

struct MAP_XY {
    int32_t x, y;
};
// Screen pixel of a position (position[0] latitude, position[1] longitude).
MAP_XY MapProjectFixed(const int32_t* position);
inline MAP_XY MapProjectFixed(const MAP_POINT& p) {
    const int32_t position[2] = {p.lat, p.lon};
    return MapProjectFixed(position);
}
// A geographic position (2^-18 degree).
struct MAP_LATLON {
    int32_t lat, lon;
};
// The position under a screen point.
void MapScreenToLatLon(int32_t x, int32_t y, MAP_LATLON* out);
// Latitude (degrees) under a screen point.
double MapScreenToLat(double x, double y);
// Recomputes G_mapView.viewBox for the map region.
void MapUpdateViewBox();
// 1 when the terrain tile whose first grid cell is (column, row) overlaps the
// background image around the view centre.
int MapTileInView(int32_t column, int32_t row);

// Terrain grid row and column of a position (rows grow southwards), as float
// and in 2^-18 cell.
float TerrainLonToCol(const int32_t* position);
float TerrainLatToRow(const int32_t* position);
int32_t TerrainLonToColFixed(const int32_t* position);
int32_t TerrainLatToRowFixed(const int32_t* position);

// Pixel of the 1024 x 1024 background texture of a position.
void MapTexturePixel(const int32_t* position, float* x, float* y);

// The map's own-ship position (2^-18 degree): the last one the centre update
// took, at start the saved position.
void MapOwnShipPosition(int32_t* lat, int32_t* lon);

// 1 when the map region is active and (x, y) lies within it or 50 px around it.
int MapPointInView(int32_t x, int32_t y);
// 1 when the map region is active and the rectangle spanned by the two points
// meets it (edges included). The map's circle and arc drawers ask it with the
// whole circle's bounding box before they draw.
int MapSegmentInView(float x0, float y0, float x1, float y1);
// The rectangle the map layers draw in: the map region, ending at the top of
// the engine strip where the strip lies over the region's bottom (the map
// pages with the engine strip). The background picture still fills the region.
GRL2_RECT MapLayerClip();
// 1 while the air-data insets are shown over the map.
int MapTapesShown();
