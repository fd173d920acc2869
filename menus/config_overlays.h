// The PAGE CONFIG (pages 30-33) and KNOB CONFIG (34-37) overlays over the
// bottom strip. Main loop only.
#pragma once
#include <cstdint>

// The configuration overlays: the selected row, and which knob KNOB CONFIG
// shows (0 the main knob, 1 the second).
extern int32_t G_configCursor;
extern int32_t G_knobConfigSel;
// Word 0: the one-time layout log of KNOB CONFIG is due; word 1: cleared by the
// first PAGE CONFIG drawing. Both 1 at start.
extern int32_t G_configLogOnce[2];
// Cursor and knob choice at 0, both one-time words at 1 (tests).
void ResetConfigPageState();
// Per-frame drawing of the PAGE CONFIG (30-33) and KNOB CONFIG (34-37) overlays.
void DrawPageConfigPage();
void DrawKnobConfigPage();
