// Flight-plan editing: the cursor over the rows of the flight-plan page, the
// value changes of a waypoint's constraint, the structural edits of the
// internal plan (INTFP) and its hand-over to the map navigation, the edits
// sent to the display that builds a plan, and the autopilot coupling.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "autopilot/ap_control.h"
#include "map/fltplan_edit.h"
#include "mapdata/flight_plans.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "map/map_page.h"
#include "records/flightdata.h"
#include "netevent/netevent.h"

namespace {

// Moves a cursor, held in the plan as sel, editField and topRow, through the waypoints and changes
// the value under it. A value change ends in EditTail, which either stores the waypoint here or
// sends it to the display that builds the plan. Structural edits work on plan 3: they change its
// waypoints, then HandOver packs them into the route block and makes plan 3 the map's source.
// Inserts and identifier entry run on the copy G_fltPlanEdit, which reaches plan 3 in
// FltPlanSaveEntry once the map has found the identifier. The last part sets the autopilot modes
// in G_NVRam.
constexpr int32_t kIntfp = 3;
constexpr size_t kRouteBlockOffset = offsetof(NAV_SOURCE, routeCount);
// One count byte followed by fifteen point records; at 15 bytes a record that makes the 226 bytes
// of the block.
constexpr size_t kRouteBlockSize = 1 + 15 * sizeof(ROUTE_POINT);
constexpr int32_t kAltMin = -1000, kAltMax = 25000;
constexpr float kCrossMax = 25.0f;
constexpr float kAngleMin = 2.5f, kAngleMax = 4.0f, kAngleDefault = 3.0f;

// The airport of the runway and path-angle fields (large: kept off the stack).
MAP_ITEM g_airport;
// The map source before INTFP took over.
int32_t g_savedMapSrc = -1;

// Clamped to 0..kFltPlanWpts, so loops bounded by it stay inside wp[] whatever number the plan
// holds.
int32_t Count(const FLT_PLAN* plan) {
    return plan->count < 0 ? 0 : plan->count > kFltPlanWpts ? kFltPlanWpts : plan->count;
}
// False for the sel of -1 that an emptied plan gets, which makes the cursor and value functions
// return early.
bool SelValid(const FLT_PLAN* plan) { return plan->sel >= 0 && plan->sel < Count(plan); }
bool HasRunway(const FLT_PLAN_WP& wp) { return (wp.rwyFlags & kRwyAirport) != 0; }

// Scrolls by a single row, which is enough after sel has moved by one: with 5 rows, topRow 0 and
// sel 5, topRow becomes 1. A longer jump needs BringSelIntoRows.
void ScrollToSel(FLT_PLAN* plan, int32_t rows) {
    if (plan->sel - plan->topRow >= rows) plan->topRow += 1;
}
// topRow so that sel is the last row shown when it lies below the rows.
void BringSelIntoRows(FLT_PLAN* plan, int32_t rows) {
    // With 7 rows and sel 9, topRow becomes 3 and rows 3 to 9 show. A sel above topRow is not
    // handled here.
    if (plan->sel - plan->topRow >= rows) plan->topRow = plan->sel - rows + 1;
}

// prev, sequence numbers, the active index and the last-waypoint bit.
void Renumber(FLT_PLAN* plan) {
    // The active flag travels with its waypoint and curLeg is derived from it: after an insert at
    // 2, an active waypoint 3 sits at 4 and curLeg becomes 4.
    const int32_t count = Count(plan);
    int32_t active = -1;
    for (int32_t i = 0; i < count; ++i) {
        FLT_PLAN_WP& wp = plan->wp[i];
        wp.prev = i == 0 ? 0 : i - 1;
        // The index goes into the upper five bits. Of the old flags two survive; the last-waypoint
        // bit is dropped here and set again on the final waypoint below.
        wp.seqFlags = static_cast<uint8_t>((wp.seqFlags & (kSeqInRoute | kSeqActive)) | (i << 3));
        if (i == count - 1) wp.seqFlags |= kSeqLast;
        if ((wp.seqFlags & kSeqActive) && active < 0) active = i;
    }
    // With no active flag in the plan, curLeg keeps its value.
    if (active >= 0) plan->curLeg = active;
}

NAV_SOURCE* Intfp() { return NavSource(kIntfp); }
uint8_t* RouteBlock(int32_t n) { return G_Nav.src[n] + kRouteBlockOffset; }

void SetIdent(FLT_PLAN_WP* wp, const char* text) {
    // Text that fills the field leaves no terminating zero, so readers copy the 8 bytes into a
    // 9-byte buffer and terminate it themselves.
    std::memset(wp->ident, 0, sizeof wp->ident);
    std::memcpy(wp->ident, text, std::strlen(text) < sizeof wp->ident ? std::strlen(text) : sizeof wp->ident);
}
void AtPresentPosition(FLT_PLAN_WP* wp) {
    wp->lat = G_FlightData.lat;
    wp->lon = G_FlightData.lon;
}

bool MetricAltitude() {
    const int32_t u = G_instLimits[ALTITUDE].UNITS;
    return u == 1 || u == 3;
}

// Steps through runway ends in the order 0/first, 0/second, 1/first, 1/second, stopping at both
// ends of the list. Just the sign of d counts, so a fast turn still moves one end. g_airport must
// already hold the airport, which RunwayFieldUsable sees to.
void ChangeRunway(FLT_PLAN_WP* wp, int32_t d) {
    MapLoadRunways(&g_airport, &G_mapHeader);
    const int32_t runways = FltPlanRunwayCount(g_airport);
    int32_t r = wp->rwyFlags & kRwyIndexMask;
    int32_t end = (wp->rwyFlags & kRwySecondEnd) ? 1 : 0;
    if (d < 0) {
        // Going down from runway 1, first end, leads to runway 0, second end.
        if (end == 1) {
            end = 0;
        } else if (r > 0) {
            r -= 1;
            end = 1;
        }
    } else if (end == 0) {
        end = 1;
    } else if (r + 1 < runways) {
        r += 1;
        end = 0;
    }
    // A stored index may exceed the runways now loaded; it is pulled back to the last one, or to 0
    // when there are none.
    if (r >= runways) r = runways > 0 ? runways - 1 : 0;
    wp->rwyFlags = static_cast<uint8_t>((wp->rwyFlags & ~(kRwyIndexMask | kRwySecondEnd)) | (r & kRwyIndexMask) |
                                        (end ? kRwySecondEnd : 0));
    char ident[9];
    std::memcpy(ident, wp->ident, 8);
    ident[8] = '\0';
    SysLog("DEBUG: %s Active:%d draw:%d RW:%d End:%d of %d\n", ident, (wp->vnavFlags & kVnavApproach) ? 1 : 0,
           (wp->setFlags & kSetApproachDefaults) ? 1 : 0, static_cast<int>(r), static_cast<int>(end),
           static_cast<int>(runways));
    // Choosing a runway replaces the waypoint's altitude, a dialled one included, by the field
    // elevation plus 1000, and marks the approach as chosen.
    wp->alt = g_airport.airport.elevation + 1000;
    wp->vnavFlags |= kVnavApproach;
}

// The runway and angle fields act on the destination airport only, and only
// when the map finds it.
bool RunwayFieldUsable(const FLT_PLAN* plan, const FLT_PLAN_WP& wp) {
    // Besides answering, a successful call leaves the airport loaded in g_airport, which
    // ChangeRunway then reads.
    if (plan->sel != Count(plan) - 1 || !HasRunway(wp) || (wp.setFlags & kSetRunwayWpt)) return false;
    char ident[9];
    std::memcpy(ident, wp.ident, 8);
    ident[8] = '\0';
    return MapLoadAirportByID(ident, &g_airport) == 1;
}

// Sends a waypoint edit of the shown plan to the display that builds it.
void FltPlanSendWpEdit(const FLT_PLAN_WP* wp, int32_t index) {
    if (wp == nullptr) return;
    NET_EVENT_MSG m{};
    m.code = NET_EV_FPL_WAYPOINT;
    m.arg[0] = G_Nav.fltPlan.activePlan;
    m.arg[1] = index;
    m.arg[2] = wp->alt;
    // Distance and angle travel as whole hundredths, so 2.5 is sent as 250.
    m.arg[3] = FltSatInt(static_cast<double>(wp->crossBefore) * 100.0);
    // Four bytes are taken from seqFlags on, so the order of the record's members after seqFlags
    // is part of the message format.
    std::memcpy(&m.arg[4], &wp->seqFlags, 4);
    // The eight identifier bytes fill arg[5] and arg[6]; the next free argument is arg[7].
    std::memcpy(&m.arg[5], wp->ident, 8);
    m.arg[7] = FltSatInt(static_cast<double>(wp->pathAngle) * 100.0);
    SendEventMessage(m);
}

// After a value change or reset: stored here, or sent to the builder.
void EditTail(FLT_PLAN* plan, FLT_PLAN_WP* wp) {
    plan->changed = 1;
    // The shown plan's number, not the plan pointer, decides where the edit goes, so callers must
    // pass the plan that is shown.
    const int32_t shown = G_Nav.fltPlan.activePlan;
    if (FltPlanIsRemote(shown)) {
        FltPlanSendWpEdit(wp, plan->sel);
    } else {
        FltPlanHistSave(wp);
        FltPlanMarkChanged(shown);
    }
}

// The route block is filled before plan 3 is activated; in the other order the map navigation
// would be updated while the block still held the former route.
void HandOver() {
    FLT_PLAN* plan = FltPlanGet(kIntfp);
    plan->editing = 0;
    FltPlanToRoute(plan, RouteBlock(kIntfp));
    FltPlanActivateIntfp();
    FltPlanMarkChanged(kIntfp);
}

void StampModes() {
    const uint32_t now = GetNowTicks();
    G_Autopilot.lat.latModeTick = now;
    G_Autopilot.vert.modeChangeTick = now;
}

// The plan number comes from the prompt's first value, or from the selected course source when the
// prompt brought none. Anything outside the plans gives -1, on which the callers do nothing.
int32_t PromptPlan(const int32_t* values, int32_t count) {
    int32_t n = G_Nav.crsSel;
    if (values != nullptr && count >= 1) n = values[0];
    return n >= 0 && n < kFltPlanCount ? n : -1;
}

// Event 35 to the display that builds plan n: 1 follow, 2 hold.
void SendApRequest(int32_t n, int32_t what) { SendEvent(NET_EV_FPL_AP, n, what); }

}  // namespace

