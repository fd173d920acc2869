// The map pan cursor (its record G_mapPan is in records/map_page_state.h) and the
// own-ship symbol (instruments/ownship.h).
#pragma once
#include <cstdint>

#include "instruments/ownship.h"
#include "records/map_page_state.h"

// Shows the pan cursor at the own-ship point of the current orientation.
void MapPanStart();
// 1 when the cursor has moved from the acknowledged position.
int MapPanMoved();
// Acknowledges the current cursor position.
void MapPanAck();
// The cursor crosshair at (x, y), into the per-frame list.
void DrawPan(int32_t x, int32_t y);
// Index in G_mapDrawnApt of the drawn airport nearest the pan cursor (the
// first of equal ones; 0 when none is nearer than 999.9 NM); -1 with no
// airport drawn.
int32_t MapNearestDrawnAirport();
// Loads the drawn airport nearest the pan cursor into G_mapSelItem by its
// identifier; 0 with no airport drawn.
int MapLoadNearestDrawnAirport();
