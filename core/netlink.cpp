// The module records of the display link.
#include "core/netlink.h"

#include <cstring>

#include "core/files.h"

const MODULE_CFG G_moduleDefaults[MODULE_COUNT] = {
    // hwMode, netMode, netState, present, reserved, port, fpNetRecv, sockSlot, tick
    {INTERNAL, NET_OFF, 0, 0, 0, 50000, NetRxAir, kSlotLinkFirst + 0, {0, 0, 0, 0, 0}},
    {INTERNAL, NET_OFF, 0, 0, 0, 50001, NetRxAhrs, kSlotLinkFirst + 1, {131, 0, 0, 0, 0}},
    {OFFLINE, NET_OFF, 0, 0, 0, 50002, NetRxAoa, kSlotLinkFirst + 2, {262, 0, 0, 0, 0}},
    {INTERNAL, NET_OFF, 0, 0, 0, 50003, NetRxEngine, kSlotLinkFirst + 3, {393, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 0, 0, 50004, NetRxNavSrc, kSlotLinkFirst + 4, {524, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 0, 0, 50005, NetRxNavSrc, kSlotLinkFirst + 5, {655, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 0, 0, 50006, NetRxNavSrc, kSlotLinkFirst + 6, {786, 0, 0, 0, 0}},
    {INTERNAL, NET_RCV, 2, 0, 0, 50007, NetRxNavSrc, kSlotLinkFirst + 7, {917, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 1, 0, 50008, NetRxTraffic, kSlotLinkFirst + 8, {1048, 0, 0, 0, 0}},
    {INTERNAL, NET_OFF, 0, 0, 0, 50009, NetRxSystem, kSlotLinkFirst + 9, {1179, 0, 0, 0, 0}},
    {OFFLINE, NET_OFF, 2, 0, 0, 50010, NetRxWx, kSlotLinkFirst + 10, {1310, 0, 0, 0, 0}},
    {OFFLINE, NET_RCV, 2, 0, 0, 50011, NetRxVpx, kSlotLinkFirst + 11, {1441, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 0, 0, 50010, NetRxWx, kSlotAdsbLink, {1572, 0, 0, 0, 0}},
};

namespace {
// Until NetSetAddress runs: unit 175 taking its data from 176.
constexpr NET_ADDR kNetAddrStart = {175, 176, "", "", 0, 0};
}  // namespace

int32_t G_NetLinkOn = 0;
NET_ADDR G_netAddr = kNetAddrStart;
NET_EVENT G_netEvent = {};
NET_ENG_VALUE G_netEngValues[kNetEngValues] = {};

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

void ResetNetState() {
    memcpy(G_modules, G_moduleDefaults, sizeof G_modules);
    G_NetLinkOn = 0;
    G_netAddr = kNetAddrStart;
    G_netEvent = {};
    memset(G_netEngValues, 0, sizeof G_netEngValues);
}
