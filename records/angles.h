// Angle differences shared by the AHRS, autopilot, map, wind and flight-plan code.
#pragma once
#include <cstdint>

// a - b for two directions in tenths of a degree, folded into -1800..1799
// (AngleDiffTenths(1800, 0) is -1800). Any int32 is taken.
int32_t AngleDiffTenths(int32_t a, int32_t b);
