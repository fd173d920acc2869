// The stored options of the settings record applied to the run-time state of
// the subsystems once at start.
#pragma once

// Copies the stored options into their run-time globals and repairs them.
void ReadNVClock();
