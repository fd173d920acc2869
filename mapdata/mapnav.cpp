// The map's own navigation: a direct-to from the present position to a map
// item, flown through the fourth navigation-source record (INTFP), which this
// unit writes as a GPS navigator's data would be written, so that the HSI, the
// autopilot, the map and the scene follow it unchanged. Also the small map
// functions others use: the distance to a waypoint, the map source, an item's
// position and name.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geodesy.h"
#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "mapdata/source_select.h"
#include "netevent/netevent.h"
#include "records/autopilot.h"
#include "records/navphase.h"
#include "mapdata/flight_plans.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapnav.h"
#include "records/flightdata.h"
#include "records/map_page_state.h"
#include "records/nav.h"
#include "ui/toolkit_hooks.h"
#include "ui/screen.h"

MAP_NAV G_mapNav = {};
MAP_ITEM G_mapGotoItem = {};
MAP_ITEM G_mapSelItem = {};
// The active waypoint of each navigation source, loaded from the database by
// the navigation task when the source's waypoint identifier changes.
MAP_ITEM G_navWptItems[3] = {};

namespace {

constexpr int32_t kIntfp = 3;
constexpr int32_t kSourceNone = 4;

// gpsFlags bits this unit reads or writes.
constexpr uint32_t kFlagValid = 1u << 0, kFlagWptId = 1u << 1, kFlagFix = 1u << 3, kFlagFrom = 1u << 4,
                   kFlagTo = 1u << 5, kFlagDtk = 1u << 6, kFlagPhase = 3u << 7, kFlagIntegrity = 1u << 12,
                   kFlagUsable = 1u << 13;
constexpr uint32_t kFlagsCopied = kFlagValid | kFlagFix | kFlagIntegrity | kFlagUsable;

// Route record flags as the map writes them.
constexpr uint8_t kRouteInUse = 0x01, kRouteTo = 0x02, kRouteAdded = 0x04;

// The int16 fields of the record: distances stop at the largest positive
// value, the cross-track at +-99.99 NM as the NMEA sentences carry it.
constexpr int32_t kDistanceMax = 32767;
constexpr int32_t kCrossTrackMax = 9999;
constexpr int32_t kArmCrossTrack = 49;      // 0.49 NM
constexpr int32_t kRestartTimeToGo = 120;   // s beyond the last waypoint (demonstration)
constexpr double kRelocateNm = 100.0;

NAV_SOURCE* Intfp() { return NavSource(kIntfp); }

// A magnetic direction in tenths, 0..3599, whatever variation came with the fix.
int16_t Tenths3600(int32_t tenths) { return static_cast<int16_t>((tenths % 3600 + 3600) % 3600); }

void SendNavEvents() {
    NetSendEvent(NET_EV_NAV_SOURCES, 1);
    G_mapNav.startTick = GetNowTicks();
    NetSendEvent(NET_EV_MAP_SOURCE, 1);
}

// In the simulated-GPS modes a target far away moves the aircraft there.
void RelocateIfFar(const int32_t* target) {
    const uint8_t mode = G_NVRam.systemMode;
    if (mode != SYSMODE_GPS_INSTRUMENTS && mode != SYSMODE_SIMULATION) return;
    const GEO_POS here{G_FlightData.lat, G_FlightData.lon};
    const GEO_POS there{target[0], target[1]};
    const double nm = CalcDistanceNm(here, there);
    if (std::round(nm) <= kRelocateNm) return;
    SysLog("INFO: Relocating to destination\n");
    G_FlightData.gpsLat = G_FlightData.lat = target[0];
    G_FlightData.gpsLon = G_FlightData.lon = target[1];
    G_NVRam.lastLatitude = static_cast<float>(target[0] / 262144.0);
    G_NVRam.lastLongitude = static_cast<float>(target[1] / 262144.0);
    ResetGpsSim();
}

}  // namespace

