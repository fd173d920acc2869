// atlas_gen: writes the C++ source of the GRL2 glyph and symbol atlases.
//
//   atlas_gen FONT.ttf FONT2.ttf OUT.cpp [PREVIEW.pgm]
//
// The text font's cells have fixed widths and fixed places in a 128 x 256
// atlas (rows of 23 texels); each glyph of FONT is rendered with FreeType into
// its cell as white coverage, premultiplied (colour = alpha), RGBA 4-4-4-4.
// FONT2 fills the second atlas with the same cells. The 33 map symbols are
// drawn here from simple shapes, each centred in its own fixed cell, in their
// own colours (premultiplied). Texel row 0 of every atlas is its bottom row
// (v = 0), so v = 1.0 is the top of the picture.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kW = 128;
constexpr int kH = 256;
constexpr int kCellH = 23;  // glyph cell height in texels
constexpr int kGlyphs = 95;

// Cell widths of the characters 32 to 126.
constexpr int kWidths[kGlyphs] = {
    7,  6,  9,  13, 13, 16, 15, 5,  7,  7,  9,  16, 5,  13, 5,  11,  // 32..47
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 5,  5,  16, 16, 16, 10,  // 48..63
    17, 15, 13, 14, 16, 12, 11, 15, 16, 7,  9,  15, 12, 18, 15, 16,  // 64..79
    12, 17, 14, 11, 14, 15, 14, 18, 13, 14, 13, 7,  11, 7,  13, 10,  // 80..95
    13, 12, 13, 11, 13, 12, 8,  13, 13, 7,  5,  13, 7,  19, 13, 13,  // 96..111
    13, 13, 9,  11, 8,  13, 12, 17, 12, 12, 12, 7,  8,  7,  16,      // 112..126
};

struct Cell {
    double left, top, right, bottom;  // texels, top counted from the top of the atlas
    double advancePx;                 // width on the screen at the font's height
};

double Round6(double v) { return std::round(v * 1e6) / 1e6; }

// Cells in character order, rows of 23 texels from the top: the first cell of a
// row at column 1, each next 2 texels after the previous one ends, a cell that
// would pass column 128 starts the next row. "j", "k", "l" of the ninth row sit
// where the font always had them; "~", which would start a twelfth row below
// the atlas, takes the free end of the ninth row instead.
std::array<Cell, kGlyphs> LayoutCells() {
    std::array<Cell, kGlyphs> cells{};
    int col = 1, row = 0;
    for (int i = 0; i < kGlyphs; ++i) {
        int w = kWidths[i];
        if (col + w > kW) {
            ++row;
            col = 1;
        }
        cells[i] = {double(col), double(row * kCellH), double(col + w), double((row + 1) * kCellH), double(w)};
        col += w + 2;
    }
    auto set = [&](char c, double l, double r) {
        Cell& cell = cells[c - 32];
        cell.left = l;
        cell.right = r;
    };
    set('j', 79.0, 82.5);
    set('k', 86.5, 99.5);
    set('l', 101.5, 108.5);
    cells['j' - 32].advancePx = 5.5;
    Cell& tilde = cells['~' - 32];
    tilde.left = 111;
    tilde.right = 111 + kWidths['~' - 32];
    tilde.top = 8 * kCellH;
    tilde.bottom = 9 * kCellH;
    return cells;
}

// A coverage image, top row first.
struct Gray {
    std::vector<float> a = std::vector<float>(kW * kH, 0.0f);
    float& at(int x, int y) { return a[y * kW + x]; }
};

