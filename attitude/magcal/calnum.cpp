/*
 * Stateless numerical routines on column-major matrices and plain arrays. The 3x3 solves turn
 * their input into rows, eliminate column by column with pivoting, and finish in one shared
 * substitution. Degree sine and cosine reduce the angle to a quadrant and a small remainder, and
 * the sector histogram builds its edges from the NaN-skipping extremes and the spacing of doubles.
 * No routine reports an error: a singular matrix or an argument outside the domain shows up as
 * infinity or NaN in the result.
 */
#include "attitude/magcal/calnum.h"

#include <cmath>
#include <limits>
#include <utility>

namespace magcal {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;

// 3x3 LU factors held row by row: row r, column c at m[r][c].
using Rows3 = std::array<std::array<double, 3>, 3>;

// Holding each row as its own array makes a pivot exchange one std::swap. a[3] is row 0, column 1,
// so it lands in m[0][1].
Rows3 ToRows(const std::array<double, 9>& a) {
    Rows3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = a[r + 3 * c];
    return m;
}

// Forward and back substitution with unit lower L (below the diagonal of m)
// and upper U (diagonal and above).
std::array<double, 3> SubstituteLu(const Rows3& m, std::array<double, 3> b) {
    // b must already be in the pivoted row order. It is a private copy used as workspace, and b[1]
    // has to be final before the next line uses it.
    b[1] -= m[1][0] * b[0];
    b[2] -= m[2][0] * b[0] + m[2][1] * b[1];
    std::array<double, 3> z{};
    // Back substitution runs from the last unknown upwards; a zero on the diagonal gives infinity
    // or NaN here.
    z[2] = b[2] / m[2][2];
    z[1] = (b[1] - m[1][2] * z[2]) / m[1][1];
    z[0] = (b[0] - m[0][1] * z[1] - m[0][2] * z[2]) / m[0][0];
    return z;
}

// The pivot must already be in row k, and column 0 must be done before column 1. Each multiplier
// is stored where the eliminated element would become zero, which is where SubstituteLu looks for
// L.
void EliminateColumn(Rows3& m, int k) {
    for (int r = k + 1; r < 3; ++r) {
        m[r][k] /= m[k][k];
        for (int c = k + 1; c < 3; ++c) m[r][c] -= m[r][k] * m[k][c];
    }
}

// The finite test is needed because floor(inf) == inf would pass infinity as whole.
bool IsWhole(double x) { return std::isfinite(x) && std::floor(x) == x; }
}  // namespace

double nint(double x) {
    // Written as a negated comparison so that NaN also leaves here. From 2^52 up doubles have no
    // fraction, and adding 0.5 could only disturb them.
    if (!(std::fabs(x) < 0x1p52)) return x;  // large, infinite or NaN
    if (x >= 0.5) return std::floor(x + 0.5);
    // A separate case because the largest double below 0.5 would round up to 1 when 0.5 is added.
    // Exactly -0.5 falls through to ceil(-1.0) = -1.
    if (x > -0.5) return 0.0;
    return std::ceil(x - 0.5);
}

std::array<double, 9> Inverse3x3(const std::array<double, 9>& a) {
    Rows3 m = ToRows(a);
    std::array<int, 3> perm{0, 1, 2};
    const double a11 = std::fabs(m[0][0]), a21 = std::fabs(m[1][0]), a31 = std::fabs(m[2][0]);
    // When rows 1 and 2 tie above row 0, this test fails and the next branch takes row 2, whereas
    // Solve3x3 keeps the earlier row.
    if (a21 > a11 && a21 > a31) {
        std::swap(m[0], m[1]);
        std::swap(perm[0], perm[1]);
    } else if (a31 > a11) {
        std::swap(m[0], m[2]);
        std::swap(perm[0], perm[2]);
    }
    EliminateColumn(m, 0);
    if (std::fabs(m[2][1]) > std::fabs(m[1][1])) {
        std::swap(m[1], m[2]);
        std::swap(perm[1], perm[2]);
    }
    EliminateColumn(m, 1);
    std::array<double, 9> inv{};
    for (int k = 0; k < 3; ++k) {
        std::array<double, 3> e{};
        // Column k of the inverse solves A z = e_k, with e_k reordered like the rows. After
        // swapping rows 0 and 1, perm is {1, 0, 2}, so k = 0 gives e = {0, 1, 0}.
        for (int r = 0; r < 3; ++r) e[r] = perm[r] == k ? 1.0 : 0.0;
        const std::array<double, 3> z = SubstituteLu(m, e);
        for (int r = 0; r < 3; ++r) inv[r + 3 * k] = z[r];
    }
    return inv;
}

