// Great-circle geometry of a flight along one leg, shared by the generators and
// emulators of navigation devices (nmea_leg, nav_emu): positions in degrees
// (north and east positive), distances in nautical miles, bearings in degrees
// true.
#pragma once
#include <cmath>

namespace leg {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthNm = 3440.065;  // mean earth radius, nautical miles

inline double Rad(double d) { return d * kPi / 180.0; }
inline double Deg(double r) { return r * 180.0 / kPi; }
inline double Wrap360(double d) { return std::fmod(std::fmod(d, 360.0) + 360.0, 360.0); }
// An angle folded into -180..180.
inline double Wrap180(double d) {
    const double w = Wrap360(d);
    return w > 180.0 ? w - 360.0 : w;
}

struct Pos {
    double lat, lon;
};

// Great-circle distance (NM) and initial bearing (degrees true) from a to b.
inline double Distance(Pos a, Pos b) {
    const double p1 = Rad(a.lat), p2 = Rad(b.lat), dl = Rad(b.lon - a.lon);
    const double h = std::sin((p2 - p1) / 2) * std::sin((p2 - p1) / 2) +
                     std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2 * kEarthNm * std::asin(std::sqrt(std::fmin(1.0, h)));
}
inline double Bearing(Pos a, Pos b) {
    const double p1 = Rad(a.lat), p2 = Rad(b.lat), dl = Rad(b.lon - a.lon);
    return Wrap360(Deg(std::atan2(std::sin(dl) * std::cos(p2),
                                  std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl))));
}
// The point nm nautical miles from a along the initial bearing.
inline Pos Destination(Pos a, double bearing, double nm) {
    const double p1 = Rad(a.lat), l1 = Rad(a.lon), d = nm / kEarthNm, t = Rad(bearing);
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(t));
    const double l2 =
        l1 + std::atan2(std::sin(t) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    return {Deg(p2), Wrap360(Deg(l2) + 180.0) - 180.0};
}
// Signed cross-track distance of p from the great circle a->b, NM, right positive.
inline double CrossTrack(Pos a, Pos b, Pos p) {
    const double d13 = Distance(a, p) / kEarthNm;
    const double t13 = Rad(Bearing(a, p)), t12 = Rad(Bearing(a, b));
    return std::asin(std::sin(d13) * std::sin(t13 - t12)) * kEarthNm;
}

// A flight from `from` toward `to` at `speed` knots, `offset` NM right of the
// course line (negative: left), parallel to the leg from abeam the origin on.
struct Leg {
    Pos from{}, to{};
    double speed = 120;   // knots
    double offset = 0;    // NM, right positive
    double alt = 3500;    // feet
    double var = 0;       // magnetic variation, west positive (magnetic = true + var)

    double Course() const { return Bearing(from, to); }
    double Length() const { return Distance(from, to); }
    // Seconds from abeam the origin to abeam the waypoint.
    double Duration() const { return Length() * 3600.0 / speed; }
    Pos Abeam(double along) const {
        const Pos onLeg = Destination(from, Course(), along);
        if (offset == 0) return onLeg;
        const double side = Wrap360(Bearing(onLeg, to) + (offset > 0 ? 90 : -90));
        return Destination(onLeg, side, std::fabs(offset));
    }
};

// Where the aircraft is t seconds after abeam the origin.
struct LegState {
    Pos here{};
    double along = 0;     // NM flown along the leg
    double track = 0;     // degrees true
    double course = 0;    // desired track: the leg's course at the abeam point, degrees true
    double range = 0;     // NM to the waypoint
    double toWpt = 0;     // bearing to the waypoint, degrees true
    double xte = 0;       // NM right of the course line
    bool past = false;    // the leg is flown (t beyond its end)
};

inline LegState StateAt(const Leg& leg, double t) {
    LegState s;
    s.along = leg.speed * t / 3600.0;
    s.past = s.along > leg.Length();
    s.here = leg.Abeam(s.along);
    s.track = Bearing(s.here, leg.Abeam(s.along + leg.speed / 3600.0));
    s.range = Distance(s.here, leg.to);
    s.toWpt = Bearing(s.here, leg.to);
    s.course = Bearing(Destination(leg.from, leg.Course(), s.along), leg.to);
    s.xte = CrossTrack(leg.from, leg.to, s.here);
    return s;
}

}  // namespace leg
