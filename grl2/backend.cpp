// The GRL2 back end: EGL and GL set-up, the list programs, the GL state cache,
// and setting up, clearing, pushing and rendering the display lists.
#include "grl2/backend.h"

#include <GLES2/gl2.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/syslog.h"
#include "platform/egl.h"
#include "grl2/palette.h"
#include "grl2/texture.h"

// Turns prepared lists of vertices and commands into GL drawing. A list is created on a fixed
// vertex array, cleared, filled, pushed and then rendered; pushing copies the vertices into the
// list's buffer object, and does no copying for a list without one, which GL reads straight from
// the array. Rendering replays the commands in order, checking vertex ranges against the committed
// count before drawing. GRL2_Init has to run first, and its order matters: context, programs,
// uniform locations, textures, then the lists that copy those names. Changes of scissor, depth
// test, line width, texture and buffer go through G_glState, which drops calls that would change
// nothing.
GRL2_DRAW_LIST G_drawList, G_drawList2, G_drawList3, G_drawList4;
GRL2_DRAW_LIST G_drawListMap, G_drawListMap2, G_drawListMap3;
GRL2_FONT_LIST G_fontList, G_fontList2, G_fontList3, G_fontList4;
GRL2_FONT_LIST G_fontListMap, G_fontListMap2, G_fontListMap3;
GRL2_FONT_LIST G_fontListMapSymbols, G_fontListMapTerrain;

// The text and image programs are built from the same sources but are separate program objects, so
// a uniform set in one leaves the other as it was.
GRL2_PROGRAM G_listColorProgram, G_listTextProgram, G_listImageProgram;
// A shadow of the GL state. It holds true as long as changes go through the functions below; after
// a direct GL change to the same state, GRL2_ResetGLState makes the cache start afresh.
GRL2_GL_STATE G_glState;

namespace {

// Called by GRL2_Init once the list programs exist (the synthetic-vision GL
// objects are made there).
void (*g_initHook)() = nullptr;

// The vertex arrays of the sixteen lists: static storage, owned here.
GRL2_VERTEX g_drawListVerts[6500];
GRL2_VERTEX g_drawList2Verts[2000];
GRL2_VERTEX g_drawList3Verts[7500];
GRL2_VERTEX g_drawList4Verts[1250];
GRL2_VERTEX g_drawListMapVerts[9250];
GRL2_VERTEX g_drawListMap2Verts[60000];
GRL2_VERTEX g_drawListMap3Verts[1250];
// Font lists have their own vertex type: two floats of position, then two of texture coordinate
// from byte 8, as GRL2_RenderFontList describes it to GL.
GRL2_TEXVERTEX g_fontListVerts[12000];
GRL2_TEXVERTEX g_fontList2Verts[10240];
GRL2_TEXVERTEX g_fontList3Verts[4000];
GRL2_TEXVERTEX g_fontList4Verts[9250];
GRL2_TEXVERTEX g_fontListMapVerts[8500];
GRL2_TEXVERTEX g_fontListMap2Verts[5750];
GRL2_TEXVERTEX g_fontListMap3Verts[2500];
GRL2_TEXVERTEX g_fontListMapSymbolsVerts[6000];
GRL2_TEXVERTEX g_fontListMapTerrainVerts[100];

// Takes the array by reference so that its length is deduced; a plain pointer would not compile.
// The capacity handed to a list therefore follows the declaration above when a size is changed.
template <typename T, size_t N>
constexpr uint32_t Count(T (&)[N]) {
    return static_cast<uint32_t>(N);
}

// GRL2_Init sets this back to 0 before creating the font lists, so the numbers follow creation
// order: G_fontList is 0 and G_fontListMapTerrain is 8. The number identifies the list in the
// dirty message.
uint32_t g_nextFontListNumber = 0;
// True from a successful make-current until GRL2_Close; GRL2_ReadFrame refuses to read without it.
bool g_contextReady = false;

// The transforms (tx, ty, sine, cosine) of the list being rendered.
float g_drawTransform[4] = {0, 0, 0, 1};
// Has the same four slots as the draw transform, but the text shader reads just the first two, so
// sine and cosine stay at 0 and 1.
float g_fontTransform[4] = {0, 0, 0, 1};

// ---- the list programs ------------------------------------------------------

// Flat colour: draw lists. The rotation is about the screen centre and keeps
// shapes in proportion on the 4:3 screen; the translation follows it.
const char* const kListColorVertex =
    "attribute vec4 vPosition;\n"
    "attribute vec4 vColor;\n"
    "uniform vec4 vTransRot;\n"
    "varying vec4 drawcolor;\n"
    "void main() {\n"
    "  float x = vPosition.x * vTransRot.w - vPosition.y * vTransRot.z * 0.75 + vTransRot.x;\n"
    "  float y = (vPosition.x * vTransRot.z + vPosition.y * vTransRot.w * 0.75) * 1.333333 + vTransRot.y;\n"
    "  gl_Position = vec4(x, y, 1.0, 1.0);\n"
    "  gl_PointSize = 2.0;\n"
    "  drawcolor = vColor;\n"
    "}\n";
// Colour comes from the vertices and is blended between them, which is how gradients arise. No
// uniform holds a colour, so colour commands need no GL call when a list is rendered.
const char* const kListColorFragment =
    "precision lowp float;\n"
    "varying vec4 drawcolor;\n"
    "void main() {\n"
    "  gl_FragColor = drawcolor;\n"
    "}\n";
// Textured: font lists translate but never rotate.
const char* const kListTextVertex =
    "attribute vec4 vPosition;\n"
    "attribute vec2 vTexCoord;\n"
    "uniform vec4 vTransRot;\n"
    "varying vec2 texCoord;\n"
    "void main() {\n"
    "  gl_Position = vec4(vPosition.x + vTransRot.x, vPosition.y + vTransRot.y, 1.0, 1.0);\n"
    "  texCoord = vTexCoord;\n"
    "}\n";
// Passes the texel through unchanged; the blend function set in GRL2_RenderFontList decides how it
// meets the background.
const char* const kListTextFragment =
    "precision lowp float;\n"
    "varying vec2 texCoord;\n"
    "uniform sampler2D sTexture;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(sTexture, texCoord);\n"
    "}\n";

// Returns 0 on failure, after logging the compiler's message and deleting the shader, so the
// caller has nothing to release. Needs a current context.
GLuint CompileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    if (shader == 0) return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char info[1000];
    // Starts at 0 so that, if GL writes no log, an empty string is printed instead of the
    // uninitialised buffer.
    GLsizei len = 0;
    glGetShaderInfoLog(shader, sizeof info, &len, info);
    SysLog("GRL2: shader compile failed:\n%s\n", len > 0 ? info : "");
    glDeleteShader(shader);
    return 0;
}

