// The VP-X controller's device kind (23) in the port set-up's table: its
// framer and parser, and the port the link uses.
#include "devices/serial.h"
#include "vpx/vpx_link.h"

namespace {
int SetUpVpxPort(int32_t port, int32_t) {
    G_vpxPort = port;
    return 1;
}
}  // namespace

void InstallVpxHooks() { G_serialDrivers.kinds[kSerialKindVpx] = {VPX_FrameRx, VPX_ParseMsg, SetUpVpxPort}; }
