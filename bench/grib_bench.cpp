// GRIB decoding time per message: GribDecode on each of the six public winds
// messages in turn (two per level), and GribWinds per level.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "weather/grib.h"
#include "weather/wxproduct.h"

namespace {

// A non-empty environment variable takes precedence over the built-in directory. A file that
// cannot be opened gives an empty vector, which both benchmarks report as a skip.
std::vector<uint8_t> LoadWinds() {
    const char* env = getenv("COCKPIT_TESTDATA_DIR");
    const std::string dir = env != nullptr && env[0] != '\0' ? env : COCKPIT_TESTDATA_DIR;
    std::ifstream in(dir + "/grib/winds_lc_a.grb", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void BM_GribDecode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = LoadWinds();
    if (bytes.empty()) {
        state.SkipWithError("public test data (grib/) not found");
        return;
    }
    static GRIB_RECORD record;
    std::vector<uint8_t> grid(kWxWindsGridSize);
    const int count = static_cast<int>(bytes.size());
    int at = 0;
    for (auto _ : state) {
        const int end = GribDecode(&record, grid.data(), bytes.data() + at, count - at);
        benchmark::DoNotOptimize(end);
        // The returned end is relative to the message just decoded, so it is added to the offset.
        // After the last message, or when the result is not positive, decoding starts again from
        // the first.
        at = end > 0 && at + end < count ? at + end : 0;
    }
    // Each iteration decodes one message, so the item rate is messages per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GribDecode);

void BM_GribWinds(benchmark::State& state) {
    const std::vector<uint8_t> bytes = LoadWinds();
    if (bytes.empty()) {
        state.SkipWithError("public test data (grib/) not found");
        return;
    }
    static GRIB_RECORD u, v;
    std::vector<uint8_t> grid(kWxWindsGridSize);
    const int uEnd = GribDecode(&u, grid.data(), bytes.data(), static_cast<int>(bytes.size()));
    // The second message starts where the first ended. Both decodes stay outside the loop, leaving
    // only GribWinds in the timing.
    GribDecode(&v, grid.data(), bytes.data() + uEnd, static_cast<int>(bytes.size()) - uEnd);
    for (auto _ : state) {
        GribWinds(&u, &v, grid.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GribWinds);

}  // namespace
