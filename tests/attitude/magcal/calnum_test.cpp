/*
 * Pins down how the magcal math helpers act where rounding, overflow, signed zero, NaN or empty
 * input decides the result. Every test stands alone and keeps no state between runs. Many of them
 * put a table of argument and expected-value rows through one function, and use a strict
 * comparison where NaN or the sign of zero matters. Matrices are flat arrays stored column by
 * column, so entry (r, c) of a matrix with n rows is at r + n * c.
 */
#include "attitude/magcal/calnum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace magcal;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Same value, same sign of zero, NaN equal to NaN.
::testing::AssertionResult Same(double got, double want) {
    // NaN compares unequal to itself, so this pair has to be accepted before the == below is
    // tried.
    if (std::isnan(got) && std::isnan(want)) return ::testing::AssertionSuccess();
    // 0.0 == -0.0 is true, so the sign bits are compared as well; CosDeg(90) must give -0.0, and
    // 0.0 would fail.
    if (got == want && std::signbit(got) == std::signbit(want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << (std::signbit(got) ? " (negative)" : "") << ", want "
                                         << want << (std::signbit(want) ? " (negative)" : "");
}

// One table row. Tests of one-argument functions put 0 in y and never read it.
struct Case2 {
    double x, y, want;
};
}  // namespace

TEST(CalNum, Nint) {
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. 0.49999999999999994 is the largest
    // double below 0.5; adding 0.5 to it and taking the floor would give 1. The same shortcut
    // breaks 2^52 + 1, where the sum is a tie that rounds to 2^52 + 2.
    const Case2 cases[] = {{0.5, 0, 1},      {-0.5, 0, -1},   {2.5, 0, 3},        {-2.5, 0, -3},
                           {0.49999999999999994, 0, 0},       {-0.3, 0, 0},       {1.4999999, 0, 1},
                           {0x1p52 + 1, 0, 0x1p52 + 1},       {kInf, 0, kInf},    {-7.5, 0, -8}};
    // EXPECT_EQ ignores the sign of zero, so -0.3 may round to 0.0 or to -0.0.
    for (const Case2& c : cases) EXPECT_EQ(nint(c.x), c.want) << c.x;
    EXPECT_TRUE(std::isnan(nint(kNaN)));
}

TEST(CalNum, SinDegCosDegExactAtRightAngles) {
    // The sign of each zero is part of the expected result: 90 and 450 are the same angle and give
    // -0.0, while 270 and -90 give 0.0.
    const Case2 cosCases[] = {{90, 0, -0.0}, {180, 0, -1.0}, {270, 0, 0.0}, {-90, 0, 0.0}, {0, 0, 1.0}, {360, 0, 1.0},
                              {-180, 0, -1.0}, {450, 0, -0.0}};
    for (const Case2& c : cosCases) EXPECT_TRUE(Same(CosDeg(c.x), c.want)) << "CosDeg " << c.x;
    const Case2 sinCases[] = {{180, 0, -0.0}, {90, 0, 1.0}, {270, 0, -1.0}, {-90, 0, -1.0}, {0, 0, 0.0}, {360, 0, 0.0}};
    for (const Case2& c : sinCases) EXPECT_TRUE(Same(SinDeg(c.x), c.want)) << "SinDeg " << c.x;
    for (double deg : {30.0, 45.0, 123.4, -200.0}) {
        EXPECT_NEAR(SinDeg(deg), std::sin(deg * M_PI / 180), 1e-15) << deg;
        EXPECT_NEAR(CosDeg(deg), std::cos(deg * M_PI / 180), 1e-15) << deg;
    }
    // Large angles are reduced exactly: 1e6 degrees is 280 degrees.
    EXPECT_NEAR(SinDeg(1e6), std::sin(280 * M_PI / 180), 1e-15);
    // 1e6 = 2777 * 360 + 280. Converted to radians first, the angle is about 17453, where
    // neighbouring doubles are some 3.6e-12 apart, far too coarse for this tolerance.
    EXPECT_NEAR(CosDeg(1e6), std::cos(280 * M_PI / 180), 1e-15);
    for (double bad : {kNaN, kInf, -kInf}) {
        EXPECT_TRUE(std::isnan(SinDeg(bad)));
        EXPECT_TRUE(std::isnan(CosDeg(bad)));
    }
}

TEST(CalNum, ModReal) {
    // The result takes the sign of the divisor: -1 mod 4 is 3 and 7 mod -3 is -2. A zero divisor
    // returns x. 0.3 mod 0.1 must be exactly 0, although fmod gives about 0.1, because 0.3 / 0.1
    // is a whole number but for rounding.
    const Case2 cases[] = {{-1, 4, 3}, {5, 0, 5}, {0.3, 0.1, 0}, {7, 3, 1}, {-7, 3, 2}, {7, -3, -2}, {1.25, 0.5, 0.25},
                           {-1.25, 0.5, 0.25}};
    for (const Case2& c : cases) EXPECT_TRUE(Same(ModReal(c.x, c.y), c.want)) << c.x << " mod " << c.y;
}

TEST(CalNum, PowReal) {
    // Several rows differ from std::pow, which returns 1 for 1 ^ inf, -1 ^ -inf and NaN ^ 0; here
    // they are NaN. A negative base with a fractional exponent is NaN too, so -8 ^ (1/3) does not
    // give -2.
    const Case2 cases[] = {
        {-8, 1.0 / 3, kNaN}, {1, kInf, kNaN},   {-1, -kInf, kNaN}, {2, kInf, kInf}, {2, -kInf, 0},   {0.5, kInf, 0},
        {0.5, -kInf, kInf},  {kNaN, 0, kNaN},   {3, kNaN, kNaN},   {0, 0, 1},       {-3, 1, -3},     {4, -1, 0.25},
        {-8, 3, -512},       {9, 0.5, 3},       {-9, 0.5, kNaN},   {2, 10, 1024},   {0, -1, kInf},
    };
    for (const Case2& c : cases) EXPECT_TRUE(Same(PowReal(c.x, c.y), c.want)) << c.x << " ^ " << c.y;
    // Squares must equal x * x to the last bit, also where that overflows to infinity (1e200) or
    // underflows to 0 (1e-200).
    for (double x : {1.1, -3.7, 1e200, 1e-200}) EXPECT_TRUE(Same(PowReal(x, 2), x * x)) << x;
}

TEST(CalNum, Atan2Real) {
    // Two infinite arguments act like 1 with their signs: (inf, -inf) gives atan2(1, -1), which is
    // 3 pi / 4.
    const Case2 cases[] = {{0, 0, 0},
                           {kInf, -kInf, std::atan2(1.0, -1.0)},
                           {-kInf, -kInf, std::atan2(-1.0, -1.0)},
                           {kInf, kInf, std::atan2(1.0, 1.0)},
                           {2, 0, M_PI / 2},
                           {-2, -0.0, -M_PI / 2},
                           {0, -1, M_PI},
                           {1, 1, M_PI / 4},
                           {kNaN, 1, kNaN},
                           {1, kNaN, kNaN}};
    for (const Case2& c : cases) EXPECT_TRUE(Same(Atan2Real(c.x, c.y), c.want)) << c.x << ", " << c.y;
}

TEST(CalNum, GcdReal) {
    // 47 is prime, so only multiples of it such as 470 share a factor with it; 471 = 10 * 47 + 1
    // gives 1. Signs are dropped, and a fractional or non-finite argument gives NaN.
    const Case2 cases[] = {{47, 470, 47}, {47, 471, 1}, {47, 2000, 1}, {-12, 18, 6}, {0, 5, 5}, {0, 0, 0},
                           {47, 1.5, kNaN}, {kInf, 47, kNaN}, {47, kNaN, kNaN}};
    for (const Case2& c : cases) EXPECT_TRUE(Same(GcdReal(c.x, c.y), c.want)) << c.x << ", " << c.y;
}

TEST(CalNum, EpsOf) {
    // The expected value is the gap to the next double of larger magnitude. 20 lies in [16, 32),
    // so its gap is 2^(4 - 52) = 2^-48.
    const Case2 cases[] = {{1, 0, 0x1p-52}, {-1, 0, 0x1p-52}, {1.5, 0, 0x1p-52}, {2, 0, 0x1p-51}, {0, 0, kDenormMin},
                           {kRealMin, 0, kDenormMin}, {20, 0, 0x1p-48}, {kNaN, 0, kNaN}, {kInf, 0, kNaN}};
    for (const Case2& c : cases) EXPECT_TRUE(Same(EpsOf(c.x), c.want)) << c.x;
}

TEST(CalNum, HistSectorsEdges) {
    // Sectors are 20 degrees wide and closed at the top: 20 stays in sector 0 together with 0,
    // while 20.000001 goes to sector 1.
    const std::vector<double> angles{0, 20, 20.000001, 360};
    const std::array<double, kSectors> h = HistSectors(angles);
    EXPECT_EQ(h[0], 2);
    EXPECT_EQ(h[1], 1);
    EXPECT_EQ(h[17], 1);
    double total = 0;
    for (double c : h) total += c;
    EXPECT_EQ(total, 4);

    // One value in the middle of every sector and one on its (closed) upper edge.
    std::vector<double> every;
    for (int k = 0; k < kSectors; ++k) every.push_back(10.0 + 20 * k);
    for (int k = 1; k <= kSectors; ++k) every.push_back(20.0 * k);
    const std::array<double, kSectors> e = HistSectors(every);
    // Sector k receives 10 + 20k and its upper edge 20(k + 1); an edge counted in the wrong sector
    // would show as 1 or 3 here.
    for (int k = 0; k < kSectors; ++k) EXPECT_EQ(e[k], 2) << "sector " << k;

    const std::array<double, kSectors> empty = HistSectors({});
    for (double c : empty) EXPECT_EQ(c, 0);
    // Values outside 0..360 fall in the outer sectors; NaN is not counted.
    const std::array<double, kSectors> outer = HistSectors(std::vector<double>{-5, 400, kNaN});
    EXPECT_EQ(outer[0], 1);
    EXPECT_EQ(outer[17], 1);
}

TEST(CalNum, LinSpace) {
    const auto y = LinSpace(-1.0, 2.0);
    EXPECT_EQ(y[0], -1.0);
    EXPECT_EQ(y[999], 2.0);
    // The step is 3 / 999, so index 333 lies at -1 + 1 = 0.
    EXPECT_NEAR(y[333], 0.0, 1e-15);
    for (int k = 1; k < 1000; ++k) EXPECT_GT(y[k], y[k - 1]);
    // Ends near the largest double take the form that cannot overflow.
    const auto big = LinSpace(-1.5e308, 1.5e308);
    EXPECT_EQ(big[0], -1.5e308);
    EXPECT_EQ(big[999], 1.5e308);
    for (double v : big) EXPECT_TRUE(std::isfinite(v));
    // 3e308 is beyond the largest double, so the range itself cannot be formed. The middle lies at
    // index 499.5, which puts index 500 half a step, 1.5e308 / 999, above zero.
    EXPECT_NEAR(big[500] / 1e308, 1.5 / 999, 1e-12);
}

TEST(CalNum, StatisticsAndReductions) {
    // A single value has spread 0, though dividing by n - 1 would mean 0 / 0.
    EXPECT_EQ(StdDev(std::vector<double>{5.0}), 0.0);
    EXPECT_TRUE(std::isnan(StdDev({})));
    // The mean is 2.5 and the squared deviations add up to 5; the divisor is n - 1 = 3.
    EXPECT_DOUBLE_EQ(StdDev(std::vector<double>{1, 2, 3, 4}), std::sqrt(5.0 / 3));

    const std::vector<double> v{kNaN, 3, 7, kNaN, 7, -2};
    EXPECT_EQ(MaxSkipNaN(v).value, 7);
    // The index counts the skipped NaN places too, and of the two sevens at 2 and 4 the first
    // wins.
    EXPECT_EQ(MaxSkipNaN(v).index, 2u);
    EXPECT_EQ(MinSkipNaN(v).value, -2);
    EXPECT_EQ(MinSkipNaN(v).index, 5u);
    EXPECT_TRUE(std::isnan(MaxSkipNaN(std::vector<double>{kNaN, kNaN}).value));

    const std::vector<double> m{1, 2, 3, 10, 20, 30, 0, 0, 3};  // 3 x 3 column-major
    const std::array<double, 3> mean = MeanColumns(m);
    EXPECT_DOUBLE_EQ(mean[0], 2);
    EXPECT_DOUBLE_EQ(mean[1], 20);
    EXPECT_DOUBLE_EQ(mean[2], 1);
    // SumColumns3 adds the three columns to each other and gives one value per row, 1 + 10 + 0 =
    // 11. SumRows3 gives one value per column, 1 + 2 + 3 = 6.
    EXPECT_EQ(SumColumns3(m), (std::vector<double>{11, 22, 36}));
    EXPECT_EQ(SumRows3(m), (std::vector<double>{6, 60, 3}));

    EXPECT_TRUE(AllTrue({}));
    const std::vector<uint8_t> logical{1, 1, 0, 1, 1, 1};
    EXPECT_FALSE(AllTrue(logical));
    EXPECT_EQ(AllPerColumn(logical, 3), (std::vector<uint8_t>{0, 1}));
}

TEST(CalNum, ElementWise) {
    const std::vector<double> v{-2, 0, 3};
    EXPECT_EQ(Square(v), (std::vector<double>{4, 0, 9}));
    EXPECT_EQ(SqrtEach(std::vector<double>{4, 9}), (std::vector<double>{2, 3}));
    EXPECT_EQ(ScaleRecip(v, 2), (std::vector<double>{-1, 0, 1.5}));
    EXPECT_EQ(Quotient(v, std::vector<double>{1, 2, 4}), (std::vector<double>{-2, 0, 0.75}));
    EXPECT_EQ(RepeatColumns3({1, 2, 3}, 1.5), (std::vector<double>{1, 2, 3, 1, 2, 3}));
    EXPECT_TRUE(RepeatColumns3({1, 2, 3}, kNaN).empty());
    EXPECT_TRUE(RepeatColumns3({1, 2, 3}, -4).empty());
    // The count is capped at kMaxRows. Converting 1e300 to an integer without a cap would be
    // undefined behaviour.
    EXPECT_EQ(RepeatColumns3({1, 2, 3}, 1e300).size(), 3u * kMaxRows);
    const std::array<double, 18> rows = RepeatRows6({1, 2, 3});
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(rows[r + 6 * c], c + 1.0);
}

TEST(CalNum, SolvesAndInverse) {
    // Column-major; the second needs a row exchange for each pivot.
    const std::array<double, 9> cases[] = {
        {4, 1, 2, 1, 5, 3, 2, 3, 6},
        {0, 2, 1, 1, 0, 3, 4, 1, 0},
        {1e-3, 1, 1, 1, 1e-3, 1, 1, 1, 1e-3},
    };
    // Results are checked by multiplying back, so no expected inverses are needed. The third
    // matrix has 1e-3 on its diagonal: eliminating with such a small pivot instead of exchanging
    // rows magnifies rounding errors.
    for (const auto& a : cases) {
        const std::array<double, 9> inv = Inverse3x3(a);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double s = 0;
                for (int k = 0; k < 3; ++k) s += a[i + 3 * k] * inv[k + 3 * j];
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
            }
        const std::array<double, 3> r{1, -2, 0.5};
        const std::array<double, 3> z = Solve3x3(a, r);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i] * z[0] + a[i + 3] * z[1] + a[i + 6] * z[2], r[i], 1e-14);
    }
    const std::array<double, 2> z2 = Solve2x2({1e-3, 2, 1, 1}, {3, 4});  // pivots on row 2
    EXPECT_NEAR(1e-3 * z2[0] + z2[1], 3, 1e-14);
    EXPECT_NEAR(2 * z2[0] + z2[1], 4, 1e-14);

    // Singular matrices (exact in binary): no test is made, the result is not finite.
    const std::array<double, 9> singular{1, 2, 4, 2, 4, 8, 1, 0, 1};
    bool finite = true;
    for (double x : Inverse3x3(singular)) finite = finite && std::isfinite(x);
    EXPECT_FALSE(finite);
    const std::array<double, 3> zs = Solve3x3(singular, {1, 1, 1});
    EXPECT_FALSE(std::isfinite(zs[0]) && std::isfinite(zs[1]) && std::isfinite(zs[2]));
    const std::array<double, 2> zs2 = Solve2x2({1, 2, 2, 4}, {1, 1});
    EXPECT_FALSE(std::isfinite(zs2[0]) && std::isfinite(zs2[1]));
}

