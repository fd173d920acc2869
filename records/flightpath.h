// The flight-path marker: written by CalcFlightPathMarker (instruments/fpm.cpp)
// from the flight-data snapshot; read by the marker's placement, and by the
// substitute attitude of the GPS-instruments mode (attitude/substitutes.cpp).
#pragma once
#include <cstdint>

#include "core/numeric.h"

// The flight-path-marker record (cleared at boot): the drift and the
// flight-path angle from the flight-data snapshot every 50 ms, and the marker
// offset in the attitude window (the window adds 12 px per degree of pitch to
// offsetY each frame).
struct FPM_STATE {
    float drift;        // track minus heading, degrees, -30..30
    float trackFilt;    // filtered track, degrees 0..360 (the heading without a GPS)
    float headingFilt;  // filtered heading, degrees 0..360
    float fpa;          // flight-path angle, degrees, climbing positive, -30..30
    float gsFpm;        // ground speed, feet per minute
    float vsUsed;       // vertical speed used, ft/min (0 inside +-50)
    int32_t color;      // 5 green, 2 red when clamped
    float offsetX;      // pixels: 12 x drift
    float offsetY;      // pixels, y down: -18 x fpa (+ 12 x pitch during a frame)
    SIGNED_LOW_PASS trackLp;
    SIGNED_LOW_PASS headingLp;
};
extern FPM_STATE G_fpm;
