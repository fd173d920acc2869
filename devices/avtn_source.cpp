// The GPS source from the aviation format: the slot's G_AvtnBlk entry turned
// into the GPS part and the route part of its source record. Tracks, the
// desired track and the bearing arrive magnetic; positions as positive degrees
// with a hemisphere letter.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/avtn.h"
#include "devices/navupdate.h"
#include "devices/serial.h"
#include "records/navphase.h"

namespace {
constexpr int kRoutePoints = 15;

// The first route entry shown: the window follows the active waypoint
// through a route longer than the record holds.
int32_t RouteWindowStart(const AVTN_BLOCK& b) {
    if (b.numRouteWpts < 16) return 0;
    if (b.activeWpt > 24) return 16;
    if (b.activeWpt > 16) return 8;
    return 0;
}

void CopyRoute(const AVTN_BLOCK& b, NAV_SOURCE* s, uint32_t now) {
    s->routeCount = 0;
    s->routeTime = now;
    std::memset(s->route, 0, sizeof s->route);
    const int32_t start = RouteWindowStart(b);
    for (int32_t i = 0; i < kRoutePoints; ++i) {
        const int32_t e = start + i;
        if (e >= kAvtnRouteWpts) break;
        const AVTN_ROUTE_WPT& w = b.wpt[e];
        if (!w.present) continue;
        ROUTE_POINT& r = s->route[i];
        ++s->routeCount;
        const int32_t seq = (w.flags >> 3) & 31;
        r.flags = static_cast<uint8_t>(1 | ((w.flags & 4) ? 2 : 0) | ((w.flags & 2) ? 4 : 0) |
                                       (seq > 0 ? seq - 1 : 0) << 3);
        std::memcpy(r.id, w.ident, 5);
        r.id[5] = '\0';
        r.lat = w.lat;
        r.lon = w.lon;
    }
}
}  // namespace

