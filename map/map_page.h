// What the rest of the program uses of the moving map: the per-frame calls,
// the information and FIND pages and the flight-plan page's key handler; with
// the headers of the map's records, its nearest lists, its navigation and the
// flight plans it shows.
#pragma once
#include <cstdint>

#include "mapdata/flight_plans.h"
#include "mapdata/map_geodesy.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapgeometry.h"
#include "mapdata/mapnav.h"
#include "mapdata/mapqueue.h"
#include "mapdata/nearest.h"
#include "records/map_page_state.h"
#include "records/map_view_record.h"

// Sets the hooks through which the layers below call the map: the MAP
// region's builder and the YES actions of the flight-plan prompts.
void InstallMapHooks();

// Every record of the map (database states, view switches and zoom, pan
// cursor, chart, nearest and selected items, plans, info page) as at load (tests).
void ResetMapState();

// Per-frame drawing of the map page and of the chart page.
void MapPageDraw();
void ChartDrawOwnShip();
// Ends panning 10 s after the last cursor move (every 6554 ticks while active).
void MapPanTimeout();

// YES actions of the flight-plan prompts. The VNAV one sets the altitude bug
// to its first value (none without a value) and tells the other display the
// bug (link event 10).
void FltPlanConfirmVnavAlt(const int32_t* args, int32_t count);
void FltPlanFollowConfirmed(const int32_t* args, int32_t count);
void FltPlanHoldConfirmed(const int32_t* args, int32_t count);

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
// The airports drawn in the last full map redraw, in drawing order (records
// of the square cache).
constexpr int kMapDrawnAptMax = 299;
extern const MAP_AIRPORT* G_mapDrawnApt[kMapDrawnAptMax];
extern int32_t G_mapDrawnAptCount;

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
// The key and knob handler of the flight-plan page (map/fltplan_page.h).
bool FltPlanPageKey(int32_t keyEvent);

// The map-centre update of the GPS step: takes the GPS input position of the
// flight-data snapshot as the own-ship position while the map source has a
// valid fix, and moves the view, the square cache and the rotation with it.
void MapUpdateCenter();
