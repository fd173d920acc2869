// What the scene's pixel tests share: a frame drawn as the main loop draws
// it, and the screen pixel of a scene point.
#pragma once
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>

#include "grl2/grl2_text.h"
#include "svn/svn.h"
#include "svn/svn_state.h"
#include "tests/grl2/grl2_test_util.h"

namespace svntest {

// Clear colour and depth, draw the scene, read the frame back.
inline grl2test::Frame DrawScene() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SVN_draw();
    grl2test::Frame f;
    EXPECT_TRUE(f.Read());
    return f;
}

// Screen pixel (x, y from the top) of a scene point through the scene matrix
// and the viewport of the state.
inline void ProjectScenePoint(const SVN_STATE& s, const float* p, int* x, int* y) {
    float clip[4];
    for (int j = 0; j < 4; ++j)
        clip[j] = s.sceneMatrix[j] * p[0] + s.sceneMatrix[4 + j] * p[1] + s.sceneMatrix[8 + j] * p[2] +
                  s.sceneMatrix[12 + j];
    *x = static_cast<int>(s.viewX + (clip[0] / clip[3] + 1) / 2 * s.viewWidth);
    *y = 480 - static_cast<int>(s.viewY + (clip[1] / clip[3] + 1) / 2 * s.viewHeight);
}

// The characters of a run of glyph quads (six vertices x, y, z, u, v each),
// read back from their atlas corners; '?' for a quad of no glyph.
inline std::string Glyphs(const float (*v)[5], uint32_t count) {
    std::string text;
    for (uint32_t i = 0; i + 5 < count; i += 6) {
        char found = '?';
        for (int c = kGrl2FirstChar; c <= kGrl2LastChar; ++c) {
            const GRL2_GLYPH& g = G_font.glyphs[c - kGrl2FirstChar];
            if (v[i][3] == g.uRight && v[i][4] == g.vBottom && v[i + 2][3] == g.uLeft && v[i + 2][4] == g.vTop) {
                found = static_cast<char>(c);
                break;
            }
        }
        text += found;
    }
    return text;
}

}  // namespace svntest
