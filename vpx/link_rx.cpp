// Display-link handler of the VP-X module (item 24): a frame from the VP-X on
// the other display, or a frame for the VP-X on this display's port.
#include <cstring>

#include "core/netlink.h"
#include "devices/serial.h"
#include "vpx/vpx.h"

void NetRxVpx(const uint8_t* datagram, int32_t) {
    if (!NetCheckHeader(datagram) || NetItemType(datagram) != 24) return;
    const MODULE_CFG& m = G_modules[MOD_VPX];
    const uint8_t* p = NetPayload(datagram);
    if (m.netState == 2 && m.netMode == NET_RCV) {
        if (!NetIsNewer(datagram, &G_netItems[24])) return;
        memcpy(G_vpxMsg, p, kVpxFrameSize);
        VPX_ParseMsg(G_vpxMsg, kVpxFrameSize, 0);
    } else if (m.netState == 1 && m.netMode == NET_TXD && G_vpxPort >= 0 && G_vpxPort != 5) {
        const int32_t length = p[7] + 9;
        if (length > kVpxFrameSize) {  // the gate refuses these; never write past the frame
            ++G_netStats.outOfRange;
            return;
        }
        memcpy(G_vpxMsg, p, kVpxFrameSize);
        SerialWrite(G_vpxPort, G_vpxMsg, length);
    }
}
