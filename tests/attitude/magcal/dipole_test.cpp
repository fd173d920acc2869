/*
 * Checks the dipole field against values known in closed form, and the filter that decides which
 * magnetometer and accelerometer samples are kept. A measurement holds three field values followed
 * by three accelerations. AcceptMagSample updates the running acceleration mean itself, while the
 * last kept field and the count are the caller's to update after a kept sample. Tests that offer
 * several samples therefore depend on their order.
 */
#include "attitude/magcal/dipole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using magcal::AcceptMagSample;
using magcal::CalcDipoleField;
using Vec3 = std::array<double, 3>;

TEST(CalcDipoleField, PoleAntipodeEquator) {
    struct Case {
        // A tolerance of 0 demands the exact value.
        double lat, lon, h, z, tolH, tolZ;
    };
    // The antipode negates the latitude and adds 180 to the longitude. The equator points lie 90
    // degrees from the pole along its meridian: 80.08 - 90 = -9.92. The vertical field at the
    // pole, 0.624, is twice the horizontal field at the equator, 0.312.
    const Case cases[] = {
        {80.08, -72.21, 0.0, 0.624, 0.0, 0.0},        // the model's pole
        {-80.08, 107.79, 0.0, -0.624, 1e-16, 0.0},    // its antipode
        {9.92, 107.79, 0.312, 0.0, 0.0, 1e-15},       // on the model's equator
        {-9.92, -72.21, 0.312, 0.0, 1e-15, 1e-15},    // the other side of it
    };
    for (const Case& c : cases) {
        double h = -1, z = -1;
        CalcDipoleField(c.lat, c.lon, &h, &z);
        EXPECT_NEAR(h, c.h, c.tolH) << c.lat << ", " << c.lon;
        EXPECT_NEAR(z, c.z, c.tolZ) << c.lat << ", " << c.lon;
    }
    // Elsewhere Z/H is the dipole's 2 cot(colatitude): here 60 degrees from the pole.
    double h = 0, z = 0;
    // Staying on the pole's meridian makes the colatitude equal to the latitude difference, so H
    // is 0.312 sin 60 = 0.270 and Z is 0.624 cos 60 = 0.312.
    CalcDipoleField(80.08 - 60.0, -72.21, &h, &z);
    EXPECT_NEAR(h, 0.312 * std::sin(M_PI / 3), 1e-12);
    EXPECT_NEAR(z, 0.624 * std::cos(M_PI / 3), 1e-12);
}

TEST(CalcDipoleField, NextToThePoleRoundingStaysInRange) {
    // Here the cosine of the colatitude rounds to 1 + 2^-52 (and to -1 - 2^-52
    // at the antipode); the field is still the pole's.
    const double lat = 80.08 + (-200) * 1e-9, lon = -72.21 + (-198) * 1e-9;
    double h = -1, z = -1;
    CalcDipoleField(lat, lon, &h, &z);
    // A cosine above 1 would turn an arc cosine, or the root of 1 - cos^2, into NaN; NaN fails
    // this comparison.
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(z, 0.624);
    CalcDipoleField(-lat, lon + 180, &h, &z);
    EXPECT_NEAR(h, 0.0, 1e-16);
    EXPECT_EQ(z, -0.624);
}

namespace {
// What a caller carries from one sample to the next.
struct AcceptState {
    Vec3 lastMag{0, 0, 0};
    double count = 0;
    Vec3 accelMean{0, 0, 0};
};

double Offer(AcceptState& s, const std::array<double, 6>& meas) {
    const double keep = AcceptMagSample(meas, s.lastMag, s.count, s.accelMean);
    // A dropped sample must leave the field and count alone, or the next change would be measured
    // from a sample that was never kept. The mean may already have moved inside AcceptMagSample.
    if (keep == 1.0) {
        s.lastMag = {meas[0], meas[1], meas[2]};
        s.count += 1;
    }
    return keep;
}
}  // namespace

TEST(AcceptMagSample, FirstSampleAccelerationWindow) {
    struct Case {
        double accel;
        double keep;
    };
    // The window is 9.81 plus or minus 1, with both ends included.
    const Case cases[] = {{8.81, 1.0}, {10.81, 1.0}, {8.80, 0.0}, {10.82, 0.0}, {9.81, 1.0}, {0.0, 0.0}};
    for (const Case& c : cases) {
        for (int axis = 0; axis < 3; ++axis) {
            std::array<double, 6> meas{0.2, -0.1, 0.4, 0, 0, 0};
            // The y axis gets a negative value, so the window has to apply to the length of the
            // acceleration and not to a signed component.
            meas[3 + axis] = (axis == 1 ? -1 : 1) * c.accel;
            // With count 0 the sample replaces the mean, so no trace of these sevens may remain
            // after a kept sample.
            Vec3 mean{7, 7, 7};
            EXPECT_EQ(AcceptMagSample(meas, {0, 0, 0}, 0, mean), c.keep) << c.accel << " axis " << axis;
            if (c.keep == 1.0) {
                EXPECT_EQ(mean, (Vec3{meas[3], meas[4], meas[5]}));
            } else {
                EXPECT_EQ(mean, (Vec3{7, 7, 7})) << "a dropped sample leaves the mean alone";
            }
        }
    }
}

