// Small drawing helpers shared by the tapes and dials of the EFIS screens.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "grl2/grl2_prims.h"
#include "grl2/lists.h"

namespace efis {

// A polygon of {x, y} pairs offset by (dx, dy) in the list's colour.
inline int Poly(GRL2_DRAW_LIST* list, std::initializer_list<float> pts, float dx, float dy, uint16_t mode) {
    return GRL2_AddPoints(list, pts.begin(), 2, static_cast<int>(pts.size() / 2), dx, dy, mode);
}
// The same, every point scaled by s first.
int PolyScaled(GRL2_DRAW_LIST* list, const float* pts, int n, float s, float dx, float dy, uint16_t mode);

// A vertical shaded strip from y0 to y1 across the columns xs[0..n-1]: the
// outer columns at a tenth of the palette colour with alpha 0.5, the inner
// ones in full colour.
int ShadedStrip(GRL2_DRAW_LIST* list, int colorIndex, const float* xs, int n, float y0, float y1);

inline GRL2_RECT Rect(float x0, float y0, float x1, float y1) {
    auto s = [](float v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    return GRL2_RECT{s(x0), s(y0), s(x1), s(y1)};
}
inline void Clip(GRL2_DRAW_LIST* list, GRL2_FONT_LIST* font, const GRL2_RECT* r) {
    if (list != nullptr) GRL2_SetClipRect(list, r);
    if (font != nullptr) GRL2_ClipText(font, r);
}

// Half away from zero, clamped to int32; NaN gives 0.
int32_t RoundInt(double v);
// A positive remainder (0..m-1) of any int32.
inline int32_t Wrap(int64_t v, int32_t m) { return static_cast<int32_t>(((v % m) + m) % m); }

// The knob function of either knob is f.
bool KnobFunction(int32_t f);

// A dial's red cross: the diagonals of the square c +- h in red, in a jump
// group drawn at first when shown (the frame update shows it while the dial's
// data are invalid). Gives the group's jump handle.
int RedCross(GRL2_DRAW_LIST* list, float cx, float cy, float h, bool shown);

// Texts of the per-frame update go to the per-frame font list while one lives.
class FontScope {
public:
    FontScope();
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    GRL2_FONT_LIST* saved_;
};

}  // namespace efis
