// The wind: written by CalcWind (instruments/wind.cpp) in the navigation-source
// task; read by the wind arrow and box and the flight-data snapshot.
#pragma once
#include <cstdint>

#include "core/numeric.h"

// The wind found from true airspeed and heading against the GPS ground speed
// and track.
struct WIND_STATE {
    int32_t valid;
    int32_t speed;      // tenths of a knot
    int32_t direction;  // tenths of a degree, where the wind comes from
    int32_t spare;
    int32_t crosswind;  // tenths of a knot, not negative
    uint32_t validTick;  // the last pass with valid inputs
    uint32_t solveTick;  // the last filter update
    MEAN_FILTER trackFilter;    // track, tenths of a degree, 3 samples
    MEAN_FILTER headingFilter;  // heading, tenths of a degree, 3 samples
};
extern WIND_STATE G_wind;
