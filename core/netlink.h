// Display link between the displays of one aircraft: the data modules and their
// roles, and the unit addressing. The module records are filled at boot from
// their defaults and re-derived from the SYSTEM configuration (syscfg.h).
#pragma once
#include <cstddef>
#include <cstdint>

enum ModuleId : int32_t {
    MOD_AIR = 0,
    MOD_AHRS = 1,
    MOD_AOA = 2,
    MOD_ENG = 3,
    MOD_NAVSRC1 = 4,
    MOD_NAVSRC2 = 5,
    MOD_NAVSRC3 = 6,
    MOD_MAP = 7,
    MOD_TRAFFIC = 8,
    MOD_SYSTEM = 9,
    MOD_WX = 10,
    MOD_VPX = 11,
    MOD_ADSB = 12,
    MODULE_COUNT = 13,
};

// hwMode
enum : int32_t { OFFLINE = 0, INTERNAL = 1, EXTERNAL = 2 };
// netMode
enum : int32_t { NET_OFF = 0, NET_TXD = 1, NET_RCV = 2 };

using NetRecvFn = void (*)(const uint8_t* datagram, int32_t length);

// One module's configuration and network record, held in memory only. Its
// receive handler is kept by the link (NetSetRxHandler), so that a module
// record put back to its boot values keeps the handler installed at start.
struct MODULE_CFG {
    int32_t hwMode;    // OFFLINE, INTERNAL, EXTERNAL
    int32_t netMode;   // NET_OFF, NET_TXD, NET_RCV
    int32_t netState;  // -1 off, 0 own inputs, 1 external device here, 2 from the link
    int32_t present;   // 1 once the installation is known
    int32_t reserved;
    int32_t port;      // UDP port of the module's socket
    int32_t sockSlot;  // FILE slot of the socket
    uint32_t tick[5];  // task stamps; the traffic module's fifth word is its source kind
};

extern MODULE_CFG G_modules[MODULE_COUNT];
// The module's hardware mode is not OFFLINE.
inline bool ModuleInstalled(int32_t module) { return G_modules[module].hwMode != OFFLINE; }
// The module records at boot, one row per module id.
extern const MODULE_CFG G_moduleDefaults[MODULE_COUNT];

// The module records at their boot values, the link off, the addresses and
// the event and engine records at their start (tests).
void ResetNetState();

// Switch of the whole link (SYSTEM key NET_ENABLE).
extern int32_t G_NetLinkOn;

struct NET_ADDR {
    int32_t ownUnit;   // this display, 175..179
    int32_t srcUnit;   // the display whose data this one takes
    char ownText[16];
    char srcText[16];
    uint32_t ownIp;    // network order
    uint32_t srcIp;
};
extern NET_ADDR G_netAddr;

// The 14-byte header of every link datagram (little-endian).
#pragma pack(push, 1)
struct NET_HEADER {
    uint8_t magic0;     // 6
    uint8_t magic1;     // 3
    uint8_t version;    // 1 (not checked on receipt)
    uint8_t type;       // item type 0..43
    uint16_t length;    // payload bytes
    uint32_t seq;       // per item type
    uint32_t reserved;  // 0 (not checked on receipt)
};
#pragma pack(pop)
static_assert(sizeof(NET_HEADER) == 14);
constexpr int kNetHeaderSize = 14;
constexpr int kNetMaxPayload = 1465;
constexpr int kNetItemTypes = 44;      // 0..43
constexpr int kNetItemCount = 45;      // and the tracker of the other display's attitude
constexpr int kNetRemoteAhrsItem = 44;
constexpr int kNavSourceBytes = 362;  // a navigation-source record (items 14..17)
constexpr int kUnitFirst = 175;        // unit numbers of the displays
constexpr int kUnitLast = 179;
constexpr int kUnitPrimary = 175;

// One entry of the item table.
struct NET_ITEM {
    uint16_t len;       // payload length
    uint16_t port;      // port of the carrying module (informational)
    int32_t sockSlot;   // FILE slot the item is sent on
    uint32_t txSeq;     // sequence number of the next datagram sent
    uint32_t rxSeq;     // sequence number of the last datagram received
    void* txData;       // payload source
    void* rxData;       // payload destination: each handler takes a received item there
    uint32_t rxSize;    // bytes the destination holds, at least len (0 without one)
};
extern NET_ITEM G_netItems[kNetItemCount];

