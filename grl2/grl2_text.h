// GRL2 text, map symbols and picture quads: everything textured is a quad of
// two triangles appended to a font list.
#pragma once
#include <cstdint>

struct GRL2_FONT_LIST;

// One glyph cell of a font atlas.
struct GRL2_GLYPH {
    uint16_t width;  // cell width in pixels
    float advance;   // normalised device units (width / 320)
    float uLeft;     // texture coordinates of the cell; v = 1.0 at the top
    float vTop;
    float uRight;
    float vBottom;
};

constexpr int kGrl2FirstChar = 32;
constexpr int kGrl2LastChar = 126;
constexpr int kGrl2Glyphs = 95;  // characters 32 to 126

struct GRL2_FONT {
    uint16_t height;  // glyph cell height in pixels
    GRL2_GLYPH glyphs[kGrl2Glyphs];
};

// One symbol cell of the symbol atlas; reserved floats are not read.
struct GRL2_SYMBOL {
    float uLeft;
    float vTop;
    float uRight;
    float vBottom;
    float reserved[2];
};

constexpr int kGrl2SymbolSlots = 50;
struct GRL2_SYMBOLS {
    uint16_t numsymbols;
    GRL2_SYMBOL symbols[kGrl2SymbolSlots];
};

constexpr int kGrl2AtlasWidth = 128;
constexpr int kGrl2AtlasHeight = 256;
constexpr int kGrl2AtlasTexels = kGrl2AtlasWidth * kGrl2AtlasHeight;

// Generated at build time (font rendered with FreeType, symbols drawn):
// RGBA 4-4-4-4 texels, premultiplied, texel row 0 = bottom of the atlas (v = 0).
extern const GRL2_FONT G_font;    // the one text font, height 23
extern const GRL2_FONT G_font2;   // the second font: the glyph records of G_font
extern const GRL2_SYMBOLS G_symbols;  // 33 map symbols
extern const uint16_t G_fontAtlas[kGrl2AtlasTexels];
extern const uint16_t G_font2Atlas[kGrl2AtlasTexels];
extern const uint16_t G_symbolAtlas[kGrl2AtlasTexels];

constexpr int kGrl2TextMaxChars = 100;  // a text appends at most this many glyphs

// Glyphs of the first 100 characters of text, (x, y) the top left of the
// cells in pixels, size the wanted cell height (0: the font's own), lineFactor
// the height stretch (1.2, or 1.5 for tall lines). Returns the handle of the
// command holding the quads; 0 when refused or empty.
int GRL2_AddText(const GRL2_FONT* font, GRL2_FONT_LIST* list, const char* text, float x, float y, float size,
                 float lineFactor);
// Width in pixels of the first n characters at that size (size 0 measures 0).
float GRL2_TextWidth(const GRL2_FONT* font, const char* text, int n, float size);
// Largest cell width among the first n printable characters (0 when none).
float GRL2_TextMaxCharWidth(const GRL2_FONT* font, const char* text, int n);

// A symbol centred at (x, y); scale 1 is the cell's texel width in pixels
// and 0.9375 times its texel height.
int GRL2_AddSymbol(const GRL2_SYMBOLS* desc, GRL2_FONT_LIST* list, int symbol, float x, float y, float scale);
// The same turned by angle (radians, counter-clockwise on the screen).
int GRL2_AddSymbolRotated(const GRL2_SYMBOLS* desc, GRL2_FONT_LIST* list, int symbol, float x, float y,
                          float scale, float angle);
// The name the map and instrument pages use for the same operation.
inline int GRL2_AddTextRotated(const GRL2_SYMBOLS* desc, GRL2_FONT_LIST* list, int symbol, float x, float y,
                               float scale, float angle) {
    return GRL2_AddSymbolRotated(desc, list, symbol, x, y, scale, angle);
}

// An axis-aligned picture quad: corner (xa, ya) shows (ua, va), corner (xb, yb) shows (ub, vb).
int GRL2_AddBitmap(GRL2_FONT_LIST* list, float ua, float va, float ub, float vb, float xa, float ya, float xb,
                   float yb, uint32_t flags);
// A free quad: t = four texture points (u, v) T1..T4, s = four screen points (x, y) S1..S4.
int GRL2_AddBitmapQuad(GRL2_FONT_LIST* list, const float t[8], const float s[8], uint32_t flags);
