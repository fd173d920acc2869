// "Configure OAT": the switch, the unit and the shift adjustment of the
// outside-air-temperature instrument, and its calibration points (channel 6)
// whenever the probe may be wired to this display: the air or the engine
// module is INTERNAL.
#include "attitude/airdata_sampling.h"
#include "attitude_pages/airdata_pages.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "engine/calibration.h"
#include "grl2/drawtext.h"
#include "engine_pages/cal_live_value.h"
#include "engine_pages/setup_page.h"
#include "ui/calpage.h"

namespace {

constexpr AirCalPart kCal = {OAT, 0, 4, 20, 5, 55, 1, "DISPLAY (degF)", 16.0f, 473.0f, 0.0f, AirCalShow::OneDecimal};
constexpr int32_t kPlainItems = 3;
AirPageState g_page{{1, 55}, kAirColDisplay};

bool Celsius() { return G_instLimits[OAT].UNITS == 1; }

bool CalShown() { return G_modules[MOD_AIR].hwMode == INTERNAL || G_modules[MOD_ENG].hwMode == INTERNAL; }

void Draw(bool cal) {
    const INST_LIMITS& l = G_instLimits[OAT];
    const int32_t item = g_page.cursor.item;
    AirPageBox(260.0f, 41.0f, 590.0f, 459.0f);
    CalPageTitle("Configure OAT");
    SetupPageItem(AirItemY(kCal, 1), "1. Instrument OFF/ON", l.ENABLE == 1 ? " ON" : " OFF", item == 1);
    SetupPageItem(AirItemY(kCal, 2), "2. Units", Celsius() ? " CELSIUS" : " FAHRENHEIT", item == 2);
    const int32_t shift = Celsius() ? SetupPageRound(l.SHIFT_ADJ * 0.5555556) : l.SHIFT_ADJ;
    SetupPageItemF(AirItemY(kCal, 3), "3. Shift Adjust", item == 3, "%.1f", shift * 0.1);
    if (cal) {
        DrawAirCalItems(g_page, kCal);
        SetupPageItem(AirItemY(kCal, 5), "5. AD Adjust (ALL)", nullptr, item == 5);
        DrawAirCalTable(g_page, kCal, AirItemY(kCal, 5) + static_cast<float>(kAirHeaderSkip));
    }
    SetupPageMark(g_page.cursor);
    if (cal) {
        DrawCalLiveValue(OAT, 590, 41);
        DrawText(14, 16.0f, DT_TEXT_RIGHT, 473.0f, AirItemY(kCal, 6), " AD_VALUE: %4d",
                 static_cast<int>(AirUncorrected(OAT)));
    }
}

void Knob(bool cal, int32_t d) {
    INST_LIMITS& l = G_instLimits[OAT];
    switch (g_page.cursor.item) {
        case 1: l.ENABLE = SetupPageAbsMod(int64_t{l.ENABLE} + d, 2); break;
        case 2:
            l.UNITS = Celsius() ? 0 : 1;
            G_NVRam.oatUnits = l.UNITS;
            break;
        case 3: l.SHIFT_ADJ = SetupPageAddDisplay(OAT, l.SHIFT_ADJ, d); break;
        case 5:
            if (!cal) break;
            for (int32_t k = 0; k < AirCalRows(kCal); ++k) {
                int32_t& ad = G_instCal[OAT].points[k].AD_VALUE;
                ad = AirClamp(int64_t{ad} + d, 0, INT32_MAX);
            }
            BuildCalCurve(OAT);
            break;
        default: AirCalKnob(g_page, kCal, cal, d); break;
    }
}

}  // namespace

void OatConfigPage() {
    AirPageBegin();
    G_instLimits[OAT].UNITS = G_NVRam.oatUnits;
    RefreshAnalogInput(OAT);
    const bool cal = CalShown();
    const int32_t event = AirPagePass(g_page, kCal, cal, kPlainItems, Draw);
    const int32_t item = g_page.cursor.item;
    switch (event) {
        case kCalKeySave:
            G_NVRam.oatUnits = G_instLimits[OAT].UNITS;
            AirPageSave();
            break;
        case kSetupPageHeldPush:
            if (item == 3) G_instLimits[OAT].SHIFT_ADJ = 0;
            break;
        default: break;
    }
    if (const int32_t d = SetupPageTakeDetents(); d != 0) Knob(cal, d);
}

void ResetOatPageState() { g_page = AirPageState{{1, 55}, kAirColDisplay}; }
