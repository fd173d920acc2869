// The drawing rules shared by the set-up pages and the text-entry stepping.
#include "ui/calpage.h"

#include <cstring>

#include "core/numeric.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"

namespace {

constexpr char kEditAlphabet[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+";
constexpr int32_t kEditChars = sizeof kEditAlphabet - 1;
static_assert(kEditChars == 66);

}  // namespace

void CalPageArea(float x0, float y0) {
    GRL2_SetColorIndex(&G_drawList, 0);
    GRL2_Rect(&G_drawList, x0, y0, 640.0f, 459.0f, GRL2_MODE_TRIFAN);
}

void CalPageTitle(const char* title, float y) { DrawText(5, 17.0f, DT_TEXT_LEFT, 260.0f, y, "%s", title); }

void CalItem(float y, const char* label, float valueX, const char* value, bool boxed) {
    DrawText(31, 16.0f, DT_TEXT_LEFT, 260.0f, y, "%s", label);
    if (value != nullptr)
        DrawText(14, 16.0f, DT_TEXT_RIGHT | (boxed ? DT_BOX : 0u), valueX, y, "%s", value);
}

void CalCursor(float y) { DrawText(14, 16.0f, DT_TEXT_LEFT, 250.0f, y, "*"); }

char NextEditChar(char c, int32_t steps) {
    int32_t at = 0;  // the terminator: the place after "+", which wraps to the blank's
    if (c != '\0') {
        const char* hit = strchr(kEditAlphabet, c);
        if (hit == nullptr) return ' ';
        at = static_cast<int32_t>(hit - kEditAlphabet);
    }
    return kEditAlphabet[WrapIndex(at, kEditChars, steps % kEditChars)];
}
