// The GRL2 back end: EGL and OpenGL ES 2.0 set-up, the three list programs,
// the GL state cache, list set-up, clearing, pushing and rendering, buffer
// swaps and the readback of the current frame. Main loop thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "grl2/lists.h"

// Attribute slots bound by name in every program of the display.
enum : uint32_t {
    GRL2_ATTR_POSITION = 0,  // vPosition
    GRL2_ATTR_NORMAL = 1,    // vNormal
    GRL2_ATTR_COLOR = 2,     // vColor
    GRL2_ATTR_TEXCOORD = 3,  // vTexCoord
    GRL2_ATTR_FCOLOR = 4,    // fColor
};

// One list program and the uniform locations the lists use (-1: none).
struct GRL2_PROGRAM {
    uint32_t program;  // 0 when it could not be built
    int32_t transRotLoc;  // vTransRot
    int32_t samplerLoc;   // sTexture
};
// Flat colour (draw lists); textured (text font lists); the same textured
// sources again (symbol and picture lists).
extern GRL2_PROGRAM G_listColorProgram, G_listTextProgram, G_listImageProgram;

// Compiles and links a program with the five attribute slots above. Returns
// the GL program, or 0 (logged).
uint32_t GRL2_BuildProgram(const char* vertexSource, const char* fragmentSource);

// The GL state cache.
struct GRL2_GL_STATE {
    int32_t scissor;    // -1 undetermined, 0 off, 1 on
    int32_t depthTest;  // -1 undetermined, 0 off, 1 on
    uint32_t lineWidthForced;
    float lineWidth;
    uint32_t textureForced;
    uint32_t textureUnit, textureTarget, textureName;
    uint32_t arrayBufferForced;
    uint32_t arrayBuffer;
    uint32_t elementBufferForced;
    uint32_t elementBuffer;
};
extern GRL2_GL_STATE G_glState;

// Opens EGL, builds the programs, the textures and the sixteen lists. Returns 1.
// Without a display, or when EGL cannot be initialised, logs and ends the
// program with status 1.
int GRL2_Init();
// A call GRL2_Init makes once its list programs are built, before the uniforms
// are looked up and the textures made (the program's top sets it).
void GRL2_SetInitHook(void (*hook)());
// Releases the context, the surface and the display.
void GRL2_Close();
void GRL2_SwapBuffers();

void GRL2_CreateDrawList(GRL2_DRAW_LIST* list, GRL2_VERTEX* verts, uint32_t maxverts, int withBuffer,
                         const char* name);
void GRL2_CreateFontList(GRL2_FONT_LIST* list, GRL2_TEXVERTEX* verts, uint32_t maxverts, int withBuffer,
                         const char* name, uint32_t texture, const GRL2_PROGRAM& program);
void GRL2_ClearDrawList(GRL2_DRAW_LIST* list);
void GRL2_ClearFontList(GRL2_FONT_LIST* list);
// Uploads the vertices of a list that has a buffer object and locks it.
void GRL2_PushDrawList(GRL2_DRAW_LIST* list);
void GRL2_PushFontList(GRL2_FONT_LIST* list);
void GRL2_RenderDrawList(GRL2_DRAW_LIST* list);
void GRL2_RenderFontList(GRL2_FONT_LIST* list);

// Logs a pending GL error with the label. Returns 1 when there was one.
int GRL2_CheckGLError(const char* label);

// The cache: GL is called only when the state changes. Texture units are
// numbered from 0.
void GRL2_EnableScissor(int on);
void GRL2_EnableDepthTest(int on);
void GRL2_LineWidth(float width);
void GRL2_BindTexture(uint32_t unit, uint32_t target, uint32_t texture);
void GRL2_BindBuffer(uint32_t target, uint32_t buffer);
// Forgets the cached state (a new context).
void GRL2_ResetGLState();

// The frame drawn so far (read before the swap that shows it): 640x480 RGBA
// bytes, top row first. Returns 1/0.
int GRL2_ReadFrame(uint8_t* rgba, size_t size);
// Writes the frame drawn so far as an 8-bit RGB PNG file at path (a path of this
// machine: board paths go through PlatformPath first). Returns 1/0.
int GRL2_SaveFramePng(const char* path);
