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

void RegisterWeatherSerialKinds() {
    SERIAL_KIND_DRIVER* k = G_serialDrivers.kinds;
    k[3] = k[15] = k[20] = {TIS_FindFrame, TIS_Parse, nullptr};
    k[25] = k[33] = {GDL90_FindFrame, GDL90_Parse, SetUpGdl90Port};
    k[26] = {TCAS_FindFrame, TCAS_Parse, nullptr};
}
