#include "attitude/magcal/dipole.h"

#include <cmath>

#include "attitude/magcal/calnum.h"

namespace magcal {

namespace {
// Direction cosines of the model's geomagnetic north pole, 80.08 N 72.21 W.
constexpr double kPoleSinLat = 0.9850492515621038;
constexpr double kPoleCosLatCosLon = 0.052634405613314526;
constexpr double kPoleCosLatSinLon = -0.1640353356526343;
constexpr double kEquatorField = 0.312;  // gauss
constexpr double kPoleField = 0.624;     // gauss, vertical at the pole

constexpr double kFirstAccelMin = 8.81;  // m/s^2, both inclusive
constexpr double kFirstAccelMax = 10.81;
constexpr double kAccelDeviation = 1.0;  // m/s^2, must be less
constexpr double kMagChange = 0.025;     // magnetometer units, must be more
}  // namespace

void CalcDipoleField(double latDeg, double lonDeg, double* hOut, double* zOut) {
    const double cosLat = CosDeg(latDeg);
    double cosTheta = kPoleSinLat * SinDeg(latDeg) + kPoleCosLatCosLon * cosLat * CosDeg(lonDeg) +
                      kPoleCosLatSinLon * cosLat * SinDeg(lonDeg);
    // At the poles rounding can carry the cosine just past 1 in magnitude,
    // where acos has no value.
    if (cosTheta > 1.0) cosTheta = 1.0;
    if (cosTheta < -1.0) cosTheta = -1.0;
    const double theta = std::acos(cosTheta);
    *zOut = kPoleField * std::cos(theta);
    *hOut = kEquatorField * std::sin(theta);
}

double AcceptMagSample(std::span<const double> meas, const std::array<double, 3>& lastMag, double count,
                       std::array<double, 3>& accelMean) {
    if (meas.size() < 6 || !(count >= 0.0) || std::isinf(count)) return 0.0;
    const std::array<double, 3> mag{meas[0], meas[1], meas[2]};
    const std::array<double, 3> accel{meas[3], meas[4], meas[5]};
    // A magnetometer vector that is not finite would poison lastMag and the fit.
    for (double m : mag)
        if (!std::isfinite(m)) return 0.0;
    if (count == 0.0) {
        const double a = Norm3(accel);
        if (!(a >= kFirstAccelMin && a <= kFirstAccelMax)) return 0.0;
        accelMean = accel;
        return 1.0;
    }
    const std::array<double, 3> dev{accel[0] - accelMean[0], accel[1] - accelMean[1], accel[2] - accelMean[2]};
    if (!(Norm3(dev) < kAccelDeviation)) return 0.0;
    for (int i = 0; i < 3; ++i) accelMean[i] = (accel[i] + count * accelMean[i]) / (count + 1.0);
    const std::array<double, 3> change{mag[0] - lastMag[0], mag[1] - lastMag[1], mag[2] - lastMag[2]};
    return Norm3(change) > kMagChange ? 1.0 : 0.0;
}

}  // namespace magcal
