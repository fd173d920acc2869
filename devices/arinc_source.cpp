// The GNAV source of an ARINC adapter: the slot's labels turned into the NAV
// part (VOR/ILS) and the GPS part of one record, so that the pilot switches
// the same source between the two as the navigator does. An aviation-format
// stream from the same navigator completes the GPS part with the altitude,
// the waypoint and the route.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/arinc.h"
#include "devices/avtn.h"
#include "devices/navupdate.h"
#include "devices/serial.h"
#include "records/navphase.h"
#include "mapdata/mapdb.h"
#include "mapdata/maprecords.h"
#include "ui/knobs.h"
#include "ui/softkeys.h"

namespace {
constexpr uint32_t kFreshTicks = 0x28000;  // 5 s
constexpr uint32_t kMissTicks = 0x667;     // 50 ms
constexpr int32_t kMissLimit = 10;
constexpr int32_t kPosReportsSettle = 10;
constexpr int kRoutePoints = 15;

constexpr uint16_t kNavValid = 1u << 0, kNavStatus1 = 1u << 1, kNavLoc = 1u << 2, kNavFrom = 1u << 3,
                   kNavTo = 1u << 4, kNavGs = 3u << 5, kNavDev = 1u << 8, kNavPresent = 1u << 9,
                   kNavBrg = 1u << 10, kNavBrg2 = 1u << 11, kNavId = 1u << 12;
constexpr uint32_t kGpsArinc9 = 1u << 9, kGpsDesiredIsCourse = 1u << 25, kGpsGlidePath = 1u << 17;
constexpr uint32_t kGpsApproachType = 7u << 14, kGpsDiscreteField = 0x7Fu << 18;

// Position reports with a fresh position since the last loss, per slot: one
// adapter's loss must not touch another's integrity.
int32_t g_posReports[3];

// The waypoint last looked up in the map database, per slot.
struct WptLookup {
    char id[8];
    bool found;
    float lat, lon;
};
WptLookup g_lookup[3];
MAP_ITEM g_item;

enum class Status { Usable, AnyButOne, NormalOnly };

bool Fresh(const ARINC_LABEL& e, uint32_t now, Status st = Status::Usable) {
    if (!e.valid || now - e.tick >= kFreshTicks) return false;
    switch (st) {
        case Status::AnyButOne: return e.ssm != 1;
        case Status::NormalOnly: return e.ssm == 3;
        default: return e.ssm >= 2;
    }
}

// Freshness with the miss rule: a fresh entry resets its count; a stale one
// counts at most once per 50 ms.
bool Use(ARINC_LABEL& e, uint32_t now, Status st = Status::Usable) {
    if (Fresh(e, now, st)) {
        e.missCount = 0;
        return true;
    }
    if (e.missCount == 0 || now - e.missTick >= kMissTicks) {
        e.missTick = now;
        if (e.missCount <= kMissLimit) ++e.missCount;
    }
    return false;
}

bool Fallback(const ARINC_LABEL& e) { return e.missCount > kMissLimit; }

uint32_t Bits(uint32_t flags, uint32_t mask, bool on) { return on ? flags | mask : flags & ~mask; }

int16_t Clamp16(int32_t v, int32_t lo = INT16_MIN, int32_t hi = INT16_MAX) {
    return static_cast<int16_t>(v < lo ? lo : v > hi ? hi : v);
}

// A negative speed or distance of a signed label is none.
uint16_t Clamp16u(int32_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v); }

bool OnEarth(double lat, double lon) { return std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0; }

void ActivePartAndCdi(int32_t slot, const ARINC_BLOCK& b, NAV_SOURCE* s) {
    const uint8_t part = b.gpsCourse.bits14 == 2 ? 2 : 1;
    s->activePart = part;
    if (G_Nav.crsSel != slot) return;
    const bool nav = (G_Nav.flags & 2) != 0;
    if (nav == (part == 2)) return;
    G_Nav.flags = static_cast<uint16_t>(part == 2 ? G_Nav.flags | 2 : G_Nav.flags & ~2);
    UpdateKnobMasks();
    G_softkeyRefresh = 1;
}