struct FontRender {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

bool OpenFace(FontRender& fr, const char* path) {
    if (FT_Init_FreeType(&fr.lib) != 0) return false;
    if (FT_New_Face(fr.lib, path, 0, &fr.face) != 0) {
        fprintf(stderr, "atlas_gen: cannot open font %s\n", path);
        return false;
    }
    return true;
}

// Ink box of a glyph (26.6 units) at the current size, with a horizontal scale.
bool GlyphBox(FT_Face face, unsigned ch, double xscale, FT_BBox* box) {
    FT_Matrix m = {FT_Fixed(xscale * 65536.0), 0, 0, 0x10000};
    FT_Set_Transform(face, &m, nullptr);
    if (FT_Load_Char(face, ch, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return false;
    FT_Outline_Get_CBox(&face->glyph->outline, box);
    return true;
}

// Renders every glyph of the face into its cell. The pixel size is the largest
// at which every glyph fits between the cell's top and bottom texel row.
bool RenderFont(const char* path, const std::array<Cell, kGlyphs>& cells, Gray* out) {
    FontRender fr;
    if (!OpenFace(fr, path)) return false;
    int px = 26, ascent = 0, descent = 0;
    for (; px > 8; --px) {
        FT_Set_Pixel_Sizes(fr.face, 0, px);
        ascent = descent = 0;
        for (int i = 1; i < kGlyphs; ++i) {
            FT_BBox b;
            if (!GlyphBox(fr.face, 32 + i, 1.0, &b)) continue;
            ascent = std::max<int>(ascent, int(std::ceil(b.yMax / 64.0)));
            descent = std::max<int>(descent, int(std::ceil(-b.yMin / 64.0)));
        }
        if (ascent + descent <= kCellH - 2) break;
    }
    const int baseline = 1 + ascent;  // texel rows from the cell top
    for (int i = 1; i < kGlyphs; ++i) {
        const Cell& c = cells[i];
        const double texW = c.right - c.left;
        // Texels are stretched to the glyph's screen width; draw narrower in
        // proportion, and narrower still when the ink would not fit.
        double xscale = texW / c.advancePx;
        FT_BBox b;
        if (!GlyphBox(fr.face, 32 + i, xscale, &b)) continue;
        double inkW = (b.xMax - b.xMin) / 64.0;
        const double room = texW - 1.0;
        if (inkW > room) {
            xscale *= room / inkW;
            GlyphBox(fr.face, 32 + i, xscale, &b);
            inkW = (b.xMax - b.xMin) / 64.0;
        }
        // Centre the ink in the cell, on whole texels where the cell allows.
        double targetLeft = c.left + (texW - inkW) / 2.0;
        double frac = c.left - std::floor(c.left);
        targetLeft = std::floor(targetLeft - frac + 0.5) + frac;
        double shift = targetLeft - b.xMin / 64.0;  // atlas x of the glyph origin
        double originX = std::floor(shift);
        FT_Outline_Translate(&fr.face->glyph->outline, FT_Pos(std::lround((shift - originX) * 64.0)), 0);
        if (FT_Render_Glyph(fr.face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& bm = fr.face->glyph->bitmap;
        int x0 = int(originX) + fr.face->glyph->bitmap_left;
        int y0 = int(c.top) + baseline - fr.face->glyph->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r) {
            for (unsigned q = 0; q < bm.width; ++q) {
                int x = x0 + int(q), y = y0 + int(r);
                // Never outside the cell: the neighbours' texels are theirs.
                if (x < int(std::floor(c.left)) || x >= int(std::ceil(c.right))) continue;
                if (y <= int(c.top) || y >= int(c.bottom) - 1) continue;
                float v = bm.buffer[r * bm.pitch + q] / 255.0f;
                out->at(x, y) = std::max(out->at(x, y), v);
            }
        }
    }
    FT_Done_Face(fr.face);
    FT_Done_FreeType(fr.lib);
    return true;
}

// ---------------------------------------------------------------- symbols

struct Rgba {
    float r, g, b, a;  // straight colour
};

struct SymbolCell {
    int left, top, width, height;
};

// Cells of the 33 map symbols (texels; top counted from the top of the atlas).
constexpr SymbolCell kSymbolCells[] = {
    {1, 1, 20, 20},     {21, 1, 20, 20},    {41, 1, 20, 20},    {61, 1, 20, 20},   {81, 1, 20, 20},
    {101, 2, 22, 21},   {1, 22, 25, 24},    {26, 22, 25, 24},   {52, 23, 24, 32},  {76, 23, 25, 32},
    {109, 24, 15, 13},  {108, 39, 17, 14},  {105, 54, 21, 17},  {2, 46, 18, 28},   {22, 46, 18, 28},
    {44, 58, 16, 20},   {63, 58, 16, 20},   {82, 58, 19, 18},   {1, 130, 126, 124}, {4, 99, 17, 18},
    {23, 101, 16, 28},  {36, 81, 14, 15},   {56, 80, 17, 17},   {77, 80, 17, 17},  {97, 80, 17, 17},
    {24, 79, 8, 10},    {24, 89, 8, 10},    {11, 85, 7, 9},     {103, 102, 17, 9}, {58, 98, 9, 14},
    {68, 98, 9, 14},    {78, 98, 9, 14},    {88, 98, 9, 14},
};
constexpr int kSymbols = sizeof(kSymbolCells) / sizeof(kSymbolCells[0]);

struct Canvas {
    std::vector<float> px = std::vector<float>(kW * kH * 4, 0.0f);  // premultiplied, top row first
};

struct V2 {
    double x, y;
};

// Signed distances (negative inside), in texels.
double SdCircle(V2 p, V2 c, double r) { return std::hypot(p.x - c.x, p.y - c.y) - r; }

double SdSegment(V2 p, V2 a, V2 b, double halfWidth) {
    double bax = b.x - a.x, bay = b.y - a.y, pax = p.x - a.x, pay = p.y - a.y;
    double len2 = bax * bax + bay * bay;
    double h = len2 > 0 ? std::clamp((pax * bax + pay * bay) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(pax - bax * h, pay - bay * h) - halfWidth;
}

double SdPolygon(V2 p, const std::vector<V2>& v) {
    double d = 1e9;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        d = std::min(d, SdSegment(p, v[j], v[i], 0.0));
        if (((v[i].y > p.y) != (v[j].y > p.y)) &&
            (p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x))
            inside = !inside;
    }
    return inside ? -d : d;
}

// Draws into one symbol cell, shape coordinates relative to the cell centre.
class Painter {
public:
    Painter(Canvas* cv, const SymbolCell& c) : cv_(cv), cell_(c) {}

    // Fills where sd(p) < 0 with an anti-aliased edge; with a halo the shape
    // first gets a dark rim of that many texels, so it shows on any background.
    template <class F>
    void Fill(F sd, Rgba col, double halo = 0.0) {
        if (halo > 0.0) Paint([&](V2 p) { return sd(p) - halo; }, {0.0f, 0.0f, 0.0f, 0.7f});
        Paint(sd, col);
    }
    void Disc(V2 c, double r, Rgba col, double halo = 0.0) {
        Fill([=](V2 p) { return SdCircle(p, c, r); }, col, halo);
    }
    void Ring(V2 c, double r, double w, Rgba col, double halo = 0.0) {
        Fill([=](V2 p) { return std::fabs(SdCircle(p, c, r)) - w / 2.0; }, col, halo);
    }
    void Line(V2 a, V2 b, double w, Rgba col, double halo = 0.0) {
        Fill([=](V2 p) { return SdSegment(p, a, b, w / 2.0); }, col, halo);
    }
    void Poly(const std::vector<V2>& v, Rgba col, double halo = 0.0) {
        Fill([&](V2 p) { return SdPolygon(p, v); }, col, halo);
    }
    void Outline(const std::vector<V2>& v, double w, Rgba col, double halo = 0.0) {
        Fill([&](V2 p) { return std::fabs(SdPolygon(p, v)) - w / 2.0; }, col, halo);
    }
    // A letter of the glyph face, centred at c, ink height h texels.
    void Letter(FT_Face face, char ch, V2 c, double h, Rgba col);

private:
    template <class F>
    void Paint(F sd, Rgba col) {
        const double cx = cell_.left + cell_.width / 2.0, cy = cell_.top + cell_.height / 2.0;
        // One texel inside the cell stays empty: linear filtering reads the neighbours.
        for (int y = cell_.top + 1; y < cell_.top + cell_.height - 1; ++y) {
            for (int x = cell_.left + 1; x < cell_.left + cell_.width - 1; ++x) {
                double cov = std::clamp(0.5 - sd(V2{x + 0.5 - cx, y + 0.5 - cy}), 0.0, 1.0);
                Blend(x, y, col, float(cov));
            }
        }
    }
    void Blend(int x, int y, Rgba col, float cov) {
        if (cov <= 0.0f) return;
        float* d = &cv_->px[(y * kW + x) * 4];
        float a = col.a * cov;
        d[0] = col.r * a + d[0] * (1 - a);
        d[1] = col.g * a + d[1] * (1 - a);
        d[2] = col.b * a + d[2] * (1 - a);
        d[3] = a + d[3] * (1 - a);
    }
    Canvas* cv_;
    SymbolCell cell_;
};

void Painter::Letter(FT_Face face, char ch, V2 c, double h, Rgba col) {
    FT_Set_Transform(face, nullptr, nullptr);
    // Pixel size so that the capital's ink is h texels tall.
    FT_Set_Pixel_Sizes(face, 0, 64);
    FT_Load_Char(face, FT_ULong(ch), FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
    FT_BBox b;
    FT_Outline_Get_CBox(&face->glyph->outline, &b);
    double inkH64 = (b.yMax - b.yMin) / 64.0;
    int size = std::max(4, int(std::lround(64.0 * h / inkH64)));
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    FT_Load_Char(face, FT_ULong(ch), FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
    FT_Outline_Get_CBox(&face->glyph->outline, &b);
    const double ccx = cell_.left + cell_.width / 2.0 + c.x, ccy = cell_.top + cell_.height / 2.0 + c.y;
    double left = ccx - (b.xMax - b.xMin) / 128.0, top = ccy - (b.yMax - b.yMin) / 128.0;
    double ox = left - b.xMin / 64.0, oy = top + b.yMax / 64.0;  // atlas position of the origin
    double fx = ox - std::floor(ox), fy = std::ceil(oy) - oy;
    FT_Outline_Translate(&face->glyph->outline, FT_Pos(std::lround(fx * 64)), FT_Pos(std::lround(fy * 64)));
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bm = face->glyph->bitmap;
    int x0 = int(std::floor(ox)) + face->glyph->bitmap_left, y0 = int(std::ceil(oy)) - face->glyph->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned q = 0; q < bm.width; ++q) {
            int x = x0 + int(q), y = y0 + int(r);
            if (x <= cell_.left || x >= cell_.left + cell_.width - 1) continue;
            if (y <= cell_.top || y >= cell_.top + cell_.height - 1) continue;
            Blend(x, y, col, bm.buffer[r * bm.pitch + q] / 255.0f);
        }
}

std::vector<V2> Hexagon(double r) {
    std::vector<V2> v;
    for (int i = 0; i < 6; ++i) {
        double a = M_PI / 3.0 * i;
        v.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return v;
}

std::vector<V2> Mirror(const std::vector<V2>& rightHalf) {
    // rightHalf runs from the top of the centre line down the right side.
    std::vector<V2> v = rightHalf;
    for (size_t i = rightHalf.size(); i-- > 0;) {
        if (rightHalf[i].x == 0.0) continue;
        v.push_back({-rightHalf[i].x, rightHalf[i].y});
    }
    return v;
}

constexpr Rgba kMagenta{0.93f, 0.25f, 0.93f, 1.0f};
constexpr Rgba kBlue{0.30f, 0.55f, 1.0f, 1.0f};
constexpr Rgba kTeal{0.10f, 0.80f, 0.80f, 1.0f};
constexpr Rgba kCyan{0.0f, 1.0f, 1.0f, 1.0f};
constexpr Rgba kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Rgba kYellow{1.0f, 1.0f, 0.0f, 1.0f};
constexpr Rgba kAmber{1.0f, 0.70f, 0.0f, 1.0f};
constexpr Rgba kRed{1.0f, 0.10f, 0.10f, 1.0f};
constexpr Rgba kGreen{0.10f, 1.0f, 0.10f, 1.0f};
constexpr Rgba kGrey{0.80f, 0.80f, 0.80f, 1.0f};

// The tower of an obstacle: two legs to a tip, a light on the tip.
void Obstacle(Painter& p, double h, Rgba col) {
    double top = -h / 2.0 + 2.5, foot = h / 2.0 - 1.5, half = h * 0.22;
    p.Line({-half, foot}, {0, top}, 2.0, col, 1.0);
    p.Line({half, foot}, {0, top}, 2.0, col, 1.0);
    p.Disc({0, top - 0.5}, 1.8, col, 0.8);
}

void AirportTicks(Painter& p, Rgba col) {
    for (int i = 0; i < 4; ++i) {
        double a = M_PI / 2.0 * i;
        V2 in{7.0 * std::sin(a), 7.0 * std::cos(a)}, out{10.5 * std::sin(a), 10.5 * std::cos(a)};
        p.Line(in, out, 2.4, col, 1.0);
    }
}

// An arrow pointing up, filled or hollow.
void Arrow(Painter& p, Rgba col, bool hollow) {
    std::vector<V2> v = Mirror({{0, -6.0}, {3.4, -1.0}, {1.3, -1.0}, {1.3, 6.0}});
    if (hollow)
        p.Outline(v, 1.2, col, 0.6);
    else
        p.Poly(v, col, 0.8);
}

void DrawSymbols(Canvas* cv, FT_Face letters) {
    for (int s = 0; s < kSymbols; ++s) {
        Painter p(cv, kSymbolCells[s]);
        switch (s) {
            case 0: p.Disc({0, 0}, 7.0, kMagenta, 1.0); break;  // airport, no tower, no fuel
            case 1: p.Disc({0, 0}, 7.0, kBlue, 1.0); break;     // towered, no fuel
            case 2:                                              // private
            case 3:                                              // marked airport
            case 4:                                              // heliport
                p.Ring({0, 0}, 7.5, 1.8, kMagenta, 0.8);
                p.Letter(letters, s == 2 ? 'R' : s == 3 ? 'M' : 'H', {0, 0}, 8.0, kMagenta);
                break;
            case 5:  // closed airport: a crossed ring
                p.Ring({0, 0}, 8.0, 1.8, kMagenta, 0.8);
                p.Line({-4.5, -4.5}, {4.5, 4.5}, 1.8, kMagenta);
                p.Line({-4.5, 4.5}, {4.5, -4.5}, 1.8, kMagenta);
                break;
            case 6:  // with fuel
                AirportTicks(p, kMagenta);
                p.Disc({0, 0}, 7.0, kMagenta, 1.0);
                break;
            case 7:
                AirportTicks(p, kBlue);
                p.Disc({0, 0}, 7.0, kBlue, 1.0);
                break;
            case 8:  // waypoint flag
                p.Line({-6, 13}, {-6, -12}, 2.0, kWhite, 1.0);
                p.Poly({{-5, -12}, {9, -7}, {-5, -2}}, kMagenta, 1.0);
                break;
            case 9:  // map pin
                p.Poly({{-7, -6}, {0, 13}, {7, -6}}, kCyan, 1.0);
                p.Disc({0, -6}, 7.5, kCyan, 1.0);
                p.Disc({0, -6}, 3.0, {0.0f, 0.2f, 0.3f, 1.0f});
                break;
            case 10:  // VOR: hexagon with a centre dot
                p.Outline(Hexagon(5.5), 1.4, kTeal, 0.7);
                p.Disc({0, 0}, 1.3, kTeal);
                break;
            case 11: {  // VORTAC: hexagon with three lugs
                std::vector<V2> h = Hexagon(4.3);
                p.Outline(h, 1.4, kTeal, 0.7);
                for (int e = 0; e < 6; e += 2) {
                    V2 a = h[e], b = h[(e + 1) % 6];
                    double nx = (a.x + b.x) / 2, ny = (a.y + b.y) / 2, n = std::hypot(nx, ny);
                    nx = nx / n * 2.6;
                    ny = ny / n * 2.6;
                    p.Poly({a, b, {b.x + nx, b.y + ny}, {a.x + nx, a.y + ny}}, kTeal, 0.6);
                }
                p.Disc({0, 0}, 1.1, kTeal);
                break;
            }
            case 12:  // VOR-DME: hexagon in a rectangle
                p.Outline({{-8.5, -6.5}, {8.5, -6.5}, {8.5, 6.5}, {-8.5, 6.5}}, 1.3, kTeal, 0.6);
                p.Outline(Hexagon(5.0), 1.3, kTeal);
                p.Disc({0, 0}, 1.1, kTeal);
                break;
            case 13: Obstacle(p, 28, kRed); break;     // tall, aircraft not above its top
            case 14: Obstacle(p, 28, kYellow); break;  // tall, aircraft a little above
            case 15: Obstacle(p, 20, kRed); break;     // low, aircraft not above
            case 16: Obstacle(p, 20, kYellow); break;  // low, aircraft above
            case 20: Obstacle(p, 28, kGrey); break;    // tall, aircraft well above
            case 17:                                   // NDB: dotted ring
                for (int i = 0; i < 10; ++i) {
                    double a = 2.0 * M_PI * i / 10.0;
                    p.Disc({6.5 * std::sin(a), 6.5 * std::cos(a)}, 1.1, kMagenta, 0.5);
                }
                p.Disc({0, 0}, 2.0, kMagenta, 0.6);
                break;
            case 18: {  // own aircraft from above, nose up
                std::vector<V2> plane = Mirror({{0, -58},
                                                {4.5, -54},
                                                {6.5, -44},
                                                {6.5, -16},
                                                {58, 2},
                                                {58, 11},
                                                {6.5, 5},
                                                {5, 34},
                                                {22, 45},
                                                {22, 53},
                                                {3.5, 50},
                                                {0, 57}});
                p.Poly(plane, kWhite, 4.0);
                break;
            }
            case 19:  // lightning
                p.Poly({{2.5, -8}, {-5, 1}, {-0.5, 1}, {-3, 8.5}, {5, -1.5}, {0.5, -1.5}, {4, -8}}, kYellow, 0.8);
                break;
            case 21:  // traffic, first advisory class: filled square
                p.Poly({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, kRed, 0.8);
                break;
            case 22:  // second advisory class: filled circle
                p.Disc({0, 0}, 6.0, kAmber, 0.8);
                break;
            case 23:  // near traffic: filled diamond
                p.Poly({{0, -7}, {7, 0}, {0, 7}, {-7, 0}}, kCyan, 0.8);
                break;
            case 24:  // other traffic: hollow diamond
                p.Outline({{0, -6.5}, {6.5, 0}, {0, 6.5}, {-6.5, 0}}, 1.5, kCyan, 0.6);
                break;
            case 25:  // climbing
                p.Line({0, 3.8}, {0, -2}, 1.5, kWhite, 0.5);
                p.Poly({{0, -4.2}, {2.6, -0.8}, {-2.6, -0.8}}, kWhite, 0.5);
                break;
            case 26:  // descending
                p.Line({0, -3.8}, {0, 2}, 1.5, kWhite, 0.5);
                p.Poly({{0, 4.2}, {2.6, 0.8}, {-2.6, 0.8}}, kWhite, 0.5);
                break;
            case 27:  // intersection
                p.Poly({{0, -3.2}, {2.6, 2.6}, {-2.6, 2.6}}, kCyan, 0.5);
                break;
            case 28:  // heading bug: a block with a notch
                p.Poly({{-7.5, -3.5}, {-2, -3.5}, {0, -0.5}, {2, -3.5}, {7.5, -3.5}, {7.5, 3.5}, {-7.5, 3.5}}, kYellow,
                       0.6);
                break;
            case 29: Arrow(p, kWhite, false); break;
            case 30: Arrow(p, kMagenta, false); break;
            case 31: Arrow(p, kGreen, false); break;
            case 32: Arrow(p, kYellow, true); break;
            default: break;
        }
    }
}

// ---------------------------------------------------------------- output

uint16_t Texel(float r, float g, float b, float a) {
    auto n = [](float v) { return unsigned(std::lround(std::clamp(v, 0.0f, 1.0f) * 15.0f)); };
    return uint16_t(n(r) << 12 | n(g) << 8 | n(b) << 4 | n(a));
}

void WriteAtlas(FILE* f, const char* name, const std::vector<uint16_t>& texels) {
    fprintf(f, "alignas(4) const uint16_t %s[kGrl2AtlasTexels] = {\n", name);
    // Texel row 0 is the bottom of the picture (v = 0).
    for (int row = 0; row < kH; ++row) {
        int y = kH - 1 - row;
        bool empty = true;
        for (int x = 0; x < kW; ++x) empty = empty && texels[y * kW + x] == 0;
        if (empty) {
            fprintf(f, "  // row %d empty\n  ", row);
            for (int x = 0; x < kW; ++x) fprintf(f, "0,");
            fprintf(f, "\n");
            continue;
        }
        for (int x = 0; x < kW; ++x) fprintf(f, "%s0x%04X,%s", x % 16 == 0 ? "  " : "", texels[y * kW + x],
                                             x % 16 == 15 ? "\n" : "");
    }
    fprintf(f, "};\n\n");
}

std::vector<uint16_t> GrayTexels(const Gray& g) {
    std::vector<uint16_t> t(kW * kH);
    for (int i = 0; i < kW * kH; ++i) t[i] = Texel(g.a[i], g.a[i], g.a[i], g.a[i]);
    return t;
}

void WriteFontRecord(FILE* f, const char* name, const std::array<Cell, kGlyphs>& cells) {
    fprintf(f, "const GRL2_FONT %s = {\n  %d,\n  {\n", name, kCellH);
    for (int i = 0; i < kGlyphs; ++i) {
        const Cell& c = cells[i];
        char adv[32];
        if (32 + i == 'j')
            snprintf(adv, sizeof adv, "0.017188f");
        else
            snprintf(adv, sizeof adv, "%d.0f / 320.0f", kWidths[i]);
        fprintf(f, "    {%d, %s, %.6ff, %.6ff, %.6ff, %.6ff},  // '%s%c'\n", kWidths[i], adv,
                Round6(c.left / kW), Round6(1.0 - c.top / kH), Round6(c.right / kW), Round6(1.0 - c.bottom / kH),
                (32 + i == '\\' || 32 + i == '\'') ? "\\" : "", char(32 + i));
    }
    fprintf(f, "  },\n};\n\n");
}

void WritePreview(const char* path, const std::vector<uint16_t>& a, const std::vector<uint16_t>& b,
                  const std::vector<uint16_t>& c) {
    FILE* f = fopen(path, "wb");
    if (!f) return;
    fprintf(f, "P6\n%d %d\n255\n", kW * 3 + 4, kH);
    for (int y = 0; y < kH; ++y) {
        for (int k = 0; k < 3; ++k) {
            const auto& t = k == 0 ? a : k == 1 ? b : c;
            for (int x = 0; x < kW; ++x) {
                uint16_t v = t[y * kW + x];
                // premultiplied over a dark blue-grey, so dark halos show
                float al = (v & 15) / 15.0f;
                unsigned char rgb[3] = {
                    (unsigned char)std::lround(((v >> 12) & 15) * 17 + 40 * (1 - al)),
                    (unsigned char)std::lround(((v >> 8) & 15) * 17 + 50 * (1 - al)),
                    (unsigned char)std::lround(((v >> 4) & 15) * 17 + 70 * (1 - al)),
                };
                fwrite(rgb, 1, 3, f);
            }
            if (k < 2) {
                unsigned char sep[6] = {255, 0, 0, 255, 0, 0};
                fwrite(sep, 1, 6, f);
            }
        }
    }
    fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: atlas_gen FONT.ttf FONT2.ttf OUT.cpp [PREVIEW.ppm]\n");
        return 2;
    }
    const std::array<Cell, kGlyphs> cells = LayoutCells();
    for (const Cell& c : cells) {
        if (c.left < 0 || c.right > kW || c.top < 0 || c.bottom > kH) {
            fprintf(stderr, "atlas_gen: a glyph cell lies outside the atlas\n");
            return 1;
        }
    }
    Gray font, font2;
    if (!RenderFont(argv[1], cells, &font) || !RenderFont(argv[2], cells, &font2)) return 1;

    FontRender letters;
    if (!OpenFace(letters, argv[2])) return 1;
    Canvas sym;
    DrawSymbols(&sym, letters.face);
    FT_Done_Face(letters.face);
    FT_Done_FreeType(letters.lib);
    std::vector<uint16_t> symTexels(kW * kH);
    for (int i = 0; i < kW * kH; ++i) {
        const float* p = &sym.px[i * 4];
        symTexels[i] = Texel(p[0], p[1], p[2], p[3]);
    }
    std::vector<uint16_t> fontTexels = GrayTexels(font), font2Texels = GrayTexels(font2);

    std::string tmp = std::string(argv[3]) + ".tmp";
    FILE* f = fopen(tmp.c_str(), "w");
    if (!f) {
        fprintf(stderr, "atlas_gen: cannot write %s\n", tmp.c_str());
        return 1;
    }
    fprintf(f, "// Generated by tools/atlas_gen from %s and %s. Do not edit.\n", argv[1], argv[2]);
    fprintf(f, "#include \"grl2/grl2_text.h\"\n\n");
    WriteFontRecord(f, "G_font", cells);
    WriteFontRecord(f, "G_font2", cells);
    fprintf(f, "const GRL2_SYMBOLS G_symbols = {\n  %d,\n  {\n", kSymbols);
    for (const SymbolCell& s : kSymbolCells) {
        fprintf(f, "    {%.9gf, %.9gf, %.9gf, %.9gf, {0.0f, 0.0f}},\n", s.left / double(kW), 1.0 - s.top / double(kH),
                (s.left + s.width) / double(kW), 1.0 - (s.top + s.height) / double(kH));
    }
    fprintf(f, "  },\n};\n\n");
    WriteAtlas(f, "G_fontAtlas", fontTexels);
    WriteAtlas(f, "G_font2Atlas", font2Texels);
    WriteAtlas(f, "G_symbolAtlas", symTexels);
    bool ok = fclose(f) == 0;
    if (!ok || rename(tmp.c_str(), argv[3]) != 0) {
        fprintf(stderr, "atlas_gen: cannot write %s\n", argv[3]);
        return 1;
    }
    if (argc > 4) WritePreview(argv[4], fontTexels, font2Texels, symTexels);
    return 0;
}
