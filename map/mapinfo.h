// The information pages of the selected map item (an airport, a navaid or an
// intersection): the page set of an airport, its remark lines, the panels that
// draw the pages and the runway diagram beside them.
#pragma once
#include <cstdint>

#include "grl2/lists.h"
#include "mapdata/mapdb.h"
#include "map/maplayers.h"
#include "map/map_page.h"

// The airport's remark texts (one per 310-byte slot, not always terminated in
// it) and the display lines they are wrapped into.
constexpr int kMapRemarkLines = 500;
constexpr int kMapRemarkLineLen = 100;
constexpr int kMapRemarkWidth = 40;  // characters a line is broken at
extern char G_mapRemarkText[kRemarkBufSize];
extern char G_mapRemarkLines[kMapRemarkLines][kMapRemarkLineLen];
extern int32_t G_mapRemarkLineCount;

// Loads what the pages of G_mapSelItem need (runways, frequencies, remarks of
// an airport) and counts its pages.
void MapInfoLoadDetails();
// The page set of an airport: pages of each kind, the kind of each page and
// the first page of each kind (at most 50 pages: remark pages beyond are dropped).
void Map_InfoSetPageCounts(MAP_ITEM* item);
// The remark texts of G_mapRemarkText as lines of at most 40 characters,
// broken at a space, "-" or "/" where one lies near the end (at most 500 lines).
void MapWrapRemarks(const MAP_ITEM* item);
// A position (latitude, longitude in 2^-18 degree) as "N 44.57540" and
// "W 71.17590", each cut to size bytes.
void Map_InfoLatLonString(char* latText, char* lonText, int size, const int32_t* position);
// A frequency in kHz or tenths as "122.800", "122.8" or "118.0".
void MapFormatFreq(uint32_t value, char* text, int size);
// Width in pixels of the first length characters in the main font.
float MapTextWidth(const char* text, int length, float size);

// ---- drawing ----

// The information panel (left, top, right, bottom).
constexpr GRL2_RECT kMapInfoPanel = {0, 339, 255, 458};
// The frame of a map panel, with its title or none (the panel as a rectangle).
inline void MapDrawPanelFrame(const GRL2_RECT* rect, const char* title) {
    const int16_t frame[4] = {rect->x0, rect->y0, rect->x1, rect->y1};
    MapDrawPanelFrame(frame, title);
}
// The page bodies of an airport: page within its kind, the panel, the first line.
void MapDrawAirportInfo(int32_t page, const GRL2_RECT* rect, int32_t y);
void MapDrawFreqPage(int32_t page, const GRL2_RECT* rect, int32_t y);
void MapDrawMetar(int32_t page, const GRL2_RECT* rect, int32_t y);
void MapDrawTaf(int32_t page, const GRL2_RECT* rect, int32_t y);
void MapDrawRunwayInfo(int32_t runway, const GRL2_RECT* rect, int32_t y);
void MapDrawRemarkPage(int32_t page, const GRL2_RECT* rect, int32_t y);
// One frequency line: type, frequency, description.
void MapDrawFreqRow(const MAP_FREQ* freq, int32_t x, int32_t y);
// The two end designators of a runway designator ("09/27" gives "09", "27");
// both buffers hold at least 11 bytes.
void MapSplitRunwayName(int32_t index, char* first, char* second);
// The runway diagram panel beside the information panel: a plan view of the
// item's runways with runway index (clamped) outlined, or a schematic of it.
void MapDrawRunwayDiagram(const MAP_ITEM* item, int32_t runway);
// The diagram's panel: moved to the right edge on the full-size map without
// the engine strip.
GRL2_RECT MapDiagramPanel();
