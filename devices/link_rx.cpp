// Display-link handler of the navigation-source modules: the source records
// (items 14..16), the map's route source (17) and the flight plans (29..32).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/netlink.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "mapdata/flight_plans.h"
#include "mapdata/mapnav.h"

namespace {
constexpr uint32_t kPlanEditTicks = 8192;  // a waypoint edit sent fewer ticks ago is recent
constexpr uint32_t kOwnRouteTicks = 8192;
constexpr int kRouteWpts = 15;

// Copies a received source record into the item's destination, keeping a
// course a pilot has just set (either display) and this display's source kind.
void TakeSource(const NET_ITEM& item, const uint8_t* payload) {
    NAV_SOURCE* s = static_cast<NAV_SOURCE*>(item.rxData);
    const uint8_t kind = s->obsMode;
    const uint32_t setTick = s->obsTime;
    const int16_t gpsCourse = s->obsCourse;
    const int16_t navCourse = s->obs;
    const uint8_t ownKind = s->kind;
    if (!NetTakeItem(item, payload)) return;
    const uint32_t now = GetNowTicks();
    s->gpsTime = now;
    s->navTime = now;
    s->routeTime = now;
    if (kind == 1 || kind == 2) {
        s->obsMode = kind;
        s->obsTime = setTick;
        if (kind == 1)
            s->obsCourse = gpsCourse;
        else
            s->obs = navCourse;
    }
    s->kind = ownKind;
}

using F = NetField;
#define AT(field) static_cast<uint16_t>(offsetof(NAV_SOURCE, field))
#define RP(field) static_cast<uint16_t>(offsetof(NAV_SOURCE, route) + offsetof(ROUTE_POINT, field))
constexpr double kAngle = 3600;  // tenths of a degree, either way (device tracks and bearings)
// A navigation-source record (items 14..17). Time stamps are set here; the
// texts, frequencies, raw device words and the deviations a device gives in
// its own unit may hold any value of their type.
constexpr NET_FIELD_RANGE kSourceRanges[] = {
    {"present", AT(present), F::U8, 0, 1},
    {"activePart", AT(activePart), F::U8, 0, 2},
    {"kind", AT(kind), F::U8, 0, 3},
    {"nameIdx", AT(nameIdx), F::U8, 0, 13},
    {"port", AT(port), F::U8, 0, 5},
    {"obsMode", AT(obsMode), F::U8, 0, 2},
    {"obsCourse", AT(obsCourse), F::I16, 0, 360},  // whole degrees
    {"gpsFlags", AT(gpsFlags), F::U32, 0, (1u << 26) - 1},
    {"dtk", AT(dtk), F::I16, -kAngle, kAngle},
    {"xtk", AT(xtk), F::I16, -9999, 9999},
    {"brgToWpt", AT(brgToWpt), F::I16, -kAngle, kAngle},
    {"trackMag", AT(trackMag), F::I16, -kAngle, kAngle},
    {"trackTrue", AT(trackTrue), F::I16, -kAngle, kAngle},
    {"magVar", AT(magVar), F::I16, -1800, 1800},
    {"eteSec", AT(eteSec), F::I32, -1, INT32_MAX},
    {"lat", AT(lat), F::F32, -90, 90},
    {"lon", AT(lon), F::F32, -180, 180},
    {"fromLat", AT(fromLat), F::F32, -90, 90},
    {"fromLon", AT(fromLon), F::F32, -180, 180},
    {"wptLat", AT(wptLat), F::F32, -90, 90},
    {"wptLon", AT(wptLon), F::F32, -180, 180},
    {"rollSteerValid", AT(rollSteerValid), F::U8, 0, 1},
    {"routeCount", AT(routeCount), F::U8, 0, kRouteWpts},
    {"route lat", RP(lat), F::F32, -90, 90, kRouteWpts, sizeof(ROUTE_POINT)},
    {"route lon", RP(lon), F::F32, -180, 180, kRouteWpts, sizeof(ROUTE_POINT)},
    {"obs", AT(obs), F::I16, 0, 360},  // whole degrees
    {"brgToStation", AT(brgToStation), F::I16, -kAngle, kAngle},
    {"brg2", AT(brg2), F::I16, -kAngle, kAngle},
};
#undef RP
#undef AT

// A flight-plan block (items 29..32): valid word, current leg, count, and the
// link part of each waypoint.
constexpr double kLatUnits = 90.0 * 262144, kLonUnits = 180.0 * 262144;
#define WP(field) static_cast<uint16_t>(12 + offsetof(FLT_PLAN_WP, field))
constexpr NET_FIELD_RANGE kPlanRanges[] = {
    {"valid", 0, F::I32, 0, 1},
    {"curLeg", 4, F::I32, 0, kFltPlanWpts - 1},
    {"count", 8, F::I32, 0, kFltPlanWpts},
    {"wp alt", WP(alt), F::I32, kFltAltLowest, kFltAltNone, kFltPlanWpts, kFltPlanWireWpt},
    {"wp crossBefore", WP(crossBefore), F::F32, 0, kFltCrossBeforeMax, kFltPlanWpts, kFltPlanWireWpt},
    {"wp lat", WP(lat), F::I32, -kLatUnits, kLatUnits, kFltPlanWpts, kFltPlanWireWpt},
    {"wp lon", WP(lon), F::I32, -kLonUnits, kLonUnits, kFltPlanWpts, kFltPlanWireWpt},
    {"wp pathAngle", WP(pathAngle), F::F32, 0, kFltPathAngleMax, kFltPlanWpts, kFltPlanWireWpt},
};
#undef WP

bool SourceOk(int32_t type, const uint8_t* payload) {
    return NetRecordOk(NetSite::Item, type, payload, kNavSourceSize, kSourceRanges);
}

bool Receives(int32_t module) {
    const MODULE_CFG& m = G_modules[module];
    return m.netState == 2 && m.netMode == NET_RCV;
}

// A flight-plan block into the plan its item's registration gives; nothing
// taken, and nothing counted, for an item with no plan.
void CopyPlan(const uint8_t* payload, int32_t type) {
    FLT_PLAN* plan = static_cast<FLT_PLAN*>(G_netItems[type].rxData);
    if (plan == nullptr || !NetRecordOk(NetSite::Item, type, payload, kFltPlanBlockSize, kPlanRanges)) return;
    if (!NetCopyFlightPlan(payload, plan)) ++G_netStats.outOfRange;
}
}  // namespace

