// Placeholders for the moving map until it is built.
#include "map/chart.h"
#include "map/magvar.h"
#include "map/mapheader.h"
#include "map/mapstate.h"
#include "map/mapview.h"
#include "map/mappan.h"
#include "devices/navdata.h"
#include "ui/screen.h"

// No map database loaded: the header stays empty.
MAP_HEADER G_mapHeader = {};
uint32_t MapHeaderVersion() { return G_mapHeader.version; }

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

// Map database: no files found (state 3 after MapInit), nothing to draw.
int32_t G_mapFileState = 3, G_vectorFileState = 3, G_terrainFileState = 3;
int32_t G_mapReady = 0;
int32_t G_mapNonUs = 0;
void MapInit() { G_mapFileState = G_vectorFileState = G_terrainFileState = 3; }
void MapQueueRun() {}
void MapPageDraw(int32_t) {}
void ChartDrawOwnShip() {}
uint8_t G_mapPageFlags = 0;
void MapPanTimeout() {}

// Items and navigation: nothing found, nothing followed.
MAP_NEAREST G_mapNearest = {};
MAP_ITEM G_mapSelItem = {}, G_mapGotoItem = {};
MAP_ITEM G_navWptItems[3] = {};
void MapStartGoto(const int32_t*, int32_t) {}
int32_t MapFindIdent(const char*) { return -1; }
int32_t MapIdentKind(int32_t) { return 0; }
void MapLoadAirport(int32_t, MAP_ITEM*) {}
void MapLoadNavaid(int32_t, MAP_ITEM*) {}
void MapLoadIntersection(int32_t, MAP_ITEM*) {}
void MapNavUpdate() {}
void MapAddTrackPoint(int32_t, int32_t) {}
void FltPlanUpdate() {}
MAP_NAV G_mapNav = {};
FLT_GUIDE_REQ G_fltGuide = {};
void FltGuideImport() {}

// Magnetic model: not loaded yet.
void MagvarInit() {}
void MagvarSetYear(double) {}

// Map view: redraw requests; the MAP region shows its frame only.
MAP_VIEW G_mapView = {};
void MapBuildStatic() {
    G_mapRegion.redraw = 1;
    DrawRegionFrame(&G_mapRegion);
}

// Navigation prompts' actions and flight-plan marks: nothing followed yet.
void MapClearNav(const int32_t*, int32_t) {}
void FltPlanConfirmVnavAlt(const int32_t* args, int32_t count) {
    if (count >= 1) G_Nav.altBug = args[0];
}
void FltPlanConfirmFollow(const int32_t*, int32_t) {}
void FltPlanConfirmHold(const int32_t*, int32_t) {}
void FltPlanMarkChanged(int32_t) {}