// Blocks built at send time: the engine values (41 entries by instrument, 9..40
// sent), the flight-plan block of items 29..32, the attitude settings of item 7.
constexpr int kNetEngValues = 41;
constexpr int kNetEngFirst = 9;
constexpr int kNetEngLast = 40;
constexpr int kNetPlanBufSize = 492;
constexpr int kNetAhrsCfgSize = 132;
extern uint8_t G_netPlanBuf[kNetPlanBufSize];
extern uint8_t G_netAhrsCfgBuf[kNetAhrsCfgSize];

// Counters of the link (for the whole run).
struct NET_STATS {
    uint32_t foreign;       // datagrams from an address that is not a display
    uint32_t badLength;     // datagram or header length not the item's
    uint32_t badHeader;     // short, or not a link header, or an unknown item type
    uint32_t outOfRange;    // an index or count in a payload out of range
    uint32_t oversize;      // items too long to send
    uint32_t unlistedEvents;
    uint32_t xmStatus;      // item 27 handled
    uint32_t fisbStatus;    // item 28 handled
    uint32_t accepted;      // datagrams handed to a handler
};
extern NET_STATS G_netStats;

// Opens (or re-opens) the UDP socket of a module on its port and slot. 1/0.
int NetOpenModuleSocket(int32_t moduleId);
// Checks the unit number, takes this display's address from the platform,
// fills G_netAddr and the item table.
void NetSetAddress();
// Forces ownUnit into 175..179.
void NetCheckUnit();
// Fills the item table (restarts every sequence number).
void NetInitItems();
// The three checks of a received datagram (whole datagram, header included).
bool NetCheckHeader(const uint8_t* datagram);
bool NetIsNewer(const uint8_t* datagram, NET_ITEM* item);
bool NetFromSource(const NET_ITEM* item);
// Item type and payload of a datagram that passed the gate.
inline int32_t NetItemType(const uint8_t* datagram) { return datagram[3]; }
inline const uint8_t* NetPayload(const uint8_t* datagram) { return datagram + kNetHeaderSize; }
uint16_t NetPayloadLength(const uint8_t* datagram);
// IPv4 address (network order) of a unit on the link subnet; 0 outside 0..255.
uint32_t NetUnitAddress(int32_t unit);
// The unit (175..179) of a display address, or 0 when it is no display's.
int32_t NetUnitOf(uint32_t address);

// Records the item's payload source and destination and the size of the
// destination record (the display link's registration does this at start,
// menus/link_setup.cpp); kept through every NetInitItems. A record smaller
// than the item (for the FIS-B status, than the longest status) is refused
// with a log line and the item keeps no destination. The core's own blocks
// (items 3, 4, 6, 7, 9, 10 and 33: the engine-value block, the engine times
// and air-data word of the settings record, the attitude-settings block, the
// event message, the date and time) are fixed here and not registered; of
// item 7 the handler takes five words, by the sender, into the settings record
// or the other display's settings, and its block here is only the one sent.
// The flight plans (29..32) land in the plan registered for them, through the
// plan copy of the flight-plan model.
void NetSetItemData(int32_t itemType, void* txData, void* rxData, size_t rxSize);
// Takes a received item: copies its payload (len bytes, or length for an item
// that carries its own) to its destination. False, and nothing taken, for an
// item with no destination or a length its destination cannot hold.
bool NetTakeItem(const NET_ITEM& item, const uint8_t* payload, size_t length);
inline bool NetTakeItem(const NET_ITEM& item, const uint8_t* payload) { return NetTakeItem(item, payload, item.len); }
// Refresh of an item's payload before it is sent, for the blocks built from
// the subsystems' records (items 3 and 29..32); installed at start.
using NetTxRefreshFn = void (*)(int32_t itemType);
void NetSetTxRefresh(NetTxRefreshFn fn);
// The receive handler of a module, the one the module's socket hands its
// datagrams to (installed at start, as the handlers belong to the subsystems
// whose records they write; kept through every reset of the module records).
void NetSetRxHandler(int32_t moduleId, NetRecvFn fn);
// What the socket of a module hands its handler: the sender check and the
// length checks of the item, then the module's handler. Also the entry of the
// fuzz target and the tests. Returns 1 when the handler was called.
int NetReceive(int32_t moduleId, const uint8_t* datagram, int32_t length, uint32_t sender);

