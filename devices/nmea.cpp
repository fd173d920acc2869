// NMEA 0183 input: sentence framing is the '$' framer's; here the checksum,
// the dispatch by sentence name, one parser per sentence record, the route
// and waypoint list, the relay of SL30 commands and the sentence time-outs.
//
// Sentences taken (talker GP unless named):
//   RMB  status, cross-track, steer, origin, destination and its position,
//        range, bearing, closing speed, arrival, [mode]
//   RMC  time, status, position, speed, track, date, variation, [mode]
//   GGA  time, position, fix quality, satellites, HDOP, altitude, geoid, DGPS
//   GSA  kept as text
//   BOD  bearings true and magnetic, destination, origin
//   APB  status, cross-track, arrival, bearing origin to destination, destination, ...
//   RTE  sentence count and number, mode, route id, waypoint identifiers
//   WPL  position and identifier of one route waypoint
//   PGRMH (Garmin) status and vertical values; PGRMZ (Garmin) altitude and fix
//   PMRR  a command for an SL30 receiver, relayed to every SL30 port
// The checksum is the XOR of the characters between '$' and '*', two
// hexadecimal characters after the '*'.
#include "devices/nmea.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/serial.h"

NMEA_BLOCK G_NmeaBlk[kNmeaBlockCount];

namespace {
constexpr uint32_t kTicks1s = 32768;
constexpr uint32_t kTicks10s = 0x50000;
constexpr int kMaxFields = kNmeaMaxSentence;
constexpr int kCrcLogLimit = 19;

// The route being assembled from RTE sentences, one per slot.
NMEA_RTE g_workRoute[kNmeaBlockCount];
NMEA_RTE g_workRouteOther;  // a block outside G_NmeaBlk (tests of a parser alone)

// Checksum failures of all ports and slots, and the rate limits of the lines.
int32_t g_crcFailures = 0;
struct RateLimit {
    bool logged = false;
    uint32_t tick = 0;
    // True (and stamped) when a line may go out now: at most one a second.
    bool Allow(uint32_t now) {
        if (logged && now - tick <= kTicks1s) return false;
        logged = true;
        tick = now;
        return true;
    }
};
RateLimit g_msgErrLine, g_crcErrorLine, g_tooBigLine;

// The fields of a sentence: from its second character up to the '*', cut at ','.
struct Fields {
    const char* at[kMaxFields];
    int len[kMaxFields];
    int count = 0;
    bool Has(int i) const { return i < count && len[i] > 0; }
    char Char(int i) const { return Has(i) ? at[i][0] : '\0'; }
};

// The usable length of a message: up to its first NUL.
int32_t TextLength(const char* s, int32_t length) {
    if (s == nullptr || length <= 0) return 0;
    const void* nul = std::memchr(s, 0, static_cast<size_t>(length));
    return nul == nullptr ? length : static_cast<int32_t>(static_cast<const char*>(nul) - s);
}

int32_t StarAt(const char* s, int32_t n) {
    const void* star = std::memchr(s, '*', static_cast<size_t>(n));
    return star == nullptr ? -1 : static_cast<int32_t>(static_cast<const char*>(star) - s);
}

void Split(const char* s, int32_t star, Fields* f) {
    f->count = 0;
    int32_t start = 1;
    for (int32_t i = 1; i <= star && f->count < kMaxFields; ++i) {
        if (i == star || s[i] == ',') {
            f->at[f->count] = s + start;
            f->len[f->count] = i - start;
            ++f->count;
            start = i + 1;
        }
    }
}

// A decimal number: sign, digits, point, digits; what follows is ignored and
// an empty or non-numeric field is 0. Never NaN or infinite.
double Number(const Fields& f, int i) {
    if (!f.Has(i)) return 0.0;
    const char* p = f.at[i];
    const char* end = p + f.len[i];
    double sign = 1.0;
    if (p < end && (*p == '-' || *p == '+')) sign = *p++ == '-' ? -1.0 : 1.0;
    double v = 0.0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) v = v * 10.0 + (*p - '0');
    if (p < end && *p == '.') {
        double scale = 0.1;
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p, scale *= 0.1) v += (*p - '0') * scale;
    }
    return std::isfinite(v) ? sign * v : 0.0;
}