// A program that failed to build gets locations of -1. GL ignores uniform uploads to location -1,
// so the render functions need no test of their own.
void LookUpUniforms(GRL2_PROGRAM* p, bool textured) {
    p->transRotLoc = p->program != 0 ? glGetUniformLocation(p->program, "vTransRot") : -1;
    p->samplerLoc = (textured && p->program != 0) ? glGetUniformLocation(p->program, "sTexture") : -1;
}

// ---- rendering helpers --------------------------------------------------------

// Whether vertices first .. first + count - 1 lie within the committed ones.
bool InRange(uint32_t first, uint32_t count, uint32_t numverts) {
    // The sum is formed in 64 bits so that it cannot wrap. With first 4294967295 and count 2 it is
    // 4294967297 and is refused; in 32 bits it would be 1 and pass.
    return static_cast<uint64_t>(first) + count <= numverts;
}

// Limits log output from code that runs every frame. Starting from a count of 0 it lets five
// messages through, at counts 0 to 4, and then stays silent while the count remains at 5.
bool DrawRangeLogged() {
    if (G_grl2LogCounts.drawRange > 4) return false;
    ++G_grl2LogCounts.drawRange;
    return true;
}

// The out-of-range and dirty messages of font lists share this one allowance, so a run of one kind
// can silence the other.
bool FontRangeLogged() {
    if (G_grl2LogCounts.fontRange > 4) return false;
    ++G_grl2LogCounts.fontRange;
    return true;
}

// Sends x, y, sine and cosine as one vec4. glUniform acts on the program in use, so glUseProgram
// must come first.
void UploadTransform(GLint loc, const float* t) { glUniform4fv(loc, 1, t); }

// Two values are packed in each word: the first word gives the corner's x and y, the second the
// width and height. GL measures the corner from the bottom left of the window.
void SetScissorBox(const GRL2_WORD& p0, const GRL2_WORD& p1) {
    glScissor(GRL2_LowShort(p0.u), GRL2_HighShort(p0.u), GRL2_LowShort(p1.u), GRL2_HighShort(p1.u));
}

// Draws count vertices from first, or logs why not. A count of 0 draws nothing.
void DrawRange(const GRL2_DRAW_LIST* list, GLenum mode, const char* modeName, uint32_t first, uint32_t count) {
    // Tested before the range, so an empty command is not reported as an error wherever it starts.
    if (count == 0) return;
    // The bound is the committed count, not the capacity: clearing a list resets its counts but
    // leaves old vertices in the array, and those must not be drawn. A range that fails is dropped
    // whole, not shortened, and for a merged run that means the entire run.
    if (!InRange(first, count, list->numverts)) {
        if (DrawRangeLogged())
            SysLog("ERROR: %s out-of-bounds %s start:%d num:%d list:%d\n", list->name, modeName,
                   static_cast<int>(first), static_cast<int>(count), static_cast<int>(list->numverts));
        return;
    }
    glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
}

