// The synthetic-vision GL objects on Mesa: the programs link with their
// uniforms, each draws what its formula says (small quads read back), a
// program whose shader fails to compile is 0 while the others draw, the depth
// buffer keeps a near quad in front, and the ground texture and terrain
// colour tables.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cmath>
#include <string>

#include "core/syslog.h"
#include "grl2/grl2.h"
#include "mapdata/terrain_colors.h"
#include "svn/svn.h"
#include "svn/svn_state.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"

using grl2test::Frame;
using grl2test::Near;
using grl2test::Rgb;

namespace {

struct Vert {
    float pos[4];
    float normal[3];
    float color[4];
    float tex[2];
    float code;
};

// The model matrix of the quads: x and y as given, z of the position ignored
// (the terrain program reads it for its alert area), depth from w's row.
void FlatModel(float* m, float depth = 0.0f) {
    Mat4Identity(m);
    m[10] = 0.0f;  // z of the position does not reach clip space
    m[14] = depth;
}

class SvnGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        InitSysLog();
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
        GRL2_BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    void TearDown() override {
        glClearColor(clear_[0], clear_[1], clear_[2], clear_[3]);
        GRL2_EnableDepthTest(0);
        glDeleteTextures(1, &tex_);
        GRL2_BindTexture(0, GL_TEXTURE_2D, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // A 1x1 texture of one colour on a unit.
    void SolidTexture(uint32_t unit, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        if (tex_ == 0) glGenTextures(1, &tex_);
        GRL2_BindTexture(unit, GL_TEXTURE_2D, tex_);
        const uint8_t texel[4] = {r, g, b, a};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    }

    // A quad over the middle of the screen (NDC -0.5..0.5), every vertex
    // sharing the template's normal, colour, code and position z.
    static void DrawQuad(const Vert& t, float x0 = -0.5f, float x1 = 0.5f, float y0 = -0.5f, float y1 = 0.5f) {
        std::array<Vert, 6> v;
        const float xy[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
        for (int i = 0; i < 6; ++i) {
            v[i] = t;
            v[i].pos[0] = xy[i][0];
            v[i].pos[1] = xy[i][1];
            v[i].pos[3] = 1.0f;
            v[i].tex[0] = 0.5f;
            v[i].tex[1] = 0.5f;
        }
        const GLsizei stride = sizeof(Vert);
        glVertexAttribPointer(GRL2_ATTR_POSITION, 4, GL_FLOAT, GL_FALSE, stride, v[0].pos);
        glVertexAttribPointer(GRL2_ATTR_NORMAL, 3, GL_FLOAT, GL_FALSE, stride, v[0].normal);
        glVertexAttribPointer(GRL2_ATTR_COLOR, 4, GL_FLOAT, GL_FALSE, stride, v[0].color);
        glVertexAttribPointer(GRL2_ATTR_TEXCOORD, 2, GL_FLOAT, GL_FALSE, stride, v[0].tex);
        glVertexAttribPointer(GRL2_ATTR_FCOLOR, 1, GL_FLOAT, GL_FALSE, stride, &v[0].code);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }

    static Rgb Centre() {
        Frame f;
        EXPECT_TRUE(f.Read());
        return f.At(320, 240);
    }

    static Rgb Bytes(float r, float g, float b) {
        auto c = [](float x) { return static_cast<int>(std::lround(std::fmin(std::fmax(x, 0.0f), 1.0f) * 255.0f)); };
        return {c(r), c(g), c(b)};
    }

    // The terrain program set up with the table colours, a light giving
    // ndotl = 0.5 for the normal (0, 0, 1), an alert area and a texel of 0.8.
    void UseTerrain(const float area[4], const float spec[4]) {
        const SVN_PROGRAM& p = G_svn.terrainProgram;
        glUseProgram(p.program);
        float m[16];
        FlatModel(m);
        glUniformMatrix4fv(p.modelLoc, 1, GL_FALSE, m);
        glUniform4fv(p.colorLoc, 256, &G_svnTerrainColors[0][0]);
        const float light[3] = {0.0f, 0.0f, 0.5f};
        glUniform3fv(p.lightLoc, 1, light);
        glUniform4fv(p.specAreaLoc, 1, area);
        glUniform4fv(p.specColorLoc, 1, spec);
        SolidTexture(1, 204, 204, 204);
        glUniform1i(p.samplerLoc, 1);
    }

    GLfloat clear_[4] = {};
    GLuint tex_ = 0;
};

TEST_F(SvnGl, AllEightProgramsLinkWithTheirUniforms) {
    const SVN_STATE& s = G_svn;
    for (uint32_t p : {s.terrainProgram.program, s.litProgram.program, s.flatProgram.program, s.colorProgram.program,
                       s.sceneTextureProgram.program, s.listColorProgram->program, s.listTextProgram->program,
                       s.listImageProgram->program})
        EXPECT_NE(p, 0u);
    EXPECT_EQ(s.listColorProgram, &G_listColorProgram);
    EXPECT_EQ(s.pictureTexture, &G_pictureTex);
    struct Case {
        const char* what;
        int32_t loc;
    };
    const Case found[] = {
        {"terrain mModel", s.terrainProgram.modelLoc},       {"terrain vColors", s.terrainProgram.colorLoc},
        {"terrain vLight", s.terrainProgram.lightLoc},       {"terrain vSpecColor", s.terrainProgram.specColorLoc},
        {"terrain vSpecArea", s.terrainProgram.specAreaLoc}, {"terrain sTexture", s.terrainProgram.samplerLoc},
        {"lit color", s.litProgram.colorLoc},                {"lit mModel", s.litProgram.modelLoc},
        {"lit vLight", s.litProgram.lightLoc},               {"flat color", s.flatProgram.colorLoc},
        {"flat mModel", s.flatProgram.modelLoc},             {"color mModel", s.colorProgram.modelLoc},
        {"scene texture mModel", s.sceneTextureProgram.modelLoc},
        {"scene texture sTexture", s.sceneTextureProgram.samplerLoc},
        {"list colour vTransRot", G_listColorProgram.transRotLoc},
        {"list text vTransRot", G_listTextProgram.transRotLoc},
        {"list text sTexture", G_listTextProgram.samplerLoc},
        {"list image vTransRot", G_listImageProgram.transRotLoc},
        {"list image sTexture", G_listImageProgram.samplerLoc},
    };
    for (const Case& c : found) EXPECT_GE(c.loc, 0) << c.what;
    // Looked up but absent: the list colour shader has no colour uniform.
    EXPECT_EQ(glGetUniformLocation(G_listColorProgram.program, "color"), -1);
    // Not looked up: never used.
    EXPECT_EQ(s.colorProgram.lightLoc, 0);
    EXPECT_EQ(s.flatProgram.samplerLoc, 0);
    GLint attrib = -1;
    attrib = glGetAttribLocation(s.terrainProgram.program, "fColor");
    EXPECT_EQ(attrib, 4);
    attrib = glGetAttribLocation(s.terrainProgram.program, "vTexCoord");
    EXPECT_EQ(attrib, 3);
}

TEST_F(SvnGl, TheBuffersAndTheGroundTextureAreMadeAtFullSize) {
    GRL2_BindBuffer(GL_ARRAY_BUFFER, G_svn.vertBuf);
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 1179648);
    GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
    GRL2_BindBuffer(GL_ELEMENT_ARRAY_BUFFER, G_svn.triBuf);
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 393216);
    GRL2_BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    EXPECT_TRUE(glIsTexture(G_svn.groundTex));
    EXPECT_NE(G_svn.groundTex, 0u);
}

// vColors[code] x ndotl x texel, alpha 1, with the alert recolouring.
TEST_F(SvnGl, TerrainColourIsTableTimesLightTimesTexel) {
    const float kOutside[4] = {10, 11, 10, 11};  // no vertex lies in this area
    const float kArea[4] = {-1, 1, 0, 1};        // x strictly in -1..1, z strictly in 0..1
    const float kEdge[4] = {-0.5f, 0.5f, 0, 1};  // the quad's x lie on its bounds
    const float kRedYellow[4] = {100, 2, 50, 1};
    const float kNever[4] = {256, 2, 256, 1};
    struct Case {
        const char* what;
        const float* area;
        const float* spec;
        float code;
        float z;
        int expectIndex;
    };
    const Case cases[] = {
        {"own colour outside the area", kOutside, kRedYellow, 120, 0.5f, 120},
        {"above red inside: red", kArea, kRedYellow, 120, 0.5f, 2},
        {"above yellow only: yellow", kArea, kRedYellow, 60, 0.5f, 1},
        {"below both: own colour", kArea, kRedYellow, 40, 0.5f, 40},
        {"z on the area's bound: own colour", kArea, kRedYellow, 120, 1.0f, 120},
        {"x on the area's bounds: own colour", kEdge, kRedYellow, 120, 0.5f, 120},
        {"thresholds of 256 never recolour", kArea, kNever, 255, 0.5f, 255},
        {"code 98", kOutside, kRedYellow, 98, 0.5f, 98},
    };
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        UseTerrain(c.area, c.spec);
        Vert t{};
        t.normal[2] = 1.0f;
        t.code = c.code;
        t.pos[2] = c.z;
        DrawQuad(t);
        const float* k = G_svnTerrainColors[c.expectIndex];
        EXPECT_TRUE(Near(Centre(), Bytes(k[0] * 0.5f * 0.8f, k[1] * 0.5f * 0.8f, k[2] * 0.5f * 0.8f))) << c.what;
    }
}

