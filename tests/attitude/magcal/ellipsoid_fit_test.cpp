/*
 * Checks the calibration fit against synthetic data whose answer is known beforehand. A TaxiCircle
 * describes geometry and distortion, MakeTaxiCircle turns it into a SampleSet, and RunFit passes
 * that set to FitEllipsoid and returns the matrix, offset and message together. The tests then
 * either compare the numbers with the hard iron and field strength that were put in, or damage the
 * set first and look for a warning with a finite result. FitEllipse2D and VisitOrder are also
 * tested directly, without a sample set. Random data come from generators with fixed seeds that
 * are local to each test.
 */
#include "attitude/magcal/ellipsoid_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/attitude/magcal/taxi_circle.h"

using namespace magcal;
using magcal_test::Compensated;
using magcal_test::MakeTaxiCircle;
using magcal_test::SampleSet;
using magcal_test::TaxiCircle;
using magcal_test::Vec3;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Fit {
    std::array<double, 12> result{};
    // Starts non-empty, so a fit that returned without writing the message would fail the
    // comparisons with "" and with the warnings.
    std::string message = "stale";
};

// Expected field at the aircraft: only zExp / hExp enters the fit.
constexpr double kHExp = 0.3, kZExp = 0.15;

// The result holds the matrix row by row in entries 0 to 8 and the offset in 9 to 11, the layout
// Compensated also relies on.
Fit RunFit(const SampleSet& s, double hExp = kHExp, double zExp = kZExp) {
    Fit f;
    FitEllipsoid(s.span(), s.n, s.accelMean, hExp, zExp, f.result, f.message);
    return f;
}

// Neutral means identity matrix and zero offset, which leaves a measurement as it is. The
// comparison is exact, so a result that is merely close, or holds a NaN, does not count.
bool IsNeutral(const std::array<double, 12>& r) {
    const std::array<double, 12> neutral{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    return r == neutral;
}

// Needs a non-zero vector; a zero one would divide 0 by 0 and give NaN components.
Vec3 Unit(Vec3 v) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}
}  // namespace

TEST(FitEllipsoid, ExactModelGivesOffsetAndScaleAtOnce) {
    // No soft iron: the first stage is already the answer and the estimator
    // leaves its state unchanged.
    for (const Vec3& down : {Vec3{0, 0, 1}, Unit({0.08, -0.05, 1}), Unit({0, 1, 0.2})}) {
        TaxiCircle c;
        c.n = 360;
        c.down = down;
        c.radius = 0.22;
        // A level circle gives one constant vertical reading, which fixes only the sum of vertical
        // field and vertical hard iron. The expected ratio has to split the two, so it must match
        // the simulated one. With down on z the reading is 0.07 + 0.22 * 0.5 = 0.18, and taking
        // off 0.11 leaves the offset 0.07.
        c.ratio = kZExp / kHExp;
        c.hardIron = {0.11, -0.23, 0.07};
        const Fit f = RunFit(MakeTaxiCircle(c));
        EXPECT_EQ(f.message, "");
        // Strength of the undistorted field, 0.22 * sqrt(1.25) = 0.246 gauss. The matrix must
        // bring it to magnitude 1.788, so its diagonal is about 7.27 and the rest zero.
        const double v = c.radius * std::sqrt(1 + c.ratio * c.ratio);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) EXPECT_NEAR(f.result[3 * r + col], r == col ? 1.788 / v : 0.0, 1e-11);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(f.result[9 + k], c.hardIron[k], 1e-12);
    }
}

TEST(FitEllipsoid, SoftIronAndNoiseAreCompensated) {
    // A mild symmetric soft iron in the horizontal plane (which spreads the
    // raw magnitudes by about 6 %) and 1 mgauss of noise on each axis.
    for (unsigned seed : {1u, 2u, 3u}) {
        TaxiCircle c;
        c.n = 500;
        c.ratio = kZExp / kHExp;
        c.softIron = {1.06, 0.03, 0, 0.03, 0.95, 0, 0, 0, 1};
        c.noise = 0.001;
        c.seed = seed;
        // Kept in a variable because the same noisy samples are compensated again below, one by
        // one.
        const SampleSet s = MakeTaxiCircle(c);
        const Fit f = RunFit(s);
        EXPECT_EQ(f.message, "");
        for (int i = 0; i < c.n; ++i) EXPECT_NEAR(Compensated(f.result, s.mag(i)), 1.788, 0.04) << "sample " << i;
        // Only the two horizontal offsets are compared; the vertical one is left unchecked here.
        EXPECT_NEAR(f.result[9], c.hardIron[0], 0.002);
        EXPECT_NEAR(f.result[10], c.hardIron[1], 0.002);
        // Compares the three entries below the diagonal with their mirror images. Equality is
        // exact, so the fit may not compute the two halves separately with different rounding.
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < r; ++col) EXPECT_EQ(f.result[3 * r + col], f.result[3 * col + r]);
    }
}

