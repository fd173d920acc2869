#include "attitude/magcal/ellipsoid_fit.h"

#include <cmath>

#include "attitude/magcal/calnum.h"
#include "attitude/magcal/eig3.h"

namespace magcal {

namespace {
constexpr double kResidualLimit = 0.1;
constexpr double kGridMargin = 0.1;
constexpr double kVerticalSpreadLimit = 0.1;  // standard deviation, sensor units
constexpr double kMinPerSector = 2;           // a sector needs more than this
constexpr double kFieldMagnitude = 1.788;
constexpr double kFieldMagnitudeSq = 3.196944;
constexpr double kNoiseVariance = 0.25;    // sensor noise covariance, times the identity
constexpr double kVarianceConstant = 0.375;  // 2 trace(noise covariance^2)
constexpr double kRefinementLimit = 1.0;
constexpr double kRadToDeg = 180.0 / 3.141592653589793;

using Vec3 = std::array<double, 3>;

double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Times(double k, const Vec3& a) { return {k * a[0], k * a[1], k * a[2]}; }

// The neutral compensation: identity soft iron, no offset.
void WriteNeutral(std::array<double, 12>& result) {
    result.fill(0.0);
    result[0] = result[4] = result[8] = 1.0;
}

void Warn(std::string& message, std::string_view text) {
    if (message.empty()) message = text;
}

// Estimator state: u (the offset after scaling) and D11, D22, D33, D12, D13, D23.
using State = std::array<double, 9>;
using Covariance = std::array<double, 81>;  // column-major 9x9

// I + D of a state, column-major (symmetric).
std::array<double, 9> SoftIron(const State& x) {
    return {1.0 + x[3], x[6], x[7], x[6], 1.0 + x[4], x[8], x[7], x[8], 1.0 + x[5]};
}

Vec3 Apply(const std::array<double, 9>& m, const Vec3& v) {
    return {m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
            m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
}

// One update of the attitude-independent calibration filter with point m.
void EstimatorStep(State& x, Covariance& p, const Vec3& m) {
    const Vec3 u{x[0], x[1], x[2]};
    const double d11 = x[3], d22 = x[4], d33 = x[5], d12 = x[6], d13 = x[7], d23 = x[8];
    const std::array<double, 9> d{d11, d12, d13, d12, d22, d23, d13, d23, d33};
    // E = 2 D + D D
    std::array<double, 9> e{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double dd = 0.0;
            for (int k = 0; k < 3; ++k) dd += d[i + 3 * k] * d[k + 3 * j];
            e[i + 3 * j] = 2.0 * d[i + 3 * j] + dd;
        }
    const Vec3 idm = Apply(SoftIron(x), m);
    const double y = Dot(m, m) - kFieldMagnitudeSq;
    const double h = -Dot(m, Apply(e, m)) + 2.0 * Dot(idm, u) - Dot(u, u);

    const double m1 = m[0], m2 = m[1], m3 = m[2];
    const double u1 = u[0], u2 = u[1], u3 = u[2];
    const std::array<double, 6> s{m1 * m1, m2 * m2, m3 * m3, 2 * m1 * m2, 2 * m1 * m3, 2 * m2 * m3};
    const std::array<double, 6> j{m1 * u1, m2 * u2, m3 * u3, m1 * u2 + m2 * u1, m1 * u3 + m3 * u1, m2 * u3 + m3 * u2};
    // G, rows and columns in the order D11, D22, D33, D12, D13, D23 (row-major here).
    const double g[6][6] = {
        {2 * (1 + d11), 0, 0, 2 * d12, 2 * d13, 0},
        {0, 2 * (1 + d22), 0, 2 * d12, 0, 2 * d23},
        {0, 0, 2 * (1 + d33), 0, 2 * d13, 2 * d23},
        {d12, d12, 0, 2 + d11 + d22, d23, d13},
        {d13, 0, d13, d23, 2 + d11 + d33, d12},
        {0, d23, d23, d13, d12, 2 + d22 + d33},
    };
    const Vec3 w = Sub(idm, u);
    std::array<double, 9> hrow{};
    for (int i = 0; i < 3; ++i) hrow[i] = 2.0 * w[i];
    for (int c = 0; c < 6; ++c) {
        double sg = 0.0;
        for (int r = 0; r < 6; ++r) sg += s[r] * g[r][c];
        hrow[3 + c] = -sg + 2.0 * j[c];
    }
    const double sigma2 = 4.0 * (kNoiseVariance * Dot(w, w)) + kVarianceConstant;

    std::array<double, 9> ph{};  // P H^T
    std::array<double, 9> hp{};  // H P
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 9; ++k) {
            ph[i] += p[i + 9 * k] * hrow[k];
            hp[i] += hrow[k] * p[k + 9 * i];
        }
    double hph = 0.0;
    for (int i = 0; i < 9; ++i) hph += hrow[i] * ph[i];
    const double denom = hph + sigma2;
    const double innovation = y - h;
    std::array<double, 9> gain{};
    for (int i = 0; i < 9; ++i) {
        gain[i] = ph[i] / denom;
        x[i] += gain[i] * innovation;
    }
    // P = (I - K H) P
    for (int c = 0; c < 9; ++c)
        for (int r = 0; r < 9; ++r) p[r + 9 * c] -= gain[r] * hp[c];
}

bool AllFinite(std::span<const double> v) {
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}
}  // namespace

VisitOrder::VisitOrder(int n) : n_(n > 0 ? n : 0), stride_(GcdReal(47, n) == 1.0 ? 47 : 53) {}

bool VisitOrder::Next(int* point) {
    if (visited_ >= n_) return false;
    if (pos_ > n_) {
        *point = -(artificial_ % 6 + 1);
        ++artificial_;
        pos_ = pos_ - n_ - stride_;
    } else {
        *point = pos_;
        ++visited_;
    }
    if (visited_ < n_) pos_ += stride_;
    return true;
}

std::vector<std::array<double, 6>> FitEllipse2D(std::span<const double> x, std::span<const double> y) {
    const size_t n = x.size() < y.size() ? x.size() : y.size();
    // Scatter matrices of the quadratic part D1 = (x^2, x y, y^2) and the
    // linear part D2 = (x, y, 1).
    std::array<double, 9> s1{}, s2{}, s3{};
    for (size_t i = 0; i < n; ++i) {
        const double d1[3] = {PowReal(x[i], 2.0), x[i] * y[i], PowReal(y[i], 2.0)};
        const double d2[3] = {x[i], y[i], 1.0};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                s1[r + 3 * c] += d1[r] * d1[c];
                s2[r + 3 * c] += d1[r] * d2[c];
                s3[r + 3 * c] += d2[r] * d2[c];
            }
    }
    // T = -inverse(S3) S2^T gives the linear part from the quadratic part.
    const std::array<double, 9> s3inv = Inverse3x3(s3);
    std::array<double, 9> t{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += s3inv[r + 3 * k] * s2[c + 3 * k];
            t[r + 3 * c] = -sum;
        }
    std::array<double, 9> m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = s1[r + 3 * c];
            for (int k = 0; k < 3; ++k) sum += s2[r + 3 * k] * t[k + 3 * c];
            m[r + 3 * c] = sum;
        }
    // The constraint 4 a c - b^2 = 1 folded in: rows M3 / 2, -M2, M1 / 2.
    std::array<double, 9> reduced{};
    for (int c = 0; c < 3; ++c) {
        reduced[0 + 3 * c] = m[2 + 3 * c] / 2.0;
        reduced[1 + 3 * c] = -m[1 + 3 * c];
        reduced[2 + 3 * c] = m[0 + 3 * c] / 2.0;
    }
    const ComplexMatrix3 v = EigGeneral3(reduced);

    std::vector<std::array<double, 6>> conics;
    for (int c = 0; c < 3; ++c) {
        // The solver leaves each eigenvector's factor of modulus 1 free; an
        // eigenvector of a real eigenvalue turned by some phase would have
        // real parts that are shorter (down to nothing) and could fail the
        // ellipse test. Turn it so that its largest component is real.
        std::array<Complex, 3> p{v[3 * c], v[1 + 3 * c], v[2 + 3 * c]};
        int big = 0;
        for (int i = 1; i < 3; ++i)
            if (std::hypot(p[i].re, p[i].im) > std::hypot(p[big].re, p[big].im)) big = i;
        const double mod = std::hypot(p[big].re, p[big].im);
        if (mod > 0.0 && p[big].im != 0.0) {
            const Complex turn{p[big].re / mod, -p[big].im / mod};
            for (Complex& q : p) q = {q.re * turn.re - q.im * turn.im, q.re * turn.im + q.im * turn.re};
        }
        const Complex p1 = p[0], p2 = p[1], p3 = p[2];
        const double cond = 4.0 * (p1.re * p3.re - p1.im * p3.im) - (p2.re * p2.re - p2.im * p2.im);
        if (!(cond > 0.0)) continue;
        const double a = p1.re, b = p2.re, cc = p3.re;
        std::array<double, 6> k{a, b, cc, 0, 0, 0};
        for (int r = 0; r < 3; ++r) k[3 + r] = t[r] * a + t[r + 3] * b + t[r + 6] * cc;
        conics.push_back(k);
    }
    return conics;
}

