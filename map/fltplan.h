// The flight plans: one per navigation source (0..3) and the map's own (4).
// Plans 0..3 travel on the display link (items 29..32) as the first 32 bytes
// of each waypoint, with the valid word, current leg and waypoint count.
#pragma once
#include <cstdint>

constexpr int kFltPlanCount = 5;
constexpr int kFltPlanWpts = 15;
constexpr int kFltPlanWireWpt = 32;  // bytes of a waypoint on the link
constexpr int kFltPlanBlockSize = 12 + kFltPlanWpts * kFltPlanWireWpt;  // 492

#pragma pack(push, 1)
struct FLT_PLAN_WP {
    char ident[8];
    int32_t altConstraint;  // feet
    float value1;           // first real-valued field
    uint32_t flags;         // the flag bytes
    float value2;           // second real-valued field
    uint8_t wire[8];        // rest of the part that travels on the link
    uint8_t local[16];
};
struct FLT_PLAN {
    int32_t valid;
    int32_t leg;
    int32_t count;
    FLT_PLAN_WP wpts[kFltPlanWpts];
    int32_t changed;
    uint32_t updateTick;
};
#pragma pack(pop)
static_assert(sizeof(FLT_PLAN_WP) == 48);
static_assert(kFltPlanBlockSize == 492);

extern FLT_PLAN G_fltPlans[kFltPlanCount];

// The link block of plan (0..3) into out (492 bytes, cleared first).
void NetBuildPlanBlock(int32_t plan, uint8_t* out);
// The inverse: the block into plan (0..3). 0 when the block's waypoint count
// is beyond the plan (nothing written).
int NetCopyFlightPlan(const uint8_t* block, int32_t plan);

// The plan model's operations the link events use.
void FltPlanSetActive(int32_t source);
void FltPlanHistSave(const char* ident);
void FltPlanSetApFollow(int32_t plan);
void FltPlanSetApHold(int32_t plan);
void MapSetSource(int32_t source);
