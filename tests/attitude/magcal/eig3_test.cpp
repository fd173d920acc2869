/*
 * Checks the eigenvectors that EigGeneral3 finds for real 3 x 3 matrices, both against a LAPACK
 * reference and by their own properties, then the complex arithmetic and the QZ iteration by
 * themselves. An eigenvector is fixed only up to a factor of modulus 1, so the helpers remove that
 * factor before comparing. EigGeneral3 returns vectors alone, so eigenvalues are recovered from
 * them with the Rayleigh quotient. Where eigenvalues repeat, whole eigenspaces are compared
 * instead of columns. Matrices are column-major, and random ones come from fixed seeds.
 */
#include "attitude/magcal/eig3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/attitude/magcal/lapack_ref.h"

using magcal::Complex;
using magcal::ComplexMatrix3;
using magcal::EigGeneral3;
using Mat3 = std::array<double, 9>;
using Cd = std::complex<double>;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Converts to std::complex so that the checks use the standard library's arithmetic and not the
// code under test.
Cd C(Complex z) { return {z.re, z.im}; }

// Largest distance between column j of v and column j of ref times the factor
// of modulus 1 that best matches them (taken at ref's largest entry).
double ColumnDistance(const ComplexMatrix3& v, const ComplexMatrix3& ref, int j, int jr) {
    // The largest entry of a unit column has modulus of at least 1 / sqrt(3), about 0.58, so the
    // division below stays well away from zero.
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(C(ref[i + 3 * jr])) > std::abs(C(ref[k + 3 * jr]))) k = i;
    // If v is i times ref, the quotient is i and the distance comes out as 0. Dividing by the
    // modulus keeps a wrong length visible in the distance.
    Cd phase = C(v[k + 3 * j]) / C(ref[k + 3 * jr]);
    phase /= std::abs(phase);
    double worst = 0.0;
    for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(C(v[i + 3 * j]) - phase * C(ref[i + 3 * jr])));
    return worst;
}

double ColumnLength(const ComplexMatrix3& v, int j) {
    double s = 0.0;
    // std::norm is the squared modulus, not the length, hence the root at the end.
    for (int i = 0; i < 3; ++i) s += std::norm(C(v[i + 3 * j]));
    return std::sqrt(s);
}

// |A v - lambda v| with lambda the Rayleigh quotient of the unit column v.
double Residual(const Mat3& a, const ComplexMatrix3& v, int j) {
    Cd av[3];
    for (int i = 0; i < 3; ++i) {
        av[i] = 0.0;
        for (int k = 0; k < 3; ++k) av[i] += a[i + 3 * k] * C(v[k + 3 * j]);
    }
    Cd lambda = 0.0;
    // The quotient v^H A v needs the conjugate on v, and no division by v^H v because the column
    // has length 1.
    for (int i = 0; i < 3; ++i) lambda += std::conj(C(v[i + 3 * j])) * av[i];
    double r = 0.0;
    for (int i = 0; i < 3; ++i) r += std::norm(av[i] - lambda * C(v[i + 3 * j]));
    return std::sqrt(r);
}

Cd Eigenvalue(const Mat3& a, const ComplexMatrix3& v, int j) {
    Cd lambda = 0.0;
    for (int i = 0; i < 3; ++i) {
        Cd av = 0.0;
        for (int k = 0; k < 3; ++k) av += a[i + 3 * k] * C(v[k + 3 * j]);
        lambda += std::conj(C(v[i + 3 * j])) * av;
    }
    return lambda;
}

