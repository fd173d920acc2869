// Great-circle helpers on a spherical earth. Positions are latitude and
// longitude in 1/262144 degree (2^18 units per degree), north and east
// positive; a zero coordinate is no position.
#pragma once
#include <cstdint>

struct GEO_POS {
    int32_t lat, lon;
};

// Distance in nautical miles (never negative); -1 when a position is invalid.
double CalcDistanceNm(const GEO_POS& a, const GEO_POS& b);
// Seconds from a to b at a ground speed in tenths of a knot, rounded; -1 at
// 5.0 kt or less or when the distance is not positive.
int32_t CalcTimeToGo(const GEO_POS& a, const GEO_POS& b, int32_t speedTenths);
// Initial bearing from a to b in degrees, 0 up to 360.
float CalcBearingDeg(const GEO_POS& a, const GEO_POS& b);
// Signed distance of pos from the great circle start -> end in hundredths of a
// nautical mile, positive left of the course.
int32_t CalcCrossTrack(const GEO_POS& start, const GEO_POS& end, const GEO_POS& pos);
// The point at an angular distance (radians) along a bearing (radians) from
// start; the result is static, overwritten by the next call.
const GEO_POS* CalcDestinationRad(double distRad, double bearingRad, const GEO_POS& start);
// The same with the distance in hundredths of a nautical mile and the bearing
// in tenths of a degree (true).
const GEO_POS* CalcDestination(int32_t distHundredthsNm, int32_t bearingTenths, const GEO_POS& start);
