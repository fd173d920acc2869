// "Configure AOA": the AOA settings (the cruise and landing points, audio,
// switch, flap sensor, landing override, critical angle, declutter segment)
// and in administrator mode with a local sensor the temperature compensation
// and the calibration points of the wing-pressure sensor (channel 2). With a
// local sensor the live wing pressure, airspeed and pressure ratio are shown,
// so that the points can be read off in flight.
#include <cstdio>
#include <cstdlib>

#include "attitude/airdata_sampling.h"
#include "attitude_pages/airdata_pages.h"
#include "engine/calibration.h"
#include "grl2/drawtext.h"
#include "engine_pages/setup_page.h"

namespace {

constexpr AirCalPart kCal = {WINGPRES, 17, 20, 18, 20, 54, 10, "PRESSURE", 16.0f, 473.0f, 473.0f, AirCalShow::Tenths};
constexpr int32_t kPlainItems = 16;
AirPageState g_page{{1, 54}, kAirColDisplay};

// Items 1 to 10: the five points of the cruise set, then of the landing set.
struct PointItem {
    const char* label;
    int32_t AOA_CFG::*field;
};
constexpr PointItem kPoints[10] = {
    {"1. Zero Lift Cp (Cruise)", &AOA_CFG::ZERO_LIFT_CRUISE},
    {"2. Performance Cp (Cruise)", &AOA_CFG::PERFORMANCE_CRUISE},
    {"3. Approach Cp (Cruise)", &AOA_CFG::APPROACH_CRUISE},
    {"4. Warning Cp (Cruise)", &AOA_CFG::WARNING_CRUISE},
    {"5. Critical Angle Cp (Cruise)", &AOA_CFG::CRITICAL_ANGLE_CRUISE},
    {"6. Zero Lift Cp (Landing)", &AOA_CFG::ZERO_LIFT_LANDING},
    {"7. Performance Cp (Landing)", &AOA_CFG::PERFORMANCE_LANDING},
    {"8. Approach Cp (Landing)", &AOA_CFG::APPROACH_LANDING},
    {"9. Warning Cp (Landing)", &AOA_CFG::WARNING_LANDING},
    {"10. Critical Angle Cp (Landing)", &AOA_CFG::CRITICAL_ANGLE_LANDING},
};
constexpr const char* kAudioTexts[3] = {" OFF", " ON", " ABOVE 1500 RPM"};

// The live box: wing pressure and airspeed in whole units and tenths, the
// tenths as magnitudes, then the pressure ratio.
void DrawLiveBox() {
    AirPageBox(370.0f, 25.0f, 640.0f, 51.0f);
    const int64_t wing = AirLiveValue(WINGPRES);
    const int64_t wingAbs = wing < 0 ? -wing : wing;
    const int32_t ias = AirLiveValue(AIRSPEED);
    char text[96];
    snprintf(text, sizeof text,
             wing < 0 ? "(wing psf: -%lld.%lld) (ias kts: %d.%d)" : "(wing psf: %lld.%lld) (ias kts: %d.%d)",
             static_cast<long long>(wingAbs / 10), static_cast<long long>(wingAbs % 10), static_cast<int>(ias / 10),
             std::abs(static_cast<int>(ias % 10)));
    DrawText(14, 16.0f, DT_TEXT_RIGHT, 590.0f, 25.0f, "     %s", text);
    snprintf(text, sizeof text, "Cp: %d", static_cast<int>(AoaLiveRatio()));
    DrawText(14, 16.0f, DT_TEXT_RIGHT, 590.0f, 38.0f, "     %s", text);
}

void Draw(bool cal) {
    const bool local = AirLocalSensor();
    const AOA_CFG& c = G_AoaCfg;
    const int32_t item = g_page.cursor.item;
    AirPageBox(260.0f, 25.0f, 590.0f, 459.0f);
    DrawText(5, 16.0f, DT_TEXT_LEFT, 260.0f, 25.0f, "Configure AOA");
    for (int32_t n = 1; n <= 10; ++n)
        SetupPageItemF(AirItemY(kCal, n), kPoints[n - 1].label, item == n, "%d",
                       static_cast<int>(c.*kPoints[n - 1].field));
    SetupPageItem(AirItemY(kCal, 11), "11. Audio OFF/ON/etc", kAudioTexts[AirClamp(c.AOA_AUDIO, 0, 2)], item == 11);
    SetupPageItem(AirItemY(kCal, 12), "12. AOA Enable On/Off", c.AOA_ENABLE == 1 ? " ON" : " OFF", item == 12);
    SetupPageItem(AirItemY(kCal, 13), "13. Use Flap Angle Sensor", c.USE_FLAP_ANGLE_SENSOR != 0 ? " YES" : " NO",
                  item == 13);
    SetupPageItemF(AirItemY(kCal, 14), "14. Landing Warning Override (psf)", item == 14, "%.1f",
                   c.LANDING_OVERRIDE * 0.1);
    SetupPageItemF(AirItemY(kCal, 15), "15. Critical AOA", item == 15, "%.1f", c.CRITICAL_AOA * 0.1);
    SetupPageItemF(AirItemY(kCal, 16), "16. Declutter Segment", item == 16, "%d",
                   static_cast<int>(c.DECLUTTER_SEGMENT));
    if (cal) {
        DrawAirCalItems(g_page, kCal);
        DrawAirCalTable(g_page, kCal, 327.0f);
    }
    SetupPageMark(g_page.cursor);
    if (local) DrawLiveBox();
    if (cal) DrawAirStatusLine(kCal, 314.0f);
}

int32_t Toggle(int32_t v) { return v == 1 ? 0 : 1; }

void Knob(bool cal, int32_t d) {
    AOA_CFG& c = G_AoaCfg;
    const int32_t item = g_page.cursor.item;
    if (item >= 1 && item <= 10) {
        int32_t& w = c.*kPoints[item - 1].field;
        w = SetupPageSat(int64_t{w} + d);
        return;
    }
    switch (item) {
        case 11:
            c.AOA_AUDIO = AirWrap(int64_t{c.AOA_AUDIO} + d, 3);
            G_instLimits[WINGPRES].AUDIO = c.AOA_AUDIO;
            break;
        case 12: c.AOA_ENABLE = Toggle(c.AOA_ENABLE); break;
        case 13: c.USE_FLAP_ANGLE_SENSOR = Toggle(c.USE_FLAP_ANGLE_SENSOR); break;
        case 14: c.LANDING_OVERRIDE = SetupPageSat(int64_t{c.LANDING_OVERRIDE} + d); break;
        case 15: c.CRITICAL_AOA = SetupPageSat(int64_t{c.CRITICAL_AOA} + d); break;
        case 16: c.DECLUTTER_SEGMENT = AirClamp(int64_t{c.DECLUTTER_SEGMENT} + d, 6, 22); break;
        default: AirCalKnob(g_page, kCal, cal, d); break;
    }
}

}  // namespace

void AoaConfigPage() {
    AirPageBegin();
    RefreshAnalogInput(SENSORTEMP);
    RefreshAnalogInput(WINGPRES);
    BuildCalCurve(WINGPRES);
    const bool cal = AirAdminLocal();
    switch (AirPagePass(g_page, kCal, cal, kPlainItems, Draw)) {
        case kCalKeySave: {
            // Written only: the pages read the same records the files hold.
            static constexpr SetupPageWriter kWriters[] = {{SaveAirdataCal}, {WriteAoaCal}};
            SetupPageSave(kWriters, 2, nullptr, 0);
            break;
        }
        case kSetupPageHeldPush: AirToggleColumn(g_page); break;
        default: break;
    }
    if (const int32_t d = SetupPageTakeDetents(); d != 0) Knob(cal, d);
}

void ResetAoaPageState() { g_page = AirPageState{{1, 54}, kAirColDisplay}; }
