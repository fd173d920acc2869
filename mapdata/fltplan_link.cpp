// The flight plans as the display link carries them: valid word, current leg,
// count and the first 32 bytes of each waypoint.
#include <cstring>

#include "mapdata/flight_plans.h"
#include "records/nav.h"

void NetBuildPlanBlock(int32_t plan, uint8_t* out) {
    memset(out, 0, kFltPlanBlockSize);
    if (plan < 0 || plan > 3) return;
    const FLT_PLAN& p = G_Nav.fltPlan.plans[plan];
    memcpy(out, &p.valid, 4);
    memcpy(out + 4, &p.curLeg, 4);
    memcpy(out + 8, &p.count, 4);
    for (int k = 0; k < kFltPlanWpts; ++k) memcpy(out + 12 + kFltPlanWireWpt * k, &p.wp[k], kFltPlanWireWpt);
}

int NetCopyFlightPlan(const uint8_t* block, FLT_PLAN* plan) {
    if (plan == nullptr) return 0;
    int32_t count;
    memcpy(&count, block + 8, 4);
    if (count < 0 || count > kFltPlanWpts) return 0;
    FLT_PLAN& p = *plan;
    memcpy(&p.valid, block, 4);
    memcpy(&p.curLeg, block + 4, 4);
    p.count = count;
    for (int k = 0; k < kFltPlanWpts; ++k) {
        memcpy(&p.wp[k], block + 12 + kFltPlanWireWpt * k, kFltPlanWireWpt);
        p.wp[k].prev = k == 0 ? 0 : k - 1;
    }
    p.changed = 1;
    return 1;
}