const int32_t* MapItemPos(const MAP_ITEM* item) {
    if (item == nullptr) return nullptr;
    switch (item->itemKind) {
    case 1: return &item->airport.lat;
    case 2: return &item->navaid.lat;
    case 3: return &item->intersection.lat;
    default: return nullptr;
    }
}

const char* MapItemName(const MAP_ITEM* item) {
    if (item == nullptr) return nullptr;
    switch (item->itemKind) {
    case 1: return item->airport.ident;
    case 2: return item->navaid.ident;
    case 3: return item->intersection.ident;
    default: return nullptr;
    }
}

int32_t MapDistanceTo(const MAP_LATLON* pos, const MAP_LATLON* wpt) {
    if (!G_mapReady || pos == nullptr || wpt == nullptr) return 9999;
    const float nm = static_cast<float>(CalcDistanceNm(GEO_POS{pos->lat, pos->lon}, GEO_POS{wpt->lat, wpt->lon}));
    const double tenths = std::round(static_cast<double>(nm) * 10.0);
    if (tenths == -10.0 || !(tenths >= 0.0) || tenths > 2147483647.0) return 9999;
    return static_cast<int32_t>(tenths);
}

void MapUpdateGpsData(NAV_SOURCE* dst, const NAV_SOURCE* src) {
    if (dst == nullptr || src == nullptr) {
        SysLog("WARNING: Bad Ptr passed to MapUpdateGpsData()\n");
        return;
    }
    if (dst == src) return;
    dst->gpsFlags = (dst->gpsFlags & ~kFlagsCopied) | (src->gpsFlags & kFlagsCopied);
    dst->trackMag = src->trackMag;
    dst->trackTrue = src->trackTrue;
    dst->magVar = src->magVar;
    dst->gndSpeed = src->gndSpeed;
    dst->lat = src->lat;
    dst->lon = src->lon;
    dst->gpsAlt = src->gpsAlt;
    dst->gpsTime = src->gpsTime;
}

void MapBuildRoute(const MAP_ITEM* item) {
    NAV_SOURCE* s = Intfp();
    const char* name = MapItemName(item);
    const int32_t* pos = MapItemPos(item);
    if (name == nullptr || pos == nullptr) return;
    SysLog("DEBUG: Matching rec for <%s> not found adding to end of route\n", name);
    ROUTE_POINT ppos{};
    ppos.flags = kRouteInUse;
    std::snprintf(ppos.id, sizeof ppos.id, "%s", "PPOS");
    ppos.lat = s->lat;
    ppos.lon = s->lon;
    s->route[0] = ppos;
    s->routeCount = 1;
    G_mapNav.armed = 0;
    G_mapNav.leg = 1;
    SysLog("DEBUG: Adding <%s> at rec:%d\n", "PPOS", 0);

    SysLog("DEBUG: Adding <%s> at rec:%d\n", name, 1);
    ROUTE_POINT to{};
    to.flags = static_cast<uint8_t>(kRouteInUse | kRouteTo | kRouteAdded | 1 << 3);
    std::snprintf(to.id, sizeof to.id, "%.5s", name);
    to.lat = static_cast<float>(pos[0] * (1.0 / 262144.0));
    to.lon = static_cast<float>(pos[1] * (1.0 / 262144.0));
    s->route[1] = to;
    s->routeCount = 2;
    s->routeTime = GetNowTicks();
}

