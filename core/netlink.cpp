// The display link: module records, sockets, addressing, the item table, the
// send operation and the gate every received datagram passes before its
// module's handler.
#include "core/netlink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

#include "core/clock.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/nvram.h"
#include "core/nvram_fields.h"
#include "core/recorder.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/net.h"
#include "platform/spawn.h"

const MODULE_CFG G_moduleDefaults[MODULE_COUNT] = {
    // hwMode, netMode, netState, present, reserved, port, sockSlot, tick
    {INTERNAL, NET_OFF, 0, 0, 0, 50000, kSlotLinkFirst + 0, {0, 0, 0, 0, 0}},
    {INTERNAL, NET_OFF, 0, 0, 0, 50001, kSlotLinkFirst + 1, {131, 0, 0, 0, 0}},
    {OFFLINE, NET_OFF, 0, 0, 0, 50002, kSlotLinkFirst + 2, {262, 0, 0, 0, 0}},
    {INTERNAL, NET_OFF, 0, 0, 0, 50003, kSlotLinkFirst + 3, {393, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 0, 0, 50004, kSlotLinkFirst + 4, {524, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 0, 0, 50005, kSlotLinkFirst + 5, {655, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 0, 0, 50006, kSlotLinkFirst + 6, {786, 0, 0, 0, 0}},
    {INTERNAL, NET_RCV, 2, 0, 0, 50007, kSlotLinkFirst + 7, {917, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 1, 1, 50008, kSlotLinkFirst + 8, {1048, 0, 0, 0, 0}},
    {INTERNAL, NET_OFF, 0, 0, 0, 50009, kSlotLinkFirst + 9, {1179, 0, 0, 0, 0}},
    {OFFLINE, NET_OFF, 2, 0, 0, 50010, kSlotLinkFirst + 10, {1310, 0, 0, 0, 0}},
    {OFFLINE, NET_RCV, 2, 0, 0, 50011, kSlotLinkFirst + 11, {1441, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 0, 0, 50010, kSlotAdsbLink, {1572, 0, 0, 0, 0}},
};

// The module records. InitSysDefaults fills them at boot; they also hold the
// boot values from the program's own start, so that code run without the
// start-up sequence (tools, tests) sees a sensible table.
MODULE_CFG G_modules[MODULE_COUNT];
namespace {
const bool g_modulesFilled = [] {
    memcpy(G_modules, G_moduleDefaults, sizeof G_modules);
    return true;
}();
}  // namespace

int32_t G_NetLinkOn = 0;
namespace {
// Until NetSetAddress runs: unit 175 taking its data from 176.
constexpr NET_ADDR kNetAddrStart = {kUnitFirst, kUnitFirst + 1, "", "", 0, 0};
}  // namespace
NET_ADDR G_netAddr = kNetAddrStart;
NET_ITEM G_netItems[kNetItemCount];
NET_ENG_VALUE G_netEngValues[kNetEngValues];
uint8_t G_netPlanBuf[kNetPlanBufSize];
uint8_t G_netAhrsCfgBuf[kNetAhrsCfgSize];
NET_EVENT G_netEvent;
NET_STATS G_netStats;

namespace {
constexpr int kWarnLimit = 5;  // messages of each kind of dropped datagram

// Where an item goes: a module (its port and slot) or a fixed port and slot.
struct ItemRow {
    uint16_t len;
    int32_t module;  // -1: port and slot below
    uint16_t port;
    int32_t slot;
};
constexpr int32_t kNone = -1;
constexpr ItemRow kItemRows[kNetItemTypes] = {
    {0, kNone, 0, 0},                        // 0
    {65, MOD_AIR, 0, 0},                     // 1 air data
    {66, MOD_AHRS, 0, 0},                    // 2 attitude
    {288, MOD_ENG, 0, 0},                    // 3 engine values
    {148, MOD_ENG, 0, 0},                    // 4 engine times
    {0, kNone, 0, 0},                        // 5
    {132, MOD_AIR, 0, 0},                    // 6 air-data settings
    {132, MOD_AHRS, 0, 0},                   // 7 attitude settings
    {16, MOD_AOA, 0, 0},                     // 8 angle of attack
    {64, kNone, 50009, kSlotLinkFirst + 9},  // 9 event
    {36, kNone, 50009, kSlotLinkFirst + 9},  // 10 date and time (not sent)
    {0, kNone, 0, 0},                        // 11
    {0, kNone, 0, 0},                        // 12
    {0, kNone, 0, 0},                        // 13
    {kNavSourceBytes, MOD_NAVSRC1, 0, 0},    // 14..16 navigation sources
    {kNavSourceBytes, MOD_NAVSRC2, 0, 0},
    {kNavSourceBytes, MOD_NAVSRC3, 0, 0},
    {kNavSourceBytes, MOD_MAP, 0, 0},        // 17 the map's route source
    {0, kNone, 0, 0},                        // 18
    {648, MOD_TRAFFIC, 0, 0},                // 19 TIS traffic
    {0, kNone, 0, 0},                        // 20
    {0, kNone, 0, 0},                        // 21
    {228, kNone, 50009, kSlotLinkFirst + 9},  // 22 discrete inputs (not sent)
    {84, kNone, 50009, kSlotLinkFirst + 9},   // 23 CO and blood oxygen
    {75, kNone, 50011, kSlotLinkFirst + 11},  // 24 VP-X frame
    {1032, MOD_TRAFFIC, 0, 0},                // 25 ADS-B traffic
    {1032, MOD_TRAFFIC, 0, 0},                // 26 TCAS traffic
    {1278, kNone, 50010, kSlotLinkFirst + 10},  // 27 satellite-weather status
    {0, kNone, 0, 0},                         // 28 FIS-B status (its own length)
    {kNetPlanBufSize, MOD_NAVSRC1, 0, 0},     // 29..32 flight plans
    {kNetPlanBufSize, MOD_NAVSRC2, 0, 0},
    {kNetPlanBufSize, MOD_NAVSRC3, 0, 0},
    {kNetPlanBufSize, MOD_MAP, 0, 0},
    {36, kNone, 50009, kSlotLinkFirst + 9},   // 33 date and time
    {0, kNone, 50009, kSlotLinkFirst + 9},    // 34
    {0, MOD_AHRS, 0, 0},                      // 35
    {0, kNone, 50010, kSlotLinkFirst + 10},   // 36 receiver channels (from satwxd)
    {0, kNone, 50021, kSlotLinkFirst + 10},   // 37..38 commands to satwxd
    {0, kNone, 50010, kSlotLinkFirst + 10},
    {0, kNone, 0, 0},                         // 39
    {0, kNone, 0, 0},                         // 40
    {0, kNone, 50010, kSlotLinkFirst + 10},   // 41
    {0, kNone, 0, 0},                         // 42
    {872, MOD_TRAFFIC, 0, 0},                 // 43 traffic call signs
};
constexpr uint16_t kFisbStatusMax = 1278;
constexpr int kVpxFrameBytes = 75;

// Payload source and destination registered by the records' owners.
struct ItemData {
    void* tx;
    void* rx;
    size_t rxSize;
};
ItemData g_itemData[kNetItemCount];
NetTxRefreshFn g_txRefresh = nullptr;
NetRecvFn g_rxHandlers[MODULE_COUNT];  // each module's receive handler
NetSendObserverFn g_sendObserver = nullptr;
uint8_t g_packet[kNetHeaderSize + kNetMaxPayload];
int g_foreignLogged = 0;
int g_lengthLogged = 0;
// Messages of values out of range, per site.
constexpr int kEventSites = 64;
int g_rangeLoggedItem[kNetItemCount];
int g_rangeLoggedEvent[kEventSites];

bool OutOfRange(NetSite site, int32_t number, const char* name, double value) {
    ++G_netStats.outOfRange;
    int* logged = nullptr;
    if (site == NetSite::Item && number >= 0 && number < kNetItemCount) logged = &g_rangeLoggedItem[number];
    if (site == NetSite::Event && number >= 0 && number < kEventSites) logged = &g_rangeLoggedEvent[number];
    if (logged != nullptr && *logged < kWarnLimit) {
        ++*logged;
        SysLog("NET: value out of range, %s %d: %s %.10g\n", site == NetSite::Item ? "item" : "event",
               static_cast<int>(number), name, value);
    }
    return false;
}

// Items whose payload some handler applies (their length is checked on receipt).
bool Applied(int type) {
    switch (type) {
    case kNetItemAirData: case kNetItemAhrs: case kNetItemEngValues: case kNetItemEngTimes:
    case kNetItemAirCfg: case kNetItemAhrsCfg: case kNetItemAoa: case kNetItemEvent:
    case kNetItemNavSrc0: case kNetItemNavSrc0 + 1: case kNetItemNavSrc0 + 2: case kNetItemMapRoute:
    case kNetItemTis: case kNetItemBio: case kNetItemVpx: case kNetItemAdsb: case kNetItemTcas:
    case kNetItemXmStatus: case kNetItemFisbStatus: case kNetItemDateTime: case kNetItemCallsigns:
        return true;
    default:
        return NetFltPlanItem(type);
    }
}

// The core's own block of an item, and its size; {nullptr, 0} for the items
// the subsystems register.
struct CoreBlock {
    void* data;
    size_t size;
};
CoreBlock CoreData(int type) {
    uint8_t* nv = reinterpret_cast<uint8_t*>(&G_NVRam);
    const auto fromNv = [nv](size_t offset) { return CoreBlock{nv + offset, sizeof(NVRAM_RECORD) - offset}; };
    switch (type) {
    case kNetItemEngValues:
        return {&G_netEngValues[kNetEngFirst], sizeof(NET_ENG_VALUE) * (kNetEngValues - kNetEngFirst)};
    case kNetItemEngTimes: return fromNv(offsetof(NVRAM_RECORD, hobbsTime));
    case kNetItemAirCfg: return fromNv(offsetof(NVRAM_RECORD, airItemWord));
    case kNetItemAhrsCfg: return {G_netAhrsCfgBuf, sizeof G_netAhrsCfgBuf};
    case kNetItemEvent: return {&G_netEvent.msg, sizeof G_netEvent.msg};
    case kNetItemOldDateTime: case kNetItemDateTime: return {&G_dateTime, sizeof G_dateTime};
    default: return {nullptr, 0};
    }
}

// The bytes a registered destination must hold: the item's length, the
// longest FIS-B status, the attitude item's for the tracker of the other
// display's attitude.
size_t NeededSize(int type) {
    if (type == kNetItemFisbStatus) return kFisbStatusMax;
    if (type == kNetRemoteAhrsItem) return kItemRows[kNetItemAhrs].len;
    return kItemRows[type].len;
}

const char* Dotted(uint32_t address, char* out, size_t size) {
    in_addr a{};
    a.s_addr = address;
    if (inet_ntop(AF_INET, &a, out, static_cast<socklen_t>(size)) == nullptr) snprintf(out, size, "?");
    return out;
}

// The subnet text of the link ("192.168.0" on the board, "127.0.0" on a PC).
const char* SubnetText(char* out, size_t size) {
    PlatformLinkAddress(0, out, size);
    char* dot = strrchr(out, '.');
    if (dot) *dot = '\0';
    return out;
}

template <int Id>
void Gate(const uint8_t* data, int length) {
    NetReceive(Id, data, length, G_files[G_modules[Id].sockSlot].peer.sin_addr.s_addr);
}
constexpr FileReadFn kGates[MODULE_COUNT] = {Gate<0>, Gate<1>, Gate<2>, Gate<3>, Gate<4>, Gate<5>, Gate<6>,
                                             Gate<7>, Gate<8>, Gate<9>, Gate<10>, Gate<11>, Gate<12>};

bool Playback() { return G_NVRam.systemMode == SYSMODE_PLAYBACK; }

// One datagram from this display's own address to the broadcast address.
bool SendFromOwnAddress(int slot, const void* data, size_t size) {
    if (slot < 0 || slot >= kFileSlotCount) return false;
    FILE_SLOT& f = G_files[slot];
    if ((f.flags & kFileOpen) == 0 || (f.flags & kFileUdp) == 0 || f.fd <= 0) return false;
    const long n = PlatformSendBroadcast(f.fd, static_cast<uint16_t>(f.port), data, size, G_netAddr.ownIp);
    f.result = static_cast<int32_t>(n);
    if (n < 0) f.err = errno;
    return n == static_cast<long>(size);
}

// The attitude settings block of item 7: the mounting offsets travel as 0.
void BuildAhrsCfgBuf() {
    const uint8_t* nv = reinterpret_cast<const uint8_t*>(&G_NVRam);
    memcpy(G_netAhrsCfgBuf, nv + offsetof(NVRAM_RECORD, pitchAdj), kNetAhrsCfgSize);
    const int32_t zero = 0;
    const size_t base = offsetof(NVRAM_RECORD, pitchAdj);
    memcpy(G_netAhrsCfgBuf + offsetof(NVRAM_RECORD, pitchAdj) - base, &zero, 4);
    memcpy(G_netAhrsCfgBuf + offsetof(NVRAM_RECORD, headingAdj) - base, &zero, 4);
    memcpy(G_netAhrsCfgBuf + offsetof(NVRAM_RECORD, rollAdj) - base, &zero, 4);
}
}  // namespace

// ---------------------------------------------------------------------------
// Addressing

uint32_t NetUnitAddress(int32_t unit) {
    if (unit < 0 || unit > 255) return 0;
    // The link subnet is the platform's and never changes: its unit 0 address
    // is looked up once, every other address is that plus the unit.
    static const uint32_t subnet = [] {
        char text[24];
        in_addr a{};
        return inet_pton(AF_INET, PlatformLinkAddress(0, text, sizeof text), &a) == 1 ? ntohl(a.s_addr) : 0u;
    }();
    return htonl(subnet | static_cast<uint32_t>(unit));
}

int32_t NetUnitOf(uint32_t address) {
    const uint32_t unit = ntohl(address) ^ ntohl(NetUnitAddress(0));
    return unit >= kUnitFirst && unit <= kUnitLast ? static_cast<int32_t>(unit) : 0;
}

void NetCheckUnit() {
    if (G_netAddr.ownUnit >= kUnitFirst && G_netAddr.ownUnit <= kUnitLast) return;
    char net[24];
    SubnetText(net, sizeof net);
    SysLog("NET: IP:%s.%d out-of-range, using %s.%d\n", net, static_cast<int>(G_netAddr.ownUnit), net, kUnitFirst);
    G_netAddr.ownUnit = kUnitFirst;
}

void NetSetAddress() {
    NetCheckUnit();
    // The address is the unit's own on the link subnet; the platform gives it
    // (loopback 127.0.0.<unit> on a PC), no interface is changed.
    G_netAddr.ownIp = NetUnitAddress(G_netAddr.ownUnit);
    PlatformSetChildUnit(G_netAddr.ownUnit);  // for the programs the display starts
    Dotted(G_netAddr.ownIp, G_netAddr.ownText, sizeof G_netAddr.ownText);
    char net[24];
    SubnetText(net, sizeof net);
    const int32_t src = G_netAddr.srcUnit;
    if (src >= kUnitFirst && src <= kUnitLast) {
        char text[40];
        snprintf(text, sizeof text, "%s.%03d", net, static_cast<int>(src));
        snprintf(G_netAddr.srcText, sizeof G_netAddr.srcText, "%.15s", text);
        G_netAddr.srcIp = NetUnitAddress(src);
    } else {
        SysLog("NET: source unit %d out-of-range, no source display\n", static_cast<int>(src));
        G_netAddr.srcText[0] = '\0';
        G_netAddr.srcIp = 0;
    }
    NetInitItems();
}

// ---------------------------------------------------------------------------
// Sockets and items

void NetSetRxHandler(int32_t moduleId, NetRecvFn fn) {
    if (moduleId < 0 || moduleId >= MODULE_COUNT) return;
    g_rxHandlers[moduleId] = fn;
}

int NetOpenModuleSocket(int32_t moduleId) {
    if (moduleId < 0 || moduleId >= MODULE_COUNT) return 0;
    const MODULE_CFG& m = G_modules[moduleId];
    if (m.port <= 0 || m.port > 65535) return 0;
    char name[32];
    snprintf(name, sizeof name, "UDP Socket %d", static_cast<int>(m.port));
    return FileOpenSocket(name, PlatformPort(static_cast<uint16_t>(m.port)), m.sockSlot,
                          kFileNonblock | kFileUdp | kFileBroadcast, kGates[moduleId]);
}

void NetSetItemData(int32_t itemType, void* txData, void* rxData, size_t rxSize) {
    if (itemType < 0 || itemType >= kNetItemCount) return;
    if (rxData == nullptr) rxSize = 0;
    if (rxData != nullptr && rxSize < NeededSize(itemType)) {
        SysLog("ERROR: NET: item %d refused: its record of %zu bytes is smaller than the item's %zu\n",
               static_cast<int>(itemType), rxSize, NeededSize(itemType));
        txData = rxData = nullptr;
        rxSize = 0;
    }
    g_itemData[itemType] = ItemData{txData, rxData, rxSize};
    if (CoreData(itemType).data != nullptr) return;
    if (!NetFltPlanItem(itemType)) G_netItems[itemType].txData = txData;
    G_netItems[itemType].rxData = rxData;
    G_netItems[itemType].rxSize = static_cast<uint32_t>(rxSize);
}

bool NetTakeItem(const NET_ITEM& item, const uint8_t* payload, size_t length) {
    if (item.rxData == nullptr || length > item.rxSize) return false;
    memcpy(item.rxData, payload, length);
    return true;
}

void NetSetTxRefresh(NetTxRefreshFn fn) { g_txRefresh = fn; }
void NetSetSendObserver(NetSendObserverFn fn) { g_sendObserver = fn; }

void NetInitItems() {
    memset(G_netItems, 0, sizeof G_netItems);
    for (int t = 0; t < kNetItemTypes; ++t) {
        const ItemRow& r = kItemRows[t];
        NET_ITEM& it = G_netItems[t];
        it.len = r.len;
        if (r.module >= 0) {
            it.port = static_cast<uint16_t>(G_modules[r.module].port);
            it.sockSlot = G_modules[r.module].sockSlot;
        } else {
            it.port = r.port;
            it.sockSlot = r.slot;
        }
        const CoreBlock core = CoreData(t);
        it.txData = core.data ? core.data : g_itemData[t].tx;
        it.rxData = core.data ? core.data : g_itemData[t].rx;
        it.rxSize = static_cast<uint32_t>(core.data ? core.size : g_itemData[t].rxSize);
        if (NetFltPlanItem(t)) it.txData = G_netPlanBuf;
    }
    NET_ITEM& remote = G_netItems[kNetRemoteAhrsItem];
    remote = G_netItems[kNetItemAhrs];
    remote.sockSlot = 0;
    remote.txData = g_itemData[kNetRemoteAhrsItem].tx;
    remote.rxData = g_itemData[kNetRemoteAhrsItem].rx;
    remote.rxSize = static_cast<uint32_t>(g_itemData[kNetRemoteAhrsItem].rxSize);
}

namespace {
// The table is usable from the program's start (tools, tests); the start-up
// fills it again once the module ports are known.
const bool g_itemsFilled = [] {
    NetInitItems();
    return true;
}();
}  // namespace

bool NetCheckHeader(const uint8_t* datagram) { return datagram[0] == 6 && datagram[1] == 3; }

uint16_t NetPayloadLength(const uint8_t* datagram) {
    return static_cast<uint16_t>(datagram[4] | (datagram[5] << 8));
}

bool NetIsNewer(const uint8_t* datagram, NET_ITEM* item) {
    uint32_t seq;
    memcpy(&seq, datagram + 6, 4);
    const uint32_t last = item->rxSeq;
    item->rxSeq = seq;
    return seq > last;
}

bool NetFromSource(const NET_ITEM* item) {
    if (Playback()) return true;
    const int slot = item->sockSlot;
    if (slot < 0 || slot >= kFileSlotCount) return false;
    return G_netAddr.srcIp != 0 && G_files[slot].peer.sin_addr.s_addr == G_netAddr.srcIp;
}

int NetReceive(int32_t moduleId, const uint8_t* datagram, int32_t length, uint32_t sender) {
    if (moduleId < 0 || moduleId >= MODULE_COUNT || datagram == nullptr) return 0;
    const MODULE_CFG& m = G_modules[moduleId];
    if (m.sockSlot >= 0 && m.sockSlot < kFileSlotCount) G_files[m.sockSlot].peer.sin_addr.s_addr = sender;
    // Only the displays of the aircraft: a peer unit, or this display where its
    // own datagrams are kept (the weather port, playback).
    const int32_t unit = NetUnitOf(sender);
    const bool own = sender != 0 && sender == G_netAddr.ownIp;
    if (unit == 0 || (own && m.port != kLinkAdsbPort && !Playback())) {
        if (unit != 0) return 0;  // this display's own broadcast coming back
        ++G_netStats.foreign;
        if (g_foreignLogged < kWarnLimit) {
            ++g_foreignLogged;
            char text[20];
            SysLog("WARNING: NET: datagram from %s on port %d dropped, not a display\n", Dotted(sender, text, sizeof text),
                   static_cast<int>(m.port));
        }
        return 0;
    }
    if (length < kNetHeaderSize || !NetCheckHeader(datagram) || NetItemType(datagram) >= kNetItemTypes) {
        ++G_netStats.badHeader;
        return 0;
    }
    const int type = NetItemType(datagram);
    const uint16_t hlen = NetPayloadLength(datagram);
    if (Applied(type)) {
        bool ok;
        if (type == kNetItemFisbStatus)
            ok = hlen >= 1 && hlen <= kFisbStatusMax && length == kNetHeaderSize + hlen;
        else
            ok = hlen == kItemRows[type].len && length == kNetHeaderSize + hlen;
        if (!ok) {
            ++G_netStats.badLength;
            if (g_lengthLogged < kWarnLimit) {
                ++g_lengthLogged;
                SysLog("WARNING: NET: item %d of %d bytes dropped, length %d\n", type, static_cast<int>(length),
                       static_cast<int>(hlen));
            }
            return 0;
        }
        if (type == kNetItemVpx && datagram[kNetHeaderSize + 7] + 9 > kVpxFrameBytes) {
            ++G_netStats.outOfRange;
            return 0;
        }
    }
    const NetRecvFn handler = g_rxHandlers[moduleId];
    if (handler == nullptr) return 0;
    ++G_netStats.accepted;
    // What the datagram changes in the settings reaches their files paced
    // (NVRAM_LINK_WRITES), however many datagrams come.
    const NVRAM_LINK_WRITES paced;
    handler(datagram, length);
    return 1;
}

bool NetSettingOk(NetSite site, int32_t number, size_t offset, double value) {
    if (NVValueValid(offset, value)) return true;
    const NVField* f = NVFieldAt(offset);
    return OutOfRange(site, number, f != nullptr && f->name != nullptr ? f->name : "?", value);
}

bool NetSettingsBlockOk(NetSite site, int32_t number, const uint8_t* block, size_t offset, size_t size) {
    if (offset > sizeof(NVRAM_RECORD) || size > sizeof(NVRAM_RECORD) - offset) return false;
    static NVRAM_RECORD image;  // main thread only
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&image);
    memcpy(bytes + offset, block, size);
    for (int i = 0; i < G_nvFieldCount; ++i) {
        const NVField& f = G_nvFields[i];
        if (f.name == nullptr || f.type == NVType::Chars || f.offset < offset || f.offset + f.size > offset + size)
            continue;
        const double value = NVFieldGet(&image, f);
        if (!NVFieldValid(f, value)) return OutOfRange(site, number, f.name, value);
    }
    return true;
}

bool NetValueOk(NetSite site, int32_t number, const char* name, double value, double lo, double hi) {
    if (value >= lo && value <= hi) return true;
    return OutOfRange(site, number, name, value);
}

namespace {
size_t FieldSize(NetField type) {
    switch (type) {
    case NetField::U8: case NetField::I8: return 1;
    case NetField::U16: case NetField::I16: return 2;
    default: return 4;
    }
}

template <typename T>
double Read(const uint8_t* p) {
    T v;
    memcpy(&v, p, sizeof v);
    return static_cast<double>(v);
}

double FieldValue(const uint8_t* p, NetField type) {
    switch (type) {
    case NetField::U8: return Read<uint8_t>(p);
    case NetField::I8: return Read<int8_t>(p);
    case NetField::U16: return Read<uint16_t>(p);
    case NetField::I16: return Read<int16_t>(p);
    case NetField::U32: return Read<uint32_t>(p);
    case NetField::I32: return Read<int32_t>(p);
    case NetField::F32: return Read<float>(p);
    }
    return 0;
}
}  // namespace

bool NetRecordOk(NetSite site, int32_t number, const uint8_t* payload, size_t length, const NET_FIELD_RANGE* table,
                 int count) {
    for (int i = 0; i < count; ++i) {
        const NET_FIELD_RANGE& f = table[i];
        const int entries = f.repeat > 1 ? f.repeat : 1;
        for (int k = 0; k < entries; ++k) {
            const size_t at = f.offset + static_cast<size_t>(k) * f.stride;
            if (at + FieldSize(f.type) > length) break;
            const double value = FieldValue(payload + at, f.type);
            if (value >= f.lo && value <= f.hi) continue;
            char name[48];
            if (entries > 1)
                snprintf(name, sizeof name, "%s[%d]", f.name, k);
            else
                snprintf(name, sizeof name, "%s", f.name);
            return OutOfRange(site, number, name, value);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Sending

int QXS_fileBroadcast(int32_t itemType) {
    if (itemType < 0 || itemType >= kNetItemTypes) return 0;
    NET_ITEM& item = G_netItems[itemType];
    const uint32_t now = GetNowTicks();
    if (itemType == kNetItemAhrs) G_modules[MOD_AHRS].tick[0] = now;
    if (itemType == kNetItemAhrsCfg) BuildAhrsCfgBuf();
    if (itemType == kNetItemEvent) {
        G_netEvent.sentCode = G_netEvent.msg.code;
        G_netEvent.sentTick = now;
    }
    if ((itemType == kNetItemEngValues || NetFltPlanItem(itemType)) && g_txRefresh) g_txRefresh(itemType);

    NET_HEADER h{6, 3, 1, static_cast<uint8_t>(itemType), item.len, item.txSeq, 0};
    memcpy(g_packet, &h, sizeof h);
    ++item.txSeq;
    if (item.len > kNetMaxPayload) {
        if (++G_netStats.oversize <= 4) SysLog("WARNING: Packet %d Too Big !!!\n", static_cast<int>(itemType));
        return 0;
    }
    if (item.len > 0) {
        if (item.txData == nullptr)
            memset(g_packet + kNetHeaderSize, 0, item.len);
        else
            memcpy(g_packet + kNetHeaderSize, item.txData, item.len);
    }
    const size_t size = kNetHeaderSize + item.len;
    if (g_sendObserver) g_sendObserver(g_packet, static_cast<int32_t>(size));
    const bool sent = SendFromOwnAddress(item.sockSlot, g_packet, size);
    if (!sent) SysLog("QXS_fileBroadcast %d\n", static_cast<int>(itemType));
    if (RecordingPackets()) RecordPacket(g_packet, static_cast<int32_t>(size), now, item.sockSlot);
    return sent ? 1 : 0;
}

void ResetNetState() {
    memcpy(G_modules, G_moduleDefaults, sizeof G_modules);
    G_NetLinkOn = 0;
    G_netAddr = kNetAddrStart;
    G_netEvent = {};
    G_netStats = {};
    memset(G_netEngValues, 0, sizeof G_netEngValues);
    memset(G_netPlanBuf, 0, sizeof G_netPlanBuf);
    memset(G_netAhrsCfgBuf, 0, sizeof G_netAhrsCfgBuf);
    g_foreignLogged = 0;
    g_lengthLogged = 0;
    memset(g_rangeLoggedItem, 0, sizeof g_rangeLoggedItem);
    memset(g_rangeLoggedEvent, 0, sizeof g_rangeLoggedEvent);
    NetInitItems();
}
