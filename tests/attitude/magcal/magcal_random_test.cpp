// Random sample sets and matrices, good and bad, through the fit and the
// eigen-solver: fixed seeds, a bounded count. Whatever comes in, the fit gives
// a finite result and an empty message or one of its warnings, the solver unit
// eigenvectors or NaN, and the sanitizers see nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>

#include "attitude/magcal/eig3.h"
#include "attitude/magcal/ellipsoid_fit.h"
#include "tests/attitude/magcal/taxi_circle.h"

using namespace magcal;
using magcal_test::SampleSet;
using magcal_test::TaxiCircle;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A value a broken sensor or a corrupted count might hand over.
double OddValue(std::mt19937_64& rng) {
    // Includes both zeros, subnormal numbers, values whose squares overflow, and 2000.5 and -1 as
    // impossible counts.
    const double pool[] = {0.0, -0.0, kNaN, kInf, -kInf, 1e300, -1e300, 1e-310, 4.9e-324, 2000.5, -1.0, 1.0};
    return pool[std::uniform_int_distribution<int>(0, std::size(pool) - 1)(rng)];
}

// Three kinds in five are circles, one a cloud and one a constant set; corruption is then drawn
// independently, so several defects can meet in one set. All draws share one generator, so adding
// or removing one changes every later trial.
SampleSet RandomSet(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    const int kind = std::uniform_int_distribution<int>(0, 4)(rng);
    SampleSet s;
    if (kind <= 2) {
        // A taxi circle with random geometry, distortion and noise.
        TaxiCircle c;
        // About one circle in ten may have as little as one sample; the others start at 201.
        c.n = std::uniform_int_distribution<int>(u(rng) < 0.1 ? 1 : 201, kStoreRows)(rng);
        c.down = magcal_test::Vec3{u(rng) - 0.5, u(rng) - 0.5, 2 * u(rng) - 1};
        const double l = std::sqrt(c.down[0] * c.down[0] + c.down[1] * c.down[1] + c.down[2] * c.down[2]);
        // HorizontalAxes builds its axes on the assumption that down has unit length.
        for (double& x : c.down) x /= l;
        // One circle in five takes its radius from 1e-6 to 10 gauss, evenly in the exponent; the
        // rest stay between 0.05 and 0.45.
        c.radius = u(rng) < 0.2 ? std::pow(10.0, -6 + 7 * u(rng)) : 0.05 + 0.4 * u(rng);
        c.ratio = 4 * u(rng) - 2;
        for (double& x : c.hardIron) x = 2 * u(rng) - 1;
        // Indices 0, 4 and 8 are the diagonal, so this is the identity with each entry shifted by
        // at most 0.05.
        for (int i = 0; i < 9; ++i) c.softIron[i] = (i % 4 == 0 ? 1.0 : 0.0) + 0.1 * (u(rng) - 0.5);
        c.noise = u(rng) < 0.5 ? 0.0 : c.radius * 0.02 * u(rng);
        // Three in ten cover only 180 to 360 degrees; the others close the circle and overlap by
        // up to 60.
        c.arcDeg = u(rng) < 0.3 ? 180 + 180 * u(rng) : 360 + 60 * u(rng);
        c.seed = static_cast<unsigned>(rng());
        s = magcal_test::MakeTaxiCircle(c);
    } else if (kind == 3) {
        // A cloud of any scale.
        s.n = std::uniform_int_distribution<int>(1, kStoreRows)(rng);
        // At either end of this range the squares of the samples overflow to infinity or underflow
        // to zero.
        const double scale = std::pow(10.0, -300 + 600 * u(rng));
        for (int i = 0; i < s.n; ++i)
            for (int k = 0; k < 3; ++k) s.store[i + kStoreRows * k] = scale * (2 * u(rng) - 1);
        s.accelMean = {u(rng), u(rng), -9.81};
    } else {
        // Every sample equal.
        s.n = std::uniform_int_distribution<int>(1, kStoreRows)(rng);
        const double v[3] = {u(rng), OddValue(rng), u(rng)};
        for (int i = 0; i < s.n; ++i)
            for (int k = 0; k < 3; ++k) s.store[i + kStoreRows * k] = v[k];
        s.accelMean = {0, 0, -9.81};
    }
    // Corruption: odd values among the samples, the count, the acceleration.
    if (u(rng) < 0.3) {
        const int bad = std::uniform_int_distribution<int>(1, 5)(rng);
        for (int b = 0; b < bad; ++b) {
            // Any cell of the store can be hit, including rows past the count and columns beyond
            // the first three, so a corrupted set may still fit normally.
            const int row = std::uniform_int_distribution<int>(0, kStoreRows - 1)(rng);
            const int col = std::uniform_int_distribution<int>(0, kStoreCols - 1)(rng);
            s.store[row + kStoreRows * col] = OddValue(rng);
        }
    }
    // Has to follow the filling above, whose loops use the count as their bound and would write
    // outside the store with a huge one.
    if (u(rng) < 0.15) s.n = OddValue(rng);
    if (u(rng) < 0.15) s.accelMean[std::uniform_int_distribution<int>(0, 2)(rng)] = OddValue(rng);
    if (u(rng) < 0.05) s.accelMean = {0, 0, 0};
    return s;
}

bool IsKnownMessage(const std::string& m) {
    return m.empty() || m == kWarnNotElliptical || m == kWarnNotPlanar || m == kWarnInsufficient || m == kWarnFitError;
}
}  // namespace

