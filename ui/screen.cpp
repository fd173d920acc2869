// Screen layout and page sequence.
#include "ui/screen.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "records/map_view_record.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "records/menu.h"
#include "ui/toolkit_hooks.h"
#include "ui/softkeys.h"

SCREEN_REGION G_efisRegion = {};
SCREEN_REGION G_mapRegion = {};
SCREEN_REGION G_checkRegion = {};
SCREEN_REGION G_engRegion = {};
int32_t G_pageId = kPageStartup;
int32_t G_savedPageId = 0;

void ResetScreenState() {
    for (SCREEN_REGION* r : {&G_efisRegion, &G_mapRegion, &G_checkRegion, &G_engRegion}) *r = {};
    G_pageId = kPageStartup;
    G_savedPageId = 0;
}

const GRL2_RECT G_screenRects[kScreenRectRows] = {
    {0, 0, 640, 460},    // 0 full screen
    {0, 0, 0, 0},        // 1
    {0, 0, 0, 0},        // 2
    {0, 0, 640, 340},    // 3 top
    {0, 340, 640, 460},  // 4 bottom strip
    {0, 0, 0, 0},        // 5
    {0, 0, 384, 340},    // 6 left top
    {0, 340, 640, 460},  // 7 bottom strip (as row 4)
    {384, 0, 640, 340},  // 8 right top
    {0, 0, 384, 460},    // 9 left tall
    {0, 0, 0, 0},        // 10
    {384, 0, 640, 460},  // 11 right tall
};

// The builders are the pages', installed at start from the hook list (app/hook_list.h).
REGION_BUILDER G_regionBuilders[kRegionBuilders] = {
    {"EFIS ", &G_efisRegion, nullptr},
    {"MAP ", &G_mapRegion, nullptr},
    {"CHECK ", &G_checkRegion, nullptr},
    {"ENG ", &G_engRegion, nullptr},
    {"AGREE ", &G_engRegion, nullptr},  // the start-up screen, set by the program's top
};