void UpdateNavPart(int32_t slot, ARINC_BLOCK& b, NAV_SOURCE* s, uint32_t now, bool newData) {
    uint16_t f = s->navFlags;
    if (!b.vorValid || now - b.vorTick > kNavDataTimeout) {
        if (f & kNavValid) SysLog("VOR ARINC: Freq Message Timeout @%s\n", GetTimeString(4));
        f = static_cast<uint16_t>(f & ~kNavValid);
    } else {
        f = static_cast<uint16_t>(f | kNavValid);
    }
    s->navFlags = f;
    s->navTime = now;
    if (!(f & kNavValid)) {
        NavMissingNavData(slot, s, "ARINC_VOR: MemSet @%s\n");
        return;
    }
    if (newData) {
        G_Nav.srcChanged[slot] = 1;
        int32_t seeded = G_Nav.locCourseSeeded[slot];  // packed record: by value
        if (Use(b.gsDev, now)) {
            s->gsDev = Clamp16(NavRound(b.gsDev.value * 0.5714, -120, 120));
            f |= kNavGs;
        } else {
            f = static_cast<uint16_t>(f & ~kNavGs);
        }
        if (Use(b.vorFreq, now, Status::AnyButOne)) {
            f = static_cast<uint16_t>(Bits(f, kNavLoc, b.vorFreq.flag16 != 0));
            if (!(f & kNavLoc)) {
                f = static_cast<uint16_t>(Bits(f, kNavDev, b.vorBearing.ssm >= 2));
                seeded = 0;
            } else {
                const bool loc = Fresh(b.locDev, now);
                f = static_cast<uint16_t>(Bits(f, kNavDev, loc));
                // The localizer course is taken once from the GPS course.
                if (loc && s->activePart == 2 && (s->gpsFlags & kGpsValid) && seeded == 0) {
                    s->obs = s->obsCourse;
                    seeded = 1;
                }
            }
        } else if (Fallback(b.vorFreq)) {
            f = static_cast<uint16_t>(f & ~(kNavLoc | kNavDev));
            seeded = 0;
        }
        G_Nav.locCourseSeeded[slot] = seeded;
        if (Use(b.vorBearing, now)) {
            s->brgToStation = Clamp16(b.vorBearing.value);
            f |= kNavBrg;
        } else if (Fallback(b.vorBearing)) {
            f = static_cast<uint16_t>(f & ~kNavBrg);
        }
        f |= kNavPresent;
        if (!(f & kNavLoc)) {
            const int32_t obs = s->obs * 10;
            if (AngleWithin90(obs, s->brgToStation)) f = static_cast<uint16_t>((f | kNavTo) & ~kNavFrom);
            else f = static_cast<uint16_t>((f | kNavFrom) & ~kNavTo);
            s->cdiDev = Clamp16(AngleDiff90(obs, s->brgToStation));
        } else if (Use(b.locDev, now)) {
            s->cdiDev = Clamp16(NavRound(b.locDev.value * 0.66667, INT16_MIN, INT16_MAX));
            f = static_cast<uint16_t>(f & ~(kNavFrom | kNavTo));
        } else if (Fallback(b.locDev)) {
            s->cdiDev = 0;
            f = static_cast<uint16_t>(f & ~(kNavFrom | kNavTo));
        }
        f = static_cast<uint16_t>((f & ~(kNavStatus1 | kNavBrg2)) | kNavId);
        s->navFlags = f;
        s->freqMhz = Clamp16(b.vorFreq.mhz);
        s->freqKhz = Clamp16(b.vorFreq.hundredths);
        std::memset(s->navId, 0, sizeof s->navId);
        std::memcpy(s->navId, "****", 4);
        s->brg2 = 0;
        s->stbyMhz = s->stbyKhz = 0;
    }
    NavGoodUpdate(slot);
}