TEST(MagCalRandom, FitEllipsoidAlwaysFiniteOrWarned) {
    std::mt19937_64 rng(0x6d61676361);
    std::uniform_real_distribution<double> u(0, 1);
    int warned = 0, clean = 0;
    for (int trial = 0; trial < 250; ++trial) {
        const SampleSet s = RandomSet(rng);
        double hExp = 0.05 + 0.3 * u(rng), zExp = 0.6 * u(rng) - 0.3;
        if (u(rng) < 0.1) hExp = OddValue(rng);
        if (u(rng) < 0.1) zExp = OddValue(rng);
        std::array<double, 12> result{};
        std::string message = "stale";
        FitEllipsoid(s.span(), s.n, s.accelMean, hExp, zExp, result, message);
        ASSERT_TRUE(IsKnownMessage(message)) << "trial " << trial << ": " << message;
        for (double x : result) ASSERT_TRUE(std::isfinite(x)) << "trial " << trial;
        // Only an accepted set has its count converted to int below; a count such as NaN or 1e300
        // must have led to a warning.
        if (message.empty()) {
            ++clean;
            // An accepted result compensates every sample to a finite magnitude.
            for (int i = 0; i < static_cast<int>(s.n); ++i)
                ASSERT_TRUE(std::isfinite(magcal_test::Compensated(result, s.mag(i)))) << "trial " << trial;
        } else {
            ++warned;
        }
    }
    // The driver reaches both outcomes.
    EXPECT_GT(warned, 20);
    // Guards against a run that proves little because nearly every set ends the same way. The
    // standard leaves the distributions' algorithms open, so the counts can differ between
    // libraries and only loose bounds make sense.
    EXPECT_GT(clean, 20);
}

TEST(MagCalRandom, EigGeneral3UnitVectorsOrNaN) {
    std::mt19937_64 rng(0x65696733);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> nd(0, 1);
    for (int trial = 0; trial < 3000; ++trial) {
        std::array<double, 9> a{};
        const int kind = trial % 5;
        // A power of two scales without rounding, from 2^-1000 to 2^1000, close to both ends of
        // the range of double.
        const double scale = std::pow(2.0, std::uniform_int_distribution<int>(-1000, 1000)(rng));
        for (int i = 0; i < 9; ++i) {
            switch (kind) {
                case 0: a[i] = scale * nd(rng); break;                                   // one scale
                case 1: a[i] = nd(rng) * std::pow(10.0, -300 + 600 * u(rng)); break;     // every scale
                case 2: a[i] = u(rng) < 0.5 ? 0.0 : std::round(3 * nd(rng)); break;     // sparse, repeated
                case 3: a[i] = u(rng) < 0.2 ? OddValue(rng) : nd(rng); break;            // odd values
                default: a[i] = (i % 4 == 0 || u(rng) < 0.3) ? scale * nd(rng) : 0.0; break;  // near triangular
            }
        }
        bool finiteIn = true;
        double big = 0.0;
        for (double x : a) {
            finiteIn = finiteIn && std::isfinite(x);
            // Largest finite magnitude, used below to scale the matrix for the residual.
            if (std::isfinite(x)) big = std::max(big, std::fabs(x));
        }
        const ComplexMatrix3 v = EigGeneral3(a);
        int nan = 0;
        for (const Complex& z : v) nan += std::isnan(z.re) && std::isnan(z.im);
        if (!finiteIn) {
            // One non-finite entry must turn the whole output into NaN, not just the columns it
            // touches.
            ASSERT_EQ(nan, 9) << "trial " << trial;
            continue;
        }
        if (nan == 9) continue;  // an iteration that did not converge is reported so
        // Past this point not one entry may be NaN in both parts: the solver marks either the
        // whole matrix or nothing.
        ASSERT_EQ(nan, 0) << "trial " << trial;
        for (int j = 0; j < 3; ++j) {
            double len = 0.0;
            for (int i = 0; i < 3; ++i) len += v[i + 3 * j].re * v[i + 3 * j].re + v[i + 3 * j].im * v[i + 3 * j].im;
            ASSERT_NEAR(std::sqrt(len), 1.0, 1e-14) << "trial " << trial;
            // The zero matrix cannot be scaled by its largest entry, so only the unit length of
            // its vectors is checked.
            if (big == 0.0) continue;
            // Residual of the scaled matrix with the Rayleigh quotient.
            std::complex<double> col[3], av[3], lambda = 0.0;
            for (int i = 0; i < 3; ++i) col[i] = {v[i + 3 * j].re, v[i + 3 * j].im};
            for (int i = 0; i < 3; ++i) {
                av[i] = 0.0;
                // Entries divided by big lie within -1 and 1, so inputs near 1e300 cannot overflow
                // the products. Scaling a matrix leaves its eigenvectors unchanged.
                for (int k = 0; k < 3; ++k) av[i] += (a[i + 3 * k] / big) * col[k];
            }
            // The solver returns vectors without eigenvalues, so the value is recovered as v^H A
            // v. That needs no division because the length was just checked to be 1, and for a
            // true eigenvector it makes the residual vanish.
            for (int i = 0; i < 3; ++i) lambda += std::conj(col[i]) * av[i];
            double r = 0.0;
            for (int i = 0; i < 3; ++i) r += std::norm(av[i] - lambda * col[i]);
            EXPECT_LT(std::sqrt(r), 1e-6) << "trial " << trial;
        }
    }
}
