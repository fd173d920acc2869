// The FIS-B NEXRAD blocks painted into the map's background picture, a slice
// of 0.1 s at a time: the texture job calls again until the product is done,
// and its resume index says where the next slice starts.
#include <cmath>
#include <cstring>
#include <utility>

#include "core/tick.h"
#include "grl2/grl2_tex.h"
#include "mapdata/mapgeometry.h"
#include "records/map_page_state.h"
#include "weather/fisb_products.h"
#include "weather/wxstate.h"

namespace {
constexpr uint32_t kSliceTicks = 3277;  // 0.1 s
constexpr int kImage = 1024;
constexpr int kRow = 3 * kImage;

constexpr uint8_t kColours[8][3] = {{16, 255, 0},  {16, 224, 0},  {80, 240, 0},  {160, 240, 0},
                                    {240, 240, 0}, {240, 160, 0}, {240, 80, 0},  {240, 0, 0}};

// Bins of a block without its own array: the whole area brightened.
struct NoData {
    uint8_t bins[kFisbNexradBins];
    NoData() { std::memset(bins, 1, sizeof bins); }
};
const NoData kNoData;

int g_closeRange = 0;  // the product being painted holds close-range blocks

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int32_t Fixed18(double degrees) {
    const double v = degrees * 262144.0;
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

bool BoxesMeet(const MAP_BBOX& a, const MAP_BBOX& b) {
    return !(a.lonMin > b.lonMax || a.lonMax < b.lonMin || a.latMin > b.latMax || a.latMax < b.latMin);
}

// The picture indexes from `first` on, `count` of them in direction `step`,
// that lie within 0..1023: [lo, hi], empty when lo > hi.
void Span(double first, double count, int step, int* lo, int* hi) {
    if (!std::isfinite(first) || !std::isfinite(count)) {
        *lo = 1;
        *hi = 0;
        return;
    }
    double a = first, b = first + (count - 1) * step;
    if (a > b) std::swap(a, b);
    a = a < 0.0 ? 0.0 : a;
    b = b > kImage - 1 ? kImage - 1 : b;
    if (!(count >= 1.0) || a > b) {
        *lo = 1;
        *hi = 0;
        return;
    }
    *lo = static_cast<int>(a);
    *hi = static_cast<int>(b);
}

// The product in the cells when it is whole: its block and bin counts.
bool Product(uint32_t* n, uint32_t* m) {
    const uint8_t* p = G_wxNexradCells;
    if (Le32(p) != kFisbNexradMagic) return false;
    *n = Le32(p + 4);
    *m = Le32(p + 8);
    const uint64_t size = 12 + 12 * uint64_t{*n} + 128 * uint64_t{*m};
    return *n <= kFisbNexradMaxBlocks && size <= kWxNexradCells;
}

void Put(int x, int y, const uint8_t rgb[3]) {
    uint8_t* px = G_pictureBuf + y * kRow + 3 * x;
    px[0] = rgb[0];
    px[1] = rgb[1];
    px[2] = rgb[2];
}
}  // namespace

int FISB_BlockAtZoom(uint8_t flags, int32_t zoom, int closeRange) {
    if (closeRange == 0) return 1;
    const bool close = (flags & kFisbCloseRange) != 0;
    return zoom <= 2 ? close : !close;
}

void FISB_BlockBox(const FISB_NEXRAD_BLOCK* block, int32_t nw[2], int32_t se[2]) {
    const uint32_t scale = block->flags & kFisbScaleMask;
    const uint32_t s = scale == 1 ? 5 : scale == 2 ? 9 : 1;
    const uint32_t band = block->number / 450, column = block->number % 450;
    double lat = 0.0, lon = 0.0;
    // North-west: s bands further north, the same column.
    FISB_BlockCorner(column, nullptr, &lon);
    lat = static_cast<double>(uint64_t{band} + s) / 15.0;
    nw[0] = Fixed18(lat);
    nw[1] = Fixed18(lon);
    // South-east: the same band, s columns further east, around the earth.
    FISB_BlockCorner((column + s) % 450, nullptr, &lon);
    FISB_BlockCorner(block->number, &lat, nullptr);
    se[0] = Fixed18(lat);
    se[1] = Fixed18(lon);
}

void FISB_PaintBlock(const FISB_NEXRAD_BLOCK*, const uint8_t* bins, const int32_t nw[2], const int32_t se[2]) {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    MapTexturePixel(nw, &x1, &y1);
    MapTexturePixel(se, &x2, &y2);
    const double dx = std::fabs(static_cast<double>(x2) - x1) / 32.0;
    const double dy = std::fabs(static_cast<double>(y2) - y1) / 4.0;
    const int sx = x1 > x2 ? -1 : 1, sy = y1 > y2 ? -1 : 1;
    for (int k = 0; k < kFisbNexradBins; ++k) {
        const uint8_t v = bins[k];
        if (v == 0 || v > 7) continue;
        const double px = x1 + (k % 32) * dx, py = y1 + (k / 32) * dy;
        const double fx = std::floor(px), fy = std::floor(py);
        int x0 = 0, xn = 0, y0 = 0, yn = 0;
        Span(fx, std::fabs(std::floor(px + dx) - fx), sx, &x0, &xn);
        Span(fy, std::fabs(std::floor(py + dy) - fy), sy, &y0, &yn);
        for (int y = y0; y <= yn; ++y) {
            uint8_t* row = G_pictureBuf + y * kRow;
            for (int x = x0; x <= xn; ++x) {
                uint8_t* p = row + 3 * x;
                if (v >= 2) {
                    p[0] = kColours[v][0];
                    p[1] = kColours[v][1];
                    p[2] = kColours[v][2];
                } else {
                    // 1.5 times, truncated, low 8 bits: 120 gives 180, 200 gives 44.
                    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * 3) >> 1);
                }
            }
        }
    }
}

