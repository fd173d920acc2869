// On-screen messages and confirmations.
#pragma once
#include <cstdint>

struct MSG_ENTRY;

// Posts a message in a box of the palette colour, centred at x with its top at
// y, for duration ticks. Returns the entry, or none when the ring is full.
MSG_ENTRY* ShowMessage(int32_t colour, int32_t x, int32_t y, uint32_t duration, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

// Asks the softkey bar to rebuild its labels on the next frame; returns value.
int32_t RequestSoftkeyUpdate(int32_t value = 0);