std::array<double, 2> Solve2x2(const std::array<double, 4>& a, const std::array<double, 2>& r) {
    double a11 = a[0], a21 = a[1], a12 = a[2], a22 = a[3];
    double r1 = r[0], r2 = r[1];
    // Exchanging the equations, right sides included, keeps |l| at most 1. For a = {1, 2, 3, 4}
    // and r = {5, 6} the swap gives l = 0.5, z2 = (5 - 3) / (3 - 2) = 2 and z1 = (6 - 8) / 2 = -1.
    if (std::fabs(a21) > std::fabs(a11)) {
        std::swap(a11, a21);
        std::swap(a12, a22);
        std::swap(r1, r2);
    }
    const double l = a21 / a11;
    const double z2 = (r2 - l * r1) / (a22 - l * a12);
    const double z1 = (r1 - a12 * z2) / a11;
    return {z1, z2};
}

std::array<double, 3> Solve3x3(const std::array<double, 9>& a, const std::array<double, 3>& r) {
    Rows3 m = ToRows(a);
    std::array<double, 3> b = r;
    for (int k = 0; k < 2; ++k) {
        int p = k;
        for (int i = k + 1; i < 3; ++i)
            if (std::fabs(m[i][k]) > std::fabs(m[p][k])) p = i;
        if (p != k) {
            // The whole row moves, including multipliers already stored to the left of column k,
            // so L stays consistent with the reordered b.
            std::swap(m[p], m[k]);
            std::swap(b[p], b[k]);
        }
        EliminateColumn(m, k);
    }
    return SubstituteLu(m, b);
}

std::array<double, 3> Cross3(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double NormScaled(std::span<const double> v) {
    // An infinite element makes the length infinite (unless NaN is present);
    // the scaled sum alone would give inf / inf.
    bool anyInf = false;
    for (double x : v) {
        // NaN returns at once, while an infinity is only noted, so a NaN later in the data still
        // wins.
        if (std::isnan(x)) return kNaN;
        if (std::isinf(x)) anyInf = true;
    }
    if (anyInf) return kInf;
    // Throughout the loop the length so far is scale * sqrt(sum). Starting at a nonzero scale
    // avoids 0 / 0 for zero input. For {3, 4}: after 3, scale 3 and sum 1; after 4, sum 1 + 0.75^2
    // = 1.5625 and scale 4, giving 4 * 1.25 = 5.
    double scale = kRealMin;
    double sum = 0.0;
    for (double x : v) {
        const double ax = std::fabs(x);
        if (ax > scale) {
            const double t = scale / ax;
            sum = 1.0 + sum * t * t;
            scale = ax;
        } else {
            const double t = ax / scale;
            sum += t * t;
        }
    }
    return scale * std::sqrt(sum);
}

double Norm3(const std::array<double, 3>& v) { return NormScaled(v); }
double Norm9(const std::array<double, 9>& v) { return NormScaled(v); }

std::array<double, 9> Identity3() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }
std::array<double, 36> Identity6() {
    std::array<double, 36> m{};
    for (int i = 0; i < 6; ++i) m[i + 6 * i] = 1.0;
    return m;
}
std::array<double, 81> Identity9() {
    std::array<double, 81> m{};
    for (int i = 0; i < 9; ++i) m[i + 9 * i] = 1.0;
    return m;
}