TEST(AcceptMagSample, DeviationOfExactlyOneIsDropped) {
    AcceptState s;
    ASSERT_EQ(Offer(s, {0.5, 0, 0, 0, 0, 9.5}), 1.0);
    const Vec3 before = s.accelMean;
    // The field moves by about 0.7 in each of these offers, so only the acceleration can cause a
    // drop.
    EXPECT_EQ(Offer(s, {0.0, 0.5, 0, 0, 0, 10.5}), 0.0);  // |deviation| = 1.0 exactly
    EXPECT_EQ(s.accelMean, before);
    EXPECT_EQ(Offer(s, {0.0, 0.5, 0, 0, 1.0, 9.5}), 0.0);
    EXPECT_EQ(s.accelMean, before);
    EXPECT_EQ(Offer(s, {0.0, 0.5, 0, 0, 0, 10.25}), 1.0);  // within the limit, field changed
    // The two dropped samples did not raise the count, which is still 1, so old mean and new value
    // weigh the same: 9.875.
    EXPECT_EQ(s.accelMean, (Vec3{0, 0, (10.25 + 9.5) / 2}));
}

TEST(AcceptMagSample, SmallMagnetometerChangeDroppedButMeanUpdated) {
    AcceptState s;
    // The first sample is kept although its field equals lastMag; the change test applies only
    // once a sample has been kept.
    ASSERT_EQ(Offer(s, {0, 0, 0, 0, 0, 9.0}), 1.0);
    ASSERT_EQ(Offer(s, {0.5, 0, 0, 0, 0, 9.5}), 1.0);
    EXPECT_EQ(s.accelMean, (Vec3{0, 0, 9.25}));
    // Change of exactly 0.025: dropped, yet the mean takes it in with weight 1/3.
    s.lastMag = {0, 0, 0};
    // Called directly and not through Offer, so the count stays 2 for both calls.
    EXPECT_EQ(AcceptMagSample(std::array<double, 6>{0.025, 0, 0, 0, 0, 9.85}, s.lastMag, s.count, s.accelMean), 0.0);
    // (9.85 + 18.5) / 3 = 9.45. The next sample's 9.5 is compared with this new mean.
    EXPECT_DOUBLE_EQ(s.accelMean[2], (9.85 + 2 * 9.25) / 3);
    EXPECT_EQ(AcceptMagSample(std::array<double, 6>{0.0251, 0, 0, 0, 0, 9.5}, s.lastMag, s.count, s.accelMean), 1.0);
}

TEST(AcceptMagSample, BadMeasurementsAreDropped) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const std::array<double, 6> bad[] = {
        {kNaN, 0, 0, 0, 0, 9.81}, {0, kInf, 0, 0, 0, 9.81}, {0.3, 0, 0, kNaN, 0, 9.81}, {0.3, 0, 0, 0, -kInf, 9.81},
    };
    for (const auto& meas : bad) {
        // Count 0 takes the path of the first sample and 5 that of later ones; both must reject
        // bad values.
        for (double count : {0.0, 5.0}) {
            Vec3 mean{0, 0, 9.81};
            EXPECT_EQ(AcceptMagSample(meas, {0, 0, 0}, count, mean), 0.0);
            // A NaN let into the running mean would stay in every later average.
            EXPECT_EQ(mean, (Vec3{0, 0, 9.81}));
        }
    }
    // A count that is negative, NaN or infinite, and a short measurement.
    const std::array<double, 6> good{0.3, 0, 0, 0, 0, 9.81};
    for (double count : {-1.0, kNaN, kInf}) {
        Vec3 mean{0, 0, 9.81};
        EXPECT_EQ(AcceptMagSample(good, {0, 0, 0}, count, mean), 0.0) << count;
        EXPECT_EQ(mean, (Vec3{0, 0, 9.81}));
    }
    Vec3 mean{0, 0, 0};
    // All values are good and the count is 0, so only the length of 5 can cause the rejection.
    EXPECT_EQ(AcceptMagSample(std::span<const double>(good.data(), 5), {0, 0, 0}, 0, mean), 0.0);
}
