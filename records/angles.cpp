// Angle differences shared by the AHRS, autopilot, map, wind and flight-plan code.
#include "records/angles.h"

int32_t AngleDiffTenths(int32_t a, int32_t b) {
    // 64 bits: the difference of two int32 does not fit in one.
    int64_t d = (static_cast<int64_t>(a) - b) % 3600;
    if (d > 1799) d -= 3600;
    if (d < -1800) d += 3600;
    return static_cast<int32_t>(d);
}
