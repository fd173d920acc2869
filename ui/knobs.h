// The rotary knobs: one KNOB record per knob, the 31 knob functions, the masks
// of the functions a knob may take, the choice of a knob's function, and the
// limits of the value setters. The I/O processor link adds the
// detents it receives; the screen-event router applies and clears them.
// Main loop only.
#pragma once
#include <cstdint>

struct KNOB {
    int32_t knobNum;        // 0 or 1
    int32_t present;        // 1 when the knob exists
    int32_t listOpen;       // 1 while the function list is open
    int32_t quickSelect;    // function stepping cycles G_knobQuickCycle
    uint32_t listTick;      // when the list was opened or last stepped
    int32_t listShown;      // 1 while the list is drawn
    int32_t function;       // current function 0..31 (0 none)
    int32_t savedFunction;  // function restored when the masks are recomputed
    int32_t detents;        // signed detents not yet handled (a frame's fast turn counted three times)
    uint32_t lastTurnTick;  // when the knob was last turned
    uint32_t allowedMask;   // bit f: function f allowed
};

extern KNOB G_knobRight;  // knob 0, the main knob
extern KNOB G_knobLeft;   // knob 1, two-knob panels only
// Both knobs at their start (only the main knob present, no function), the
// select mode off (tests).
void ResetKnobState();

// Knob functions.
enum : int32_t {
    KNOB_NONE = 0,
    KNOB_DIM = 1,
    KNOB_BARO = 2,
    KNOB_CRS = 3,
    KNOB_HDG = 4,
    KNOB_ALT = 5,
    KNOB_MINS = 6,
    KNOB_SPD = 7,
    KNOB_VSPD = 8,
    KNOB_ZOOM = 9,
    KNOB_FASTF = 10,
    KNOB_FUEL = 11,
    KNOB_TIMER = 12,
    KNOB_CLOCK = 13,
    KNOB_WINDS = 14,
    KNOB_PADJ = 15,
    KNOB_HADJ = 16,
    KNOB_RADJ = 17,
    KNOB_NRST = 18,
    KNOB_DIRECT = 19,
    KNOB_INFO = 20,
    KNOB_MIN = 21,
    KNOB_MAX = 22,
    KNOB_ROLL_ALT = 23,
    KNOB_LOC_GS = 24,
    KNOB_UNUSED = 25,
    KNOB_FDGAIN = 26,
    KNOB_PAN_VER = 27,
    KNOB_PAN_LAT = 28,
    KNOB_PAGELST = 29,
    KNOB_KNOBLST = 30,
    KNOB_VPX = 31,
    KNOB_FUNC_COUNT = 32,
};

// The functions a quick-select knob cycles: BARO, MINS, HDG, ALT.
constexpr int32_t G_knobQuickCycle[4] = {KNOB_BARO, KNOB_MINS, KNOB_HDG, KNOB_ALT};

// 1: a knob's function is chosen by turning while its list is open ("TURN SEL"),
// 0: by pushing ("PUSH SEL"). Restored from the settings record.
extern int32_t G_knobSelectMode;

// Start-up: both knobs from the stored functions and the panel model.
void InitKnobs();
// Recomputes the allowed functions of both knobs from the installed equipment
// and the state of the system; both knobs return to their saved functions.
void UpdateKnobMasks();
// Sets a knob's function (and allows it until the next UpdateKnobMasks).
// Functions 2..9 chosen at the top or the map menu level are stored.
void SetKnobFunction(KNOB* knob, int32_t function);
// Steps knob 0 or 1 to its next allowed function (direction -1 or less steps
// back); returns the new function.
int32_t NextKnobFunction(int32_t knobNum, int32_t direction);
// A knob push that no menu claims.
void KnobPushSelect(int32_t knobNum);
// The knob record of knob 0 or 1 (none for another number).
KNOB* KnobByNum(int32_t knobNum);

// Limits of the value setters (autopilot/setters.h).
constexpr int32_t kDimMin = 0, kDimMax = 1000;
constexpr int32_t kBaroMin = 27500, kBaroMax = 31500;  // thousandths of inHg
constexpr int32_t kBugAltMin = -1000, kBugAltMax = 25000;  // altitude bug and minimums, feet
constexpr int32_t kVsBugMin = 120, kVsBugMax = 1500;  // ft/min