// Columns agree with LAPACK's in order and, up to a factor of modulus 1, to
// within tol. The one freedom: the two members of a complex conjugate pair may
// stand in either order (a tie of the shift rule, which LAPACK breaks by the
// signs of the entries).
void ExpectMatchesReference(const Mat3& a, double tol, const std::string& what) {
    const ComplexMatrix3 v = EigGeneral3(a);
    int info = -1;
    const ComplexMatrix3 ref = magcal_test::ReferenceEig(a, &info);
    // A failed ASSERT returns from this helper only; the calling test goes on with its next
    // matrix.
    ASSERT_EQ(info, 0) << what;
    // The largest absolute entry serves as the scale, so the eigenvalue thresholds below also hold
    // for matrices scaled by 2^500 or 2^-500.
    double norm = 0.0;
    for (double x : a) norm = std::max(norm, std::fabs(x));
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(ColumnLength(v, j), 1.0, 1e-14) << what << " column " << j;
        int match = j;
        const Cd mine = Eigenvalue(a, v, j);
        // Only a clearly complex eigenvalue may be matched with another column; a real one has to
        // stand in the same place as in the reference.
        if (std::fabs(mine.imag()) > 1e-9 * norm) {
            for (int k = 0; k < 3; ++k)
                if (std::abs(Eigenvalue(a, ref, k) - mine) < std::abs(Eigenvalue(a, ref, match) - mine)) match = k;
            if (match != j) {
                // If this column holds a + bi and its match stands elsewhere, the reference must
                // have a - bi here. Any other value means that the order is wrong by more than a
                // swapped pair.
                EXPECT_LT(std::abs(Eigenvalue(a, ref, j) - std::conj(mine)), 1e-9 * norm)
                    << what << ": column " << j << " out of order beyond its conjugate pair";
            }
        }
        EXPECT_LE(ColumnDistance(v, ref, j, match), tol) << what << " column " << j;
    }
}

// For repeated eigenvalues only the eigenspace is fixed: each column has the
// eigenvalue of the reference's column in the same place and lies in the span
// of the reference's columns of that eigenvalue.
void ExpectSameEigenspaces(const Mat3& a, double tol, const std::string& what) {
    const ComplexMatrix3 v = EigGeneral3(a);
    const ComplexMatrix3 ref = magcal_test::ReferenceEig(a);
    for (int j = 0; j < 3; ++j) {
        const Cd lambda = Eigenvalue(a, v, j);
        EXPECT_LT(std::abs(lambda - Eigenvalue(a, ref, j)), tol) << what << " column " << j;
        // Orthonormal basis of the reference columns with this eigenvalue.
        std::vector<std::array<Cd, 3>> basis;
        for (int k = 0; k < 3; ++k) {
            // Picks the reference columns that share this eigenvalue; here tol is an absolute
            // bound, not scaled by the matrix.
            if (std::abs(Eigenvalue(a, ref, k) - lambda) > tol) continue;
            std::array<Cd, 3> w{C(ref[3 * k]), C(ref[1 + 3 * k]), C(ref[2 + 3 * k])};
            for (const auto& b : basis) {
                // Gram-Schmidt step: removes from w its part along each basis vector found so far.
                Cd dot = 0.0;
                for (int i = 0; i < 3; ++i) dot += std::conj(b[i]) * w[i];
                for (int i = 0; i < 3; ++i) w[i] -= dot * b[i];
            }
            const double len = std::sqrt(std::norm(w[0]) + std::norm(w[1]) + std::norm(w[2]));
            // A Jordan block yields several copies of one direction. What is left of such a copy
            // is rounding noise; scaled to length 1 it would widen the space and let wrong vectors
            // pass.
            if (len < 1e-6) continue;
            for (Cd& x : w) x /= len;
            basis.push_back(w);
        }
        // What remains of the tested column after its projections are removed is its distance from
        // the eigenspace.
        std::array<Cd, 3> rest{C(v[3 * j]), C(v[1 + 3 * j]), C(v[2 + 3 * j])};
        for (const auto& b : basis) {
            Cd dot = 0.0;
            for (int i = 0; i < 3; ++i) dot += std::conj(b[i]) * rest[i];
            for (int i = 0; i < 3; ++i) rest[i] -= dot * b[i];
        }
        EXPECT_LT(std::sqrt(std::norm(rest[0]) + std::norm(rest[1]) + std::norm(rest[2])), tol)
            << what << " column " << j;
    }
}

Mat3 RandomMatrix(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Mat3 a{};
    for (double& x : a) x = u(rng);
    return a;
}

