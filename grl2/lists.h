// GRL2 display lists: the records, their commands and vertices, the sixteen
// named lists, the appends of one state command each and the edits by handle.
//
// Callers give positions in screen pixels (640x480, origin top left, y down);
// the lists hold normalised device coordinates. Every append returns a handle,
// the index of its command, or 0 when it was refused; a handle stays valid until
// its list is cleared. A list that has no room left refuses the one append that
// does not fit and keeps everything it holds.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- commands -----------------------------------------------------------

// Draw-list command kinds.
enum : int16_t {
    GRL2_LINES = 1,
    GRL2_LINE_LOOP = 2,   // stored as GRL2_LINES
    GRL2_LINE_STRIP = 3,  // stored as GRL2_LINES
    GRL2_TRIANGLES = 4,
    GRL2_TRISTRIP = 5,
    GRL2_TRIFAN = 6,
    GRL2_CMD_COLOR = 7,
    GRL2_CMD_PENWIDTH = 8,
    GRL2_CMD_CLIP_ON = 9,
    GRL2_CMD_CLIP_OFF = 10,
    GRL2_CMD_TRANSLATE = 12,
    GRL2_CMD_TRS_OFF = 14,
    GRL2_CMD_TRANSROT = 15,
    GRL2_CMD_JUMP = 16,
    GRL2_CMD_NOOP = 17,
    GRL2_CMD_ENDCOLOR = 18,
};

// Font-list command kinds.
enum : uint32_t {
    GRL2_FONT_TRIANGLES = 1,
    GRL2_FONT_CLIP_ON = 2,
    GRL2_FONT_CLIP_OFF = 3,
    GRL2_FONT_TRANSLATE = 4,
    GRL2_FONT_TEXTURE = 6,
    GRL2_FONT_CLIP_CHANGE = 7,
};

// Command flags.
constexpr uint16_t GRL2_SKIP = 0x100;   // the renderer passes the command over
constexpr uint16_t GRL2_VERTS = 0x200;  // the command owns vertices

constexpr uint32_t kGrl2MaxCmds = 6000;
// Room kept free behind every append: commands and vertices.
constexpr uint32_t kGrl2Margin = 5;

// One 32-bit parameter word: an integer or a float by command kind.
union GRL2_WORD {
    uint32_t u;
    int32_t i;
    float f;
};
static_assert(sizeof(GRL2_WORD) == 4);

struct GRL2_DRAW_CMD {
    int16_t type;
    uint16_t flags;
    GRL2_WORD p[9];  // p0 .. p8; p4 to p8 carry nothing
};
static_assert(sizeof(GRL2_DRAW_CMD) == 40);

struct GRL2_FONT_CMD {
    uint32_t type;
    uint32_t flags;
    GRL2_WORD p[4];
};
static_assert(sizeof(GRL2_FONT_CMD) == 24);

// ---- vertices and rectangles --------------------------------------------

// Draw-list vertex, as the flat-colour program reads it (stride 24).
struct GRL2_VERTEX {
    float x, y;        // normalised device units
    float r, g, b, a;  // 0.0 .. 1.0
};
static_assert(sizeof(GRL2_VERTEX) == 24);

// Font-list vertex, as the textured program reads it (stride 16).
struct GRL2_TEXVERTEX {
    float x, y;  // normalised device units
    float u, v;  // v = 1.0 at the top row of the texture
};
static_assert(sizeof(GRL2_TEXVERTEX) == 16);

// A screen rectangle in pixels: top left, bottom right.
struct GRL2_RECT {
    int16_t x0, y0, x1, y1;
};
static_assert(sizeof(GRL2_RECT) == 8);

// Pixel to normalised device coordinates: the offset is added in single
// precision, the scaling done in double precision.
inline float GRL2_NdcX(float x, float dx = 0.0f) {
    float px = x + dx;
    return static_cast<float>((static_cast<double>(px) - 319.5) * 0.003125);
}
inline float GRL2_NdcY(float y, float dy = 0.0f) {
    float py = y + dy;
    return static_cast<float>((static_cast<double>(py) - 240.5) * -0.004166666666666667);
}
// A translation of pixels; positive y moves down the screen.
inline float GRL2_NdcDX(float x) { return static_cast<float>(static_cast<double>(x) * 0.003125); }
inline float GRL2_NdcDY(float y) { return static_cast<float>(static_cast<double>(y) * -0.004166666666666667); }

// ---- lists --------------------------------------------------------------

constexpr size_t kGrl2NameLen = 16;

struct GRL2_DRAW_LIST {
    uint32_t numcmds;
    uint32_t vbo;  // GL buffer object, 0 when drawn from client memory
    GRL2_DRAW_CMD cmds[kGrl2MaxCmds];
    uint32_t locked;  // pushed to its buffer object: every append is refused
    uint32_t maxverts;
    uint32_t numverts;
    uint32_t openJump;   // index of the command last appended by GRL2_Jump
    float color[4];      // colour of vertices appended without one of their own
    GRL2_VERTEX* vertaddr;  // static storage owned by the program
    char name[kGrl2NameLen + 1];
    uint32_t most;  // largest numverts since set-up
};

struct GRL2_FONT_LIST {
    uint32_t vbo;
    uint32_t program;
    uint32_t texture;  // bound when rendering of the list starts
    int32_t samplerUniform;
    int32_t transformUniform;
    uint32_t numcmds;
    uint32_t numverts;
    uint32_t maxverts;
    uint32_t locked;
    GRL2_FONT_CMD cmds[kGrl2MaxCmds];
    GRL2_TEXVERTEX* vertaddr;
    uint32_t dirty;  // an append to the unlocked list was attempted since the last push
    uint32_t listNumber;
    char name[kGrl2NameLen + 1];
    uint32_t most;
};

