// The autopilot's guidance: lateral and vertical mode logic and commands, the
// standard-rate bank table and the annunciator strip.
#pragma once
#include <cstdint>

#include "instruments/autopilot/autopilot.h"

// Bank of a standard-rate turn (3 degrees a second) in tenths of a degree,
// indexed by true airspeed in whole knots 0..250.
constexpr int kStdRateBankSize = 251;
extern const uint16_t G_stdRateBank[kStdRateBankSize];

// The mode name of a state or request for the log ("?" outside 0..7).
const char* ApModeName(int32_t mode);
// The step timers, the lost-path counter and the simulated GPS altitude as at load.
void ResetApVerticalSteps();
void ResetApLateralSteps();

// The annunciator's text and palette colour of one mode box.
struct AP_ANNUNCIATION {
    const char* text;
    int32_t colour;
};
AP_ANNUNCIATION ApLateralAnnunciation();
AP_ANNUNCIATION ApVerticalAnnunciation();
// The "AP" box's centre and corner colours by the autopilot link.
struct AP_LINK_COLOURS {
    int32_t centre, corner;
};
AP_LINK_COLOURS ApLinkColours();
// A static backing behind the two mode boxes in G_drawList2 (no screen uses
// it); the handles of its two colours (vertical 0 lateral, 1 vertical).
void BuildApAnnunciatorBacking();
int ApBackingColorHandle(int vertical);
