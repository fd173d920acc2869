// The flight plans as the display link carries them.
#include <cstring>

#include "core/tick.h"
#include "map/fltplan.h"

// Packs a flight plan into the fixed-size block of the display link and unpacks a received one.
// The block holds three 4-byte words, then all waypoint slots from byte 12, used or not. A bad
// plan number gives a zeroed block.
void NetBuildPlanBlock(int32_t plan, uint8_t* out) {
    memset(out, 0, kFltPlanBlockSize);
    if (plan < 0 || plan >= kFltPlanCount) return;
    const FLT_PLAN& p = G_fltPlans[plan];
    memcpy(out, &p.valid, 4);
    memcpy(out + 4, &p.leg, 4);
    memcpy(out + 8, &p.count, 4);
    for (int k = 0; k < kFltPlanWpts; ++k) memcpy(out + 12 + kFltPlanWireWpt * k, &p.wpts[k], kFltPlanWireWpt);
}

int NetCopyFlightPlan(const uint8_t* block, int32_t plan) {
    if (plan < 0 || plan >= kFltPlanCount) return 0;
    int32_t count;
    memcpy(&count, block + 8, 4);
    // Checked before the stored plan is touched, so a refused block changes nothing.
    if (count < 0 || count > kFltPlanWpts) return 0;
    FLT_PLAN& p = G_fltPlans[plan];
    memcpy(&p.valid, block, 4);
    memcpy(&p.leg, block + 4, 4);
    p.count = count;
    for (int k = 0; k < kFltPlanWpts; ++k) memcpy(&p.wpts[k], block + 12 + kFltPlanWireWpt * k, kFltPlanWireWpt);
    p.updateTick = GetNowTicks();
    p.changed = 1;
    return 1;
}