// The range checks of what a received datagram would write, made before the
// handler keeps anything of it. The site is where the value comes from: an
// item type (0..44) or an event code (0..63). A value out of range is counted
// in outOfRange and logged the first five times of its site.
//
// What is dropped: the whole datagram, for every item and event (a record is
// taken whole or not at all, so no record ever mixes two senders' values),
// with one exception: the engine values of item 3 are 32 instruments from
// independent sensors, and an instrument out of range keeps only its own
// entry, while the others follow the other display.
enum class NetSite : uint8_t { Item, Event };
// A value for the settings field at this byte offset of NVRAM_RECORD, against
// the settings field table (NVValueValid).
bool NetSettingOk(NetSite site, int32_t number, size_t offset, double value);
// The bytes of a block that would be stored at offset..offset + size - 1 of
// NVRAM_RECORD: every settings field lying wholly inside, against the table.
bool NetSettingsBlockOk(NetSite site, int32_t number, const uint8_t* block, size_t offset, size_t size);
// A value of a shared record against the range its owner gives, lo..hi.
bool NetValueOk(NetSite site, int32_t number, const char* name, double value, double lo, double hi);

// One field of a received record and the values it may hold (lo..hi, both
// taken; a float that is not a number never is). An array repeats the field
// `repeat` times, `stride` bytes apart. Each record that an item carries has
// one table of these, kept with the handler that writes the record.
enum class NetField : uint8_t { U8, I8, U16, I16, U32, I32, F32 };
struct NET_FIELD_RANGE {
    const char* name;
    uint16_t offset;  // of the (first) field in the payload
    NetField type;
    double lo, hi;
    uint16_t repeat = 1;
    uint16_t stride = 0;
};
// Every field of the table that lies wholly inside the payload's length,
// against its range: false at the first one out of range (counted, logged
// as "name" or "name[entry]").
bool NetRecordOk(NetSite site, int32_t number, const uint8_t* payload, size_t length, const NET_FIELD_RANGE* table,
                 int count);
template <size_t N>
bool NetRecordOk(NetSite site, int32_t number, const uint8_t* payload, size_t length,
                 const NET_FIELD_RANGE (&table)[N]) {
    return NetRecordOk(site, number, payload, length, table, static_cast<int>(N));
}

// Called with every datagram QXS_fileBroadcast builds (sent or not), before it
// is sent; for the tests and the link monitor. Null: none.
using NetSendObserverFn = void (*)(const uint8_t* datagram, int32_t length);
void NetSetSendObserver(NetSendObserverFn fn);

// Broadcasts link item itemType (0..43) on its module's socket, from this
// display's own address. 1 when sent.
int QXS_fileBroadcast(int32_t itemType);

// The link items by type (the item table of core/netlink.cpp gives each one's
// length and module): the air data, the attitude, the engine values and
// times, the air-data and attitude settings, the angle of attack, the events,
// the navigation-source records 0..2 (14..16) and the map's route (17), the
// TIS traffic, the CO monitor record, the VP-X frames, the ADS-B and TCAS
// traffic, the two weather servers' status, the flight plans 0..3 (29..32),
// the date and time, the traffic call signs; item 10, an older date and time
// that no display sends and no handler takes.
constexpr int32_t kNetItemAirData = 1, kNetItemAhrs = 2, kNetItemEngValues = 3, kNetItemEngTimes = 4,
                  kNetItemAirCfg = 6, kNetItemAhrsCfg = 7, kNetItemAoa = 8;
