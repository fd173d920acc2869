#include "core/geodesy.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kUnitToDeg = 3.814697265625e-06f;  // 2^-18
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHundredthsNmPerRad = 343774.6770784939;

double ToRad(int32_t units) { return GeoUnitsToDeg(units) * kGeoDegToRad; }

// Half away from zero, then the fraction dropped; values outside int32 are
// held at its ends so that no conversion is undefined.
int32_t RoundHalfAway(double v) {
    const double r = v >= 0.0 ? v + 0.5 : v - 0.5;
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (r >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(r);
}

int32_t TruncUnits(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

bool Valid(const GEO_POS& p) { return p.lat != 0 && p.lon != 0 && p.lat < kGeoLat90 && p.lon < kGeoLon180; }

double CentralAngle(const GEO_POS& a, const GEO_POS& b) {
    const double phiA = ToRad(a.lat), phiB = ToRad(b.lat);
    const double dLambda = ToRad(b.lon) - ToRad(a.lon);
    double c = std::sin(phiA) * std::sin(phiB) + std::cos(phiA) * std::cos(phiB) * std::cos(dLambda);
    // Rounding can take the cosine a hair past 1 for (nearly) equal points;
    // acos of that would be NaN instead of 0.
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    return std::acos(c);
}

void Destination(double d, double theta, const GEO_POS& start, GEO_POS* out) {
    const double phi1 = ToRad(start.lat);
    const double w1 = -ToRad(start.lon);  // west positive
    double s = std::sin(phi1) * std::cos(d) + std::cos(phi1) * std::sin(d) * std::cos(theta);
    if (s > 1.0) s = 1.0;
    if (s < -1.0) s = -1.0;
    const double phi2 = std::asin(s);
    double w2 = w1;
    if (std::cos(phi2) != 0.0) {
        // The longitude change in the atan2 form: right for changes beyond
        // 90 degrees, where the arcsine of sin(theta) sin(d) / cos(phi2) folds
        // back; within 90 degrees both forms agree.
        const double dLambda =
            std::atan2(std::sin(theta) * std::sin(d) * std::cos(phi1), std::cos(d) - std::sin(phi1) * s);
        // Folded by a whole turn: a modulus a little short of 2 pi would put
        // every longitude that crosses the date line 76 units off. fmod keeps
        // the sign of its argument, so a negative remainder (the date line
        // crossed eastwards) is taken into the range too.
        w2 = std::fmod(w1 + std::numbers::pi - dLambda, kTwoPi);
        if (w2 < 0.0) w2 += kTwoPi;
        w2 -= std::numbers::pi;
    }
    out->lat = TruncUnits(phi2 * kGeoRadToUnits);
    out->lon = TruncUnits(w2 * -kGeoRadToUnits);
}

}  // namespace

double GeoUnitsToDeg(int32_t units) { return static_cast<double>(static_cast<float>(units) * kUnitToDeg); }

double CalcDistanceRad(const GEO_POS& a, const GEO_POS& b) {
    if (!Valid(a) || !Valid(b)) return -1.0;
    return CentralAngle(a, b);
}

double CalcDistanceNm(const GEO_POS& a, const GEO_POS& b) {
    const double rad = CalcDistanceRad(a, b);
    if (rad < 0.0) return -1.0;
    return std::fabs(rad * kGeoNmPerRad);
}

int32_t CalcTimeToGo(const GEO_POS& a, const GEO_POS& b, int32_t speedTenths) {
    const double nm = CalcDistanceNm(a, b);
    const float dist = static_cast<float>(nm);
    if (speedTenths <= 50 || !(dist > 0.0f)) return -1;
    const float seconds = dist * 36000.0f / static_cast<float>(speedTenths);
    return RoundHalfAway(seconds);
}

double CalcCentralAngle(const GEO_POS& a, const GEO_POS& b) { return CentralAngle(a, b); }

double CalcBearingRad(const GEO_POS& a, const GEO_POS& b) {
    if (&a == &b) return 0.0;
    const double phiA = ToRad(a.lat), phiB = ToRad(b.lat);
    const double dLambda = ToRad(b.lon) - ToRad(a.lon);
    const double y = std::cos(phiB) * std::sin(dLambda);
    const double x = std::cos(phiA) * std::sin(phiB) - std::sin(phiA) * std::cos(phiB) * std::cos(dLambda);
    return std::fmod(std::atan2(y, x), kTwoPi);
}

float CalcBearingDeg(const GEO_POS& a, const GEO_POS& b) {
    const float deg = static_cast<float>(std::fmod(360.0 + CalcBearingRad(a, b) * kGeoRadToDeg, 360.0));
    // A remainder just below 360 can round up to 360 in single precision.
    return deg >= 360.0f ? 0.0f : deg;
}

int32_t CalcBearingTenths(const GEO_POS& a, const GEO_POS& b) {
    const float tenths = static_cast<float>(CalcBearingRad(a, b) * kGeoRadToDeg) * 10.0f;
    const int32_t n = RoundHalfAway(tenths);
    return (n + 3600) % 3600;
}

int32_t CalcCrossTrack(const GEO_POS& start, const GEO_POS& end, const GEO_POS& pos) {
    const double d = CalcCentralAngle(start, pos);
    const double b1 = CalcBearingRad(start, pos);
    const double b2 = CalcBearingRad(start, end);
    const double x = std::asin(std::sin(b2 - b1) * std::sin(d));
    const float hundredths = static_cast<float>(x * kGeoNmPerRad) * 100.0f;
    const double r = x * kHundredthsNmPerRad >= 0.0 ? hundredths + 0.5 : hundredths - 0.5;
    return TruncUnits(r);
}

const GEO_POS* CalcDestinationRad(double distanceRad, double bearingRad, const GEO_POS& start) {
    static GEO_POS result;
    Destination(distanceRad, bearingRad, start, &result);
    return &result;
}

const GEO_POS* CalcDestination(int32_t distanceHundredthsNm, int32_t bearingTenths, const GEO_POS& start) {
    static GEO_POS result;
    Destination(distanceHundredthsNm * kGeoHundredthsNmToRad, bearingTenths * kGeoTenthsToRad, start, &result);
    return &result;
}

float CalcFlatDistance(const GEO_POS& a, const GEO_POS& b) {
    // Differences on the integers first (64-bit: no overflow for any input).
    const double dLat = static_cast<double>(static_cast<float>(static_cast<int64_t>(a.lat) - b.lat) * kUnitToDeg);
    const double dLon = static_cast<double>(static_cast<float>(static_cast<int64_t>(a.lon) - b.lon) * kUnitToDeg);
    const double k = std::cos(ToRad(b.lat));
    const float east = static_cast<float>(k * dLon);
    const float north = static_cast<float>(dLat);
    return std::sqrt(east * east + north * north);
}