namespace {

bool EngineInstalled() { return G_modules[MOD_ENG].hwMode != OFFLINE; }

void Clear(SCREEN_REGION* r) { std::memset(r, 0, sizeof *r); }

void Place(SCREEN_REGION* r, int row, int32_t variant, int32_t active = 1) {
    r->rect = &G_screenRects[row];
    r->variant = variant;
    r->active = active;
}

// The full map redraw: the region's request and both layout words of the map view.
void MapRedraw() {
    G_mapRegion.redraw = 1;
    G_mapView.layoutChanged[0] = 1;
    G_mapView.layoutChanged[1] = 1;
}

void ComputeGeometry(SCREEN_REGION* r) {
    if (r->rect == nullptr) return;
    r->x0 = r->rect->x0;
    r->y0 = r->rect->y0;
    r->x1 = r->rect->x1;
    r->y1 = r->rect->y1;
    r->cx = r->x0 + (r->x1 - r->x0) / 2;
    r->cy = r->y0 + (r->y1 - r->y0) / 2;
    r->width = r->x1 - r->x0 + 1;
    r->height = r->y1 - r->y0 + 1;
}

// The regions of a page. Returns false for a page id without a layout (the
// regions stay as they are).
bool SetLayout(int32_t page) {
    SCREEN_REGION* efis = &G_efisRegion;
    SCREEN_REGION* map = &G_mapRegion;
    SCREEN_REGION* check = &G_checkRegion;
    SCREEN_REGION* eng = &G_engRegion;
    auto clearAll = [&] {
        Clear(efis);
        Clear(map);
        Clear(check);
        Clear(eng);
    };
    switch (page) {
    case 1:
        clearAll();
        Place(eng, 0, kRegionFull);
        return true;
    case 2:
        clearAll();
        Place(efis, 3, kRegionFull);
        return true;
    case 3:
    case 4:
    case 9:
        clearAll();
        Place(efis, 3, kRegionFull);
        Place(eng, 4, kRegionCompact);
        return true;
    case 5:
        clearAll();
        Place(efis, 6, kRegionCompact);
        Place(map, 11, kRegionCompact);
        MapRedraw();
        return true;
    case 6:
        clearAll();
        Place(efis, 6, kRegionCompact);
        Place(map, 11, kRegionCompact);
        Place(eng, 7, kRegionCompact);
        MapRedraw();
        return true;
    case 7:
        clearAll();
        Place(map, 0, kRegionFull);
        if (EngineInstalled() && G_mapEngine != 0) {
            Place(eng, 4, kRegionCompact);
            G_mapRegion.redraw = 1;
        } else {
            G_pageId = kPageMap;
            MapRedraw();
        }
        return true;
    case 8:
        clearAll();
        Place(map, 0, kRegionFull);
        MapRedraw();
        if (G_menuPath == kMenuTop) G_menuPath = kMenuMap;
        return true;
    case 10:
        clearAll();
        Place(efis, 6, kRegionCompact);
        Place(check, 8, kRegionCompact);
        Place(eng, 7, kRegionCompact);
        return true;
    case 11:
        clearAll();
        Place(check, 0, kRegionFull);
        return true;
    case 12:
    case 20:
        clearAll();
        Place(check, 3, kRegionFull);
        Place(eng, 4, kRegionCompact);
        return true;
    case 13:
        clearAll();
        Place(efis, 6, kRegionCompact);
        Place(check, 11, kRegionCompact);
        return true;
    case 14:
        clearAll();
        Place(efis, 6, kRegionCompact);
        if (EngineInstalled()) {
            Place(check, 8, kRegionCompact);
            Place(eng, 7, kRegionCompact);
        } else {
            Place(check, 11, kRegionCompact);
        }
        return true;
    case 15:
        clearAll();
        Place(map, 9, kRegionCompact);
        Place(check, 11, kRegionCompact);
        MapRedraw();
        return true;
    case 16:
        clearAll();
        Place(map, 9, kRegionCompact);
        Place(check, 8, kRegionCompact);
        Place(eng, 7, kRegionCompact);
        MapRedraw();
        return true;
    case 17:
    case 30:
    case 32:
    case 34:
    case 36:
        clearAll();
        Place(efis, 3, kRegionFull);
        Place(eng, 4, kRegionCompact, 0);
        return true;
    case 31:
    case 35:
        clearAll();
        Place(eng, 3, kRegionCompact);
        ClearBottomStrip();
        return true;
    case 33:
    case 37:
        clearAll();
        Place(map, 3, kRegionFull);
        MapRedraw();
        ClearBottomStrip();
        return true;
    case kPageStartup:
        efis->active = map->active = check->active = eng->active = 0;
        return true;
    default:
        return false;
    }
}

}  // namespace

void InitScreenConfig() {
    char line[160];
    int len = snprintf(line, sizeof line, "PAGE: InitScreenConfig(%d)... ", G_pageId);
    auto addToLine = [&](const char* text) {
        if (len >= 0 && static_cast<size_t>(len) < sizeof line)
            len += snprintf(line + len, sizeof line - static_cast<size_t>(len), "%s", text);
    };

    GRL2_ClearDrawList(&G_drawList);
    GRL2_ClearFontList(&G_fontList);
    GRL2_ClearDrawList(&G_drawList2);
    GRL2_ClearFontList(&G_fontList2);
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_ClearDrawList(&G_drawList4);
    GRL2_ClearFontList(&G_fontList4);
    GRL2_ClearDrawList(&G_drawListMap);
    GRL2_ClearDrawList(&G_drawListMap2);
    GRL2_ClearDrawList(&G_drawListMap3);
    GRL2_ClearFontList(&G_fontListMap);
    GRL2_ClearFontList(&G_fontListMap2);
    GRL2_ClearFontList(&G_fontListMap3);
    GRL2_ClearFontList(&G_fontListMapSymbols);
    GRL2_SetCurFontList(&G_fontListMap);
    GRL2_SetCurFontList(&G_fontList);

    SetLayout(G_pageId);

    for (int slot = 0; slot < kRegionBuilders; ++slot) {
        const REGION_BUILDER& b = G_regionBuilders[slot];
        ComputeGeometry(b.region);
        const bool run = slot == kRegionSlotStartup ? G_pageId == kPageStartup : b.region->active != 0;
        if (!run) continue;
        addToLine(b.logName);
        for (GRL2_DRAW_LIST* d : {&G_drawList, &G_drawList2}) {
            GRL2_TRSOff(d);
            GRL2_PenWidth(d, 1.0f);
            GRL2_SetColorIndex(d, kColorNoMatch);
        }
        if (b.build != nullptr) b.build();
    }
    ComputeGeometry(&G_engRegion);

    UpdateSoftkeys();
    DrawSoftkeySeparator();
    if (G_pageId == kPageEfisMap && EngineInstalled() && G_uiHooks.placeTrimFlap) G_uiHooks.placeTrimFlap();
    GRL2_PushDrawList(&G_drawList);
    GRL2_PushFontList(&G_fontList);
    GRL2_PushDrawList(&G_drawList2);
    addToLine("Done\n");
    SysLog("%s", line);
}

