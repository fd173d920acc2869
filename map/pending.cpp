// Placeholders for the moving map until it is built.
#include "map/mapheader.h"
#include "map/mappan.h"

uint32_t MapHeaderVersion() { return 0; }  // no map database loaded

// Map pan cursor: never active until the map menus exist.
MAP_PAN G_mapPan = {};
