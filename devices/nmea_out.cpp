// NMEA 0183 output from the flight-data snapshot. Every sentence is
//   $<talker+name>,<fields>*<XOR of the characters between '$' and '*', two
//   upper-case hexadecimal digits><CR><LF>
// built into a 182-byte buffer:
//   RMC  UTC time, status A/V, position, speed kt, true track, UTC date,
//        |variation| and E/W, mode A/N              (the autopilot, every 0.2 s)
//   VTG  true and magnetic track, speed kt and km/h, mode
//   GLL  position, UTC time, status
//   GSA  the received GSA passed through while fresh; else empty fields
//   GGA  time, position, fix, the received satellites, HDOP, altitude and
//        geoid while fresh; else the snapshot's altitude and empty fields
//   RMB  the current leg of the course source's flight plan
// "Good" is a valid GPS with integrity (snapshot flags bit 13). Numbers that
// are no numbers go out as 0 and every number is held to its field (speed
// 0..999.9, track 0..359.9, variation 0..180).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/geodesy.h"
#include "core/tick.h"
#include "devices/gps.h"
#include "devices/nmea.h"
#include "devices/serial.h"
#include "devices/cdi_source.h"
#include "mapdata/flight_plans.h"
#include "mapdata/geometry.h"
#include "mapdata/mapnav.h"
#include "records/flightdata.h"

namespace {

constexpr uint32_t kTicks10s = 0x50000;

bool Good() {
    const SVN_DATA& fd = G_FlightData;
    return fd.gpsValid != 0 && (fd.gpsFlags & 0x2000u) != 0;
}

// A value held to min..max; not a number gives min.
double Held(double v, double min, double max) {
    if (std::isnan(v) || v < min) return min;
    return v > max ? max : v;
}
double Speed(double knots) { return Held(knots, 0.0, 999.9); }
// 0..359.9: a track that would print as 360.0 is north, 0.0.
double Track(double deg) {
    if (!std::isfinite(deg)) return 0.0;
    double t = std::fmod(deg, 360.0);
    if (t < 0.0) t += 360.0;
    return t >= 359.95 ? 0.0 : t;
}

void Position(char* text, size_t size) {
    const int32_t pos[2] = {G_FlightData.gpsLat, G_FlightData.gpsLon};
    FormatNmeaLatLon(pos, text, size);
}

struct UtcTexts {
    char time[16], date[16];
};
UtcTexts Utc() {
    UtcTexts u;
    GetTimeStringBuf(10, u.time, sizeof u.time);
    GetTimeStringBuf(11, u.date, sizeof u.date);
    return u;
}

// The checksum and CR LF after the '*' that ends what out holds. The formats
// stay far below the buffer, so the five bytes always fit.
int32_t Finish(char* out) {
    size_t n = strnlen(out, kNmeaOutSize - 5);
    if (n == 0 || out[n - 1] != '*') return 0;
    CalcNmeaCrc(out, static_cast<int32_t>(n));
    memcpy(out + n + 2, "\r\n", 3);
    return static_cast<int32_t>(n + 4);
}

// The NMEA block feeding the snapshot's GPS, or null.
const NMEA_BLOCK* SnapshotBlock() {
    const int32_t slot = G_FlightData.gpsSrc;
    return slot >= 0 && slot < kNmeaBlockCount ? &G_NmeaBlk[slot] : nullptr;
}

bool Fresh(int32_t valid, uint32_t tick) { return valid != 0 && TicksSince(GetNowTicks(), tick) < kTicks10s; }

// A one-character field: empty when the character is not printable.
const char* CharField(char c, char (&buf)[2]) {
    buf[0] = c >= 32 && c <= 126 && c != ',' && c != '*' ? c : '\0';
    buf[1] = '\0';
    return buf;
}

// An identifier of at most 8 characters, or a single space when it does not
// start with a printable character; commas and stars end it.
void Ident(const char* id, char (&out)[9]) {
    if (id == nullptr || id[0] < 32 || id[0] > 126) {
        memcpy(out, " ", 2);
        return;
    }
    size_t n = 0;
    while (n < 8 && id[n] >= 32 && id[n] <= 126 && id[n] != ',' && id[n] != '*') {
        out[n] = id[n];
        ++n;
    }
    out[n] = '\0';
}

// Builds into the sentence's own buffer (one per builder) and writes it to port.
template <int32_t (*Build)(char*)>
void Send(int32_t port) {
    static char buffer[kNmeaOutSize];
    const int32_t n = Build(buffer);
    if (n > 0) SerialWrite(port, reinterpret_cast<const uint8_t*>(buffer), n);
}

}  // namespace

