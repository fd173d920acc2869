// Text drawing: the one printf-style call through which every page writes
// text, its outlined and edit-field variants, and small text-field helpers.
// Text is always white (the font atlas); the colour index colours only the box
// or the outline. Main loop only: the formatted text lives in one shared buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "grl2/lists.h"

// Flags of DrawText and DrawTextOutlined. Without DT_CENTER and DT_RIGHT x is
// the left end, without DT_VCENTER and DT_BOTTOM y is the top of the line.
constexpr uint32_t DT_LEFT = 0x001;     // x is the left end (the default; no effect)
constexpr uint32_t DT_CENTER = 0x002;   // x is the middle of the text
constexpr uint32_t DT_RIGHT = 0x004;    // x is its right end (when not centred)
constexpr uint32_t DT_TOP = 0x008;      // y is the top of the line (the default; no effect)
constexpr uint32_t DT_VCENTER = 0x010;  // y is the middle of the line (when not bottom)
constexpr uint32_t DT_BOTTOM = 0x020;   // y is the bottom of the line
constexpr uint32_t DT_INERT_080 = 0x080;  // carried by many callers; no effect
constexpr uint32_t DT_BOX = 0x100;      // a filled box in the colour behind the text (DrawText only)
constexpr uint32_t DT_INERT_200 = 0x200;  // carried by many callers; no effect
constexpr uint32_t DT_TALL = 0x400;     // line factor 1.5 instead of 1.2
// The words most pages pass: left-aligned (0x89), centred (0x8A) and
// right-aligned (0x8C) text with its top at y.
constexpr uint32_t DT_TEXT_LEFT = DT_INERT_080 | DT_TOP | DT_LEFT;
constexpr uint32_t DT_TEXT_CENTER = DT_INERT_080 | DT_TOP | DT_CENTER;
constexpr uint32_t DT_TEXT_RIGHT = DT_INERT_080 | DT_TOP | DT_RIGHT;

constexpr size_t kDrawTextBufSize = 128;  // a formatted text is cut to 127 characters

// Formats, measures and places the text by the flags and appends its glyphs to
// G_curFontList (size: the line height in pixels). With DT_BOX the box goes into
// G_drawList. Returns the x of the text's right end, rounded (halves away from 0).
int DrawText(int colorIndex, float size, uint32_t flags, float x, float y, const char* fmt, ...)
    __attribute__((format(printf, 6, 7)));
// The same, framed by an outline in the colour (none for colour 31 or a locked list).
int DrawTextOutlined(GRL2_DRAW_LIST* list, int colorIndex, float size, uint32_t flags, float x, float y,
                     const char* fmt, ...) __attribute__((format(printf, 7, 8)));
// An edit field, one centred character per cell of the width of "W", ending half a
// cell left of rightX; the cursor cell (when y equals cursorY) boxed in cursorColor.
// Returns the x of the first cell's left edge.
int DrawEditText(int colorIndex, int cursorColor, float size, const char* text, int maxLen, int rightX, int y,
                 int cursorPos, int cursorY);
// Characters that fit into width: ten pixels each, with a margin of ten.
int TextFitChars(float size, float width, const char* text);
// Clears trailing white space (space, \t, \n, \v, \f, \r) in a buffer of n bytes.
void TrimTrailingSpace(char* text, int n);
// Moves the text after its leading white space to the start of the n-byte
// buffer and fills the rest of it with zero bytes.
void TrimLeadingSpace(char* text, int n);