TEST(CalNum, CrossAndNorms) {
    EXPECT_EQ(Cross3({1, 0, 0}, {0, 1, 0}), (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(Cross3({0, 0, 1}, {1, 0, 0}), (std::array<double, 3>{0, 1, 0}));
    EXPECT_EQ(Norm3({3, 4, 0}), 5.0);
    EXPECT_EQ(Norm3({8.81, 0, 0}), 8.81);
    EXPECT_EQ(Norm3({0, 0, 0}), 0.0);
    // No intermediate overflow or underflow.
    EXPECT_DOUBLE_EQ(Norm3({3e300, 4e300, 0}), 5e300);
    // Squaring 3e300 would give infinity and squaring 3e-300 would give 0, so the norm cannot be
    // the plain root of the sum of squares.
    EXPECT_DOUBLE_EQ(Norm3({3e-300, 0, 4e-300}), 5e-300);
    EXPECT_EQ(Norm3({kInf, -kInf, 1}), kInf);
    // NaN wins over infinity here, unlike in std::hypot.
    EXPECT_TRUE(std::isnan(Norm3({kInf, kNaN, 1})));
    EXPECT_EQ(Norm9({1, 1, 1, 1, 1, 1, 1, 1, 1}), 3.0);
    const auto i9 = Identity9();
    const auto i6 = Identity6();
    const auto i3 = Identity3();
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            EXPECT_EQ(i9[r + 9 * c], r == c ? 1.0 : 0.0);
            // One 9 x 9 loop serves all three matrices; the guards keep the indices of the smaller
            // ones inside their arrays.
            if (r < 6 && c < 6) {
                EXPECT_EQ(i6[r + 6 * c], r == c ? 1.0 : 0.0);
            }
            if (r < 3 && c < 3) {
                EXPECT_EQ(i3[r + 3 * c], r == c ? 1.0 : 0.0);
            }
        }
}