// The GPS part's fields from the labels, after a new message.
void GpsLabels(int32_t slot, ARINC_BLOCK& b, NAV_SOURCE* s, uint32_t now) {
    uint32_t f = s->gpsFlags;
    const uint8_t* d = b.gpsDiscrete.discrete;

    // Integrity: the integrity-failure discrete.
    if (d[5] == 0) {
        f |= kGpsIntegrity;
    } else {
        if (f & kGpsIntegrity) SysLog("WARNING: ARINC GPS_INTEG_FAIL @%s\n", GetTimeString(4));
        f &= ~kGpsIntegrity;
    }

    // Position: the first reports after a loss only settle the count.
    const bool latOk = Use(b.latitude, now, Status::NormalOnly);
    const bool lonOk = Use(b.longitude, now);
    int32_t& reports = g_posReports[slot];
    if (latOk && lonOk) {
        if (reports <= kPosReportsSettle) ++reports;
        if (reports <= kPosReportsSettle) {
            f &= ~(kGpsIntegrity | kGpsUsable);
        } else {
            s->gpsFlags = f;
            if (NavSetPosition(s, b.latitude.degrees, b.longitude.degrees)) NavPositionUsable(s);
            else s->gpsFlags = s->gpsFlags & ~kGpsUsable;  // a position off the earth is never used
            f = s->gpsFlags;
        }
    } else if (Fallback(b.latitude) || Fallback(b.longitude)) {
        reports = 0;
        f &= ~(kGpsIntegrity | kGpsUsable);
    }

    if (Use(b.trackTrue, now)) {
        s->trackTrue = Clamp16(b.trackTrue.value);
        s->trackMag = Clamp16(NavAngle(s->magVar + b.trackTrue.value + 3600));
        f |= kGpsFix;
    } else if (Fallback(b.trackTrue)) {
        f &= ~kGpsFix;
    }
    s->gndSpeed = Clamp16u(b.groundSpeed.value);

    if (Use(b.gpsCourse, now)) f = Bits(f, kGpsDesiredIsCourse, b.gpsCourse.bit13 == 0);
    else if (Fallback(b.gpsCourse)) f &= ~kGpsDesiredIsCourse;

    if (!(f & kGpsDesiredIsCourse) && s->obsMode != 1) {
        if (Use(b.desiredTrack, now)) {
            const int32_t dtk = NavAngle(b.desiredTrack.value + 3600 + s->magVar);
            s->dtk = Clamp16(dtk);
            s->obsCourse = Clamp16(NavRound(dtk / 10.0, 0, 360));
            f |= kGpsDtk;
        } else if (Fallback(b.desiredTrack)) {
            f &= ~kGpsDtk;
            s->dtk = Clamp16(NavAngle(s->obsCourse * 10));
        }
    } else {
        s->dtk = Clamp16(NavAngle(s->obsCourse * 10));
        f |= kGpsDtk;
    }

    if (Use(b.wptBearing, now)) s->brgToWpt = Clamp16(NavAngle(b.wptBearing.value + 3600 + s->magVar));
    else if (Fallback(b.wptBearing)) s->brgToWpt = 0;
    if (Use(b.distToGo, now))
        s->distToWpt = Clamp16u(b.distToGo.value);

    // No label gives the waypoint position: its entry is never fresh.
    Use(b.wptPosition, now);
    if (Fallback(b.wptPosition)) f &= ~(kGpsWptId | kGpsFrom | kGpsWptPos);

    if (f & kGpsWptPos) {
        // The origin 1.5 legs' distance behind the waypoint on the desired track.
        const int32_t back = NavAngle(s->dtk + 1800 - s->magVar);
        const GEO_POS p = *CalcDestination(s->distToWpt * 15, back, NavUnits(s->wptLat, s->wptLon));
        s->fromLat = static_cast<float>(p.lat / 262144.0);
        s->fromLon = static_cast<float>(p.lon / 262144.0);
        f |= kGpsFrom;
        s->eteSec = CalcTimeToGo(NavUnits(s->lat, s->lon), NavUnits(s->wptLat, s->wptLon), s->gndSpeed);
    } else {
        f &= ~kGpsFrom;
        s->eteSec = -1;
    }
    s->vmg = static_cast<int16_t>(CosComponent(s->brgToWpt, s->trackMag, s->gndSpeed));

    if (Use(b.crossTrack, now)) {
        s->xtk = Clamp16(-b.crossTrack.value, -9999, 9999);
        const int32_t phase = d[6] & 3;
        f = (f & ~kGpsPhaseBits) | static_cast<uint32_t>(phase) << 7;
        const int32_t scale = Fresh(b.latScale, now) ? std::abs(b.latScale.value) : 0;
        s->cdiScale = Clamp16(scale != 0 ? scale : GetCdiFullScale(phase));
    } else if (Fallback(b.crossTrack)) {
        f &= ~(kGpsPhaseBits | kGpsDtk);
        s->xtk = 0;
        s->cdiScale = static_cast<int16_t>(GetCdiFullScale(0));
    }

    if (Use(b.vertDev, now)) {
        s->vdev = Clamp16(b.vertDev.value);
        s->vdevScale = Clamp16(b.vertScale.value);
        s->vdevWord = b.vertDev.word;
        const bool usable = s->vdevScale > 0;
        f = Bits(f, kGpsVdevValid | kGpsVdevUsable, usable);
        f = Bits(f, kGpsArinc9, b.vertDev.extra[0] != 0);
        f = Bits(f, kGpsArinc10, b.vertDev.extra[1] != 0);
    } else if (Fallback(b.vertDev)) {
        f = (f & ~kGpsVdevValid) | kGpsVdevUsable;
        s->vdevWord = 0117;
    }

    if (Use(b.rollSteer, now)) {
        s->rollSteerValid = 1;
        s->rollSteer = b.rollSteer.value;
        s->rollSteerWord = b.rollSteer.word;
    } else if (Fallback(b.rollSteer)) {
        s->rollSteerValid = 0;
        s->rollSteer = 0;
        s->rollSteerWord = 0121;
    }

    // Label 0261: glide path, approach mode and the discretes for the other display.
    const uint32_t d1 = d[0], d5 = d[4];
    f &= ~(kGpsApproachType | kGpsGlidePath | kGpsDiscreteField);
    f |= d5 << 17 | d1 << 18 | static_cast<uint32_t>(d[1]) << 22 | static_cast<uint32_t>(d[3]) << 24;
    if (f & kGpsVdevValid) f |= 1u << 23;
    const uint32_t type = d5 == 0 ? 0 : (d1 == 1 || d1 == 2 || d1 == 4 || d1 == 5) ? d1 : 0;
    f |= type << 14;
    s->gpsFlags = f;
}

