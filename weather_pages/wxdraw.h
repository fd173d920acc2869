// The XM weather of the store on the moving map: what the wind-barb layer
// works out per point and what its last drawing did, for the tests and the
// benchmarks. The layers themselves are declared with the store (wxstate.h).
#pragma once
#include <cstdint>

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

// The map's airspace drawing, through which the XM TFR layer draws each
// outline: one airspace with at most `available` elements readable at
// `elements`, with its label. Set by the map at start; unset, the TFR layer
// draws no outline.
struct MAP_AIRSPACE;
struct MAP_AIRSPACE_POINT;
extern void (*G_wxAirspaceDrawer)(MAP_AIRSPACE* record, const MAP_AIRSPACE_POINT* elements, uint32_t available,
                                  const char* name);