float Float(const Fields& f, int i) {
    const double v = Number(f, i);
    return static_cast<float>(v > 3.0e38 ? 3.0e38 : v < -3.0e38 ? -3.0e38 : v);
}

// A whole number kept to lo..hi.
int32_t Integer(const Fields& f, int i, int32_t lo, int32_t hi) {
    const double v = std::trunc(Number(f, i));
    return v < lo ? lo : v > hi ? hi : static_cast<int32_t>(v);
}

// ddmm.mmmm or dddmm.mmmm as positive degrees.
float Degrees(const Fields& f, int i) {
    const double v = std::fabs(Number(f, i));
    const double deg = std::floor(v / 100.0);
    const double result = deg + (v - deg * 100.0) / 60.0;
    return static_cast<float>(result > 3.0e38 ? 3.0e38 : result);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A text field of at most max characters into out (size max + 1 or more);
// trailing white space removed unless keepBlanks; empty as "---".
void Text(const Fields& f, int i, char* out, size_t size, int max, bool keepBlanks = false) {
    int n = f.Has(i) ? f.len[i] : 0;
    if (n > max) n = max;
    if (static_cast<size_t>(n) >= size) n = static_cast<int>(size) - 1;
    if (!keepBlanks)
        while (n > 0 && IsBlank(f.at[i][n - 1])) --n;
    // The whole field is cleared first: the bytes past the text go out on
    // the display link with the record.
    std::memset(out, 0, size);
    if (n == 0 && (!keepBlanks || !f.Has(i))) {
        snprintf(out, size, "---");
        return;
    }
    std::memcpy(out, f.at[i], static_cast<size_t>(n));
}

void CopyText(char (&text)[kNmeaTextSize], const char* s, int32_t n) {
    std::memset(text, 0, sizeof text);
    std::memcpy(text, s, static_cast<size_t>(n < kNmeaMaxSentence ? n : kNmeaMaxSentence));
}

// The common start of a parser: the text copied into the working record, a
// '*' required, the fields cut and the name taken.
template <typename R>
bool Begin(R& rec, const char* s, int32_t length, Fields* f) {
    const int32_t n = TextLength(s, length);
    CopyText(rec.text, s, n);
    const int32_t star = StarAt(s, n);
    if (star < 0) return false;
    Split(s, star, f);
    Text(*f, 0, rec.name, sizeof rec.name, 7);
    return true;
}

template <typename R>
void Finish(R& rec) {
    rec.valid = 1;
    rec.tick = GetNowTicks();
}

bool IsFixMode(char c) { return c == 'D' || c == 'A' || c == 'E' || c == 'S'; }

int SlotOfPort(int32_t port) {
    for (int n = 0; n < 3; ++n)
        if (G_Nav.srcPort[n] == port) return n;
    return -1;
}

NMEA_RTE& WorkRoute(const NMEA_BLOCK* blk) {
    const ptrdiff_t i = blk - G_NmeaBlk;
    return i >= 0 && i < kNmeaBlockCount ? g_workRoute[i] : g_workRouteOther;
}

struct SentenceKind {
    const char* tag;   // the characters after '$'
    const char* name;  // in the checksum line
    int (*parse)(NMEA_BLOCK*, const char*, int32_t);
};
constexpr SentenceKind kSentences[] = {
    {"GPRMB", "RMB", ParseNmeaRmb}, {"GPRMC", "RMC", ParseNmeaRmc}, {"GPGGA", "GGA", ParseNmeaGga},
    {"GPGSA", "GSA", ParseNmeaGsa}, {"GPBOD", "BOD", ParseNmeaBod}, {"GPAPB", "APB", ParseNmeaApb},
    {"GPRTE", "RTE", ParseNmeaRte}, {"GPWPL", "WPL", ParseNmeaWpl}, {"PGRMH", "RMH", ParseNmeaRmh},
    {"PGRMZ", "RMZ", ParseNmeaRmz},
};

void ChecksumFailed(int32_t port, const char* name) {
    ++g_crcFailures;
    if (g_crcFailures > kCrcLogLimit) return;
    if (!g_msgErrLine.Allow(GetNowTicks())) return;
    SysLog("MSG_ERR(port%d):%d NMEA %s CRC @%s \n", static_cast<int>(port), static_cast<int>(g_crcFailures), name,
           GetTimeString(4));
}

void RelaySl30Command(const char* s, int32_t n) {
    if (!CalcNmeaVorCrc(s, n)) return;
    for (int32_t port = 1; port <= 4; ++port)
        if (G_Serial[port].func == kSerialKindSl30) SerialWrite(port, reinterpret_cast<const uint8_t*>(s), n);
}

template <typename R>
void TimeOut(R& rec, int slot, const char* name, uint32_t now) {
    if (!rec.valid || now - rec.tick <= kTicks10s) return;
    SysLog("INFO: GPS NMEA(%d): %s Message Timeout @%s\n", slot, name, GetTimeString(4));
    rec.valid = 0;
    rec.tick = now;
}
}  // namespace