// The waypoint position of an identifier from the map database (degrees);
// looked up again only when the identifier changes.
bool LookUpWaypoint(int32_t slot, const char* id, float* lat, float* lon) {
    WptLookup& w = g_lookup[slot];
    // A found identifier is kept; one not found is asked again, as the map
    // data may arrive later.
    if (!w.found || std::memcmp(w.id, id, sizeof w.id) != 0) {
        std::memcpy(w.id, id, sizeof w.id);
        char text[9] = {};
        std::memcpy(text, id, 8);
        w.found = false;
        if (MapLoadById(text, &g_item) >= 0) {
            const int32_t kind = g_item.itemKind;
            if (kind >= 1 && kind <= 3) {
                int32_t la = 0, lo = 0;
                MapItemPosition(&g_item, &la, &lo);
                w.lat = static_cast<float>(la / 262144.0);
                w.lon = static_cast<float>(lo / 262144.0);
                w.found = OnEarth(w.lat, w.lon);
            }
        }
    }
    *lat = w.lat;
    *lon = w.lon;
    return w.found;
}

// The route part from the aviation-format route entries in the order of their
// sequence numbers.
//
// The entries are sorted by sequence number (sequence 0 with 1, entry order
// breaking ties), so a list with gaps closes them, repeated numbers follow in
// entry order and every present entry is shown once; nothing indexes outside
// the 32 entries, and the window is counted in present entries rather than in
// sequence numbers.
void RebuildRoute(const AVTN_BLOCK& a, NAV_SOURCE* s, uint32_t now) {
    int32_t order[kAvtnRouteWpts];
    int32_t count = 0;
    int32_t active = -1;
    for (int32_t i = 0; i < kAvtnRouteWpts; ++i) {
        if (!a.wpt[i].present) continue;
        const int32_t seq = a.wpt[i].flags >> 3;
        const int32_t place = seq == 0 ? 0 : seq - 1;
        int32_t at = count++;
        while (at > 0) {
            const int32_t prevSeq = a.wpt[order[at - 1]].flags >> 3;
            if ((prevSeq == 0 ? 0 : prevSeq - 1) <= place) break;
            order[at] = order[at - 1];
            --at;
        }
        order[at] = i;
    }
    for (int32_t k = 0; k < count; ++k)
        if (order[k] == a.activeWpt) active = k;
    const int32_t start = (count <= kRoutePoints || active <= 10) ? 0 : active - 10;

    s->routeCount = 0;
    s->routeTime = now;
    std::memset(s->route, 0, sizeof s->route);
    for (int32_t k = start; k < count && s->routeCount < kRoutePoints; ++k) {
        const AVTN_ROUTE_WPT& w = a.wpt[order[k]];
        ROUTE_POINT& r = s->route[s->routeCount++];
        r.flags = static_cast<uint8_t>(1 | ((w.flags & 4) ? 2 : 0) | ((w.flags & 2) ? 4 : 0) | (w.flags & 0xF8));
        std::memcpy(r.id, w.ident, 5);
        r.id[5] = '\0';
        const float lat = w.lat, lon = w.lon;
        if (OnEarth(lat, lon)) {
            r.lat = lat;
            r.lon = lon;
        }
    }
}

