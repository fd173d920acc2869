// The GRIB winds decoder on any bytes: a first message, a second one searched
// from its end as satwxd searches, then both combined into the grid. Nothing
// may read outside the bytes or write outside the grid.
#include <cstdint>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "weather/grib.h"
#include "weather/wxproduct.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    static GRIB_RECORD u, v;
    static std::vector<uint8_t> grid(kWxWindsGridSize);
    // An exact copy, so that a read one byte past the input is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    const int count = static_cast<int>(bytes.size());
    const int end = GribDecode(&u, grid.data(), bytes.data(), count);
    int from = end - 4 > 0 ? end - 4 : 0;
    if (from > count) from = count;
    GribDecode(&v, grid.data(), bytes.data() + from, count - from);
    GribWinds(&u, &v, grid.data());
    return 0;
}
