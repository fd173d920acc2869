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

// Where a page puts a region: a row of G_screenRects, the layout variant and
// whether the region is shown; row -1 clears the region.
struct REGION_PLACE {
    int8_t row;
    int8_t variant;
    int8_t active;
};
constexpr REGION_PLACE kOff{-1, 0, 0};
constexpr REGION_PLACE Full(int8_t row) { return {row, kRegionFull, 1}; }
constexpr REGION_PLACE Compact(int8_t row) { return {row, kRegionCompact, 1}; }

// What a layout does besides placing the regions.
enum : uint8_t {
    kLayoutMapRedraw = 1,     // the full map redraw (MapRedraw)
    kLayoutRegionRedraw = 2,  // the map region's request only
    kLayoutBecomesMap = 4,    // the page shown is the map page
    kLayoutMapMenu = 8,       // from the top menu level, the map's own menu
    kLayoutClearStrip = 16,   // the bottom strip painted black (ClearBottomStrip)
};
// When a row of the table holds: always, or by the engine module and the
// pilot's choice of the engine strip on the map page.
enum class LayoutWhen : uint8_t { Always, EngineStrip, NoEngineStrip, Engine, NoEngine };

struct PAGE_LAYOUT {
    int32_t page;
    LayoutWhen when;
    REGION_PLACE efis, map, check, eng;
    uint8_t also;
};

// The layout of each page: the first row of the page that holds.
constexpr PAGE_LAYOUT kPageLayouts[] = {
    {kPageEms, LayoutWhen::Always, kOff, kOff, kOff, Full(0), 0},
    {kPageEfis, LayoutWhen::Always, Full(3), kOff, kOff, kOff, 0},
    {kPageEfisEms, LayoutWhen::Always, Full(3), kOff, kOff, Compact(4), 0},
    {kPageSixPack, LayoutWhen::Always, Full(3), kOff, kOff, Compact(4), 0},
    {kPageEfisEmsUnoffered, LayoutWhen::Always, Full(3), kOff, kOff, Compact(4), 0},
    {kPageEfisMap, LayoutWhen::Always, Compact(6), Compact(11), kOff, kOff, kLayoutMapRedraw},
    {kPageEfisMapEms, LayoutWhen::Always, Compact(6), Compact(11), kOff, Compact(7), kLayoutMapRedraw},
    {kPageMapEngine, LayoutWhen::EngineStrip, kOff, Full(0), kOff, Compact(4), kLayoutRegionRedraw},
    {kPageMapEngine, LayoutWhen::NoEngineStrip, kOff, Full(0), kOff, kOff, kLayoutBecomesMap | kLayoutMapRedraw},
    {kPageMap, LayoutWhen::Always, kOff, Full(0), kOff, kOff, kLayoutMapRedraw | kLayoutMapMenu},
    {kPageCheckEfisEms, LayoutWhen::Always, Compact(6), kOff, Compact(8), Compact(7), 0},
    {kPageCheckFull, LayoutWhen::Always, kOff, kOff, Full(0), kOff, 0},
    {kPageCheckEms, LayoutWhen::Always, kOff, kOff, Full(3), Compact(4), 0},
    {kPageUnselected, LayoutWhen::Always, kOff, kOff, Full(3), Compact(4), 0},
    {kPageCheckEfis, LayoutWhen::Always, Compact(6), kOff, Compact(11), kOff, 0},
    {kPageCheckSixPack, LayoutWhen::Engine, Compact(6), kOff, Compact(8), Compact(7), 0},
    {kPageCheckSixPack, LayoutWhen::NoEngine, Compact(6), kOff, Compact(11), kOff, 0},
    {kPageCheckMap, LayoutWhen::Always, kOff, Compact(9), Compact(11), kOff, kLayoutMapRedraw},
    {kPageCheckMapEms, LayoutWhen::Always, kOff, Compact(9), Compact(8), Compact(7), kLayoutMapRedraw},
    // The alignment page and the overlays over the EFIS and six-pack pages:
    // the engine strip's place kept, the strip not shown.
    {kPageMagAlign, LayoutWhen::Always, Full(3), kOff, kOff, {4, kRegionCompact, 0}, 0},
    {kPagePageConfigEfis, LayoutWhen::Always, Full(3), kOff, kOff, {4, kRegionCompact, 0}, 0},
    {kPagePageConfigSixPack, LayoutWhen::Always, Full(3), kOff, kOff, {4, kRegionCompact, 0}, 0},
    {kPageKnobConfigEfis, LayoutWhen::Always, Full(3), kOff, kOff, {4, kRegionCompact, 0}, 0},
    {kPageKnobConfigSixPack, LayoutWhen::Always, Full(3), kOff, kOff, {4, kRegionCompact, 0}, 0},
    {kPagePageConfigEms, LayoutWhen::Always, kOff, kOff, kOff, Compact(3), kLayoutClearStrip},
    {kPageKnobConfigEms, LayoutWhen::Always, kOff, kOff, kOff, Compact(3), kLayoutClearStrip},
    {kPagePageConfigMap, LayoutWhen::Always, kOff, Full(3), kOff, kOff, kLayoutMapRedraw | kLayoutClearStrip},
    {kPageKnobConfigMap, LayoutWhen::Always, kOff, Full(3), kOff, kOff, kLayoutMapRedraw | kLayoutClearStrip},
};

