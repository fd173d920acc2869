// What the rest of the program uses of the flight instruments.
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
// No wind, and the next valid pass fills the filters afresh.
void ResetWindState();
// Recomputes the flight-path marker from the flight-data snapshot.
void CalcFlightPathMarker();
// The simulated GPS altitude of the GPS-instruments mode, feet.
float GetSimGpsAltitude();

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

// The air-data insets, the source box and the heading box of the map pages:
// static parts (placed in the map region) and per-frame parts.
struct GRL2_RECT;
// The altitude bug's outline, seven {x, y} points (the flight-plan page draws it small).
extern const float G_altBugShape[14];
void BuildAltTape();
void BuildVsiTape();
void BuildSpeedTape();
void BuildAoaGauge();
void BuildGMeter();
void BuildSlipIndicator();
void DrawAltTape();
void DrawVsiTape();
void DrawSpeedTape();
void DrawAoaGauge();
void DrawGMeter();
void DrawSlipBall();
void DrawSourceBox();
void DrawMapHeadingBox(const GRL2_RECT* clip);
