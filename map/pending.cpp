// Placeholders for the moving map until it is built.
#include "map/chart.h"
#include "map/mapheader.h"
#include "map/mapview.h"
#include "map/mappan.h"

uint32_t MapHeaderVersion() { return 0; }  // no map database loaded

// Map pan cursor: never active until the map menus exist.
MAP_PAN G_mapPan = {};

// Airport charts: no chart open.
CHART_STATE G_chart = {};

// Map view: the switches and the zoom level, clamped.
int32_t MapZoom = 0;
int32_t G_mapPvt = 0, G_mapInts = 0, G_mapAir = 0, G_mapEngine = 0, G_mapTerr = 0, G_mapNxrd = 0,
        G_mapLght = 0, G_mapWnds = 0;
int32_t G_navUnits = 0;
int32_t G_mapWeatherDevice = 0;
void MapSetZoom() { MapZoom = MapZoom < 0 ? 0 : MapZoom > 12 ? 12 : MapZoom; }