// ---- cursor ----

void FltPlanCursorNext(FLT_PLAN* plan, int32_t rows) {
    if (plan == nullptr || !SelValid(plan)) return;
    const FLT_PLAN_WP& wp = plan->wp[plan->sel];
    switch (plan->editField) {
    case 5:
        // Past the altitude the cursor goes to the identifier of the next row; on the last
        // waypoint it stays on the altitude.
        if (plan->sel < Count(plan) - 1) {
            plan->sel += 1;
            plan->editField = 0;
        }
        break;
    case 0:
    // A waypoint without the airport flag has no runway or angle field, so the cursor goes from 0
    // straight to 3.
    case 1: plan->editField = HasRunway(wp) ? plan->editField + 1 : 3; break;
    case 2:
    case 3:
    case 4: plan->editField += 1; break;
    default: plan->editField = 0; break;
    }
    ScrollToSel(plan, rows);
}

void FltPlanCursorPrev(FLT_PLAN* plan) {
    if (plan == nullptr || !SelValid(plan)) return;
    const FLT_PLAN_WP& wp = plan->wp[plan->sel];
    const int32_t f = plan->editField;
    // Rows before the active waypoint show their altitude but no other field box, so stepping back
    // from it leaves the row at once.
    if (f == 0 || (f == 5 && plan->sel < plan->curLeg)) {
        if (plan->sel >= 1) {
            // The list scrolls up when the selection is about to leave through the top row.
            if (plan->sel == plan->topRow) plan->topRow -= 1;
            plan->sel -= 1;
            plan->editField = 5;
        }
    } else if (f == 5) {
        plan->editField = 4;
    } else if (f == 2 || f == 3) {
        // From 3 the cursor goes to 2, and from 2 to 1, on an airport; elsewhere both lead to the
        // identifier.
        plan->editField = HasRunway(wp) ? f - 1 : 0;
    } else if (f == 1 || f == 4) {
        plan->editField = f - 1;
    } else {
        plan->editField = 0;
    }
}