// The address GL takes for a vertex attribute: with a buffer object bound, the
// byte offset into that buffer, formed as a number (an offset added to a null
// pointer is undefined behaviour); without one, the address in the list's own
// vertex array.
const void* AttribAddress(uint32_t vbo, const void* vertices, size_t offset) {
    if (vbo != 0) return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
    return static_cast<const char*>(vertices) + offset;
}

}  // namespace

// ---- programs ---------------------------------------------------------------

uint32_t GRL2_BuildProgram(const char* vertexSource, const char* fragmentSource) {
    // Both shaders are compiled before either result is tested, so errors in both reach the log in
    // one start. The function returns 0 if a compile or the link fails.
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = (vs != 0 && fs != 0) ? glCreateProgram() : 0;
    if (program != 0) {
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        // Locations must be bound before linking, since they take effect at the link. Fixed
        // locations let the programs share the attribute arrays that GRL2_Init enables once.
        // Binding a name that a shader does not declare is allowed, so one set of calls serves
        // different shaders.
        glBindAttribLocation(program, GRL2_ATTR_POSITION, "vPosition");
        glBindAttribLocation(program, GRL2_ATTR_NORMAL, "vNormal");
        glBindAttribLocation(program, GRL2_ATTR_COLOR, "vColor");
        glBindAttribLocation(program, GRL2_ATTR_TEXCOORD, "vTexCoord");
        glBindAttribLocation(program, GRL2_ATTR_FCOLOR, "fColor");
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char info[1000];
            GLsizei len = 0;
            glGetProgramInfoLog(program, sizeof info, &len, info);
            SysLog("GRL2: program link failed:\n%s\n", len > 0 ? info : "");
            glDeleteProgram(program);
            program = 0;
        }
    }
    // The program keeps what it needs of its shaders.
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    return program;
}

// ---- the GL state cache -------------------------------------------------------

void GRL2_ResetGLState() {
    // Marks the cached state as unknown rather than assuming GL's defaults. A -1 makes the next
    // call ask GL for the present setting; a forced flag makes the next call go to GL whatever the
    // cached value is.
    G_glState = GRL2_GL_STATE{};
    G_glState.scissor = -1;
    G_glState.depthTest = -1;
    G_glState.lineWidthForced = 1;
    G_glState.textureForced = 1;
    // A flag is needed because 0 is a real value here, meaning no buffer. Without it, a first
    // request to bind buffer 0 would match the zeroed cache and be skipped.
    G_glState.arrayBufferForced = 1;
    G_glState.elementBufferForced = 1;
}

void GRL2_EnableScissor(int on) {
    // GL is asked once after a reset; from then on the cached value answers.
    if (G_glState.scissor < 0) G_glState.scissor = glIsEnabled(GL_SCISSOR_TEST) ? 1 : 0;
    // Reduces other non-zero requests to 1, so that a request of 2 still matches a cached 1.
    int want = on ? 1 : 0;
    if (want == G_glState.scissor) return;
    if (want)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    G_glState.scissor = want;
}

void GRL2_EnableDepthTest(int on) {
    // Works like the scissor switch: -1 means not yet known, and GL is called on a real change.
    if (G_glState.depthTest < 0) G_glState.depthTest = glIsEnabled(GL_DEPTH_TEST) ? 1 : 0;
    int want = on ? 1 : 0;
    if (want == G_glState.depthTest) return;
    if (want)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    G_glState.depthTest = want;
}

void GRL2_LineWidth(float width) {
    if (!G_glState.lineWidthForced && width == G_glState.lineWidth) return;
    glLineWidth(width);
    G_glState.lineWidthForced = 0;
    G_glState.lineWidth = width;
}

void GRL2_BindTexture(uint32_t unit, uint32_t target, uint32_t texture) {
    // One unit's texture is remembered, not one per unit. Going from unit 0 to 1 and back
    // therefore binds again even if the texture is the same. The unit must be made active first,
    // because glBindTexture acts on the active unit.
    if (G_glState.textureForced || unit != G_glState.textureUnit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(target, texture);
        G_glState.textureForced = 0;
        G_glState.textureUnit = unit;
        G_glState.textureTarget = target;
        G_glState.textureName = texture;
        return;
    }
    if (target == GL_TEXTURE_2D) {
        if (texture != G_glState.textureName) glBindTexture(target, texture);
        G_glState.textureTarget = target;
        G_glState.textureName = texture;
        return;
    }
    // Other targets are bound without touching the cache. GL keeps a separate binding for each
    // target, so the remembered 2D name stays true.
    glBindTexture(target, texture);
}

void GRL2_BindBuffer(uint32_t target, uint32_t buffer) {
    // The two targets are cached apart, since binding one leaves the other as it was.
    if (target == GL_ARRAY_BUFFER) {
        if (!G_glState.arrayBufferForced && buffer == G_glState.arrayBuffer) return;
        glBindBuffer(target, buffer);
        G_glState.arrayBufferForced = 0;
        G_glState.arrayBuffer = buffer;
    } else if (target == GL_ELEMENT_ARRAY_BUFFER) {
        if (!G_glState.elementBufferForced && buffer == G_glState.elementBuffer) return;
        glBindBuffer(target, buffer);
        G_glState.elementBufferForced = 0;
        G_glState.elementBuffer = buffer;
    } else {
        glBindBuffer(target, buffer);
    }
}

