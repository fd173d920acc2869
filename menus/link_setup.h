// The display link's ties to the subsystems: receive handlers, item records and
// the blocks built at send time. An item's block lands at the record registered
// here (each handler takes it into its G_netItems[].rxData); the handlers
// derive the rest (instrument values, the baro setting, validity counts).
#pragma once
#include <cstdint>

// The display-link handler of the system module (menus/link_events.cpp): the
// events between displays (item 9), the date and time (33) and the CO monitor
// record (23).
void NetRxSystem(const uint8_t* datagram, int32_t length);

// Run by InstallMenusHooks (the hook list, app/hook_list.h).
void InstallLinkHooks();