NavPathResult UpdateAvtnSource(int32_t slot, int32_t port, NAV_SOURCE* s) {
    NavPathResult result;
    AVTN_BLOCK& b = G_AvtnBlk[slot];
    const uint32_t now = GetNowTicks();
    s->activePart = 1;

    if (now - b.tick > kNavDataTimeout) {
        if (b.valid) SysLog("GPS AVIATION: Message Timeout @%s\n", GetTimeString(4));
        b.valid = 0;
        b.tick = now;
    }
    if (b.valid == 1) {
        s->gpsFlags = s->gpsFlags | kGpsValid;
        s->gpsTime = now;
        s->gpsFlags = b.navStatus != 'V' ? s->gpsFlags | kGpsIntegrity : s->gpsFlags & ~kGpsIntegrity;
    } else {
        if (G_NVRam.systemMode == SYSMODE_GPS_INSTRUMENTS) {
            UpdateGpsSubstitute(slot);
            result.endSteps = false;
            return result;
        }
        if (s->gpsFlags & kGpsValid) SysLog("GPS AVIATION: Data Invalid @%s\n", GetTimeString(4));
        s->gpsFlags = s->gpsFlags & ~kGpsValid;
        NavMissingGpsDataCounted(slot, s, "GPS AVAIATION: MemSet @%s\n");
        return result;
    }

    if (G_Serial[port].msgParsed != 0) {
        G_Nav.srcChanged[slot] = 1;
        // A position off the earth leaves the last one standing.
        if (std::fabs(b.lat) <= 90.0f && std::fabs(b.lon) <= 180.0f)
            NavSetPosition(s, b.latHemi == 'S' ? -b.lat : b.lat, b.lonHemi == 'W' ? -b.lon : b.lon);
        NavPositionUsable(s);

        s->gpsFlags = s->gpsFlags | kGpsFix;
        const int32_t trackMag = NavAngle(NavRound(b.track * 10.0, -360000, 360000));
        s->trackMag = static_cast<int16_t>(trackMag);
        s->trackTrue = static_cast<int16_t>(NavAngle(trackMag + 3600 - s->magVar));
        s->gndSpeed = static_cast<uint16_t>(std::abs(NavRound(b.groundSpeed * 10.0, -65535, 65535)));
        s->gpsAlt = (s->gpsFlags & kGpsUsable) ? b.altitude : kNoAltitude;

        if (s->obsMode == 1) {
            s->dtk = static_cast<int16_t>(NavAngle(static_cast<int64_t>(s->obsCourse) * 10));
        } else {
            const int32_t dtk = NavAngle(NavRound(b.desiredTrack * 10.0, -360000, 360000));
            s->dtk = static_cast<int16_t>(dtk);
            s->obsCourse = static_cast<int16_t>(NavRound(dtk / 10.0, 0, 360));
        }
        s->gpsFlags = s->gpsFlags | kGpsDtk;

        const int32_t xtk = NavRound(b.xte * 100.0, -9999, 9999);
        s->xtk = static_cast<int16_t>(b.xteDir == 'R' ? -xtk : xtk);

        s->gpsFlags = s->gpsFlags & ~kGpsPhaseBits;
        s->cdiScale = static_cast<int16_t>(GetCdiFullScale(0));
        s->brgToWpt = static_cast<int16_t>(NavAngle(NavRound(b.bearing * 10.0, -360000, 360000)));
        s->vmg = static_cast<int16_t>(CosComponent(s->brgToWpt, s->trackMag, s->gndSpeed));
        s->distToWpt = static_cast<uint16_t>(std::abs(NavRound(b.distance * 10.0, -65535, 65535)));

        if (b.activeWpt < kAvtnRouteWpts) {
            const AVTN_ROUTE_WPT& w = b.wpt[b.activeWpt];
            s->gpsFlags = w.present ? s->gpsFlags | kGpsWptPos : s->gpsFlags & ~kGpsWptPos;
            s->wptLat = w.lat;
            s->wptLon = w.lon;
        } else {
            s->gpsFlags = s->gpsFlags & ~kGpsWptPos;
            s->wptLat = s->lat;
            s->wptLon = s->lon;
        }

        if (b.destId[0] == '\0' || b.destId[0] == '-') {
            std::memset(s->wptId, 0, sizeof s->wptId);
            s->gpsFlags = s->gpsFlags & ~kGpsWptId;
        } else {
            s->gpsFlags = (s->gpsFlags & kGpsWptPos) ? s->gpsFlags | kGpsWptId : s->gpsFlags & ~kGpsWptId;
            if ((s->gpsFlags & kGpsWptId) && std::memcmp(b.destId, s->wptId, 8) != 0) result.wptChanged = true;
            std::memcpy(s->wptId, b.destId, 8);
        }

        // eteSec, phase and full scale from the waypoint; phase 0 without one.
        NavTimeToGo(s);
        const double distDest = std::trunc(b.distDest * 10.0);
        s->distToDest =
            static_cast<uint16_t>(std::isnan(distDest) || distDest < 0 ? 0 : distDest > 65535 ? 65535 : distDest);

        s->gpsFlags = s->gpsFlags & ~(kGpsVdevValid | kGpsArinc10 | kGpsVdevUsable);
        s->vdevWord = 79;
        s->rollSteerValid = 0;
        s->rollSteer = 0;
        s->rollSteerWord = 81;

        // The leg origin: the route entry before the active one.
        if (b.activeWpt == 0 || b.activeWpt > kAvtnRouteWpts) {
            s->gpsFlags = s->gpsFlags & ~kGpsFrom;
        } else {
            const AVTN_ROUTE_WPT& from = b.wpt[b.activeWpt - 1];
            s->gpsFlags = from.present ? s->gpsFlags | kGpsFrom : s->gpsFlags & ~kGpsFrom;
            s->fromLat = from.lat;
            s->fromLon = from.lon;
        }

        CopyRoute(b, s, now);
        NavGoodUpdate(slot);
    }
    return result;
}
