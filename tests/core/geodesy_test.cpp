// Spherical-earth formulas: the edge cases with their expected values, and
// GeographicLib's GeodSolve on a sphere of 3437.746770784939 NM per radian as
// the independent reference for distances, bearings and destinations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/geodesy.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kUnits = 262144.0;
constexpr double kPi = std::numbers::pi;
constexpr double kOldWrap = 6.28318023681640625;  // the arcsine form's modulus, a little below 2 pi

GEO_POS Pos(double lat, double lon) {
    return GEO_POS{static_cast<int32_t>(std::lround(lat * kUnits)), static_cast<int32_t>(std::lround(lon * kUnits))};
}

TEST(Geodesy, InvalidPositionsGiveMinusOne) {
    struct Case {
        GEO_POS a, b;
        double expected;  // -1 or a distance >= 0
    } cases[] = {
        {{0, 1000}, Pos(10, 10), -1.0},                // latitude 0: the equator is no position
        {{1000, 0}, Pos(10, 10), -1.0},                // longitude 0
        {Pos(10, 10), {1000, 0}, -1.0},                // b checked too
        {{kGeoLat90, 1000}, Pos(10, 10), -1.0},        // 90 degrees is invalid
        {{1000, kGeoLon180}, Pos(10, 10), -1.0},       // 180 degrees is invalid
        {{-kGeoLat90, 1000}, {-kGeoLat90, 2000}, 0.0}, // -90 is accepted (both at the pole)
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CalcDistanceRad(c.a, c.b), c.expected) << c.a.lat << "," << c.a.lon;
        EXPECT_NEAR(CalcDistanceNm(c.a, c.b), c.expected, 1e-6);
    }
    EXPECT_EQ(CalcTimeToGo(cases[0].a, cases[0].b, 1000), -1);
}

TEST(Geodesy, IdenticalPointsAreZeroApartAndHaveNoTimeToGo) {
    // Several latitudes: for some of them the cosine sum rounds a hair past 1.
    for (double lat : {1.0, 12.345, 44.5, -33.9, 60.1, 89.9}) {
        const GEO_POS a = Pos(lat, -71.5), b = a;
        EXPECT_EQ(CalcDistanceNm(a, b), 0.0) << lat;
        EXPECT_EQ(CalcCentralAngle(a, b), 0.0) << lat;
        EXPECT_EQ(CalcTimeToGo(a, b, 1200), -1) << lat;
    }
}

TEST(Geodesy, TimeToGo) {
    const GEO_POS a = Pos(10, 10);
    const GEO_POS b{a.lat + 4369, a.lon};  // one nautical mile north (4369.07 units)
    EXPECT_NEAR(CalcDistanceNm(a, b), 1.0, 1e-4);
    EXPECT_EQ(CalcTimeToGo(a, b, 50), -1);   // 5 kt or less
    EXPECT_EQ(CalcTimeToGo(a, b, 51), 706);  // 705.88 rounded
    EXPECT_EQ(CalcTimeToGo(a, b, 3600), 10);
}

TEST(Geodesy, BearingInThreeUnits) {
    const GEO_POS a = Pos(1, 1), b = Pos(1, 0.5);
    EXPECT_NEAR(CalcBearingRad(a, b), -kPi / 2, 1e-3);
    EXPECT_NEAR(CalcBearingDeg(a, b), 270.0f, 0.01f);
    EXPECT_EQ(CalcBearingTenths(a, b), 2700);
    EXPECT_EQ(CalcBearingRad(a, a), 0.0);       // the same record
    // North is 0, never 360 or 3600.
    const GEO_POS north = Pos(2, 1);
    EXPECT_EQ(CalcBearingDeg(a, north), 0.0f);
    EXPECT_EQ(CalcBearingTenths(a, north), 0);
    const GEO_POS south = Pos(0.5, 1);
    EXPECT_EQ(CalcBearingTenths(a, south), 1800);
}