int32_t ProbeNextScreen(int32_t page) {
    const uint32_t enabled = G_NVRam.screenEnable;
    for (int n = 0; n < 10; ++n) {
        page = (page + 1) % 10;
        if (page >= 0 && (enabled >> page) & (G_availScreens >> page) & 1u) break;
    }
    return page;
}

void GetNextScreen() {
    if (G_pageId == kPageStartup) G_pageId = G_savedPageId;
    const uint32_t mask = G_NVRam.screenEnable;
    if (mask == SCFG_NO_SCREEN || mask > kScreenEnableAll) {
        SysLog("PAGE: GetNextScreen() Bad Screen Enable Mask:0x%03X\n", static_cast<unsigned>(mask));
        G_NVRam.screenEnable = kScreenEnableAll;
        WriteNVRam(1);
    }
    G_savedPageId = G_pageId;
    G_pageId = CheckScreenAvail(ProbeNextScreen(G_pageId));
    G_NVRam.screenConfig = G_pageId;
}

void ClearBottomStrip() {
    const GRL2_RECT& strip = G_screenRects[4];
    GRL2_SetColorIndex(&G_drawList, kColorBlack);
    GRL2_Rect(&G_drawList, static_cast<float>(strip.x0), static_cast<float>(strip.y0), static_cast<float>(strip.x1),
              static_cast<float>(strip.y1), GRL2_MODE_TRIFAN);
}

void DrawRegionFrame(const SCREEN_REGION* r) {
    if (r == nullptr || r->rect == nullptr) return;
    GRL2_SetColorIndex(&G_drawList, kColorWhite);
    GRL2_Rect(&G_drawList, static_cast<float>(r->x0) + 1.0f, static_cast<float>(r->y0) + 1.0f,
              static_cast<float>(r->x1) - 1.0f, static_cast<float>(r->y1) - 1.0f, GRL2_MODE_LINE_LOOP);
}

int32_t CheckScreenAvail(int32_t pageId) {
    if (pageId >= 0 && pageId < 32 && (G_availScreens >> pageId) & 1u) return pageId;
    for (int32_t p : {3, 2, 4, 7, 1})
        if ((G_availScreens >> p) & 1u) return p;
    return 11;
}

void CalcAvailScreens() {
    const bool eng = G_modules[MOD_ENG].hwMode != OFFLINE;
    const bool ahrs = G_modules[MOD_AHRS].hwMode != OFFLINE;
    const bool air = G_modules[MOD_AIR].hwMode != OFFLINE;
    uint32_t mask = 0x180;  // pages 7 and 8 are always available
    if (eng) mask |= 1u << 1;
    if (ahrs) mask |= (1u << 2) | (1u << 5);
    if (air) mask |= 1u << 4;
    if (eng && ahrs) mask |= (1u << 3) | (1u << 6);
    G_availScreens = mask;
}