// s * diag * inverse(s) for a fixed well-conditioned s (column-major 3x3).
Mat3 Similar(const Mat3& m) {
    const Mat3 s{2, 1, 0, 0, 1, 1, 1, 0, 3};    // det 7
    const Mat3 sinv{3. / 7, -3. / 7, 1. / 7, 1. / 7, 6. / 7, -2. / 7, -1. / 7, 1. / 7, 2. / 7};  // its inverse
    Mat3 t{}, out{};
    // A similarity keeps the eigenvalues. As s is not orthogonal, the eigenvectors of a diagonal m
    // become oblique; the sevenths are rounded, so a repeated eigenvalue is repeated only to
    // within rounding.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) t[i + 3 * j] += s[i + 3 * k] * m[k + 3 * j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) out[i + 3 * j] += t[i + 3 * k] * sinv[k + 3 * j];
    return out;
}
}  // namespace

TEST(EigGeneral3, RandomMatricesMatchReferenceInOrder) {
    // The fixed seed repeats the same sequence, so the number in a failure message identifies the
    // matrix.
    std::mt19937_64 rng(20240611);
    for (int n = 0; n < 300; ++n) {
        const Mat3 a = RandomMatrix(rng);
        ExpectMatchesReference(a, 1e-12, "random matrix " + std::to_string(n));
    }
}

TEST(EigGeneral3, ComplexConjugatePairs) {
    // A rotation by 30 degrees about an axis, made non-normal by a similarity.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const Mat3 cases[] = {
        Similar({c, s, 0, -s, c, 0, 0, 0, 2}),
        {0, 1, 0, -1, 0, 0, 0, 0, 1},
        {1, -2, 0.5, 3, 1, 0, 0.25, 0, -1},
    };
    for (const Mat3& a : cases) {
        ExpectMatchesReference(a, 1e-12, "conjugate pair");
        const ComplexMatrix3 v = EigGeneral3(a);
        int complexColumns = 0;
        for (int j = 0; j < 3; ++j) {
            EXPECT_LT(Residual(a, v, j), 1e-14);
            double realLen = 0.0;
            for (int i = 0; i < 3; ++i) realLen += v[i + 3 * j].re * v[i + 3 * j].re;
            // A real unit column has a real part of length 1; a shorter one shows that the column
            // has imaginary parts.
            if (std::sqrt(realLen) < 1.0 - 1e-6) ++complexColumns;
        }
        // A real matrix maps real vectors to real ones, so no factor can make the eigenvector of a
        // non-real eigenvalue real; both members of the pair must be counted.
        EXPECT_GE(complexColumns, 2);
    }
}

TEST(EigGeneral3, RepeatedEigenvalues) {
    const Mat3 cases[] = {
        {2, 0, 0, 1, 2, 0, 0, 1, 2},       // Jordan block: one direction only
        {2, 1, 1, 1, 2, 1, 1, 1, 2},       // eigenvalues 4, 1, 1
        Similar({1, 0, 0, 0, 1, 0, 0, 0, 3}),
        {3, 0, 0, 0, 3, 0, 0, 0, 3},
    };
    for (const Mat3& a : cases) {
        // The tolerance is much wider than for separate eigenvalues: with too few eigenvectors, an
        // error near 1e-16 can shift a double eigenvalue by about its square root, 1e-8.
        ExpectSameEigenspaces(a, 1e-7, "repeated eigenvalue");
        const ComplexMatrix3 v = EigGeneral3(a);
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(ColumnLength(v, j), 1.0, 1e-14);
            EXPECT_LT(Residual(a, v, j), 1e-7);
        }
    }
}

TEST(EigGeneral3, DiagonalGivesUnitVectorsExactly) {
    const Mat3 cases[] = {
        {3, 0, 0, 0, -1, 0, 0, 0, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {1e-300, 0, 0, 0, 5e300, 0, 0, 0, -7}};
    for (const Mat3& a : cases) {
        const ComplexMatrix3 v = EigGeneral3(a);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                // Only the modulus is compared, so the sign or phase of the single nonzero entry
                // is free. Entries from 1e-300 to 5e300 in one matrix, and the zero matrix, must
                // still give exact unit vectors.
                EXPECT_EQ(std::abs(C(v[i + 3 * j])), i == j ? 1.0 : 0.0) << i << "," << j;
            }
    }
}

