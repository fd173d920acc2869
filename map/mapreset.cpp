// Every record of the map back to its state at load (tests and a fresh start
// of the map's state).
#include <cstring>

#include "map/chart.h"
#include "mapdata/flight_plans.h"
#include "mapdata/magvar.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapdb.h"
#include "map/mapinfo.h"
#include "map/maplayers.h"
#include "map/mappan.h"
#include "mapdata/mapqueue.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"

void ResetMapState() {
    ResetFltHistState();
    ResetMapDbState();
    ResetMapViewState();
    ResetMagvarState();
    ResetMapCacheState();
    ResetMapQueueState();
    G_mapPan = {};
    ChartClose();
    G_chart = {};
    G_mapPageFlags = 0;
    ResetMapNearestState();
    G_mapSelItem = G_mapGotoItem = {};
    for (MAP_ITEM& item : G_navWptItems) item = {};
    G_mapNav = {};
    G_mapInfo = {};
    G_mapRemarkLineCount = 0;
    std::memset(G_mapRemarkLines, 0, sizeof G_mapRemarkLines);
    ResetMapTextureState();
    ResetMapPageState();
    for (const MAP_AIRPORT*& a : G_mapDrawnApt) a = nullptr;
    G_mapDrawnAptCount = 0;
}
