// The fuel computer's box and the HP box of the engine page: the totals,
// endurance and range figures in the mode the pilot chose, flashing when the
// remaining fuel is low or the tanks disagree with the total; the percent
// horsepower beside the RPM dial.
#include <cmath>
#include <cstdio>

#include "core/nvram.h"
#include "core/tick.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "grl2/drawtext.h"
#include "grl2/lists.h"
#include "ui/screen.h"

namespace {

// At 32768 ticks a second, the rate that kRangeStale implies, a phase lasts one second.
constexpr uint32_t kFlashTicks = 32768;    // one phase of a flashing colour
constexpr uint32_t kRangeStale = 327680;   // 10 s without GPS data
constexpr uint32_t kCentred = DT_CENTER;

// The state of one flashing item: the time of its last colour change and the colour it shows now.
// The remaining-fuel figure and the cross-check label each have their own, so they flash
// independently.
struct FLASH {
    uint32_t tick;
    int32_t colour;
};
FLASH g_remFlash = {0, 31};
FLASH g_crossFlash = {0, 31};

bool Litres() { return G_instLimits[FUEL_FLOW].UNITS == 1; }

// The nearest whole multiple of 5 (halves away from zero), without overflow.
double Step5(double v) {
    // Callers that pass tenths get steps of half a unit: 123 tenths becomes 125, shown as 12.5.
    return static_cast<double>(std::lround(static_cast<float>(v) / 5.0f)) * 5.0;
}

// Alternates between on and 31 once a phase has passed; 31 when not flashing.
int32_t Flash(FLASH& f, bool flashing, int32_t on) {
    // The tick is left as it was. A condition that starts more than one phase after the last
    // change therefore shows its warning colour at once.
    if (!flashing) {
        f.colour = 31;
        return 31;
    }
    const uint32_t now = GetNowTicks();
    // The unsigned difference stays right when the tick counter wraps. If the warning colour
    // changes during a flash, say from 14 to 2, the old colour lasts until the phase ends and then
    // goes to 2.
    if (now - f.tick > kFlashTicks) {
        f.colour = f.colour == on ? 31 : on;
        f.tick = now;
    }
    return f.colour;
}

}  // namespace

