// The screen-event router.
#pragma once
#include <cstdint>

#include "records/menu.h"
#include "netevent/netevent.h"

// Handles the pending key event and the knob detents, then clears them.
void HandleScreenEvent();
