// The flight-plan page of the CHECK screen: the rows of the shown plan with
// their leg data and constraints, and the keys that edit the plan, open the
// charts of its airports and couple the autopilot. Its states are menu paths:
// 53 view, 535 edit, 5354 identifier entry, 633 chart.
#pragma once
#include <cstdint>

struct FLT_PLAN;

// Display-list handles of one row (in G_drawList2) and its translation.
struct FLT_PLAN_ROW {
    int32_t translate;
    int32_t outline, arrow, steep;
    int32_t cells[5];
    int32_t fill[6], edge[6];  // boxes by field: identifier, runway, angle, cross, kind, altitude
};
constexpr int kFltPlanRows = 7;
extern FLT_PLAN_ROW G_fltPlanRows[kFltPlanRows];

// Builds the page's static frame into G_drawList2 (once per screen layout);
// returns the handle of its jump group, which the CHECK screen shows or hides.
int32_t FltPlanPageBuild();
// Handles the event (0: none) and draws the page for this frame; an event the
// page leaves to the knob actions is neither handled nor drawn: false.
bool FltPlanPageDraw(int32_t event);
// The key and knob handler of the page (declared with the map's calls too).
// Returns false, having done nothing, for a knob push, turn or arrow key the
// page's state leaves to the knob actions of the menus (the router runs them);
// true for the rest.
bool FltPlanPageKey(int32_t event);
// Leaves the chart state as RETURN does: back to the plan, the map restored
// (the router's step after a knob action closed an unreadable chart).
void FltPlanPageLeaveChart();
// Identifier entry on the selected waypoint of plan: the next identifier that
// exists with a different character at charPos (direction 100 forwards).
void FltPlanEditIdentChar(FLT_PLAN* plan, int32_t direction);
// The rows shown: 5 with the engine strip on screen, else 7.
int32_t FltPlanPageRows();
// The page's clock and rows back to start (tests).
void ResetFltPlanPageState();
