// Small helpers of the navigation instruments: rounding that survives any
// float, text that is also traced, jump groups shown or hidden by handle.
#pragma once
#include <cstdint>

#include "grl2/lists.h"

namespace navinst {

// Half away from zero, clamped to int32; NaN gives 0.
int32_t Round(double v);
// A positive remainder (0..m-1) of any int64.
inline int32_t Wrap(int64_t v, int32_t m) { return static_cast<int32_t>(((v % m) + m) % m); }
// A float that is finite, else 0, limited to +-lim.
float Finite(float v, float lim);
inline float Limit(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
// DrawText into the current text list, traced; returns the x after the text.
int Text(int32_t color, float size, uint32_t flags, float x, float y, const char* fmt, ...)
    __attribute__((format(printf, 6, 7)));
// A jump group is drawn while its jump is skipped.
void ShowGroup(GRL2_DRAW_LIST* list, int handle, bool shown);
// The current function of either knob is f.
bool KnobIs(int32_t f);
GRL2_RECT Rect(float x0, float y0, float x1, float y1);
// {x, y} pairs offset by (dx, dy), each scaled by s first.
int Shape(GRL2_DRAW_LIST* list, const float* pts, int n, float s, float dx, float dy, uint16_t mode);

}  // namespace navinst
