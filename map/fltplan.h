// The flight plans: one per navigation-source record (0..2 the serial
// navigators, 3 the map's own route INTFP, 4 the spare), the vertical
// navigation of the active plan and the waypoint history. They fill the
// fltPlan area at the end of G_Nav. Packed, little-endian: plans 0..3 travel
// on the display link (items 29..32) as the first 32 bytes of each waypoint,
// with the valid word, current leg and waypoint count.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/geodesy.h"

constexpr int kFltPlanCount = 5;
constexpr int kFltPlanWpts = 15;
constexpr int kFltPlanWireWpt = 32;  // bytes of a waypoint on the link
constexpr int kFltPlanBlockSize = 12 + kFltPlanWpts * kFltPlanWireWpt;  // 492
constexpr int kFltPlanAreaSize = 9304;  // the fltPlan area of G_Nav
constexpr int32_t kFltAltNone = 0x7FFF;
constexpr double kFeetPerNm = 6076.1157;

// seqFlags (the route record's flags byte).
constexpr uint8_t kSeqInRoute = 0x01, kSeqActive = 0x02, kSeqLast = 0x04;
// vnavFlags: bits 0-1 the constraint kind, then the computed bits.
constexpr uint8_t kVnavKindMask = 0x03;
constexpr uint8_t kVnavAt = 0, kVnavAbove = 1, kVnavBelow = 2;
constexpr uint8_t kVnavTodInLeg = 0x04, kVnavTooSteep = 0x08, kVnavAngleOk = 0x10, kVnavAltSet = 0x20,
                  kVnavApproach = 0x40, kVnavHistApproach = 0x80;
// rwyFlags: bits 0-4 the runway index.
constexpr uint8_t kRwyIndexMask = 0x1F, kRwySecondEnd = 0x20, kRwyAirport = 0x40, kRwyCrossBefore = 0x80;
// setFlags.
constexpr uint8_t kSetCrossBefore = 0x01, kSetKind = 0x02, kSetRunwayWpt = 0x04, kSetApproachDefaults = 0x08,
                  kSetPathAngle = 0x10;

#pragma pack(push, 1)
struct FLT_PLAN_WP {
    // The part that travels on the link and in the history.
    char ident[8];        // NUL-padded; "PPOS" for the present-position start
    int32_t alt;          // constraint altitude, feet; kFltAltNone none
    float crossBefore;    // NM before the waypoint where alt is to be reached
    int32_t lat, lon;     // 2^-18 degree
    uint8_t seqFlags;
    uint8_t vnavFlags;
    uint8_t rwyFlags;
    uint8_t setFlags;
    float pathAngle;      // approach path angle, degrees
    // Computed on each display.
    int32_t prev;         // index of the previous waypoint of the same plan (the first: itself)
    GEO_POS todPos;       // where this leg's descent starts
    GEO_POS crossPos;     // where alt is to be reached
    GEO_POS glidePos;     // approach: 1000 ft above the field on the glide path
    GEO_POS aimPos;       // approach: 500 ft beyond the threshold
    float patternAlt;     // field elevation + 1000 ft
    float fieldElev;      // feet
    char rwyName[8];      // designator of the selected runway end
    int32_t reqVs;        // descent rate this leg needs, ft/min
    int32_t vsFromHere;   // descent rate needed from the present position; -1 n/a
    float legCourse;      // true course from prev, degrees 0..360
    float legAngle;       // path angle of the leg, degrees
    float legDist;        // NM
    float altDiff;        // alt - prev's alt, feet
    float distToWp;       // NM from the aircraft
    float dtk;            // desired track at the along-track point, magnetic degrees
    int32_t ete;          // seconds; -1 n/a
};
struct FLT_PLAN {
    int32_t valid;
    int32_t curLeg;      // the active ("to") waypoint; 0 none
    int32_t editField;   // flight-plan page cursor field 0..5
    int32_t sel;         // selected row, -1 none
    int32_t editing;     // 1 while the knob changes the selected field
    int32_t charPos;     // identifier entry position 0..4
    int32_t count;       // waypoints 0..15
    int32_t topRow;      // first row shown while editing
    FLT_PLAN_WP wp[kFltPlanWpts];
    uint32_t routeCrc;   // CRC-32 of the source's route block at the last rebuild
    int32_t changed;     // 1: re-evaluate at the next pass
};
// The vertical navigation of the active plan's current leg.
struct FLT_VNAV {
    uint8_t legValid;    // 1 once the active plan had a current leg
    uint8_t pathActive;  // 1 while on a captured descent or climb path
    int32_t targetAlt;   // feet; kFltAltNone none
    int32_t requiredVs;  // ft/min, 0..1500
    GEO_POS pathStart;
    int32_t startAlt, endAlt;
    float vnavAngle;     // degrees, positive
    float pathLen;       // NM
    float altDev;        // path altitude - present altitude, -1000..1000 ft
    float xtkFt;         // cross-track of the active plan's source, feet
    int32_t changed;     // re-capture the path at the next update
};
struct FLT_PLAN_AREA {
    FLT_PLAN plans[kFltPlanCount];
    FLT_VNAV vnav;
    int32_t activePlan;  // the plan evaluated and shown, 0..4; follows the course source
    uint8_t spare[kFltPlanAreaSize - kFltPlanCount * sizeof(FLT_PLAN) - sizeof(FLT_VNAV) - 4];
};

