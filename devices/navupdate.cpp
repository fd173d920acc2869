// The navigation-source update: the one place where what a device's parser
// decoded becomes its NAV_SOURCE record. Called every 50 ms for each source
// measured on this display; the device kind of the port picks the path, and
// every path ends in the same steps.
#include "devices/navupdate.h"

#include <cmath>
#include <cstring>

#include "core/nvram.h"
#include "core/syslog.h"
#include "core/clock.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "devices/sim_altitude.h"
#include "records/navphase.h"
#include "mapdata/magvar.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapnav.h"
#include "records/ahrs.h"
#include "records/airdata.h"
#include "records/flightdata.h"
#include "ui/softkeys.h"

namespace {
// Per slot: invalid calls, the tick of the first of them, good updates.
struct MissingCounters {
    // Zero means that no window is open: the next invalid call stamps firstInvalidTick.
    int32_t invalidCount = 0;
    uint32_t firstInvalidTick = 0;
    // Guards against clearing and logging again and again while a device stays silent: at zero,
    // nothing has arrived since the last clear.
    int32_t goodCount = 0;
};
MissingCounters g_missing[3];

// The simulated GPS of the GPS INSTRUMENTS mode: position (its tick is
// G_gpsSimTick, records/nav.h).
GEO_POS g_simPos = {0, 0};

// This list and the next together hold the same kinds as IsGpsKind in devices/navsources.cpp. A
// kind added only there would get a source, but UpdateNavSource would run no device path for it.
bool IsNmeaKind(int32_t k) { return k == 2 || k == 14 || k == 19 || k == 34 || k == 44; }
bool IsAvtnKind(int32_t k) { return k == 6 || k == 8 || k == 22 || k == 30; }

int32_t MagVarTenths(double lat, double lon) {
    const double v = MagvarCompute(static_cast<float>(lat), static_cast<float>(lon), nullptr);
    return NavRound(v * 10.0, -1800, 1800);
}
}  // namespace

int32_t NavRound(double value, int32_t lo, int32_t hi) {
    if (std::isnan(value)) return 0;
    // 2.5 gives 3 and -2.5 gives -3. The limits are compared while the value is still a double,
    // because casting one outside the int32_t range is undefined.
    const double r = value >= 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
    return r < lo ? lo : r > hi ? hi : static_cast<int32_t>(r);
}

// The % operator keeps the sign, hence the added turn: -10 stays -10, becomes 3590 and passes the
// second %, while 3600 ends as 0.
int32_t NavAngle(int64_t tenths) { return static_cast<int32_t>((tenths % 3600 + 3600) % 3600); }

GEO_POS NavUnits(float lat, float lon) {
    const bool ok = std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0f && std::fabs(lon) <= 180.0f;
    if (!ok) return {0, 0};
    // The cast drops the fraction toward zero. 45.5 degrees become 11927552, and 180 degrees give
    // 47185920, well inside int32_t.
    return {static_cast<int32_t>(lat * 262144.0f), static_cast<int32_t>(lon * 262144.0f)};
}

void NavClearGpsPart(int32_t slot, NAV_SOURCE* s) {
    std::memset(reinterpret_cast<uint8_t*>(s) + kNavGpsPartOffset, 0, kNavGpsPartSize);
    // Follows the zeroing, since an altitude of 0 would read as a real one.
    s->gpsAlt = kNoAltitude;
    s->gpsTime = GetNowTicks();
    s->cdiScale = static_cast<int16_t>(GetCdiFullScale(0));
    G_softkeyRefresh = 1;
    if (slot >= 0 && slot < 5) G_Nav.srcChanged[slot] = 1;
}

void NavClearNavPart(int32_t slot, NAV_SOURCE* s) {
    std::memset(reinterpret_cast<uint8_t*>(s) + kNavPartOffset, 0, kNavPartSize);
    s->navTime = GetNowTicks();
    G_softkeyRefresh = 1;
    if (slot >= 0 && slot < 5) G_Nav.srcChanged[slot] = 1;
}

