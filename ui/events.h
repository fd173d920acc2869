// The display-link events the pages and the menus send: a bug, a source or a
// mode changed here, for the other displays to follow. Main loop only.
#pragma once
#include <cstdint>

// A display-link event (NET_EV_...): G_netEvent cleared, code, arguments and
// the apply word set, broadcast as link item kNetItemEvent. The router, the
// menus and the autopilot send their events through it.
void SendEvent(int32_t code, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t apply = 0);
// The apply word of source and mode changes: 1 on the primary display (unit 175).
int32_t PrimaryApply();
