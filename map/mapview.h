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