void FltPlanRowUp(FLT_PLAN* plan) {
    if (plan == nullptr || plan->sel <= 0) return;
    if (plan->sel == plan->topRow) plan->topRow -= 1;
    plan->sel -= 1;
    plan->editField = 0;
}

void FltPlanRowDown(FLT_PLAN* plan, int32_t rows) {
    if (plan == nullptr || plan->sel >= Count(plan) - 1) return;
    plan->sel += 1;
    plan->editField = 0;
    ScrollToSel(plan, rows);
}

// ---- structural edits ----

void FltPlanSetActiveWp(FLT_PLAN* plan, int32_t n) {
    if (plan == nullptr || n < 0 || n >= Count(plan)) return;
    // The flag is cleared throughout before one is set, and curLeg is set with it, so that flag
    // and index name the same waypoint.
    for (int32_t i = 0; i < Count(plan); ++i) plan->wp[i].seqFlags &= static_cast<uint8_t>(~kSeqActive);
    plan->wp[n].seqFlags |= kSeqActive;
    plan->curLeg = n;
}

int32_t FltPlanInsertWp(FLT_PLAN* plan, int32_t n) {
    if (plan == nullptr) return -1;
    // The 14 returned here reports an index that is too high; nothing has been inserted.
    if (n > kFltPlanWpts - 1) return kFltPlanWpts - 1;
    const int32_t count = Count(plan);
    if (count >= kFltPlanWpts || n < 0 || n > count) return -1;
    // Runs from the end backwards, so that a waypoint is copied on before its slot is overwritten.
    for (int32_t i = count; i > n; --i) plan->wp[i] = plan->wp[i - 1];
    plan->count = count + 1;
    // The new waypoint gets its number from Renumber but neither the in-route nor the active flag;
    // setting those is the caller's part.
    std::memset(&plan->wp[n], 0, sizeof plan->wp[n]);
    Renumber(plan);
    return n;
}

