// Screen layout: the current page and the four screen regions.
#pragma once
#include <cstdint>

struct GRL2_RECT;

struct SCREEN_REGION {
    const GRL2_RECT* rect;  // row of the screen rectangle table, or none
    int32_t x0, y0, x1, y1;
    int32_t cx, cy;
    int32_t width, height;
    int32_t variant;  // 0 full-size, 1 compact layout
    int32_t active;   // 1 while the region is shown
    int32_t redraw;   // MAP region only
};

extern SCREEN_REGION G_efisRegion;
extern SCREEN_REGION G_mapRegion;
extern SCREEN_REGION G_checkRegion;
extern SCREEN_REGION G_engRegion;

// Current page (1-16 flight pages, 30-37 overlays, 40 the start-up screen).
extern int32_t G_pageId;

// The page to return to from the start-up screen, the CHECK screens and the
// configuration overlays.
extern int32_t G_savedPageId;
// Rebuilds the layout and the static display lists for G_pageId.
void InitScreenConfig();
// Per-frame drawing of the PAGE CONFIG (30-33) and KNOB CONFIG (34-37) overlays.
void DrawPageConfigPage();
void DrawKnobConfigPage();