bool Holds(LayoutWhen when) {
    const bool strip = EngineInstalled() && G_mapEngine != 0;
    switch (when) {
    case LayoutWhen::EngineStrip: return strip;
    case LayoutWhen::NoEngineStrip: return !strip;
    case LayoutWhen::Engine: return EngineInstalled();
    case LayoutWhen::NoEngine: return !EngineInstalled();
    default: return true;
    }
}

void Apply(SCREEN_REGION* r, const REGION_PLACE& place) {
    Clear(r);
    if (place.row >= 0) Place(r, place.row, place.variant, place.active);
}

// The regions of a page. Returns false for a page id without a layout (the
// regions stay as they are).
bool SetLayout(int32_t page) {
    if (page == kPageStartup) {
        // The start-up screen draws over everything: the regions keep their
        // places and are not shown.
        for (SCREEN_REGION* r : {&G_efisRegion, &G_mapRegion, &G_checkRegion, &G_engRegion}) r->active = 0;
        return true;
    }
    for (const PAGE_LAYOUT& l : kPageLayouts) {
        if (l.page != page || !Holds(l.when)) continue;
        Apply(&G_efisRegion, l.efis);
        Apply(&G_mapRegion, l.map);
        Apply(&G_checkRegion, l.check);
        Apply(&G_engRegion, l.eng);
        if (l.also & kLayoutBecomesMap) G_pageId = kPageMap;
        if (l.also & kLayoutMapRedraw) MapRedraw();
        if (l.also & kLayoutRegionRedraw) G_mapRegion.redraw = 1;
        if ((l.also & kLayoutMapMenu) && G_menuPath == kMenuTop) G_menuPath = kMenuMap;
        if (l.also & kLayoutClearStrip) ClearBottomStrip();
        return true;
    }
    return false;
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
    for (int32_t p : {kPageEfisEms, kPageEfis, kPageSixPack, kPageMapEngine, kPageEms})
        if ((G_availScreens >> p) & 1u) return p;
    return kPageCheckFull;
}

void CalcAvailScreens() {
    const bool eng = G_modules[MOD_ENG].hwMode != OFFLINE;
    const bool ahrs = G_modules[MOD_AHRS].hwMode != OFFLINE;
    const bool air = G_modules[MOD_AIR].hwMode != OFFLINE;
    const auto bit = [](int32_t page) { return 1u << page; };
    uint32_t mask = bit(kPageMapEngine) | bit(kPageMap);  // the map pages are always available
    if (eng) mask |= bit(kPageEms);
    if (ahrs) mask |= bit(kPageEfis) | bit(kPageEfisMap);
    if (air) mask |= bit(kPageSixPack);
    if (eng && ahrs) mask |= bit(kPageEfisEms) | bit(kPageEfisMapEms);
    G_availScreens = mask;
}