constexpr int32_t kNetItemEvent = 9, kNetItemOldDateTime = 10;
constexpr int32_t kNetItemNavSrc0 = 14, kNetItemMapRoute = 17, kNetItemTis = 19, kNetItemBio = 23,
                  kNetItemVpx = 24, kNetItemAdsb = 25, kNetItemTcas = 26, kNetItemXmStatus = 27,
                  kNetItemFisbStatus = 28, kNetItemFltPlan0 = 29, kNetItemFltPlanLast = 32, kNetItemDateTime = 33,
                  kNetItemCallsigns = 43;
// The flight-plan items 29..32, built into one block just before each is sent.
constexpr bool NetFltPlanItem(int32_t type) { return type >= kNetItemFltPlan0 && type <= kNetItemFltPlanLast; }

// Event codes of the event message; arguments as each sender fills them. The
// codes not listed are not sent and are ignored on receipt.
enum NetEventCode : int32_t {
    NET_EV_ALERT_ACK = 1,          // arg 0: the acknowledged alert
    NET_EV_BARO = 2,               // arg 0: baro, thousandths of inHg
    NET_EV_FUEL_TOTALS = 4,        // arg 0: used, arg 1: remaining
    NET_EV_COURSE = 7,             // arg 0: course, arg 1: CDI source, arg 2: 1 GPS, 2 NAV
    NET_EV_HDG_BUG = 9,
    NET_EV_ALT_BUG = 10,
    NET_EV_OLD_TIME_ZONE = 11,     // known to NetSendEvent, sent by no one
    NET_EV_SPD_BUG = 12,
    NET_EV_STARTUP_ACCEPTED = 13,  // the start-up screen left; synchronise
    NET_EV_GMETER = 14,            // arg 0: minimum, arg 1: maximum
    NET_EV_EGT_PEAK = 15,          // arg 0: peak detection on
    NET_EV_CLEAR_ROUTE = 16,
    NET_EV_NAV_SOURCES = 17,       // arg 0: CDI source, arg 1: bearing source, apply
    NET_EV_MAP_SOURCE = 18,        // arg 0: map GPS, arg 1: map source, apply
    NET_EV_DIM = 21,               // arg 0: dim level in percent
    NET_EV_VS_BUG = 22,
    NET_EV_MINIMUMS = 23,
    NET_EV_AP_SPEED_LIMITS = 24,   // arg 0: minimum, arg 1: maximum
    NET_EV_AP_LAT_GAINS = 26,      // arg 0..3: P, I, D gain, integrator range
    NET_EV_AP_ALT_GAINS = 27,
    NET_EV_AP_VS_GAINS = 28,
    NET_EV_AP_APPROACH_GAINS = 29,
    NET_EV_AP_PITCH_GAINS = 30,
    NET_EV_INST_VALUE = 33,        // arg 0: instrument, 1: value, 2: second value, 3: valid
    NET_EV_FPL_WAYPOINT = 34,
    NET_EV_FPL_AP = 35,            // arg 0: plan, arg 1: 1 follow, 2 hold
    NET_EV_TIME_ZONE = 36,         // arg 0: hours
    NET_EV_AP_MODES = 37,          // arg 0: lateral, arg 1: vertical mode, apply
    NET_EV_AP_ENGAGE = 38,
    NET_EV_AP_TRIM = 39,
    NET_EV_AP_LINK = 62,           // arg 0: present, 1: engaged, 2: trim, 3: link alive
};

#pragma pack(push, 1)
// The 64-byte event message, payload of item kNetItemEvent.
struct NET_EVENT_MSG {
    int32_t code;
    int32_t arg[14];
    int32_t apply;  // 1 apply, 0 request to the primary display (sources and AP modes)
};
// One engine value of item 3.
struct NET_ENG_VALUE {
    int32_t value;
    int32_t auxValue;
    int8_t valid;
};
#pragma pack(pop)
static_assert(sizeof(NET_EVENT_MSG) == 64);
static_assert(sizeof(NET_ENG_VALUE) == 9);
struct NET_EVENT {
    int32_t sentCode;   // code of the last event this display sent
    uint32_t sentTick;  // when
    NET_EVENT_MSG msg;
};
extern NET_EVENT G_netEvent;
extern NET_ENG_VALUE G_netEngValues[kNetEngValues];
