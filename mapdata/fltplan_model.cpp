// The flight-plan records in G_Nav: initialisation, reset, copying, the change
// marks and which display builds a plan.
#include <cmath>
#include <cstring>

#include "mapdata/source_select.h"
#include "mapdata/flight_plans.h"
#include "mapdata/mapnav.h"
#include "records/nav.h"

// Keeps the plan table in G_Nav consistent for the route builder, link and history code. Waypoints
// point back by index, not by pointer, and initialising or copying a plan sets those links again.
// Edits are announced through changed marks, which FltPlanUpdate picks up. The number helpers
// bound their input before casting, as an out-of-range cast is undefined.
int32_t FltSatInt(double v) {
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

int32_t FltDegToUnits(double deg, double limitDeg) {
    if (!std::isfinite(deg) || deg > limitDeg || deg < -limitDeg) return 0;
    // The limit keeps the product well inside int32: 180 degrees gives 47185920.
    return static_cast<int32_t>(deg * 262144.0);
}

FLT_PLAN* FltPlanGet(int32_t n) {
    if (n < 0 || n >= kFltPlanCount) return nullptr;
    return &G_Nav.fltPlan.plans[n];
}

FLT_VNAV& FltPlanVnav() { return G_Nav.fltPlan.vnav; }

FLT_PLAN_WP* FltPlanPrev(FLT_PLAN* plan, FLT_PLAN_WP* wp) {
    if (plan == nullptr || wp == nullptr) return wp;
    const int32_t p = wp->prev;
    // The first waypoint links to index 0, itself, so its leg has no length.
    if (p < 0 || p >= kFltPlanWpts) return wp;
    return &plan->wp[p];
}

void FltPlanWpInit(FLT_PLAN_WP* wp) {
    if (wp == nullptr) return;
    // Only four identifier bytes are cleared, and crossBefore and pathAngle stay; callers wanting
    // a blank record zero it first.
    memset(wp->ident, 0, 4);
    wp->alt = kFltAltNone;
    wp->lat = wp->lon = 0;
    wp->seqFlags = wp->vnavFlags = wp->rwyFlags = wp->setFlags = 0;
    wp->todPos = GEO_POS{0, 0};
    wp->reqVs = 0;
}

namespace {
void Link(FLT_PLAN* plan) {
    for (int i = 0; i < kFltPlanWpts; ++i) plan->wp[i].prev = i == 0 ? 0 : i - 1;
}
}  // namespace

void FltPlanInit(FLT_PLAN* plan) {
    if (plan == nullptr) return;
    // Must come first, as it would wipe sel, the altitudes and the links set below.
    memset(plan, 0, sizeof *plan);
    plan->sel = -1;
    for (FLT_PLAN_WP& wp : plan->wp) FltPlanWpInit(&wp);
    Link(plan);
}

void FltPlanResetAll() {
    for (FLT_PLAN& p : G_Nav.fltPlan.plans) FltPlanInit(&p);
    FLT_VNAV& v = FltPlanVnav();
    v.legValid = 0;
    v.targetAlt = kFltAltNone;
    v.requiredVs = 0;
}

int FltPlanCopy(const FLT_PLAN* src, FLT_PLAN* dst) {
    if (src == nullptr || dst == nullptr) return 0;
    // memcpy must not overlap, yet a self-copy still gets its links repaired.
    if (src != dst) memcpy(dst, src, sizeof *dst);
    // The links are indexes into the plan, so they survive the copy; the used
    // waypoints are linked again all the same, as a received or edited plan may
    // carry anything there.
    const int32_t count = dst->count < 0 ? 0 : dst->count > kFltPlanWpts ? kFltPlanWpts : dst->count;
    for (int32_t i = 0; i < count; ++i) dst->wp[i].prev = i == 0 ? 0 : i - 1;
    return 1;
}

void FltPlanMarkChanged(int32_t n) {
    FLT_PLAN* plan = FltPlanGet(n);
    if (plan == nullptr) return;
    // Stays set until FltPlanUpdate evaluates this plan, which happens only while it is active.
    plan->changed = 1;
    FltPlanVnav().changed = 1;
}

void FltPlanSetActive(int32_t n) {
    if (n < 0 || n >= kFltPlanCount) return;
    G_Nav.fltPlan.activePlan = NextCrsSource(n, 1);
}

int FltPlanIsRemote(int32_t n) {
    if (n >= 0 && n <= 2) {
        const int32_t port = G_Nav.srcPort[n];
        return port >= 1 && port <= 4 ? 0 : 1;
    }
    if (n == 3) return G_mapNav.routeActive ? 0 : 1;
    // Plan 4 and bad indexes count as local.
    return 0;
}
