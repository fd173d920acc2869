// The FIS-B graphics of the weather store on the moving map
// (weather_pages/fisb_graphics_draw.cpp). The records are weather/fisb_graphics.h.
#pragma once

#include "weather/fisb_graphics.h"

// Every stored record into the map's second draw list and the current font
// list: polygons, circular prisms, nothing for other options.
void FISB_DrawGraphics();
// Filled discs for the ground stations of the ADS-B link heard within 20
// minutes of the weather clock.
void FISB_DrawGroundStations();
