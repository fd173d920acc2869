// Glyph, symbol and picture quads in font lists.
#include "grl2/grl2_text.h"

#include <cmath>
#include <cstring>

#include "core/syslog.h"
#include "grl2/lists.h"

namespace {

// Refusals of the extending path, counted per operation; the first five are logged.
struct QuadLogCounts {
    uint32_t text, symbol, symbolRotated, bitmap, bitmapQuad;
};
// Shared by all font lists and not reset in this code, so five refusals on one list use up that
// operation's messages for the others too.
QuadLogCounts g_quadLog;

// The count stops at 5 instead of running on, so it cannot wrap round and let messages through
// again.
bool FirstFive(uint32_t* count) {
    if (*count >= 5) return false;
    ++*count;
    return true;
}

// 2 / 640 and -2 / 480: the 640x480 screen spans -1 to 1 on both axes. The y factor is negative
// because pixel y grows downwards and device y upwards.
constexpr double kNdcPerPixelX = 0.003125;
constexpr double kNdcPerPixelY = -0.004166666666666667;

// The test for an empty list must come first: numcmds is unsigned, so 0 - 1 would index far
// outside cmds.
bool LastIsTriangles(const GRL2_FONT_LIST* list) {
    return list->numcmds > 0 && list->cmds[list->numcmds - 1].type == GRL2_FONT_TRIANGLES;
}

enum class Overflow { Text, Symbol, SymbolRotated, Bitmap, BitmapQuad };

// Each operation has its own count, so a text that overflows again and again does not silence the
// messages about symbols or pictures.
void LogOverflow(GRL2_FONT_LIST* list, Overflow kind) {
    switch (kind) {
        case Overflow::Text:
            if (FirstFive(&g_quadLog.text))
                SysLog("ERROR GRL2: %s out of text vertices @%u...\n", list->name, list->maxverts);
            break;
        case Overflow::Symbol:
            if (FirstFive(&g_quadLog.symbol)) SysLog("GRL2: out of text vertices @%u...\n", list->maxverts);
            break;
        case Overflow::SymbolRotated:
            if (FirstFive(&g_quadLog.symbolRotated)) SysLog("GRL2: out of text vertices @%u...\n", list->maxverts);
            break;
        case Overflow::Bitmap:
            if (FirstFive(&g_quadLog.bitmap))
                SysLog("GRL2: %s out of text vertices @%u...\n", list->name, list->maxverts);
            break;
        case Overflow::BitmapQuad:
            if (FirstFive(&g_quadLog.bitmapQuad))
                SysLog("GRL2: %s out of text vertices @%u...\n", list->name, list->maxverts);
            break;
    }
}

// Opens room for `verts` vertices: extends the list's last command when it is
// a triangles command, else appends a new one. A list without room refuses
// this one append and keeps what it holds. A pushed list is refused on both
// paths (its buffer object would not hold the new vertices), as by the common
// append step, and keeps being drawn as pushed. Returns the command or null.
GRL2_FONT_CMD* OpenQuads(GRL2_FONT_LIST* list, uint32_t verts, const char* caller, Overflow kind) {
    // A locked list falls through to GRL2_AddFontCommand, which makes the lock check and logs the
    // refusal. A list ending in a clip, translate or texture command also goes there, so the new
    // quads get their own command after that state change.
    if (LastIsTriangles(list) && !list->locked) {
        // Summed in 64 bits so that a large count cannot wrap past the test. With maxverts 600, a
        // quad of 6 still fits at numverts 589 (589 + 5 + 6 = 600) and is refused at 590.
        if (static_cast<uint64_t>(list->numverts) + kGrl2Margin + verts > list->maxverts) {
            LogOverflow(list, kind);
            return nullptr;
        }
        return &list->cmds[list->numcmds - 1];
    }
    if (!GRL2_AddFontCommand(list, GRL2_FONT_TRIANGLES, verts, caller)) return nullptr;
    GRL2_FONT_CMD* cmd = &list->cmds[list->numcmds - 1];
    // p[0] already holds the index of the first vertex, set by GRL2_AddFontCommand. p[1] is the
    // vertex count, which PutVertex raises from 0.
    cmd->p[1].u = 0;
    return cmd;
}

// Does no room check of its own: OpenQuads must have granted the vertices first. numverts and the
// command's count rise together, so the last command's vertices stay one unbroken run ending at
// numverts.
inline void PutVertex(GRL2_FONT_LIST* list, GRL2_FONT_CMD* cmd, float x, float y, float u, float v) {
    list->vertaddr[list->numverts++] = GRL2_TEXVERTEX{x, y, u, v};
    ++cmd->p[1].u;
}

// Two triangles: top left, bottom left, top right, bottom left, top right, bottom right.
inline void PutQuad(GRL2_FONT_LIST* list, GRL2_FONT_CMD* cmd, const float tl[4], const float bl[4],
                    const float tr[4], const float br[4]) {
    PutVertex(list, cmd, tl[0], tl[1], tl[2], tl[3]);
    PutVertex(list, cmd, bl[0], bl[1], bl[2], bl[3]);
    PutVertex(list, cmd, tr[0], tr[1], tr[2], tr[3]);
    PutVertex(list, cmd, bl[0], bl[1], bl[2], bl[3]);
    PutVertex(list, cmd, tr[0], tr[1], tr[2], tr[3]);
    PutVertex(list, cmd, br[0], br[1], br[2], br[3]);
}

inline void RaiseMost(GRL2_FONT_LIST* list) {
    if (list->numverts > list->most) list->most = list->numverts;
}

// Quads that extend the same command share one handle, so an edit by handle reaches all of them,
// not just the latest.
inline int HandleOf(const GRL2_FONT_LIST* list, const GRL2_FONT_CMD* cmd) {
    return static_cast<int>(cmd - list->cmds);
}

// Tested against the array size as well as numsymbols, so a table claiming more than 50 symbols
// still cannot be read past its end.
bool SymbolInRange(const GRL2_SYMBOLS* desc, int symbol) {
    if (symbol >= 0 && symbol < desc->numsymbols && symbol < kGrl2SymbolSlots) return true;
    SysLog("\n\nsymbolnum(%d) >= symboldesc->numsymbols(%d)\n\n", symbol, desc->numsymbols);
    return false;
}

}  // namespace

