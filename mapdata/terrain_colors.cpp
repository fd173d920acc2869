// The terrain colour table: fixed colours for codes 0 to 4, and a ramp that runs
// linearly between its knots for codes 5 to 255 (rounded to the nearest byte).
#include "mapdata/terrain_colors.h"

#include <array>
#include <cstddef>

namespace {

struct Knot {
    int code;
    int r, g, b;
};
constexpr Knot kKnots[] = {
    {5, 8, 37, 8},      {24, 16, 63, 16},  {27, 19, 66, 15},  {98, 148, 170, 0}, {104, 162, 135, 0},
    {119, 151, 120, 0}, {133, 141, 108, 0}, {163, 109, 68, 0}, {255, 57, 1, 0},
};

constexpr uint8_t Lerp(int a, int b, int num, int den) {
    // a + (b - a) x num / den, to the nearest integer (halves upwards).
    const int scaled = a * den + (b - a) * num;
    return static_cast<uint8_t>((2 * scaled + den) / (2 * den));
}

constexpr TerrainColorTable MakeTable() {
    TerrainColorTable t{};
    t[0] = {16, 36, 128};
    t[1] = {255, 255, 0};
    t[2] = {255, 0, 0};
    t[3] = {255, 255, 255};
    t[4] = {0, 0, 0};
    for (int code = 5; code <= 255; ++code) {
        std::size_t k = 0;
        while (k + 2 < std::size(kKnots) && code > kKnots[k + 1].code) ++k;
        const Knot& a = kKnots[k];
        const Knot& b = kKnots[k + 1];
        const int num = code - a.code, den = b.code - a.code;
        t[code] = {Lerp(a.r, b.r, num, den), Lerp(a.g, b.g, num, den), Lerp(a.b, b.b, num, den)};
    }
    return t;
}

}  // namespace

// Complete at compile time, before any code reads it.
constinit const TerrainColorTable G_terrainColors = MakeTable();
static_assert(MakeTable()[98][0] == 148 && MakeTable()[98][1] == 170 && MakeTable()[255][0] == 57 &&
              MakeTable()[5][1] == 37 && MakeTable()[2][0] == 255);
