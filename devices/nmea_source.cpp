// The GPS source from NMEA: the sentence records of a slot (RMC, GGA, PGRMZ,
// RMB, BOD, APB, PGRMH, RTE/WPL) turned into the GPS part and the route part
// of its source record.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navupdate.h"
#include "devices/nmea.h"
#include "devices/serial.h"
#include "records/navphase.h"

namespace {
constexpr int kRoutePoints = 15;

bool IsFixMode(char c) { return c == 'D' || c == 'A' || c == 'E' || c == 'S'; }

bool IsIntegrityFix(int32_t q) { return (q >= 1 && q <= 5) || q == 8; }

double Signed(float degrees, char hemi, char negative) { return hemi == negative ? -degrees : degrees; }

// Integrity and altitude of a valid RMC.
void IntegrityAndAltitude(const NMEA_BLOCK& b, NAV_SOURCE* s) {
    uint32_t flags = s->gpsFlags;
    if (b.gga.valid) {
        if (IsIntegrityFix(b.gga.fixQuality)) {
            flags |= kGpsIntegrity;
            const double alt = b.gga.altitude;
            s->gpsAlt = static_cast<int16_t>(b.gga.altUnits == 'M' ? NavRound(alt * 3.28084, INT16_MIN, INT16_MAX)
                                                                    : NavRound(std::trunc(alt), INT16_MIN, INT16_MAX));
        } else {
            flags &= ~kGpsIntegrity;
            s->gpsAlt = kNoAltitude;
        }
    } else {
        if (IsFixMode(b.rmc.mode)) {
            flags |= kGpsIntegrity;
        } else {
            if (flags & kGpsIntegrity) SysLog("INFO: GPS NMEA Integrity Fail @%s\n", GetTimeString(4));
            flags &= ~kGpsIntegrity;
        }
        if (b.rmz.valid && b.rmz.fixDim > 1) {
            const double alt = b.rmz.altitude;
            s->gpsAlt = static_cast<int16_t>(b.rmz.altUnits == 'm' ? NavRound(std::trunc(alt * 3.28084), INT16_MIN, INT16_MAX)
                                                                    : NavRound(alt, INT16_MIN, INT16_MAX));
        } else {
            s->gpsAlt = kNoAltitude;
        }
    }
    s->gpsFlags = flags;
}

// Angular difference of two directions in tenths, 0..1800.
int32_t AngleApart(int32_t a, int32_t b) {
    int32_t d = std::abs(NavAngle(a) - NavAngle(b));
    return d > 1800 ? 3600 - d : d;
}

int32_t DistanceTenths(const GEO_POS& a, const GEO_POS& b) {
    const double nm = CalcDistanceNm(a, b);
    return nm < 0 ? 0 : NavRound(nm * 10.0, 0, 65535);
}

// Rebuilds the route part from the received route list.
void RebuildRoute(NAV_SOURCE* s, const NMEA_RTE& rte, const char* origin) {
    const int32_t n = rte.numWpts < 0 ? 0 : rte.numWpts > kNmeaRouteWpts ? kNmeaRouteWpts : rte.numWpts;
    s->routeCount = 0;
    std::memset(s->route, 0, sizeof s->route);
    int32_t active = -1;
    if (n >= 2 && origin[0] != '\0' && origin[0] != '-') {
        for (int32_t i = 1; i < n && active < 0; ++i)
            if (std::strncmp(rte.wpt[i].ident, s->wptId, 8) == 0 && std::strncmp(origin, rte.wpt[i - 1].ident, 8) == 0)
                active = i;
    }
    const int32_t m = active >= 0 ? n : n + 2;
    const uint8_t parity = static_cast<uint8_t>(((m - 1) & 1) << 2);
    int32_t record = 0;
    int32_t point = 0;
    uint32_t distToDest = s->distToWpt;
    GEO_POS prev = NavUnits(s->lat, s->lon);
    if (active >= 0) {
        if (n > kRoutePoints && n - active - 1 <= kRoutePoints) point = active;
    } else {
        ROUTE_POINT& from = s->route[0];
        from.flags = static_cast<uint8_t>(((s->gpsFlags & kGpsFrom) ? 1 : 0) | ((m & 1) << 2));
        std::memcpy(from.id, " ", 2);
        from.lat = s->fromLat;
        from.lon = s->fromLon;
        ROUTE_POINT& to = s->route[1];
        to.flags = static_cast<uint8_t>(((s->gpsFlags & kGpsWptPos) ? 1 : 0) | 2 | parity | 1 << 3);
        std::memcpy(to.id, s->wptId, 5);
        to.lat = s->wptLat;
        to.lon = s->wptLon;
        s->routeTime = GetNowTicks();
        s->routeCount = 2;
        record = 2;
    }
    for (; record < kRoutePoints && point < n; ++record, ++point) {
        const NMEA_WPL& w = rte.wpt[point];
        ROUTE_POINT& r = s->route[record];
        if (!w.valid) continue;
        const double lat = Signed(w.lat, w.latHemi, 'S'), lon = Signed(w.lon, w.lonHemi, 'W');
        if (!(std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0)) continue;  // never a position off the earth
        ++s->routeCount;
        r.flags = static_cast<uint8_t>(1 | parity | (record & 31) << 3);
        std::memcpy(r.id, w.ident, 5);
        r.lat = static_cast<float>(lat);
        r.lon = static_cast<float>(lon);
        const GEO_POS here = NavUnits(r.lat, r.lon);
        if (point == active) {
            r.flags = static_cast<uint8_t>(r.flags | 2);
            distToDest = s->distToWpt;
        } else {
            distToDest += static_cast<uint32_t>(DistanceTenths(prev, here));
        }
        prev = here;
    }
    s->distToDest = static_cast<uint16_t>(distToDest > 65535 ? 65535 : distToDest);
}
}  // namespace