void MapStartGoto(const int32_t* args, int32_t count) {
    const int32_t* pos = MapItemPos(&G_mapGotoItem);
    const char* name = MapItemName(&G_mapGotoItem);
    SysLog("DEBUG: MapStartGoto\n");
    if (pos == nullptr || name == nullptr || args == nullptr || count == 0) return;
    const int32_t target[2] = {pos[0], pos[1]};
    char ident[9];
    std::snprintf(ident, sizeof ident, "%.8s", name);

    SysLog("DEBUG: Map Start Route <%s>\n", ident);
    G_mapNav.gotoActive = 1;
    G_mapNav.routeActive = 1;
    G_Nav.mapSrc = kIntfp;

    NAV_SOURCE* s = Intfp();
    s->routeCount = 0;
    std::memset(s->route, 0, sizeof s->route);
    MapBuildRoute(&G_mapGotoItem);

    const uint32_t now = GetNowTicks();
    s->gpsFlags |= kFlagWptId;
    s->gpsTime = now;
    s->routeTime = now;
    MapNavUpdate();

    // The flight plan shown and evaluated follows the course source, which
    // becomes INTFP here (the link's event 17 does the same on the other display).
    FltPlanMarkChanged(kIntfp);
    G_Nav.crsSel = NextCrsSource(kIntfp, 1);
    ApplyCrsSel();
    G_Nav.fltPlan.activePlan = G_Nav.crsSel;
    if (G_Nav.brgSel != kSourceNone) {
        G_Nav.brgSel = NextBrgSource(kIntfp, 1);
        ApplyBrgSel();
    }
    if (G_pageId == kPageSixPack) InitScreenConfig();  // its HSI follows the course source

    SendNavEvents();
    RelocateIfFar(target);
}

void MapNavUpdate() {
    NAV_SOURCE* s = Intfp();
    const int32_t gps = G_Nav.mapGps;
    MapUpdateGpsData(s, gps >= 0 && gps < 5 ? NavSource(gps) : nullptr);
    if ((s->gpsFlags & kFlagValid) == 0 || !G_mapNav.gotoActive || !G_mapNav.routeActive) return;
    G_Nav.srcChanged[kIntfp] = 1;

    const int32_t count = s->routeCount < 15 ? s->routeCount : 15;
    const int32_t leg = G_mapNav.leg;
    if (leg > 0 && leg < count) {
        const ROUTE_POINT from = s->route[leg - 1];
        const ROUTE_POINT to = s->route[leg];
        s->fromLat = from.lat;
        s->fromLon = from.lon;
        s->wptLat = to.lat;
        s->wptLon = to.lon;
        std::memset(s->wptId, 0, sizeof s->wptId);
        std::memcpy(s->wptId, to.id, sizeof to.id);
        s->gpsFlags |= kFlagFrom | kFlagTo | kFlagWptId;
        const uint32_t now = GetNowTicks();
        s->gpsTime = now;
        s->routeTime = now;
    } else {
        s->gpsFlags &= ~(kFlagFrom | kFlagTo);
    }
    if ((s->gpsFlags & (kFlagFrom | kFlagTo)) != (kFlagFrom | kFlagTo)) {
        s->gpsFlags &= ~kFlagDtk;
        return;
    }

    // The route may come from the other display: a position that is no
    // number or off the earth is no position.
    const GEO_POS from{FltDegToUnits(s->fromLat, 90.0), FltDegToUnits(s->fromLon, 180.0)};
    const GEO_POS to{FltDegToUnits(s->wptLat, 90.0), FltDegToUnits(s->wptLon, 180.0)};
    GEO_POS here{};
    MapOwnShipPosition(&here.lat, &here.lon);
    const int32_t magVar = s->magVar;

    s->dtk = Tenths3600(CalcBearingTenths(from, to) + magVar);
    s->gpsFlags |= kFlagDtk;
    const MAP_LATLON p{here.lat, here.lon}, w{to.lat, to.lon};
    const int32_t distance = Clamp(MapDistanceTo(&p, &w), kDistanceMax, 0);
    s->distToWpt = static_cast<uint16_t>(distance);
    s->distToDest = static_cast<uint16_t>(distance);
    s->xtk = static_cast<int16_t>(Clamp(CalcCrossTrack(from, to, here), kCrossTrackMax, -kCrossTrackMax));
    const int32_t phase = GetFlightPhase(distance);
    s->gpsFlags = (s->gpsFlags & ~kFlagPhase) | (static_cast<uint32_t>(phase) & 3u) << 7;
    s->cdiScale = static_cast<int16_t>(GetCdiFullScale(phase));
    s->brgToWpt = Tenths3600(CalcBearingTenths(here, to) + magVar);
    s->vmg = static_cast<int16_t>(CosComponent(s->brgToWpt, s->trackMag, s->gndSpeed));
    s->eteSec = CalcTimeToGo(here, to, s->gndSpeed);

    if (!G_mapNav.routeActive) return;
    const bool ahead = AngleWithin90(s->dtk, s->brgToWpt) != 0;
    if (!G_mapNav.armed) {
        if (!ahead || std::abs(static_cast<int32_t>(s->xtk)) > kArmCrossTrack) return;
        G_mapNav.armed = 1;
        SysLog("DEBUG: Map Nav Transition armed xtrk:%d\n", static_cast<int>(s->xtk));
        return;
    }
    if (ahead) return;
    if (G_mapNav.leg < count - 1) {
        s->route[G_mapNav.leg].flags = static_cast<uint8_t>(s->route[G_mapNav.leg].flags & ~kRouteTo);
        ++G_mapNav.leg;
        s->route[G_mapNav.leg].flags = static_cast<uint8_t>(s->route[G_mapNav.leg].flags | kRouteTo);
        G_mapNav.armed = 0;
        SysLog("DEBUG: Map Nav Transitioning\n");
        return;
    }
    if (G_NVRam.systemMode == SYSMODE_GPS_INSTRUMENTS && s->eteSec > kRestartTimeToGo) {
        const int32_t zero = 0;
        MapStartGoto(&zero, 1);
        // The new route is flown in HNAV and ALTBUG: asked here, set by the
        // autopilot (a layer above) right after this step.
        G_apRequests.latMode = 2;   // HNAV
        G_apRequests.vertMode = 4;  // ALTBUG
        G_apRequests.modesAsked = 1;
        SysLog("DEBUG: Map Nav Restarting flight plan\n");
        G_mapNav.armed = 0;
    }
}

