// The route builder: turns the route block of the active navigation source
// into its flight plan, fills in constraints from the waypoint history and the
// approach defaults, resolves airports and runways in the map database,
// computes the leg and approach geometry, then evaluates the plan and sends it
// to the other display.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/crc.h"
#include "core/geodesy.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "mapdata/flight_plans.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "records/flightdata.h"
#include "records/nav.h"

namespace {

constexpr size_t kRouteBlockOffset = offsetof(NAV_SOURCE, routeCount);
constexpr size_t kRouteBlockSize = 1 + 15 * sizeof(ROUTE_POINT);  // 226
static_assert(kRouteBlockSize == 226);
constexpr uint32_t kEvalTicks = 8192;        // 0.25 s
constexpr uint32_t kRouteLogTicks = 327680;  // 10 s
constexpr double kAimRad = 2.393702e-5;      // 500 ft of arc
constexpr double kNmToRad = 1.0 / kGeoNmPerRad;
constexpr double kPi = 3.14159265358979323846;

struct ROUTE_STATE {
    int32_t logPending;    // the per-leg log of a new route is due
    uint32_t routeTick;    // when the last new route was built
    uint32_t evalTick;     // the last evaluation
    int32_t countLogged;   // an oversized route count was reported
};
ROUTE_STATE g_route = {};
// The airport work record of the look-ups (large: kept out of the stack).
MAP_ITEM g_item;

GEO_POS Pos(const FLT_PLAN_WP& wp) { return GEO_POS{wp.lat, wp.lon}; }

void IdentText(const FLT_PLAN_WP& wp, char out[9]) {
    memcpy(out, wp.ident, 8);
    out[8] = '\0';
}

// The designator text of runway-name entry index, split at "/": the two end
// designators (the second empty when the text has no "/"); false when the
// entry does not exist.
bool RunwayEnds(uint8_t index, char first[kRunwayNameLen + 1], char second[kRunwayNameLen + 1]) {
    MapLoadRunwayName(index);
    if (index >= kRunwayNameCount) return false;
    char text[kRunwayNameLen + 1] = {};
    memcpy(text, G_mapRunwayNames[index], kRunwayNameLen);
    char* slash = strchr(text, '/');
    second[0] = '\0';
    if (slash != nullptr) {
        *slash = '\0';
        snprintf(second, kRunwayNameLen + 1, "%s", slash + 1);
    }
    snprintf(first, kRunwayNameLen + 1, "%s", text);
    return true;
}

int32_t RunwayCount(const MAP_ITEM& item) { return FltPlanRunwayCount(item); }

// A route waypoint "RW<designator>": the airport near it with that runway end.
void ResolveRunwayWaypoint(FLT_PLAN_WP* wp) {
    char ident[9];
    IdentText(*wp, ident);
    SysLog("INFO: Found %s in WP list... searching for AP\n", ident);
    const int32_t position[2] = {wp->lat, wp->lon};
    if (MapLoadRunwayWaypoint(ident, position, &g_item) != 1) {
        SysLog("INFO: Unable to find Airport for %s.\n", ident);
        return;
    }
    MapLoadRunways(&g_item, &G_mapHeader);
    wp->rwyFlags |= kRwyAirport;
    const int32_t runways = RunwayCount(g_item);
    for (int32_t r = 0; r < runways; ++r) {
        char ends[2][kRunwayNameLen + 1];
        if (!RunwayEnds(g_item.runways[r].nameIndex, ends[0], ends[1])) continue;
        for (int e = 0; e < 2; ++e) {
            if (ends[e][0] == '\0' || strncmp(ends[e], ident + 2, 3) != 0) continue;
            wp->vnavFlags |= kVnavApproach;
            wp->rwyFlags = static_cast<uint8_t>((wp->rwyFlags & ~(kRwyIndexMask | kRwySecondEnd)) | r |
                                                (e == 1 ? kRwySecondEnd : 0));
            wp->setFlags |= kSetRunwayWpt;
            memcpy(wp->ident, g_item.airport.ident, 8);
            char apt[9];
            IdentText(*wp, apt);
            SysLog("INFO: Found Airport: %s, RW%s selected\n", apt, ends[e]);
            return;
        }
    }
}

// Step 1 for a changed route block: the plan from its records.
void RebuildPlan(FLT_PLAN* plan, const uint8_t* block) {
    int32_t count = block[0];
    if (count == 0) {
        FltPlanInit(plan);
        return;
    }
    if (count > kFltPlanWpts) {
        if (!g_route.countLogged) SysLog("WARNING: FLTPLAN route count %d, taking 15\n", static_cast<int>(count));
        g_route.countLogged = 1;
        count = kFltPlanWpts;
    }
    plan->valid = 1;
    plan->count = count;
    plan->curLeg = 0;
    SysLog("DEBUG: FLTPLAN New Route with %d records\n", static_cast<int>(count));
    g_route.logPending = 1;
    g_route.routeTick = GetNowTicks();
    for (int32_t i = 0; i < kFltPlanWpts; ++i) {
        FLT_PLAN_WP* wp = &plan->wp[i];
        // A new waypoint takes nothing of the one the slot held before.
        memset(wp, 0, sizeof *wp);
        FltPlanWpInit(wp);
        wp->prev = i == 0 ? 0 : i - 1;
        if (i >= count) continue;
        ROUTE_POINT rec;
        memcpy(&rec, block + 1 + i * sizeof rec, sizeof rec);
        wp->seqFlags = rec.flags;
        wp->lat = FltDegToUnits(rec.lat, 90.0);
        wp->lon = FltDegToUnits(rec.lon, 180.0);
        memcpy(wp->ident, rec.id, sizeof rec.id);
        char ident[9];
        IdentText(*wp, ident);
        SysLog("DEBUG: Rec:%d, <%s>\n", static_cast<int>(i), ident);
        if (ident[0] == 'R' && ident[1] == 'W' && ident[2] >= '0' && ident[2] <= '9')
            ResolveRunwayWaypoint(wp);
        else if (MapLoadAirportByID(ident, &g_item) == 1)
            wp->rwyFlags |= kRwyAirport;
    }
}

// Step 3.1: the constraints remembered for this identifier.
void MergeHistory(FLT_PLAN_WP* wp) {
    if (wp->setFlags & kSetRunwayWpt) return;
    char ident[9];
    IdentText(*wp, ident);
    FLT_PLAN_WP h;
    memset(&h, 0, sizeof h);
    if (!FltPlanHistFind(ident, 8, &h)) return;
    wp->alt = h.alt;
    wp->crossBefore = h.crossBefore;
    wp->pathAngle = h.pathAngle;
    const uint8_t kindAndSet = kVnavKindMask | kVnavAltSet;
    uint8_t vnav = static_cast<uint8_t>((wp->vnavFlags & ~kindAndSet) | (h.vnavFlags & kindAndSet));
    vnav = static_cast<uint8_t>(vnav & ~kVnavApproach);
    if (wp->seqFlags & kSeqLast) vnav |= h.vnavFlags & kVnavApproach;
    constexpr uint8_t kRwyBits = kRwyIndexMask | kRwySecondEnd;
    constexpr uint8_t kSetBits = kSetCrossBefore | kSetKind | kSetApproachDefaults | kSetPathAngle;
    vnav = static_cast<uint8_t>(vnav & ~kVnavHistApproach);
    wp->rwyFlags = static_cast<uint8_t>(wp->rwyFlags & ~kRwyBits);
    wp->setFlags = static_cast<uint8_t>(wp->setFlags & ~kSetBits);
    if (vnav & kVnavApproach) {
        vnav |= h.vnavFlags & kVnavHistApproach;
        wp->rwyFlags |= h.rwyFlags & kRwyBits;
        wp->setFlags |= h.setFlags & kSetBits;
    }
    wp->vnavFlags = vnav;
}

void SetKind(FLT_PLAN_WP* wp, uint8_t kind) {
    wp->vnavFlags = static_cast<uint8_t>((wp->vnavFlags & ~kVnavKindMask) | kind);
}

// Step 3.4: the approach defaults of an airport with a runway chosen; true
// when the waypoint is to be stored.
bool ApproachDefaults(FLT_PLAN_WP* wp, bool newRoute) {
    const double elev = g_item.airport.elevation;
    bool mark = false;
    if ((wp->seqFlags & kSeqLast) && !(wp->setFlags & kSetRunwayWpt)) {
        if (!(wp->setFlags & kSetApproachDefaults)) {
            wp->setFlags |= kSetApproachDefaults;
            mark = true;
        }
        if (!(wp->setFlags & kSetPathAngle)) {
            wp->pathAngle = 3.0f;
            wp->setFlags |= kSetPathAngle;
            mark = true;
        }
        if (newRoute || !(wp->vnavFlags & kVnavAltSet)) {
            wp->alt = FltRoundInt(elev + 1000.0);
            wp->vnavFlags |= kVnavAltSet;
            mark = true;
        }
        if (!(wp->setFlags & kSetCrossBefore)) {
            const double dist = CalcDistanceNm(GEO_POS{G_FlightData.lat, G_FlightData.lon}, Pos(*wp));
            wp->crossBefore = dist > 5.0 ? 5.0f : static_cast<float>(FltRoundInt(dist / 10.0) * 10);
            wp->setFlags |= kSetCrossBefore;
            mark = true;
        }
        if (!(wp->setFlags & kSetKind)) {
            SetKind(wp, kVnavAt);
            wp->setFlags |= kSetKind;
            mark = true;
        }
        return mark;
    }
    wp->setFlags = static_cast<uint8_t>(wp->setFlags & ~kSetApproachDefaults);
    const bool fromRoute = (wp->setFlags & kSetRunwayWpt) != 0;
    if (!(wp->vnavFlags & kVnavAltSet) || fromRoute) {
        wp->alt = FltRoundInt(elev);
        wp->vnavFlags |= kVnavAltSet;
    }
    if (!((wp->setFlags & kSetCrossBefore) && !fromRoute)) {
        wp->crossBefore = 0.0f;
        wp->setFlags |= kSetCrossBefore;
    }
    if (!((wp->setFlags & kSetKind) && !fromRoute)) {
        SetKind(wp, kVnavAt);
        wp->setFlags |= kSetKind;
    }
    return true;
}

// Step 3.6: course, length, altitude change, crossing point and angle of the leg.
void LegGeometry(int32_t i, FLT_PLAN_WP* wp, const FLT_PLAN_WP* p) {
    if (!std::isfinite(wp->crossBefore)) wp->crossBefore = 0.0f;
    double course = 0.0, dist = 0.0;
    if (i != 0 && p != wp) {
        course = std::fmod(CalcBearingRad(Pos(*p), Pos(*wp)) * kGeoRadToDeg + 360.0, 360.0);
        dist = CalcDistanceNm(Pos(*p), Pos(*wp));
    }
    wp->legCourse = static_cast<float>(course);
    wp->legDist = static_cast<float>(dist);
    const double altDiff = static_cast<double>(wp->alt) - static_cast<double>(p->alt);
    wp->altDiff = static_cast<float>(altDiff);
    // A crossing distance longer than the leg puts the crossing point on the
    // previous waypoint, never behind it; a negative one, on the waypoint.
    const double before = wp->crossBefore < 0.0f ? 0.0 : wp->crossBefore < dist ? wp->crossBefore : dist;
    const double remaining = dist - before > 0.0 ? dist - before : 0.0;
    if (wp->crossBefore == 0.0f) {
        wp->crossPos = Pos(*wp);
        wp->rwyFlags = static_cast<uint8_t>(wp->rwyFlags & ~kRwyCrossBefore);
    } else {
        wp->crossPos = *CalcDestinationRad(remaining * kNmToRad, course * kGeoDegToRad, Pos(*p));
        wp->rwyFlags |= kRwyCrossBefore;
    }
    double angle = 0.0;
    if (altDiff != 0.0 && remaining != 0.0)
        angle = std::fmod(std::atan(std::fabs(altDiff) / (remaining * kFeetPerNm)) * kGeoRadToDeg + 360.0, 360.0);
    wp->legAngle = static_cast<float>(angle);
}

bool PathAngleOk(double a) { return a >= 2.5 && a <= 4.0; }

// Step 3.7: the glide and aim points of the chosen runway end.
void ApproachGeometry(FLT_PLAN_WP* wp, bool airportLoaded) {
    if (!(wp->setFlags & kSetApproachDefaults))
        wp->pathAngle = wp->legAngle;
    else if (!PathAngleOk(wp->pathAngle))
        wp->pathAngle = 3.0f;
    const int32_t r = wp->rwyFlags & kRwyIndexMask;
    if (!airportLoaded || r >= RunwayCount(g_item)) {
        wp->glidePos = wp->aimPos = GEO_POS{0, 0};
        return;
    }
    const double elev = g_item.airport.elevation;
    wp->fieldElev = static_cast<float>(elev);
    wp->patternAlt = static_cast<float>(elev + 1000.0);
    const double a = PathAngleOk(wp->pathAngle) ? wp->pathAngle : 3.0;
    const MAP_RUNWAY& rw = g_item.runways[r];
    const GEO_POS end1{rw.lat1, rw.lon1}, end2{rw.lat2, rw.lon2};
    const bool second = (wp->rwyFlags & kRwySecondEnd) != 0;
    const GEO_POS& t = second ? end2 : end1;
    const GEO_POS& o = second ? end1 : end2;
    const double c = CalcBearingRad(o, t);
    wp->aimPos = *CalcDestinationRad(kAimRad, c + kPi, t);
    const double glideNm = (wp->patternAlt - wp->fieldElev) / (std::tan(a * kGeoDegToRad) * kFeetPerNm);
    wp->glidePos = *CalcDestinationRad(glideNm * kNmToRad, c, t);
}

// Step 3: the waypoint pass.
void WaypointPass(FLT_PLAN* plan, bool local, bool newRoute) {
    const int32_t count = plan->count < 0 ? 0 : plan->count > kFltPlanWpts ? kFltPlanWpts : plan->count;
    for (int32_t i = 0; i < count; ++i) {
        FLT_PLAN_WP* wp = &plan->wp[i];
        const FLT_PLAN_WP* p = FltPlanPrev(plan, wp);
        bool mark = false;
        if (local) MergeHistory(wp);
        if ((wp->seqFlags & (kSeqInRoute | kSeqActive)) == (kSeqInRoute | kSeqActive)) plan->curLeg = i;

        bool airport = false;
        if (wp->rwyFlags & kRwyAirport) {
            char ident[9];
            IdentText(*wp, ident);
            airport = MapLoadAirportByID(ident, &g_item) == 1;
        }
        if (airport && (wp->vnavFlags & kVnavApproach)) {
            if (!FltPlanResolveRunway(wp, &g_item)) mark = true;
        } else {
            if (wp->vnavFlags & kVnavApproach) mark = true;
            wp->vnavFlags = static_cast<uint8_t>(wp->vnavFlags & ~kVnavApproach);
        }

        if (local && airport && (wp->vnavFlags & kVnavApproach) && ApproachDefaults(wp, newRoute)) mark = true;

        if (local) {
            if (i == 0 && (wp->ident[0] == '\0' || wp->ident[0] == ' ')) {
                memset(wp->ident, 0, sizeof wp->ident);
                memcpy(wp->ident, "PPOS", 4);
                if (newRoute) {
                    wp->alt = G_Nav.altBug;
                    SetKind(wp, kVnavAt);
                    wp->vnavFlags = static_cast<uint8_t>(wp->vnavFlags & ~kVnavAltSet);
                    wp->crossBefore = 0.0f;
                    mark = true;
                }
            }
            // A waypoint that came without any altitude (a new one the
            // history does not know) is stored with the bug's; one whose
            // altitude was never set follows the bug.
            if (wp->alt == kFltAltNone) {
                wp->alt = G_Nav.altBug;
                wp->vnavFlags = static_cast<uint8_t>(wp->vnavFlags & ~kVnavAltSet);
                mark = true;
            }
            if (!(wp->vnavFlags & kVnavAltSet)) wp->alt = G_Nav.altBug;
        }

        LegGeometry(i, wp, p);
        if ((wp->rwyFlags & kRwyAirport) && (wp->vnavFlags & kVnavApproach)) ApproachGeometry(wp, airport);
        if (!std::isfinite(wp->pathAngle)) wp->pathAngle = 0.0f;
        if (mark) FltPlanHistSave(wp);
    }
}

// Step 7: one line per leg, once, 10 s after a new route.
void RouteLog(const FLT_PLAN* plan) {
    if (!g_route.logPending || GetNowTicks() - g_route.routeTick < kRouteLogTicks) return;
    g_route.logPending = 0;
    const int32_t count = plan->count > kFltPlanWpts ? kFltPlanWpts : plan->count;
    if (count < 2) return;
    for (int32_t k = 1; k < count; ++k) {
        const FLT_PLAN_WP& wp = plan->wp[k];
        const int32_t prev = wp.prev >= 0 && wp.prev < kFltPlanWpts ? wp.prev : k;
        const FLT_PLAN_WP& p = plan->wp[prev];
        char org[9], dest[9];
        IdentText(p, org);
        IdentText(wp, dest);
        SysLog("INFO FP:%d Org:%s(%d) Dest:%s(%d)\n", static_cast<int>(k), org, static_cast<int>(p.alt), dest,
               static_cast<int>(wp.alt));
    }
}

}  // namespace

