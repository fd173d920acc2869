// "Configure Airspeed": the scale top, the V-speeds, the shift adjustment,
// the switch and the unit of the airspeed instrument, and in administrator
// mode with a local sensor the temperature compensation and the calibration
// points of the pitot sensor (channel 3).
#include <cstdio>

#include "attitude/airdata_sampling.h"
#include "attitude_pages/airdata_pages.h"
#include "engine_pages/cal_live_value.h"
#include "engine_pages/setup_page.h"
#include "records/engine_values.h"
#include "ui/calpage.h"

namespace {

constexpr AirCalPart kCal = {AIRSPEED, 10, 13, 18, 13, 41, 10, "AIRSPEED KTS", 16.0f, 473.0f, 0.0f, AirCalShow::Tenths};
constexpr int32_t kPlainItems = 9;
AirPageState g_page{{1, 41}, kAirColDisplay};

const char* UnitName(int32_t units) { return units == 1 ? "MPH" : units == 2 ? "KPH" : "KTS"; }

void Draw(bool cal) {
    INST_LIMITS& l = G_instLimits[AIRSPEED];
    const int32_t item = g_page.cursor.item;
    AirPageBox(260.0f, 16.0f, 590.0f, 459.0f);
    CalPageTitle("Configure Airspeed", 16.0f);
    static constexpr const char* kLabels[6] = {"1. Max",
                                               "2. Vne (Never Exceed)",
                                               "3. Vno (Max Cruise)",
                                               "4. Vfe (Flaps Extend)",
                                               "5. Vs1 (Stall, Flaps Up)",
                                               "6. Vs0 (Stall, Flaps Down)"};
    for (int32_t n = 1; n <= 6; ++n)
        SetupPageItemF(AirItemY(kCal, n), kLabels[n - 1], item == n, "%d",
                       static_cast<int>(ToDisplayUnits(AIRSPEED, *SetupPageLimitWord(l, n)) / 10));
    char label[40];
    snprintf(label, sizeof label, "7. Airspeed Adjust (%s)", UnitName(l.UNITS));
    SetupPageItemF(AirItemY(kCal, 7), label, item == 7, "%d",
                   static_cast<int>(SetupPageRound(ToDisplayUnits(AIRSPEED, l.SHIFT_ADJ) * 0.1)));
    SetupPageItem(AirItemY(kCal, 8), "8. Airspeed Enable On/Off", SetupPageOnOff(l.ENABLE), item == 8);
    snprintf(label, sizeof label, " %s", UnitName(l.UNITS));
    SetupPageItem(AirItemY(kCal, 9), "9. Units", label, item == 9);
    if (cal) {
        DrawAirCalItems(g_page, kCal);
        DrawAirStatusLine(kCal, 210.0f);
        DrawAirCalTable(g_page, kCal, 223.0f);
    }
    DrawCalLiveValue(AIRSPEED, 590, 25);
    SetupPageMark(g_page.cursor);
}

void Knob(bool cal, int32_t d) {
    INST_LIMITS& l = G_instLimits[AIRSPEED];
    const int32_t item = g_page.cursor.item;
    if (int32_t* w = SetupPageLimitWord(l, item)) {
        // Ten display tenths (one display unit) a detent, kept in tenths of a knot.
        *w = AirClamp(SetupPageAddDisplay(AIRSPEED, *w, int64_t{10} * d), 0, INT32_MAX);
        return;
    }
    switch (item) {
        case 7:
            l.SHIFT_ADJ = SetupPageRound(static_cast<double>(l.SHIFT_ADJ) +
                                         static_cast<double>(FromDisplayUnits(AIRSPEED, d)) * 10.0);
            break;
        case 8: l.ENABLE = l.ENABLE != 0 ? 0 : 1; break;
        case 9: l.UNITS = AirWrap(int64_t{l.UNITS} + d, 3); break;
        default: AirCalKnob(g_page, kCal, cal, d); break;
    }
}

}  // namespace

void AirspeedConfigPage() {
    AirPageBegin();
    RefreshAnalogInput(SENSORTEMP);
    RefreshAnalogInput(AIRSPEED);
    const bool cal = AirAdminLocal();
    const int32_t event = AirPagePass(g_page, kCal, cal, kPlainItems, Draw);
    const int32_t item = g_page.cursor.item;
    switch (event) {
        case kCalKeySave: AirPageSave(); break;
        case kSetupPageHeldPush:
            if (int32_t* w = SetupPageLimitWord(G_instLimits[AIRSPEED], item)) *w = 0;
            if (item == 7) G_instLimits[AIRSPEED].SHIFT_ADJ = 0;
            break;
        default: break;
    }
    if (const int32_t d = SetupPageTakeDetents(); d != 0) Knob(cal, d);
}

void ResetAirspeedPageState() { g_page = AirPageState{{1, 41}, kAirColDisplay}; }
