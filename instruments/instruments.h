// What the rest of the program uses of the flight instruments.
#pragma once
#include <cstdint>

#include "records/angles.h"
#include "records/flightpath.h"
#include "records/wind.h"

// No wind, and the next valid pass fills the filters afresh.
void ResetWindState();
// Recomputes the flight-path marker from the flight-data snapshot.
void CalcFlightPathMarker();

// Sets the heading-bug-on bit of the G_Nav flags (boot).
void SetHdgBugOn();
// Wind from true airspeed and heading against the GPS ground speed and track.
void CalcWind();
// Per-frame drawing of the round-gauge screen and of the tape flight display.
void DrawRoundGauges();
void DrawTapePfd();
// Builds the static instruments of the EFIS region for its rectangle and variant.
void BuildEfisRegion();
// Puts it in the EFIS region's slot of G_regionBuilders.
void InstallEfisRegion();
// The instruments' part of the hooks below them: the EFIS region's builder.
void InstallInstrumentsHooks();
// The autopilot (its record, steps, control head and link), the flight-path
// marker, the wind and the EFIS handles as at load (tests).
void ResetInstrumentState();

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
int DrawMapHeadingBox(const GRL2_RECT* clip);