int CheckNmeaCrc(const char* sentence, int32_t length) {
    const int32_t n = TextLength(sentence, length);
    if (length > kNmeaMaxSentence || n < 1 || sentence[0] != '$') return 0;
    const int32_t star = StarAt(sentence, n);
    const int32_t end = star < 0 ? n : star;
    uint8_t calc = 0;
    for (int32_t i = 1; i < end; ++i) calc = static_cast<uint8_t>(calc ^ static_cast<uint8_t>(sentence[i]));
    int recv = -1;
    if (star >= 0 && star + 2 < n) {
        auto nibble = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        const int hi = nibble(sentence[star + 1]), lo = nibble(sentence[star + 2]);
        if (hi >= 0 && lo >= 0) recv = hi << 4 | lo;
    }
    if (recv == calc) return 1;
    if (g_crcErrorLine.Allow(GetNowTicks()))
        SysLog("NMEA: CRC ERROR: calc:%02x recv:%02x len:%d\n", calc, recv < 0 ? 0 : recv, static_cast<int>(length));
    return 0;
}

int CalcNmeaVorCrc(const char* sentence, int32_t length) {
    if (length > 25) {
        if (g_tooBigLine.Allow(GetNowTicks()))
            SysLog("ERROR: CalcNmeaVorCrc Msg Too Big:%d chars\n", static_cast<int>(length));
        return 0;
    }
    const int32_t n = TextLength(sentence, length);
    if (n < 1 || sentence[0] != '$') return 0;
    const void* cr = std::memchr(sentence, '\r', static_cast<size_t>(n));
    if (cr == nullptr) return 0;
    const int32_t c = static_cast<int32_t>(static_cast<const char*>(cr) - sentence);
    if (c < 8) return 0;
    uint8_t sum = 0;
    for (int32_t i = 6; i < c - 2; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(sentence[i]));
    const uint8_t recv = static_cast<uint8_t>(((static_cast<uint8_t>(sentence[c - 2]) - '0') << 4) |
                                              (static_cast<uint8_t>(sentence[c - 1]) & 15));
    return sum == recv ? 1 : 0;
}

void ParseNmeaMsg(uint8_t* msg, int32_t length, int32_t port) {
    if (msg == nullptr || port < 0 || port >= kSerialPortCount) return;
    const int slot = SlotOfPort(port);
    if (slot < 0) return;
    const char* s = reinterpret_cast<const char*>(msg);
    const int32_t n = TextLength(s, length);
    if (n < 1 || s[0] != '$') return;
    if (n >= 5 && std::memcmp(s + 1, "PMRR", 4) == 0) {
        RelaySl30Command(s, n);
        return;
    }
    if (n < 6) return;
    for (const SentenceKind& k : kSentences) {
        if (std::memcmp(s + 1, k.tag, 5) != 0) continue;
        if (!CheckNmeaCrc(s, length)) {
            ChecksumFailed(port, k.name);
            return;
        }
        G_Serial[port].msgParsed += k.parse(&G_NmeaBlk[slot], s, n);
        return;
    }
}

