// The map pan cursor and the own-ship symbol.
#pragma once
#include <cstdint>

struct MAP_PAN {
    int32_t active;      // 1 while the pan cursor is shown
    uint32_t moveTick;   // tick of the last move or activity
    int16_t x, y;        // cursor, screen pixels
    int16_t ackX, ackY;  // the position the key router last took; -1/-1 after the start
};
extern MAP_PAN G_mapPan;
// The cursor is dropped this long after its last move or activity.
constexpr uint32_t kMapPanTimeoutTicks = 327680;  // 10 s
// Shows the pan cursor at the own-ship point of the current orientation.
void MapPanStart();
// 1 when the cursor has moved from the acknowledged position.
int MapPanMoved();
// Acknowledges the current cursor position.
void MapPanAck();
// The cursor crosshair at (x, y), into the per-frame list.
void DrawPan(int32_t x, int32_t y);
// The own-ship heading, tenths of a degree true: the AHRS heading while slow
// (ground speed at most 4.9 kt) and valid, else the GPS track of the map source.
int32_t MapOwnShipHeading();
// The own-ship airplane at (x, y); turned to the true heading or track when
// northUp is not 0.
void DrawAirplane(int32_t northUp, int32_t x, int32_t y);
// Index in G_mapDrawnApt of the drawn airport nearest the pan cursor (the
// first of equal ones; 0 when none is nearer than 999.9 NM); -1 with no
// airport drawn.
int32_t MapNearestDrawnAirport();
// Loads the drawn airport nearest the pan cursor into G_mapSelItem by its
// identifier; 0 with no airport drawn.
int MapLoadNearestDrawnAirport();
