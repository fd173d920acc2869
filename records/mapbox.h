// A box of the map file in 1/180 degree, the unit of the map's view box.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
// A box in 1/180 degree (degrees x 180, truncated toward zero).
struct MAP_BBOX {
    int16_t lonMin, latMin, lonMax, latMax;
};
static_assert(sizeof(MAP_BBOX) == 8);
#pragma pack(pop)

// A box's south-west (lo) and north-east (hi) corners as positions (lat, lon
// in 1/262144 degree).
inline void MapBoxCorners(const MAP_BBOX& b, int32_t* lo, int32_t* hi) {
    constexpr double kUnits = 1456.3555555555556;  // 262144 / 180
    lo[0] = static_cast<int32_t>(b.latMin * kUnits);
    lo[1] = static_cast<int32_t>(b.lonMin * kUnits);
    hi[0] = static_cast<int32_t>(b.latMax * kUnits);
    hi[1] = static_cast<int32_t>(b.lonMax * kUnits);
}
