// Flight-plan editing (map/fltplan_edit.cpp): the cursor over the rows of the
// flight-plan page, the value changes of a waypoint's constraint, the
// structural edits of the internal plan (INTFP) and its hand-over to the map
// navigation, the edits sent to the display that builds a plan, and the
// autopilot coupling. The plans themselves are mapdata/flight_plans.h.
#pragma once
#include <cstdint>

#include "records/fltplan_records.h"

// Cursor moves over the fields of the rows (0 identifier, 1 runway, 2 path
// angle, 3 cross-before, 4 kind, 5 altitude); rows is the number of rows shown
// (5 or 7), which the list scrolls to keep the selected row in.
void FltPlanCursorNext(FLT_PLAN* plan, int32_t rows);
void FltPlanCursorPrev(FLT_PLAN* plan);
void FltPlanRowUp(FLT_PLAN* plan);
void FltPlanRowDown(FLT_PLAN* plan, int32_t rows);
// Waypoint n becomes the active ("to") waypoint; an n outside the plan
// changes nothing.
void FltPlanSetActiveWp(FLT_PLAN* plan, int32_t n);
// A zeroed waypoint at n (0..count), the rest renumbered; returns n, 14 for
// an n above 14, -1 when refused (a full plan, or n beyond count).
int32_t FltPlanInsertWp(FLT_PLAN* plan, int32_t n);
// Removes waypoint n (0..count-1); returns n, 14 for an n above 14, -1 when
// there is no such waypoint.
int32_t FltPlanDeleteWp(FLT_PLAN* plan, int32_t n);
// The 226-byte route block of a navigation source from the plan, from the
// waypoint before the active one on.
void FltPlanToRoute(const FLT_PLAN* plan, uint8_t* block);
// The internal route becomes the map's navigation and source.
void FltPlanActivateIntfp();
// The knob turned d detents on the selected field of plan (the shown one,
// G_Nav.fltPlan.activePlan) while editing; field 0 is the page's.
void FltPlanEditValue(FLT_PLAN* plan, int32_t d);
// The selected field back to its default (knob push held while editing).
void FltPlanResetField(FLT_PLAN* plan);
// The page's actions on the shown plan: copy a navigator's plan to INTFP;
// fly the selected leg; direct to the selected waypoint; remove it; start an
// insert after it in the edit copy (0 when refused); save the dialled
// identifier of the edit copy into INTFP.
void FltPlanCopyToIntfp();
void FltPlanFlyLeg();
int FltPlanDirectTo();
void FltPlanRemove();
int FltPlanStartInsert(int32_t rows);
void FltPlanSaveEntry();
// The edit copy of INTFP with the selected waypoint's identifier cleared to
// "K" (a knob turn on the identifier field).
void FltPlanStartIdentEntry(int32_t rows);

// ---- the autopilot coupling ----

// Follow the plan (VFPL, HNAV) or hold the present heading and altitude.
void FltPlanSetApFollow(int32_t plan);
void FltPlanSetApHold(int32_t plan);
// The YES actions of the follow and hold prompts are map/map_page.h's.