TEST(EigGeneral3, TriangularAfterPermutationNeedsNoIteration) {
    // Lower and upper triangular matrices are isolated entirely by the balancing.
    const Mat3 cases[] = {{1, 2, 3, 0, 4, 5, 0, 0, 6}, {1, 0, 0, 2, 4, 0, 3, 5, 6}, {5, 0, 0, 1, 2, 3, 0, 0, 7}};
    // The third matrix has rows 5 1 0, 0 2 0 and 0 3 7, which become triangular only when rows and
    // columns are reordered. With no iteration to add error, the tolerance can be 1e-15.
    for (const Mat3& a : cases) ExpectMatchesReference(a, 1e-15, "triangular");
}

TEST(EigGeneral3, ExtremeScalesGiveTheUnscaledEigenvectors) {
    std::mt19937_64 rng(77);
    for (int n = 0; n < 50; ++n) {
        const Mat3 a = RandomMatrix(rng);
        const ComplexMatrix3 v = EigGeneral3(a);
        // Scaling by a power of two changes only the exponents of the entries, and a common factor
        // leaves the eigenvectors as they were.
        for (double k : {0x1p-500, 0x1p500, 0x1p-1000, 0x1p1000}) {
            Mat3 scaled{};
            for (int i = 0; i < 9; ++i) scaled[i] = a[i] * k;
            const ComplexMatrix3 vs = EigGeneral3(scaled);
            for (int j = 0; j < 3; ++j) EXPECT_LE(ColumnDistance(vs, v, j, j), 1e-12) << "scale " << k;
            // Selects 2^500 and 2^-500 for the comparison with the reference; the scales 2^1000
            // and 2^-1000 are checked only against the unscaled result.
            if (std::fabs(std::log2(k)) == 500) ExpectMatchesReference(scaled, 1e-12, "scaled");
        }
    }
}

TEST(EigGeneral3, NonFiniteEntryGivesNaN) {
    for (double bad : {kNaN, kInf, -kInf}) {
        for (int pos = 0; pos < 9; ++pos) {
            Mat3 a{1, 2, 3, 4, 5, 6, 7, 8, 10};
            a[pos] = bad;
            const ComplexMatrix3 v = EigGeneral3(a);
            // Both parts of all nine entries must be NaN wherever the bad value stands; a partly
            // filled result would fail.
            for (const Complex& z : v) {
                EXPECT_TRUE(std::isnan(z.re) && std::isnan(z.im)) << "value " << bad << " at " << pos;
            }
        }
    }
}

TEST(EigGeneral3, CyclicPermutationNeedsTheExceptionalShift) {
    // The ordinary shift of this orthogonal matrix is 0 and leaves it unchanged;
    // only the exceptional shift gets the iteration moving.
    const Mat3 a{0, 1, 0, 0, 0, 1, 1, 0, 0};
    const ComplexMatrix3 v = EigGeneral3(a);
    // The eigenvalues are the cube roots of 1: 1 and -1/2 +/- i sqrt(3)/2. The residual alone is
    // checked, so the order of the columns is free.
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(ColumnLength(v, j), 1.0, 1e-14);
        EXPECT_LT(Residual(a, v, j), 1e-13);
    }
}

TEST(QzIterate3, TriangularFormAndUnitaryTransformation) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n = 0; n < 50; ++n) {
        ComplexMatrix3 h{}, z{};
        // Fills an upper Hessenberg matrix, with one diagonal below the main one: column 0 gets
        // rows 0 and 1, columns 1 and 2 get all three rows.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i <= std::min(j + 1, 2); ++i) h[i + 3 * j] = {u(rng), u(rng)};
        // z starts as the identity, so after the call it holds just the accumulated rotations.
        for (int i = 0; i < 3; ++i) z[i + 3 * i] = {1, 0};
        // QzIterate3 overwrites h, so the check of the similarity below needs this copy.
        const ComplexMatrix3 h0 = h;
        std::array<Complex, 3> alpha{};
        // The range 1 to 3 is one-based and includes both ends, unlike the array indices here.
        ASSERT_TRUE(magcal::QzIterate3(h, z, 1, 3, alpha));
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(C(alpha[j]), C(h[j + 3 * j]));
            // Entries below the diagonal must be exact zeros, not merely small.
            for (int i = j + 1; i < 3; ++i) EXPECT_EQ(C(h[i + 3 * j]), Cd(0.0, 0.0));
        }
        // h0 z = z h (the rotations form a similarity).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                Cd l = 0.0, r = 0.0;
                for (int k = 0; k < 3; ++k) {
                    l += C(h0[i + 3 * k]) * C(z[k + 3 * j]);
                    r += C(z[i + 3 * k]) * C(h[k + 3 * j]);
                }
                EXPECT_LT(std::abs(l - r), 1e-14);
            }
    }
}

