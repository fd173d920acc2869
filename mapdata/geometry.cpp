// Plain geometry of positions: grid boxes and their overlap, point and angle
// comparisons. None keeps state.
#include "mapdata/geometry.h"

#include <cmath>
#include <cstring>

int GridBoxesDisjoint(const GRID_BOX* a, const GRID_BOX* b) {
    return a->minCol > b->maxCol || a->maxCol < b->minCol || a->minRow > b->maxRow || a->maxRow < b->minRow ? 1 : 0;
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