int GRL2_CheckGLError(const char* label) {
    // Reading the error also clears it. GL does not say which call raised it, so the label marks
    // where it was noticed: an error left by earlier code is reported at the next check.
    GLenum err = glGetError();
    switch (err) {
    case GL_NO_ERROR: return 0;
    case GL_INVALID_ENUM: SysLog("GRL2: GL ERROR --> GL INVALID ENUM, %s\n", label); break;
    case GL_INVALID_VALUE: SysLog("GRL2: GL ERROR --> GL INVALID VALUE, %s\n", label); break;
    case GL_INVALID_OPERATION: SysLog("GRL2: GL ERROR --> GL INVALID OPERATION, %s\n", label); break;
    case GL_OUT_OF_MEMORY: SysLog("GRL2: GL ERROR --> GL OUT OF MEMORY, %s\n", label); break;
    default: SysLog("GRL2: GL ERROR --> GL ERROR CODE = %d, %s\n", static_cast<int>(err), label); break;
    }
    return 1;
}

// ---- list set-up, clearing, pushing ---------------------------------------------

void GRL2_CreateDrawList(GRL2_DRAW_LIST* list, GRL2_VERTEX* verts, uint32_t maxverts, int withBuffer,
                         const char* name) {
    // Zeroing leaves the vbo at 0, which marks a list without a buffer object, and provides the
    // terminating zero behind a name that is cut.
    memset(list, 0, sizeof *list);
    // The name only identifies the list in messages: a longer one is cut.
    memcpy(list->name, name, strnlen(name, sizeof list->name - 1));
    // The pointer is kept and nothing is copied, so the array must live as long as the list does.
    list->vertaddr = verts;
    list->maxverts = maxverts;
    if (withBuffer) {
        GLuint vbo = 0;
        glGenBuffers(1, &vbo);
        list->vbo = vbo;
        GRL2_BindBuffer(GL_ARRAY_BUFFER, vbo);
        // Reserves room for the full capacity without filling it. The push functions use
        // glBufferSubData, which can overwrite a buffer but not enlarge it.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(maxverts) * sizeof(GRL2_VERTEX), nullptr,
                     GL_DYNAMIC_DRAW);
        // Left bound, the buffer would make later attribute addresses count as offsets into it.
        GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    GRL2_ClearDrawList(list);
}

// The program's name and uniform locations and the texture name are copied into the list. They
// must be final by the time of this call; a later change to the program structure does not reach
// the list.
void GRL2_CreateFontList(GRL2_FONT_LIST* list, GRL2_TEXVERTEX* verts, uint32_t maxverts, int withBuffer,
                         const char* name, uint32_t texture, const GRL2_PROGRAM& program) {
    memset(list, 0, sizeof *list);
    memcpy(list->name, name, strnlen(name, sizeof list->name - 1));
    list->vertaddr = verts;
    list->maxverts = maxverts;
    list->listNumber = g_nextFontListNumber++;
    list->program = program.program;
    list->transformUniform = program.transRotLoc;
    list->samplerUniform = program.samplerLoc;
    list->texture = texture;
    list->dirty = 0;
    if (withBuffer) {
        GLuint vbo = 0;
        glGenBuffers(1, &vbo);
        list->vbo = vbo;
        GRL2_BindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(maxverts) * sizeof(GRL2_TEXVERTEX), nullptr,
                     GL_DYNAMIC_DRAW);
        GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    GRL2_ClearFontList(list);
}

// Empties the list for a new round of drawing. The counts and commands are reset and the colour
// returns to white; the vertices stay in the array but are out of reach until numverts covers them
// again.
void GRL2_ClearDrawList(GRL2_DRAW_LIST* list) {
    list->locked = 0;
    list->numcmds = 0;
    list->numverts = 0;
    for (int c = 0; c < 4; ++c) list->color[c] = G_palette[kColorWhite][c];
    // Also wipes the flags, so a command skipped in the last round is not skipped in the next.
    memset(list->cmds, 0, sizeof list->cmds);
    // Command 0, a no-op: no handle ever names it.
    list->cmds[0].type = GRL2_CMD_NOOP;
    // A cleared draw list therefore holds one command, and the next free index is 1.
    list->numcmds = 1;
}

// Unlike a draw list, a font list has no no-op in front: index 0 is an ordinary command, and an
// empty list makes GRL2_RenderFontList return at once.
void GRL2_ClearFontList(GRL2_FONT_LIST* list) {
    list->locked = 0;
    list->numcmds = 0;
    list->numverts = 0;
    memset(list->cmds, 0, sizeof list->cmds);
}