int GRL2_AddText(const GRL2_FONT* font, GRL2_FONT_LIST* list, const char* text, float x, float y, float size,
                 float lineFactor) {
    if (font == nullptr || list == nullptr || text == nullptr) return 0;
    // A size of 46 with the 23 pixel font gives scale 2. Size 0 keeps the font's own height, and a
    // font of height 0 avoids the division.
    const float scale = (size != 0.0f && font->height != 0) ? size / font->height : 1.0f;
    const size_t len = strnlen(text, kGrl2TextMaxChars);
    if (len == 0) return 0;
    // Reserves for every character, up to 600 vertices, although unprintable ones add none. A text
    // is therefore refused whole or appended whole, never cut off halfway for lack of room.
    GRL2_FONT_CMD* cmd = OpenQuads(list, static_cast<uint32_t>(6 * len), "GRL2_AddText", Overflow::Text);
    if (cmd == nullptr) return 0;

    double xl = (static_cast<double>(x) - 319.5) * kNdcPerPixelX;
    // Subtracting 240.6, where the symbols use 240.5, places text a tenth of a pixel higher.
    const double yt = (static_cast<double>(y) - 240.6) * kNdcPerPixelY;
    // The height is scaled by the horizontal factor 1/320, not 1/240. Height 23 at scale 1 and
    // lineFactor 1.2 gives 0.08625 device units, which is 20.7 pixels on the screen. lineFactor
    // does not affect the width.
    const double yb = yt - static_cast<double>(font->height) * 0.003125 * scale * lineFactor;
    const float top = static_cast<float>(yt), bottom = static_cast<float>(yb);
    for (size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < kGrl2FirstChar || c > kGrl2LastChar) continue;  // no quad, no gap
        const GRL2_GLYPH& g = font->glyphs[c - kGrl2FirstChar];
        const double xr = xl + static_cast<double>(scale) * g.advance;
        const float left = static_cast<float>(xl), right = static_cast<float>(xr);
        const float tl[4] = {left, top, g.uLeft, g.vTop}, bl[4] = {left, bottom, g.uLeft, g.vBottom};
        const float tr[4] = {right, top, g.uRight, g.vTop}, br[4] = {right, bottom, g.uRight, g.vBottom};
        PutQuad(list, cmd, tl, bl, tr, br);
        // The next cell starts at the same double this one ended at, so neighbouring edges round
        // to the same float and leave no gap.
        xl = xr;
    }
    RaiseMost(list);
    return HandleOf(list, cmd);
}

