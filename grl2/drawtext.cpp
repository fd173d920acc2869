// Text drawing on the font lists.
#include "grl2/drawtext.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "grl2/palette.h"

namespace {

char g_textBuf[kDrawTextBufSize];  // shared by DrawText and DrawTextOutlined

// vsnprintf returns the length the whole text would have had, so the result is clamped to what the
// buffer really holds: a 200-character text gives 127. A formatting error leaves an empty string
// and length 0, so the callers go on with a text of no width.
int FormatText(const char* fmt, va_list ap) {
    int n = vsnprintf(g_textBuf, sizeof g_textBuf, fmt, ap);
    if (n < 0) {
        g_textBuf[0] = '\0';
        return 0;
    }
    return n < static_cast<int>(sizeof g_textBuf) ? n : static_cast<int>(sizeof g_textBuf) - 1;
}

// Nearest integer, halves away from zero.
int RoundAway(double v) { return static_cast<int>(v >= 0.0 ? v + 0.5 : v - 0.5); }

// Handed to GRL2_AddText with each text. It does not change the box of DrawText, while
// DrawTextOutlined tests DT_TALL itself for the lower edge of its frame.
float LineFactor(uint32_t flags) { return (flags & DT_TALL) ? 1.5f : 1.2f; }

// Steps 2 to 4: the width and the top-left corner by the flags.
float Place(uint32_t flags, float size, int len, float* x, float* y) {
    // Measures g_textBuf, so FormatText must have run just before. DT_CENTER wins over DT_RIGHT
    // and DT_BOTTOM over DT_VCENTER when both are set. With x = 100 and a width of 40, centring
    // moves x to 80 and right alignment moves it to 60.
    const float w = GRL2_TextWidth(&G_font, g_textBuf, len, size);
    if (flags & DT_CENTER)
        *x = static_cast<float>(*x - static_cast<double>(w) / 2.0);
    else if (flags & DT_RIGHT)
        *x = *x - w;
    if (flags & DT_BOTTOM)
        *y = *y - size;
    else if (flags & DT_VCENTER)
        *y = static_cast<float>(*y - static_cast<double>(size) / 2.0);
    return w;
}

// Plain comparisons instead of isspace: the locale plays no part, and a char with a negative value
// is simply not white.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

int DrawText(int colorIndex, float size, uint32_t flags, float x, float y, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int len = FormatText(fmt, ap);
    va_end(ap);
    // From here on x and y are the top-left corner, whatever the flags said; the box, the glyphs
    // and the returned right end all rely on that.
    const float w = Place(flags, size, len, &x, &y);
    if (flags & DT_BOX) {
        // The box always goes into the static page layer; the black at half
        // alpha laid over it halves its brightness.
        GRL2_SetColorIndex(&G_drawList, colorIndex);
        // The box stops two pixels short of the line height: y = 100 and size = 20 fill from 100
        // to 118.
        GRL2_Rect(&G_drawList, x, y, x + w, y + size - 2.0f, GRL2_MODE_TRIFAN);
        GRL2_SetColorIndex(&G_drawList, kColorHalfBlack);
        GRL2_Rect(&G_drawList, x, y, x + w, y + size - 2.0f, GRL2_MODE_TRIFAN);
    }
    GRL2_AddText(&G_font, G_curFontList, g_textBuf, x, y, size, LineFactor(flags));
    return RoundAway(static_cast<double>(x) + w);
}

int DrawTextOutlined(GRL2_DRAW_LIST* list, int colorIndex, float size, uint32_t flags, float x, float y,
                     const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int len = FormatText(fmt, ap);
    va_end(ap);
    const float w = Place(flags, size, len, &x, &y);
    // Only the frame depends on this test. The text is added in every case, and the returned right
    // end is the same with or without a frame.
    if (colorIndex != kColorWhite && list != nullptr && !list->locked) {
        GRL2_SetColorIndex(list, colorIndex);
        GRL2_PenWidth(list, 2.0f);
        // The frame stands two pixels outside the text on the left and right and one above it. For
        // size 20 its lower edge is at y + 19, or at y + 22 with DT_TALL.
        const float bottom = (flags & DT_TALL) ? y + size + 2.0f : y + size - 1.0f;
        GRL2_Rect(list, x - 2.0f, y - 1.0f, x + w + 2.0f, bottom, GRL2_MODE_LINE_LOOP);
    }
    GRL2_AddText(&G_font, G_curFontList, g_textBuf, x, y, size, LineFactor(flags));
    return RoundAway(static_cast<double>(x) + w);
}

int DrawEditText(int colorIndex, int cursorColor, float size, const char* text, int maxLen, int rightX, int y,
                 int cursorPos, int cursorY) {
    // The cell width is cut to whole pixels, so every cell centre falls on a whole x.
    const int cw = static_cast<int>(GRL2_TextWidth(&G_font, "W", 1, size));
    int n = 0;
    if (text != nullptr && maxLen > 0) n = static_cast<int>(strnlen(text, static_cast<size_t>(maxLen)));
    // x0 is the centre of the first cell, not its edge. With cw = 12, rightX = 300 and five
    // characters, x0 is 240, the last centre is 288, the last cell ends at 294 and the function
    // returns 234.
    const int x0 = rightX - cw * n;
    for (int i = 0; i < n; ++i) {
        const float cx = static_cast<float>(x0 + i * cw);
        // The box needs a character to sit on: an index outside 0 to n - 1 draws none. Characters
        // go through "%c" so that a percent sign in the field is not taken as a format.
        if (i == cursorPos && y == cursorY)
            DrawText(cursorColor, size, DT_BOX | DT_TOP | DT_CENTER, cx, static_cast<float>(y), "%c", text[i]);
        else
            DrawText(colorIndex, size, DT_TEXT_CENTER, cx, static_cast<float>(y), "%c", text[i]);
    }
    return x0 - cw / 2;
}

int TextFitChars(float /*size*/, float width, const char* text) {
    if (text == nullptr) return 0;
    const int n = static_cast<int>(strnlen(text, 100));
    // Written as a negated comparison so that a NaN width also gives 0.
    if (n == 0 || !(width > 10.0f)) return 0;
    // The largest whole number strictly below width / 10: a width of 100 gives 9, 101 gives 10.
    const double k = std::ceil(static_cast<double>(width) / 10.0) - 1.0;
    // Compared as a double before the cast, because a very large width would not fit into an int.
    return k < n ? static_cast<int>(k) : n;
}

void TrimTrailingSpace(char* text, int n) {
    if (text == nullptr || n <= 0) return;
    const int m = static_cast<int>(strnlen(text, static_cast<size_t>(n)));
    // Works backwards and stops at the first character that is not white, so inner spaces stay. A
    // text of white space alone becomes empty.
    for (int i = m - 1; i >= 0 && IsWhite(text[i]); --i) text[i] = '\0';
}

void TrimLeadingSpace(char* text, int n) {
    if (text == nullptr || n < 1 || text[0] == '\0') return;
    const size_t size = static_cast<size_t>(n);
    // A buffer filled to the end without a terminator gives up its last byte for one; the strlen
    // below needs it to stop inside the buffer.
    if (strnlen(text, size) >= size) text[size - 1] = '\0';
    size_t skip = 0;
    while (skip < size && IsWhite(text[skip])) ++skip;
    const size_t rest = strlen(text + skip);
    // Source and target can overlap, hence memmove. With n = 8, two spaces and "AB" give skip = 2
    // and rest = 2; "AB" moves to the front and six zero bytes follow.
    memmove(text, text + skip, rest);
    memset(text + rest, 0, size - rest);
}
