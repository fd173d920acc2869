// The set-up menu: two lists of items, the cursor line, NEXT/PREV with the
// wraps between the lists, SELECT through the item table; and the leaving page.
#include "setup/calmenu.h"

#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "panel/buttons.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

#include <GLES2/gl2.h>

CAL_MENU G_calMenu = {1, 50, 1};

void ResetCalMenuState() { G_calMenu = CAL_MENU{1, 50, 1}; }

namespace {

constexpr int kFirstListLast = 25;
constexpr int32_t kCursorTop = 50, kCursorFirstLast = 434, kCursorSecondLast = 210, kRowStep = 16;

void ClearScreenBlack() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

int32_t DrawItems(int first, int last) {
    ClearScreenBlack();
    for (int k = first; k <= last; ++k) {
        const float y = static_cast<float>(45 + kRowStep * (k - first));
        DrawText(CalMenuItemColour(k), 17.0f, DT_INERT_080 | DT_VCENTER | DT_LEFT, 10.0f, y, "%s", CalMenuItemText(k));
    }
    return 45 + kRowStep * (last - first + 1) - 1;
}

void MenuKey(int32_t key) {
    CAL_MENU& m = G_calMenu;
    switch (CalKey(key)) {
    case kCalKeyNext:
        if (m.item == kCalMenuItems) {
            m = CAL_MENU{1, kCursorTop, 1};
        } else if (m.item == kFirstListLast) {
            m = CAL_MENU{0, kCursorTop, kFirstListLast + 1};
        } else {
            m.cursorY += kRowStep;
            ++m.item;
        }
        break;
    case kCalKeyPrev:
        if (m.item == 1) {
            m = CAL_MENU{0, kCursorSecondLast, kCalMenuItems};
        } else if (m.item == kFirstListLast + 1) {
            m = CAL_MENU{1, kCursorFirstLast, kFirstListLast};
        } else {
            m.cursorY -= kRowStep;
            --m.item;
        }
        break;
    case kCalKeySelect:
        if (m.item >= 1 && m.item <= kCalMenuItems) G_calPage = CalMenuItems()[m.item - 1].page;
        CalPageArea(250.0f, 25.0f);
        break;
    default: break;
    }
}

}  // namespace

void DrawCalTitle() {
    DrawText(5, 17.0f, DT_INERT_080 | DT_VCENTER | DT_CENTER, 320.0f, 10.0f, "Instrument Calibration");
    DrawText(31, 17.0f, DT_INERT_080 | DT_VCENTER | DT_LEFT, 10.0f, 25.0f, "Config:");
}

int32_t DrawCalMenuList1() { return DrawItems(1, kFirstListLast); }
int32_t DrawCalMenuList2() { return DrawItems(kFirstListLast + 1, kCalMenuItems); }

void CalibrationMenuPage(int32_t keysEnabled) {
    G_pageId = kPageSetupSelect;
    UpdateSoftkeys();
    DrawCalTitle();
    if (G_calMenu.listShown == 1)
        DrawCalMenuList1();
    else
        DrawCalMenuList2();
    const float y = static_cast<float>(G_calMenu.cursorY);
    const float line[4] = {5.0f, y, 30.0f, y};
    GRL2_PenWidth(&G_drawList, 1.5f);
    GRL2_SetColorIndex(&G_drawList, 5);
    GRL2_AddPoints(&G_drawList, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
    if (keysEnabled == 0 || G_keyEvent == 0) return;
    MenuKey(G_keyEvent);
    G_keyEvent = 0;
}

void DrawLeavingPage(int32_t* passesLeft) {
    GRL2_SetCurFontList(&G_fontList3);
    GRL2_SetColorIndex(&G_drawList3, 0);
    GRL2_Rect(&G_drawList3, 0.0f, 0.0f, 640.0f, 480.0f, GRL2_MODE_TRIFAN);
    DrawText(14, 27.0f, DT_TEXT_CENTER, 320.0f, 180.0f, "Please Wait...");
    if (passesLeft != nullptr) --*passesLeft;
}

void DispatchCalPage(int32_t* passesLeft) {
    if (G_calPage == kCalPageLeaving) {
        DrawLeavingPage(passesLeft);
        return;
    }
    const CAL_PAGE_ROW* row = FindCalPage(G_calPage);
    if (row != nullptr) DrawCalPage(*row);
}
