// The VP-X menu of the set-up mode: the controller type, the list of the
// pages that edit its configuration (in two columns) and, while it is shown,
// the air and engine data the controller expects from the display.
#include <cstdint>
#include <cstdio>

#include "core/netlink.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "records/setup_mode.h"
#include "ui/calpage.h"
#include "attitude/syscfg.h"
#include "vpx_pages/config_page.h"
#include "vpx/vpx_link.h"
#include "vpx_pages/vpx_setup_pages.h"

int32_t G_vpxCfgPage = -1;

namespace {

using namespace vpxcfg;

constexpr int32_t kFirstItem = 1, kLastItem = 34;
constexpr uint32_t kEfisTicks = 8192;  // 0.25 s
constexpr int32_t kEfisPorts = 5;
constexpr float kColumnStep = 180.0f, kSecondColumnTop = 112.0f, kBottomGap = 32.0f;
constexpr float kListSize = 13.0f;

struct MENU_STATE {
    int32_t item;   // 1..34
    int32_t entry;  // 1: the next pass starts the link again
};
MENU_STATE g_menu = {kFirstItem, 1};

int32_t& Installed() { return G_modules[MOD_VPX].hwMode; }

// The page an item opens; -1 for item 1 (and any other number).
int32_t ItemPage(int32_t item) {
    if (item == 2) return kVpxDevSystem;
    if (item == 3) return kVpxDevWigwag;
    if (item >= 4 && item <= kLastItem) return item - 4;
    return -1;
}

bool PageShown(int32_t page) {
    return (page >= 0 && page <= kVpxPitchSlot) || page == kVpxDevSystem || page == kVpxDevWigwag || page == 256;
}

int32_t ShowPage(int32_t page, int32_t x, int32_t y) {
    if (page == 0) return VPX_FlapPage(x, y);
    if (page == kVpxRollSlot) return VPX_RollTrimPage(x, y);
    if (page == kVpxPitchSlot) return VPX_PitchTrimPage(x, y);
    if (page == kVpxDevSystem) return VPX_SystemPage(x, y);
    if (page == kVpxDevWigwag) return VPX_WigwagPage(x, y);
    if (page == 256) return VPX_SoftwareLoadPage(x, y);
    return VPX_PinPage(x, y, page);
}

// Five EFIS data messages every 0.25 s: the output timers of the five serial
// ports, all stamped together.
void SendEfisData() {
    if (Installed() == 0) return;
    const uint32_t now = GetNowTicks();
    for (int32_t p = 0; p < kEfisPorts; ++p) {
        if (TicksSince(now, G_Serial[p].outTick) <= kEfisTicks) continue;
        G_Serial[p].outTick = now;
        VPX_SendEfisData();
    }
}

void ItemText(int32_t item, char* out, size_t size) {
    const int32_t slot = item - 4;
    if (item == 2) snprintf(out, size, "2. SYSTEM");
    else if (item == 3) snprintf(out, size, "3. WIG-WAG");
    else if ((item >= 4 && item <= 7) || item >= 33)
        snprintf(out, size, "%d. %s ", static_cast<int>(item), G_vpxSlots[slot].prefix);
    else
        snprintf(out, size, "%d. %s - %.16s", static_cast<int>(item), G_vpxSlots[slot].prefix,
                 G_Vpx.dev[slot].enable != 0 ? G_Vpx.dev[slot].name : "UNUSED");
}

void DrawList(float x, float y, float bottom) {
    const bool first = g_menu.item == kFirstItem;
    // Item 1 in the size of the items below it (the list's size, which lets
    // "20. 5A-13 - " and an eleven-letter name fit a column).
    DrawText(kLabelColor, kListSize, DT_TEXT_LEFT, x, y, "1. VP-X ENABLE/TYPE");
    DrawText(kValueColor, kListSize, DT_TEXT_LEFT | (first ? DT_BOX : 0u), x + kColumnStep, y, "%s",
             VPX_TypeName(Installed()));
    if (first) DrawMark(x, y);
    if (Installed() != 1) return;
    float cx = x, cy = y + kRow;
    char text[64];
    for (int32_t item = 2; item <= kLastItem; ++item) {
        if (cy + kBottomGap > bottom) {
            cx = x + kColumnStep;
            cy = y + kSecondColumnTop;
        }
        ItemText(item, text, sizeof text);
        DrawText(kLabelColor, kListSize, DT_TEXT_LEFT, cx, cy, "%s", text);
        if (item == g_menu.item) DrawMark(cx, cy);
        cy += kRow;
    }
}

void MenuKey(int32_t event) {
    switch (ShortKey(event)) {
    case kCalKeyReturn:
        G_calPage = kCalPageMenu;
        g_menu.entry = 1;
        break;
    case kCalKeyNext:
        if (Installed() == 1) g_menu.item = g_menu.item >= kLastItem ? kFirstItem : g_menu.item + 1;
        break;
    case kCalKeyPrev:
        if (Installed() == 1) g_menu.item = g_menu.item <= kFirstItem ? kLastItem : g_menu.item - 1;
        break;
    case kCalKeySelect: {
        const int32_t page = ItemPage(g_menu.item);
        if (page < 0) break;
        if (g_menu.item >= 4) SysLog("DEBUG: selected %d, selectedPage %d\n", g_menu.item, page);
        G_vpxCfgPage = page;
        break;
    }
    case kCalKeySave:
        if (g_menu.item == kFirstItem) WriteSystemCfg();
        break;
    default: break;
    }
}

void MenuKnob(int32_t count) {
    if (count == 0 || g_menu.item != kFirstItem) return;
    if (Installed() != 0) Installed() = 0;
    else Installed() = G_Vpx.online != 0 ? G_Vpx.hwVersion : 1;
}

}  // namespace

void VPX_ConfigMenuPage(int32_t x, int32_t y, int32_t, int32_t bottom) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (g_menu.entry != 0) {
        VPX_Init();
        g_menu.entry = 0;
    }
    GRL2_SetColorIndex(&G_drawList, 0);
    GRL2_Rect(&G_drawList, fx - 10.0f, fy - 22.0f, 640.0f, static_cast<float>(bottom), GRL2_MODE_TRIFAN);
    DrawText(kGreen, 17.0f, DT_TEXT_LEFT, fx, fy - 20.0f, "VP-X Calibration");
    DrawText(kLabelColor, kListSize, DT_TEXT_LEFT, fx + 150.0f, fy - 18.0f, "STATUS: %s    (HW:%d, SW:%d.%d)",
             G_Vpx.online != 0 ? "ONLINE" : "OFFLINE", G_Vpx.hwVersion, G_Vpx.swMajor, G_Vpx.swMinor);
    SendEfisData();
    if (PageShown(G_vpxCfgPage)) {
        G_vpxCfgPage = ShowPage(G_vpxCfgPage, x, y);
        return;
    }
    // The other items exist only for a plain VP-X.
    if (Installed() != 1) g_menu.item = kFirstItem;
    const int32_t event = TakeKey();
    if (event != 0) MenuKey(event);
    MenuKnob(TakeKnob());
    if (Installed() != 1) g_menu.item = kFirstItem;
    // The labels belong to item 1 (its SAVE); another item leaves them as
    // they are, and the fourth key opens it all the same.
    if (g_menu.item == kFirstItem) PageSoftkeys("", "<-ADJ->");
    DrawList(fx, fy, static_cast<float>(bottom));
}

void ResetVpxCfgPagesState() {
    g_menu = {kFirstItem, 1};
    G_vpxCfgPage = -1;
    ResetDevicePages();
    ResetMotorPages();
}
