// Display-link handlers of the traffic module (items 19, 25, 26, 43) and of
// the weather servers' status (27 satellite weather, 28 FIS-B).
#include <cstring>

#include "core/netlink.h"
#include "core/tick.h"
#include "map/mapview.h"
#include "weather/wxstate.h"

namespace {
// The block of a traffic item and the source kind it carries (0 TIS, 1 ADS-B, 2 TCAS).
uint8_t* TrafficBlock(int32_t type, int32_t* kind) {
    switch (type) {
    case 19: *kind = 0; return reinterpret_cast<uint8_t*>(&G_trafficTis);
    case 25: *kind = 1; return reinterpret_cast<uint8_t*>(&G_trafficAdsb);
    case 43: *kind = 1; return reinterpret_cast<uint8_t*>(&G_adsbCallsigns);
    case 26: *kind = 2; return reinterpret_cast<uint8_t*>(&G_trafficTcas);
    default: return nullptr;
    }
}
}  // namespace

void NetRxTraffic(const uint8_t* datagram, int32_t) {
    if (!NetCheckHeader(datagram)) return;
    const int32_t type = NetItemType(datagram);
    int32_t kind = 0;
    uint8_t* block = TrafficBlock(type, &kind);
    if (block == nullptr || !NetIsNewer(datagram, &G_netItems[type])) return;
    const MODULE_CFG& m = G_modules[MOD_TRAFFIC];
    // A display with a traffic source of its own still shows the other kinds.
    const bool fromLink = m.netState == 2 && m.netMode == NET_RCV;
    const bool otherKind = m.netState == 1 && static_cast<uint32_t>(kind) != m.tick[4];
    if (!fromLink && !otherKind) return;
    // Item 19 carries the first 648 bytes of the TIS block: the rest stays.
    memcpy(block, NetPayload(datagram), G_netItems[type].len);
    const uint32_t now = GetNowTicks();
    memcpy(block + 4, &now, sizeof now);
}

void NetRxWx(const uint8_t* datagram, int32_t) {
    if (!NetCheckHeader(datagram)) return;
    const int32_t type = NetItemType(datagram);
    const uint8_t* p = NetPayload(datagram);
    if (type == 27) {
        memcpy(&G_Wx.xmStatus, p, sizeof G_Wx.xmStatus);
        G_Wx.xmStatusTick = GetNowTicks();
        if (G_mapWeatherDevice == 1) G_Wx.statusValid = 1;
        ++G_Wx.xmStatusCount;
        ++G_netStats.xmStatus;
    } else if (type == 28) {
        size_t n = NetPayloadLength(datagram);
        if (n > sizeof G_Wx.fisbStatus) n = sizeof G_Wx.fisbStatus;
        memcpy(&G_Wx.fisbStatus, p, n);
        G_Wx.fisbStatusTick = GetNowTicks();
        if (G_mapWeatherDevice == 2) G_Wx.statusValid = 1;
        ++G_Wx.fisbStatusCount;
        ++G_netStats.fisbStatus;
    }
}
