// Display-link handler of the navigation-source modules: the source records
// (items 14..16), the map's route source (17) and the flight plans (29..32).
#include <cstring>

#include "core/netlink.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "map/fltplan.h"
#include "map/mapstate.h"

namespace {
constexpr uint32_t kPlanEditTicks = 8192;  // a waypoint edit sent fewer ticks ago is recent
constexpr uint32_t kOwnRouteTicks = 8192;
constexpr int kRouteWpts = 15;

// Copies a received source record into record n, keeping a course a pilot has
// just set (either display) and this display's source kind.
void TakeSource(int n, const uint8_t* payload) {
    NAV_SOURCE* s = NavSource(n);
    const uint8_t kind = s->obsMode;
    const uint32_t setTick = s->obsTime;
    const int16_t gpsCourse = s->obsCourse;
    const int16_t navCourse = s->obs;
    const uint8_t ownKind = s->kind;
    memcpy(s, payload, kNavSourceSize);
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

bool RouteCountOk(const uint8_t* payload) {
    const NAV_SOURCE* s = reinterpret_cast<const NAV_SOURCE*>(payload);
    if (s->routeCount <= kRouteWpts) return true;
    ++G_netStats.outOfRange;
    return false;
}

bool Receives(int32_t module) {
    const MODULE_CFG& m = G_modules[module];
    return m.netState == 2 && m.netMode == NET_RCV;
}

void CopyPlan(const uint8_t* payload, int32_t plan) {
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
    if (type >= 14 && type <= 16) {
        if (!Receives(type - 10) || !NetIsNewer(datagram, &G_netItems[type]) || !RouteCountOk(p)) return;
        TakeSource(type - 14, p);
        G_Nav.srcChanged[type - 14] = 1;
    } else if (type == 17) {
        if (!NetIsNewer(datagram, &G_netItems[17])) return;
        if (G_mapNav.gotoActive && G_mapNav.routeActive && TicksSince(now, G_mapNav.startTick) < kOwnRouteTicks)
            return;
        if (!RouteCountOk(p)) return;
        TakeSource(3, p);
        const NAV_SOURCE* s = NavSource(3);
        for (int k = 0; k < s->routeCount; ++k)
            if ((s->route[k].flags & 3) == 3) G_mapNav.leg = k;
        G_mapNav.gotoActive = 1;
        G_mapNav.routeActive = 0;  // the route is the other display's: not sent back
        G_Nav.srcChanged[3] = 1;
    } else if (type >= 29 && type <= 31) {
        // A source's own plan is rebuilt on every display from its record; a
        // received one is taken only for a source on no port of this display's
        // range (never, as the ports are assigned).
        if (G_Nav.srcPort[type - 29] > 5 && !recentEdit) CopyPlan(p, type - 29);
    } else if (type == 32) {
        if (!G_mapNav.routeActive && !recentEdit) CopyPlan(p, 3);
    }
}