TEST(Geodesy, CrossTrackIsPositiveToTheLeft) {
    const GEO_POS start = Pos(10, 10), end = Pos(11, 10);
    const double oneNmLon = 1.0 / 60.0 / std::cos(10.5 * kPi / 180);
    const GEO_POS left = Pos(10.5, 10 - oneNmLon), right = Pos(10.5, 10 + oneNmLon), on = Pos(10.5, 10);
    EXPECT_NEAR(CalcCrossTrack(start, end, left), 100, 1);
    EXPECT_NEAR(CalcCrossTrack(start, end, right), -100, 1);
    EXPECT_EQ(CalcCrossTrack(start, end, on), 0);
}

TEST(Geodesy, DestinationEdgeCases) {
    const GEO_POS start = Pos(44.5, -71.5);
    const GEO_POS* same = CalcDestination(0, 1234, start);
    EXPECT_NEAR(same->lat, start.lat, 2);
    EXPECT_NEAR(same->lon, start.lon, 4);
    const GEO_POS origin{0, 0};
    const GEO_POS east = *CalcDestination(6000, 900, origin);  // 60 NM east along the equator
    EXPECT_EQ(east.lat, 0);
    EXPECT_NEAR(east.lon, 262144, 2);
    // Each function has its own static result.
    const GEO_POS* rad = CalcDestinationRad(0.01, 0.0, origin);
    const GEO_POS* tenths = CalcDestination(6000, 2700, origin);
    EXPECT_NE(rad, tenths);
    EXPECT_GT(rad->lat, 0);
    EXPECT_LT(tenths->lon, 0);
}

TEST(Geodesy, DestinationBeyondNinetyDegreesOfLongitude) {
    const GEO_POS origin = Pos(0.0, 0.0);
    // 100 degrees of arc east along the equator: the arcsine form stops at 80.
    const GEO_POS d = *CalcDestination(600000, 900, origin);
    EXPECT_NEAR(d.lat, 0, 2);
    EXPECT_NEAR(d.lon, 100 * kUnits, 8);
    // Eastwards across the date line the longitude comes out negative.
    const GEO_POS near = Pos(10, 179.5);
    const GEO_POS over = *CalcDestination(6000, 900, near);
    EXPECT_LT(over.lon, 0);
    EXPECT_NEAR(over.lon / kUnits, -179.485, 0.01);
}

// The arcsine form as the longitude change had it, where it is right (changes
// below 90 degrees): the atan2 form gives the same position within one unit.
TEST(Geodesy, DestinationAgreesWithTheArcsineFormWithinNinetyDegrees) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) / 16777216.0;
    };
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        const GEO_POS start = Pos(-80 + 160 * next(), -179 + 358 * next());
        const int32_t dist = static_cast<int32_t>(next() * 300000);  // up to 3000 NM
        const int32_t brg = static_cast<int32_t>(next() * 3600);
        const GEO_POS got = *CalcDestination(dist, brg, start);
        const double d = dist * kGeoHundredthsNmToRad, theta = brg * kGeoTenthsToRad;
        const double phi1 = GeoUnitsToDeg(start.lat) * kGeoDegToRad;
        const double w1 = -GeoUnitsToDeg(start.lon) * kGeoDegToRad;
        const double phi2 = std::asin(std::sin(phi1) * std::cos(d) + std::cos(phi1) * std::sin(d) * std::cos(theta));
        const double dLambda = std::asin(std::sin(theta) * std::sin(d) / std::cos(phi2));
        // Only where the old form is right: the true change is within 80 degrees.
        const double trueChange = std::atan2(std::sin(theta) * std::sin(d) * std::cos(phi1),
                                             std::cos(d) - std::sin(phi1) * std::sin(phi2));
        if (std::fabs(trueChange) > 80 * kPi / 180) continue;
        const double w2 = std::fmod(w1 + kPi - dLambda, kOldWrap) - kPi;
        // Only where the old form did not fold across the date line (its short
        // modulus put those 76 units off, or out of the range).
        if (w1 + kPi - dLambda < 0 || w1 + kPi - dLambda >= kOldWrap) continue;
        const auto lat = static_cast<int32_t>(phi2 * kGeoRadToUnits);
        const auto lon = static_cast<int32_t>(w2 * -kGeoRadToUnits);
        ASSERT_NEAR(got.lat, lat, 0) << i;
        ASSERT_NEAR(got.lon, lon, 1) << i << " start " << start.lat << "," << start.lon << " d " << dist << " b " << brg;
        ++checked;
    }
    EXPECT_GT(checked, 10000);
}