// Works out the colours and the distance per unit of fuel first, then draws the label and figure
// of the chosen mode through the lambdas below. Quantities are whole tenths in display units,
// hence the many factors of 0.1.
void DrawFuelComputerBox() {
    if (G_instLimits[FUEL_COMP].ENABLE == 0) return;
    const bool litres = Litres();
    const int32_t rem = ToDisplayUnits(FUEL_COMP, G_instValue[FUEL_COMP].auxValue);
    const int32_t used = ToDisplayUnits(FUEL_COMP, G_instValue[FUEL_COMP].value);
    const int32_t flow = ToDisplayUnits(FUEL_FLOW, G_instValue[FUEL_FLOW].value);
    const float x = static_cast<float>(G_instGauge[FUEL_COMP].x);
    const float y = static_cast<float>(G_instGauge[FUEL_COMP].y);
    const bool full = G_engLayout == 1;
    const float labelSize = full ? 27.0f : 12.0f, valueSize = full ? 27.0f : 16.0f, wptSize = full ? 17.0f : 13.0f;
    const float valueY = y + (full ? 30.0f : 15.0f), lowerY = y + (full ? 60.0f : 30.0f) - 4.0f;
    GRL2_FONT_LIST* const savedList = G_curFontList;
    GRL2_SetCurFontList(&G_fontList3);

    // Distance per unit of fuel: 120 knots at a flow of 100 tenths gives 12. Zero stands for "no
    // figure" when there is no flow or no speed, and modes 5 and 6 test for it before dividing.
    const double m = flow != 0 ? G_fuelRange.groundSpeed / (flow * 0.1) : 0.0;
    // Red is tested first, because fuel below the red limit is normally below the yellow one as
    // well. Just one of the two Flash calls runs per frame, so they can share g_remFlash.
    const int32_t valueColour =
        rem < ToDisplayUnits(FUEL_COMP, G_instLimits[FUEL_COMP].RED_LOW)
            ? Flash(g_remFlash, true, 2)
            : Flash(g_remFlash, rem < ToDisplayUnits(FUEL_COMP, G_instLimits[FUEL_COMP].YELLOW_LOW), 14);
    // Cross-check of the enabled tanks' sum against the computed remainder, in stored units and 64
    // bits. Each tank whose auxValue is 1 widens the tolerance by a third of its MAX. With
    // SHIFT_ADJ 20 and one such tank of 300 the limit is 120: a difference of 120 is accepted, 121
    // flashes the label.
    int64_t tanks = 0, allowed = G_instLimits[FUEL_COMP].SHIFT_ADJ;
    for (int32_t t = TANK_1; t <= TANK_4; ++t) {
        if (G_instLimits[t].ENABLE == 0) continue;
        tanks += G_instValue[t].value;
        if (G_instValue[t].auxValue == 1) allowed += G_instLimits[t].MAX / 3;
    }
    const int64_t diff = tanks - G_instValue[FUEL_COMP].auxValue;
    const int32_t labelColour = Flash(g_crossFlash, (diff < 0 ? -diff : diff) > allowed, 14);
    if (GetNowTicks() - G_fuelRange.tick > kRangeStale) G_fuelRange.valid = 0;

    auto label = [&](const char* gal, const char* ltr) {
        EngineTextOutlined(&G_drawList3, labelColour, labelSize, kCentred, x, y, "%s", litres ? ltr : gal);
    };
    auto value = [&](const char* fmt, double v) {
        EngineTextOutlined(&G_drawList3, valueColour, valueSize, kCentred, x, valueY, fmt, v);
    };
    auto dashes = [&](float yy, float size) {
        EngineTextOutlined(&G_drawList3, valueColour, size, kCentred, x, yy, "%s", "---");
    };
    auto noGps = [&]() {
        EngineTextOutlined(&G_drawList3, 14, valueSize, kCentred, x, valueY, "%.6s", "NOGPS");
    };
    // Litre totals move in half-litre steps, gallons in tenths.
    auto total = [&](int32_t v) { value("%0.1f", (litres ? Step5(v) : v) * 0.1); };
    auto waypoint = [&]() {
        if (G_fuelRange.valid == 0) {
            noGps();
        } else {
            EngineTextOutlined(&G_drawList3, 31, wptSize, kCentred, x, valueY, "%s", G_fuelRange.wptText);
        }
    };

    int32_t mode = G_NVRam.fuelCompMode;
    // The mode is kept in G_NVRam, so a value outside 0 to 6 is replaced there too, not just for
    // this frame.
    if (mode < 0 || mode > 6) {
        mode = 1;
        G_NVRam.fuelCompMode = 1;
    }
    switch (mode) {
        case 0:
            label("GAL USED", "LTR USED");
            total(used);
            break;
        case 1:
            label("GAL REM", "LTR REM");
            total(rem);
            break;
        case 2:
            label("HRS REM", "HRS REM");
            // The stored endurance text appears only once the used amount is non-zero in display
            // units.
            if (used != 0) {
                EngineTextOutlined(&G_drawList3, valueColour, valueSize, kCentred, x, valueY, "%s",
                                   G_NVRam.enduranceText);
            } else {
                dashes(valueY, valueSize);
            }
            break;
        case 3:
            label("NM/GAL", "NM/LTR");
            // The flow is already in the pilot's unit, so m serves for gallons and litres alike.
            if (G_fuelRange.valid == 0) noGps();
            else if (flow == 0) dashes(valueY, valueSize);
            else value("%0.1f", m);
            break;
        case 4:
            label("SM/GAL", "KM/LTR");
            if (G_fuelRange.valid == 0) noGps();
            else if (flow == 0) dashes(valueY, valueSize);
            else value("%0.1f", G_fuelRange.groundSpeed * (litres ? 1.852 : 1.1507795) / (flow * 0.1));
            break;
        case 5:
            label("GREM AT", "LREM AT");
            waypoint();
            if (m == 0.0 || G_fuelRange.distance == 0.0f) {
                dashes(lowerY, valueSize);
            } else {
                // Fuel left on arrival. With 400 tenths aboard, 60 NM to go and 12 NM per gallon
                // it is 40 - 5 = 35.0. A shortfall shows as 0.0.
                double v = rem * 0.1 - G_fuelRange.distance / m;
                if (v < 0.0) v = 0.0;
                if (litres) v = Step5(v);
                EngineTextOutlined(&G_drawList3, valueColour, valueSize, kCentred, x, lowerY, "%0.1f", v);
            }
            break;
        case 6:
            label("GREQ TO", "LREQ TO");
            waypoint();
            if (m == 0.0) {
                dashes(lowerY, valueSize);
            } else {
                double v = G_fuelRange.distance / m;
                // Goes through tenths and back to round to half litres: 5.25 becomes 52.5, then
                // 55, then 5.5.
                if (litres) v = Step5(v * 10.0) * 0.1;
                EngineTextOutlined(&G_drawList3, valueColour, valueSize, kCentred, x, lowerY, "%0.1f", v);
            }
            break;
        default:
            break;
    }
    // The current font list is global state, so the caller's list is put back after drawing.
    GRL2_SetCurFontList(savedList);
}

void ResetFuelBoxState() {
    g_remFlash = {0, 31};
    g_crossFlash = {0, 31};
}

// Needs both a valid value and fresh engine data, otherwise it shows dashes. The value is in
// tenths of a percent and is padded to two digits: 70 reads "07%".
void DrawHorsepowerBox() {
    INST_VALUE& v = G_instValue[HP];
    if (v.sensorValid != 0 && G_engDataFresh > 0) {
        SetValueText(HP, "%02d%%", static_cast<int>(EngRound(v.value * 0.1)));
    } else {
        SetValueText(HP, "---");
    }
    const float x = static_cast<float>(G_instGauge[RPM].layout[1]);  // the first point: the dial's origin x
    const float y = static_cast<float>(G_engRegion.y0);
    if (G_engLayout == 1) {
        EngineText(31, 27.0f, DT_CENTER, x - 5.0f, y + 48.0f, "%s", v.text);
        // With a FADEC in use the figure starts 13 below the top of the region instead of 6,
        // because DrawFadecStatusLines writes its mode line at that top edge.
        EngineText(8, 27.0f, DT_CENTER, x - 5.0f, y + 72.0f, "HP");
    } else if (G_fadec.inUse != 0) {
        EngineText(31, 16.0f, DT_CENTER, x + 3.0f, y + 13.0f, "%s", v.text);
        EngineText(8, 16.0f, DT_CENTER, x + 3.0f, y + 26.0f, "HP");
    } else {
        EngineText(31, 17.0f, DT_CENTER, x + 3.0f, y + 6.0f, "%s", v.text);
        EngineText(8, 16.0f, DT_CENTER, x + 3.0f, y + 24.0f, "HP");
    }
}
