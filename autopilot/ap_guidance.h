// The autopilot's guidance: lateral and vertical mode logic and commands, the
// standard-rate bank table and the colours of the guidance.
#pragma once
#include <cstdint>

#include "autopilot/ap_control.h"

// Bank of a standard-rate turn (3 degrees a second) in tenths of a degree,
// indexed by true airspeed in whole knots 0..250.
constexpr int kStdRateBankSize = 251;
extern const uint16_t G_stdRateBank[kStdRateBankSize];

// The mode name of a state or request for the log ("?" outside 0..7).
const char* ApModeName(int32_t mode);
// The step timers, the lost-path counter and the simulated GPS altitude as at load.
void ResetApVerticalSteps();
void ResetApLateralSteps();

// The palette colours of the lateral and vertical guidance (the flight
// director's bars): the vertical one given the lateral one.
int32_t ApLateralColor();
int32_t ApVerticalColor(int32_t lateralColor);
