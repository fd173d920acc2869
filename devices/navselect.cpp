// The pilot's answers to the source confirmations: the CDI and bearing
// sources and the map source, each told to the other displays. The primary
// display (unit 175) sends its whole selection, which the others apply; any
// other display sends the one change with its apply word set. (The YES of the
// autopilot modes is the autopilot's, and tells the displays the same way.)
#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "mapdata/source_select.h"
#include "records/autopilot.h"
#include "ui/messages.h"
#include "netevent/netevent.h"
#include "ui/toolkit_hooks.h"
#include "ui/screen.h"

namespace {

constexpr int32_t kNoSource = 4;
constexpr int32_t kInternalPlan = 3;  // record 3, INTFP

}  // namespace

void SendNavSelectionChange(int32_t code, int32_t a0, int32_t a1) {
    if (G_netAddr.ownUnit == kUnitPrimary)
        SendNavSelections();
    else
        SendEvent(code, a0, a1, 0, 0, 1);
}

void SendNavSelections() {
    SendEvent(NET_EV_NAV_SOURCES, G_Nav.crsSel, G_Nav.brgSel, 0, 0, 1);
    SendEvent(NET_EV_MAP_SOURCE, G_Nav.mapGps, G_Nav.mapSrc, 0, 0, 1);
    SendEvent(NET_EV_AP_MODES, G_NVRam.apLatMode, G_NVRam.apVertMode, 0, 0, 1);
}

void SetCdiBrgSource(const int32_t* args, int32_t count) {
    if (args != nullptr && count >= 2) {
        G_Nav.crsSel = NextCrsSource(args[0], 1);
        ApplyCrsSel();
        if (G_Nav.brgSel != kNoSource) {
            G_Nav.brgSel = NextBrgSource(args[1], 1);
            ApplyBrgSel();
        }
        if (G_pageId == kPageSixPack) InitScreenConfig();
    }
    // The control head is told the autopilot modes: its link, a layer above,
    // sends them at the start of the next pass.
    if (G_qxcuPort != -1) G_apRequests.headModesAsked = 1;
    SendNavSelectionChange(NET_EV_NAV_SOURCES, G_Nav.crsSel, G_Nav.brgSel);
    if (G_Nav.crsSel == kInternalPlan) {
        const int32_t words[2] = {G_Nav.mapGps, kInternalPlan};
        PromptChange(PROMPT_MAP_SOURCE, words, 2);
    }
}

void SetMapSourceAction(const int32_t* args, int32_t count) {
    if (args != nullptr && count >= 1) G_Nav.mapSrc = args[0];
    SendNavSelectionChange(NET_EV_MAP_SOURCE, G_Nav.mapGps, G_Nav.mapSrc);
}

void InstallDevicesHooks() {
    G_uiHooks.promptYes[PROMPT_CDI_SOURCE] = SetCdiBrgSource;
    G_uiHooks.promptYes[PROMPT_MAP_SOURCE] = SetMapSourceAction;
}
