// The XM weather of the store on the moving map (weather_pages/wx_draw.cpp):
// its layers, the NEXRAD painter of the map's background picture, what the
// wind-barb layer works out per point and what its last drawing did.
#pragma once
#include <cstdint>

#include "weather/wxstate.h"

// Layers of the moving map drawn in each full redraw: lightning, winds aloft
// and the legend of the weather shown. WX_DrawTfrs, the XM TFR layer, is the
// map's (map/maplayers.h): it draws the outlines below with its airspace
// drawing.
void WX_DrawLightning();
void WX_DrawWinds();
void WX_DrawLegend();
// The XM NEXRAD cells into the map's background picture (FISB_PaintNexrad,
// weather/wxstate.h, paints the FIS-B ones).
void WX_PaintNexrad(uint8_t* image);

// The glyph of one wind speed (knots), taken to the nearest 5 knots: pennants
// of 50, barbs of 10 and half barbs of 5 knots. `drawn` is 0 for a speed that
// shows nothing: one that rounds to 0 (under 2.5 knots), one without a barb or
// half barb, or a speed outside the range.
struct WX_BARB_PARTS {
    int32_t pennants, barbs, halves;
    int32_t drawn;
};
WX_BARB_PARTS WX_BarbParts(float knots);

// The last wind-barb layer: grid points looked at and barbs drawn.
struct WX_WINDS_DRAWN {
    int32_t pointsVisited;
    int32_t barbs;
};
extern WX_WINDS_DRAWN G_wxWindsDrawn;

// Most barbs one winds layer draws.
constexpr int32_t kWxMaxBarbs = 175;
// The NEXRAD colour of a cell value (1..7), or none.
const uint8_t* WX_NexradColour(uint8_t value);

// The XM TFR outlines to draw now, one at a time, which the map's TFR layer
// draws with its airspace drawing (WX_DrawTfrs, map/maplayers.h). The walk
// gives each record whose box meets the map's view box once when it has no
// time window, else once for each window that has not ended five minutes ago
// and begins within a day; before it gives an outline it sets the record's
// not-active flag for a window that begins more than five minutes ahead and
// clears it otherwise. Nothing while the TFR block is not valid.
struct WX_TFR_OUTLINE {
    MAP_AIRSPACE* record;                // the TFR in the map's airspace format
    const MAP_AIRSPACE_POINT* elements;  // its first element, or none
    uint32_t available;                  // elements readable at `elements`
    const char* label;                   // the TFR's type above zoom 6, else none
};
struct WX_TFR_WALK {
    uint32_t records, points;  // the block's counts, held to its room
    uint32_t now;              // G_Wx.Time seconds when the walk started
    uint32_t next;             // the next record
    uint32_t first;            // its first element in the block's point list
    bool inRecord;             // the record before `next` has outlines left
    uint32_t window, windows;  // its next time window and its count
    WX_TFR_OUTLINE outline;    // its outline, label aside
    bool labelled;
    char label[sizeof(WX_TFR_RECORD::type)];
};
WX_TFR_WALK WX_StartTfrWalk();
// The next outline into `outline`; false when the walk is over.
bool WX_NextTfrOutline(WX_TFR_WALK* walk, WX_TFR_OUTLINE* outline);
