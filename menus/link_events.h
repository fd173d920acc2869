// The display-link events composed from the records. Main loop only.
#pragma once
#include <cstdint>

#include "core/netlink.h"

// Sends event code with its arguments from the current state; flag is the
// apply word of NET_EV_NAV_SOURCES, NET_EV_MAP_SOURCE and NET_EV_AP_MODES.
void NetSendEvent(NetEventCode code, int32_t flag);
// The pages below the menus send it through G_uiHooks.netSendEvent (ui/toolkit_hooks.h).
