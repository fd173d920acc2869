// nmea_leg: writes the NMEA sentences of a flight along a leg between two
// positions, one second per block (RMC, GGA, RMB and BOD, each with its
// checksum; with --route also RTE and a WPL for each end), for
// tools/serial_feed to replay into a GPS port.
//
//   nmea_leg --from=LAT,LON --to=LAT,LON [options] > leg.txt
//   --speed=KT       ground speed (default 120)
//   --offset=NM      distance right of the course line (negative: left; default 0)
//   --alt=FT         altitude (default 3500)
//   --seconds=N      length of the flight (default 600; stops at the waypoint)
//   --from-id=ID     identifier of the origin (default ORIG)
//   --to-id=ID       identifier of the waypoint (default DEST)
//   --var=DEG        magnetic variation, west positive (default 0)
//   --out=FILE       write to FILE instead of standard output
//   --route          the leg as the GPS's active route "0" from the origin to
//                    the waypoint (seven sentences a block instead of four)
// Latitudes and longitudes are degrees, north and east positive.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/leg_geometry.h"

namespace {

using leg::Bearing;
using leg::Distance;
using leg::Pos;
using leg::Wrap360;

std::string Latitude(double lat) {
    const double a = std::fabs(lat);
    int d = static_cast<int>(a);
    double m = (a - d) * 60.0;
    if (m >= 59.99995) {
        m = 0;
        ++d;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%07.4f,%c", d, m, lat >= 0 ? 'N' : 'S');
    return buf;
}
std::string Longitude(double lon) {
    const double a = std::fabs(lon);
    int d = static_cast<int>(a);
    double m = (a - d) * 60.0;
    if (m >= 59.99995) {
        m = 0;
        ++d;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03d%07.4f,%c", d, m, lon >= 0 ? 'E' : 'W');
    return buf;
}

// "$" + body + "*" + the XOR of the body's characters in two hex digits.
void Sentence(FILE* out, const std::string& body) {
    unsigned x = 0;
    for (unsigned char c : body) x ^= c;
    std::fprintf(out, "$%s*%02X\n", body.c_str(), x & 0xFF);
}

bool Pair(const char* arg, Pos* p) { return std::sscanf(arg, "%lf,%lf", &p->lat, &p->lon) == 2; }

}  // namespace

int main(int argc, char** argv) {
    Pos from{}, to{};
    bool haveFrom = false, haveTo = false;
    double speed = 120, offset = 0, alt = 3500, var = 0;
    int seconds = 600;
    std::string fromId = "ORIG", toId = "DEST", outPath;
    bool route = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto val = [a](const char* key) -> const char* {
            const size_t n = std::strlen(key);
            return std::strncmp(a, key, n) == 0 ? a + n : nullptr;
        };
        if (const char* v = val("--from=")) haveFrom = Pair(v, &from);
        else if (const char* v = val("--to=")) haveTo = Pair(v, &to);
        else if (const char* v = val("--speed=")) speed = std::atof(v);
        else if (const char* v = val("--offset=")) offset = std::atof(v);
        else if (const char* v = val("--alt=")) alt = std::atof(v);
        else if (const char* v = val("--seconds=")) seconds = std::atoi(v);
        else if (const char* v = val("--var=")) var = std::atof(v);
        else if (const char* v = val("--from-id=")) fromId = std::string(v).substr(0, 5);
        else if (const char* v = val("--to-id=")) toId = std::string(v).substr(0, 5);
        else if (const char* v = val("--out=")) outPath = v;
        else if (std::strcmp(a, "--route") == 0) route = true;
        else {
            std::fprintf(stderr, "nmea_leg: unknown argument %s\n", a);
            return 2;
        }
    }
    if (!haveFrom || !haveTo || !(speed > 0) || seconds < 1 || std::fabs(from.lat) > 89 || std::fabs(to.lat) > 89) {
        std::fprintf(stderr, "usage: nmea_leg --from=LAT,LON --to=LAT,LON [--speed=KT] [--offset=NM] [--alt=FT]\n"
                             "                [--seconds=N] [--from-id=ID] [--to-id=ID] [--var=DEG] [--out=FILE]\n"
                             "                [--route]\n");
        return 2;
    }
    FILE* out = stdout;
    if (!outPath.empty()) {
        out = std::fopen(outPath.c_str(), "w");
        if (out == nullptr) {
            std::perror(outPath.c_str());
            return 1;
        }
    }
    const double legTrue = Bearing(from, to), legLength = Distance(from, to);
    const double legMag = Wrap360(legTrue + var);
    std::fprintf(out, "# nmea_leg: %s -> %s, %.1f NM, course %.1f T, %.0f kt, %.2f NM %s of course, %.0f ft\n",
                 fromId.c_str(), toId.c_str(), legLength, legTrue, speed, std::fabs(offset), offset >= 0 ? "right" : "left", alt);
    // The aircraft flies parallel to the leg, abeam its point on the leg by the
    // offset, from abeam the origin on.
    leg::Leg flight;
    flight.from = from;
    flight.to = to;
    flight.speed = speed;
    flight.offset = offset;
    for (int s = 0; s < seconds; ++s) {
        const leg::LegState st = leg::StateAt(flight, s);
        if (st.past) break;
        const Pos here = st.here;
        const double track = st.track, range = st.range, xte = st.xte;
        const int hh = (12 + s / 3600) % 24, mm = (s / 60) % 60, ss = s % 60;
        char t[16];
        std::snprintf(t, sizeof t, "%02d%02d%02d.00", hh, mm, ss);
        char b[256];
        std::snprintf(b, sizeof b, "GPRMC,%s,A,%s,%s,%.1f,%.1f,150626,%.1f,%c", t, Latitude(here.lat).c_str(),
                      Longitude(here.lon).c_str(), speed, track, std::fabs(var), var >= 0 ? 'W' : 'E');
        Sentence(out, b);
        std::snprintf(b, sizeof b, "GPGGA,%s,%s,%s,1,08,0.9,%.1f,M,0.0,M,,", t, Latitude(here.lat).c_str(),
                      Longitude(here.lon).c_str(), alt * 0.3048);
        Sentence(out, b);
        // RMB: the direction to steer is away from the side the aircraft is on.
        std::snprintf(b, sizeof b, "GPRMB,A,%.2f,%c,%s,%s,%s,%s,%.1f,%.1f,%.1f,V", std::fmin(9.99, std::fabs(xte)),
                      xte >= 0 ? 'L' : 'R', fromId.c_str(), toId.c_str(), Latitude(to.lat).c_str(),
                      Longitude(to.lon).c_str(), std::fmin(999.9, range), Bearing(here, to), speed);
        Sentence(out, b);
        std::snprintf(b, sizeof b, "GPBOD,%.1f,T,%.1f,M,%s,%s", legTrue, legMag, toId.c_str(), fromId.c_str());
        Sentence(out, b);
        if (route) {
            Sentence(out, "GPRTE,1,1,c,0," + fromId + "," + toId);
            Sentence(out, "GPWPL," + Latitude(from.lat) + "," + Longitude(from.lon) + "," + fromId);
            Sentence(out, "GPWPL," + Latitude(to.lat) + "," + Longitude(to.lon) + "," + toId);
        }
    }
    if (out != stdout) std::fclose(out);
    return 0;
}
