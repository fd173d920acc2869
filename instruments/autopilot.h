// What the rest of the program uses of the autopilot.
#pragma once

// Writes the autopilot defaults (modes, speed limits, gains) into the settings record.
void ApSetDefaults();
