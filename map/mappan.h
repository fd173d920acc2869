// The map pan cursor.
#pragma once
#include <cstdint>

struct MAP_PAN {
    int32_t active;         // non-zero while the pan cursor is shown
    uint32_t lastMoveTick;  // tick of the last move
    int16_t x, y;           // cursor, screen pixels
    int16_t ackX, ackY;     // acknowledged position
};
extern MAP_PAN G_mapPan;
// Shows the pan cursor at the own-ship position.
void MapPanStart();
// 1 when the cursor has moved from the acknowledged position.
int MapPanMoved();
// Acknowledges the current cursor position.
void MapPanAck();