uint8_t CalcNmeaCrc(char* sentence, int32_t length) {
    if (sentence == nullptr || length < 1 || sentence[0] != '$') return 0;
    uint8_t crc = 0;
    int32_t i = 1;
    for (; i < length && sentence[i] != '*'; ++i) crc ^= static_cast<uint8_t>(sentence[i]);
    if (i < length && sentence[i] == '*') {
        static constexpr char kHex[] = "0123456789ABCDEF";
        sentence[i + 1] = kHex[crc >> 4];
        sentence[i + 2] = kHex[crc & 0x0F];
    }
    return crc;
}

int32_t BuildNmeaRmc(char* out) {
    const SVN_DATA& fd = G_FlightData;
    const bool good = Good();
    const UtcTexts u = Utc();
    char pos[40];
    Position(pos, sizeof pos);
    const double var = std::isnan(fd.gpsMagVar) ? 0.0 : fd.gpsMagVar;
    snprintf(out, kNmeaOutSize, "$GPRMC,%s,%c,%s,%.1f,%.1f,%s,%.1f,%c,%c*", u.time, good ? 'A' : 'V', pos,
             Speed(fd.gpsSpeed), Track(fd.gpsTrueTrack), u.date, Held(std::fabs(var), 0.0, 180.0),
             var < 0.0 ? 'E' : 'W', good ? 'A' : 'N');
    return Finish(out);
}

int32_t BuildNmeaVtg(char* out) {
    const SVN_DATA& fd = G_FlightData;
    const double knots = Speed(fd.gpsSpeed);
    snprintf(out, kNmeaOutSize, "$GPVTG,%03.1f,T,%03.1f,M,%03.1f,N,%03.1f,K,%c*", Track(fd.gpsTrueTrack),
             Track(fd.gpsTrack), knots, knots * 1.852, Good() ? 'A' : 'V');
    return Finish(out);
}

int32_t BuildNmeaGll(char* out) {
    const UtcTexts u = Utc();
    char pos[40];
    Position(pos, sizeof pos);
    snprintf(out, kNmeaOutSize, "$GPGLL,%s,%s,%c*", pos, u.time, Good() ? 'A' : 'V');
    return Finish(out);
}

int32_t BuildNmeaGsa(char* out) {
    const NMEA_BLOCK* blk = SnapshotBlock();
    if (blk != nullptr && Fresh(blk->gsa.valid, blk->gsa.tick) && blk->gsa.text[0] == '$') {
        // The receiver's own sentence, as it came.
        const size_t n = strnlen(blk->gsa.text, kNmeaOutSize - 1);
        memcpy(out, blk->gsa.text, n);
        out[n] = '\0';
        return static_cast<int32_t>(n);
    }
    // Without a received GSA the satellites, the fix and the DOPs are unknown:
    // the fields stay empty rather than claim a 3D fix.
    snprintf(out, kNmeaOutSize, "$GPGSA,A,,,,,,,,,,,,,,,,*");
    return Finish(out);
}

