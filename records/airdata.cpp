#include "records/airdata.h"

#include <cmath>

AIR_DATA G_AirData;
AIRSPEED_SCALE G_airDataScale = {};
AOA_CFG G_AoaCfg = {};
AOA_STATE G_AoaState = {};

namespace {
// The nearest integer, halves away from zero; no number gives 0 and the
// result stays within +-10^9 (as the air data's own rounding).
int32_t RoundLimited(double v) {
    if (std::isnan(v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return static_cast<int32_t>(std::lround(v));
}
}  // namespace

int32_t CalcBaroCorrection(int32_t baro) {
    const int32_t k = RoundLimited(static_cast<float>(baro) * 0.1);
    const double c = 0.001 + k * 0.01;
    const double e = -(1.0 - std::pow(c * 0.0334213428695565, 0.190261)) * 145442.2;
    return RoundLimited(static_cast<float>(e));
}
