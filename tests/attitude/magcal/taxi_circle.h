// Synthetic magnetometer sample sets of a taxi circle, for the tests and the
// benchmark of the calibration fit.
#pragma once

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "attitude/magcal/ellipsoid_fit.h"

namespace magcal_test {

using Vec3 = std::array<double, 3>;

struct TaxiCircle {
    int n = 400;
    Vec3 down{0, 0, 1};                     // unit vector, sensor frame
    double radius = 0.25;                   // horizontal field, gauss
    double ratio = 0.5;                     // vertical / horizontal field
    Vec3 hardIron{0.12, -0.07, 0.05};       // gauss
    std::array<double, 9> softIron{1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row: m = B + A H
    double noise = 0.0;                     // standard deviation per axis
    double arcDeg = 360.0;                  // heading range covered
    double startDeg = 17.0;
    unsigned seed = 1;
};

struct SampleSet {
    std::vector<double> store = std::vector<double>(magcal::kStoreRows * magcal::kStoreCols, 0.0);
    double n = 0;
    Vec3 accelMean{};
    magcal::SampleView span() const { return magcal::SampleView(store.data(), store.size()); }
    Vec3 mag(int i) const {
        return {store[i], store[i + magcal::kStoreRows], store[i + 2 * magcal::kStoreRows]};
    }
};

// Two horizontal unit vectors e1, e2 with e1 x e2 = down.
inline void HorizontalAxes(const Vec3& down, Vec3& e1, Vec3& e2) {
    const Vec3 a = std::fabs(down[0]) > 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const double d = a[0] * down[0] + a[1] * down[1] + a[2] * down[2];
    e1 = {a[0] - d * down[0], a[1] - d * down[1], a[2] - d * down[2]};
    const double l = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    for (double& x : e1) x /= l;
    e2 = {down[1] * e1[2] - down[2] * e1[1], down[2] * e1[0] - down[0] * e1[2], down[0] * e1[1] - down[1] * e1[0]};
}

// The Earth's field seen by the sensor at each heading, distorted by the soft
// iron, offset by the hard iron, plus noise; the accelerometer mean is 9.81
// m/s^2 against down.
inline SampleSet MakeTaxiCircle(const TaxiCircle& c) {
    SampleSet s;
    s.n = c.n;
    std::mt19937_64 rng(c.seed);
    std::normal_distribution<double> noise(0.0, c.noise > 0 ? c.noise : 1.0);
    Vec3 e1{}, e2{};
    HorizontalAxes(c.down, e1, e2);
    for (int i = 0; i < c.n; ++i) {
        const double t = (c.startDeg + c.arcDeg * i / c.n) * M_PI / 180.0;
        Vec3 h{};
        for (int k = 0; k < 3; ++k)
            h[k] = c.radius * (std::cos(t) * e1[k] + std::sin(t) * e2[k] + c.ratio * c.down[k]);
        for (int k = 0; k < 3; ++k) {
            double m = c.hardIron[k];
            for (int j = 0; j < 3; ++j) m += c.softIron[3 * k + j] * h[j];
            if (c.noise > 0) m += noise(rng);
            s.store[i + magcal::kStoreRows * k] = m;
        }
    }
    for (int k = 0; k < 3; ++k) s.accelMean[k] = -9.81 * c.down[k];
    return s;
}

// |(I + D)(m - B)| for a result of the fit.
inline double Compensated(const std::array<double, 12>& r, const Vec3& m) {
    const Vec3 d{m[0] - r[9], m[1] - r[10], m[2] - r[11]};
    double sum = 0.0;
    for (int row = 0; row < 3; ++row) {
        const double c = r[3 * row] * d[0] + r[3 * row + 1] * d[1] + r[3 * row + 2] * d[2];
        sum += c * c;
    }
    return std::sqrt(sum);
}

}  // namespace magcal_test
