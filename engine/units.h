// Conversion of instrument values between the stored units (knots, feet,
// degrees F, US gallons, inHg, psi) and the units each instrument is set to show.
#pragma once
#include <cstdint>

int32_t ToDisplayUnits(int inst, int32_t value);
float FromDisplayUnits(int inst, int32_t value);
