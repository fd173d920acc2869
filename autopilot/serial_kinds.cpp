// The autopilot's device kinds in the port set-up's table: the control head
// (27; its full state goes out once every port is set up) and the serial
// autopilot (31, NMEA-framed; its port is looked up again).
#include "autopilot/ap_control.h"
#include "devices/serial.h"

namespace {
int SetUpQxcuPort(int32_t port, int32_t) {
    G_qxcuPort = port;
    return 1;
}

int SetUpTruTrakPort(int32_t, int32_t) {
    TruTrakRequestRescan();
    return 1;
}

void StartQxcu() {
    if (G_qxcuPort != -1) QXCU_PortInit();
}
}  // namespace

void RegisterAutopilotSerialKinds() {
    SERIAL_KIND_DRIVER* k = G_serialDrivers.kinds;
    k[kSerialKindQxcu] = {QXCU_FrameMsg, QXCU_ParseMsg, SetUpQxcuPort};
    k[kSerialKindQxPilot] = {SerialFrameNmea, ParseTruTrakMsg, SetUpTruTrakPort};
    G_serialDrivers.portsReady = StartQxcu;
}
