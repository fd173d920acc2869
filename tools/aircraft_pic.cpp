// aircraft_pic: writes the aircraft picture of the weight-and-balance page, a
// top view of a generic four-seat single of our own drawing (nose to the left,
// so that the arm grows to the right as the CG scale does), as the 400 x 340
// 24-bit BMP of cfg/AIRCRAFT.QXB. The seats, the baggage bay and the two wing
// tanks sit where the example AIRCRAFT.QXD prints their loads.
//   aircraft_pic FILE.bmp
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/bmp24.h"

namespace {

constexpr int kWidth = 400, kHeight = 340;
constexpr double kAxisY = 170;  // the fuselage's centre line

constexpr Rgb kBackground{16, 24, 38}, kSkin{205, 208, 214}, kEdge{120, 126, 136}, kGlass{70, 120, 175},
    kSeat{92, 98, 110}, kTank{150, 185, 215}, kProp{40, 40, 44}, kStripe{180, 40, 40};

// Half the fuselage's width at x: a rounded nose, the cabin, a tapered tail
// cone.
double FuselageHalfWidth(double x) {
    if (x < 12 || x > 388) return -1;
    if (x < 70) {
        const double t = (70 - x) / 58;
        return 36 * std::sqrt(1 - t * t);
    }
    if (x < 250) return 36;
    return 36 - 28 * (x - 250) / 138;
}

// A wing: the leading edge at 172, the chord narrowing towards the tip.
bool InWing(double x, double dy) {
    const double span = std::fabs(dy);
    if (span > 160) return false;
    const double taper = span / 160;
    return x >= 172 + 8 * taper && x <= 232 - 12 * taper;
}

bool InTailplane(double x, double dy) {
    const double span = std::fabs(dy);
    return span <= 62 && x >= 348 + 10 * span / 62 && x <= 384;
}

bool InBox(double x, double y, double x0, double y0, double x1, double y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// How near (x, y) lies to the outline of a shape given by its inside test.
template <typename Inside>
bool OnEdge(double x, double y, Inside inside) {
    if (!inside(x, y)) return false;
    return !inside(x - 1.5, y) || !inside(x + 1.5, y) || !inside(x, y - 1.5) || !inside(x, y + 1.5);
}

Rgb Pixel(int px, int py) {
    const double x = px + 0.5, y = py + 0.5;
    const auto fuselage = [](double a, double b) {
        const double w = FuselageHalfWidth(a);
        return w >= 0 && std::fabs(b - kAxisY) <= w;
    };
    const auto wing = [](double a, double b) { return InWing(a, b - kAxisY); };
    const auto tail = [](double a, double b) { return InTailplane(a, b - kAxisY); };
    const double dy = y - kAxisY;

    // The propeller's disc edge and its blades ahead of the nose.
    if (x >= 4 && x <= 9 && std::fabs(dy) <= 48) return kProp;
    Rgb c = kBackground;
    if (wing(x, y) || tail(x, y)) c = kSkin;
    // The wing tanks, at each wing's root: clear of the CG lines that the
    // weight-and-balance page draws over the lower wing from y 240 down.
    if (InBox(x, std::fabs(dy), 188, 40, 224, 68)) c = kTank;
    if (fuselage(x, y)) c = kSkin;
    if (OnEdge(x, y, wing) || OnEdge(x, y, tail) || OnEdge(x, y, fuselage)) c = kEdge;
    if (!fuselage(x, y)) return c;
    // The windshield, the front and rear seats and the baggage bay.
    if (x >= 120 && x <= 150 && std::fabs(dy) <= 30 - (150 - x) * 0.4) return kGlass;
    for (const double sx : {175.0, 265.0})
        for (const double side : {-1.0, 1.0})
            if (InBox(x, dy * side, sx, 6, sx + 34, 30)) return kSeat;
    if (InBox(x, dy, 318, -22, 352, 22)) return OnEdge(x, y, [](double a, double b) {
        return InBox(a, b - kAxisY, 318, -22, 352, 22);
    }) ? kEdge : kSkin;
    // A stripe along the tail cone.
    if (x > 362 && std::fabs(dy) <= 2) return kStripe;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: aircraft_pic FILE.bmp\n");
        return 2;
    }
    return WriteBmp24(argv[1], kWidth, kHeight, Pixel) ? 0 : 1;
}
