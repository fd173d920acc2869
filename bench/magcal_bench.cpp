// The magnetometer calibration fit on a full sample store (it runs once, on
// the main loop: the budget is a tenth of a 67-ms frame), and the 3x3
// eigen-solver beside LAPACK's zggev on the same matrices.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "attitude/magcal/eig3.h"
#include "attitude/magcal/ellipsoid_fit.h"
#include "tests/attitude/magcal/lapack_ref.h"
#include "tests/attitude/magcal/taxi_circle.h"

namespace {
std::vector<std::array<double, 9>> RandomMatrices() {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::array<double, 9>> m(256);
    for (auto& a : m)
        for (double& x : a) x = u(rng);
    return m;
}
}  // namespace

static void BM_FitEllipsoid2000(benchmark::State& state) {
    magcal_test::TaxiCircle c;
    c.n = magcal::kStoreRows;
    c.softIron = {1.06, 0.03, 0, 0.03, 0.95, 0, 0, 0, 1};
    c.noise = 0.001;
    const magcal_test::SampleSet s = magcal_test::MakeTaxiCircle(c);
    std::array<double, 12> result{};
    std::string message;
    for (auto _ : state) {
        magcal::FitEllipsoid(s.span(), s.n, s.accelMean, 0.3, 0.15, result, message);
        benchmark::DoNotOptimize(result);
    }
    if (!message.empty()) state.SkipWithError(message.c_str());
}
BENCHMARK(BM_FitEllipsoid2000)->Unit(benchmark::kMillisecond);

static void BM_EigGeneral3(benchmark::State& state) {
    const auto matrices = RandomMatrices();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(magcal::EigGeneral3(matrices[i++ % matrices.size()]));
    }
}
BENCHMARK(BM_EigGeneral3);

static void BM_EigReferenceZggev(benchmark::State& state) {
    const auto matrices = RandomMatrices();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(magcal_test::ReferenceEig(matrices[i++ % matrices.size()]));
    }
}
BENCHMARK(BM_EigReferenceZggev);