TEST(ComplexGivens, AnnihilatesTheSecondOperand) {
    // The squares 2^-1200 and 2^1200 are outside the range of a double, so these operands break
    // any rotation that squares them unscaled.
    const double tiny = 0x1p-600, huge = 0x1p600;
    const Complex cases[][2] = {
        {{3, 4}, {1, -2}},      {{0, 0}, {0, 5}},          {{1, 0}, {0, 0}},         {{tiny, tiny}, {tiny, 0}},
        {{huge, 0}, {0, huge}}, {{1e-300, 0}, {1, 1}},     {{-2, 0.5}, {1e-310, 0}}, {{0, 0}, {0, 0}},
        {{0, tiny}, {huge, 0}}, {{huge, huge}, {tiny, 0}},
    };
    for (const auto& fg : cases) {
        const Cd f = C(fg[0]), g = C(fg[1]);
        const magcal::Givens r = magcal::ComplexGivens(fg[0], fg[1]);
        const Cd s = C(r.s);
        EXPECT_NEAR(r.c * r.c + std::norm(s), 1.0, 1e-15) << f << g;
        EXPECT_GE(r.c, 0.0);
        // The rotation, with rows (c, s) and (-conj(s), c), must turn (f, g) into (r, 0). Errors
        // are taken relative to the larger operand; the floor of 1e-300 avoids 0 / 0 when both are
        // zero.
        const double scale = std::max({std::abs(f), std::abs(g), 1e-300});
        EXPECT_LE(std::abs(r.c * f + s * g - C(r.r)) / scale, 1e-15) << f << g;
        EXPECT_LE(std::abs(-std::conj(s) * f + r.c * g) / scale, 1e-15) << f << g;
    }
    // Zero g returns f at once, even when tiny.
    const magcal::Givens z = magcal::ComplexGivens({tiny, -tiny}, {0, 0});
    EXPECT_EQ(z.c, 1.0);
    EXPECT_EQ(C(z.s), Cd(0, 0));
    EXPECT_EQ(C(z.r), Cd(tiny, -tiny));
}

TEST(ComplexGivens, NonFiniteOperandsEndWithoutHanging) {
    // Each bad value is tried in both positions, since f and g play different parts in the
    // rotation. Rescaling an infinity never brings it into range, so a loop without a stop for it
    // would not end.
    for (const Complex& bad : {Complex{kInf, 0}, Complex{kNaN, 0}, Complex{0, -kInf}}) {
        const magcal::Givens a = magcal::ComplexGivens(bad, {1, 0});
        const magcal::Givens b = magcal::ComplexGivens({1, 0}, bad);
        EXPECT_FALSE(std::isfinite(a.r.re) && std::isfinite(a.r.im) && std::isfinite(b.r.re) &&
                     std::isfinite(b.r.im));
    }
    // With f zero the rotation is a plain swap, c = 0 and s = 1, and must be exact even for the
    // smallest subnormal number.
    const magcal::Givens c = magcal::ComplexGivens({0, 0}, {0x1p-1074, 0});
    EXPECT_EQ(c.c, 0.0);
    EXPECT_EQ(C(c.s), Cd(1, 0));
}