// For a list with a buffer object, this must come after the last change and before rendering,
// because GL then reads the buffer and not the array. The list is marked locked until it is
// cleared. Without a buffer object there is nothing to copy and the lock stays as it was.
void GRL2_PushDrawList(GRL2_DRAW_LIST* list) {
    if (list->vbo == 0) return;
    list->locked = 1;
    GRL2_BindBuffer(GL_ARRAY_BUFFER, list->vbo);
    if (list->numverts > 0)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list->numverts) * sizeof(GRL2_VERTEX),
                        list->vertaddr);
    GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
    GRL2_CheckGLError(list->name);
}

void GRL2_PushFontList(GRL2_FONT_LIST* list) {
    // Cleared ahead of the buffer test, so lists without a buffer object lose the mark too.
    list->dirty = 0;
    if (list->vbo == 0) return;
    list->locked = 1;
    GRL2_BindBuffer(GL_ARRAY_BUFFER, list->vbo);
    if (list->numverts > 0)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list->numverts) * sizeof(GRL2_TEXVERTEX),
                        list->vertaddr);
    GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
    GRL2_CheckGLError(list->name);
}

// ---- rendering ----------------------------------------------------------------

void GRL2_RenderDrawList(GRL2_DRAW_LIST* list) {
    if (list->numcmds == 0) return;
    const GRL2_PROGRAM& prog = G_listColorProgram;
    // Must precede glVertexAttribPointer, which records the buffer bound at that moment. Binding 0
    // for a list without one makes GL take the pointers as memory addresses.
    GRL2_BindBuffer(GL_ARRAY_BUFFER, list->vbo);
    GRL2_EnableDepthTest(0);
    // Set here each time because rendering a font list leaves a different blend function behind.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(prog.program);
    // Brings GL into step with the local width below, which starts at 1. Otherwise a pen-width
    // command of 1 would be taken as no change while GL still used the last list's width.
    GRL2_LineWidth(1.0f);
    float* t = g_drawTransform;
    // Uniform values persist in a program, so the transform the last list ended with has to be
    // replaced.
    t[0] = 0.0f;
    t[1] = 0.0f;
    t[2] = 0.0f;
    t[3] = 1.0f;
    UploadTransform(prog.transRotLoc, t);
    glVertexAttribPointer(GRL2_ATTR_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(GRL2_VERTEX),
                          AttribAddress(list->vbo, list->vertaddr, 0));
    // Colour is four floats from byte 8, directly behind the two floats of position.
    glVertexAttribPointer(GRL2_ATTR_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(GRL2_VERTEX),
                          AttribAddress(list->vbo, list->vertaddr, 8));

    float width = 1.0f;  // the list's current line width
    const uint32_t n = list->numcmds;
    uint32_t i = 0;
    while (i < n) {
        const GRL2_DRAW_CMD& cmd = list->cmds[i];
        // Skipping a jump command has the opposite effect to skipping a drawing command: the jump
        // does not happen, so the group behind it is drawn.
        if (cmd.flags & GRL2_SKIP) {
            ++i;
            continue;
        }
        switch (cmd.type) {
        case GRL2_LINES:
        case GRL2_TRIANGLES: {
            uint32_t first = cmd.p[0].u;
            uint32_t count = cmd.p[1].u;
            uint32_t j = i + 1;
            // Adjacent commands of the same kind whose vertices follow on are
            // drawn by one call, across commands that change nothing GL draws.
            if (cmd.p[1].u == cmd.p[2].u) {
                // For example, lines at 0 with count 4, a colour command, then lines at 4 with
                // count 6 become one call from 0 with count 10. The start of a joined command is
                // not compared, so this relies on vertices being laid down in command order.
                while (j < n) {
                    const GRL2_DRAW_CMD& c = list->cmds[j];
                    if (c.flags & GRL2_SKIP) {
                        if (c.type == GRL2_CMD_JUMP) {  // its group follows and is drawn
                            ++j;
                            continue;
                        }
                        // The vertices of a skipped command lie between its neighbours, so a run
                        // carried across it would draw them.
                        break;
                    }
                    if (c.type == GRL2_CMD_COLOR || c.type == GRL2_CMD_NOOP || c.type == GRL2_CMD_ENDCOLOR) {
                        ++j;
                        continue;
                    }
                    // The width must equal the current one; another width would have to take
                    // effect before the following lines, so it ends the run.
                    if (c.type == GRL2_CMD_PENWIDTH && c.p[0].f == width) {
                        ++j;
                        continue;
                    }
                    if (c.type == cmd.type) {
                        // The joined command is counted before the test for shortening. It can be
                        // the last of a run, since its own vertices still follow on; the gap comes
                        // after them.
                        count += c.p[1].u;
                        ++j;
                        if (c.p[1].u != c.p[2].u) break;  // a shortened command ends the run
                        continue;
                    }
                    // Clips, transforms, strips, fans and active jumps end the run, because the
                    // main loop has to act on them in their place.
                    break;
                }
            }
            if (cmd.type == GRL2_LINES)
                DrawRange(list, GL_LINES, "GRL2_LINES", first, count);
            else
                DrawRange(list, GL_TRIANGLES, "GRL2_TRIANGLES", first, count);
            // Moves to the first command not covered by the run and bypasses the increment at the
            // foot of the loop, which would otherwise miss one command.
            i = j;
            continue;
        }
        case GRL2_TRISTRIP:
            // Strips are not merged: drawn as one, two strips would be linked by extra triangles.
            // The count is taken from p[2] here, where lines and triangles use p[1].
            DrawRange(list, GL_TRIANGLE_STRIP, "GRL2_TRISTRIP", cmd.p[0].u, cmd.p[2].u);
            break;
        case GRL2_TRIFAN:
            DrawRange(list, GL_TRIANGLE_FAN, "GRL2_TRIFAN", cmd.p[0].u, cmd.p[2].u);
            break;
        case GRL2_CMD_PENWIDTH:
            if (cmd.p[0].f != width) {
                // The local copy must be updated with GL's, as the merging test above compares
                // against it.
                width = cmd.p[0].f;
                GRL2_LineWidth(width);
            }
            break;
        case GRL2_CMD_CLIP_ON:
            GRL2_EnableScissor(0);
            SetScissorBox(cmd.p[0], cmd.p[1]);
            GRL2_EnableScissor(1);
            break;
        case GRL2_CMD_CLIP_OFF:
            GRL2_EnableScissor(0);
            break;
        case GRL2_CMD_TRANSLATE:
            // Sine and cosine are left alone, so a rotation set earlier stays in force until
            // GRL2_CMD_TRS_OFF or another GRL2_CMD_TRANSROT.
            t[0] = cmd.p[0].f;
            t[1] = cmd.p[1].f;
            UploadTransform(prog.transRotLoc, t);
            break;
        case GRL2_CMD_TRS_OFF:
            t[0] = 0.0f;
            t[1] = 0.0f;
            t[2] = 0.0f;
            t[3] = 1.0f;
            UploadTransform(prog.transRotLoc, t);
            break;
        case GRL2_CMD_TRANSROT:
            for (int k = 0; k < 4; ++k) t[k] = cmd.p[k].f;
            UploadTransform(prog.transRotLoc, t);
            break;
        case GRL2_CMD_JUMP:  // the group is passed over
            // Lands on the last command of the group, and the increment below steps past it. With
            // n = 10, i = 4 and a length of 3, i becomes 7 and then 8, so commands 5 to 7 are
            // passed over. A length of 6 or more gives 9 and ends the loop. Comparing with n - i
            // avoids a sum that could wrap.
            i = cmd.p[0].u >= n - i ? n - 1 : i + cmd.p[0].u;
            break;
        default:  // colour, no-op, end colour: the vertices carry their colours
            break;
        }
        ++i;
    }
    glFlush();
    GRL2_CheckGLError(list->name);
    // A clip the list left on would otherwise cut whatever is drawn next, including a screen
    // clear.
    GRL2_EnableScissor(0);
    GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
}

