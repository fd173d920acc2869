// The synthetic-vision GL objects: the five scene programs, the terrain buffers,
// the ground texture, the colour table of the terrain codes, made once at start
// while the graphics library sets up its context.
#include <GLES2/gl2.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "core/syslog.h"
#include "grl2/backend.h"
#include "grl2/texture.h"
#include "mapdata/terrain_colors.h"
#include "svn/svn.h"
#include "svn/svn_state.h"

// Fills G_svn with the GL objects that terrain and overlay drawing need. SVN_Init does the work
// once a context is current: it scales the colour table, builds programs through NewProgram,
// SVN_buildShader and SVN_compileShader, then looks up uniform locations, allocates two empty
// buffers and uploads the ground texture. A failed shader does not stop the start: its program
// stays 0 and its locations -1. The ground texels are computed at compile time, so only their
// upload happens at run time.
SVN_STATE G_svn;
// One row of red, green, blue and alpha for each terrain code, laid out like the vColors[256]
// uniform that the terrain vertex shader indexes with fColor.
float G_svnTerrainColors[256][4];
SVN_MODEL G_svnSphereModel, G_svnDiamondModel;

namespace {

// ---- the ground texture ---------------------------------------------------------

constexpr uint16_t GreyTexel(unsigned level) {
    // Packs one level into red, green and blue of a 4-4-4-4 texel with full alpha, so level 9
    // gives 0x999F. The level must stay within 0 to 15, since a larger one would spill into the
    // neighbouring channel.
    return static_cast<uint16_t>(level << 12 | level << 8 | level << 4 | 0xF);
}

// Opaque grey: the first two rows and columns 9/15 (six texels of them 10/15),
// the rest 15/15 with a light speckle of 1003 texels at 14/15, 32 at 13/15 and
// one at 12/15. The speckle walks the inner texels by a fixed stride coprime to
// their number, so that it is scattered and no texel is taken twice.
constexpr SvnGroundTexels MakeGround() {
    // The steps overwrite one another: first the border and the plain inside, then the six border
    // exceptions, then the speckle, which stays clear of the border.
    SvnGroundTexels t{};
    for (int r = 0; r < kSvnGroundSize; ++r)
        for (int c = 0; c < kSvnGroundSize; ++c)
            t[r * kSvnGroundSize + c] = GreyTexel(r < 2 || c < 2 ? 9 : 15);
    // Pairs of row and column, all inside the two-texel border; the 127s assume a texture at least
    // 128 texels wide and high.
    constexpr int kBright[][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {127, 0}, {127, 1}};
    for (const auto& rc : kBright) t[rc[0] * kSvnGroundSize + rc[1]] = GreyTexel(10);
    constexpr int kInner = kSvnGroundSize - 2;
    constexpr int kInnerCount = kInner * kInner;  // 15876 = 2^2 3^4 7^2
    constexpr int kStride = 7919;                 // a prime not dividing it
    for (int i = 0; i < 1036; ++i) {
        // Maps step i to an inner texel: i = 0 gives p = 4321, thus row 2 + 34 = 36 and column 2 +
        // 37 = 39. The largest product, 1035 * 7919 = 8196165, fits even a 32-bit long.
        const int p = static_cast<int>((static_cast<long>(i) * kStride + 4321) % kInnerCount);
        const int r = 2 + p / kInner, c = 2 + p % kInner;
        // Steps 0 to 1002 take level 14, steps 1003 to 1034 level 13 and step 1035 level 12, which
        // gives the counts of 1003, 32 and 1.
        t[r * kSvnGroundSize + c] = GreyTexel(i < 1003 ? 14 : i < 1035 ? 13 : 12);
    }
    return t;
}

// ---- shader sources --------------------------------------------------------------

const char* const kTerrainVertex =
    "attribute vec4 vPosition;\n"
    "attribute vec3 vNormal;\n"
    "attribute float fColor;\n"
    "attribute vec2 vTexCoord;\n"
    "uniform mat4 mModel;\n"
    "uniform vec4 vColors[256];\n"
    "uniform vec3 vLight;\n"
    "uniform vec4 vSpecArea;\n"
    "uniform vec4 vSpecColor;\n"
    "invariant varying vec4 vertColor;\n"
    "invariant varying vec2 texCoord;\n"
    "void main() {\n"
    "  float ndotl = dot(vNormal, vLight);\n"
    "  int index = int(fColor);\n"
    "  if (vPosition.x > vSpecArea.x && vPosition.x < vSpecArea.y &&\n"
    "      vPosition.z > vSpecArea.z && vPosition.z < vSpecArea.w) {\n"
    "    if (fColor > vSpecColor.x) {\n"
    "      index = int(vSpecColor.y);\n"
    "    } else if (fColor > vSpecColor.z) {\n"
    "      index = int(vSpecColor.w);\n"
    "    }\n"
    "  }\n"
    "  vertColor = vec4((vColors[index] * ndotl).rgb, 1.0);\n"
    "  texCoord = vTexCoord;\n"
    "  gl_Position = mModel * vPosition;\n"
    "}\n";
// The varyings repeat the invariant qualifier of the vertex stage, because GLSL ES 1.00 wants it
// to match in both stages.
const char* const kTerrainFragment =
    "precision mediump float;\n"
    "invariant varying vec4 vertColor;\n"
    "invariant varying vec2 texCoord;\n"
    "uniform sampler2D sTexture;\n"
    "void main() {\n"
    "  gl_FragColor = vertColor * texture2D(sTexture, texCoord);\n"
    "}\n";

// The light scales only red, green and blue; alpha passes through, so a translucent colour keeps
// its opacity whatever the slope. The point size matters only when points are drawn.
const char* const kLitVertex =
    "attribute vec4 vPosition;\n"
    "attribute vec3 vNormal;\n"
    "uniform mat4 mModel;\n"
    "uniform vec4 color;\n"
    "uniform vec3 vLight;\n"
    "varying vec4 drawcolor;\n"
    "void main() {\n"
    "  drawcolor = vec4(color.rgb * dot(vNormal, vLight), color.a);\n"
    "  gl_PointSize = 2.0;\n"
    "  gl_Position = mModel * vPosition;\n"
    "}\n";
const char* const kFlatVertex =
    "attribute vec4 vPosition;\n"
    "attribute vec3 vNormal;\n"
    "uniform vec4 color;\n"
    "uniform mat4 mModel;\n"
    "varying vec4 drawcolor;\n"
    "void main() {\n"
    "  drawcolor = color;\n"
    "  gl_Position = mModel * vPosition;\n"
    "}\n";
// Takes its colour from the vertices instead of a uniform, so one draw call can mix colours.
const char* const kColorVertex =
    "attribute vec4 vPosition;\n"
    "attribute vec4 vColor;\n"
    "uniform mat4 mModel;\n"
    "varying vec4 drawcolor;\n"
    "void main() {\n"
    "  drawcolor = vColor;\n"
    "  gl_Position = mModel * vPosition;\n"
    "}\n";
// Shared by the lit, flat and per-vertex colour programs, so the varying must be called drawcolor
// in all three vertex shaders or the link fails.
const char* const kDrawColorFragment =
    "precision lowp float;\n"
    "varying vec4 drawcolor;\n"
    "void main() {\n"
    "  gl_FragColor = drawcolor;\n"
    "}\n";
const char* const kSceneTextureVertex =
    "attribute vec4 vPosition;\n"
    "attribute vec2 vTexCoord;\n"
    "uniform mat4 mModel;\n"
    "varying vec2 texCoord;\n"
    "void main() {\n"
    "  gl_Position = mModel * vPosition;\n"
    "  texCoord = vTexCoord;\n"
    "}\n";
// The fragment stage of the text lists.
const char* const kTextureFragment =
    "precision lowp float;\n"
    "varying vec2 texCoord;\n"
    "uniform sampler2D sTexture;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(sTexture, texCoord);\n"
    "}\n";

// Compiling and linking share this one buffer, and each log overwrites the one before, so a
// message has to be printed before the next build step.
char g_message[1000];  // info logs of failed compiles and links

// A program of 0 is not asked, which avoids a GL error. The -1 that comes back is harmless later,
// since GL ignores uniform writes to location -1.
int32_t Uniform(uint32_t program, const char* name) {
    return program != 0 ? glGetUniformLocation(program, name) : -1;
}

// A program of the scene with every location -1 but the ones looked up.
SVN_PROGRAM NewProgram(const char* vertex, const char* fragment) {
    SVN_PROGRAM p{};
    p.program = SVN_buildShader(vertex, fragment);
    return p;
}

}  // namespace

