// The fuel computer (totals, endurance, range figures, the fuel message to a
// navigator and the fuel box of the engine page) and percent horsepower (the
// HORSEPWR.QXD table, the computation and the HP box).
#pragma once
#include <cstdint>

#include "engine/engine.h"

// ---- fuel computer ----

// Range figures from the GPS part of the navigation source in use.
struct FUEL_RANGE {
    uint32_t tick;     // tick of the last update
    int32_t valid;     // 1 while the GPS data is valid; 0 once the record is 10 s old
    float groundSpeed; // knots
    float distance;    // to the active waypoint, nautical miles
    float speedToWpt;  // ground speed component towards the waypoint, knots
    char wptText[8];   // active waypoint identifier, or "---"
};
extern FUEL_RANGE G_fuelRange;

// The fill actions of the fuel menu: totals, log line, event to the other
// displays, forced settings save.
void FuelCompFillAll();
void FuelCompFillMains();
// Engine task step (every 50 ms): received totals, endurance, fuel message.
// UpdateFuelEndurance is declared with the engine task's steps.
void BuildFuelMessage();
// Draws the fuel box (per frame) from the totals and G_fuelRange.
// RefreshFuelComputer and DrawFuelComputerBox are declared with the page.
// A fuel total (tenths of a gallon) in the unit shown, whole units.
double FuelTotalShown(double tenths);

// The fuel totals (tenths of a gallon) a display may hold and hand to the
// others, for the tanks' capacity C (main plus auxiliary, 1,000 gal with no
// tank configured), within the settings fields' own range: used from -C/10
// to 10 C, remaining from -9 C to 1.1 C. A fill leaves used + remaining = C
// and the pulses, the FADEC and the knob keep that sum, so the knob may add
// up to a tenth more than the tanks hold, and the remaining total reaches
// -9 C when the used one reaches 10 C. The link refuses totals outside
// (NetFuelTotalsOk) and the knob's adjustment stops at them
// (FuelAdjustWithinBounds), so the displays of a pair agree.
struct FUEL_TOTALS_BOUNDS {
    double usedMin, usedMax;
    double remMin, remMax;
};
FUEL_TOTALS_BOUNDS FuelTotalsBounds();
// The part of an adjustment of a tenths, moved from the used total to the
// remaining one, that leaves both within FuelTotalsBounds: a itself, or the
// whole tenths up to the nearer bound; 0 when a total already lies at or
// beyond its bound in that direction.
double FuelAdjustWithinBounds(double used, double rem, double a);
// The fuel box state and the range record back to their start (tests).
void ResetFuelComputerState();

// ---- percent horsepower ----

constexpr int kHpMaxRows = 24;
struct HP_ROW {
    int32_t key;   // RPM, or altitude in feet
    int32_t value; // manifold pressure (tenths of inHg) or power correction (tenths of a HP)
};
// The table of HORSEPWR.QXD and the last computation.
struct HP_TABLE {
    int32_t enable;          // 0 off
    int32_t valid;           // 1 when the last computation had valid inputs
    int32_t hpTenths;        // 0..ratedTenths
    int32_t percentTenths;
    int32_t ratedTenths;     // RATED_HP x 10
    float percentFactor;     // 1000 / ratedTenths, 0 when ratedTenths is 0
    int32_t numRpm;
    HP_ROW rpmRows[kHpMaxRows];   // rpm, manifold pressure at 55 %
    HP_ROW map75Rows[kHpMaxRows]; // rpm, manifold pressure at 75 %
    CAL_SEGMENT rpmPieces[kHpMaxRows];
    int32_t numAlt;
    HP_ROW altRows[kHpMaxRows];   // altitude, power correction
    CAL_SEGMENT altPieces[kHpMaxRows];
};
extern HP_TABLE G_hp;
// cfg/HORSEPWR.QXD: write (with the on-screen result) and load (writing the
// built-in table when the file cannot be read).
bool WriteHorsepowerFile();
// ComputeHorsepower and LoadHorsepowerFile are declared with the engine steps.
void ResetHorsepowerState();