int32_t BuildNmeaGga(char* out) {
    const SVN_DATA& fd = G_FlightData;
    const UtcTexts u = Utc();
    char pos[40];
    Position(pos, sizeof pos);
    const char fix = Good() ? '1' : '0';
    const NMEA_BLOCK* blk = SnapshotBlock();
    if (blk != nullptr && Fresh(blk->gga.valid, blk->gga.tick)) {
        const NMEA_GGA& g = blk->gga;
        char altUnits[2], geoidUnits[2];
        const int sats = g.numSats < 0 ? 0 : g.numSats > 99 ? 99 : g.numSats;
        snprintf(out, kNmeaOutSize, "$GPGGA,%s,%s,%c,%02d,%.1f,%3.1f,%s,%3.1f,%s,,*", u.time, pos, fix, sats,
                 Held(g.hdop, 0.0, 99.9), Held(g.altitude, -99999.0, 99999.0), CharField(g.altUnits, altUnits),
                 Held(g.geoidSep, -9999.0, 9999.0), CharField(g.geoidUnits, geoidUnits));
        return Finish(out);
    }
    // No received GGA: the snapshot's altitude (when there is one); satellites,
    // HDOP and geoid stay empty rather than made up.
    char alt[24] = "";
    if (std::isfinite(fd.gpsAlt) && fd.gpsAlt != kNoGpsAltitude)
        snprintf(alt, sizeof alt, "%3.1f", Held(fd.gpsAlt * 0.3048, -99999.0, 99999.0));
    snprintf(out, kNmeaOutSize, "$GPGGA,%s,%s,%c,,,%s,M,,,,*", u.time, pos, fix, alt);
    return Finish(out);
}

int32_t BuildNmeaRmb(char* out) {
    const SVN_DATA& fd = G_FlightData;
    NAV_SOURCE* cdi = nullptr;
    const int32_t kind = GetCdiSource(&cdi);
    const FLT_PLAN* plan = FltPlanGet(G_Nav.crsSel);
    FLT_PLAN_WP* dest = FltPlanLegWpt();
    FLT_PLAN* legPlan = FltPlanGet(G_Nav.fltPlan.activePlan);
    if (kind != kSrcKindGps || cdi == nullptr || (cdi->gpsFlags & 1u) == 0 || plan == nullptr || plan->valid == 0 ||
        dest == nullptr || legPlan == nullptr) {
        snprintf(out, kNmeaOutSize, "$GPRMB,V,0.00,L, , ,0000.00,N,00000.00,E,000.0,000.0,000.0,V*");
        return Finish(out);
    }
    const FLT_PLAN_WP* orig = FltPlanPrev(legPlan, dest);
    if (orig == nullptr) orig = dest;
    const bool active = FltPlanLegActive() == 1;
    const GEO_POS own = {fd.gpsLat, fd.gpsLon};
    const GEO_POS from = {orig->lat, orig->lon};
    const GEO_POS to = {dest->lat, dest->lon};
    const int32_t xtk = CalcCrossTrack(from, to, own);
    const MAP_LATLON ownLl = {fd.gpsLat, fd.gpsLon}, destLl = {dest->lat, dest->lon};
    const double range = MapDistanceTo(&ownLl, &destLl) * 0.1;
    const float bearing = CalcBearingDeg(own, to);
    const float angle = AngleDiffDeg(std::isfinite(fd.gpsTrueTrack) ? fd.gpsTrueTrack : 0.0f, bearing);
    double closing = Speed(fd.gpsSpeed) * std::cos(angle * kGeoDegToRad);
    if (!(closing > 0.0)) closing = 0.0;
    char origId[9], destId[9], destPos[40];
    Ident(orig->ident, origId);
    Ident(dest->ident, destId);
    const int32_t destXy[2] = {dest->lat, dest->lon};
    FormatNmeaLatLon(destXy, destPos, sizeof destPos);
    snprintf(out, kNmeaOutSize, "$GPRMB,%c,%3.2f,%c,%s,%s,%s,%4.1f,%4.1f,%4.1f,%c,%c*", active ? 'A' : 'V',
             Held(std::fabs(xtk * 0.01), 0.0, 9999.99), xtk < 0 ? 'L' : 'R', origId, destId, destPos,
             Held(range, 0.0, 9999.9), Track(bearing), Held(closing, 0.0, 999.9),
             range < 1.0 ? 'A' : 'V', active ? 'A' : 'N');
    return Finish(out);
}

void SendNmeaRmc(int32_t port) { Send<BuildNmeaRmc>(port); }
void SendNmeaVtg(int32_t port) { Send<BuildNmeaVtg>(port); }
void SendNmeaGll(int32_t port) { Send<BuildNmeaGll>(port); }
void SendNmeaGsa(int32_t port) { Send<BuildNmeaGsa>(port); }
void SendNmeaGga(int32_t port) { Send<BuildNmeaGga>(port); }
void SendNmeaRmb(int32_t port) { Send<BuildNmeaRmb>(port); }
