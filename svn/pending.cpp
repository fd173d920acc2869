// Placeholders for synthetic vision until it is built.
#include "svn/svn.h"

// No scene yet: the display lists need nothing of it (GRL2 builds its own
// programs and GL state).
void SVN_Init() {}

// No scene yet: synthetic vision is off, and no terrain grid is loaded.
int SVN_IsEnabled() { return 0; }
void SVN_buildScene() {}
void SVN_draw() {}
int TerrainGridValid() { return 0; }

// No terrain grid yet: cells of 1/120 degree counted from 0 degrees (rows grow
// southward), which keeps the boxes' overlap test.
void GridBoxAroundPoint(int16_t* box, const int32_t* position, int32_t halfSize) {
    const auto cell = [](int32_t c) { return static_cast<int32_t>(static_cast<int64_t>(c) * 120 / 262144); };
    const auto clamp = [](int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    const int32_t col = cell(position[1]), row = -cell(position[0]);
    box[0] = clamp(col - halfSize);
    box[1] = clamp(row - halfSize);
    box[2] = clamp(col + halfSize);
    box[3] = clamp(row + halfSize);
}
int GridBoxesDisjoint(const int16_t* a, const int16_t* b) {
    return a[2] < b[0] || b[2] < a[0] || a[3] < b[1] || b[3] < a[1] ? 1 : 0;
}