extern GRL2_DRAW_LIST G_drawList, G_drawList2, G_drawList3, G_drawList4;
extern GRL2_DRAW_LIST G_drawListMap, G_drawListMap2, G_drawListMap3;
extern GRL2_FONT_LIST G_fontList, G_fontList2, G_fontList3, G_fontList4;
extern GRL2_FONT_LIST G_fontListMap, G_fontListMap2, G_fontListMap3;
extern GRL2_FONT_LIST G_fontListMapSymbols, G_fontListMapTerrain;
// The list that receives text.
extern GRL2_FONT_LIST* G_curFontList;

// Log counts of the whole run (a message is let through while its count allows).
struct GRL2_LOG_COUNTS {
    uint32_t drawAppend;  // refused draw-list appends (first four logged)
    uint32_t fontAppend;  // refused font-list appends (first four logged)
    uint32_t drawRange;   // renderer: draw commands out of range (first five)
    uint32_t fontRange;   // renderer: font commands out of range and dirty lists (first five)
    // Edits by handle, first five each.
    uint32_t changeColorIndex, changePenWidth, changeClipRect, changeTranslate, changeRotate;
    uint32_t changeTransRot, changeSkip, changeDrawNumPoints, changeTranslateText, changeSkipText;
    uint32_t jumpEnd;
};
extern GRL2_LOG_COUNTS G_grl2LogCounts;

// ---- appends (draw lists) -----------------------------------------------

// The common step of every draw-list append: checks room and lock, then opens
// the command at numcmds. Returns 1/0. callerName goes into the refusal lines.
int GRL2_AddCommand(GRL2_DRAW_LIST* list, int kind, uint16_t flags, uint32_t n, const char* callerName);
// Books the n vertices written at vertaddr[numverts] onwards for the last command.
void GRL2_CommitVertices(GRL2_DRAW_LIST* list, uint32_t n);

// Colour of later vertices from palette entry 0..255 (anything else is refused).
int GRL2_SetColorIndex(GRL2_DRAW_LIST* list, int index);
int GRL2_EndColorIndex(GRL2_DRAW_LIST* list);
int GRL2_PenWidth(GRL2_DRAW_LIST* list, float width);
// Clip on with the rectangle; clip off when rect is null.
int GRL2_SetClipRect(GRL2_DRAW_LIST* list, const GRL2_RECT* rect);
int GRL2_Translate(GRL2_DRAW_LIST* list, float x, float y);
int GRL2_TRSOff(GRL2_DRAW_LIST* list);
// Rotation about the screen centre (radians, counter-clockwise), then translation.
int GRL2_TransRot(GRL2_DRAW_LIST* list, float x, float y, float angle);
int GRL2_NOOP(GRL2_DRAW_LIST* list);
// Lowest palette index equal to the list's colour, 61 when none is.
int GRL2_GetColorIndex(const GRL2_DRAW_LIST* list);
// Width of the list's last pen-width command, 0.0 without one.
float GRL2_GetPenWidth(const GRL2_DRAW_LIST* list);

// Jump groups: GRL2_Jump(list, GRL2_SKIP) starts a group that is drawn, (list, 0)
// one that is hidden; JumpEnd closes it.
int GRL2_Jump(GRL2_DRAW_LIST* list, uint16_t flags);
void JumpEnd(GRL2_DRAW_LIST* list);

// ---- appends (font lists) -----------------------------------------------

int GRL2_AddFontCommand(GRL2_FONT_LIST* list, uint32_t kind, uint32_t n, const char* callerName);
int GRL2_ClipText(GRL2_FONT_LIST* list, const GRL2_RECT* rect);
int GRL2_TranslateFont(GRL2_FONT_LIST* list, float x, float y);
int GRL2_ChangeTextureText(GRL2_FONT_LIST* list, uint32_t texture);
// Scissor box given as GL takes it (y from the bottom of the screen).
int GRL2_ChangeClipRect(GRL2_FONT_LIST* list, float x, float y, float width, float height);
void GRL2_SetCurFontList(GRL2_FONT_LIST* list);

// ---- edits by handle (allowed on pushed lists) --------------------------

int ChangeColorIndex(GRL2_DRAW_LIST* list, int handle, int index);
int ChangePenWidth(GRL2_DRAW_LIST* list, int handle, float width);
int ChangeClipRect(GRL2_DRAW_LIST* list, int handle, const GRL2_RECT& rect);
int ChangeTranslate(GRL2_DRAW_LIST* list, int handle, float x, float y);
int ChangeRotate(GRL2_DRAW_LIST* list, int handle, float angle);
int ChangeTransRot(GRL2_DRAW_LIST* list, int handle, float x, float y, float angle);
// show non-zero: the command is drawn (a jump: its group hidden); 0: skipped.
int ChangeSkip(GRL2_DRAW_LIST* list, int handle, int show);
int ChangeDrawNumPoints(GRL2_DRAW_LIST* list, int handle, uint32_t count);
int ChangeTranslateText(GRL2_FONT_LIST* list, int handle, float x, float y);
int ChangeSkipText(GRL2_FONT_LIST* list, int handle, int show);

// ---- helpers shared with the renderer and the primitives ------------------

// The scissor box of a rectangle, packed as the clip commands hold it.
void GRL2_RectToScissor(const GRL2_RECT& rect, GRL2_WORD* p0, GRL2_WORD* p1);
inline uint32_t GRL2_PackShorts(int16_t lo, int16_t hi) {
    return static_cast<uint32_t>(static_cast<uint16_t>(lo)) | (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16);
}
inline int16_t GRL2_LowShort(uint32_t w) { return static_cast<int16_t>(w & 0xFFFF); }
inline int16_t GRL2_HighShort(uint32_t w) { return static_cast<int16_t>(w >> 16); }