TEST(Geodesy, FlatDistance) {
    const GEO_POS a = Pos(60, 10), b = Pos(60, 12);
    EXPECT_NEAR(CalcFlatDistance(a, b), 1.0f, 1e-4f);  // two degrees of longitude at cos 60
    const GEO_POS c = Pos(61, 10);
    EXPECT_NEAR(CalcFlatDistance(a, c), 1.0f, 1e-5f);
    // Extreme integers do not overflow the difference.
    const GEO_POS lo{INT32_MIN, INT32_MIN}, hi{INT32_MAX, INT32_MAX};
    EXPECT_TRUE(std::isfinite(CalcFlatDistance(lo, hi)));
}

// ---- GeodSolve as the reference ----

constexpr const char* kSphere = "-e 6366707.019493707 0";  // metres: 3437.746770784939 NM x 1852

std::string FindGeodSolve() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
        const std::string p = std::string(dir) + "/GeodSolve";
        if (std::ifstream(p).good()) return p;
    }
    return "";
}

// Runs GeodSolve over the lines and returns one output line per input line.
std::vector<std::vector<double>> RunGeodSolve(const std::string& bin, const char* mode,
                                              const std::vector<std::string>& lines) {
    testsupport::TempRoot dir;
    const std::string in = dir.home() + "/in.txt", out = dir.home() + "/out.txt";
    {
        std::ofstream f(in);
        for (const std::string& l : lines) f << l << "\n";
    }
    const std::string cmd = bin + " " + kSphere + " " + mode + " -p 9 < " + in + " > " + out;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<std::vector<double>> rows;
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::vector<double> row;
        double v;
        while (s >> v) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

double Deg(int32_t units) { return units / kUnits; }

double WrapDeg(double d) {
    d = std::fmod(d, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

TEST(Geodesy, InverseMatchesGeodSolve) {
    const std::string bin = FindGeodSolve();
    if (bin.empty()) GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed: the reference comparison is skipped";
    struct Pair {
        const char* name;
        GEO_POS a, b;
    } pairs[] = {
        {"New York - London", Pos(40.6398, -73.7789), Pos(51.4706, -0.4619)},
        {"Los Angeles - Tokyo", Pos(33.9425, -118.408), Pos(35.5533, 139.781)},
        {"Sydney - Santiago", Pos(-33.9461, 151.177), Pos(-33.393, -70.7858)},
        {"Burlington - Lebanon", Pos(44.4719, -73.1533), Pos(43.6261, -72.3042)},
        {"across the date line", Pos(10, 179.5), Pos(10.2, -179.5)},
        {"to the south pole", Pos(-45, 30), {-kGeoLat90, 1000}},
        {"near the north pole", Pos(89.999, 10), Pos(89.999, -170)},
        {"near-antipodal", Pos(10, 20), Pos(-9.9, -159.9)},
        {"longitude change above 90", Pos(0.5, 0.5), Pos(0.5, 120)},
        {"short hop", Pos(47.1, 8.3), Pos(47.1001, 8.3002)},
    };
    std::vector<std::string> lines;
    for (const Pair& p : pairs) {
        char l[160];
        std::snprintf(l, sizeof l, "%.12f %.12f %.12f %.12f", Deg(p.a.lat), Deg(p.a.lon), Deg(p.b.lat), Deg(p.b.lon));
        lines.push_back(l);
    }
    const auto rows = RunGeodSolve(bin, "-i", lines);
    ASSERT_EQ(rows.size(), lines.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Pair& p = pairs[i];
        ASSERT_EQ(rows[i].size(), 3u) << p.name;
        const double azi = rows[i][0], nm = rows[i][2] / 1852.0;
        // A coordinate converted in single precision is off by up to 4 units
        // (2^-16 degree, 0.0009 NM) for each of the four coordinates.
        EXPECT_NEAR(CalcDistanceNm(p.a, p.b), nm, 0.004) << p.name;
        // The same error turns the bearing by about error / distance, and by
        // error / (distance to the antipode) near it.
        const double fromEnd = std::min(nm, kPi * kGeoNmPerRad - nm);
        const double tolDeg = std::max(1e-4, 0.004 / fromEnd * 180 / kPi);
        if (p.a.lat == -kGeoLat90 || p.b.lat == -kGeoLat90 || std::fabs(Deg(p.a.lat)) > 89.9) {
            // At the pole the bearing depends on the meridian chosen; only the distance is compared.
            continue;
        }
        EXPECT_NEAR(WrapDeg(CalcBearingRad(p.a, p.b) * 180 / kPi - azi), 0.0, tolDeg) << p.name;
        EXPECT_NEAR(WrapDeg(CalcBearingDeg(p.a, p.b) - azi), 0.0, tolDeg + 1e-4) << p.name;
        const double tenths = std::fmod(std::round(azi * 10) + 3600, 3600);
        EXPECT_LE(std::abs(CalcBearingTenths(p.a, p.b) - tenths), tolDeg * 10 + 1) << p.name;
    }
}

TEST(Geodesy, DirectMatchesGeodSolve) {
    const std::string bin = FindGeodSolve();
    if (bin.empty()) GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed: the reference comparison is skipped";
    struct Case {
        const char* name;
        GEO_POS start;
        int32_t bearingTenths, hundredthsNm;
    } cases[] = {
        {"New York, 3000 NM north-east", Pos(40.6398, -73.7789), 510, 300000},
        {"across the date line eastwards", Pos(10, 179.5), 900, 6000},
        {"across the date line westwards", Pos(-20, -179.8), 2700, 3000},
        {"Sydney, 6000 NM", Pos(-33.9461, 151.177), 1200, 600000},
        {"100 degrees along the equator", Pos(0.001, 0.001), 900, 600000},
        {"over the north pole", Pos(80, 10), 50, 150000},
        {"over the south pole", Pos(-89.5, 45), 1800, 10000},
        {"near-antipodal", Pos(10, 20), 2000, 1070000},
        {"short hop", Pos(44.5, -71.5), 3555, 150},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        char l[160];
        std::snprintf(l, sizeof l, "%.12f %.12f %.12f %.12f", Deg(c.start.lat), Deg(c.start.lon),
                      c.bearingTenths / 10.0, c.hundredthsNm / 100.0 * 1852.0);
        lines.push_back(l);
    }
    const auto rows = RunGeodSolve(bin, "", lines);
    ASSERT_EQ(rows.size(), lines.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(rows[i].size(), 3u) << c.name;
        const GEO_POS got = *CalcDestination(c.hundredthsNm, c.bearingTenths, c.start);
        // The start, converted in single precision, is up to 4 units off, and
        // the result is cut to whole units; near a pole a longitude error is
        // no distance, so the comparison is the distance between the two.
        const GEO_POS ref = Pos(rows[i][0], WrapDeg(rows[i][1]));
        EXPECT_NEAR(Deg(got.lat), rows[i][0], 8 / kUnits) << c.name;
        const double apartNm = CalcCentralAngle(got, ref) * kGeoNmPerRad;
        EXPECT_LT(apartNm, 0.003) << c.name << ": " << Deg(got.lat) << "," << Deg(got.lon) << " vs " << rows[i][0]
                                  << "," << rows[i][1];
        EXPECT_LT(got.lon, kGeoLon180) << c.name;
        EXPECT_GE(got.lon, -kGeoLon180) << c.name;
    }
}

}  // namespace
