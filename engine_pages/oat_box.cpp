// The OAT readout of the flight, map and engine pages.
#include "engine_pages/oat_box.h"

#include <cmath>
#include <cstdint>

#include "core/nvram.h"
#include "grl2/drawtext.h"
#include "records/engine_values.h"
#include "ui/screen.h"

void DrawOatBox() {
    const SCREEN_REGION* r = &G_efisRegion;
    if (G_pageId == kPageMapEngine || G_pageId == kPageMap || G_pageId == kPagePageConfigMap ||
        G_pageId == kPageKnobConfigMap)
        r = &G_mapRegion;
    else if (G_pageId == kPageEms)
        r = &G_engRegion;
    const char unit = G_NVRam.oatUnits != 0 ? 'C' : 'F';
    const float x = static_cast<float>(r->x1 - 2), y = static_cast<float>(r->y0 + 2);
    if (G_instValue[OAT].sensorValid == 1) {
        // A tenth of any int32 is well inside int32: plain rounding, halves away from zero.
        const int32_t t = static_cast<int32_t>(std::lround(ToDisplayUnits(OAT, G_instValue[OAT].value) * 0.1));
        DrawText(31, 16.0f, DT_RIGHT, x, y, "OAT % 3d %c", static_cast<int>(t), unit);
    } else {
        DrawText(31, 16.0f, DT_RIGHT, x, y, "OAT --- %c", unit);
    }
}