TEST(FitEllipsoid, OnlyTheRatioOfTheExpectedFieldMatters) {
    TaxiCircle c;
    c.softIron = {1.04, 0.02, 0, 0.02, 0.97, 0, 0, 0, 1};
    c.noise = 0.002;
    const SampleSet s = MakeTaxiCircle(c);
    const Fit base = RunFit(s);
    // Multiplying by a power of two changes only the exponent of a double, so nothing is rounded
    // and the whole result can be compared for equality.
    for (double k : {0.25, 2.0, 1024.0}) {  // powers of two: the same ratio to the bit
        const Fit f = RunFit(s, kHExp * k, kZExp * k);
        EXPECT_EQ(f.message, base.message);
        EXPECT_EQ(f.result, base.result) << "factor " << k;
    }
    // These factors do round the products, hence a relative bound. The added 1e-15 keeps entries
    // at or near zero from needing an exact match.
    for (double k : {0.3, 7.0, 1e-3}) {
        const Fit f = RunFit(s, kHExp * k, kZExp * k);
        EXPECT_EQ(f.message, base.message);
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(f.result[i], base.result[i], 1e-12 * std::fabs(base.result[i]) + 1e-15);
    }
}

TEST(FitEllipsoid, Warnings) {
    std::mt19937_64 rng(11);
    // A cloud of random vectors: no ellipse fits.
    SampleSet cloud;
    // Filled by hand, so count and gravity must be set too. The store is column-major: component k
    // of sample i is at i + kStoreRows * k.
    cloud.n = 400;
    cloud.accelMean = {0, 0, -9.81};
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 400; ++i)
        for (int k = 0; k < 3; ++k) cloud.store[i + kStoreRows * k] = u(rng);
    // A good circle whose vertical component scatters by 0.15 gauss.
    SampleSet scatter = MakeTaxiCircle(TaxiCircle{});
    std::normal_distribution<double> vertical(0, 0.15);
    // Column 2 is the vertical one because the default circle has down on z; 400 is its default
    // sample count.
    for (int i = 0; i < 400; ++i) scatter.store[i + 2 * kStoreRows] += vertical(rng);
    // Only 300 degrees of the circle.
    TaxiCircle arc;
    // Samples then run from 17 to 316.25 degrees in steps of 0.75, leaving a gap of about 60
    // degrees.
    arc.arcDeg = 300;
    // A soft iron too strong for the refinement limit.
    TaxiCircle strong;
    // Stretches the horizontal circle of 0.25 gauss into an ellipse with half axes 0.325 and 0.2.
    strong.softIron = {1.3, 0, 0, 0, 0.8, 0, 0, 0, 1};

    struct Case {
        const char* name;
        SampleSet set;
        std::string_view message;
    };
    const Case cases[] = {
        {"random cloud", cloud, kWarnNotElliptical},
        {"vertical scatter", scatter, kWarnNotPlanar},
        {"300 degrees", MakeTaxiCircle(arc), kWarnInsufficient},
        {"strong soft iron", MakeTaxiCircle(strong), kWarnFitError},
    };
    for (const Case& c : cases) {
        const Fit f = RunFit(c.set);
        EXPECT_EQ(f.message, c.message) << c.name;
        // The result is written all the same.
        EXPECT_FALSE(IsNeutral(f.result)) << c.name;
        for (double x : f.result) EXPECT_TRUE(std::isfinite(x)) << c.name;
    }
    // The cases above compare with the constants themselves and would not notice an edited text.
    // These lengths do, as long as the edit changes the length.
    EXPECT_EQ(kWarnNotElliptical.size(), 33u);
    EXPECT_EQ(kWarnNotPlanar.size(), 29u);
    EXPECT_EQ(kWarnInsufficient.size(), 124u);
    EXPECT_EQ(kWarnFitError.size(), 41u);
}

