// The map's own navigation (the INTFP source): the go-to item and the
// direct-to, the route block of a direct-to, the active waypoint of each
// source, the item the information pages are about, and the distance between
// two positions.
#pragma once
#include <cstdint>

#include "mapdata/mapdb.h"
#include "mapdata/mapgeometry.h"

// The item the information pages, the FIND page and the charts are about; the
// item a direct-to goes to.
extern MAP_ITEM G_mapSelItem, G_mapGotoItem;
// The active waypoint of each of the three navigation sources.
extern MAP_ITEM G_navWptItems[3];
// Starts the map's own navigation (INTFP) to G_mapGotoItem: a direct-to from
// the present position; nothing without args or with count 0.
void MapStartGoto(const int32_t* args, int32_t count);
// Puts the direct-to and stop prompts' actions in the toolkit's hooks
// (G_uiHooks).
void InstallMapdataHooks();

// One step of the map's own navigation (every 100 ms from the navigation task).
void MapNavUpdate();
struct NAV_SOURCE;
// Copies the GPS fields of src into dst (the INTFP record from the map's GPS).
void MapUpdateGpsData(NAV_SOURCE* dst, const NAV_SOURCE* src);
// Writes the INTFP route block of a direct-to to item: PPOS, then the item.
void MapBuildRoute(const MAP_ITEM* item);
// The item's position (latitude, then longitude, 2^-18 degree) and identifier
// for an airport, navaid or intersection; null for any other kind.
const int32_t* MapItemPos(const MAP_ITEM* item);
const char* MapItemName(const MAP_ITEM* item);
// The map's own navigation: a direct-to or route is flown (gotoActive), its
// route is this display's own (routeActive; the two are set and cleared
// together, a route taken from the other display has only gotoActive), the
// next leg is armed, the leg flown to, the tick of the last start.
struct MAP_NAV {
    uint8_t gotoActive;
    uint8_t routeActive;
    int32_t armed;
    int32_t leg;
    uint32_t startTick;
};
extern MAP_NAV G_mapNav;

// Ends the map's own navigation; with a count (the YES of the map's prompt)
// it first tells the other display (link event 16).
void MapClearNav(const int32_t* args, int32_t count);

// Great-circle distance in tenths of a nautical mile; 9999 while the map is
// not ready or for an invalid position.
int32_t MapDistanceTo(const MAP_LATLON* pos, const MAP_LATLON* wpt);