// The aviation-format stream of the same navigator, attributed to this slot.
bool Companion(int32_t slot, NAV_SOURCE* s, uint32_t now) {
    AVTN_BLOCK& a = G_AvtnBlk[slot];
    bool changed = false;
    if (now - a.tick > kNavDataTimeout) {
        if (a.valid) SysLog("GPS AVIATION: Message Timeout @%s\n", GetTimeString(4));
        a.valid = 0;
        a.tick = now;
    }
    if (!a.valid) return false;

    uint32_t f = s->gpsFlags;
    s->gpsAlt = a.altitude;
    if (a.destId[0] == '\0' || a.destId[0] == '-') {
        std::memset(s->wptId, 0, sizeof s->wptId);
        f &= ~kGpsWptId;
    } else {
        f |= kGpsWptId;
        if (std::memcmp(a.destId, s->wptId, 8) != 0) changed = true;
        std::memcpy(s->wptId, a.destId, 8);
    }

    const bool route = a.numRouteWpts != 0 && a.activeWpt < kAvtnRouteWpts;
    float wlat = s->lat, wlon = s->lon;
    bool wptPos = false;
    if (route) {
        const AVTN_ROUTE_WPT& w = a.wpt[a.activeWpt];
        const float lat = w.lat, lon = w.lon;
        wptPos = w.present != 0 && OnEarth(lat, lon);
        if (wptPos) wlat = lat, wlon = lon;
    } else if (f & kGpsWptId) {
        float lat = 0, lon = 0;
        wptPos = LookUpWaypoint(slot, s->wptId, &lat, &lon);
        if (wptPos) wlat = lat, wlon = lon;
    }
    f = Bits(f, kGpsWptPos, wptPos);
    s->wptLat = wlat;
    s->wptLon = wlon;

    if (!wptPos) {
        s->gpsFlags = f;
        s->routeCount = 0;
        s->routeTime = now;
        return changed;
    }
    if (f & kGpsUsable) {
        s->eteSec = CalcTimeToGo(NavUnits(s->lat, s->lon), NavUnits(wlat, wlon), s->gndSpeed);
        f = (f & ~kGpsPhaseBits) | static_cast<uint32_t>(GetFlightPhase(s->distToWpt)) << 7;
    } else {
        f &= ~kGpsPhaseBits;
        s->eteSec = -1;
    }
    if (a.activeWpt == 0) {
        if (f & kGpsDtk) {
            const GEO_POS p = *CalcDestination(500, NavAngle(s->dtk + 1800 - s->magVar), NavUnits(wlat, wlon));
            s->fromLat = static_cast<float>(p.lat / 262144.0);
            s->fromLon = static_cast<float>(p.lon / 262144.0);
            f |= kGpsFrom;
        } else {
            f &= ~kGpsFrom;
        }
    } else if (a.activeWpt - 1 < kAvtnRouteWpts) {
        const AVTN_ROUTE_WPT& prev = a.wpt[a.activeWpt - 1];
        const float lat = prev.lat, lon = prev.lon;
        const bool ok = prev.present != 0 && OnEarth(lat, lon);
        f = Bits(f, kGpsFrom, ok);
        if (ok) s->fromLat = lat, s->fromLon = lon;
    } else {
        f &= ~kGpsFrom;
    }
    s->gpsFlags = f;
    RebuildRoute(a, s, now);
    return changed;
}

