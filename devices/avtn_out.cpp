// RS-232 aviation data format output: once a second one STX..ETX block for
// autopilots and other navigators, from the flight-data snapshot, the air
// data and the source the map follows.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/netlink.h"
#include "devices/navdata.h"
#include "devices/navupdate.h"
#include "devices/serial.h"
#include "records/airdata.h"
#include "records/engine_values.h"
#include "records/flightdata.h"

namespace {
constexpr int kBlockSize = 742;
constexpr int kRouteItems = 15;
constexpr uint32_t kRouteValid = 1, kRouteActive = 2, kRouteParity = 4;

// value rounded half away from zero and kept to lo..hi.
int32_t Clamped(double value, int32_t lo, int32_t hi) { return NavRound(value, lo, hi); }

// The block being built: items appended while they fit.
struct Block {
    char buf[kBlockSize];
    int len = 0;
    void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        const int n = vsnprintf(buf + len, sizeof buf - static_cast<size_t>(len), fmt, ap);
        va_end(ap);
        if (n > 0 && len + n < kBlockSize - 1) len += n;  // room kept for the ETX
    }
};

// The air data stands for this display's altitude: module installed, data
// current, and (where it is measured here) the altitude sensor in range.
bool AltitudeValid() {
    const MODULE_CFG& m = G_modules[MOD_AIR];
    if (m.hwMode == OFFLINE || G_AirData.validCount <= 0) return false;
    return m.netMode == NET_RCV || G_instValue[ALTITUDE].sensorValid != 0;
}

// The printable start of an identifier, at most n characters.
void PrintableId(const char* id, size_t size, int n, char* out) {
    int len = 0;
    while (len < n && static_cast<size_t>(len) < size && id[len] >= 0x20 && id[len] <= 0x7E) {
        out[len] = id[len];
        ++len;
    }
    out[len] = '\0';
}

// Degrees as whole degrees, minutes and hundredths of a minute, each as the
// route item's binary characters keep them.
void RouteAngle(double deg, uint8_t* whole, uint8_t* minutes, uint8_t* hundredths) {
    const double a = std::fabs(deg);
    const double w = std::floor(a);
    const double frac = a - w;
    *whole = static_cast<uint8_t>(static_cast<int32_t>(w) & 0xFF);
    *minutes = static_cast<uint8_t>((static_cast<int32_t>(frac * 60.0) % 100) & 0x3F);
    *hundredths = static_cast<uint8_t>((static_cast<int32_t>(frac * 6000.0) % 100) & 0x7F);
}

// One route item: text, then characters 3 and 9..17 in binary.
void AddRoutePoint(Block& blk, const ROUTE_POINT& p, int16_t magVar) {
    const int32_t number = ((p.flags >> 3) & 31) + 1;
    char id[6];
    PrintableId(p.id, sizeof p.id, 5, id);
    const int start = blk.len;
    blk.Add("w%02dS%-5stttnnnnmm\r\n", static_cast<int>(number), id);
    if (blk.len - start != 20) return;
    uint8_t* item = reinterpret_cast<uint8_t*>(blk.buf + start);
    item[3] = static_cast<uint8_t>((number & 31) | ((p.flags & kRouteActive) ? 0x20 : 0) |
                                   ((p.flags & kRouteParity) ? 0x40 : 0));
    const float lat = p.lat, lon = p.lon;
    uint8_t w, m, h;
    RouteAngle(lat, &w, &m, &h);
    item[9] = static_cast<uint8_t>((lat < 0 ? 0x80 : 0) | (w & 0x7F));
    item[10] = m;
    item[11] = h;
    RouteAngle(lon, &w, &m, &h);
    item[12] = lon < 0 ? 0x80 : 0;
    item[13] = w;
    item[14] = m;
    item[15] = h;
    const uint16_t var = static_cast<uint16_t>(Clamped(magVar * 1.6, INT16_MIN, INT16_MAX));
    item[16] = static_cast<uint8_t>(var >> 8);
    item[17] = static_cast<uint8_t>(var & 0xFF);
}
}  // namespace

