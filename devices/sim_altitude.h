// The simulated GPS altitude of the simulation and GPS-instruments modes.
#pragma once

// Feet: the altitude bug at the first call (also into the flight-data
// snapshot), then moved by the autopilot's vertical-speed command.
float GetSimGpsAltitude();
// Not started: the next call starts at the altitude bug (with the
// autopilot's vertical step timers).
void ResetSimGpsAltitude();