TEST(FitEllipsoid, FirstFailedCheckDecides) {
    // A 300-degree arc with vertical scatter: planar is tested first.
    TaxiCircle arc;
    arc.arcDeg = 300;
    SampleSet s = MakeTaxiCircle(arc);
    std::mt19937_64 rng(2);
    std::normal_distribution<double> vertical(0, 0.2);
    for (int i = 0; i < 400; ++i) s.store[i + 2 * kStoreRows] += vertical(rng);
    EXPECT_EQ(RunFit(s).message, kWarnNotPlanar);
    // A strong soft iron on a 300-degree arc: coverage before refinement.
    arc.softIron = {1.3, 0, 0, 0, 0.8, 0, 0, 0, 1};
    // The arc still covers 300 degrees, and the scatter went only into the copy s, so coverage and
    // soft iron are the two faults competing here.
    EXPECT_EQ(RunFit(MakeTaxiCircle(arc)).message, kWarnInsufficient);
}

TEST(FitEllipsoid, MessageStartsEmptyEveryCall) {
    Fit f;
    f.message = "Warning: left from before";
    // The temporary sample set lives until the end of this statement, which keeps the view valid
    // during the call. Storing the view for later use would leave it dangling.
    FitEllipsoid(MakeTaxiCircle(TaxiCircle{}).span(), 400, {0, 0, -9.81}, kHExp, kZExp, f.result, f.message);
    EXPECT_EQ(f.message, "");
}

TEST(FitEllipsoid, UndefinedGeometryIsAWarningNotANaN) {
    // A circle of 0.1 mgauss: its ellipse falls between the grid points, so no
    // point of it is found.
    TaxiCircle tiny;
    tiny.radius = 1e-4;
    tiny.hardIron = {0, 0, 0.05};
    const Fit noPoints = RunFit(MakeTaxiCircle(tiny));
    EXPECT_EQ(noPoints.message, kWarnNotElliptical);
    EXPECT_TRUE(IsNeutral(noPoints.result));

    // At the dipole model's pole the expected horizontal field is zero.
    const SampleSet good = MakeTaxiCircle(TaxiCircle{});
    // The circle itself passes the earlier checks, so the warning comes from the expected field
    // alone: a division by zero, a NaN and an infinite ratio.
    for (const auto& [h, z] : {std::pair{0.0, 0.624}, std::pair{kNaN, 0.3}, std::pair{0.3, kInf}}) {
        const Fit f = RunFit(good, h, z);
        EXPECT_EQ(f.message, kWarnFitError) << h << ", " << z;
        EXPECT_TRUE(IsNeutral(f.result));
    }
    // A warning already given stays.
    TaxiCircle arc;
    arc.arcDeg = 300;
    // With a full circle this expected field gives kWarnFitError, as above; the coverage warning
    // found earlier must not be overwritten by it.
    EXPECT_EQ(RunFit(MakeTaxiCircle(arc), 0.0, 0.624).message, kWarnInsufficient);
}

TEST(FitEllipsoid, BadCountsAndSamples) {
    const SampleSet good = MakeTaxiCircle(TaxiCircle{});
    // The count is a double, so it can be fractional, NaN or beyond the range of int. Converting
    // such values to int is undefined in C++, so they have to be rejected before any conversion.
    for (double n : {0.0, -3.0, 2001.0, 200.5, kNaN, kInf, 1e300}) {
        Fit f;
        FitEllipsoid(good.span(), n, good.accelMean, kHExp, kZExp, f.result, f.message);
        EXPECT_EQ(f.message, kWarnInsufficient) << n;
        EXPECT_TRUE(IsNeutral(f.result)) << n;
    }
    struct Case {
        const char* name;
        SampleSet set;
    };
    SampleSet zeroAccel = good;
    zeroAccel.accelMean = {0, 0, 0};
    SampleSet nanAccel = good;
    nanAccel.accelMean = {0, kNaN, -9.81};
    SampleSet equal = good;
    for (int i = 0; i < 400; ++i)
        for (int k = 0; k < 3; ++k) equal.store[i + kStoreRows * k] = 0.1 * (k + 1);
    SampleSet nanSample = good;
    // Row 17 of the second column: a single bad y value among 400 samples.
    nanSample.store[17 + kStoreRows] = kNaN;
    SampleSet infSample = good;
    infSample.store[399] = -kInf;
    SampleSet huge = good;
    // Only x is scaled, to around 1e299, so its square overflows to infinity.
    for (int i = 0; i < 400; ++i) huge.store[i] *= 1e300;
    SampleSet vertical = good;  // every sample on the gravity axis
    // With x and y zero, the projection onto the horizontal plane shrinks to a single point.
    for (int i = 0; i < 400; ++i) vertical.store[i] = vertical.store[i + kStoreRows] = 0;
    const Case cases[] = {{"zero acceleration", zeroAccel}, {"NaN acceleration", nanAccel},
                          {"all samples equal", equal},     {"NaN sample", nanSample},
                          {"infinite sample", infSample},   {"huge samples", huge},
                          {"vertical samples", vertical}};
    for (const Case& c : cases) {
        const Fit f = RunFit(c.set);
        // Any warning will do, since which check trips first is not fixed here. The result must be
        // finite but need not be neutral.
        EXPECT_NE(f.message, "") << c.name;
        for (double x : f.result) EXPECT_TRUE(std::isfinite(x)) << c.name;
    }
}

