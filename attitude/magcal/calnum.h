// Double-precision building blocks of the magnetometer calibration: small
// solves, degree trigonometry exact at multiples of 90 degrees, element-wise
// functions with fixed special cases, and NaN-skipping reductions.
//
// Conventions: matrices are column-major (element (i, j) of an r-row matrix at
// i + r j, counted from 0); NaN propagates through arithmetic; the reductions
// pass over NaN. Nothing here keeps state between calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace magcal {

inline constexpr double kRealMin = 0x1p-1022;       // smallest normal double
inline constexpr double kEps = 0x1p-52;             // spacing of doubles at 1
inline constexpr double kDenormMin = 0x1p-1074;     // smallest subnormal double
inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kInvNinety = 0.011111111111111112;  // the double nearest 1/90
inline constexpr int kMaxRows = 2000;  // rows of the sample store, the largest working array

// Nearest integer, halves away from zero; magnitudes of 2^52 and more (and
// NaN, infinity) are returned unchanged.
double nint(double x);

// ---- Linear algebra (all column-major) ----
// Inverse by LU with partial pivoting; no singularity test (a singular matrix
// gives infinities or NaN).
std::array<double, 9> Inverse3x3(const std::array<double, 9>& a);
// Solution z of A z = r; rows swapped only when |A21| > |A11|.
std::array<double, 2> Solve2x2(const std::array<double, 4>& a, const std::array<double, 2>& r);
// Solution z of A z = r by Gaussian elimination, partial pivoting, ties keep
// the earlier row; no singularity test.
std::array<double, 3> Solve3x3(const std::array<double, 9>& a, const std::array<double, 3>& r);
std::array<double, 3> Cross3(const std::array<double, 3>& a, const std::array<double, 3>& b);
// Euclidean lengths by a scaled sum of squares: no intermediate overflows.
double Norm3(const std::array<double, 3>& v);
double Norm9(const std::array<double, 9>& v);
double NormScaled(std::span<const double> v);
std::array<double, 9> Identity3();
std::array<double, 36> Identity6();
std::array<double, 81> Identity9();

// ---- Element-wise functions with fixed special cases ----
double PowReal(double x, double y);
double ModReal(double x, double y);  // result has the sign of y
double SinDeg(double x);
double CosDeg(double x);
double Atan2Real(double y, double x);
double GcdReal(double a, double b);  // NaN unless both are finite integers
double EpsOf(double x);              // spacing of doubles at x

// ---- Vectors and statistics ----
inline constexpr int kLinSpacePoints = 1000;
inline constexpr int kSectors = 18;
// 1000 evenly spaced values from d1 to d2 (both ends exact).
std::array<double, kLinSpacePoints> LinSpace(double d1, double d2);
// Counts of angles in 18 sectors of 20 degrees: the first holds everything up
// to 20, the last everything above 340; edges hold to one unit in the last place.
std::array<double, kSectors> HistSectors(std::span<const double> angles);
// Sample standard deviation (divisor n - 1, or 1 for one value); NaN when empty.
double StdDev(std::span<const double> v);
// Mean of each column of an n x 3 column-major matrix (3 n values).
std::array<double, 3> MeanColumns(std::span<const double> m);
bool AllTrue(std::span<const uint8_t> v);  // true when empty
// Per column of a rows x (v.size() / rows) column-major logical matrix.
std::vector<uint8_t> AllPerColumn(std::span<const uint8_t> v, size_t rows);

// Element-wise helpers.
std::vector<double> Square(std::span<const double> v);  // x times x, through PowReal
std::vector<double> SqrtEach(std::span<const double> v);
std::vector<double> ScaleRecip(std::span<const double> v, double x);  // v times 1/x
std::vector<double> Quotient(std::span<const double> a, std::span<const double> b);
// Sums of the three columns of an n x 3 matrix, one per row.
std::vector<double> SumColumns3(std::span<const double> m);
// Sums of the three rows of a 3 x n matrix, one per column.
std::vector<double> SumRows3(std::span<const double> m);
// A 3-vector repeated as the n columns of a 3 x n matrix; n is rounded (halves
// away from zero) and clamped to 0..2^31-1 (NaN counts as 0), and then to the
// largest working array, kMaxRows.
std::vector<double> RepeatColumns3(const std::array<double, 3>& v, double n);
// A 3-vector repeated as the six rows of a 6 x 3 matrix.
std::array<double, 18> RepeatRows6(const std::array<double, 3>& v);

// ---- Reductions that pass over NaN ----
// Value and index of the largest (smallest) element; NaN values are passed
// over, ties keep the first. All NaN (or empty) gives NaN and index 0.
struct Extreme {
    double value;
    size_t index;
};
Extreme MaxSkipNaN(std::span<const double> v);
Extreme MinSkipNaN(std::span<const double> v);

}  // namespace magcal
