// Display link between the displays of one aircraft: the data modules and their
// roles, and the unit addressing. The module records are filled at boot from
// their defaults and re-derived from the SYSTEM configuration (syscfg.h).
#pragma once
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

// One module's configuration and network record. Held in memory only (it
// carries the receive handler), so it is a plain struct.
struct MODULE_CFG {
    int32_t hwMode;    // OFFLINE, INTERNAL, EXTERNAL
    int32_t netMode;   // NET_OFF, NET_TXD, NET_RCV
    int32_t netState;  // -1 off, 0 own inputs, 1 external device here, 2 from the link
    int32_t present;   // 1 once the installation is known
    int32_t reserved;
    int32_t port;      // UDP port of the module's socket
    NetRecvFn fpNetRecv;
    int32_t sockSlot;  // FILE slot of the socket
    uint32_t tick[5];  // task stamps; the traffic module's fifth word is its source kind
};

extern MODULE_CFG G_modules[MODULE_COUNT];
// The module records at boot, one row per module id.
extern const MODULE_CFG G_moduleDefaults[MODULE_COUNT];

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

// Opens (or re-opens) the UDP socket of a module on its port and slot. 1/0.
int NetOpenModuleSocket(int32_t moduleId);
// Checks the unit number, brings the interface address in line, fills G_netAddr
// and the item table.
void NetSetAddress();
// Fills the item table (restarts every sequence number).
void NetInitItems();

// Receive handlers of the modules' sockets.
void NetRxAir(const uint8_t* datagram, int32_t length);
void NetRxAhrs(const uint8_t* datagram, int32_t length);
void NetRxAoa(const uint8_t* datagram, int32_t length);
void NetRxEngine(const uint8_t* datagram, int32_t length);
void NetRxNavSrc(const uint8_t* datagram, int32_t length);
void NetRxTraffic(const uint8_t* datagram, int32_t length);
void NetRxSystem(const uint8_t* datagram, int32_t length);
void NetRxWx(const uint8_t* datagram, int32_t length);
void NetRxVpx(const uint8_t* datagram, int32_t length);

// Broadcasts link item itemType (0..43) on its module's socket. 1 when sent.
int QXS_fileBroadcast(int32_t itemType);

#pragma pack(push, 1)
// The 64-byte event message, payload of item 9.
struct NET_EVENT_MSG {
    int32_t code;
    int32_t arg[14];
    int32_t apply;  // codes 17, 18, 37: 1 apply, 0 request to the primary display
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
constexpr int kNetEngValues = 48;
extern NET_ENG_VALUE G_netEngValues[kNetEngValues];
// Sends event code with its arguments from the current state; flag is the
// apply word of codes 17, 18 and 37.
void NetSendEvent(int32_t code, int32_t flag);