int32_t FltPlanDeleteWp(FLT_PLAN* plan, int32_t n) {
    if (plan == nullptr) return -1;
    if (n > kFltPlanWpts - 1) return kFltPlanWpts - 1;
    const int32_t count = Count(plan);
    if (n < 0 || n >= count) return -1;
    for (int32_t i = n; i < count - 1; ++i) plan->wp[i] = plan->wp[i + 1];
    FltPlanWpInit(&plan->wp[count - 1]);
    plan->count = count - 1;
    // An emptied plan has sel -1, which SelValid refuses.
    if (plan->count == 0) {
        plan->curLeg = 0;
        plan->sel = -1;
        return n;
    }
    // Here curLeg leads and the flags below are rebuilt from it, the reverse of Renumber. Deleting
    // the active last waypoint of five moves curLeg from 4 to 3.
    if (plan->curLeg >= plan->count) plan->curLeg = plan->count - 1;
    if (plan->curLeg < 0) plan->curLeg = 0;
    if (plan->sel >= plan->count) plan->sel = plan->count - 1;
    for (int32_t i = 0; i < plan->count; ++i) {
        FLT_PLAN_WP& wp = plan->wp[i];
        wp.prev = i == 0 ? 0 : i - 1;
        uint8_t f = static_cast<uint8_t>((wp.seqFlags & kSeqInRoute) | (i << 3));
        if (i == plan->curLeg) f |= kSeqActive;
        if (i == plan->count - 1) f |= kSeqLast;
        wp.seqFlags = f;
    }
    return n;
}

void FltPlanToRoute(const FLT_PLAN* plan, uint8_t* block) {
    if (plan == nullptr || block == nullptr) return;
    // Records beyond the last point stay zero instead of keeping points of a longer former route.
    std::memset(block, 0, kRouteBlockSize);
    const int32_t count = Count(plan);
    // The active leg needs its starting point, so the block begins one waypoint earlier: curLeg 4
    // starts at waypoint 3, curLeg 0 or 1 at waypoint 0.
    const int32_t first = plan->curLeg - 1 > 0 ? plan->curLeg - 1 : 0;
    int32_t k = 0;
    for (int32_t i = first; i < count && k < kFltPlanWpts; ++i, ++k) {
        const FLT_PLAN_WP& wp = plan->wp[i];
        ROUTE_POINT rec{};
        // The number stored is the waypoint's index in the plan, not its place in the block.
        rec.flags = static_cast<uint8_t>((wp.seqFlags & 0x07) | (((first + k) % 32) << 3));
        std::memcpy(rec.id, wp.ident, sizeof rec.id);
        rec.lat = static_cast<float>(wp.lat * (1.0 / 262144.0));
        rec.lon = static_cast<float>(wp.lon * (1.0 / 262144.0));
        // Records begin at byte 1 and are thus not aligned, hence the detour through a local
        // record and memcpy.
        std::memcpy(block + 1 + k * sizeof rec, &rec, sizeof rec);
    }
    block[0] = static_cast<uint8_t>(k);
}

