// The moving map page: its frame (when the map lists are rebuilt and in which
// order the layers go into them), the airport, navaid, intersection, airspace
// and obstacle layers, and the background picture with its painting job.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/geodesy.h"
#include "grl2/lists.h"
#include "mapdata/maprecords.h"
#include "mapdata/terrain_colors.h"
#include "map/mappan.h"
#include "map/map_page.h"

// ---- page frame ----------------------------------------------------------

// MapPageDraw calls since start; the tick of the last timed full redraw.
extern uint32_t G_mapDrawCalls;
extern uint32_t G_mapRedrawTick;
// The nearest list as the panels last drew it.
extern MAP_APT_LIST G_mapNearestCopy;
// The page dispatcher's call on pages 5 to 8: returns its argument.
int32_t MapPageHook(int32_t value);
// The static part of the air-data insets over the map.
void MapBuildInsets();
// 1 when the map lists are to be rebuilt in this frame.
int MapViewChanged();
// Rebuilds the map lists layer by layer (when due), then the pan cursor and panels.
void MapDrawLayers(const GRL2_RECT* clip);
// The panels over the map (nearest list, information page, FIND page).
void MapRefreshPanels(int32_t force);
// The map file warning of a full redraw.
void MapDrawFileStatus();
// Frame counters, redraw tick and panel gate back to their start (tests).
void ResetMapPageState();

// The flight plan, data boxes, own ship and pan cursor, the panels over the map.
void MapDrawFltPlan();
void MapDrawDataBoxes();
// The NEAREST AIRPORTS panel of a copy of the nearest list.
void MapDrawNearestList(const MAP_APT_LIST* list);
// The frame of a map panel (left, top, right, bottom) with its title, or a
// plain rule without one.
void MapDrawPanelFrame(const int16_t rect[4], const char* title);
void MapInfoDraw();
// 1 while the FIND page shows a navaid or an intersection.
int32_t MapFindPage();

// ---- data boxes, range indication, flight plan ----------------------------

// Time to go as the data box shows it: " --- " when negative, "mm:ss " below
// an hour, "hh:mm " above, "99:59 " beyond 99 hours.
void MapFormatEte(int32_t seconds, char* out, size_t size);
// A range in tenths of a nautical mile in the selected unit: "3.2NM" below
// 10 NM, else "12NM"; spaced: " 3.2 NM " and " 12 NM " (the scale bar).
void MapFormatRange(int64_t tenthsNm, bool spaced, char* out, size_t size);
// A great circle from start to end in the current colour and pen of
// G_drawListMap, cut into at most 100 pieces of which those near the map
// region are kept. 0 (nothing drawn) when either end is not a valid position.
int MapDrawGreatCircle(const GEO_POS& start, const GEO_POS& end);
// A course line (course in whole degrees, magnetic) from a screen point to the
// edge of the map, with its course label, in palette colour `colour`.
void MapDrawCourseLine(double x, double y, int32_t course, int32_t colour);
// The range indication over the map: the curved label of the circle around the
// own ship in track-up modes, the scale bar and north arrow north-up.
void MapDrawRangeRing();

// ---- airports ------------------------------------------------------------

// The declutter writes its run-time marks into aptFlags (kAptDrawMark,
// kAptInView: mapdata/maprecords.h).
void MapDeclutterAirports();
// An item holding a copy of an airport record (no runways, frequencies or remarks).
void MapItemFromAirport(MAP_ITEM* item, const MAP_AIRPORT* airport);
int MapAirportSymbol(const MAP_AIRPORT* airport);
void MapDrawAirports();
void MapDrawAirportWxFlag(const MAP_AIRPORT* airport, float x, float y);

// ---- point layers and airspaces --------------------------------------------

void MapDrawNavaids();
void MapDrawIntersections();
void MapDrawObstacles();
void MapDrawAirspaces();
// One airspace with its labels; elements: its first element (record count
// numPoints). Also used for TFR outlines with their name.
void MapDrawAirspace(MAP_AIRSPACE* record, const MAP_AIRSPACE_POINT* elements, const char* name);
// The same with at most `available` elements readable at `elements`.
void MapDrawAirspaceBounded(MAP_AIRSPACE* record, const MAP_AIRSPACE_POINT* elements, uint32_t available,
                            const char* name);
// One floor/ceiling label (element none: at the record's box centre).
void MapDrawAirspaceLabel(const MAP_AIRSPACE_POINT* element, MAP_AIRSPACE* record, const char* name);
// The XM TFR layer: each outline the weather store gives to draw now
// (WX_NextTfrOutline, weather_pages/wxdraw.h) through the airspace drawing.
void WX_DrawTfrs();

// ---- background ----------------------------------------------------------

constexpr int kMapImageSize = 1024;
constexpr uint32_t kMapSliceTicks = 3277;  // 0.1 s of painting a call
// The geometry of the uploaded image.
struct MAP_TEX_SHOWN {
    int32_t reliefRow;
    int32_t gridStep;  // 0 until the first image exists
    float centreCol, centreRow;
    float shiftX, shiftY;
};
extern MAP_TEX_SHOWN G_mapTexShown;
// The same at 70 %, built once when FIS-B NEXRAD dims the relief.
extern uint8_t G_mapTerrainDim[256][3];
extern int32_t G_mapTerrainDimPending;
constexpr int kMapRasterMax = 10001;
extern float G_mapRasterPts[kMapRasterMax][2];

void MapDrawBackground();
void MapBuildTexture();
void MapSetTextureBox();
int MapPaintTerrain(uint8_t* image);
void MapPaintAreas(const VECTOR_BLOCK* block, uint8_t* image);
void MapPaintLines(const VECTOR_BLOCK* block, uint8_t* image);
void MapRasterPolygon(const float (*points)[2], int count, const uint8_t* rgb, uint8_t* image);
void MapRasterLine(const float (*points)[2], int count, const uint8_t* rgb, uint8_t* image);
// The job, the shown image and the dim table back to their start (tests).
void ResetMapTextureState();