TEST_F(SvnGl, TerrainIsOpaqueAndBlackAgainstTheLight) {
    const float kOutside[4] = {10, 11, 10, 11};
    const float kSpec[4] = {256, 2, 256, 1};
    // A table entry of alpha 0.25 still draws opaque over the white background.
    UseTerrain(kOutside, kSpec);
    const float thin[4] = {1.0f, 0.0f, 0.0f, 0.25f};
    glUniform4fv(glGetUniformLocation(G_svn.terrainProgram.program, "vColors[7]"), 1, thin);
    Vert t{};
    t.normal[2] = 1.0f;
    t.code = 7;
    DrawQuad(t);
    EXPECT_TRUE(Near(Centre(), Bytes(0.4f, 0, 0)));
    // A negative normal-to-light product: black, not the white behind.
    glClear(GL_COLOR_BUFFER_BIT);
    t.normal[2] = -1.0f;
    t.code = 3;
    DrawQuad(t);
    EXPECT_TRUE(Near(Centre(), Rgb{0, 0, 0}));
}

TEST_F(SvnGl, TheOtherScenePrograms) {
    float m[16];
    FlatModel(m);
    const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    const float light[3] = {0.0f, 0.0f, 0.5f};
    Vert t{};
    t.normal[2] = 1.0f;

    const SVN_PROGRAM& lit = G_svn.litProgram;
    glUseProgram(lit.program);
    glUniformMatrix4fv(lit.modelLoc, 1, GL_FALSE, m);
    glUniform4fv(lit.colorLoc, 1, colour);
    glUniform3fv(lit.lightLoc, 1, light);
    DrawQuad(t);
    EXPECT_TRUE(Near(Centre(), Bytes(0.5f, 0.25f, 0.125f))) << "lit";

    const SVN_PROGRAM& flat = G_svn.flatProgram;
    glUseProgram(flat.program);
    glUniformMatrix4fv(flat.modelLoc, 1, GL_FALSE, m);
    glUniform4fv(flat.colorLoc, 1, colour);
    t.normal[2] = -1.0f;  // not read
    DrawQuad(t);
    EXPECT_TRUE(Near(Centre(), Bytes(1.0f, 0.5f, 0.25f))) << "flat";

    const SVN_PROGRAM& col = G_svn.colorProgram;
    glUseProgram(col.program);
    // The model matrix moves the quad: a translation lives in m[3].
    float moved[16];
    FlatModel(moved);
    moved[12] = 0.5f;
    glUniformMatrix4fv(col.modelLoc, 1, GL_FALSE, moved);
    t.color[0] = 0.0f;
    t.color[1] = 0.75f;
    t.color[2] = 1.0f;
    t.color[3] = 1.0f;
    glClear(GL_COLOR_BUFFER_BIT);
    DrawQuad(t, -0.5f, -0.3f);
    Frame f;
    ASSERT_TRUE(f.Read());
    EXPECT_TRUE(Near(f.At(320, 240), Bytes(0.0f, 0.75f, 1.0f))) << "colour, moved right";
    EXPECT_TRUE(Near(f.At(160, 240), Rgb{255, 255, 255})) << "colour, left place empty";

    const SVN_PROGRAM& st = G_svn.sceneTextureProgram;
    glUseProgram(st.program);
    glUniformMatrix4fv(st.modelLoc, 1, GL_FALSE, m);
    SolidTexture(0, 40, 200, 120);
    glUniform1i(st.samplerLoc, 0);
    DrawQuad(t);
    EXPECT_TRUE(Near(Centre(), Rgb{40, 200, 120})) << "scene texture";
}