// constinit makes the build fail if the texels can't be computed at compile time, so no other
// static initialiser can see them unfilled.
constinit const SvnGroundTexels G_svnGroundTexels = MakeGround();

// Returns a shader the caller must delete, or 0 when creation or compilation fails; a failed
// shader is deleted here.
uint32_t SVN_compileShader(uint32_t type, const char* source) {
    GLuint shader = glCreateShader(type);
    if (shader == 0) return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint len = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
    // The length counts the terminating zero, so 1 means an empty log. A log of 1000 bytes or more
    // is skipped rather than cut short.
    if (len > 1 && len < 1000) {
        glGetShaderInfoLog(shader, sizeof g_message, nullptr, g_message);
        printf("Error compiling shader:\n%s\n", g_message);
    }
    glDeleteShader(shader);
    return 0;
}

// Returns a linked program owned by the caller, or 0. Both stages are released here on success and
// on failure alike.
uint32_t SVN_buildShader(const char* vertexSource, const char* fragmentSource) {
    const GLuint vs = SVN_compileShader(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = SVN_compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = glCreateProgram();
    if (program != 0) {
        // A stage that did not compile is left out; the link then fails and
        // says so.
        if (vs != 0) glAttachShader(program, vs);
        if (fs != 0) glAttachShader(program, fs);
        // Attribute bindings take effect at link time, so they must come before glLinkProgram.
        // Giving every program the same indices lets one vertex layout serve them all, and binding
        // a name that a shader lacks is no error.
        glBindAttribLocation(program, GRL2_ATTR_POSITION, "vPosition");
        glBindAttribLocation(program, GRL2_ATTR_NORMAL, "vNormal");
        glBindAttribLocation(program, GRL2_ATTR_COLOR, "vColor");
        glBindAttribLocation(program, GRL2_ATTR_TEXCOORD, "vTexCoord");
        glBindAttribLocation(program, GRL2_ATTR_FCOLOR, "fColor");
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            SysLog("SVN_buildShader: no link\n");
            GLint len = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
            SysLog("SVN_buildShader: infolen = %d\n", static_cast<int>(len));
            if (len > 1 && len < 1000) {
                glGetProgramInfoLog(program, sizeof g_message, nullptr, g_message);
                SysLog("SVN_buildShader: Error linking program:\n%s\n", g_message);
            }
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A linked program keeps what it needs of its stages.
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    return program;
}

void SVN_Init() {
    SysLog("SVN_init Building Shaders\n");
    for (int c = 0; c < 256; ++c) {
        // The factor brightens by half: a component of 128 becomes 0.75, while anything above 170
        // exceeds 1 until the shader multiplies it by the light term.
        for (int k = 0; k < 3; ++k) G_svnTerrainColors[c][k] = G_terrainColors[c][k] * 1.5f / 256.0f;
        G_svnTerrainColors[c][3] = 1.0f;
    }

    SVN_STATE& s = G_svn;
    s.terrainProgram = NewProgram(kTerrainVertex, kTerrainFragment);
    s.litProgram = NewProgram(kLitVertex, kDrawColorFragment);
    s.colorProgram = NewProgram(kColorVertex, kDrawColorFragment);
    s.flatProgram = NewProgram(kFlatVertex, kDrawColorFragment);
    // The list programs and the textures below are kept as pointers to objects defined elsewhere,
    // so G_svn sees their current contents and does not own them.
    s.listColorProgram = &G_listColorProgram;
    s.listTextProgram = &G_listTextProgram;
    s.listImageProgram = &G_listImageProgram;
    s.sceneTextureProgram = NewProgram(kSceneTextureVertex, kTextureFragment);
    s.fontTexture = &G_fontTex;
    s.font2Texture = &G_font2Tex;
    s.symbolTexture = &G_symbolTex;
    s.pictureTexture = &G_pictureTex;

    SVN_PROGRAM& t = s.terrainProgram;
    t.modelLoc = Uniform(t.program, "mModel");
    t.colorLoc = Uniform(t.program, "vColors");
    t.lightLoc = Uniform(t.program, "vLight");
    t.specColorLoc = Uniform(t.program, "vSpecColor");
    t.specAreaLoc = Uniform(t.program, "vSpecArea");
    t.samplerLoc = Uniform(t.program, "sTexture");
    s.litProgram.colorLoc = Uniform(s.litProgram.program, "color");
    s.litProgram.modelLoc = Uniform(s.litProgram.program, "mModel");
    s.litProgram.lightLoc = Uniform(s.litProgram.program, "vLight");
    s.flatProgram.colorLoc = Uniform(s.flatProgram.program, "color");
    s.flatProgram.modelLoc = Uniform(s.flatProgram.program, "mModel");
    s.colorProgram.modelLoc = Uniform(s.colorProgram.program, "mModel");
    s.sceneTextureProgram.modelLoc = Uniform(s.sceneTextureProgram.program, "mModel");
    s.sceneTextureProgram.samplerLoc = Uniform(s.sceneTextureProgram.program, "sTexture");

    // Walks the attribute indices as one unbroken range, so a new attribute needs an index between
    // these two ends to be enabled here. The enables belong to the context, not to a program.
    for (GLuint a = GRL2_ATTR_POSITION; a <= GRL2_ATTR_FCOLOR; ++a) glEnableVertexAttribArray(a);

    GLuint buf = 0;
    glGenBuffers(1, &buf);
    s.vertBuf = buf;
    GRL2_BindBuffer(GL_ARRAY_BUFFER, s.vertBuf);
    // Null data only reserves the storage; its contents are undefined until vertices are uploaded.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kSvnVertBufBytes), nullptr, GL_DYNAMIC_DRAW);
    GRL2_CheckGLError("SVN_Init: vertBuf");
    buf = 0;
    glGenBuffers(1, &buf);
    s.triBuf = buf;
    GRL2_BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.triBuf);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kSvnTriBufBytes), nullptr, GL_DYNAMIC_DRAW);
    GRL2_CheckGLError("SVN_Init: triBuf");

    GLuint tex = 0;
    glGenTextures(1, &tex);
    s.groundTex = tex;
    GRL2_BindTexture(1, GL_TEXTURE_2D, s.groundTex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The mesh gives texture coordinates of exactly 0 or 1, so clamping keeps the filter from
    // blending the dark border with the opposite bright edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The 4-4-4-4 type must match the packing in GreyTexel.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSvnGroundSize, kSvnGroundSize, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4,
                 G_svnGroundTexels.data());
    // Has to follow the upload of level 0. The minifying filter chosen above reads mipmaps, and
    // without a full set the texture would be incomplete and sample as black.
    glGenerateMipmap(GL_TEXTURE_2D);
    GRL2_CheckGLError("SVN_Init: groundTex");
    GRL2_BindTexture(0, GL_TEXTURE_2D, 0);

    SVN_BuildModels();

    glViewport(0, 0, 640, 480);
    glClear(GL_COLOR_BUFFER_BIT);
    // The snapshot starts empty (no GPS altitude).
    ResetFlightData();
}

void InstallSvnHooks() { GRL2_SetInitHook(SVN_Init); }