void FltPlanActivateIntfp() {
    G_mapNav.routeActive = 1;
    G_mapNav.gotoActive = 1;
    // Taken from plan 3, so curLeg must be settled before this function is called.
    G_mapNav.leg = FltPlanGet(kIntfp)->curLeg;
    G_mapNav.armed = 0;
    if (G_Nav.mapSrc != kIntfp) g_savedMapSrc = G_Nav.mapSrc;
    G_Nav.mapSrc = kIntfp;
    NAV_SOURCE* s = Intfp();
    s->gpsFlags |= 0x02;
    const uint32_t now = GetNowTicks();
    s->gpsTime = now;
    s->routeTime = now;
    s->obsMode = 0;
    // Comes last, when source, leg and times are all set.
    MapNavUpdate();
}

// ---- value changes ----

void FltPlanEditValue(FLT_PLAN* plan, int32_t d) {
    if (plan == nullptr || !SelValid(plan)) return;
    FLT_PLAN_WP* wp = &plan->wp[plan->sel];
    switch (plan->editField) {
    case 1:
        // An unusable field returns before EditTail, so the plan is not marked as changed.
        if (!RunwayFieldUsable(plan, *wp)) return;
        ChangeRunway(wp, d);
        break;
    case 2: {
        if (!RunwayFieldUsable(plan, *wp)) return;
        // The first turn starts from 3.0 whatever the field held: two detents up give 3.2. The
        // result is held within 2.5 to 4.0.
        if (!(wp->setFlags & kSetPathAngle)) wp->pathAngle = kAngleDefault;
        float a = wp->pathAngle + static_cast<float>(d) * 0.1f;
        if (!std::isfinite(a)) a = kAngleDefault;
        wp->pathAngle = a < kAngleMin ? kAngleMin : a > kAngleMax ? kAngleMax : a;
        wp->setFlags |= kSetPathAngle;
        break;
    }
    case 3: {
        float c = wp->crossBefore + static_cast<float>(d) * 0.1f;
        // Never beyond 25 NM, nor beyond the leg it lies on.
        float limit = kCrossMax;
        // On a leg of 8.0 a dialled 8.3 becomes 8.0. A leg length that is not finite leaves the
        // limit at 25.
        if (std::isfinite(wp->legDist) && wp->legDist < limit) limit = wp->legDist;
        if (!std::isfinite(c) || c > limit) c = limit;
        if (c < 0.0f) c = 0.0f;
        wp->crossBefore = c;
        wp->setFlags |= kSetCrossBefore;
        break;
    }
    case 4: {
        // The kinds 0, 1 and 2 are those the page prints as AT, ABOVE and BELOW.
        const int32_t kind = WrapIndex(wp->vnavFlags & kVnavKindMask, 3, d);
        wp->vnavFlags = static_cast<uint8_t>((wp->vnavFlags & ~kVnavKindMask) | kind);
        wp->setFlags |= kSetKind;
        break;
    }
    case 5: {
        int32_t alt;
        // With no altitude yet, the first turn brings in the present altitude and its direction
        // does not matter.
        if (wp->alt == kFltAltNone) {
            alt = RoundAltitude(AirDataAltitude());
        } else {
            const int32_t step = MetricAltitude() ? 66 : 100;
            // Fast turns take larger steps: 1 or 2 detents change 100 ft, 4 detents 4 / 3 + 1 = 2
            // steps or 200 ft, and -4 detents -200 ft. The metric step of 66 ft is about 20 m.
            const int32_t change = d > 0 ? step * (d / 3 + 1) : d < 0 ? step * (d / 3 - 1) : 0;
            // Summed in 64 bits and limited before the cast, so an extreme stored altitude cannot
            // overflow. The margin of 1000 leaves the exact limits to the clamp after rounding.
            const int64_t sum = static_cast<int64_t>(wp->alt) + change;
            alt = RoundAltitude(static_cast<int32_t>(sum < kAltMin - 1000 ? kAltMin - 1000
                                                     : sum > kAltMax + 1000 ? kAltMax + 1000
                                                                            : sum));
        }
        wp->alt = alt < kAltMin ? kAltMin : alt > kAltMax ? kAltMax : alt;
        wp->vnavFlags |= kVnavAltSet;
        break;
    }
    default: return;  // the identifier is dialled on the page
    }
    EditTail(plan, wp);
}

