// "Configure Altitude": the switch, the altitude and baro units and the shift
// adjustment of the altitude instrument, and in administrator mode with a
// local sensor the temperature compensation and the calibration points of
// the static-pressure sensor (channel 0).
#include "attitude/airdata_sampling.h"
#include "attitude_pages/airdata_pages.h"
#include "grl2/drawtext.h"
#include "panel/iop.h"
#include "engine_pages/cal_live_value.h"
#include "engine_pages/setup_page.h"
#include "ui/calpage.h"

namespace {

constexpr AirCalPart kCal = {ALTITUDE, 4, 7, 24, 7, 41, 1, "ALTITUDE (FT)", 13.0f, 460.0f, 612.0f, AirCalShow::Whole};
constexpr int32_t kPlainItems = 3;
constexpr const char* kTitle = "Configure Altitude";
AirPageState g_page{{1, 41}, kAirColDisplay};

// By the two unit bits: bit 0 metres, bit 1 millibars.
constexpr const char* kUnitTexts[4] = {" FEET/INHG", " METER/INHG", " FEET/MBAR", " METER/MBAR"};

void Draw(bool cal) {
    const bool local = AirLocalSensor();
    const INST_LIMITS& l = G_instLimits[ALTITUDE];
    const int32_t item = g_page.cursor.item;
    const bool metres = (l.UNITS & 1) != 0;
    AirPageBox(260.0f, 25.0f, 590.0f, 459.0f);
    CalPageTitle(kTitle);
    SetupPageItem(AirItemY(kCal, 1), "1. Altitude Enable On/Off", SetupPageOnOff(l.ENABLE), item == 1);
    SetupPageItem(AirItemY(kCal, 2), "2. Altitude/Baro Display Units", kUnitTexts[l.UNITS & 3], item == 2);
    // The two labels of item 3 differ in length: the row is painted first.
    AirPageBox(260.0f, 67.0f, 590.0f, 80.0f);
    SetupPageItemF(AirItemY(kCal, 3), metres ? "3. Altitude Adjust (M)" : "3. Altitude Adjust (FT)", item == 3, "%d",
                   static_cast<int>(metres ? SetupPageRound(l.SHIFT_ADJ * 0.3048) : l.SHIFT_ADJ));
    if (cal) {
        DrawAirCalItems(g_page, kCal);
        DrawAirCalTable(g_page, kCal, 145.0f);
    }
    SetupPageMark(g_page.cursor);
    if (local) {
        DrawCalLiveValue(ALTITUDE, 590, 25);
        CalPageTitle(kTitle);
    }
    if (cal) {
        AirPageBox(260.0f, 132.0f, 640.0f, 145.0f);
        DrawText(14, 16.0f, DT_TEXT_LEFT, 260.0f, 132.0f, "Temp: %4d AD_VALUE: %4d AD_TC: %4d",
                 static_cast<int>(GetAnalogValue(SENSORTEMP)), static_cast<int>(AirUncorrected(ALTITUDE)),
                 static_cast<int>(GetAnalogValue(ALTITUDE)));
    }
}

void Knob(bool cal, int32_t d) {
    INST_LIMITS& l = G_instLimits[ALTITUDE];
    switch (g_page.cursor.item) {
        case 1: l.ENABLE = l.ENABLE != 0 ? 0 : 1; break;
        case 2: l.UNITS = AirWrap(int64_t{l.UNITS} + d, 4); break;
        case 3:
            // In metres a detent is a metre's worth of feet, rounded each time.
            if ((l.UNITS & 1) != 0)
                l.SHIFT_ADJ = SetupPageRound(static_cast<double>(l.SHIFT_ADJ) + d * 3.28084);
            else
                l.SHIFT_ADJ = SetupPageSat(int64_t{l.SHIFT_ADJ} + d);
            break;
        default: AirCalKnob(g_page, kCal, cal, d); break;
    }
}

}  // namespace

void AltitudeConfigPage() {
    // The softkeys of the set-up tables also without a local sensor: the keys
    // keep their meanings, so the labels say them.
    AirPageBegin();
    RefreshAnalogInput(SENSORTEMP);
    RefreshAnalogInput(ALTITUDE);
    const bool cal = AirAdminLocal();
    switch (AirPagePass(g_page, kCal, cal, kPlainItems, Draw)) {
        case kCalKeySave: AirPageSave(); break;
        case kSetupPageHeldPush: AirToggleColumn(g_page); break;
        default: break;
    }
    if (const int32_t d = SetupPageTakeDetents(); d != 0) Knob(cal, d);
}

void ResetAltitudePageState() { g_page = AirPageState{{1, 41}, kAirColDisplay}; }
