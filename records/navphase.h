// The flight phase of a distance to the waypoint and the course deviation's
// full scale of each phase, shared by the navigation parsers, the map
// navigation and the instruments.
#pragma once
#include <cstdint>

// CDI full scale in hundredths of a nautical mile by flight phase (0 en route,
// 1 terminal, 2 approach): 200, 100, 30.
int32_t GetCdiFullScale(int32_t phase);
// Flight phase of a distance to the waypoint in tenths of a nautical mile.
int32_t GetFlightPhase(int32_t distTenths);
