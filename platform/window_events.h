// Key events of the display's window on a PC: each main-loop pass takes the
// window's pending events and forwards key presses and releases to the
// simulated I/O processor (PlatformIopSimForwardKey). Nothing happens on the
// board or headless.
#pragma once

// Handles the events that are pending; never waits.
void PlatformPumpWindowEvents();
