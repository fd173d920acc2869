// Placeholders for the weather and traffic code until it is built.
#include "core/pending_calls.h"
#include "weather/wxhandlers.h"
#include "weather/wxstate.h"
#include "devices/serial.h"


// Weather and traffic layers of the map and the NEXRAD painters of its
// background: not built yet, nothing drawn or painted.
void WX_DrawLightning() {}
void WX_DrawWinds() {}
void WX_DrawLegend() {}
void WX_PaintNexrad(uint8_t*) {}

