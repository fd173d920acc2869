// A TFR document as the XM TFR product carries it (a TFRSET of TFR
// elements, boundaries in the compact notation: "L" line points, "C" circles
// with a radius in nautical miles, "A" arcs about a centre), built around a
// position: a polygon active now, a circle active tomorrow from noon to
// 18:00 UTC, and a half disc of a line and an arc, active now. The product
// generator sends it; the reader's tests and fuzz seeds use it.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace tfrdoc {

// "month/day/year hour:minute:second", 24 hours, UTC.
inline std::string TimeText(int64_t t) {
    const time_t s = static_cast<time_t>(t);
    tm u{};
    gmtime_r(&s, &u);
    char text[40];
    snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", u.tm_mon + 1, u.tm_mday, u.tm_year + 1900, u.tm_hour,
             u.tm_min, u.tm_sec);
    return text;
}

// A position in the notation: hemisphere letters and decimal degrees.
inline std::string Position(double lat, double lon) {
    char text[48];
    snprintf(text, sizeof text, "%c%.4f %c%.4f", lat < 0 ? 'S' : 'N', std::fabs(lat), lon < 0 ? 'W' : 'E',
             std::fabs(lon));
    return text;
}

inline std::string Tfr(int id, const char* name, const char* type, const char* floor, const char* ceiling,
                       int64_t active, int64_t expires, const std::string& bound) {
    return "<TFR>\n<ID>" + std::to_string(id) + "</ID>\n<NAME>" + name + "</NAME>\n<TYPE>" + type +
           "</TYPE>\n<MINALT>" + floor + "</MINALT>\n<MAXALT>" + ceiling + "</MAXALT>\n<ACTIVE><TEXT>" +
           TimeText(active) + "</TEXT></ACTIVE>\n<EXPIRES><TEXT>" + TimeText(expires) + "</TEXT></EXPIRES>\n<BOUND>" +
           bound + "</BOUND>\n</TFR>\n";
}

// The document around (lat, lon) at the time now (seconds since 1970).
inline std::string Document(double lat, double lon, int64_t now) {
    const int64_t tomorrowNoon = (now / 86400 + 1) * 86400 + 12 * 3600;
    const std::string polygon = "L " + Position(lat + 0.30, lon - 0.40) + " L " + Position(lat + 0.30, lon - 0.10) +
                                " L " + Position(lat + 0.10, lon - 0.10) + " L " + Position(lat + 0.10, lon - 0.40);
    const std::string circle = "C " + Position(lat - 0.25, lon + 0.30) + " 5";
    // The diameter from north to south, then the arc back north through the east.
    const double cLat = lat - 0.25, cLon = lon - 0.30, r = 0.12;
    const std::string half = "L " + Position(cLat + r, cLon) + " A- " + Position(cLat, cLon) + " " +
                             Position(cLat - r, cLon);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TFRSET>\n<TFRCOUNT>3</TFRCOUNT>\n" +
           Tfr(6101, "SECURITY &amp; VIP MOVEMENT", "SECURITY", "0A", "18000M", now - 3600, now + 6 * 3600, polygon) +
           Tfr(6102, "AIR SHOW", "AIR SHOWS/SPORTS", "0A", "12000M", tomorrowNoon, tomorrowNoon + 6 * 3600, circle) +
           Tfr(6103, "FIRE FIGHTING", "HAZARDS", "0A", "8000M", now - 7200, now + 12 * 3600, half) + "</TFRSET>\n";
}

}  // namespace tfrdoc