TEST(FitEllipsoid, RowsBeyondTheCountAreNotRead) {
    SampleSet s = MakeTaxiCircle(TaxiCircle{});
    const Fit before = RunFit(s);
    // NaN spreads through arithmetic and never compares equal, so a stray read that entered the
    // sums would break the equality below.
    for (int i = 400; i < kStoreRows; ++i)
        for (int k = 0; k < kStoreCols; ++k) s.store[i + kStoreRows * k] = kNaN;
    for (int i = 0; i < 400; ++i)
        for (int k = 3; k < kStoreCols; ++k) s.store[i + kStoreRows * k] = kNaN;  // accelerometer columns
    const Fit after = RunFit(s);
    EXPECT_EQ(after.message, before.message);
    EXPECT_EQ(after.result, before.result);
}

TEST(FitEllipse2D, ReturnsTheConicUpToScale) {
    // (x - 0.3)^2 / 0.04 + (y + 0.1)^2 / 0.01 = 1 turned by 30 degrees.
    const double th = M_PI / 6, cx = 0.3, cy = -0.1, ax = 0.2, by = 0.1;
    std::vector<double> x, y;
    for (int i = 0; i < 250; ++i) {
        const double t = 2 * M_PI * i / 250 + 0.1;
        const double px = ax * std::cos(t), py = by * std::sin(t);
        x.push_back(cx + px * std::cos(th) - py * std::sin(th));
        y.push_back(cy + px * std::sin(th) + py * std::cos(th));
    }
    // The same conic in expanded form: A x^2 + B x y + C y^2 + D x + E y + F.
    const double c2 = std::cos(th) * std::cos(th), s2 = std::sin(th) * std::sin(th), sc = std::sin(th) * std::cos(th);
    // With 1 / ax^2 = 25, 1 / by^2 = 100 and 30 degrees this gives A = 43.75, B = -64.95 and C =
    // 81.25.
    const double A = c2 / (ax * ax) + s2 / (by * by);
    const double B = 2 * sc * (1 / (ax * ax) - 1 / (by * by));
    const double C = s2 / (ax * ax) + c2 / (by * by);
    const double D = -2 * A * cx - B * cy, E = -2 * C * cy - B * cx;
    const double F = A * cx * cx + B * cx * cy + C * cy * cy - 1;
    // A conic is unchanged by a common factor, so the quadratic part alone is scaled to unit
    // length, here by 112.8. The sign stays open and is settled below by making the first
    // coefficient positive.
    const double len = std::sqrt(A * A + B * B + C * C);
    const std::array<double, 6> want{A / len, B / len, C / len, D / len, E / len, F / len};

    const std::vector<std::array<double, 6>> conics = FitEllipse2D(x, y);
    ASSERT_EQ(conics.size(), 1u);
    const double sign = conics[0][0] > 0 ? 1.0 : -1.0;
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(sign * conics[0][k], want[k], 1e-9) << k;
}

