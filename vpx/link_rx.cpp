// Display-link handler of the VP-X module (item 24): a frame from the
// controller on the other display, or a command of the other display for the
// controller on this display's port.
#include <cstring>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "devices/serial.h"
#include "vpx/vpx_link.h"
#include "vpx/vpx_internal.h"

namespace {

constexpr int kDropLogLimit = 5;
int32_t g_dropLogs = 0;

// Why a frame for the controller is not written; null when it may be.
const char* RelayRefusal(const uint8_t* f) {
    if (G_NVRam.systemMode == SYSMODE_PLAYBACK) return "playback";
    if (f[0] != kVpxSync0 || f[1] != kVpxSync1) return "no header";
    const int32_t n = f[7];
    if (n + 9 > kVpxFrameSize) return "too long";
    if (f[kVpxHeaderSize + n] != VPX_CalcCheck(f, kVpxHeaderSize + n)) return "bad check";
    if (!VPX_IsCommandClass(f[2], f[3], static_cast<uint8_t>(n))) return "not a command";
    return nullptr;
}

}  // namespace

void NetRxVpx(const uint8_t* datagram, int32_t) {
    if (!NetCheckHeader(datagram) || NetItemType(datagram) != kNetItemVpx) return;
    NET_ITEM* item = &G_netItems[kNetItemVpx];
    if (item->rxData == nullptr) return;  // nothing taken, the sequence left as it is
    uint8_t* frame = static_cast<uint8_t*>(item->rxData);
    const MODULE_CFG& m = G_modules[MOD_VPX];
    const uint8_t* p = NetPayload(datagram);
    if (m.netState == 2 && m.netMode == NET_RCV) {
        if (!NetIsNewer(datagram, item) || !NetTakeItem(*item, p)) return;
        VPX_ParseMsg(frame, kVpxFrameSize, 0);
    } else if (m.netState == 1 && m.netMode == NET_TXD && G_vpxPort >= 0 && G_vpxPort != kVpxRemotePort) {
        // Only whole, checked commands of the kinds the display sends reach
        // the controller; never the boot-loader switch, never a recording.
        if (const char* why = RelayRefusal(p)) {
            ++G_vpxCounters.relayDropped;
            if (++g_dropLogs <= kDropLogLimit)
                SysLog("WARNING: VPX link frame %02X/%02X not sent to the VP-X: %s\n", p[2], p[3], why);
            return;
        }
        if (!NetTakeItem(*item, p)) return;
        SerialWrite(G_vpxPort, frame, frame[7] + 9);
        ++G_vpxCounters.relayed;
    }
}

void ResetVpxRelayState() { g_dropLogs = 0; }