void MapClearNav(const int32_t*, int32_t count) {
    // The YES of the map's own prompt tells the other display; the link's
    // event handler clears without sending it back.
    if (count != 0) NetSendEvent(NET_EV_CLEAR_ROUTE, 0);
    G_mapNav.gotoActive = 0;
    G_mapNav.routeActive = 0;
    G_mapNav.armed = 0;
    G_mapNav.leg = 0;
    NAV_SOURCE* s = Intfp();
    s->gpsFlags &= ~(kFlagWptId | kFlagFrom | kFlagTo | kFlagDtk);
    s->dtk = 0;
    s->xtk = 0;
    s->brgToWpt = 0;
    s->distToWpt = 0;
    s->distToDest = 0;
    s->vmg = 0;
    s->eteSec = 0;
    s->routeCount = 0;
    std::memset(s->route, 0, sizeof s->route);
    std::memset(s->wptId, 0, sizeof s->wptId);
    FltPlanMarkChanged(kIntfp);
    G_mapPageFlags = static_cast<uint8_t>(G_mapPageFlags & ~0x03);
    InitScreenConfig();
}

int MapSetSource(int32_t source) {
    if (source < 0 || source > 4) return 0;
    const NAV_SOURCE* s = NavSource(source);
    if (s->reserved5 == 0 && s->activePart != 1) return 0;
    G_Nav.mapSrc = source;
    G_NVRam.mapSrc = static_cast<uint8_t>(source);
    SysLog("INFO: MapSrc:%d, MapGps:%d\n", static_cast<int>(G_Nav.mapSrc), static_cast<int>(G_Nav.mapGps));
    return 1;
}

void InstallMapdataHooks() {
    G_uiHooks.promptYes[PROMPT_INTERNAL_NAV] = MapStartGoto;
    G_uiHooks.promptYes[PROMPT_STOP_NAV] = MapClearNav;
}
