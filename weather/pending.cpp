// Placeholders for the weather and traffic code until it is built.
#include "core/pending_calls.h"
#include "weather/wxhandlers.h"
#include "weather/wxstate.h"
#include "devices/serial.h"


// Product handlers not built yet: the product is read and left undecoded.
void WX_TfrHandler(const uint8_t*, const uint8_t*, int32_t) {}

// Weather and traffic layers of the map and the NEXRAD painters of its
// background: not built yet, nothing drawn or painted.
void WX_DrawLightning() {}
void WX_DrawWinds() {}
void WX_DrawTfrs() {}
void WX_DrawLegend() {}
void WX_PaintNexrad(uint8_t*) {}

