// logo_gen: writes the start-up logo of a PC run, a neutral picture of our own
// (a horizon with an attitude emblem, no text) as the 640 x 186 24-bit BMP that
// the start-up screen shows.
//   logo_gen FILE.bmp
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 186;

struct Rgb {
    uint8_t r, g, b;
};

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
    const int row = (kWidth * 3 + 3) & ~3;
    const uint32_t image = static_cast<uint32_t>(row * kHeight);
    std::vector<uint8_t> d(54 + image, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    d[0] = 'B';
    d[1] = 'M';
    put32(2, 54 + image);
    put32(10, 54);
    put32(14, 40);
    put32(18, kWidth);
    put32(22, kHeight);
    d[26] = 1;
    d[28] = 24;
    put32(34, image);
    for (int fileRow = 0; fileRow < kHeight; ++fileRow) {
        const int y = kHeight - 1 - fileRow;  // rows are stored bottom first
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = Pixel(x, y);
            uint8_t* p = &d[54 + static_cast<size_t>(fileRow) * row + static_cast<size_t>(x) * 3];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
    FILE* f = fopen(argv[1], "wb");
    if (f == nullptr) {
        perror(argv[1]);
        return 1;
    }
    bool ok = fwrite(d.data(), 1, d.size(), f) == d.size();
    ok = fclose(f) == 0 && ok;
    return ok ? 0 : 1;
}