void NetRxNavSrc(const uint8_t* datagram, int32_t) {
    const uint32_t now = GetNowTicks();
    const bool recentEdit =
        G_netEvent.sentCode == NET_EV_FPL_WAYPOINT && TicksSince(now, G_netEvent.sentTick) < kPlanEditTicks;
    if (!NetCheckHeader(datagram)) return;
    const int32_t type = NetItemType(datagram);
    const uint8_t* p = NetPayload(datagram);
    if (type >= kNetItemTypes) return;
    NET_ITEM& item = G_netItems[type];
    if (type >= kNetItemNavSrc0 && type < kNetItemMapRoute) {
        if (item.rxData == nullptr || !Receives(MOD_NAVSRC1 + type - kNetItemNavSrc0) ||
            !NetIsNewer(datagram, &item) || !SourceOk(type, p))
            return;
        TakeSource(item, p);
        G_Nav.srcChanged[type - kNetItemNavSrc0] = 1;
    } else if (type == kNetItemMapRoute) {
        if (item.rxData == nullptr || !NetIsNewer(datagram, &item)) return;
        if (G_mapNav.gotoActive && G_mapNav.routeActive && TicksSince(now, G_mapNav.startTick) < kOwnRouteTicks)
            return;
        if (!SourceOk(kNetItemMapRoute, p)) return;
        TakeSource(item, p);
        const NAV_SOURCE* s = static_cast<const NAV_SOURCE*>(item.rxData);
        for (int k = 0; k < s->routeCount; ++k)
            if ((s->route[k].flags & 3) == 3) G_mapNav.leg = k;
        G_mapNav.gotoActive = 1;
        G_mapNav.routeActive = 0;  // the route is the other display's: not sent back
        G_Nav.srcChanged[3] = 1;
    } else if (type >= kNetItemFltPlan0 && type < kNetItemFltPlanLast) {
        // A source's own plan is rebuilt on every display from its record; a
        // received one is taken only for a source on no port of this display's
        // range (never, as the ports are assigned).
        if (G_Nav.srcPort[type - kNetItemFltPlan0] > 5 && !recentEdit) CopyPlan(p, type);
    } else if (type == kNetItemFltPlanLast) {
        if (!G_mapNav.routeActive && !recentEdit) CopyPlan(p, type);
    }
}
