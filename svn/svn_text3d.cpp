// Text standing in the scene: a row of glyph quads from the text font's atlas.
#include "svn/svn_text3d.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/syslog.h"
#include "grl2/grl2_text.h"
#include "svn/svn_state.h"

namespace {

char g_text3d[128];

// The quad of one glyph: (x side, y side, u, v); side -1/+1 is left/right or
// bottom/top. Triangles (right bottom, left bottom, left top) and (right top,
// left top, right bottom).
constexpr float kQuad[6][2] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}, {-1, 1}, {1, -1}};

}  // namespace

int SVN_DispText3D(float (*vertices)[5], uint32_t capacity, float size, float widthFactor, const float* position,
                   float angleX, float angleY, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(g_text3d, sizeof g_text3d, format, args);
    va_end(args);
    if (written <= 0) return 0;
    const int n = static_cast<int>(strnlen(g_text3d, sizeof g_text3d - 1));
    if (capacity < 6u * static_cast<uint32_t>(n)) {
        SysLog("WARNING: Out of vertices for 3D Text\n");
        return 0;
    }
    const GRL2_FONT& font = G_font;
    const float glyphHeight = font.height != 0 ? static_cast<float>(font.height) : 1.0f;
    const float h = size * kSvnHeightExaggeration * static_cast<float>(kSvnFeetToScene);
    const float widest = GRL2_TextMaxCharWidth(&font, g_text3d, n);
    const float advance = h * widthFactor * widest / glyphHeight;
    float cursor = -static_cast<float>(n - 1) / 2.0f * advance;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(g_text3d[i]);
        if (c < kGrl2FirstChar || c > kGrl2LastChar) {
            SysLog("WARNING: Non Printable Character for SVN_DispText3D:%02X\n", c);
            continue;
        }
        const GRL2_GLYPH& glyph = font.glyphs[c - kGrl2FirstChar];
        const float g = widthFactor * static_cast<float>(glyph.width) / glyphHeight * h;
        for (const auto& corner : kQuad) {
            const bool right = corner[0] > 0, top = corner[1] > 0;
            float p[3] = {right ? cursor + g / 2 : cursor - g / 2, top ? h / 2 : -h / 2, 0.0f};
            if (angleX != 0.0f) Vec3RotateX(p, 1.0f, angleX);
            if (angleY != 0.0f) Vec3RotateY(p, 1.0f, angleY);
            float* v = vertices[count++];
            v[0] = p[0] + position[0];
            v[1] = p[1] + position[1];
            v[2] = p[2] + position[2];
            v[3] = right ? glyph.uRight : glyph.uLeft;
            v[4] = top ? glyph.vTop : glyph.vBottom;
        }
        cursor += advance;
    }
    return count;
}
