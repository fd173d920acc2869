// The screen-event router.
#pragma once
#include <cstdint>

// The softkey menu position (0 the top level).
extern int32_t G_menuPath;
// Handles the pending key event and the knob detents, then clears them.
void HandleScreenEvent();
