// The moving map's view record and its start state.
#include "records/map_view_record.h"

int32_t MapZoom = 0;
// The terrain layer starts on (its softkey is not saved).
int32_t G_mapPvt = 0, G_mapInts = 0, G_mapAir = 0, G_mapEngine = 0, G_mapTerr = 1, G_mapNxrd = 0, G_mapLght = 0,
        G_mapWnds = 0;
int32_t G_navUnits = 0;
int32_t G_mapWeatherDevice = 0;

MAP_VIEW G_mapView = {};
int32_t G_mapRotation = 0;
float G_mapRotationRad = 0.0f;
int32_t G_mapOrient = 0;
int16_t G_mapOwnShipXY[4][2] = {};
int32_t G_mapLastZoom = 0;
MAP_TEX_SNAPSHOT G_mapTexSnap = {};

int32_t MapCentreHeld() { return 0; }

void ResetMapViewState() {
    MapZoom = 0;
    G_mapPvt = G_mapInts = G_mapAir = G_mapEngine = G_mapNxrd = G_mapLght = G_mapWnds = 0;
    G_mapTerr = 1;
    G_navUnits = 0;
    G_mapWeatherDevice = 0;
    G_mapView = {};
    G_mapRotation = 0;
    G_mapRotationRad = 0.0f;
    G_mapOrient = 0;
    for (auto& p : G_mapOwnShipXY) p[0] = p[1] = 0;
    G_mapLastZoom = 0;
    G_mapTexSnap = {};
}
