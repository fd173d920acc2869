// The AHRS units' device kinds in the port set-up's table: their framers and
// parsers, and the port each one serves (the last AHRS port set up wins).
#include "attitude/ahrs_drivers.h"
#include "attitude/vectornav.h"
#include "devices/serial.h"

namespace {
int SetUpAhrsPort(int32_t port, int32_t) {
    G_AhrsPort = port;
    return 1;
}
}  // namespace

void InstallAttitudeHooks() {
    SERIAL_KIND_DRIVER* k = G_serialDrivers.kinds;
    // The 'UU' framer dispatches its packets itself.
    k[kSerialKindXbowAhrs58212] = {FrameAhrs525Msg, nullptr, SetUpAhrsPort};
    k[kSerialKindDynonAhrs] = {FrameDynonMsg, ParseDynonMsg, SetUpAhrsPort};
    k[kSerialKindQxsAhrs58210] = {FrameVnMsg, ParseVnMsg, SetUpAhrsPort};
    k[kSerialKindXbowAhrs58211] = {FrameAhrs500Msg, ParseAhrs500Msg, SetUpAhrsPort};
}