void FitEllipsoid(SampleView samples, double n, const std::array<double, 3>& accelMean, double hExp, double zExp,
                  std::array<double, 12>& result, std::string& message) {
    message.clear();
    WriteNeutral(result);
    // The count must name whole rows of the store.
    if (!(n >= 1.0 && n <= kStoreRows) || std::floor(n) != n) {
        message = kWarnInsufficient;
        return;
    }
    const int count = static_cast<int>(n);

    // Plane frame: down opposite to the mean acceleration, x along the
    // longest horizontal sample, y completing a right-handed frame.
    const double accelLen = Norm3(accelMean);
    const Vec3 down{-accelMean[0] / accelLen, -accelMean[1] / accelLen, -accelMean[2] / accelLen};
    std::vector<Vec3> mag(count), horiz(count);
    std::vector<double> radius(count);
    for (int i = 0; i < count; ++i) {
        mag[i] = {samples[i], samples[i + kStoreRows], samples[i + 2 * kStoreRows]};
        horiz[i] = Sub(mag[i], Times(Dot(mag[i], down), down));
        radius[i] = Norm3(horiz[i]);
    }
    const size_t longest = MaxSkipNaN(radius).index;
    const Vec3 xAxis = Times(1.0 / radius[longest], horiz[longest]);
    const Vec3 yCross = Cross3(down, xAxis);
    const Vec3 yAxis = Times(1.0 / Norm3(yCross), yCross);
    std::vector<double> px(count), py(count);
    for (int i = 0; i < count; ++i) {
        px[i] = Dot(xAxis, horiz[i]);
        py[i] = Dot(yAxis, horiz[i]);
    }

    // Ellipse of the horizontal projection.
    const std::vector<std::array<double, 6>> conics = FitEllipse2D(px, py);
    if (conics.empty()) {
        message = kWarnNotElliptical;
        return;
    }
    const double a = conics[0][0], b = conics[0][1], c = conics[0][2];
    const double d = conics[0][3], e = conics[0][4], f = conics[0][5];
    std::vector<double> residual(count);
    for (int i = 0; i < count; ++i) {
        const double x = px[i], y = py[i];
        residual[i] = a * PowReal(x, 2.0) + b * x * y + c * PowReal(y, 2.0) + d * x + e * y + f;
    }
    if (MaxSkipNaN(residual).value > kResidualLimit || MinSkipNaN(residual).value < -kResidualLimit)
        message = kWarnNotElliptical;

    // Points on the fitted ellipse over the samples' x range (the upper half).
    const std::array<double, kLinSpacePoints> gridX =
        LinSpace(MinSkipNaN(px).value - kGridMargin, MaxSkipNaN(px).value + kGridMargin);
    std::vector<double> ellX, ellY;
    ellX.reserve(kLinSpacePoints);
    ellY.reserve(kLinSpacePoints);
    for (double gx : gridX) {
        const double bq = b * gx + e;
        const double cq = a * PowReal(gx, 2.0) + d * gx + f;
        const double disc = PowReal(bq, 2.0) - 4.0 * c * cq;
        if (disc > 0.0 && c != 0.0) {
            ellX.push_back(gx);
            ellY.push_back((std::sqrt(disc) - bq) / (2.0 * c));
        }
    }
    if (ellX.empty()) {
        Warn(message, kWarnNotElliptical);
        return;
    }

    // Planarity: spread of the vertical parts.
    std::vector<Vec3> vert(count);
    std::vector<double> vertLen(count);
    std::vector<double> vertCols(3 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        vert[i] = Sub(mag[i], horiz[i]);
        vertLen[i] = Norm3(vert[i]);
        for (int k = 0; k < 3; ++k) vertCols[i + static_cast<size_t>(count) * k] = vert[i][k];
    }
    if (message.empty() && StdDev(vertLen) > kVerticalSpreadLimit) message = kWarnNotPlanar;
    const Vec3 vMean = MeanColumns(vertCols);

    // Centre of the ellipse, in the plane and in the sensor frame.
    const std::array<double, 2> zc = Solve2x2({a, b / 2.0, b / 2.0, c}, {d, e});
    const double xc = -0.5 * zc[0], yc = -0.5 * zc[1];
    const Vec3 centre3 = Add(Times(xc, xAxis), Times(yc, yAxis));

    // Coverage: every 20-degree sector around the centre holds more than two samples.
    if (message.empty()) {
        std::vector<double> angle(count);
        for (int i = 0; i < count; ++i) angle[i] = Atan2Real(py[i] - yc, px[i] - xc) * kRadToDeg + 180.0;
        for (double sector : HistSectors(angle))
            if (sector <= kMinPerSector) {
                message = kWarnInsufficient;
                break;
            }
    }

    // Horizontal field: geometric mean of the largest and smallest distance
    // of the ellipse from its centre.
    std::vector<double> rho(ellX.size());
    for (size_t k = 0; k < ellX.size(); ++k) {
        const Vec3 pk = Add(Times(ellX[k], xAxis), Times(ellY[k], yAxis));
        rho[k] = Norm3(Sub(pk, centre3));
    }
    const double horizontal = std::sqrt(MaxSkipNaN(rho).value * MinSkipNaN(rho).value);

    // Vertical field from the model's inclination; at the model's pole the
    // expected horizontal field is zero and gives no inclination.
    if (!std::isfinite(hExp) || hExp == 0.0 || !std::isfinite(zExp)) {
        Warn(message, kWarnFitError);
        return;
    }
    const double zm = (horizontal / hExp) * zExp;
    const double total = std::sqrt(PowReal(horizontal, 2.0) + PowReal(zm, 2.0));
    if (!std::isfinite(total) || !(total > 0.0)) {
        Warn(message, kWarnFitError);
        return;
    }
    const Vec3 b0 = Sub(Add(centre3, vMean), Times(zm, down));
    const std::array<Vec3, 6> artificial{
        Add(b0, Vec3{0, 0, total}), Add(b0, Vec3{0, 0, -total}), Add(b0, Vec3{0, total, 0}),
        Add(b0, Vec3{0, -total, 0}), Add(b0, Vec3{total, 0, 0}), Add(b0, Vec3{-total, 0, 0}),
    };

    // Refinement.
    const double s0 = kFieldMagnitude / total;
    State x{kFieldMagnitude * b0[0] / total,
            kFieldMagnitude * b0[1] / total,
            kFieldMagnitude * b0[2] / total,
            s0 - 1.0,
            s0 - 1.0,
            s0 - 1.0,
            0.0,
            0.0,
            0.0};
    const State x0 = x;
    Covariance p = Identity9();
    VisitOrder order(count);
    int point = 0;
    while (order.Next(&point)) EstimatorStep(x, p, point > 0 ? mag[point - 1] : artificial[-point - 1]);

    State change{};
    for (int i = 0; i < 9; ++i) change[i] = x[i] - x0[i];
    if (message.empty() && Norm9(change) > kRefinementLimit) message = kWarnFitError;

    const std::array<double, 9> softIron = SoftIron(x);
    const Vec3 offset = Solve3x3(softIron, {x[0], x[1], x[2]});
    std::array<double, 12> out{};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) out[3 * r + col] = softIron[r + 3 * col];
    for (int i = 0; i < 3; ++i) out[9 + i] = offset[i];
    if (!AllFinite(x) || !AllFinite(out)) {
        Warn(message, kWarnFitError);
        return;
    }
    result = out;
}

}  // namespace magcal