void FltPlanResetField(FLT_PLAN* plan) {
    if (plan == nullptr || !SelValid(plan)) return;
    FLT_PLAN_WP* wp = &plan->wp[plan->sel];
    switch (plan->editField) {
    case 1:
        // Without the approach flag the page shows dashes for runway and angle; the altitude set
        // by the runway choice stays.
        wp->vnavFlags &= static_cast<uint8_t>(~kVnavApproach);
        plan->editing = 0;
        break;
    case 3:
        // Without an approach the distance becomes a dialled 0. With one, its value stays and just
        // the mark of having been dialled is removed.
        if (!(wp->vnavFlags & kVnavApproach)) {
            wp->crossBefore = 0.0f;
            wp->setFlags |= kSetCrossBefore;
        } else {
            wp->setFlags &= static_cast<uint8_t>(~kSetCrossBefore);
        }
        break;
    case 4:
        wp->vnavFlags = static_cast<uint8_t>((wp->vnavFlags & ~kVnavKindMask) | kVnavAt);
        wp->setFlags |= kSetKind;
        break;
    case 5:
        // The altitude returns to the altitude bug, and the cleared flag lets the page draw the
        // bug mark beside it.
        wp->alt = G_Nav.altBug;
        wp->vnavFlags &= static_cast<uint8_t>(~kVnavAltSet);
        plan->editing = 0;
        break;
    default: return;
    }
    EditTail(plan, wp);
}

// ---- page actions on the internal plan ----

void FltPlanCopyToIntfp() {
    const int32_t shown = G_Nav.fltPlan.activePlan;
    // Plans 0 to 2 can be copied; plan 3 is the target itself.
    if (shown < 0 || shown > 2) return;
    FltPlanCopy(FltPlanGet(shown), FltPlanGet(kIntfp));
    G_Nav.fltPlan.activePlan = kIntfp;
    HandOver();
}

void FltPlanFlyLeg() {
    FLT_PLAN* plan = FltPlanGet(kIntfp);
    // A selection outside the plan leaves the active waypoint as it was, and the hand-over still
    // takes place.
    FltPlanSetActiveWp(plan, plan->sel);
    FltPlanMarkChanged(kIntfp);
    HandOver();
}

// Flies from here to the selected waypoint by overwriting the one before it with the present
// position, so the plan keeps its length. With sel 4, waypoint 3 becomes PPOS and the leg from 3
// to 4 active. Waypoint 0 has none before it and is refused with 0.
int FltPlanDirectTo() {
    FLT_PLAN* plan = FltPlanGet(kIntfp);
    const int32_t sel = plan->sel;
    if (sel < 1 || sel >= Count(plan)) return 0;
    FLT_PLAN_WP* from = &plan->wp[sel - 1];
    std::memset(from, 0, sizeof *from);
    FltPlanWpInit(from);
    SetIdent(from, "PPOS");
    from->alt = RoundAltitude(AirDataAltitude());
    AtPresentPosition(from);
    from->seqFlags = static_cast<uint8_t>(kSeqInRoute | ((sel - 1) << 3));
    from->prev = sel - 1 == 0 ? 0 : sel - 2;
    FltPlanSetActiveWp(plan, sel);
    plan->changed = 1;
    HandOver();
    return 1;
}

void FltPlanRemove() {
    FLT_PLAN* plan = FltPlanGet(kIntfp);
    FltPlanDeleteWp(plan, plan->sel);
    plan->changed = 1;
    HandOver();
}

