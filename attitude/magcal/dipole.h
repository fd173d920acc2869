// Earth's field from a tilted-dipole model, and the rule that decides which
// measurements of a calibration run are kept for the fit.
#pragma once

#include <array>
#include <span>

namespace magcal {

// Horizontal and vertical (positive downwards) field in gauss at a position in
// degrees (north and east positive).
void CalcDipoleField(double latDeg, double lonDeg, double* hOut, double* zOut);

// Acceptance of one measurement: meas holds magnetometer x, y, z and
// accelerometer x, y, z (m/s^2); lastMag is the last stored magnetometer
// vector; count the number of samples stored so far; accelMean the running
// accelerometer mean, updated in place. Returns 1.0 to store the sample, 0.0
// to drop it. On 1.0 the caller stores it, sets lastMag to its magnetometer
// vector and adds one to count.
double AcceptMagSample(std::span<const double> meas, const std::array<double, 3>& lastMag, double count,
                       std::array<double, 3>& accelMean);

}  // namespace magcal
