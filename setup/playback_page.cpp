/*
 * Records a frame as a jump group in G_drawList2, while a separate call hands keys to the
 * flight-plan page and draws the title when that page takes them. Both place themselves from the
 * same screen rectangle, so title and line stay aligned.
 */
#include "setup/playback_page.h"
#include "setup/check_pages.h"

#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "map/map_page.h"
#include "setup/setup.h"
#include "ui/screen.h"

namespace {
constexpr int kLeftArea = 6;  // row of G_screenRects: (0, 0)-(384, 340)
}  // namespace

void DrawPlaybackFrame() {
    const GRL2_RECT& r = G_screenRects[kLeftArea];
    G_checkHandles[kPlaybackGroup] = GRL2_Jump(&G_drawList2, GRL2_SKIP);
    GRL2_SetColorIndex(&G_drawList2, 0);
    GRL2_Rect(&G_drawList2, r.x0, r.y0, r.x1, r.y1, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(&G_drawList2, 8);
    const float line[] = {static_cast<float>(r.x0), static_cast<float>(r.y0 + 29), static_cast<float>(r.x1),
                          static_cast<float>(r.y0 + 29)};
    GRL2_AddPoints(&G_drawList2, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
    // Closes the group opened by GRL2_Jump; whatever is added later lies outside it.
    JumpEnd(&G_drawList2);
}

bool DrawPlaybackMenu(int32_t keyEvent) {
    GRL2_FONT_LIST* previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList2);
    const bool taken = FltPlanPageKey(keyEvent);
    if (taken) {
        const GRL2_RECT& r = G_screenRects[kLeftArea];
        DrawText(31, 27, 138, (r.x0 + r.x1) / 2.0f, r.y0 + 5.0f, "PLAYBACK MENU");
    }
    GRL2_SetCurFontList(previous);
    return taken;
}
