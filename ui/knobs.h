// The rotary knobs: one KNOB record per knob. The I/O processor link adds the
// detents it receives; the screen-event router applies and clears them.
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
    int32_t detents;        // signed detents not yet handled
    uint32_t lastTurnTick;  // when the knob was last turned
    uint32_t allowedMask;   // bit f: function f allowed
};

extern KNOB G_knobRight;  // knob 0, the main knob
extern KNOB G_knobLeft;   // knob 1, two-knob panels only

// 1: a knob's function is chosen by turning while its list is open ("TURN SEL"),
// 0: by pushing ("PUSH SEL"). Restored from the settings record.
extern int32_t G_knobSelectMode;

void InitKnobs();
// Recomputes the allowed functions of both knobs.
void UpdateKnobMasks();