// The waypoint history: a ring of 32 identifiers with their constraints,
// stored whole in <root>/home/root/map/fphist.
struct FLT_HIST_ENTRY {
    char ident[8];        // NUL-padded; first byte 0 = free
    int32_t alt;          // feet; kFltAltNone none
    int32_t lat, lon;
    uint8_t seqFlags, vnavFlags, rwyFlags, setFlags;
    float crossBefore;
    float pathAngle;
    uint8_t reserved[12];
};
constexpr int kFltHistEntries = 32;
struct FLT_HIST {
    int32_t newest;       // the entry used or stored last; look-ups start here
    int32_t next;         // the entry the next new identifier takes
    FLT_HIST_ENTRY entries[kFltHistEntries];
};
#pragma pack(pop)
static_assert(offsetof(FLT_PLAN_WP, alt) == 8 && offsetof(FLT_PLAN_WP, crossBefore) == 12);
static_assert(offsetof(FLT_PLAN_WP, lat) == 16 && offsetof(FLT_PLAN_WP, lon) == 20);
static_assert(offsetof(FLT_PLAN_WP, seqFlags) == 24 && offsetof(FLT_PLAN_WP, setFlags) == 27);
static_assert(offsetof(FLT_PLAN_WP, pathAngle) == 28 && offsetof(FLT_PLAN_WP, prev) == kFltPlanWireWpt);
static_assert(sizeof(FLT_PLAN_WP) == 120);
static_assert(sizeof(FLT_PLAN) == 1840);
static_assert(sizeof(FLT_VNAV) == 46);
static_assert(offsetof(FLT_PLAN_AREA, activePlan) == 5 * 1840 + 46);
static_assert(sizeof(FLT_PLAN_AREA) == kFltPlanAreaSize);
static_assert(kFltPlanBlockSize == 492);
static_assert(sizeof(FLT_HIST_ENTRY) == 44 && offsetof(FLT_HIST_ENTRY, crossBefore) == 24);
static_assert(sizeof(FLT_HIST) == 1416);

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
// The inverse: the block into plan (0..3), re-linked and marked changed. 0
// when the block's waypoint count is beyond the plan (nothing written).
int NetCopyFlightPlan(const uint8_t* block, int32_t plan);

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

// ---- the waypoint history ----

extern FLT_HIST G_fltHist;
void FltHistEntryInit(FLT_HIST_ENTRY* entry);
void FltHistEntryFromWp(FLT_HIST_ENTRY* entry, const FLT_PLAN_WP* wp);
void FltHistEntryToWp(const FLT_HIST_ENTRY* entry, FLT_PLAN_WP* wp);
void FltPlanHistLoad();
// 1 with the entry of ident (compared over len characters, at most 8) in out.
int FltPlanHistFind(const char* ident, int32_t len, FLT_PLAN_WP* out);
// Stores wp and writes the file; 1 when written.
int FltPlanHistSave(const FLT_PLAN_WP* wp);
// Empty history, loaded again on first use (tests).
void ResetFltHistState();

// ---- editing (the flight-plan page) ----

// The edit copy of the internal plan while a new identifier is dialled.
extern FLT_PLAN G_fltPlanEdit;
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
// Sends a waypoint edit of the shown plan to the display that builds it.
void FltPlanSendWpEdit(const FLT_PLAN_WP* wp, int32_t index);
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

// ---- the autopilot's uses of a plan ----

// Follow the plan (VFPL, HNAV) or hold the present heading and altitude.
void FltPlanSetApFollow(int32_t plan);
void FltPlanSetApHold(int32_t plan);
// The YES actions of the follow and hold prompts: values[0] the plan (the
// course source without a value).
void FltPlanFollowConfirmed(const int32_t* values, int32_t count);
void FltPlanHoldConfirmed(const int32_t* values, int32_t count);
// Makes source the map source; 1 when accepted.
int MapSetSource(int32_t source);
