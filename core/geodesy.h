// Spherical-earth formulas shared by navigation, map, traffic and synthetic
// vision: great-circle distance, time to go, initial bearing, cross-track
// distance, destination along a bearing, and a flat-earth distance for quick
// nearest-first ordering.
//
// Positions are latitude then longitude in 2^-18 degree (262144 units per
// degree), north and east positive; a zero coordinate means no position. The
// conversions keep the display's own precision: a coordinate becomes degrees
// by a single-precision multiplication, everything after that is double
// precision unless a function says otherwise. Main thread (the destination
// functions return static results).
#pragma once
#include <cstdint>

struct GEO_POS {
    int32_t lat, lon;  // 2^-18 degree
};

constexpr int32_t kGeoLat90 = 23592960;    // 90 degrees
constexpr int32_t kGeoLon180 = 47185920;   // 180 degrees
constexpr double kGeoNmPerRad = 3437.746770784939;
constexpr double kGeoDegToRad = 0.017453292519943295;
constexpr double kGeoTenthsToRad = 0.0017453292519943296;
constexpr double kGeoHundredthsNmToRad = 2.908882086657216e-06;
constexpr double kGeoRadToDeg = 57.29577951308232;
constexpr double kGeoRadToUnits = 15019744.824677452;

// A coordinate in degrees (single-precision multiplication by 2^-18).
double GeoUnitsToDeg(int32_t units);

// Central angle in radians; -1.0 when either position is invalid (a zero
// coordinate, latitude 90 degrees or more, longitude 180 degrees or more).
double CalcDistanceRad(const GEO_POS& a, const GEO_POS& b);
// Great-circle distance in nautical miles (never negative); -1.0 when invalid.
double CalcDistanceNm(const GEO_POS& a, const GEO_POS& b);
// Seconds to go at the ground speed (tenths of a knot); -1 at 5 kt or less,
// for no distance or an invalid position.
int32_t CalcTimeToGo(const GEO_POS& a, const GEO_POS& b, int32_t speedTenths);
// Central angle in radians, without validity checks.
double CalcCentralAngle(const GEO_POS& a, const GEO_POS& b);
// Initial great-circle bearing from a to b: radians in -pi..pi; 0 when both
// are the same record.
double CalcBearingRad(const GEO_POS& a, const GEO_POS& b);
// The same in degrees, 0 <= result < 360.
float CalcBearingDeg(const GEO_POS& a, const GEO_POS& b);
// The same in tenths of a degree, 0..3599.
int32_t CalcBearingTenths(const GEO_POS& a, const GEO_POS& b);
// Signed distance of pos from the great circle through start and end, in
// hundredths of a nautical mile, positive when pos lies left of the course.
int32_t CalcCrossTrack(const GEO_POS& start, const GEO_POS& end, const GEO_POS& pos);
// The position reached from start after the angular distance (radians) along
// the initial bearing (radians). The result is a static of this function,
// overwritten by its next call.
const GEO_POS* CalcDestinationRad(double distanceRad, double bearingRad, const GEO_POS& start);
// The same with the distance in hundredths of a nautical mile and the bearing
// in tenths of a degree; its own static result.
const GEO_POS* CalcDestination(int32_t distanceHundredthsNm, int32_t bearingTenths, const GEO_POS& start);
// Flat-earth distance in degrees (longitude shrunk by the cosine of b's
// latitude), single precision: for nearest-first ordering only.
float CalcFlatDistance(const GEO_POS& a, const GEO_POS& b);