void GRL2_RenderFontList(GRL2_FONT_LIST* list) {
    if (list->numcmds == 0) return;
    // Marked dirty, the buffer's contents may no longer match the commands, so the whole list is
    // left out until GRL2_PushFontList runs. Lists without a buffer object are read from their
    // array, so the mark does not stop them.
    if (list->vbo != 0 && list->dirty) {
        if (FontRangeLogged()) SysLog("fontList%d is dirty\n", static_cast<int>(list->listNumber));
        return;
    }
    float* t = g_fontTransform;
    t[0] = 0.0f;
    t[1] = 0.0f;
    t[2] = 0.0f;
    t[3] = 1.0f;
    GRL2_BindBuffer(GL_ARRAY_BUFFER, list->vbo);
    glUseProgram(list->program);
    GRL2_BindTexture(0, GL_TEXTURE_2D, list->texture);
    // Tells the sampler to read texture unit 0, where the texture was just bound. It acts on the
    // program in use, hence its place after glUseProgram.
    glUniform1i(list->samplerUniform, 0);
    // Texels count as premultiplied by their alpha; their colour is never tinted.
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    // With a white blend colour the source factor is 1, so the result is texel + background × (1 -
    // alpha). A texel of 0.25 with alpha 0.25 over a background of 0.8 gives 0.25 + 0.6 = 0.85.
    glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    UploadTransform(list->transformUniform, t);
    glVertexAttribPointer(GRL2_ATTR_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(GRL2_TEXVERTEX),
                          AttribAddress(list->vbo, list->vertaddr, 0));
    glVertexAttribPointer(GRL2_ATTR_TEXCOORD, 2, GL_FLOAT, GL_FALSE, sizeof(GRL2_TEXVERTEX),
                          AttribAddress(list->vbo, list->vertaddr, 8));

    // Font commands are drawn one by one, without the merging done for draw lists.
    for (uint32_t i = 0; i < list->numcmds; ++i) {
        const GRL2_FONT_CMD& cmd = list->cmds[i];
        if (cmd.flags == GRL2_SKIP) continue;
        switch (cmd.type) {
        case GRL2_FONT_TRIANGLES:
            if (cmd.p[1].u == 0) break;
            if (!InRange(cmd.p[0].u, cmd.p[1].u, list->numverts)) {
                if (FontRangeLogged())
                    SysLog("ERROR: %s out-of-bounds %s start:%d num:%d list:%d\n", list->name, "GRL2_TRIANGLES",
                           static_cast<int>(cmd.p[0].u), static_cast<int>(cmd.p[1].u),
                           static_cast<int>(list->numverts));
                break;
            }
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(cmd.p[0].u), static_cast<GLsizei>(cmd.p[1].u));
            break;
        case GRL2_FONT_CLIP_ON:
        case GRL2_FONT_CLIP_CHANGE:
            // Starting and changing a clip need the same steps; when the scissor is already on,
            // the cache turns the enable into no GL call.
            SetScissorBox(cmd.p[0], cmd.p[1]);
            GRL2_EnableScissor(1);
            break;
        case GRL2_FONT_CLIP_OFF:
            GRL2_EnableScissor(0);
            break;
        case GRL2_FONT_TRANSLATE:
            // The offset holds until the next translate command or the end of the list.
            t[0] = cmd.p[0].f;
            t[1] = cmd.p[1].f;
            UploadTransform(list->transformUniform, t);
            break;
        case GRL2_FONT_TEXTURE:
            // Applies to the rest of this list; the next font list rendered binds its own texture
            // at its start.
            GRL2_BindTexture(0, GL_TEXTURE_2D, cmd.p[0].u);
            break;
        default:
            break;
        }
    }
    glFlush();
    GRL2_CheckGLError(list->name);
    GRL2_EnableScissor(0);
    GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---- start, swap, end -----------------------------------------------------------