TEST(ComplexSqrt, Cases) {
    struct Case {
        Complex z;
        Cd expect;
    };
    // The modulus of (big, big) is about 2.1e308, more than a double can hold, although its root
    // is only near 1e154.
    const double big = 1.5e308;
    // The root with a non-negative real part is expected, and its imaginary part follows the sign
    // of z's: (1 + 2i)^2 = -3 + 4i, and the conjugate gives 1 - 2i. An infinite imaginary part
    // makes both parts infinite.
    const Case cases[] = {
        {{4, 0}, {2, 0}},
        {{-4, 0}, {0, 2}},
        {{0, 0}, {0, 0}},
        {{0, 8}, {2, 2}},
        {{0, -8}, {2, -2}},
        {{3, 4}, {2, 1}},
        {{-3, 4}, {1, 2}},
        {{-3, -4}, {1, -2}},
        {{1, kInf}, {kInf, kInf}},
        {{1, -kInf}, {kInf, -kInf}},
        {{kInf, 1}, {kInf, 0}},
        {{-kInf, 1}, {0, kInf}},
        {{big, big}, std::sqrt(Cd(big, big))},
        {{-big, big}, std::sqrt(Cd(-big, big))},
    };
    for (const Case& c : cases) {
        const Cd r = C(magcal::ComplexSqrt(c.z));
        // Infinite results are compared directly, because the difference of two equal infinities
        // is NaN and would fail the bound.
        if (std::isinf(c.expect.real()) || std::isinf(c.expect.imag())) {
            EXPECT_EQ(r, c.expect) << C(c.z);
        } else {
            EXPECT_LE(std::abs(r - c.expect), 4e-16 * std::abs(c.expect) + 1e-300) << C(c.z) << " gave " << r;
        }
    }
    for (const Complex& z : {Complex{kNaN, 1}, Complex{1, kNaN}}) {
        const Complex r = magcal::ComplexSqrt(z);
        EXPECT_TRUE(std::isnan(r.re) && std::isnan(r.im));
    }
}

TEST(ComplexDivReal, KeepsZeroPartsZero) {
    // Dividing both parts by 0 would turn the zero part into 0 / 0, a NaN, so a zero part has to
    // be left as it is.
    EXPECT_EQ(C(magcal::ComplexDivReal({6, 0}, 0.0)), Cd(kInf, 0));
    EXPECT_EQ(C(magcal::ComplexDivReal({0, -6}, 0.0)), Cd(0, -kInf));
    EXPECT_EQ(C(magcal::ComplexDivReal({6, -3}, 3.0)), Cd(2, -1));
    EXPECT_EQ(C(magcal::ComplexDivReal({0, 0}, 2.0)), Cd(0, 0));
}

TEST(QzIterate3, IterationLimitEndsTheSweeps) {
    // A NaN subdiagonal never deflates: the iteration stops at its limit.
    ComplexMatrix3 h{}, z{};
    for (int i = 0; i < 3; ++i) h[i + 3 * i] = {1.0 + i, 0};
    // Index 1 is row 1 of column 0, just below the diagonal; index 5 is row 2 of column 1.
    // Comparisons with NaN are false, so a test for a small entry never succeeds here.
    h[1] = {kNaN, 0};
    h[5] = {1, 0};
    for (int i = 0; i < 3; ++i) z[i + 3 * i] = {1, 0};
    std::array<Complex, 3> alpha{};
    // The limit has to be reported as false, so that a caller can tell an unfinished iteration
    // from a triangular result.
    EXPECT_FALSE(magcal::QzIterate3(h, z, 1, 3, alpha));
    // Blocks of one row, or none, need no iteration.
    ComplexMatrix3 t{};
    for (int i = 0; i < 3; ++i) t[i + 3 * i] = {2.0 * i, -1.0};
    // Rows 2 to 2 form a block of one, and 3 to 2 an empty range. Neither needs a sweep, yet alpha
    // must still receive the whole diagonal of t: -i, 2 - i and 4 - i.
    EXPECT_TRUE(magcal::QzIterate3(t, z, 2, 2, alpha));
    EXPECT_TRUE(magcal::QzIterate3(t, z, 3, 2, alpha));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(C(alpha[i]), Cd(2.0 * i, -1.0));
}