void FltPlanUpdate() {
    const int32_t n = G_Nav.fltPlan.activePlan;
    FLT_PLAN* plan = FltPlanGet(n);
    if (plan == nullptr) return;
    const bool local = FltPlanIsRemote(n) == 0;
    bool newRoute = false;

    // 1: a changed route block makes a new plan.
    if (local) {
        const uint8_t* block = G_Nav.src[n] + kRouteBlockOffset;
        const uint32_t crc = CalcCrc32(block, kRouteBlockSize);
        if (crc != plan->routeCrc) {
            RebuildPlan(plan, block);
            plan->routeCrc = crc;
            newRoute = true;
        }
    }

    if (plan->valid) {
        // 3: constraints and geometry after a new route or a change.
        if (newRoute || plan->changed) WaypointPass(plan, local, newRoute);
        // 4-6: evaluation, at least every 0.25 s, and the broadcast.
        const uint32_t now = GetNowTicks();
        if (plan->valid && (newRoute || plan->changed || now - g_route.evalTick > kEvalTicks)) {
            g_route.evalTick = now;
            plan->changed = 0;
            const int32_t count = plan->count < 0 ? 0 : plan->count > kFltPlanWpts ? kFltPlanWpts : plan->count;
            for (int32_t i = 0; i < count; ++i) FltPlanComputeLegs(plan, &plan->wp[i]);
            FltPlanVnavUpdate();
            if (local && n <= 3) QXS_fileBroadcast(kNetItemFltPlan0 + n);
        }
    }

    RouteLog(plan);
}

