// The flight-plan records: one plan per navigation-source record (0..2 the
// serial navigators, 3 the map's own route INTFP, 4 the spare), the vertical
// navigation of the active plan (its target altitude and path), the waypoint
// history and the page's edit copy. The plans and the vertical block fill the
// fltPlan area at the end of G_Nav. Packed, little-endian: plans 0..3 travel
// on the display link (items 29..32) as the first 32 bytes of each waypoint,
// with the valid word, current leg and waypoint count. Written by the route
// builder, the link and the flight-plan page's edits (mapdata/flight_plans.h).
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
// What a waypoint's constraint fields can hold (a waypoint from the other
// display is checked against them): an altitude from below the lowest field
// up to kFltAltNone, the crossing point at most the knob's 25 NM before the
// waypoint, a path angle that may be a leg's angle (0..360 degrees).
constexpr int32_t kFltAltLowest = -1500;
constexpr float kFltCrossBeforeMax = 25.0f;
constexpr float kFltPathAngleMax = 360.0f;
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

// The waypoint history (mapdata/fltplan_hist.cpp loads and stores it).
extern FLT_HIST G_fltHist;
// The edit copy of the internal plan while a new identifier is dialled.
extern FLT_PLAN G_fltPlanEdit;
