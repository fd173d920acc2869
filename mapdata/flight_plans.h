// The flight plans (their records: records/fltplan_records.h): the model over the
// plans in G_Nav, the display link blocks, the route builder, vertical
// navigation, the waypoint history and the map source. The flight-plan page's
// edits and the autopilot coupling are map/fltplan_edit.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/geodesy.h"
#include "records/fltplan_records.h"

// ---- the model ----

// A float to int32 by truncation, held at the int32 ends; NaN gives 0.
int32_t FltSatInt(double v);
// Rounded half away from zero, held at the int32 ends; NaN gives 0.
int32_t FltRoundInt(double v);
// Degrees to 2^-18 degree by truncation; 0 (no position) when not finite or
// beyond limitDeg either way (90 for a latitude, 180 for a longitude).
int32_t FltDegToUnits(double deg, double limitDeg);

// Plan n (0..4) of G_Nav; nullptr outside.
FLT_PLAN* FltPlanGet(int32_t n);
// The vertical-navigation block of G_Nav (its active-plan word, packed at an
// odd offset, is read and written by value: G_Nav.fltPlan.activePlan).
FLT_VNAV& FltPlanVnav();
// The previous waypoint of wp in plan (wp itself for the first or a bad index).
FLT_PLAN_WP* FltPlanPrev(FLT_PLAN* plan, FLT_PLAN_WP* wp);
// Clears the identifier start, the constraint (none), position, flags, todPos and reqVs.
void FltPlanWpInit(FLT_PLAN_WP* wp);
// All zero, no row selected, every waypoint initialised and linked.
void FltPlanInit(FLT_PLAN* plan);
// Every plan initialised; no vertical target.
void FltPlanResetAll();
// Whole copy, then the destination's links point inside the destination. 0 for a null pointer.
int FltPlanCopy(const FLT_PLAN* src, FLT_PLAN* dst);
// Plan n and the vertical path are to be evaluated (and re-captured) at once.
void FltPlanMarkChanged(int32_t n);
// The active plan follows the course source.
void FltPlanSetActive(int32_t n);
// 1 when plan n is built on the other display, 0 when here.
int FltPlanIsRemote(int32_t n);

// ---- the display link ----

// The link block of plan (0..3) into out (492 bytes, cleared first).
void NetBuildPlanBlock(int32_t plan, uint8_t* out);
// The inverse: the block into a plan record (the destination a flight-plan
// item's registration gives), re-linked and marked changed. 0 when the block's
// waypoint count is beyond the plan or there is no plan (nothing written).
int NetCopyFlightPlan(const uint8_t* block, FLT_PLAN* plan);

// ---- the route builder ----

// One pass for the active plan: rebuild from its source's route block when
// that changed, then evaluate and broadcast it.
void FltPlanUpdate();
// The designator of an approach waypoint's runway from the airport in item;
// the resulting approach bit (vnavFlags bit 6).
struct MAP_ITEM;
int FltPlanResolveRunway(FLT_PLAN_WP* wp, MAP_ITEM* item);
// The runways of a loaded airport item that can be indexed.
int32_t FltPlanRunwayCount(const MAP_ITEM& item);
// The route builder's log and evaluation clocks back to start (tests).
void ResetFltPlanRouteState();

// ---- vertical navigation ----

void FltPlanComputeLegs(FLT_PLAN* plan, FLT_PLAN_WP* wp);
// The current leg's block of the active plan (after FltPlanComputeLegs).
void FltPlanVnavUpdate();
float FltPlanXtkFt();
float FltPlanVnavCompute();
int FltPlanVnavValid();
int32_t FltPlanTargetAlt(const FLT_PLAN_WP* wp, float x);
float FltPlanTargetAltDelta();
// Under HNAV, the course source's distance to its active waypoint in feet; else 0.
float FltPlanVnavDistFt();
float FltPlanPathXtkFt();
// The vertical-navigation target: 1 while one exists, with its altitude in feet.
int MapVnavTarget(int32_t* targetAlt);

// ---- the waypoint history ----

void FltHistEntryInit(FLT_HIST_ENTRY* entry);
void FltHistEntryFromWp(FLT_HIST_ENTRY* entry, const FLT_PLAN_WP* wp);
void FltHistEntryToWp(const FLT_HIST_ENTRY* entry, FLT_PLAN_WP* wp);
void FltPlanHistLoad();
// 1 with the entry of ident (compared over len characters, at most 8) in out.
int FltPlanHistFind(const char* ident, int32_t len, FLT_PLAN_WP* out);
// Stores wp and writes the file; 1 when written.
int FltPlanHistSave(const FLT_PLAN_WP* wp);
// Stores wp in the ring only (0 for a null waypoint); the file follows from
// FltPlanHistWriteDue, so that a burst of stores (the other display's edits)
// costs one write.
int FltPlanHistStore(const FLT_PLAN_WP* wp);
// Writes a history that a store changed and no write has held since, at most
// once every kFltHistWriteTicks (force: at once). 1 when written, or when
// there was nothing to write. The periodic task calls it every pass; the
// program's ends call it with force.
constexpr uint32_t kFltHistWriteTicks = 65536;  // 2 s
int FltPlanHistWriteDue(bool force);
// An identifier as the history keeps it (8 bytes): one to eight printable
// characters, NUL-padded. Binary bytes are no waypoint's.
bool FltHistIdentOk(const char* ident);
// Empty history, loaded again on first use (tests).
void ResetFltHistState();

// ---- the map source ----

// Makes source the map source; 1 when accepted.
int MapSetSource(int32_t source);
