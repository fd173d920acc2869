// Writes an uncompressed 24-bit Windows bitmap (40-byte info header, rows
// stored bottom first) from a picture function of (x, y), y from the top: the
// pictures our tools draw for a root.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

template <typename PixelFn>
bool WriteBmp24(const char* path, int width, int height, PixelFn pixel) {
    const int row = (width * 3 + 3) & ~3;
    const uint32_t image = static_cast<uint32_t>(row * height);
    std::vector<uint8_t> d(54 + image, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    d[0] = 'B';
    d[1] = 'M';
    put32(2, 54 + image);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    d[26] = 1;
    d[28] = 24;
    put32(34, image);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const int y = height - 1 - fileRow;
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            uint8_t* p = &d[54 + static_cast<size_t>(fileRow) * row + static_cast<size_t>(x) * 3];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
    FILE* f = fopen(path, "wb");
    if (f == nullptr) {
        perror(path);
        return false;
    }
    bool ok = fwrite(d.data(), 1, d.size(), f) == d.size();
    ok = fclose(f) == 0 && ok;
    return ok;
}