int ParseNmeaApb(NMEA_BLOCK* blk, const char* s, int32_t length) {
    NMEA_APB r = blk->apb;
    Fields f;
    if (!Begin(r, s, length, &f)) return 0;
    r.status1 = f.Char(1);
    r.status2 = f.Char(2);
    r.xte = Float(f, 3);
    r.steerDir = f.Char(4);
    r.xteUnits = f.Char(5);
    r.arrivalCircle = f.Char(6);
    r.perpPassed = f.Char(7);
    r.brgOrigToDest = Float(f, 8);
    r.brgOrigToDestType = f.Char(9);
    Text(f, 10, r.destId, sizeof r.destId, 6);
    r.brgPosToDest = Float(f, 11);
    r.brgPosToDestType = f.Char(12);
    r.hdgToSteer = Float(f, 13);
    r.hdgToSteerType = f.Char(14);
    Finish(r);
    blk->apb = r;
    return 1;
}

int ParseNmeaBod(NMEA_BLOCK* blk, const char* s, int32_t length) {
    NMEA_BOD r = blk->bod;
    Fields f;
    if (!Begin(r, s, length, &f)) return 0;
    r.brgTrue = Float(f, 1);
    r.brgTrueType = f.Char(2);
    r.brgMag = Float(f, 3);
    r.brgMagType = f.Char(4);
    Text(f, 5, r.destId, sizeof r.destId, 6);
    Text(f, 6, r.origId, sizeof r.origId, 6, true);
    Finish(r);
    blk->bod = r;
    return 1;
}

int ParseNmeaGga(NMEA_BLOCK* blk, const char* s, int32_t length) {
    NMEA_GGA r = blk->gga;
    Fields f;
    if (!Begin(r, s, length, &f)) return 0;
    Text(f, 1, r.utcTime, sizeof r.utcTime, 15);
    r.lat = Degrees(f, 2);
    r.latHemi = f.Char(3);
    r.lon = Degrees(f, 4);
    r.lonHemi = f.Char(5);
    r.fixQuality = Integer(f, 6, INT32_MIN, INT32_MAX);
    r.numSats = Integer(f, 7, INT32_MIN, INT32_MAX);
    r.hdop = Float(f, 8);
    r.altitude = Float(f, 9);
    r.altUnits = f.Char(10);
    r.geoidSep = Float(f, 11);
    r.geoidUnits = f.Char(12);
    r.dgpsAge = Float(f, 13);
    Text(f, 14, r.dgpsStation, sizeof r.dgpsStation, 7);
    Finish(r);
    blk->gga = r;
    return 1;
}

int ParseNmeaRmb(NMEA_BLOCK* blk, const char* s, int32_t length) {
    NMEA_RMB r = blk->rmb;
    Fields f;
    if (!Begin(r, s, length, &f)) return 0;
    // A receiver without a route reports 'N' (data not valid) as its mode.
    const int32_t star = StarAt(s, TextLength(s, length));
    if (star > 0 && s[star - 1] == 'N') return 0;
    r.status = f.Char(1);
    r.xte = Float(f, 2);
    r.steerDir = f.Char(3);
    Text(f, 4, r.origId, sizeof r.origId, 6);
    Text(f, 5, r.destId, sizeof r.destId, 6);
    r.destLat = Degrees(f, 6);
    r.destLatHemi = f.Char(7);
    r.destLon = Degrees(f, 8);
    r.destLonHemi = f.Char(9);
    r.range = Float(f, 10);
    r.bearing = Float(f, 11);
    r.closingSpeed = Float(f, 12);
    r.arrival = f.Char(13);
    if (IsFixMode(f.Char(14))) r.status = 'A';
    Finish(r);
    blk->rmb = r;
    return 1;
}

