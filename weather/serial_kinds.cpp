// The traffic and ADS-B device kinds in the port set-up's table: TIS (3, 15,
// 20), GDL 90 (25 and 33, the link state cleared at set-up) and TCAS (26).
#include "devices/serial.h"
#include "weather/gdl90.h"
#include "weather/tcas.h"
#include "weather/tis.h"

namespace {
int SetUpGdl90Port(int32_t, int32_t) {
    GDL90_Init();
    return 1;
}
}  // namespace

void InstallWeatherHooks() {
    SERIAL_KIND_DRIVER* k = G_serialDrivers.kinds;
    k[kSerialKindTrafficIcarus] = k[kSerialKindTrafficShadinAlt] = k[kSerialKindTraffic] =
        {TIS_FindFrame, TIS_Parse, nullptr};
    k[kSerialKindAdsb57k] = k[kSerialKindAdsb115k] = {GDL90_FindFrame, GDL90_Parse, SetUpGdl90Port};
    k[kSerialKindArincTcas] = {TCAS_FindFrame, TCAS_Parse, nullptr};
}
