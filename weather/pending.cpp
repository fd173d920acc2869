// Placeholders for the weather and traffic code until it is built.
#include "core/pending_calls.h"
#include "weather/wxhandlers.h"
#include "weather/wxstate.h"
#include "devices/serial.h"


// FIS-B NEXRAD: the resolution flags only.
#include "weather/fisb.h"
int32_t G_fisbNexradScale[2] = {};

// Product handlers not built yet: the product is read and left undecoded.
void WX_TfrHandler(const uint8_t*, const uint8_t*, int32_t) {}
void FISB_NexradHandler(const uint8_t*, const uint8_t*, int32_t) {}
void FISB_MetarHandler(const uint8_t*, const uint8_t*, int32_t) {}
void FISB_TafHandler(const uint8_t*, const uint8_t*, int32_t) {}
void FISB_GraphicsHandler(const uint8_t*, const uint8_t*, int32_t) {}
void FISB_GndStnHandler(const uint8_t*, const uint8_t*, int32_t) {}

// Weather and traffic layers of the map and the NEXRAD painters of its
// background: not built yet, nothing drawn or painted.
void WX_DrawTfrs() {}
void FISB_DrawGraphics() {}
int FISB_PaintNexrad() { return 1; }