int ParseNmeaRmc(NMEA_BLOCK* blk, const char* s, int32_t length) {
    NMEA_RMC& stored = blk->rmc;
    const int32_t n = TextLength(s, length);
    const int32_t star = StarAt(s, n);
    if (star < 0 || (star > 0 && s[star - 1] == 'N')) {
        CopyText(stored.lastText, s, n);
        return 0;
    }
    NMEA_RMC r = stored;
    Fields f;
    Begin(r, s, length, &f);
    CopyText(r.lastText, s, n);
    Text(f, 1, r.utcTime, sizeof r.utcTime, 15);
    r.status = f.Char(2);
    r.lat = Degrees(f, 3);
    r.latHemi = f.Char(4);
    r.lon = Degrees(f, 5);
    r.lonHemi = f.Char(6);
    r.speed = Float(f, 7);
    r.track = Float(f, 8);
    Text(f, 9, r.date, sizeof r.date, 15);
    r.magVar = Float(f, 10);
    r.magVarDir = f.Char(11);
    // Before NMEA 2.3 there is no mode: the status stands for it.
    r.mode = f.Has(12) ? f.Char(12) : r.status == 'A' ? 'A' : 'N';
    Finish(r);
    stored = r;
    return 1;
}

int ParseNmeaRmh(NMEA_BLOCK* blk, const char* s, int32_t length) {
    NMEA_RMH r = blk->rmh;
    Fields f;
    if (!Begin(r, s, length, &f)) return 0;
    if (f.Char(1) == 'V') return 0;
    r.status = f.Char(1);
    r.rmhValue2 = Integer(f, 2, INT32_MIN, INT32_MAX);
    r.rmhValue3 = static_cast<int16_t>(Integer(f, 3, INT16_MIN, INT16_MAX));
    r.rmhValue4 = Integer(f, 4, INT32_MIN, INT32_MAX);
    r.rmhValue5 = Integer(f, 5, INT32_MIN, INT32_MAX);
    r.rmhValue6 = Integer(f, 6, INT32_MIN, INT32_MAX);
    r.rmhValue7 = static_cast<int16_t>(Integer(f, 7, INT16_MIN, INT16_MAX));
    r.rmhValue8 = static_cast<int16_t>(Integer(f, 8, INT16_MIN, INT16_MAX));
    Finish(r);
    blk->rmh = r;
    return 1;
}

int ParseNmeaRmz(NMEA_BLOCK* blk, const char* s, int32_t length) {
    NMEA_RMZ r = blk->rmz;
    Fields f;
    if (!Begin(r, s, length, &f)) return 0;
    if (!f.Has(1)) return 0;
    r.altitude = Integer(f, 1, INT32_MIN, INT32_MAX);
    r.altUnits = f.Char(2);
    r.fixDim = static_cast<int8_t>(Integer(f, 3, INT8_MIN, INT8_MAX));
    Finish(r);
    blk->rmz = r;
    return 1;
}

int ParseNmeaGsa(NMEA_BLOCK* blk, const char* s, int32_t length) {
    NMEA_GSA& r = blk->gsa;
    const int32_t n = TextLength(s, length);
    if (StarAt(s, n) < 0) return 0;
    std::memset(r.text, 0, sizeof r.text);
    std::memcpy(r.text, s, static_cast<size_t>(n < kNmeaMaxSentence ? n : kNmeaMaxSentence));
    Finish(r);
    return 1;
}

int ParseNmeaRte(NMEA_BLOCK* blk, const char* s, int32_t length) {
    NMEA_RTE& stored = blk->rte;
    NMEA_RTE& work = WorkRoute(blk);
    Fields f;
    NMEA_RTE header = work;
    if (!Begin(header, s, length, &f)) return 0;
    const uint32_t now = GetNowTicks();

    char routeId[16];
    Text(f, 4, routeId, sizeof routeId, 15);
    if (std::strncmp(routeId, stored.routeId, sizeof routeId) == 0) {
        if (stored.routeIdSeen && stored.routeComplete) {
            stored.tick = now;
            blk->wpl.tick = now;
            return stored.routeIdSeen;
        }
    } else {
        stored.routeIdSeen = 0;
    }

    std::memcpy(work.text, header.text, sizeof work.text);
    std::memcpy(work.name, header.name, sizeof work.name);
    work.tick = now;
    work.routeComplete = 0;
    work.routePositioned = 0;
    work.numWptsPositioned = 0;
    work.numSentences = Integer(f, 1, 0, 255);
    work.sentenceNum = Integer(f, 2, 0, 255);
    if (work.sentenceNum == 1) work.numWpts = 0;
    if (work.numWpts < 0 || work.numWpts > kNmeaRouteWpts) work.numWpts = 0;
    work.rteMode = f.Char(3);
    std::memcpy(work.routeId, routeId, sizeof work.routeId);
    if (f.Has(4)) {
        work.routeIdSeen = 1;
        work.routeComplete = work.sentenceNum == work.numSentences ? 1 : 0;
    } else {
        work.routeIdSeen = 0;
        work.routeComplete = 0;
    }
    for (int i = 5; i < f.count; ++i) {
        if (!f.Has(i)) {
            for (int w = work.numWpts; w < kNmeaRouteWpts; ++w) work.wpt[w] = NMEA_WPL{};
            break;
        }
        if (work.numWpts >= kNmeaRouteWpts) continue;
        NMEA_WPL& w = work.wpt[work.numWpts++];
        w = NMEA_WPL{};
        Text(f, i, w.ident, sizeof w.ident, 7);
    }
    stored = work;
    return stored.routeIdSeen;
}