NavPathResult UpdateNmeaSource(int32_t slot, int32_t port, NAV_SOURCE* s) {
    NavPathResult result;
    NMEA_BLOCK& b = G_NmeaBlk[slot];
    const uint32_t now = GetNowTicks();
    s->activePart = 1;

    if (!b.rmc.valid) {
        if (G_NVRam.systemMode == SYSMODE_GPS_INSTRUMENTS) {
            UpdateGpsSubstitute(slot);
            result.endSteps = false;
            return result;
        }
        if (s->gpsFlags & kGpsValid)
            SysLog("GPS NMEA: dataValid:0, GGA:%d, RMC:%d @%s\n", static_cast<int>(b.gga.valid), 0, GetTimeString(4));
        s->gpsFlags = s->gpsFlags & ~kGpsValid;
        s->gpsAlt = kNoAltitude;
        NavMissingGpsData(slot, s, "GPS NMEA: MemSet @%s\n");
        return result;
    }
    s->gpsFlags = s->gpsFlags | kGpsValid;
    s->gpsTime = now;
    IntegrityAndAltitude(b, s);

    if (G_Serial[port].msgParsed != 0) {
        G_Nav.srcChanged[slot] = 1;
        s->gpsFlags = s->gpsFlags | kGpsFix;
        NavSetPosition(s, Signed(b.rmc.lat, b.rmc.latHemi, 'S'), Signed(b.rmc.lon, b.rmc.lonHemi, 'W'));
        NavPositionUsable(s);

        const int32_t trackTrue = NavAngle(NavRound(b.rmc.track * 10.0, -360000, 360000));
        s->trackTrue = static_cast<int16_t>(trackTrue);
        s->trackMag = static_cast<int16_t>(NavAngle(s->magVar + trackTrue + 3600));
        s->gndSpeed = static_cast<uint16_t>(std::abs(NavRound(b.rmc.speed * 10.0, -65535, 65535)));

        // Waypoint position: a valid RMB's destination (flagged usable unless
        // its latitude is 0), else the present position; a destination off
        // the earth is never stored.
        const double destLat = Signed(b.rmb.destLat, b.rmb.destLatHemi, 'S');
        const double destLon = Signed(b.rmb.destLon, b.rmb.destLonHemi, 'W');
        const bool rmb = b.rmb.valid != 0;
        const bool onEarth = std::fabs(destLat) <= 90.0 && std::fabs(destLon) <= 180.0;
        if (rmb && onEarth) {
            s->gpsFlags = b.rmb.destLat != 0.0f ? s->gpsFlags | kGpsWptPos : s->gpsFlags & ~kGpsWptPos;
            s->wptLat = static_cast<float>(destLat);
            s->wptLon = static_cast<float>(destLon);
        } else {
            s->gpsFlags = s->gpsFlags & ~kGpsWptPos;
            s->wptLat = s->lat;
            s->wptLon = s->lon;
        }

        // Waypoint identifier and the origin that goes with it.
        const char* id = nullptr;
        const char* origin = "";
        if (rmb && b.rmb.destId[0] != '-') {
            id = b.rmb.destId;
            origin = b.rmb.origId;
        } else if (b.bod.valid && b.bod.destId[0] != '-') {
            id = b.bod.destId;
            origin = b.bod.origId;
        } else if (b.apb.valid && b.apb.destId[0] != '-') {
            id = b.apb.destId;
        }
        if (id != nullptr) {
            s->gpsFlags = (s->gpsFlags & kGpsWptPos) ? s->gpsFlags | kGpsWptId : s->gpsFlags & ~kGpsWptId;
            if ((s->gpsFlags & kGpsWptId) && std::memcmp(id, s->wptId, 8) != 0) result.wptChanged = true;
            std::memcpy(s->wptId, id, 8);
        } else {
            std::memset(s->wptId, 0, sizeof s->wptId);
            s->gpsFlags = s->gpsFlags & ~kGpsWptId;
        }

        // Cross-track only from a valid RMB: a GPS that stops sending RMB
        // must not leave its last deviation standing.
        int32_t xtk = 0;
        if (rmb) {
            xtk = NavRound(b.rmb.xte * 100.0, -9999, 9999);
            if (b.rmb.steerDir == 'L') xtk = -xtk;
        }

        // Desired track.
        const uint32_t wptPos = s->gpsFlags & kGpsWptPos;
        uint32_t dtkValid = 0;
        int32_t dtk = 0;
        if (s->obsMode == 1) {
            dtk = NavAngle(static_cast<int64_t>(s->obsCourse) * 10);
            dtkValid = rmb ? kGpsDtk : 0;
        } else if (b.rmh.valid) {
            dtkValid = wptPos ? kGpsDtk : 0;
            dtk = NavAngle(static_cast<int64_t>(b.rmh.rmhValue7) * 10 + s->magVar + 3600);
        } else if (b.bod.valid) {
            dtkValid = wptPos ? kGpsDtk : 0;
            dtk = NavAngle(NavRound(b.bod.brgMag * 10.0, -360000, 360000));
        } else if (b.apb.valid) {
            dtkValid = wptPos ? kGpsDtk : 0;
            dtk = NavRound(b.apb.brgOrigToDest * 10.0, -360000, 360000);
            if (b.apb.brgOrigToDestType == 'T') dtk += s->magVar;
            dtk = NavAngle(dtk);
        }
        s->gpsFlags = (s->gpsFlags & ~kGpsDtk) | dtkValid;
        if (s->obsMode != 1) s->obsCourse = static_cast<int16_t>(NavRound(dtk / 10.0, 0, 360));

        // The leg origin stays while the leg does.
        if ((s->gpsFlags & kGpsFrom) && (AngleApart(dtk, s->dtk) > 10 || std::abs(xtk - s->xtk) > 100))
            s->gpsFlags = s->gpsFlags & ~kGpsFrom;
        s->dtk = static_cast<int16_t>(dtk);
        s->xtk = static_cast<int16_t>(xtk);

        s->gpsFlags = s->gpsFlags & ~kGpsPhaseBits;
        s->cdiScale = static_cast<int16_t>(GetCdiFullScale(0));
        s->brgToWpt = static_cast<int16_t>(rmb ? NavAngle(NavRound(b.rmb.bearing * 10.0 + s->magVar, -360000, 360000)) : 0);
        s->vmg = static_cast<int16_t>(CosComponent(s->brgToWpt, s->trackMag, s->gndSpeed));
        s->distToWpt = static_cast<uint16_t>(rmb ? std::abs(NavRound(b.rmb.range * 10.0, -65535, 65535)) : 0);
        s->distToDest = s->distToWpt;
        NavTimeToGo(s);

        if (b.rmh.valid && b.rmh.status == 'A') {
            s->vdev = b.rmh.rmhValue3;
            s->vdevScale = 100;
        }
        s->gpsFlags = s->gpsFlags & ~(kGpsVdevValid | kGpsArinc10 | kGpsVdevUsable);
        s->vdevWord = 79;
        s->rollSteerValid = 0;
        s->rollSteer = 0;
        s->rollSteerWord = 81;

        // A new leg origin: the foot of the perpendicular on the course line.
        const uint32_t need = kGpsUsable | kGpsWptPos;
        if ((s->gpsFlags & need) == need && (s->gpsFlags & kGpsFrom) == 0) {
            s->gpsFlags = s->gpsFlags | kGpsFrom;
            if (std::abs(xtk) < 10) {
                s->fromLat = s->lat;
                s->fromLon = s->lon;
            } else {
                const int32_t bearing = NavAngle((xtk <= 0 ? dtk - 900 : dtk + 900) - s->magVar);
                const GEO_POS p = *CalcDestination(std::abs(xtk), bearing, NavUnits(s->lat, s->lon));
                s->fromLat = static_cast<float>(p.lat / 262144.0);
                s->fromLon = static_cast<float>(p.lon / 262144.0);
            }
        }

        // Route part.
        NMEA_RTE& rte = b.rte;
        if (rte.routeIdSeen == 1) {
            s->routeTime = now;
            if (rte.routeComplete == 1 && rte.routePositioned == 1) {
                RebuildRoute(s, rte, origin);
                rte.routeComplete = 0;
                rte.routePositioned = 0;
                std::memset(rte.wpt, 0, sizeof rte.wpt);
            }
        } else {
            NavTwoPointRoute(s);
        }
    }

    if ((s->gpsFlags & kGpsIntegrity) != 0) CheckNmeaGpsTime(b.rmc.utcTime, b.rmc.date);
    NavGoodUpdate(slot);
    return result;
}