int FltPlanStartInsert(int32_t rows) {
    FLT_PLAN* plan = FltPlanGet(kIntfp);
    FLT_PLAN& edit = G_fltPlanEdit;
    int32_t at;
    if (Count(plan) > 0) {
        if (Count(plan) >= kFltPlanWpts) return 0;  // a full plan takes no more
        FltPlanCopy(plan, &edit);
        // The new waypoint goes after the selection; with nothing selected, sel + 1 is 0 and it
        // goes to the front.
        const int32_t sel = plan->sel < 0 ? -1 : plan->sel >= Count(plan) ? Count(plan) - 1 : plan->sel;
        at = FltPlanInsertWp(&edit, sel + 1);
        if (at < 0) return 0;
        FLT_PLAN_WP* wp = &edit.wp[at];
        FltPlanWpInit(wp);
        SetIdent(wp, "K");
        AtPresentPosition(wp);
        wp->alt = G_Nav.altBug;
        wp->seqFlags |= kSeqInRoute;
    } else {
        // An empty plan starts with two waypoints, the present position and the one to be dialled,
        // since a leg needs both ends and the page draws no plan with fewer than two.
        FltPlanInit(&edit);
        edit.valid = 1;
        edit.curLeg = 1;
        edit.count = 2;
        SetIdent(&edit.wp[0], "PPOS");
        AtPresentPosition(&edit.wp[0]);
        edit.wp[0].alt = G_Nav.altBug;
        edit.wp[0].seqFlags = kSeqInRoute;
        SetIdent(&edit.wp[1], "K");
        AtPresentPosition(&edit.wp[1]);
        edit.wp[1].alt = G_Nav.altBug;
        // 15 is index 1 in the upper five bits with all three low flag bits set.
        edit.wp[1].seqFlags = 15;
        at = 1;
    }
    edit.changed = 1;
    edit.editing = 1;
    edit.sel = at;
    BringSelIntoRows(&edit, rows);
    edit.editField = 0;
    edit.charPos = 0;
    return 1;
}

void FltPlanStartIdentEntry(int32_t rows) {
    FLT_PLAN* plan = FltPlanGet(kIntfp);
    FLT_PLAN& edit = G_fltPlanEdit;
    // Dialling happens in the copy, so leaving the entry without saving keeps plan 3 as it was.
    FltPlanCopy(plan, &edit);
    edit.editing = 1;
    edit.editField = 0;
    edit.charPos = 0;
    BringSelIntoRows(&edit, rows);
    if (SelValid(&edit)) SetIdent(&edit.wp[edit.sel], "K");
}

void FltPlanSaveEntry() {
    FLT_PLAN* plan = FltPlanGet(kIntfp);
    FLT_PLAN& edit = G_fltPlanEdit;
    if (SelValid(&edit)) {
        FLT_PLAN_WP* wp = &edit.wp[edit.sel];
        char ident[9];
        std::memcpy(ident, wp->ident, 8);
        ident[8] = '\0';
        // An identifier the map does not find leaves the waypoints of plan 3 unchanged; the plan
        // is still activated below.
        if (MapLoadById(ident, &g_airport) != -1) {
            const int32_t* pos = MapItemPos(&g_airport);
            if (pos != nullptr) {
                wp->lat = pos[0];
                wp->lon = pos[1];
                FltPlanToRoute(&edit, RouteBlock(kIntfp));
                FltPlanCopy(&edit, plan);
                plan->sel = edit.sel;
            }
        }
    }
    plan->editing = 0;
    plan->changed = 1;
    // Follows the copy, because the leg is read from plan 3.
    FltPlanActivateIntfp();
    FltPlanMarkChanged(kIntfp);
}

// ---- autopilot coupling ----

void FltPlanSetApFollow(int32_t) {
    // The page recognises a followed plan by this same pair, 7 and 2.
    G_NVRam.apVertMode = 7;
    G_NVRam.apLatMode = 2;
    StampModes();
    WriteNVRam(1);
}

void FltPlanSetApHold(int32_t) {
    // The bugs are set to the present heading and altitude before the modes change, so that the
    // modes find the values to hold.
    SyncHdgBug();
    SyncAltBug();
    G_NVRam.apLatMode = 1;
    G_NVRam.apVertMode = 4;
    StampModes();
    WriteNVRam(1);
}

void FltPlanFollowConfirmed(const int32_t* values, int32_t count) {
    const int32_t n = PromptPlan(values, count);
    if (n < 0) return;
    // Both sources are switched to the plan about to be followed, before the modes engage.
    const int32_t sources[2] = {n, n};
    SetCdiBrgSource(sources, 2);
    FltPlanSetApFollow(n);
    if (FltPlanIsRemote(n)) SendApRequest(n, 1);
}

void FltPlanConfirmVnavAlt(const int32_t* values, int32_t count) {
    // Without a value the bug stays as it is and the event is sent all the same.
    if (values != nullptr && count >= 1) G_Nav.altBug = values[0];
    NetSendEvent(NET_EV_ALT_BUG, 0);
}

void FltPlanHoldConfirmed(const int32_t* values, int32_t count) {
    const int32_t n = PromptPlan(values, count);
    if (n < 0) return;
    FltPlanSetApHold(n);
    // A plan built by another display needs the request there too; the local modes are already set
    // by then.
    if (FltPlanIsRemote(n)) SendApRequest(n, 2);
}
