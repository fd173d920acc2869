// Placeholders for the parts of the user interface that are not built yet.
#include <initializer_list>

#include "core/netlink.h"
#include "core/splash.h"
#include "core/syslog.h"
#include "instruments/autopilot.h"
#include "setup/setup.h"
#include "ui/alerts.h"
#include "ui/buttons.h"
#include "ui/grl2/grl2.h"
#include "ui/router.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

// Knobs: the records exist so that the I/O processor link can count detents.
KNOB G_knobRight = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
KNOB G_knobLeft = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
int32_t G_knobSelectMode = 0;

// Softkey bar: the refresh request only.
int32_t G_softkeyRefresh = 0;

// Screen layout: the start-up screen with no region active.
SCREEN_REGION G_efisRegion = {};
SCREEN_REGION G_mapRegion = {};
SCREEN_REGION G_checkRegion = {};
SCREEN_REGION G_engRegion = {};
int32_t G_pageId = 40;

// Messages: nothing is shown yet.
MSG_ENTRY* ShowMessage(int32_t, int32_t, int32_t, uint32_t, const char*, ...) { return nullptr; }
int32_t RequestSoftkeyUpdate(int32_t value) {
    G_softkeyRefresh = 1;
    return value;
}

// Screen layout: the static lists of the start-up page; the flight pages have
// no regions yet.
int32_t G_savedPageId = 1;
void InitScreenConfig() {
    SysLog("PAGE: InitScreenConfig(%d)... ", G_pageId);
    for (GRL2_DRAW_LIST* l : {&G_drawList, &G_drawList2, &G_drawList3, &G_drawList4, &G_drawListMap,
                              &G_drawListMap2, &G_drawListMap3})
        GRL2_ClearDrawList(l);
    for (GRL2_FONT_LIST* l : {&G_fontList, &G_fontList2, &G_fontList3, &G_fontList4, &G_fontListMap,
                              &G_fontListMap2, &G_fontListMap3, &G_fontListMapSymbols})
        GRL2_ClearFontList(l);
    GRL2_SetCurFontList(&G_fontListMap);
    GRL2_SetCurFontList(&G_fontList);
    if (G_pageId == 40) {
        G_efisRegion.active = G_mapRegion.active = G_checkRegion.active = G_engRegion.active = 0;
        SysLog("%s", "AGREE ");
        GRL2_TRSOff(&G_drawList);
        GRL2_PenWidth(&G_drawList, 1.0f);
        GRL2_SetColorIndex(&G_drawList, 61);
        DrawLiabilityScreen();
    }
    UpdateSoftkeys();
    GRL2_PushDrawList(&G_drawList);
    GRL2_PushFontList(&G_fontList);
    GRL2_PushDrawList(&G_drawList2);
    SysLog("Done\n");
}
void DrawPageConfigPage() {}
void DrawKnobConfigPage() {}

// Softkey bar: no labels drawn yet.
void UpdateSoftkeys() { G_softkeyRefresh = 0; }
void DrawSoftkeyBar() {}

// Knobs: no functions yet.
void InitKnobs() {}
void UpdateKnobMasks() {}

// Alerts: none evaluated yet.
void InitAlerts() {}
void UpdateAlerts() {}

// Screen-event router: only the start-up page's keys (I AGREE, the set-up
// request); every event is consumed.
int32_t G_menuPath = 0;
void HandleScreenEvent() {
    if (G_pageId == 40) {
        switch (G_keyEvent) {
            case 3:
            case 6:
            case 7:
                G_pageId = G_savedPageId;
                G_keyEvent = 0;
                InitScreenConfig();
                G_Autopilot.present = G_modules[MOD_AHRS].hwMode != OFFLINE ? 1 : 0;
                break;
            case 30:
                G_enterCal = 1;
                SysLog("INFO: Going to Calibration\n");
                break;
            default:
                break;
        }
    }
    G_keyEvent = 0;
    G_knobRight.detents = 0;
    G_knobLeft.detents = 0;
}
