// What a knob does when it is turned, pushed or held pushed, and what the
// arrow keys of two-knob panels do, for each knob function. The screen-event
// router calls these: on the flight pages directly, on the CHECK screens for
// the events the sub-page's key handler leaves (the checklists, the flight-plan
// page, the VP-X page answer "not handled" for those). Main loop only.
#pragma once
#include <cstdint>

// Applies knob 0's or knob 1's detent count by its function; the count is 0 afterwards.
void KnobRotate(int32_t knobNum);
// A short push (key event 6 for knob 0, 7 for knob 1).
void KnobPush(int32_t knobNum);
// A push held longer than 1 s (key events 22 and 23): syncs the bug to the present value.
void KnobPushAction(int32_t knobNum);
// The arrow keys and their diagonals (key events 8..15), acting on knob 0's function.
void AuxKeyAction(int32_t keyEvent);