namespace {
// The invalid calls of a slot; true when the part is to be cleared (10 s after
// the first of them, a good update having come since the last clear).
bool MissingDataDue(int32_t slot) {
    if (slot < 0 || slot > 2) return false;
    MissingCounters& c = g_missing[slot];
    const uint32_t now = GetNowTicks();
    if (c.invalidCount == 0) c.firstInvalidTick = now;
    ++c.invalidCount;
    // Ticks run at 32768 a second, so the limit is 327680 ticks. The unsigned difference stays
    // right when the counter wraps. Good updates do not reopen the window; it runs from the first
    // invalid call.
    if (now - c.firstInvalidTick <= kNavDataTimeout) return false;
    c.invalidCount = 0;
    // The window has already been closed above, so with no good update the next invalid call
    // starts a fresh one and nothing is cleared.
    if (c.goodCount == 0) return false;
    c.goodCount = 0;
    return true;
}
}  // namespace

void NavMissingGpsData(int32_t slot, NAV_SOURCE* s, const char* memSetLine) {
    if (!MissingDataDue(slot)) return;
    // memSetLine is itself the format string, so it must take exactly one string, the time.
    SysLog(memSetLine, GetTimeString(4));
    NavClearGpsPart(slot, s);
}

void NavMissingNavData(int32_t slot, NAV_SOURCE* s, const char* memSetLine) {
    if (!MissingDataDue(slot)) return;
    SysLog(memSetLine, GetTimeString(4));
    NavClearNavPart(slot, s);
}

void NavMissingGpsDataCounted(int32_t slot, NAV_SOURCE* s, const char* memSetLine) {
    if (slot < 0 || slot > 2) return;
    MissingCounters& c = g_missing[slot];
    if (c.invalidCount == 0) c.firstInvalidTick = GetNowTicks();
    // Counted before the comparison: calls one to five return here and the sixth goes on.
    if (++c.invalidCount <= 5) return;
    c.invalidCount = 0;
    if (c.goodCount == 0) return;
    SysLog(memSetLine, GetTimeString(4));
    NavClearGpsPart(slot, s);
    c.goodCount = 0;
}

void NavGoodUpdate(int32_t slot) {
    if (slot >= 0 && slot <= 2) ++g_missing[slot].goodCount;
}

bool NavSetPosition(NAV_SOURCE* s, double lat, double lon) {
    // Written as a negated test so that NaN, which fails every comparison, is rejected too; the
    // record then keeps its old position.
    if (!(std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0)) return false;
    s->lat = static_cast<float>(lat);
    s->lon = static_cast<float>(lon);
    s->magVar = static_cast<int16_t>(MagVarTenths(lat, lon));
    return true;
}

void NavPositionUsable(NAV_SOURCE* s) {
    const float lat = s->lat, lon = s->lon;
    // Both coordinates must be near zero, so a real position on the equator or the prime meridian
    // alone still counts.
    const bool atZero = std::fabs(lat) < 0.0005f && std::fabs(lon) < 0.0005f;
    uint32_t flags = s->gpsFlags & ~kGpsUsable;
    if (!atZero && (flags & kGpsIntegrity)) flags |= kGpsUsable;
    s->gpsFlags = flags;
}

void NavTimeToGo(NAV_SOURCE* s) {
    // Both bits are required, so NavPositionUsable has to run first. On this exit the phase bits
    // and cdiScale keep their earlier values.
    if ((s->gpsFlags & (kGpsWptPos | kGpsUsable)) != (kGpsWptPos | kGpsUsable)) {
        s->eteSec = -1;
        return;
    }
    s->eteSec = CalcTimeToGo(NavUnits(s->lat, s->lon), NavUnits(s->wptLat, s->wptLon), s->gndSpeed);
    const int32_t phase = GetFlightPhase(s->distToWpt);
    // The phase goes into bits 7 and 8; phase 2, for example, sets 0x100.
    s->gpsFlags = (s->gpsFlags & ~kGpsPhaseBits) | static_cast<uint32_t>(phase) << 7;
    s->cdiScale = static_cast<int16_t>(GetCdiFullScale(phase));
}

