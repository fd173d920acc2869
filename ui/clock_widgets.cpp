// The clock and timer widgets that the instrument and engine pages draw: the
// two clock boxes behind the field under edit, the clock text, and the timer
// with its direction arrow, flashing when a count-down has run out.
#include <cstdio>
#include <cstring>

#include "ui/clock_widgets.h"

#include "core/clock.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"

namespace {

// The direction arrows, 10 x 14 pixels, as a 9-point fan around the middle of
// the head's base.
constexpr float G_upArrowPts[18] = {5, 6, 5, 0, 10, 6, 7, 6, 7, 14, 3, 14, 3, 6, 0, 6, 5, 0};
constexpr float G_downArrowPts[18] = {5, 8, 5, 14, 0, 8, 3, 8, 3, 0, 7, 0, 7, 8, 10, 8, 5, 14};

constexpr uint32_t kWidgetFlags = DT_INERT_200 | DT_TOP | DT_LEFT;
int g_timerFlash = 0;

// A clock box: hidden group, colour 5, translate, filled rectangle.
void BuildBox(float width, int* jump, int* pos) {
    *jump = GRL2_Jump(&G_drawList2, 0);
    GRL2_SetColorIndex(&G_drawList2, 5);
    *pos = GRL2_Translate(&G_drawList2, 0, 0);
    GRL2_Rect(&G_drawList2, 0, 0, width, 12, GRL2_MODE_TRIFAN);
    GRL2_TRSOff(&G_drawList2);
    JumpEnd(&G_drawList2);
}

// show 1: the group is drawn (its jump skipped).
void ShowBox(int jump, bool show) {
    if (jump > 0) ChangeSkip(&G_drawList2, jump, show ? 0 : 1);
}

}  // namespace

void InitClockBoxes() {
    BuildBox(18, &G_clockBox1Jump, &G_clockBox1Pos);
    BuildBox(36, &G_clockBox2Jump, &G_clockBox2Pos);
}

void DrawClock(int x, int y) {
    GRL2_FONT_LIST* previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList3);
    if (G_clockMode > 5) {
        ShowBox(G_clockBox1Jump, false);
        ShowBox(G_clockBox2Jump, false);
        DrawText(31, 16, kWidgetFlags, static_cast<float>(x), static_cast<float>(y), "%s",
                 GetTimeString(G_clockTextFormat));
    } else {
        const bool yearBox = G_clockMode == 4;
        ShowBox(G_clockBox1Jump, !yearBox);
        ShowBox(G_clockBox2Jump, yearBox);
        // Each field starts where the previous one ended.
        int start[6];
        float fx = static_cast<float>(x), fy = static_cast<float>(y);
        start[0] = x;
        start[1] = DrawText(31, 16, kWidgetFlags, fx, fy, "%02d:", G_clockEditHour);
        start[2] = DrawText(31, 16, kWidgetFlags, static_cast<float>(start[1]), fy, "%02d:00 Z  ", G_clockEditMinute);
        start[3] = DrawText(31, 16, kWidgetFlags, static_cast<float>(start[2]), fy, "%02d/", G_dateTime.month);
        start[4] = DrawText(31, 16, kWidgetFlags, static_cast<float>(start[3]), fy, "%02d/", G_dateTime.day);
        start[5] = DrawText(31, 16, kWidgetFlags, static_cast<float>(start[4]), fy, "%d  ", G_dateTime.year);
        DrawText(31, 16, kWidgetFlags, static_cast<float>(start[5]), fy, "%+d", G_timeZone);
        const int pos = yearBox ? G_clockBox2Pos : G_clockBox1Pos;
        if (pos > 0) ChangeTranslate(&G_drawList2, pos, static_cast<float>(start[G_clockMode]), fy);
    }
    GRL2_SetCurFontList(previous);
}

void DrawTimer(int x, int y) {
    GRL2_FONT_LIST* previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList3);
    const int32_t secs = G_timerSecs;
    const int32_t mag = secs < 0 ? -secs : secs;
    char text[16];
    snprintf(text, sizeof text, "%c%02d:%02d", secs < 0 ? '-' : ' ', (mag / 60) % 100, mag % 60);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (secs < 0 || (secs == 0 && G_timerDir < 0)) {
        ++g_timerFlash;
        if (g_timerFlash >= 10 && g_timerFlash <= 19) {
            float width = GRL2_TextWidth(&G_font, text, static_cast<int>(strlen(text)), 24);
            GRL2_SetColorIndex(&G_drawList3, 5);
            GRL2_Rect(&G_drawList3, fx, fy, fx + 12 + width, fy + 22, GRL2_MODE_TRIFAN);
        }
        if (g_timerFlash > 19) g_timerFlash = 0;
    }
    const int endX = DrawText(31, 24, kWidgetFlags, fx, fy, "%s ", text);
    GRL2_SetColorIndex(&G_drawList3, 31);
    GRL2_AddPoints(&G_drawList3, G_timerDir > 0 ? G_upArrowPts : G_downArrowPts, 2, 9, static_cast<float>(endX + 2),
                   fy + 3, GRL2_MODE_TRIFAN);
    GRL2_SetCurFontList(previous);
}
