// Screen layout: the page ids, the four screen regions (EFIS, MAP, CHECK, ENG)
// above the softkey bar, the layout builder that rebuilds the static display
// lists of a page and calls each active region's builder, and the PAGE
// rotation. Main loop only.
#pragma once
#include <cstdint>

#include "grl2/lists.h"

struct SCREEN_REGION {
    const GRL2_RECT* rect;  // row of G_screenRects, or none
    int32_t x0, y0, x1, y1;
    int32_t cx, cy;          // x0 + (x1 - x0) / 2, y0 + (y1 - y0) / 2
    int32_t width, height;   // x1 - x0 + 1, y1 - y0 + 1
    int32_t variant;  // 0 full-size, 1 compact layout
    int32_t active;   // 1 while the region is shown
    int32_t redraw;   // MAP region only: 1 full redraw, 2 the panels over the map
};

extern SCREEN_REGION G_efisRegion;
extern SCREEN_REGION G_mapRegion;
extern SCREEN_REGION G_checkRegion;
extern SCREEN_REGION G_engRegion;

constexpr int32_t kRegionFull = 0, kRegionCompact = 1;

// The screen rectangles the layouts use (rows 1, 2, 5 and 10 are unused).
constexpr int kScreenRectRows = 12;
extern const GRL2_RECT G_screenRects[kScreenRectRows];

// Current page: 1-8 flight pages (9 laid out like 3, never offered), 10-16 the
// CHECK screens, 17 magnetometer alignment, 20 laid out like 12, 30-33 PAGE
// CONFIG and 34-37 KNOB CONFIG overlays, 40 the start-up screen; the set-up
// mode uses 51-55 and 61.
extern int32_t G_pageId;
constexpr int32_t kPageEms = 1, kPageEfis = 2, kPageEfisEms = 3, kPageSixPack = 4, kPageEfisMap = 5,
                  kPageEfisMapEms = 6, kPageMapEngine = 7, kPageMap = 8, kPageLastFlight = 9;
constexpr int32_t kPageEfisEmsUnoffered = 9;  // laid out like 3 with its own instrument places
// The CHECK screens by the layout of the flight page they open over (the
// router's table): EFIS and ENG beside the CHECK region (10), the CHECK region
// alone (11), with ENG (12), with EFIS (13), over the six-pack page (14), with
// the map (15), with the map and ENG (16).
constexpr int32_t kPageCheckFirst = 10, kPageCheckLast = 16;
constexpr int32_t kPageCheckEfisEms = 10, kPageCheckFull = 11, kPageCheckEms = 12, kPageCheckEfis = 13,
                  kPageCheckSixPack = 14, kPageCheckMap = 15, kPageCheckMapEms = 16;
constexpr int32_t kPageMagAlign = 17;
constexpr int32_t kPageUnselected = 20;
// The PAGE CONFIG and KNOB CONFIG overlays, each over the layout of the EFIS
// pages, the engine page, the six-pack page or the map pages.
constexpr int32_t kPagePageConfigFirst = 30, kPagePageConfigLast = 33;
constexpr int32_t kPagePageConfigEfis = 30, kPagePageConfigEms = 31, kPagePageConfigSixPack = 32,
                  kPagePageConfigMap = 33;
constexpr int32_t kPageKnobConfigFirst = 34, kPageKnobConfigLast = 37;
constexpr int32_t kPageKnobConfigEfis = 34, kPageKnobConfigEms = 35, kPageKnobConfigSixPack = 36,
                  kPageKnobConfigMap = 37;
constexpr int32_t kPageStartup = 40;
// The set-up mode's softkey sets: 51 RETURN NEXT PREV SELECT, 52 with COPY and
// SAVE, 53 with SELECT and SAVE, 54 with ZERO and SAVE, 55 RETURN and SAVE, 61
// RETURN alone.
constexpr int32_t kPageSetupSelect = 51, kPageSetupCopySave = 52, kPageSetupSelectSave = 53, kPageSetupZeroSave = 54,
                  kPageSetupSave = 55, kPageSetupReturn = 61;
constexpr int32_t kPageListedOnly = 19;  // in the frame's page lists; no layout builds it
constexpr bool CheckScreenPage(int32_t page) { return page >= kPageCheckFirst && page <= kPageCheckLast; }
// The pages laid out around a map of the full height: the map pages 7 and 8,
// their CHECK screens and their configuration overlays (the map's own tapes
// and the instruments' map insets go with this layout).
constexpr bool MapLayoutPage(int32_t page) {
    return page == kPageMapEngine || page == kPageMap || page == kPageCheckMap || page == kPageCheckMapEms ||
           page == kPagePageConfigMap || page == kPageKnobConfigMap;
}
// The pages whose softkeys follow the menu tree: the flight pages, the
// alignment page, page 20 and the configuration overlays.
constexpr bool MenuTreePage(int32_t page) {
    return (page >= kPageEms && page <= kPageLastFlight) || page == kPageMagAlign || page == kPageUnselected ||
           (page >= kPagePageConfigFirst && page <= kPageKnobConfigLast);
}

// The page to return to from the start-up screen, the CHECK screens, the
// configuration overlays and the alignment page.
extern int32_t G_savedPageId;
// The start-up page, no page to return to, the four regions cleared (tests).
void ResetScreenState();

// A region builder: builds the static part of its region for the current page.
using REGION_BUILDER_FN = void (*)();
struct REGION_BUILDER {
    const char* logName;    // "EFIS ", "MAP ", "CHECK ", "ENG ", "AGREE "
    SCREEN_REGION* region;  // whose geometry is computed before the call
    REGION_BUILDER_FN build;
};
// The five builder slots in their calling order: EFIS, MAP, CHECK, ENG (each
// while its region is active) and the start-up screen (on page 40).
constexpr int kRegionBuilders = 5;
constexpr int kRegionSlotEfis = 0, kRegionSlotMap = 1, kRegionSlotCheck = 2, kRegionSlotEng = 3,
              kRegionSlotStartup = 4;
extern REGION_BUILDER G_regionBuilders[kRegionBuilders];

// Rebuilds the layout and the static display lists for G_pageId (page 7
// without the engine strip becomes 8). After it the static lists take no
// appends, only changes by handle, until the next call.
void InitScreenConfig();
// The PAGE rotation: the next page after G_pageId enabled in screenEnable and
// available with the installed modules; sets G_pageId, G_savedPageId and
// screenConfig (the caller rebuilds and saves).
void GetNextScreen();
// The page GetNextScreen would choose from page, before CheckScreenAvail.
int32_t ProbeNextScreen(int32_t page);

// The frame of a region in white (the builders of regions whose subsystem
// draws nothing yet).
void DrawRegionFrame(const SCREEN_REGION* region);

// Paints the bottom strip black into G_drawList (PAGE and KNOB CONFIG overlays
// over the engine and map pages).
void ClearBottomStrip();

// G_availScreens from the hardware modes of the modules.
void CalcAvailScreens();
// pageId when it can be shown, else the first available of 3, 2, 4, 7, 1, else 11.
int32_t CheckScreenAvail(int32_t pageId);