int FltPlanResolveRunway(FLT_PLAN_WP* wp, MAP_ITEM* item) {
    if (wp == nullptr || !(wp->vnavFlags & kVnavApproach)) return 0;
    memset(wp->rwyName, 0, sizeof wp->rwyName);
    if (item == nullptr) {
        wp->vnavFlags = static_cast<uint8_t>(wp->vnavFlags & ~kVnavApproach);
        return 0;
    }
    MapLoadRunways(item, &G_mapHeader);
    const int32_t r = wp->rwyFlags & kRwyIndexMask;
    char ends[2][kRunwayNameLen + 1];
    const int e = (wp->rwyFlags & kRwySecondEnd) ? 1 : 0;
    if (r >= RunwayCount(*item) || !RunwayEnds(item->runways[r].nameIndex, ends[0], ends[1]) || ends[e][0] == '\0') {
        wp->vnavFlags = static_cast<uint8_t>(wp->vnavFlags & ~kVnavApproach);
        return 0;
    }
    snprintf(wp->rwyName, 7, "%s", ends[e]);
    return 1;
}

void ResetFltPlanRouteState() { g_route = {}; }

int32_t FltPlanRunwayCount(const MAP_ITEM& item) {
    if (!item.runwaysLoaded) return 0;
    const int32_t n = item.airport.numRunways;
    return n < kItemRunways ? n : kItemRunways;
}
