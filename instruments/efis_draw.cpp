/*
 * Adds scaled shapes, shaded strips and hideable red crosses to a draw list, with small helpers
 * for rounding, knob lookup and switching the font list. RedCross returns its jump handle, through
 * which a later frame can show or hide the group.
 */
#include "instruments/efis_draw.h"

#include <cmath>
#include <vector>

#include "grl2/palette.h"
#include "ui/knobs.h"

namespace efis {

int PolyScaled(GRL2_DRAW_LIST* list, const float* pts, int n, float s, float dx, float dy, uint16_t mode) {
    std::vector<float> v(pts, pts + 2 * n);
    for (float& x : v) x *= s;
    return GRL2_AddPoints(list, v.data(), 2, n, dx, dy, mode);
}

int ShadedStrip(GRL2_DRAW_LIST* list, int colorIndex, const float* xs, int n, float y0, float y1) {
    const float* c = G_palette[colorIndex & 0xFF];
    std::vector<float> v;
    for (int i = 0; i < n; ++i) {
        const bool edge = i == 0 || i == n - 1;
        const float k = edge ? 0.1f : 1.0f;
        const float a = edge ? 0.5f : c[3];
        // A vertex is six floats, x, y and RGBA; taking y0 and y1 column by column gives the
        // zigzag order of a triangle strip.
        for (float y : {y0, y1}) v.insert(v.end(), {xs[i], y, c[0] * k, c[1] * k, c[2] * k, a});
    }
    return GRL2_AddPoints(list, v.data(), 6, 2 * n, 0, 0, GRL2_MODE_TRISTRIP);
}

int32_t RoundInt(double v) {
    if (std::isnan(v)) return 0;
    // The clamps come before lround, whose result type may be only 32 bits wide.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::lround(v));
}

bool KnobFunction(int32_t f) { return G_knobRight.function == f || G_knobLeft.function == f; }

int RedCross(GRL2_DRAW_LIST* list, float cx, float cy, float h, bool shown) {
    const int jump = GRL2_Jump(list, shown ? GRL2_SKIP : 0);
    GRL2_SetColorIndex(list, kColorRed);
    GRL2_PenWidth(list, 3.0f);
    Poly(list, {cx - h, cy - h, cx + h, cy + h, cx + h, cy - h, cx - h, cy + h}, 0, 0, GRL2_MODE_LINES);
    // Pen and colour are put back inside the group, so skipping it leaves the list state as it
    // was.
    GRL2_PenWidth(list, 1.0f);
    GRL2_SetColorIndex(list, kColorWhite);
    JumpEnd(list);
    return jump;
}

FontScope::FontScope() : saved_(G_curFontList) { GRL2_SetCurFontList(&G_fontList3); }
FontScope::~FontScope() { GRL2_SetCurFontList(saved_); }

}  // namespace efis
