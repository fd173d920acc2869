#include "instruments/navinst_util.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "instruments/navinst.h"
#include "ui/knobs.h"

NAV_TEXT_TRACE G_navTexts;

void ClearNavTexts() { G_navTexts.count = 0; }

const NAV_TEXT* FindNavText(const char* s) {
    for (int32_t i = 0; i < G_navTexts.count && i < kNavTextTrace; ++i)
        if (std::strcmp(G_navTexts.item[i].text, s) == 0) return &G_navTexts.item[i];
    return nullptr;
}

namespace navinst {

int32_t Round(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::lround(v));
}

float Finite(float v, float lim) {
    if (!std::isfinite(v)) return 0.0f;
    return Limit(v, -lim, lim);
}

int Text(int32_t color, float size, uint32_t flags, float x, float y, const char* fmt, ...) {
    char buf[kDrawTextBufSize];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (G_navTexts.count >= 0 && G_navTexts.count < kNavTextTrace) {
        NAV_TEXT& t = G_navTexts.item[G_navTexts.count++];
        std::memcpy(t.text, buf, sizeof t.text - 1);
        t.text[sizeof t.text - 1] = '\0';
        t.x = x;
        t.y = y;
        t.size = size;
        t.color = color;
    }
    return DrawText(color, size, flags, x, y, "%s", buf);
}

void ShowGroup(GRL2_DRAW_LIST* list, int handle, bool shown) {
    if (handle > 0) ChangeSkip(list, handle, shown ? 0 : 1);
}

bool KnobIs(int32_t f) { return G_knobRight.function == f || G_knobLeft.function == f; }

GRL2_RECT Rect(float x0, float y0, float x1, float y1) {
    auto s = [](float v) {
        if (!std::isfinite(v)) return int16_t{0};
        return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    };
    return GRL2_RECT{s(x0), s(y0), s(x1), s(y1)};
}

int Shape(GRL2_DRAW_LIST* list, const float* pts, int n, float s, float dx, float dy, uint16_t mode) {
    float buf[64];
    if (n > 32) n = 32;
    for (int i = 0; i < 2 * n; ++i) buf[i] = pts[i] * s;
    return GRL2_AddPoints(list, buf, 2, n, dx, dy, mode);
}

}  // namespace navinst
