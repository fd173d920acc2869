// Placeholders for the parts of the user interface that are not built yet.
#include <cstdio>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "instruments/autopilot.h"
#include "setup/setup.h"
#include "ui/alerts.h"
#include "ui/buttons.h"
#include "ui/grl2/grl2.h"
#include "ui/grl2/grl2_prims.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/router.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

// Alerts: none evaluated yet, so none sounds.
int32_t G_currentAlert = -1;
void InitAlerts() {}
void UpdateAlerts() {}
void SetAlertLabel() { FormatSoftkeyLabel(1, "ALERT %d", static_cast<int>(G_currentAlert)); }

// Page and knob configuration overlays: the bottom strip cleared, no rows drawn.
int32_t G_configCursor = 0;
int32_t G_knobConfigSel = 0;
void ClearBottomStrip() {
    GRL2_SetColorIndex(&G_drawList, kColorBlack);
    GRL2_Rect(&G_drawList, 0.0f, 340.0f, 640.0f, 460.0f, GRL2_MODE_TRIFAN);
}
void DrawPageConfigPage() {}
void DrawKnobConfigPage() {}

// Screen-event router: the start-up page's keys (I AGREE, the set-up request),
// a pending confirmation first, and PAGE on the top level; every event is
// consumed.
int32_t G_menuPath = 0;
void HandleScreenEvent() {
    if (G_keyEvent != 0 && HandleConfirmKey(G_keyEvent)) {
        G_keyEvent = 0;
        return;
    }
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
    } else if (G_pageId >= 1 && G_pageId <= 9 && G_menuPath == 0 && G_keyEvent == 1) {
        UpdateKnobMasks();
        GetNextScreen();
        InitScreenConfig();
        WriteNVRam(0);
    }
    if (G_keyEvent != 0) UpdateSoftkeys();
    G_keyEvent = 0;
    G_knobRight.detents = 0;
    G_knobLeft.detents = 0;
}
