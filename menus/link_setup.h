// The display link's ties to the subsystems: receive handlers, item records and
// the blocks built at send time. The registration of an item's record is the
// one place that says where a received item lands: each handler copies the
// item into its G_netItems[].rxData.
#pragma once
#include <cstdint>

// The display-link handler of the system module (menus/link_events.cpp): the
// events between displays (item 9), the date and time (33) and the CO monitor
// record (23).
void NetRxSystem(const uint8_t* datagram, int32_t length);

// Run by InstallMenusHooks (the hook list, app/hook_list.h).
void InstallLinkHooks();
