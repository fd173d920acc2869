// The moving map's view: the zoom level and its scale tables, the layer
// switches, the units and weather source the map shows, the view record, the
// rotation and orientation, the own-ship points and the background texture's
// snapshot. Written by the map (map/); read by the pages that draw over the
// map, the map database's queue and the weather products. Positions are
// latitude, longitude in 2^-18 degree; map angles are tenths of a degree.
#pragma once
#include <cstdint>

#include "records/mapbox.h"

extern int32_t MapZoom;  // zoom level 0 (widest) .. 12
// Layer switches, 0/1.
extern int32_t G_mapPvt, G_mapInts, G_mapAir, G_mapEngine, G_mapTerr, G_mapNxrd, G_mapLght, G_mapWnds;
extern int32_t G_navUnits;          // 0 KTS/NM, 1 MPH/SM, 2 KPH/KM
extern int32_t G_mapWeatherDevice;  // 0 off, 1 XM, 2 FIS-B

struct MAP_VIEW {
    MAP_BBOX viewBox;  // the area the map region shows (1/180 degree)
    MAP_BBOX texBox;   // the area of the 1024 x 1024 background image
    int32_t squareLon, squareLat;  // centre square of the square cache
    int32_t blockLon, blockLat;    // 5-degree block of the coarse vectors
    int32_t layoutChanged[2];      // set by the screen builder, cleared by a full redraw
    int32_t redrawState;           // 0 never drawn, 1 requested, 2..4 in progress, 5 drawn
    int32_t texChanged;            // the background image must be repainted
    int32_t centreLat, centreLon;  // the view centre
};
extern MAP_VIEW G_mapView;

// Zoom tables: pixels per degree of latitude x 2^18, its inverse (degrees per
// pixel x 2^18) and terrain-grid cells (1/120 degree) per pixel x 2^18.
constexpr int kMapZoomLevels = 13;
constexpr int32_t G_mapZoomScale[kMapZoomLevels] = {8650752,   17301504,  24029954,  36044800,  54067200,
                                                    72089600,  108134400, 144179200, 216268800, 360448000,
                                                    540672000, 720896000, 1081344000};
constexpr int32_t G_mapZoomInvScale[kMapZoomLevels] = {7943, 3971, 2859, 1906, 1271, 953, 635,
                                                       476,  317,  190,  127,  95,   63};
constexpr int32_t G_mapZoomGridStep[kMapZoomLevels] = {953250, 476625, 343169, 228780, 152520, 114390, 76260,
                                                       57195,  38130,  22878,  15252,  11439,  7626};
consteval bool MapZoomTablesAgree() {
    for (int z = 0; z < kMapZoomLevels; ++z) {
        const int64_t s = G_mapZoomScale[z];
        if (G_mapZoomInvScale[z] != (int64_t{1} << 36) / s) return false;
        if (G_mapZoomGridStep[z] != (int64_t{120} << 36) / s) return false;
    }
    return true;
}
static_assert(MapZoomTablesAgree(), "zoom tables: inverse = 2^36 / scale, grid step = 120 x 2^36 / scale");

extern int32_t G_mapRotation;     // true direction up on the screen, 0..3599 tenths
extern float G_mapRotationRad;    // the same in radians
extern int32_t G_mapOrient;       // bit 1 north-up; bit 0 only picks an own-ship entry
extern int16_t G_mapOwnShipXY[4][2];  // own-ship x, y per orientation (0, 1 track-up)
extern int32_t G_mapLastZoom;     // the zoom level last logged
// 0: the map centre is never held away from the own ship.
int32_t MapCentreHeld();

// The background texture's centre, longitude scale and zoom as the texture job
// took them at the start of its current build.
struct MAP_TEX_SNAPSHOT {
    int32_t centreLat, centreLon;
    int32_t lonScale;
    int32_t zoom;
};
extern MAP_TEX_SNAPSHOT G_mapTexSnap;

// Back to the start state (tests).
void ResetMapViewState();
