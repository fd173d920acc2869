#include "records/airdata.h"

#include <cmath>

#include "core/numeric.h"

AIR_DATA G_AirData;
AIRSPEED_SCALE G_airDataScale = {};
AOA_CFG G_AoaCfg = {};
AOA_STATE G_AoaState = {};

int32_t CalcBaroCorrection(int32_t baro) {
    const int32_t k = RoundSafe(static_cast<float>(baro) * 0.1);
    const double c = 0.001 + k * 0.01;
    const double e = -(1.0 - std::pow(c * 0.0334213428695565, 0.190261)) * 145442.2;
    return RoundSafe(static_cast<float>(e));
}