// Skips the same characters as GRL2_AddText, so both agree on the advance, but has no limit of
// 100: a longer text measures wider than what is drawn. Advances are in device units, hence the
// final factor 320. A 12 pixel cell at size 46 in a font of height 23 gives 12 / 320 * 2 * 320 =
// 24.
float GRL2_TextWidth(const GRL2_FONT* font, const char* text, int n, float size) {
    if (font == nullptr || text == nullptr || font->height == 0) return 0.0f;
    const float scale = size / font->height;
    float w = 0.0f;
    for (int i = 0; i < n && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < kGrl2FirstChar || c > kGrl2LastChar) continue;
        w += scale * font->glyphs[c - kGrl2FirstChar].advance;
    }
    return w * 320.0f;
}

// The result is in the font's own cell pixels; unlike GRL2_TextWidth it takes no size, so scaling
// is left to the caller.
float GRL2_TextMaxCharWidth(const GRL2_FONT* font, const char* text, int n) {
    if (font == nullptr || text == nullptr) return 0.0f;
    uint16_t widest = 0;
    for (int i = 0; i < n && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < kGrl2FirstChar || c > kGrl2LastChar) continue;
        if (font->glyphs[c - kGrl2FirstChar].width > widest) widest = font->glyphs[c - kGrl2FirstChar].width;
    }
    return static_cast<float>(widest);
}

namespace {

// The half sizes of a symbol quad in normalised device units.
void SymbolHalves(const GRL2_SYMBOL& s, float scale, float* hw, float* hh) {
    *hw = (s.uRight - s.uLeft) * 0.2f * scale;
    *hh = (s.vTop - s.vBottom) * 0.5f * scale;
}

}  // namespace

int GRL2_AddSymbol(const GRL2_SYMBOLS* desc, GRL2_FONT_LIST* list, int symbol, float x, float y, float scale) {
    // The symbol is checked before OpenQuads, so a bad number leaves the list unchanged, without
    // an empty command.
    if (desc == nullptr || list == nullptr || !SymbolInRange(desc, symbol)) return 0;
    GRL2_FONT_CMD* cmd = OpenQuads(list, 6, "GRL2_AddText", Overflow::Symbol);
    if (cmd == nullptr) return 0;
    const GRL2_SYMBOL& s = desc->symbols[symbol];
    const float cx = static_cast<float>((static_cast<double>(x) - 319.5) * kNdcPerPixelX);
    const float cy = static_cast<float>((static_cast<double>(y) - 240.5) * kNdcPerPixelY);
    float hw, hh;
    // The size follows from the texture extents. In the 128x256 atlas a cell of 16x32 texels spans
    // 0.125 both ways, giving half sizes 0.025 and 0.0625 at scale 1, or 16x30 pixels in full.
    SymbolHalves(s, scale, &hw, &hh);
    const float tl[4] = {cx - hw, cy + hh, s.uLeft, s.vTop}, bl[4] = {cx - hw, cy - hh, s.uLeft, s.vBottom};
    const float tr[4] = {cx + hw, cy + hh, s.uRight, s.vTop}, br[4] = {cx + hw, cy - hh, s.uRight, s.vBottom};
    PutQuad(list, cmd, tl, bl, tr, br);
    RaiseMost(list);
    return HandleOf(list, cmd);
}

