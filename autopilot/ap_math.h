// Conversions of the autopilot that take any input: values from devices,
// files and the other display may be NaN, huge or of any int32.
#pragma once
#include <cmath>
#include <cstdint>

namespace ap {

// x limited to lo..hi.
constexpr int32_t Sat(int64_t x, int32_t lo, int32_t hi) {
    return x < lo ? lo : x > hi ? hi : static_cast<int32_t>(x);
}
// x rounded half away from zero and limited to lo..hi; NaN gives 0 (or the
// limit nearest 0 when 0 lies outside).
inline int32_t Round(double x, int32_t lo, int32_t hi) {
    if (std::isnan(x)) return Sat(0, lo, hi);
    if (x <= lo) return lo;
    if (x >= hi) return hi;
    return static_cast<int32_t>(std::lround(x));
}
// The same, truncating toward zero.
inline int32_t Trunc(double x, int32_t lo, int32_t hi) {
    if (std::isnan(x)) return Sat(0, lo, hi);
    if (x <= lo) return lo;
    if (x >= hi) return hi;
    return static_cast<int32_t>(x);
}
// Over the whole int32 range.
inline int32_t Round(double x) { return Round(x, INT32_MIN, INT32_MAX); }
inline int32_t Trunc(double x) { return Trunc(x, INT32_MIN, INT32_MAX); }
// A float that is a number, else 0.
inline float Finite(float x) { return std::isfinite(x) ? x : 0.0f; }

// Bound of the samples of the mean filters (their sum is an int32 over 500).
constexpr int32_t kFilterInputMax = 1000000;

}  // namespace ap