void FISB_OutlineBlock(const FISB_NEXRAD_BLOCK* block) {
    static constexpr uint8_t kRed[3] = {255, 0, 0}, kBlue[3] = {0, 0, 255};
    const uint8_t* colour = (block->flags & kFisbScaleMask) == 0 ? kBlue : kRed;
    int32_t nw[2], se[2];
    FISB_BlockBox(block, nw, se);
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    MapTexturePixel(nw, &x1, &y1);
    MapTexturePixel(se, &x2, &y2);
    const double l = std::floor(std::fmin(x1, x2)), r = std::floor(std::fmax(x1, x2));
    const double t = std::floor(std::fmin(y1, y2)), b = std::floor(std::fmax(y1, y2));
    int lo = 0, hi = 0;
    Span(l, r - l + 1, 1, &lo, &hi);
    for (int x = lo; x <= hi; ++x) {
        if (t >= 0 && t < kImage) Put(x, static_cast<int>(t), colour);
        if (b >= 0 && b < kImage) Put(x, static_cast<int>(b), colour);
    }
    Span(t, b - t + 1, 1, &lo, &hi);
    for (int y = lo; y <= hi; ++y) {
        if (l >= 0 && l < kImage) Put(static_cast<int>(l), y, colour);
        if (r >= 0 && r < kImage) Put(static_cast<int>(r), y, colour);
    }
}

int FISB_PaintNexrad() {
    uint32_t n = 0, m = 0;
    if (!Product(&n, &m)) return 1;
    const uint32_t start = GetNowTicks();
    int32_t& resume = G_mapTexJob.nexradResume;
    if (resume < 0) resume = 0;
    auto i = static_cast<uint32_t>(resume);
    if (i >= n) {
        // Finished: later calls only move the index on.
        if (resume < INT32_MAX) ++resume;
        return 1;
    }
    const uint8_t* blocks = G_wxNexradCells + 12;
    const uint8_t* arrays = blocks + 12 * static_cast<size_t>(n);
    if (i == 0) {
        g_closeRange = 0;
        for (uint32_t k = 0; k < n && g_closeRange == 0; ++k)
            if ((blocks[12 * k + 4] & kFisbCloseRange) != 0) g_closeRange = 1;
    }
    for (; i < n; ++i) {
        FISB_NEXRAD_BLOCK b;
        std::memcpy(&b, blocks + 12 * static_cast<size_t>(i), sizeof b);
        if (FISB_BlockAtZoom(b.flags, MapZoom, g_closeRange) == 0) continue;
        int32_t nw[2], se[2];
        FISB_BlockBox(&b, nw, se);
        MAP_BBOX box;
        const MAP_POINT a{nw[0], nw[1]}, c{se[0], se[1]};
        MapBoxFromPoints(&box, &a, &c);
        if (!BoxesMeet(box, G_mapView.texBox)) continue;
        const uint8_t* bins = b.binIndex != kFisbNoBins && b.binIndex < m
                                      ? arrays + static_cast<size_t>(kFisbNexradBins) * b.binIndex
                                      : kNoData.bins;
        FISB_PaintBlock(&b, bins, nw, se);
        if (GetNowTicks() - start > kSliceTicks) {
            resume = static_cast<int32_t>(i + 1);
            return i + 1 >= n ? 1 : 0;
        }
    }
    resume = static_cast<int32_t>(n);
    return 1;
}
