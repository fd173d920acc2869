// Plain geometry of positions: grid boxes and their overlap, point and angle
// comparisons. None keeps state.
#include "mapdata/geometry.h"

#include <cmath>
#include <cstring>

int GridBoxesDisjoint(const GRID_BOX* a, const GRID_BOX* b) {
    return a->minCol > b->maxCol || a->maxCol < b->minCol || a->minRow > b->maxRow || a->maxRow < b->minRow ? 1 : 0;
}

int16_t SvnSaturate16(double x) {
    if (x != x) return 0;
    if (!(x > -32769.0)) return INT16_MIN;
    if (!(x < 32768.0)) return INT16_MAX;
    return static_cast<int16_t>(x);
}

void GridBoxAroundPoint(GRID_BOX* box, const int32_t* position, float halfSize) {
    constexpr float kUnitToDeg = 3.814697265625e-06f;  // 2^-18
    // Column and row in the scene's arithmetic: degrees in single precision,
    // then 120 cells a degree (rows grow southwards).
    const double lon = static_cast<float>(position[1]) * kUnitToDeg;
    const double lat = static_cast<float>(position[0]) * kUnitToDeg;
    const int16_t col = SvnSaturate16(SvnNearest(static_cast<float>(lon * 120.0)));
    const int16_t row = SvnSaturate16(SvnNearest(static_cast<float>(-(lat * 120.0))));
    const double k = static_cast<double>(SvnSaturate16(halfSize));
    box->minCol = SvnSaturate16(col - k);
    box->minRow = SvnSaturate16(row - k);
    box->maxCol = SvnSaturate16(col + k);
    box->maxRow = SvnSaturate16(row + k);
}

int SamePoint(const int32_t* a, const int32_t* b) {
    if (a == nullptr || b == nullptr) return 1;
    return a[0] == b[0] && a[1] == b[1] ? 1 : 0;
}

int SamePosition(const void* a, const void* b) {
    if (a == nullptr || b == nullptr) return 0;
    int32_t pa[2], pb[2];
    memcpy(pa, static_cast<const uint8_t*>(a) + 8, sizeof pa);
    memcpy(pb, static_cast<const uint8_t*>(b) + 8, sizeof pb);
    return pa[0] == pb[0] && pa[1] == pb[1] ? 1 : 0;
}

float AngleDiffDeg(float a, float b) {
    const float fa = static_cast<float>(fmod(static_cast<double>(a) + 360.0, 360.0));
    const float fb = static_cast<float>(fmod(static_cast<double>(b) + 360.0, 360.0));
    float d = fa - fb;
    if (d >= 180.0f)
        d -= 360.0f;
    else if (d <= -180.0f)
        d += 360.0f;
    return d;
}
