// The AHRS units' device kinds in the port set-up's table: their framers and
// parsers, and the port each one serves (the last AHRS port set up wins).
#include "attitude/ahrs.h"
#include "attitude/vectornav.h"
#include "devices/serial.h"

namespace {
int SetUpAhrsPort(int32_t port, int32_t) {
    G_AhrsPort = port;
    return 1;
}
}  // namespace

void RegisterAttitudeSerialKinds() {
    SERIAL_KIND_DRIVER* k = G_serialDrivers.kinds;
    k[1] = {FrameAhrs525Msg, nullptr, SetUpAhrsPort};  // the 'UU' framer dispatches its packets itself
    k[28] = {FrameDynonMsg, ParseDynonMsg, SetUpAhrsPort};
    k[35] = {FrameVnMsg, ParseVnMsg, SetUpAhrsPort};
    k[36] = {FrameAhrs500Msg, ParseAhrs500Msg, SetUpAhrsPort};
}