int ParseNmeaWpl(NMEA_BLOCK* blk, const char* s, int32_t length) {
    NMEA_RTE& route = blk->rte;
    NMEA_WPL r = blk->wpl;
    Fields f;
    if (!Begin(r, s, length, &f)) return 0;
    const uint32_t now = GetNowTicks();
    route.tick = now;
    if (!(route.routeIdSeen == 1 && route.routeComplete == 1 && route.routePositioned == 0)) {
        blk->wpl.tick = now;
        return blk->wpl.valid;
    }
    r.lat = Degrees(f, 1);
    r.latHemi = f.Char(2);
    r.lon = Degrees(f, 3);
    r.lonHemi = f.Char(4);
    Text(f, 5, r.ident, sizeof r.ident, 7);
    r.valid = f.Has(5) ? 1 : 0;
    r.tick = now;
    const int count = route.numWpts < 0 ? 0 : route.numWpts > kNmeaRouteWpts ? kNmeaRouteWpts : route.numWpts;
    for (int i = 0; i < count && r.valid; ++i) {
        NMEA_WPL& w = route.wpt[i];
        if (w.valid || std::strncmp(w.ident, r.ident, sizeof w.ident) != 0) continue;
        w = r;
        w.routeIndex = i;
        if (++route.numWptsPositioned >= route.numWpts) route.routePositioned = 1;
    }
    blk->wpl = r;
    return r.valid;
}

void CheckNmeaTimeouts() {
    const uint32_t now = GetNowTicks();
    for (int slot = 0; slot < kNmeaBlockCount; ++slot) {
        NMEA_BLOCK& b = G_NmeaBlk[slot];
        TimeOut(b.apb, slot, "APB", now);
        TimeOut(b.bod, slot, "BOD", now);
        TimeOut(b.gga, slot, "GGA", now);
        TimeOut(b.rmb, slot, "RMB", now);
        TimeOut(b.rmc, slot, "RMC", now);
        TimeOut(b.rmh, slot, "RMH", now);
        TimeOut(b.wpl, slot, "WPL", now);
        TimeOut(b.rmz, slot, "RMZ", now);
        TimeOut(b.gsa, slot, "GSA", now);
        if (b.rte.routeIdSeen && now - b.rte.tick > kTicks10s) {
            SysLog("INFO: GPS NMEA(%d): RTE Message Timeout @%s\n", slot, GetTimeString(4));
            b.rte.routeIdSeen = 0;
            b.rte.tick = now;
        }
    }
}

void ClearNmeaBlock(int32_t slot) {
    if (slot < 0 || slot >= kNmeaBlockCount) return;
    std::memset(&G_NmeaBlk[slot], 0, sizeof G_NmeaBlk[slot]);
    std::memset(&g_workRoute[slot], 0, sizeof g_workRoute[slot]);
}

void ResetNmeaState() {
    std::memset(G_NmeaBlk, 0, sizeof G_NmeaBlk);
    std::memset(g_workRoute, 0, sizeof g_workRoute);
    std::memset(&g_workRouteOther, 0, sizeof g_workRouteOther);
    g_crcFailures = 0;
    g_msgErrLine = g_crcErrorLine = g_tooBigLine = RateLimit{};
}