void CheckTime(const ARINC_BLOCK& b, const NAV_SOURCE* s, uint32_t now) {
    if (!(s->gpsFlags & kGpsIntegrity)) return;
    const ARINC_LABEL& date = b.gpsDate;
    const ARINC_LABEL& time = b.utcTime;
    auto ok = [now](const ARINC_LABEL& e) { return e.valid && now - e.tick < kFreshTicks && e.ssm != 1; };
    if (!ok(date) || !ok(time)) return;
    DATE_TIME dt = {};
    dt.year = date.year;
    dt.month = date.month;
    dt.day = date.day;
    dt.hour = time.hours;
    dt.minute = time.minutes;
    dt.second = time.seconds;
    CheckArincGpsTime(&dt);
}
}  // namespace

NavPathResult UpdateArincSource(int32_t slot, int32_t port, NAV_SOURCE* s) {
    NavPathResult result;
    if (slot < 0 || slot > 2) return result;
    ARINC_BLOCK& b = G_Arinc[slot];
    const uint32_t now = GetNowTicks();
    const bool newData = G_Serial[port].msgParsed != 0;

    ActivePartAndCdi(slot, b, s);
    UpdateNavPart(slot, b, s, now, newData);

    // GPS part: validity.
    const bool gpsStale = !b.gpsValid || now - b.gpsTick > kNavDataTimeout;
    const bool instruments = G_NVRam.systemMode == SYSMODE_GPS_INSTRUMENTS;
    if (instruments && (gpsStale || b.gpsDiscrete.valid == 0)) {
        UpdateGpsSubstitute(slot);
        result.endSteps = false;
        return result;
    }
    if (gpsStale) {
        if (s->gpsFlags & kGpsValid) SysLog("GPS ARINC: Flags Message Timeout @%s\n", GetTimeString(4));
        s->gpsFlags = s->gpsFlags & ~kGpsValid;
    } else {
        s->gpsFlags = s->gpsFlags | kGpsValid;
    }
    s->gpsTime = now;
    if (!(s->gpsFlags & kGpsValid)) {
        NavMissingGpsData(slot, s, "ARINC_GPS: MemSet @%s\n");
        return result;
    }

    if (newData) {
        G_Nav.srcChanged[slot] = 1;
        s->gpsAlt = kNoAltitude;
        GpsLabels(slot, b, s, now);
        result.wptChanged = Companion(slot, s, now);
        if ((s->gpsFlags & (kGpsFrom | kGpsWptPos)) == (kGpsFrom | kGpsWptPos) && s->routeCount == 0)
            NavTwoPointRoute(s);
    }
    CheckTime(b, s, now);
    NavGoodUpdate(slot);
    return result;
}

void ResetArincSourceState() {
    std::memset(g_posReports, 0, sizeof g_posReports);
    std::memset(g_lookup, 0, sizeof g_lookup);
}