double PowReal(double x, double y) {
    // Tested first, so NaN to the power 0 is NaN, where std::pow gives 1.
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    if (std::isinf(y)) {
        const double ax = std::fabs(x);
        // Differs from std::pow, which returns 1 for a base of 1 or -1 with an infinite exponent.
        if (ax == 1.0) return kNaN;
        if (ax > 1.0) return y > 0 ? kInf : 0.0;
        return y > 0 ? 0.0 : kInf;
    }
    if (y == 0.0) return 1.0;
    if (y == 1.0) return x;
    if (y == -1.0) return 1.0 / x;
    if (y == 2.0) return x * x;
    if (y == 0.5 && x >= 0.0) return std::sqrt(x);
    if (x < 0.0 && std::floor(y) != y) return kNaN;
    return std::pow(x, y);
}

double ModReal(double x, double y) {
    if (y == 0.0) return x;
    // Flooring makes the result follow the sign of y: for -1 and 4, floor(-0.25) = -1 and the
    // result is 3.
    if (std::floor(y) == y) return x - std::floor(x / y) * y;
    const double q = x / y;
    // For a fractional y, a quotient within rounding of an integer counts as an exact multiple:
    // 0.3 / 0.1 comes out just below 3 and gives 0, not nearly 0.1.
    if (std::fabs(q - nint(q)) <= kEps * std::fabs(q)) return 0.0;
    return (q - std::floor(q)) * y;
}

namespace {
// The quadrant k (0..3) and the remainder r in radians of an angle in degrees;
// false for NaN or infinite angles.
bool Quadrant(double deg, int* k, double* rad) {
    // Subtracting the nearest multiple of 90 leaves a remainder of about -45 to 45, exactly 0 at
    // ordinary multiples. 200 gives n = 2, r = 20, k = 2; -90 gives n = -1, r = 0, k = 3.
    const double n = nint(deg * kInvNinety);
    const double r = deg - 90.0 * n;
    const double q = nint(ModReal(n, 4.0));
    // An infinite angle makes r NaN through inf - inf. The negated range test also rejects a NaN
    // q, which must not reach the cast to int.
    if (!std::isfinite(r) || !(q >= 0.0 && q <= 3.0)) return false;
    *k = static_cast<int>(q);
    *rad = r * kDegToRad;
    return true;
}
}  // namespace

double SinDeg(double x) {
    int k = 0;
    double r = 0.0;
    if (!Quadrant(x, &k, &r)) return kNaN;
    // Expands sin(90 k + r): 200 degrees has k = 2 and r = 20, hence -sin(20).
    switch (k) {
        case 0: return std::sin(r);
        case 1: return std::cos(r);
        case 2: return -std::sin(r);
        default: return -std::cos(r);
    }
}

double CosDeg(double x) {
    int k = 0;
    double r = 0.0;
    if (!Quadrant(x, &k, &r)) return kNaN;
    switch (k) {
        case 0: return std::cos(r);
        case 1: return -std::sin(r);
        case 2: return -std::cos(r);
        default: return std::sin(r);
    }
}

double Atan2Real(double y, double x) {
    if (std::isnan(y) || std::isnan(x)) return kNaN;
    if (std::isinf(y) && std::isinf(x)) return std::atan2(y > 0 ? 1.0 : -1.0, x > 0 ? 1.0 : -1.0);
    // With both arguments zero the answer is 0 whatever their signs; std::atan2 would give pi or
    // -pi for a negative zero x.
    if (x == 0.0) {
        if (y > 0) return kPi / 2;
        if (y < 0) return -kPi / 2;
        return 0.0;
    }
    return std::atan2(y, x);
}