void NavTwoPointRoute(NAV_SOURCE* s) {
    s->routeTime = GetNowTicks();
    std::memset(s->route, 0, sizeof s->route);
    const uint32_t flags = s->gpsFlags;
    // The route is already zeroed and stamped here, so a missing leg leaves an empty route and not
    // the previous one.
    if ((flags & (kGpsFrom | kGpsWptPos)) != (kGpsFrom | kGpsWptPos)) {
        s->routeCount = 0;
        return;
    }
    s->routeCount = 2;
    ROUTE_POINT& from = s->route[0];
    from.flags = (flags & kGpsFrom) ? 1 : 0;
    std::memcpy(from.id, " ", 2);
    from.lat = s->fromLat;
    from.lon = s->fromLon;
    ROUTE_POINT& to = s->route[1];
    to.flags = static_cast<uint8_t>(((flags & kGpsWptPos) ? 1 : 0) | 2 | 4 | 1 << 3);
    std::memcpy(to.id, s->wptId, 5);
    to.id[5] = '\0';
    to.lat = s->wptLat;
    to.lon = s->wptLon;
}

void UpdateGpsSubstitute(int32_t slot) {
    NAV_SOURCE* s = NavSource(slot);
    uint32_t now = GetNowTicks();
    // Tick 0 marks dead reckoning as not started. The first call seeds the position from the
    // stored one and, with no time elapsed, does not move it.
    if (G_gpsSimTick == 0) {
        const float lat = G_NVRam.lastLatitude, lon = G_NVRam.lastLongitude;
        g_simPos = NavUnits(lat, lon);
        G_gpsSimTick = now;
    }
    s->activePart = 1;
    s->gpsFlags = s->gpsFlags | kGpsValid | kGpsFix | kGpsIntegrity | kGpsUsable;
    // A written GPS part, like a receiver's: the navigation task's 10 s
    // time-out leaves it standing.
    s->gpsTime = now;
    s->magVar = static_cast<int16_t>(MagVarTenths(s->lat, s->lon));
    const int32_t heading = NavAngle(G_Ahrs.heading);
    // A fixed 15-kt wind from the south.
    const double speed = G_AirData.tas + std::cos(heading * 0.0017453292519943296) * 150.0;
    // In tenths of a knot: a tas of 1200 gives 1350 heading north, 1050 heading south and about
    // 1200 heading east or west. The lower limit of 0 keeps a slow southbound speed from wrapping
    // in the unsigned field.
    s->gndSpeed = static_cast<uint16_t>(NavRound(std::trunc(speed), 0, 65535));
    s->trackMag = static_cast<int16_t>(heading);
    s->trackTrue = static_cast<int16_t>(NavAngle(heading + 3600 - s->magVar));
    const uint32_t elapsed = now - G_gpsSimTick;
    // The first factor is a tenth of a nautical mile in radians, the second turns ticks into
    // hours. At 1200 (120 kt) over 32768 ticks the angle is about 9.7e-6 rad, a thirtieth of a
    // mile.
    const double angle = s->gndSpeed * 2.908882086657216e-05 * elapsed * 8.477105034722222e-09;
    g_simPos = *CalcDestinationRad(angle, s->trackMag * 0.0017453292519943296, g_simPos);
    // A clock reading of 0 is stored as 1, otherwise the next call would take it for a fresh start
    // and jump back to the stored position.
    G_gpsSimTick = now != 0 ? now : 1;
    NavSetPosition(s, g_simPos.lat / 262144.0, g_simPos.lon / 262144.0);
    if (slot >= 0 && slot <= 3) G_Nav.srcChanged[slot] = 1;
}