void SendAviationData(int32_t port) {
    const SVN_DATA& fd = G_FlightData;
    const bool gps = fd.gpsValid != 0 && (fd.gpsFlags & 0x2000u) != 0;
    const bool track = fd.gpsValid != 0 && (fd.gpsFlags & 0x8u) != 0;
    const int32_t mapSrc = G_Nav.mapSrc >= 0 && G_Nav.mapSrc < 5 ? G_Nav.mapSrc : -1;
    NAV_SOURCE none{};
    const NAV_SOURCE& r = mapSrc >= 0 ? *NavSource(mapSrc) : none;
    const uint32_t flags = r.gpsFlags;
    const bool wptPos = (flags & 0x21u) == 0x21u;
    const bool dtkOk = (flags & 0x41u) == 0x41u;
    const bool idOk = (flags & 0x3u) == 0x3u;
    const int32_t bugTenths = (G_Nav.flags & 0x10u) ? Clamped(G_Nav.hdgBug * 10.0, 0, 9999) : 0;

    Block blk;
    blk.buf[blk.len++] = 0x02;
    if (AltitudeValid()) {
        const int32_t tens = Clamped(G_AirData.altitude * 0.1, -100000, 100000);
        blk.Add("z%05d\r\n", static_cast<int>(Clamped(tens * 10.0, 0, 99999)));
    } else {
        blk.Add("z\r\n");
    }

    if (gps) {
        const double lat = fd.gpsLat / 262144.0, lon = fd.gpsLon / 262144.0;
        const double alat = std::fabs(lat), alon = std::fabs(lon);
        const int32_t latDeg = static_cast<int32_t>(std::fmin(std::floor(alat), 90.0));
        const int32_t lonDeg = static_cast<int32_t>(std::fmin(std::floor(alon), 180.0));
        blk.Add("A%c %02d %04d\r\n", lat < 0 ? 'S' : 'N', static_cast<int>(latDeg),
                static_cast<int>(Clamped((alat - latDeg) * 6000.0, 0, 9999)));
        blk.Add("B%c %03d %04d\r\n", lon < 0 ? 'W' : 'E', static_cast<int>(lonDeg),
                static_cast<int>(Clamped((alon - lonDeg) * 6000.0, 0, 9999)));
    } else {
        blk.Add("AN 00 0000\r\n");
        blk.Add("BE 000 0000\r\n");
    }
    blk.Add("C%03d\r\n", track ? static_cast<int>(Clamped(fd.gpsTrack, 0, 999)) : 0);
    blk.Add("D%03d\r\n", track ? static_cast<int>(Clamped(fd.gpsSpeed, 0, 999)) : 0);
    blk.Add("E%05d\r\n", wptPos ? static_cast<int>(r.distToWpt) : 0);
    if (dtkOk) {
        const int16_t xtk = r.xtk;
        blk.Add("G%c%04d\r\n", xtk < 0 ? 'R' : 'L', static_cast<int>(Clamped(std::abs(xtk), 0, 9999)));
    } else {
        blk.Add("GL0000\r\n");
    }
    blk.Add("I%04d\r\n", static_cast<int>(dtkOk ? Clamped(r.dtk, 0, 9999) : bugTenths));
    if (idOk) {
        char id[6];
        PrintableId(r.wptId, sizeof r.wptId, 5, id);
        blk.Add("K%s\r\n", id);
    } else {
        blk.Add("K     \r\n");
    }
    blk.Add("L%04d\r\n", static_cast<int>(wptPos ? Clamped(r.brgToWpt, 0, 9999) : bugTenths));
    if (gps) {
        const int32_t var = Clamped(std::fabs(fd.gpsMagVar) * 10.0, 0, 999);
        blk.Add("Q%c%03d\r\n", fd.gpsMagVar < 0 ? 'E' : 'W', static_cast<int>(var));
    } else {
        blk.Add("QE000\r\n");
    }
    blk.Add("S----%c\r\n", fd.gpsValid != 0 && (fd.gpsFlags & 0x1000u) != 0 ? '-' : 'f');
    blk.Add("T---------\r\n");
    blk.Add("l%05d\r\n", wptPos ? static_cast<int>(r.distToDest) : 0);

    if (r.routeCount == 0) {
        blk.Add("w01\r\n");
    } else if (r.route[0].flags & kRouteValid) {
        for (int i = 0; i < kRouteItems; ++i) {
            AddRoutePoint(blk, r.route[i], r.magVar);
            if (i + 1 >= kRouteItems || (r.route[i + 1].flags & kRouteValid) == 0) break;
        }
    }
    blk.buf[blk.len++] = 0x03;
    SerialWrite(port, reinterpret_cast<const uint8_t*>(blk.buf), blk.len);
}
