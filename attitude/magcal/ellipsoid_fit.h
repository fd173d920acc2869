// Hard- and soft-iron fit of the AHRS magnetometer from the samples of a taxi
// circle: a geometric first stage (ellipse of the horizontal projection, the
// dipole model's inclination for the vertical) and a recursive nine-state
// estimator that refines the offset and the symmetric soft-iron matrix so that
// every compensated sample has magnitude 1.788.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace magcal {

// The samples as the fit reads them: 2000 rows of magnetometer x, y, z and
// accelerometer x, y, z, column by column (column j of row i at i + 2000 j).
// The calibration keeps them in a SampleStore (sample_store.h).
inline constexpr int kStoreRows = 2000;
inline constexpr int kStoreCols = 6;
using SampleView = std::span<const double, kStoreRows * kStoreCols>;

inline constexpr std::string_view kWarnNotElliptical = "Warning: Data set not elliptical.";
inline constexpr std::string_view kWarnNotPlanar = "Warning: Data set not planar.";
inline constexpr std::string_view kWarnInsufficient =
    "Warning: Insufficient dataset. May be caused by incomplete circle, data dropout, moving too fast, or "
    "circling on an incline.";
inline constexpr std::string_view kWarnFitError = "Warning: Error fitting ellipsoid to data.";

// The fit of samples 0..n-1 of the store. result: the soft-iron matrix I + D
// row by row (positions 0..8), then the hard-iron offset B (9..11); the
// compensated field is (I + D)(m - B). message is empty on success, else one of
// the four warnings. The result is always written and always finite: where the
// fit has no finite answer it is the identity with a zero offset, and the
// message is a warning.
void FitEllipsoid(SampleView samples, double n, const std::array<double, 3>& accelMean, double hExp, double zExp,
                  std::array<double, 12>& result, std::string& message);

// Direct least-squares conic fit to the points (x[i], y[i]): the coefficients
// (a, b, c, d, e, f) of a x^2 + b x y + c y^2 + d x + e y + f = 0 for each
// eigenvector of the reduced problem that describes an ellipse, (a, b, c) of
// unit length.
std::vector<std::array<double, 6>> FitEllipse2D(std::span<const double> x, std::span<const double> y);

// The order in which the estimator visits n samples (1 <= n <= 2000): stride
// 47, or 53 when 47 divides n; one of the six artificial points at every wrap
// past n. Next gives a sample number counted from 1, or minus the number (1..6)
// of an artificial point; false when every sample has been visited.
class VisitOrder {
public:
    explicit VisitOrder(int n);
    int stride() const { return stride_; }
    bool Next(int* point);

private:
    int n_;
    int stride_;
    int pos_ = 1;
    int artificial_ = 0;
    int visited_ = 0;
};

}  // namespace magcal