double GcdReal(double a, double b) {
    if (!IsWhole(a) || !IsWhole(b)) return kNaN;
    a = std::fabs(a);
    b = std::fabs(b);
    // Euclid's algorithm: 12 and 18 become (18, 12), (12, 6), (6, 0), giving 6. Two zeros give 0.
    while (b != 0.0) {
        const double r = a - std::floor(a / b) * b;
        a = b;
        b = r;
    }
    return a;
}

double EpsOf(double x) {
    if (!std::isfinite(x)) return kNaN;
    const double ax = std::fabs(x);
    if (ax <= kRealMin) return kDenormMin;
    int e = 0;
    std::frexp(ax, &e);
    // frexp puts ax in [2^(e-1), 2^e), and 53-bit doubles there are 2^(e-53) apart. For 20, e is 5
    // and the spacing 2^-48.
    return std::ldexp(1.0, e - 53);
}

std::array<double, kLinSpacePoints> LinSpace(double d1, double d2) {
    constexpr int last = kLinSpacePoints - 1;
    // Half the largest double: two ends within this magnitude have a finite difference.
    constexpr double kHalfMax = 8.988465674311579e307;
    std::array<double, kLinSpacePoints> y{};
    y[0] = d1;
    y[last] = d2;
    const bool opposite = (d1 < 0) != (d2 < 0);
    if (std::fabs(d2) > kHalfMax || (std::fabs(d1) > kHalfMax && opposite)) {
        // d2 - d1 could overflow: step from both ends separately.
        const double s1 = d1 / last, s2 = d2 / last;
        for (int k = 1; k < last; ++k) y[k] = d1 + s2 * k - s1 * k;
    } else {
        const double step = (d2 - d1) * (1.0 / last);
        for (int k = 1; k < last; ++k) y[k] = d1 + step * k;
    }
    return y;
}

std::array<double, kSectors> HistSectors(std::span<const double> angles) {
    std::array<double, kSectors> counts{};
    if (angles.empty()) return counts;
    const Extreme lo = MinSkipNaN(angles);
    const Extreme hi = MaxSkipNaN(angles);
    // Edges 0, 20, ..., 340, 350, the outer ones widened to the data, each
    // raised by one unit in the last place so that every sector is closed at
    // its upper end; below the first edge counts into the first sector, the
    // last edge itself into the last.
    std::array<double, kSectors + 1> edge{};
    for (int k = 0; k < kSectors; ++k) edge[k] = 20.0 * k;
    edge[kSectors] = 350.0;
    if (lo.value < edge[0]) edge[0] = lo.value;
    if (hi.value > edge[kSectors]) edge[kSectors] = hi.value;
    // Raising the edges puts 20 itself below edge[1], in the first sector, and keeps a finite
    // maximum such as 355 below the last edge.
    for (double& e : edge) e += EpsOf(e);
    for (double x : angles) {
        if (std::isnan(x)) continue;
        if (x < edge[1]) {
            counts[0] += 1;
            continue;
        }
        if (x == edge[kSectors]) {
            counts[kSectors - 1] += 1;
            continue;
        }
        for (int k = 1; k < kSectors; ++k) {
            if (x >= edge[k] && x < edge[k + 1]) {
                counts[k] += 1;
                break;
            }
        }
    }
    return counts;
}

double StdDev(std::span<const double> v) {
    if (v.empty()) return kNaN;
    double sum = 0.0;
    for (double x : v) sum += x;
    const double mean = sum / static_cast<double>(v.size());
    double sq = 0.0;
    for (double x : v) sq += (x - mean) * (x - mean);
    // A single value is divided by 1 rather than 0, so its deviation is 0.
    const double divisor = v.size() > 1 ? static_cast<double>(v.size() - 1) : 1.0;
    return std::sqrt(sq / divisor);
}

