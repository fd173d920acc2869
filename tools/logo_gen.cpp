// logo_gen: writes the start-up logo of a PC run, a neutral picture of our own
// (a horizon with an attitude emblem, no text) as the 640 x 186 24-bit BMP that
// the start-up screen shows.
//   logo_gen FILE.bmp
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "tools/bmp24.h"

namespace {

constexpr int kWidth = 640, kHeight = 186;

Rgb Mix(Rgb a, Rgb b, double t) {
    auto ch = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return Rgb{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

// The picture at (x, y), y from the top.
Rgb Pixel(int x, int y) {
    const Rgb skyTop{10, 24, 60}, skyLow{40, 90, 150}, groundTop{70, 50, 30}, groundLow{30, 22, 14};
    const int horizon = 100;
    Rgb c = y < horizon ? Mix(skyTop, skyLow, static_cast<double>(y) / horizon)
                        : Mix(groundTop, groundLow, static_cast<double>(y - horizon) / (kHeight - horizon));
    if (y == horizon) c = Rgb{220, 220, 220};
    // The emblem: a disc split by a tilted horizon, with a ring and a fixed
    // aircraft mark.
    const double cx = 320, cy = 62, r = 50;
    const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
    if (d <= r) {
        const double tilt = 0.18;
        const bool sky = dy < dx * tilt;
        c = sky ? Rgb{60, 130, 210} : Rgb{150, 95, 45};
        if (std::fabs(dy - dx * tilt) < 1.2) c = Rgb{240, 240, 240};
        if (std::fabs(dy) < 2.0 && std::fabs(dx) > 12 && std::fabs(dx) < 32) c = Rgb{250, 200, 40};
        if (d < 3.5) c = Rgb{250, 200, 40};
    }
    if (d > r && d <= r + 4) c = Rgb{200, 200, 200};
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: logo_gen FILE.bmp\n");
        return 2;
    }
    return WriteBmp24(argv[1], kWidth, kHeight, Pixel) ? 0 : 1;
}
