// The screen-event router.
#pragma once
#include <cstdint>

// The softkey menu position (0 the top level).
extern int32_t G_menuPath;
// Handles the pending key event and the knob detents, then clears them.
void HandleScreenEvent();

// A display-link event (NET_EV_...): G_netEvent cleared, code, arguments and
// the apply word set, broadcast as link item kNetItemEvent. The router, the
// menus and the autopilot send their events through it.
void SendEvent(int32_t code, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t apply = 0);
// The apply word of source and mode changes: 1 on the primary display (unit 175).
int32_t PrimaryApply();