void GRL2_SetInitHook(void (*hook)()) { g_initHook = hook; }

// Brings up the display and everything the lists need. A missing display or a failed EGL
// initialisation ends the process; the later EGL failures are logged and the start goes on, so the
// return value of 1 does not prove that a context is current. g_contextReady records that.
int GRL2_Init() {
    SysLog("GRL2_Init start\n");
    GRL2_ResetGLState();
    g_contextReady = false;
    // Without a screen the display cannot work at all: end with a failure status,
    // never with the status of an orderly end.
    if (!PlatformEglGetDisplay()) {
        SysLog("GRL: no Display!\n");
        fprintf(stderr, "GRL: no Display!\n");
        PlatformEglClose();
        exit(EXIT_FAILURE);
    }
    if (!PlatformEglInitialize()) {
        SysLog("GRL: eglInitialize() failed.\n");
        fprintf(stderr, "GRL: eglInitialize() failed.\n");
        PlatformEglClose();
        exit(EXIT_FAILURE);
    }
    if (!PlatformEglChooseConfig()) {
        SysLog("GRL: eglChooseConfig() failed.\n");
    } else {
        int r, g, b, a, samples, depth;
        PlatformEglConfigInfo(&r, &g, &b, &a, &samples, &depth);
        // A configuration that differs is reported but still used.
        if (r != 5 || g != 6 || b != 5 || a != 0 || samples != 4 || depth < 16)  // an X server without RGB565
            SysLog("GRL2: screen configuration R%dG%dB%dA%d with %d samples, %d depth bits\n", r, g, b, a,
                   samples, depth);
    }
    if (!PlatformEglCreateSurface()) SysLog("GRL: eglCreateWindowSurface() failed.\n");
    if (!PlatformEglCreateContext()) SysLog("GRL: eglCreateContext() failed (GL).\n");
    if (PlatformEglMakeCurrent())
        g_contextReady = true;
    else
        SysLog("GRL: eglMakeCurrent() failed.\n");
    glEnable(GL_BLEND);
    PlatformEglSwapInterval(2);

    // The three list programs, and the GL state the lists rely on: the five
    // attribute arrays enabled for good, the whole screen as viewport.
    G_listColorProgram = GRL2_PROGRAM{GRL2_BuildProgram(kListColorVertex, kListColorFragment), -1, -1};
    G_listTextProgram = GRL2_PROGRAM{GRL2_BuildProgram(kListTextVertex, kListTextFragment), -1, -1};
    G_listImageProgram = GRL2_PROGRAM{GRL2_BuildProgram(kListTextVertex, kListTextFragment), -1, -1};
    for (GLuint a = GRL2_ATTR_POSITION; a <= GRL2_ATTR_FCOLOR; ++a) glEnableVertexAttribArray(a);
    glViewport(0, 0, kScreenWidth, kScreenHeight);
    glClear(GL_COLOR_BUFFER_BIT);
    // Runs with the programs built but their uniform locations still at -1, and before textures
    // and lists exist.
    if (g_initHook != nullptr) g_initHook();
    LookUpUniforms(&G_listColorProgram, false);
    LookUpUniforms(&G_listTextProgram, true);
    LookUpUniforms(&G_listImageProgram, true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Must come before the font lists are created, as they copy the texture names.
    GRL2_InitTextures();

    // The fourth argument asks for a buffer object. G_drawList, G_drawList2 and G_fontList have
    // one and must be pushed before rendering; the others are drawn from their arrays.
    GRL2_CreateDrawList(&G_drawList, g_drawListVerts, Count(g_drawListVerts), 1, "G_drawList");
    GRL2_CreateDrawList(&G_drawList2, g_drawList2Verts, Count(g_drawList2Verts), 1, "G_drawList2");
    GRL2_CreateDrawList(&G_drawList3, g_drawList3Verts, Count(g_drawList3Verts), 0, "G_drawList3");
    GRL2_CreateDrawList(&G_drawList4, g_drawList4Verts, Count(g_drawList4Verts), 0, "G_drawList4");
    GRL2_CreateDrawList(&G_drawListMap, g_drawListMapVerts, Count(g_drawListMapVerts), 0, "G_drawListMap");
    GRL2_CreateDrawList(&G_drawListMap2, g_drawListMap2Verts, Count(g_drawListMap2Verts), 0, "G_drawListMap2");
    GRL2_CreateDrawList(&G_drawListMap3, g_drawListMap3Verts, Count(g_drawListMap3Verts), 0, "G_drawListMap3");
    g_nextFontListNumber = 0;
    const uint32_t font = G_fontTex.glName;
    GRL2_CreateFontList(&G_fontList, g_fontListVerts, Count(g_fontListVerts), 1, "G_fontList", font,
                        G_listTextProgram);
    GRL2_CreateFontList(&G_fontList2, g_fontList2Verts, Count(g_fontList2Verts), 0, "G_fontList2", font,
                        G_listTextProgram);
    GRL2_CreateFontList(&G_fontList3, g_fontList3Verts, Count(g_fontList3Verts), 0, "G_fontList3", font,
                        G_listTextProgram);
    GRL2_CreateFontList(&G_fontList4, g_fontList4Verts, Count(g_fontList4Verts), 0, "G_fontList4", font,
                        G_listTextProgram);
    GRL2_CreateFontList(&G_fontListMap, g_fontListMapVerts, Count(g_fontListMapVerts), 0, "G_fontListMap", font,
                        G_listTextProgram);
    GRL2_CreateFontList(&G_fontListMap2, g_fontListMap2Verts, Count(g_fontListMap2Verts), 0, "G_fontListMap2",
                        font, G_listTextProgram);
    GRL2_CreateFontList(&G_fontListMap3, g_fontListMap3Verts, Count(g_fontListMap3Verts), 0, "G_fontListMap3",
                        font, G_listTextProgram);
    GRL2_CreateFontList(&G_fontListMapSymbols, g_fontListMapSymbolsVerts, Count(g_fontListMapSymbolsVerts), 0,
                        "G_fontListMapSymbols", G_symbolTex.glName, G_listImageProgram);
    GRL2_CreateFontList(&G_fontListMapTerrain, g_fontListMapTerrainVerts, Count(g_fontListMapTerrainVerts), 0,
                        "G_fontListMapTerrain", G_pictureTex.glName, G_listImageProgram);
    GRL2_CheckGLError("GRL2_Init");

    G_curFontList = &G_fontList;
    SysLog("GRL2_Init end\n");
    return 1;
}

void GRL2_SwapBuffers() { PlatformEglSwapBuffers(); }

void GRL2_Close() {
    g_contextReady = false;
    PlatformEglClose();
    // Names and settings remembered from the closed context mean nothing in a new one.
    GRL2_ResetGLState();
}

int GRL2_ReadFrame(uint8_t* rgba, size_t size) {
    const size_t row = static_cast<size_t>(kScreenWidth) * 4;
    // The caller owns the buffer, which must hold four bytes per pixel for the full screen; a
    // smaller one is refused before GL writes to it.
    if (!g_contextReady || rgba == nullptr || size < row * kScreenHeight) return 0;
    // A row of four-byte pixels is a multiple of 4 already, so GL adds no padding and rows lie
    // exactly one row length apart.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, kScreenWidth, kScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (GRL2_CheckGLError("GRL2_ReadFrame")) return 0;
    // GL gives the bottom row first; screen rows run top down.
    uint8_t tmp[kScreenWidth * 4];
    // Exchanges rows from the outside inwards using one spare row. With a height of 6 the pairs
    // are 0 and 5, 1 and 4, 2 and 3; with an odd height the middle row stays in place.
    for (int y = 0; y < kScreenHeight / 2; ++y) {
        uint8_t* a = rgba + static_cast<size_t>(y) * row;
        uint8_t* b = rgba + static_cast<size_t>(kScreenHeight - 1 - y) * row;
        memcpy(tmp, a, row);
        memcpy(a, b, row);
        memcpy(b, tmp, row);
    }
    return 1;
}
