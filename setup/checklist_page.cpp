// A checklist page of the CHECK screen (sub-pages 0 to 19): the checklist's
// title and twelve lines beside a status column of flap and trim positions,
// density altitude, carbon monoxide and the autopilot's commands.
#include <cmath>
#include <cstdint>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/bio_monitor.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "autopilot/ap_control.h"
#include "setup/aircraft_data.h"
#include "setup/check_pages.h"
#include "setup/setup.h"
#include "ui/screen.h"

namespace {

constexpr int kRed = 2, kYellow = 14, kWhite = 31;
constexpr uint32_t kBlinkTicks = 32768;  // 1 s

// The CO readout's blink: on or off, and the tick of its last change.
struct CO_BLINK {
    bool on;
    uint32_t toggled;
};
CO_BLINK g_blink = {};

bool MetricAltitude() {
    const int32_t units = G_instLimits[ALTITUDE].UNITS;
    return units == 1 || units == 3;
}

// Density altitude as shown: feet to the nearest 10, or whole metres whose
// last digit is made even (away from zero).
int32_t ShownDensityAltitude(int32_t feet, bool metric) {
    if (!metric) return static_cast<int32_t>(std::lround(feet / 10.0)) * 10;
    int32_t m = static_cast<int32_t>(std::trunc(feet * 0.3048));
    if (m % 2 != 0) m += m > 0 ? 1 : -1;
    return m;
}

void DrawDensityAltitude(float right, float bottom, bool metric) {
    const float x = right - 140;
    DrawText(kWhite, 11, DT_TEXT_CENTER, x, bottom - 26, "DENSITY ALTITUDE");
    const float y = bottom - 16;
    const int32_t shown = ShownDensityAltitude(G_AirData.densAlt, metric);
    const int end = G_AirData.oatValid != 0 ? DrawText(kWhite, 16, DT_TEXT_CENTER, x, y, "%04d", shown)
                                            : DrawText(kWhite, 16, DT_TEXT_CENTER, x, y, "---");
    DrawText(kWhite, 11, DT_TEXT_LEFT, static_cast<float>(end), bottom - 13, " %s", metric ? "M" : "FT");
}

// The CO readout, with a red box blinking behind it while the monitor
// reports a CO alarm; its texts and what follows go to G_fontList3.
void DrawCarbonMonoxide(float right, float bottom) {
    const uint8_t alarms = G_Bio.bioAlarms;
    if ((alarms & kBioAlarmCo) != 0) {
        const uint32_t now = GetNowTicks();
        if (now - g_blink.toggled > kBlinkTicks) {
            g_blink.on = !g_blink.on;
            g_blink.toggled = now;
        }
        if (g_blink.on) {
            GRL2_SetColorIndex(&G_drawList3, kRed);
            GRL2_Rect(&G_drawList3, right - 190, bottom - 58, right - 88, bottom - 31, GRL2_MODE_TRIFAN);
        }
    }
    GRL2_SetCurFontList(&G_fontList3);
    const float x = right - 140;
    DrawText(kWhite, 11, DT_TEXT_CENTER, x, bottom - 56, "CARBON MONOXIDE");
    if ((alarms & kBioAlarmCoNormal) != 0)
        DrawText(kWhite, 16, DT_TEXT_CENTER, x, bottom - 46, " %d PPM ", static_cast<int>(G_Bio.coPpm));
    else
        DrawText(kWhite, 16, DT_TEXT_CENTER, x, bottom - 46, " --- ");
}

void DrawAutopilotCommands(float right, float bottom, bool metric) {
    const float x = right - 225;
    DrawText(kWhite, 11, DT_TEXT_CENTER, x, bottom - 56, "AP_ROLL");
    DrawText(kWhite, 16, DT_TEXT_CENTER, x, bottom - 46, "%.1f", G_Autopilot.lat.rollCmd * 0.01);
    DrawText(kWhite, 11, DT_TEXT_CENTER, x, bottom - 26, "AP_VSPD");
    const double vs = G_Autopilot.vert.vsCmd;
    if (metric)
        DrawText(kWhite, 16, DT_TEXT_CENTER, x, bottom - 16, "%.1f", vs * 0.3048 / 6.0);
    else
        DrawText(kWhite, 16, DT_TEXT_CENTER, x, bottom - 16, "%.0f", vs);
}

}  // namespace

void ChecklistPageDraw() {
    const int32_t page = G_checkPage;
    if (page < 0 || page >= kChecklists) return;
    GRL2_FONT_LIST* previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList2);
    const SCREEN_REGION& r = G_checkRegion;
    const float left = static_cast<float>(r.x0), top = static_cast<float>(r.y0);
    const float right = static_cast<float>(r.x1), bottom = static_cast<float>(r.y1);
    const char(&list)[kChecklistStrings][kAircraftText] = G_checklists[page];

    DrawText(kYellow, 16, DT_TEXT_RIGHT, right - 10, top + 0.5f, "Page %d of %d", page + 1, kChecklists);
    DrawText(kYellow, 17, DT_TEXT_LEFT, left, top + 13.5f, "%.*s", kAircraftText, list[0]);
    for (int k = 0; k < 12; ++k)
        DrawText(kWhite, 13.5f, DT_TEXT_LEFT | DT_TALL, left + 5, top + 45.5f + 15.0f * k, "%.*s", kAircraftText,
                 list[k + 1]);
    if (G_modules[MOD_ENG].hwMode != OFFLINE) {
        DrawFlapGauge();
        DrawTrimGauges();
    }
    const bool metric = MetricAltitude();
    if (G_NVRam.daltGaugeOn != 0 && G_modules[MOD_AIR].hwMode != OFFLINE) DrawDensityAltitude(right, bottom, metric);
    if (G_bioPresent != 0) DrawCarbonMonoxide(right, bottom);
    DrawAutopilotCommands(right, bottom, metric);
    GRL2_SetCurFontList(previous);
}