TEST_F(SvnGl, AShaderThatFailsToCompileLeavesProgramZeroAndTheOthersDraw) {
    testsupport::TempRoot root;
    InitSysLog();
    const uint32_t bad = SVN_buildShader("this is not a shader;\n",
                                         "precision lowp float;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::string log = testsupport::LogText(root);
    EXPECT_NE(log.find("SVN_buildShader: no link"), std::string::npos) << log;
    EXPECT_NE(log.find("SVN_buildShader: infolen = "), std::string::npos) << log;

    float m[16];
    FlatModel(m);
    const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    glUseProgram(G_svn.flatProgram.program);
    glUniformMatrix4fv(G_svn.flatProgram.modelLoc, 1, GL_FALSE, m);
    glUniform4fv(G_svn.flatProgram.colorLoc, 1, colour);
    DrawQuad(Vert{});
    EXPECT_TRUE(Near(Centre(), Rgb{0, 255, 0}));
}

TEST_F(SvnGl, ANearQuadDrawnFirstStaysInFront) {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    EXPECT_GE(bits, 16);
    const SVN_PROGRAM& col = G_svn.colorProgram;
    glUseProgram(col.program);
    GRL2_EnableDepthTest(1);
    Vert near{}, far{};
    near.color[0] = near.color[3] = 1.0f;  // red
    far.color[1] = far.color[3] = 1.0f;    // green
    float m[16];
    FlatModel(m, -0.5f);
    glUniformMatrix4fv(col.modelLoc, 1, GL_FALSE, m);
    DrawQuad(near);
    FlatModel(m, 0.5f);
    glUniformMatrix4fv(col.modelLoc, 1, GL_FALSE, m);
    DrawQuad(far, -0.75f, 0.75f, -0.75f, 0.75f);
    Frame f;
    ASSERT_TRUE(f.Read());
    EXPECT_TRUE(Near(f.At(320, 240), Rgb{255, 0, 0}));
    EXPECT_TRUE(Near(f.At(320 - 200, 240), Rgb{0, 255, 0}));
}

// ---- tables ------------------------------------------------------------------------

TEST(SvnTables, GroundTexelsAreOpaqueGreyInTheStatedProportions) {
    std::array<int, 16> count{};
    for (uint16_t t : G_svnGroundTexels) {
        const int r = t >> 12, g = (t >> 8) & 0xF, b = (t >> 4) & 0xF, a = t & 0xF;
        ASSERT_EQ(a, 15);
        ASSERT_TRUE(r == g && g == b);
        ++count[r];
    }
    struct Case {
        int level, n;
    };
    for (const Case& c : {Case{9, 502}, Case{10, 6}, Case{14, 1003}, Case{13, 32}, Case{12, 1}, Case{15, 14840}})
        EXPECT_EQ(count[c.level], c.n) << c.level << "/15";
    auto at = [](int r, int c) { return G_svnGroundTexels[r * 128 + c] >> 12; };
    for (int i = 0; i < 128; ++i) {
        for (int k = 0; k < 2; ++k) {
            EXPECT_GE(at(k, i), 9);
            EXPECT_LE(at(k, i), 10);
            EXPECT_GE(at(i, k), 9);
            EXPECT_LE(at(i, k), 10);
        }
    }
    for (const auto& rc : {std::array{0, 0}, {0, 2}, {1, 2}, {127, 0}, {127, 1}}) EXPECT_EQ(at(rc[0], rc[1]), 10);
}

TEST(SvnTables, TerrainColoursAreTheMapsTimesOneAndAHalf) {
    testsupport::InitGraphicsOnce();
    struct Case {
        int code;
        float r, g, b;
    };
    const Case cases[] = {
        {0, 16 * 1.5f / 256, 36 * 1.5f / 256, 128 * 1.5f / 256},
        {2, 1.494140625f, 0, 0},  // above 1: not clamped
        {98, 148 * 1.5f / 256, 170 * 1.5f / 256, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(G_svnTerrainColors[c.code][0], c.r) << c.code;
        EXPECT_FLOAT_EQ(G_svnTerrainColors[c.code][1], c.g) << c.code;
        EXPECT_FLOAT_EQ(G_svnTerrainColors[c.code][2], c.b) << c.code;
        EXPECT_EQ(G_svnTerrainColors[c.code][3], 1.0f) << c.code;
    }
    // The map's ramp between its knots.
    EXPECT_EQ(G_terrainColors[25][1], 64);
    EXPECT_EQ(G_terrainColors[104][0], 162);
    EXPECT_EQ(G_terrainColors[255][2], 0);
}

}  // namespace
