// Helpers of the GRL2 tests: shapes appended straight through the common append
// step, the frame read back, the system log of the test's root.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/syslog.h"
#include "tests/support/test_support.h"
#include "grl2/grl2.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"

namespace grl2test {

using Point = std::pair<float, float>;

// Appends a shape of the given kind in the list's current colour. Returns its
// handle, 0 when refused.
inline int AddShape(GRL2_DRAW_LIST* list, int kind, std::initializer_list<Point> points) {
    uint32_t n = static_cast<uint32_t>(points.size());
    if (!GRL2_AddCommand(list, kind, GRL2_VERTS, n, "test shape")) return 0;
    uint32_t k = list->numverts;
    for (const Point& p : points) {
        list->vertaddr[k++] = GRL2_VERTEX{GRL2_NdcX(p.first), GRL2_NdcY(p.second), list->color[0],
                                          list->color[1], list->color[2], list->color[3]};
    }
    GRL2_CommitVertices(list, n);
    return static_cast<int>(list->numcmds) - 1;
}

// A filled rectangle as two triangles: x0..x1, y0..y1 in screen pixels.
inline int AddRect(GRL2_DRAW_LIST* list, float x0, float y0, float x1, float y1) {
    return AddShape(list, GRL2_TRIANGLES, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}});
}

// A rectangle covering exactly the pixel columns x0..x1-1 and rows y0..y1-1
// (rows counted from the top). The lists put a pixel's centre at whole x but
// at y + 1 (x - 319.5, y - 240.5), so the edges lie half a pixel off.
inline int AddPixelRect(GRL2_DRAW_LIST* list, int x0, int y0, int x1, int y1) {
    return AddRect(list, static_cast<float>(x0) - 0.5f, static_cast<float>(y0) + 0.5f, static_cast<float>(x1) - 0.5f,
                   static_cast<float>(y1) + 0.5f);
}

// Appends a textured quad (two triangles) to a font list: screen pixels
// x0..x1, y0..y1 showing the texture's u0..u1, v0..v1.
inline int AddQuad(GRL2_FONT_LIST* list, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                   float v1) {
    if (!GRL2_AddFontCommand(list, GRL2_FONT_TRIANGLES, 6, "test quad")) return -1;
    GRL2_FONT_CMD& cmd = list->cmds[list->numcmds - 1];
    const GRL2_TEXVERTEX v[6] = {
        {GRL2_NdcX(x0), GRL2_NdcY(y0), u0, v0}, {GRL2_NdcX(x1), GRL2_NdcY(y0), u1, v0},
        {GRL2_NdcX(x1), GRL2_NdcY(y1), u1, v1}, {GRL2_NdcX(x0), GRL2_NdcY(y0), u0, v0},
        {GRL2_NdcX(x1), GRL2_NdcY(y1), u1, v1}, {GRL2_NdcX(x0), GRL2_NdcY(y1), u0, v1},
    };
    for (const GRL2_TEXVERTEX& tv : v) {
        list->vertaddr[list->numverts++] = tv;
        ++cmd.p[1].u;
    }
    if (list->numverts > list->most) list->most = list->numverts;
    return static_cast<int>(list->numcmds) - 1;
}

using testsupport::LogLines;

// Screen pixel of a stored normalised coordinate (the inverse of GRL2_NdcX/Y).
inline float PixX(float ndc) { return ndc / 0.003125f + 319.5f; }
inline float PixY(float ndc) { return ndc / -0.004166666666666667f + 240.5f; }

inline size_t CountLines(const std::vector<std::string>& lines, const std::string& line) {
    size_t n = 0;
    for (const std::string& l : lines) n += (l == line) ? 1 : 0;
    return n;
}

using Rgb = std::array<int, 3>;

// A frame read back, addressed in screen pixels (row 0 at the top).
struct Frame {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(640 * 480 * 4);
    bool Read() { return GRL2_ReadFrame(rgba.data(), rgba.size()) == 1; }
    Rgb At(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

// A palette colour as the 16-bit screen shows it, within a tolerance.
inline ::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance = 12) {
    for (int c = 0; c < 3; ++c) {
        if (got[c] < want[c] - tolerance || got[c] > want[c] + tolerance) {
            return ::testing::AssertionFailure() << "got (" << got[0] << "," << got[1] << "," << got[2]
                                                 << ") want (" << want[0] << "," << want[1] << "," << want[2] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlue{0, 0, 255};

// One text as drawn: its characters, left and right end and top (pixels).
struct DrawnText {
    std::string text;
    float left, right, top;
};

// The texts of a font list: glyph quads mapped back to their characters by
// their texture cells, joined while each starts where the last one ended.
inline std::vector<DrawnText> ReadTexts(const GRL2_FONT_LIST& list) {
    std::map<std::pair<float, float>, char> cells;
    for (int i = kGrl2Glyphs - 1; i >= 0; --i)
        cells[{G_font.glyphs[i].uLeft, G_font.glyphs[i].vTop}] = static_cast<char>(kGrl2FirstChar + i);
    std::vector<DrawnText> out;
    for (uint32_t v = 0; v + 6 <= list.numverts; v += 6) {
        const GRL2_TEXVERTEX& tl = list.vertaddr[v];
        const GRL2_TEXVERTEX& tr = list.vertaddr[v + 2];
        const auto c = cells.find({tl.u, tl.v});
        const char ch = c == cells.end() ? '#' : c->second;
        const float left = static_cast<float>(tl.x / 0.003125 + 319.5);
        const float right = static_cast<float>(tr.x / 0.003125 + 319.5);
        const float top = static_cast<float>(tl.y / -0.004166666666666667 + 240.6);
        if (!out.empty() && std::fabs(out.back().right - left) < 0.01f && std::fabs(out.back().top - top) < 0.01f) {
            out.back().text += ch;
            out.back().right = right;
        } else {
            out.push_back({std::string(1, ch), left, right, top});
        }
    }
    return out;
}

}  // namespace grl2test
