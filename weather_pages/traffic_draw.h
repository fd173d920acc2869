// The traffic of the weather store on the moving map and on chart pages
// (weather_pages/traffic_draw.cpp): the targets of the block to show, their
// symbols, relative-altitude texts and call signs. The blocks are
// weather/traffic.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "grl2/lists.h"
#include "weather/traffic.h"

// The georeference of a chart page: screen x = xOffset + xScale x longitude,
// y = yOffset + yScale x latitude (degrees), then turned by rotation degrees.
struct CHART_GEOREF {
    float xScale, yScale;
    float xOffset, yOffset;
    float rotation;
};
// The traffic layer of the moving map (G_drawListMap3, G_fontListMap3).
void Traffic_DrawPage();
// The traffic overlay of a chart page (G_drawList3, G_fontList3); clip: x0, y0,
// x1, y1; scrollY: the chart's vertical scroll offset in pixels.
void Traffic_DrawMap(const CHART_GEOREF* geo, const int16_t* clip, int32_t scrollY);
// One target at screen point (x, y); callsign may be null; rotation in tenths
// (the display's rotation, subtracted from the target's track).
void Traffic_DrawTarget(GRL2_DRAW_LIST* drawList, GRL2_FONT_LIST* fontList, const TRAFFIC_TARGET* target,
                        const char* callsign, int usable, float x, float y, int32_t rotation);
// The class symbol of a target's flags: 21 (0x20), 22 (0x10), 23 (0x80), else 24.
int Traffic_TargetSymbol(uint32_t flags);
// The relative-altitude text of a target: "---", "00", "+12", "-01".
void Traffic_RelAltText(int32_t relAlt, char* out, size_t size);
// Counts of the drawings' bad-count lines (map: logged the first five times,
// the rest counted; chart: the first four).
struct TRAFFIC_DRAW_STATS {
    uint32_t mapBadCount;
    uint32_t chartBadCount;
};
extern TRAFFIC_DRAW_STATS G_trafficDrawStats;
