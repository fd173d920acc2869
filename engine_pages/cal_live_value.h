// The live reading line of the calibration pages.
#pragma once
#include <cstddef>
#include <cstdint>

// The live reading of an instrument in its display unit and a second unit,
// right-aligned at (x, y) in the current text list (nothing for an instrument
// without a reading line).
void DrawCalLiveValue(int32_t inst, int32_t x, int32_t y);
// Its text and size; 0 (and an empty text) for an instrument without one.
int FormatCalLiveValue(int32_t inst, char* out, size_t size, float* textSize);