TEST(FitEllipse2D, RandomEllipsesGiveRealUnitCoefficients) {
    // The eigen-solver may return the ellipse's eigenvector turned by any
    // factor of modulus 1; the coefficients are still those of the real vector.
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> u(0, 1);
    for (int trial = 0; trial < 400; ++trial) {
        const double cx = u(rng) - 0.5, cy = u(rng) - 0.5, a = 0.05 + 0.5 * u(rng), b = a * (0.3 + 0.7 * u(rng));
        const double th = M_PI * u(rng), noise = 0.01 * u(rng);
        // A normal distribution requires a standard deviation above zero; the 1e-12 guarantees it
        // when the drawn noise is zero.
        std::normal_distribution<double> nd(0, noise + 1e-12);
        const int n = 200 + trial % 300;
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            const double t = 2 * M_PI * i / n, px = a * std::cos(t), py = b * std::sin(t);
            x[i] = cx + px * std::cos(th) - py * std::sin(th) + nd(rng);
            y[i] = cy + px * std::sin(th) + py * std::cos(th) + nd(rng);
        }
        const std::vector<std::array<double, 6>> conics = FitEllipse2D(x, y);
        ASSERT_EQ(conics.size(), 1u) << "trial " << trial;
        const auto& k = conics[0];
        EXPECT_NEAR(k[0] * k[0] + k[1] * k[1] + k[2] * k[2], 1.0, 1e-12) << "trial " << trial;
        // Positive 4AC - B^2 is what makes a conic an ellipse rather than a parabola or hyperbola.
        EXPECT_GT(4 * k[0] * k[2] - k[1] * k[1], 0.0);
        // The centre of the fitted conic is the ellipse's.
        const double det = 4 * k[0] * k[2] - k[1] * k[1];
        // The centre is where both derivatives vanish: 2Ax + By + D = 0 and Bx + 2Cy + E = 0.
        // Numerator and determinant are both quadratic in the coefficients, so the open sign
        // cancels. The bound grows with the noise, up to 0.12.
        EXPECT_NEAR((k[1] * k[4] - 2 * k[2] * k[3]) / det, cx, 0.02 + 10 * noise) << "trial " << trial;
        EXPECT_NEAR((k[1] * k[3] - 2 * k[0] * k[4]) / det, cy, 0.02 + 10 * noise) << "trial " << trial;
    }
}

TEST(VisitOrder, StrideAndOrder) {
    // Samples are numbered from 1 and artificial points are negative. For 201 samples the step
    // after 189 is 236, which wraps to 35 with -1 in between. 470 and 47 are multiples of 47,
    // where a stride of 47 would keep returning to the same samples, so 53 is expected.
    struct Case {
        int n, stride;
        std::vector<int> start;
    };
    const Case cases[] = {
        {201, 47, {1, 48, 95, 142, 189, -1, 35, 82, 129, 176, -2, 22}},
        {470, 53, {1, 54, 107, 160, 213, 266, 319, 372, 425, -1, 8}},
        {471, 47, {1, 48, 95, 142, 189, 236, 283, 330, 377, 424, 471, -1, 47}},
        {47, 53, {1, -1, 7, -2, 13}},
        {1, 47, {1}},
    };
    for (const Case& c : cases) {
        VisitOrder order(c.n);
        EXPECT_EQ(order.stride(), c.stride) << c.n;
        std::vector<int> seen(c.n + 1, 0);
        std::vector<int> points;
        int p = 0;
        while (order.Next(&p)) {
            points.push_back(p);
            if (p > 0) {
                // Must stop the test before the write below, which would otherwise run past the
                // end of seen.
                ASSERT_LE(p, c.n);
                ++seen[p];
            }
        }
        for (size_t i = 0; i < c.start.size(); ++i) EXPECT_EQ(points.at(i), c.start[i]) << c.n << " at " << i;
        for (int k = 1; k <= c.n; ++k) EXPECT_EQ(seen[k], 1) << c.n << " sample " << k;
        // One artificial point at every wrap past n, cycling through the six.
        std::vector<int> artificial;
        for (int q : points)
            if (q < 0) artificial.push_back(-q);
        // Visiting n samples takes n - 1 steps, and the wraps are the whole multiples of n in that
        // distance: 47 * 200 / 201 gives 46. For n = 47 there are 51 wraps in 46 steps, so one
        // step can wrap twice.
        EXPECT_EQ(static_cast<int>(artificial.size()), c.stride * (c.n - 1) / c.n) << c.n;
        for (size_t i = 0; i < artificial.size(); ++i) EXPECT_EQ(artificial[i], static_cast<int>(i % 6) + 1);
        EXPECT_GT(points.back(), 0) << "the passes end on a sample";
    }
    int p = 0;
    // No samples means no artificial points either: the first call already reports the end.
    VisitOrder none(0);
    EXPECT_FALSE(none.Next(&p));
}
