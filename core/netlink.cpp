// The module records of the display link.
#include "core/netlink.h"

#include <cstring>

const MODULE_CFG G_moduleDefaults[MODULE_COUNT] = {
    // hwMode, netMode, netState, present, reserved, port, fpNetRecv, sockSlot, tick
    {INTERNAL, NET_OFF, 0, 0, 0, 50000, NetRxAir, 28, {0, 0, 0, 0, 0}},
    {INTERNAL, NET_OFF, 0, 0, 0, 50001, NetRxAhrs, 29, {131, 0, 0, 0, 0}},
    {OFFLINE, NET_OFF, 0, 0, 0, 50002, NetRxAoa, 30, {262, 0, 0, 0, 0}},
    {INTERNAL, NET_OFF, 0, 0, 0, 50003, NetRxEngine, 31, {393, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 0, 0, 50004, NetRxNavSrc, 32, {524, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 0, 0, 50005, NetRxNavSrc, 33, {655, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 0, 0, 50006, NetRxNavSrc, 34, {786, 0, 0, 0, 0}},
    {INTERNAL, NET_RCV, 2, 0, 0, 50007, NetRxNavSrc, 35, {917, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 1, 0, 50008, NetRxTraffic, 36, {1048, 0, 0, 0, 0}},
    {INTERNAL, NET_OFF, 0, 0, 0, 50009, NetRxSystem, 37, {1179, 0, 0, 0, 0}},
    {OFFLINE, NET_OFF, 2, 0, 0, 50010, NetRxWx, 38, {1310, 0, 0, 0, 0}},
    {OFFLINE, NET_RCV, 2, 0, 0, 50011, NetRxVpx, 39, {1441, 0, 0, 0, 0}},
    {EXTERNAL, NET_RCV, 2, 0, 0, 50010, NetRxWx, 83, {1572, 0, 0, 0, 0}},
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
