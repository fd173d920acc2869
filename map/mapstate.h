// What the rest of the program uses of the moving map, its navigation and the
// flight plans: the database states, the per-pass and per-frame calls, the
// selected and nearest items.
#pragma once
#include <cstdint>

#include "map/mapdb.h"

// Every record of the map (database states, view switches and zoom, pan
// cursor, chart, nearest and selected items, plans, info page) as at load (tests).
void ResetMapState();

// One operation of the map load queue (every main-loop pass).
void MapQueueRun();
// Per-frame drawing of the map page and of the chart page.
void MapPageDraw();
void ChartDrawOwnShip();
// Bit 0 information page open, 1 FIND page open, 2 a FIND search pending,
// 4 a chart page covers the map; the other bits are not used.
extern uint32_t G_mapPageFlags;
constexpr uint32_t kMapInfoOpen = 0x01;
constexpr uint32_t kMapFindOpen = 0x02;
constexpr uint32_t kMapFindPending = 0x04;
constexpr uint32_t kMapChartShown = 0x10;
// Ends panning 10 s after the last cursor move (every 6554 ticks while active).
void MapPanTimeout();
// 0: the map centre is never held away from the own ship.
int32_t MapCentreHeld();

// A short airport list: the nearest airports the map shows (G_mapNearest,
// magnetic bearings) and the airports ahead whose runways synthetic vision
// draws (G_svnAirports, true bearings). An entry is in use when its
// airportLoaded word is set.
constexpr int kAptListMax = 8;
struct MAP_APT_LIST {
    int32_t shown;     // 1 while the NEAREST AIRPORTS panel is shown (G_mapNearest only)
    int32_t selected;  // highlighted entry, 0..count-1
    int32_t count;     // 0..8
    MAP_ITEM items[kAptListMax];
    uint32_t dist[kAptListMax];  // tenths of a nautical mile, ascending
    int32_t brg[kAptListMax];    // tenths of a degree, 0..3599
};
extern MAP_APT_LIST G_mapNearest;
extern MAP_APT_LIST G_svnAirports;
// 1 until the first rebuild of the lists that gets past its map checks.
extern int32_t G_mapNearestAutoSelect;
// Rebuilds both lists from the cached squares around the own position.
void MapUpdateNearest();
extern MAP_ITEM G_mapSelItem, G_mapGotoItem;
// The active waypoint of each of the three navigation sources.
extern MAP_ITEM G_navWptItems[3];
// Starts the map's own navigation (INTFP) to G_mapGotoItem: a direct-to from
// the present position; nothing without args or with count 0.
void MapStartGoto(const int32_t* args, int32_t count);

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
// The track ring.
void MapAddTrackPoint(int32_t lat, int32_t lon);
// The route builder.
void FltPlanUpdate();
// Resets the five flight plans and the vertical-navigation target (start-up).
void FltPlanResetAll();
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
// The Flight Guide import request and its tick.
struct FLT_GUIDE_REQ {
    int32_t request;
    uint32_t tick;
};
extern FLT_GUIDE_REQ G_fltGuide;
void FltGuideImport();

// Ends the map's own navigation; with a count (the YES of the map's prompt)
// it first tells the other display (link event 16).
void MapClearNav(const int32_t* args, int32_t count);
// YES actions of the flight-plan prompts.
void FltPlanConfirmVnavAlt(const int32_t* args, int32_t count);
void FltPlanFollowConfirmed(const int32_t* args, int32_t count);
void FltPlanHoldConfirmed(const int32_t* args, int32_t count);
// Marks the flight plan of source plan changed.
void FltPlanMarkChanged(int32_t plan);

// The information pages of the selected item: the page shown, the pages of
// each kind of an airport, the kind of each page (1 general, 2 frequencies,
// 3 METAR, 4 TAF, 5 runway, 6 remarks; 0 beyond the last) and the first page
// of each kind.
constexpr int kMapInfoPages = 50;
constexpr int kMapInfoKinds = 7;
struct MAP_INFO_STATE {
    int32_t page;
    int32_t findDelta;    // FIND page: detents not yet applied to the wheel
    uint16_t findCursor;  // FIND page: the character position the knob changes
    char findIdent[6];    // FIND page: the identifier shown
    int32_t findWheel;    // FIND page: alphabet position under the cursor
    int32_t pageCount;
    int32_t runwayPages, metarPages, tafPages, freqPages, remarkPages;
    int32_t pageKind[kMapInfoPages];
    int32_t firstPage[kMapInfoKinds];
};
extern MAP_INFO_STATE G_mapInfo;
// The background-picture job: the request, the step reached (0 snapshot, 1
// relief, 2 areas, 3 NEXRAD, 4 lines, 5 upload) and the view it paints.
struct MAP_TEX_JOB {
    int32_t request;
    int32_t step;
    int32_t zoom;
    float centreCol, centreRow;  // terrain-grid position of the image centre
    int32_t block;               // next vector block in the area and line steps
    int32_t nexradResume;        // resume position of the FIS-B NEXRAD painter
    int32_t centreLat, centreLon;
    int32_t lonScale;
};
extern MAP_TEX_JOB G_mapTexJob;
// The airports drawn in the last full map redraw, in drawing order (records
// of the square cache).
constexpr int kMapDrawnAptMax = 299;
extern const MAP_AIRPORT* G_mapDrawnApt[kMapDrawnAptMax];
extern int32_t G_mapDrawnAptCount;

// A geographic position (2^-18 degree).
struct MAP_LATLON {
    int32_t lat, lon;
};
// The position under a screen point.
void MapScreenToLatLon(int32_t x, int32_t y, MAP_LATLON* out);
// Great-circle distance in tenths of a nautical mile; 9999 while the map is
// not ready or for an invalid position.
int32_t MapDistanceTo(const MAP_LATLON* pos, const MAP_LATLON* wpt);
// The map's own pages: back to the map (path 6), the info page of the selected
// item (path 622 or 632), the airport nearest the pan cursor (path 62), the
// FIND page preset with the destination (path 63), the weather pages of the
// info item, and the knob's steps on them.
void MapInfoClose();
void MapInfoOpen();
void MapSelectAtCursor();
void MapFindDestination();
void MapInfoShowMetar();
void MapInfoShowTaf();
void MapInfoPageStep(int32_t count);
// The FIND page's knob: detents added to those not yet applied (the caller
// sets the pending search); the cursor stepped over the five characters.
void MapInfoScroll(int32_t count);
void MapFindCursorMove(int32_t count);
// The key and knob handler of the flight-plan page.
void FltPlanPageKey(int32_t keyEvent);

// The map's own-ship position (2^-18 degree): the last one the centre update
// took, at start the saved position.
void MapOwnShipPosition(int32_t* lat, int32_t* lon);
// The map-centre update of the GPS step: takes the GPS input position of the
// flight-data snapshot as the own-ship position while the map source has a
// valid fix, and moves the view, the square cache and the rotation with it.
void MapUpdateCenter();
// Re-sorts the obstacles of square 0..24 of the 5 x 5 square cache by distance.
void MapSortObstacles(int32_t square);
// The vertical-navigation target: 1 while one exists, with its altitude in feet.
int MapVnavTarget(int32_t* targetAlt);
