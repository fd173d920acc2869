// What the rest of the program uses of the flight instruments.
#pragma once
#include <cstdint>

// The flight-path-marker record (cleared at boot).
struct FPM_STATE {
    int32_t valid;
    float x, y;
};
extern FPM_STATE G_fpm;

// Sets the heading-bug-on bit of the G_Nav flags (boot).
void SetHdgBugOn();
// Wind from true airspeed and heading against the GPS ground speed and track.
void CalcWind();
// CDI full scale in hundredths of a nautical mile: 1 gives 100, 2 gives 30, other 200.
int32_t GetCdiFullScale(int32_t phase);
// Per-frame drawing of the round-gauge screen and of the tape flight display.
void DrawRoundGauges();
void DrawTapePfd();
// Builds the static instruments of the EFIS region for its rectangle and variant.
void BuildEfisRegion();
// a - b for two directions in tenths of a degree, folded into -1800..1799
// (AngleDiffTenths(1800, 0) is -1800). Any int32 is taken.
int32_t AngleDiffTenths(int32_t a, int32_t b);
