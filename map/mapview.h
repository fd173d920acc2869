// Map view state restored from the settings record at start.
#pragma once
#include <cstdint>

extern int32_t MapZoom;  // zoom level 0..12
// Layer switches, 0/1.
extern int32_t G_mapPvt, G_mapInts, G_mapAir, G_mapEngine, G_mapTerr, G_mapNxrd, G_mapLght, G_mapWnds;
extern int32_t G_navUnits;          // 0 KTS/NM, 1 MPH/SM, 2 KPH/KM
extern int32_t G_mapWeatherDevice;  // 0 off, 1 XM, 2 FIS-B

// Clamps MapZoom to 0..12 and applies it.
void MapSetZoom();

// The map view's redraw requests (set by the layout and the key handlers,
// cleared by the map drawing).
struct MAP_VIEW {
    int32_t redraw;
    int32_t redraw2;
    int32_t textureChanged;
};
extern MAP_VIEW G_mapView;

// Builds the MAP region's static part: requests a full redraw, places the own
// ship and the instrument insets for the region.
void MapBuildStatic();