int GRL2_AddSymbolRotated(const GRL2_SYMBOLS* desc, GRL2_FONT_LIST* list, int symbol, float x, float y,
                          float scale, float angle) {
    if (desc == nullptr || list == nullptr || !SymbolInRange(desc, symbol)) return 0;
    GRL2_FONT_CMD* cmd = OpenQuads(list, 6, "GRL2_AddText", Overflow::SymbolRotated);
    if (cmd == nullptr) return 0;
    const GRL2_SYMBOL& s = desc->symbols[symbol];
    const double cx = (static_cast<double>(x) - 319.5) * kNdcPerPixelX;
    const double cy = (static_cast<double>(y) - 240.5) * kNdcPerPixelY;
    float hw, hh;
    SymbolHalves(s, scale, &hw, &hh);
    const double sn = std::sin(static_cast<double>(angle)), cs = std::cos(static_cast<double>(angle));
    // Turned in normalised device units, without aspect correction.
    auto corner = [&](float lx, float ly, float u, float v, float out[4]) {
        out[0] = static_cast<float>(cx + lx * cs - ly * sn);
        out[1] = static_cast<float>(cy + lx * sn + ly * cs);
        out[2] = u;
        out[3] = v;
    };
    float tl[4], bl[4], tr[4], br[4];
    // Each texture corner stays with its own quad corner, so the picture turns with the quad.
    corner(-hw, hh, s.uLeft, s.vTop, tl);
    corner(-hw, -hh, s.uLeft, s.vBottom, bl);
    corner(hw, hh, s.uRight, s.vTop, tr);
    corner(hw, -hh, s.uRight, s.vBottom, br);
    PutQuad(list, cmd, tl, bl, tr, br);
    RaiseMost(list);
    return HandleOf(list, cmd);
}

int GRL2_AddBitmap(GRL2_FONT_LIST* list, float ua, float va, float ub, float vb, float xa, float ya, float xb,
                   float yb, uint32_t flags) {
    if (list == nullptr) return 0;
    GRL2_FONT_CMD* cmd = OpenQuads(list, 6, "GRL2_AddBitmap", Overflow::Bitmap);
    if (cmd == nullptr) return 0;
    // Flags belong to the whole command. When this quad extends an existing one, the value also
    // replaces the flags of the quads already in it; a state command appended in between keeps
    // them apart.
    cmd->flags = flags;
    const float x0 = GRL2_NdcX(xa), x1 = GRL2_NdcX(xb), y0 = GRL2_NdcY(ya), y1 = GRL2_NdcY(yb);
    // Texture corners follow the given points, not their screen order, so passing xa greater than
    // xb mirrors the picture.
    const float tl[4] = {x0, y0, ua, va}, bl[4] = {x0, y1, ua, vb};
    const float tr[4] = {x1, y0, ub, va}, br[4] = {x1, y1, ub, vb};
    PutQuad(list, cmd, tl, bl, tr, br);
    RaiseMost(list);
    return HandleOf(list, cmd);
}

// The triangles share the edge S1 to S4, so S2 and S3 must lie on opposite sides of it, or the
// triangles overlap instead of forming a quad.
int GRL2_AddBitmapQuad(GRL2_FONT_LIST* list, const float t[8], const float s[8], uint32_t flags) {
    if (list == nullptr || t == nullptr || s == nullptr) return 0;
    GRL2_FONT_CMD* cmd = OpenQuads(list, 6, "GRL2_AddBitmap", Overflow::BitmapQuad);
    if (cmd == nullptr) return 0;
    cmd->flags = flags;
    // S2 with T1, S1 with T2, S4 with T4, S1 with T2, S4 with T4, S3 with T3.
    auto put = [&](int si, int ti) { PutVertex(list, cmd, GRL2_NdcX(s[2 * si]), GRL2_NdcY(s[2 * si + 1]), t[2 * ti], t[2 * ti + 1]); };
    // The arguments are zero-based: put(1, 0) pairs S2 with T1. The six calls must match the 6
    // vertices reserved above.
    put(1, 0);
    put(0, 1);
    put(3, 3);
    put(0, 1);
    put(3, 3);
    put(2, 2);
    RaiseMost(list);
    return HandleOf(list, cmd);
}