std::array<double, 3> MeanColumns(std::span<const double> m) {
    const size_t n = m.size() / 3;
    std::array<double, 3> mean{};
    for (size_t c = 0; c < 3; ++c) {
        double s = 0.0;
        for (size_t i = 0; i < n; ++i) s += m[i + n * c];
        // With no rows this is 0 times infinity, so all three means are NaN.
        mean[c] = s * (1.0 / static_cast<double>(n));
    }
    return mean;
}

bool AllTrue(std::span<const uint8_t> v) {
    for (uint8_t x : v)
        if (!x) return false;
    return true;
}

std::vector<uint8_t> AllPerColumn(std::span<const uint8_t> v, size_t rows) {
    if (rows == 0) return {};
    // Integer division drops an incomplete last column; the check above keeps it from dividing by
    // zero.
    std::vector<uint8_t> out(v.size() / rows, 1);
    for (size_t c = 0; c < out.size(); ++c)
        out[c] = AllTrue(v.subspan(c * rows, rows)) ? 1 : 0;
    return out;
}

std::vector<double> Square(std::span<const double> v) {
    std::vector<double> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = PowReal(v[i], 2.0);
    return out;
}

std::vector<double> SqrtEach(std::span<const double> v) {
    std::vector<double> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = std::sqrt(v[i]);
    return out;
}

std::vector<double> ScaleRecip(std::span<const double> v, double x) {
    // An x of 0 makes the factor infinite, which turns zero elements into NaN.
    const double k = 1.0 / x;
    std::vector<double> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = v[i] * k;
    return out;
}

std::vector<double> Quotient(std::span<const double> a, std::span<const double> b) {
    // The longer input's surplus elements are ignored.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = a[i] / b[i];
    return out;
}

std::vector<double> SumColumns3(std::span<const double> m) {
    const size_t n = m.size() / 3;
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = m[i] + m[i + n] + m[i + 2 * n];
    return out;
}

std::vector<double> SumRows3(std::span<const double> m) {
    const size_t n = m.size() / 3;
    std::vector<double> out(n);
    for (size_t j = 0; j < n; ++j) out[j] = m[3 * j] + m[3 * j + 1] + m[3 * j + 2];
    return out;
}

std::vector<double> RepeatColumns3(const std::array<double, 3>& v, double n) {
    // The count must be a number in range before the cast to size_t below; 2.5 becomes 3 columns,
    // so 9 values.
    double count = nint(n);
    if (!(count > 0.0)) count = 0.0;  // negative or NaN
    if (count > 2147483647.0) count = 2147483647.0;
    // Working arrays never exceed the store's 2000 rows.
    if (count > kMaxRows) count = kMaxRows;
    std::vector<double> out(3 * static_cast<size_t>(count));
    for (size_t j = 0; j < out.size() / 3; ++j)
        for (size_t r = 0; r < 3; ++r) out[3 * j + r] = v[r];
    return out;
}

std::array<double, 18> RepeatRows6(const std::array<double, 3>& v) {
    std::array<double, 18> out{};
    for (size_t c = 0; c < 3; ++c)
        for (size_t r = 0; r < 6; ++r) out[r + 6 * c] = v[c];
    return out;
}

Extreme MaxSkipNaN(std::span<const double> v) {
    Extreme e{kNaN, 0};
    for (size_t i = 0; i < v.size(); ++i) {
        if (std::isnan(v[i])) continue;
        // The NaN start value means "nothing found yet", and the strict comparison keeps the first
        // of equals: {NaN, 2, 5, 5} gives 5 at index 2. Index 0 alone does not show that a number
        // was found; the value must be checked.
        if (std::isnan(e.value) || v[i] > e.value) e = {v[i], i};
    }
    return e;
}

Extreme MinSkipNaN(std::span<const double> v) {
    Extreme e{kNaN, 0};
    for (size_t i = 0; i < v.size(); ++i) {
        if (std::isnan(v[i])) continue;
        if (std::isnan(e.value) || v[i] < e.value) e = {v[i], i};
    }
    return e;
}

}  // namespace magcal
