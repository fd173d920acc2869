// The display's 256-colour palette. Every colour is named by its index; each
// channel is stored as its byte divided by 256, so full intensity is 0.99609375.
#pragma once
#include <cstdint>

extern float G_palette[256][4];  // red, green, blue, alpha

// Palette entries with a fixed role.
constexpr int kColorBlack = 0;
constexpr int kColorRed = 2;      // alarm: warning range
constexpr int kColorGreen = 5;    // alarm: normal range
constexpr int kColorYellow = 14;  // alarm: caution range
constexpr int kColorGrey = 20;
constexpr int kColorOrange = 22;  // confirmations
constexpr int kColorWhite = 31;   // text, frames, fresh draw lists
constexpr int kColorHalfBlack = 53;
constexpr int kColorNoMatch = 61;  // white at alpha 0

// Sets entry index (0..255) to 0xRRGGBBAA; anything else is refused and logged.
// Returns 1/0.
int GRL2_SetPaletteColor(int index, uint32_t rgba);
// Fills the palette once at boot, after GRL2_Init.
void InitPalette();
