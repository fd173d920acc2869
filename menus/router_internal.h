// Shared by the screen-event router and its menu branches (settings and
// autopilot, configuration overlays, map); not used elsewhere.
#pragma once
#include <cstdint>

#include "menus/router.h"

namespace router {

using ::PrimaryApply;
using ::SendEvent;
// Knob 0 := function (0 none).
void Knob0(int32_t function);
// Saves the settings record now.
void SaveNow();
// The map database is usable and the map is ready.
bool MapUsable();
// Opens the CHECK screen over the current flight page (key 5 at paths 0 and 6).
void OpenCheckScreen();
// Leaves an overlay or the alignment page: the saved page at path 0, masks, rebuild.
void BackToSavedPage();
// RETURN from a first-level menu to the top level: path 0, masks, the clock
// mode kept, save now.
void UpToTopLevel();
// Leaves the map's chart page (path 633) as its RETURN does: back to the map.
void LeaveChart();
// The timer menu (path 2) with the timer box shown; counting down, knob 0 := TIMER.
void OpenTimer();
// The OAT unit switched between C and F; save now.
void ToggleOatUnits();

// The flight director and highway in the sky, bits 0 and 2 of displayOpts taken
// as the number bit 0 + 2 x bit 2, step on by one modulo 4 (off, FD, HITS, both).
void AdvanceFdHits();

// The PAGE CONFIG overlay over the current flight page (1..9): overlay 31
// from page 1, 32 from page 4, 33 from pages 7 and 8, 30 from the others;
// path 4225; knob 0 := PAGELST; rebuild.
void OpenPageConfig();
// The softkeys (1..5) of the PAGE CONFIG (path 4225) and KNOB CONFIG (42254)
// overlays.
void PageConfigKey(int32_t key);
void KnobConfigKey(int32_t key);

}  // namespace router