void NavSourceTimeouts(int32_t n, int32_t number) {
    if (n < 0 || n > 2) return;
    // The clock read here, after the update that may just have stamped a part.
    const uint32_t now = GetNowTicks();
    NAV_SOURCE* s = NavSource(n);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(s);
    // With a clock read before the stamp, the unsigned difference would wrap to a huge value and a
    // fresh part would time out at once.
    if ((s->gpsFlags & kGpsValid) != 0 && now - s->gpsTime > kNavDataTimeout) {
        SysLog("GPS[%d]: Timeout, Memset @%s\n", static_cast<int>(number), GetTimeString(4));
        NavClearGpsPart(n, s);
        s->gpsTime = now;
    }
    if ((s->navFlags & 1) != 0 && now - s->navTime > kNavDataTimeout) {
        SysLog("VOR[%d]: Timeout, Memset @%s\n", static_cast<int>(number), GetTimeString(4));
        std::memset(bytes + kNavPartOffset, 0, kNavPartSize);
        s->navTime = now;
        G_softkeyRefresh = 1;
        G_Nav.srcChanged[n] = 1;
    }
    if (s->routeCount != 0 && now - s->routeTime > kNavRouteTimeout) {
        SysLog("Route[%d]: Timeout, MemSet @%s\n", static_cast<int>(number), GetTimeString(4));
        s->routeCount = 0;
        std::memset(s->route, 0, sizeof s->route);
        s->routeTime = now;
        G_Nav.srcChanged[n] = 1;
    }
}

void ResetNavUpdateState() {
    for (MissingCounters& c : g_missing) c = MissingCounters{};
    g_simPos = {0, 0};
    // Makes the next UpdateGpsSubstitute call seed its position again.
    G_gpsSimTick = 0;
}

void UpdateNavSource(int32_t port) {
    if (port < 0 || port > 4) return;
    int32_t slot = -1;
    for (int32_t n = 0; n < 3 && slot < 0; ++n)
        if (G_Nav.srcPort[n] == port) slot = n;
    if (slot < 0) return;
    NAV_SOURCE* s = NavSource(slot);
    s->present = 1;

    if (G_NVRam.systemMode == SYSMODE_SIMULATION) {
        const double alt = GetSimGpsAltitude();
        s->gpsAlt = static_cast<int16_t>(static_cast<uint16_t>(NavRound(std::trunc(alt), INT32_MIN, INT32_MAX)));
        s->gpsFlags = s->gpsFlags | kGpsValid | kGpsIntegrity | kGpsUsable;
        const float lat = G_NVRam.lastLatitude, lon = G_NVRam.lastLongitude;
        // NaN or an out-of-range stored position fails this test, and the record keeps the
        // position it had.
        if (std::fabs(lat) <= 90.0f && std::fabs(lon) <= 180.0f) {
            s->lat = lat;
            s->lon = lon;
        }
        // The simulated aircraft tracks the heading bug: 90 degrees are stored as 900.
        s->trackMag = static_cast<int16_t>(NavRound(G_Nav.hdgBug * 10.0, INT16_MIN, INT16_MAX));
        s->trackTrue = s->trackMag;
        // Fresh data like a live receiver's: stamped, so the 10 s time-out
        // does not clear it, and marked changed, so the snapshot and the map
        // take it.
        s->gpsTime = GetNowTicks();
        G_Nav.srcChanged[slot] = 1;
        return;
    }

    SERIAL_PORT& p = G_Serial[port];
    // endSteps defaults to true, so a port whose kind matches no path still goes through the end
    // steps.
    NavPathResult r;
    if (IsNmeaKind(p.func)) r = UpdateNmeaSource(slot, port, s);
    else if (IsAvtnKind(p.func)) r = UpdateAvtnSource(slot, port, s);
    else if (p.func == kSerialKindArinc) r = UpdateArincSource(slot, port, s);
    else if (p.func == kSerialKindSl30) r = UpdateSl30Source(slot, port, s);
    if (!r.endSteps) return;

    if (r.wptChanged && G_Nav.mapSrc == slot) MapLoadAirportFromFltPlan(&G_mapSelItem, slot);
    // Reset only after the path has run; the NMEA parsers add to this count for each sentence they
    // accept.
    p.msgParsed = 0;
    // Comes after the device path so that it replaces the altitude decoded there, and only while
    // the GPS part is valid.
    if (G_NVRam.systemMode == SYSMODE_GPS_INSTRUMENTS && (s->gpsFlags & kGpsValid))
        s->gpsAlt = static_cast<int16_t>(NavRound(std::trunc(G_FlightData.gpsAlt), INT16_MIN, INT16_MAX));
}
