// Display-link handlers of the traffic module (items 19, 25, 26, 43) and of
// the weather servers' status (27 satellite weather, 28 FIS-B).
#include <cstddef>
#include <cstring>

#include "core/netlink.h"
#include "core/tick.h"
#include "records/map_view_record.h"
#include "weather/traffic.h"
#include "weather/wxstate.h"

namespace {
using F = NetField;
constexpr double kLatUnits = 90.0 * 262144, kLonUnits = 180.0 * 262144;
#define TG(field) static_cast<uint16_t>(offsetof(TRAFFIC_BLOCK, targets) + offsetof(TRAFFIC_TARGET, field))
// A traffic block (items 19, 25, 26; item 19 carries the first 20 targets).
// The update tick is set here.
constexpr NET_FIELD_RANGE kTrafficRanges[] = {
    {"count", offsetof(TRAFFIC_BLOCK, count), F::U8, 0, kTrafficTargets},
    {"altitude", TG(altitude), F::I32, -100000, 200000, kTrafficTargets, sizeof(TRAFFIC_TARGET)},  // feet
    // Tenths of a degree: a TIS bearing is the reference heading plus the
    // target's relative bearing, so up to two turns.
    {"bearing", TG(bearing), F::I32, -3600, 7200, kTrafficTargets, sizeof(TRAFFIC_TARGET)},
    {"track", TG(track), F::I32, -1, 3599, kTrafficTargets, sizeof(TRAFFIC_TARGET)},  // -1 unknown
    // Hundredths of a NM (TIS, TCAS) or tenths (ADS-B): half the globe at most.
    {"range", TG(range), F::I32, 0, 110000, kTrafficTargets, sizeof(TRAFFIC_TARGET)},
    {"relAlt", TG(relAlt), F::I32, -100000, 100000, kTrafficTargets, sizeof(TRAFFIC_TARGET)},  // or 0x8000 none
    {"flags", TG(flags), F::U32, 0, 0xFF, kTrafficTargets, sizeof(TRAFFIC_TARGET)},
    {"lat", TG(lat), F::I32, -kLatUnits, kLatUnits, kTrafficTargets, sizeof(TRAFFIC_TARGET)},
    {"lon", TG(lon), F::I32, -kLonUnits, kLonUnits, kTrafficTargets, sizeof(TRAFFIC_TARGET)},
};
#undef TG
// A TIS block holds at most 20 targets.
constexpr NET_FIELD_RANGE kTisCount[] = {{"count", offsetof(TRAFFIC_BLOCK, count), F::U8, 0, kTisTargets}};

// A weather server's status (items 27, 28). The times, the product stamps,
// the texts (the product names are checked where they are linked) and the
// receiver's raw bytes may hold any value of their type.
constexpr NET_FIELD_RANGE kStatusRanges[] = {
    {"usec", offsetof(XM_STATUS, usec), F::I32, -1000000, 2000000},  // the receiver's plus the elapsed part
    {"serverUnit", offsetof(XM_STATUS, serverUnit), F::I32, 0, 255},
    {"broadcastOpen", offsetof(XM_STATUS, broadcastOpen), F::U8, 0, 1},
    {"dataActive", offsetof(XM_STATUS, dataActive), F::U8, 0, 1},
    {"signal", offsetof(XM_STATUS, signal), F::U8, 0, 3},
    {"antenna", offsetof(XM_STATUS, antenna), F::U8, 0, 7},
};

bool BlockOk(int32_t type, const uint8_t* payload) {
    if (type == kNetItemCallsigns) return true;  // call signs: texts, read with their length
    const size_t length = G_netItems[type].len;
    if (type == kNetItemTis && !NetRecordOk(NetSite::Item, type, payload, length, kTisCount)) return false;
    return NetRecordOk(NetSite::Item, type, payload, length, kTrafficRanges);
}

// The source kind a traffic item carries (0 TIS, 1 ADS-B, 2 TCAS), -1 for
// an item that is not traffic.
int32_t TrafficKind(int32_t type) {
    switch (type) {
    case kNetItemTis: return 0;
    case kNetItemAdsb: return 1;
    case kNetItemCallsigns: return 1;
    case kNetItemTcas: return 2;
    default: return -1;
    }
}
}  // namespace

void NetRxTraffic(const uint8_t* datagram, int32_t) {
    if (!NetCheckHeader(datagram)) return;
    const int32_t type = NetItemType(datagram);
    const int32_t kind = TrafficKind(type);
    if (kind < 0) return;
    NET_ITEM* item = &G_netItems[type];
    if (item->rxData == nullptr || !NetIsNewer(datagram, item)) return;
    const MODULE_CFG& m = G_modules[MOD_TRAFFIC];
    // A display with a traffic source of its own still shows the other kinds.
    const bool fromLink = m.netState == 2 && m.netMode == NET_RCV;
    const bool otherKind = m.netState == 1 && static_cast<uint32_t>(kind) != m.tick[4];
    if (!fromLink && !otherKind) return;
    if (!BlockOk(type, NetPayload(datagram))) return;
    // Item 19 carries the first 648 bytes of the TIS block: the rest stays.
    if (!NetTakeItem(*item, NetPayload(datagram))) return;
    const uint32_t now = GetNowTicks();
    memcpy(static_cast<uint8_t*>(item->rxData) + 4, &now, sizeof now);
}

void NetRxWx(const uint8_t* datagram, int32_t) {
    if (!NetCheckHeader(datagram)) return;
    const int32_t type = NetItemType(datagram);
    const uint8_t* p = NetPayload(datagram);
    if (type != kNetItemXmStatus && type != kNetItemFisbStatus) return;
    NET_ITEM* item = &G_netItems[type];
    if (type == kNetItemXmStatus) {
        if (!NetRecordOk(NetSite::Item, type, p, item->len, kStatusRanges) || !NetTakeItem(*item, p)) return;
        G_Wx.xmStatusTick = GetNowTicks();
        if (G_mapWeatherDevice == 1) G_Wx.statusValid = 1;
        ++G_Wx.xmStatusCount;
        ++G_netStats.xmStatus;
    } else if (type == kNetItemFisbStatus) {
        // The status carries its own length; its record, checked at its
        // registration, holds the longest.
        const size_t n = NetPayloadLength(datagram);
        if (!NetRecordOk(NetSite::Item, type, p, n, kStatusRanges) || !NetTakeItem(*item, p, n)) return;
        G_Wx.fisbStatusTick = GetNowTicks();
        if (G_mapWeatherDevice == 2) G_Wx.statusValid = 1;
        ++G_Wx.fisbStatusCount;
        ++G_netStats.fisbStatus;
    }
}
