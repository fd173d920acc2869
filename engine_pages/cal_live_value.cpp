// The live reading line of the calibration pages: the instrument's value in
// its display unit and a second unit.
#include "engine_pages/cal_live_value.h"

#include <cmath>
#include <cstdio>

#include "attitude/airdata_sampling.h"
#include "engine/engine.h"
#include "grl2/drawtext.h"

namespace {

int Nearest(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

int FormatCalLiveValue(int32_t inst, char* out, size_t size, float* textSize) {
    *textSize = 16.0f;
    // The air-data instruments' values also while a refused AIRDATA file keeps
    // them out of the records: these pages set up and check its curves.
    const int32_t live = AirLiveValue(inst);
    const double v = live;
    int n = -1;
    switch (inst) {
    case ALTITUDE: {
        const int32_t alt = live;
        *textSize = 13.0f;
        n = snprintf(out, size, "        PALT: %3d M / %3d FT", Nearest(alt * 0.3048), static_cast<int>(alt));
        break;
    }
    case AIRSPEED: {
        const int32_t ias = live;
        if (G_instLimits[AIRSPEED].UNITS == 2)
            n = snprintf(out, size, "   IAS: %3d KPH / %3d KTS", Nearest(ias * 0.1852), Nearest(ias * 0.1));
        else
            n = snprintf(out, size, "   IAS: %3d MPH / %3d KTS", Nearest(ias * 0.11507795), Nearest(ias * 0.1));
        break;
    }
    case SENSORTEMP:
    case OAT:
    case OIL_TEMP:
    case CARB_TEMP:
    case EGT_1:
    case TIT_1:
    case CHT_1:
    case COOL_TEMP:
        n = snprintf(out, size, "    %3.1f degC / %3.1f degF", (v * 0.1 - 32.0) * 5.0 / 9.0, v * 0.1);
        break;
    case BATVOLTS:
    case VOLTS:
    case BACKVOLTS: n = snprintf(out, size, "    %3.1f Volts", v * 0.1); break;
    case RPM: n = snprintf(out, size, "    %3d RPM", static_cast<int>(G_instValue[RPM].value / 10)); break;
    case MANIFOLD: n = snprintf(out, size, "     %.1f MBAR / %3.1f INHG", v * 3.386388, v * 0.1); break;
    case FUEL_PSI:
    case OIL_PSI: n = snprintf(out, size, "    %3.2f BAR / %3.1f PSI", v * 0.006894, v * 0.1); break;
    case FUEL_FLOW: n = snprintf(out, size, "     %3.1f LPH / %3.1f GPH", v * 0.3785412, v * 0.1); break;
    case AMPS_SHUNT:
    case AMPS_HALL: n = snprintf(out, size, "    %3.1f AMPS", v * 0.1); break;
    case TANK_1:
    case TANK_2:
    case TANK_3:
    case TANK_4: n = snprintf(out, size, "    %3.1f LITERS / %3.1f GALLONS", v * 0.3785412, v * 0.1); break;
    case ELEV_TRIM:
    case AIL_TRIM:
    case FLAP_ANG: n = snprintf(out, size, "    Pos: %3d %%", static_cast<int>(G_instValue[inst].value / 10)); break;
    default: break;
    }
    if (n < 0) {
        if (size > 0) out[0] = '\0';
        return 0;
    }
    return 1;
}

void DrawCalLiveValue(int32_t inst, int32_t x, int32_t y) {
    char text[80];
    float size = 16.0f;
    if (!FormatCalLiveValue(inst, text, sizeof text, &size)) return;
    DrawText(14, size, DT_TEXT_RIGHT, static_cast<float>(x), static_cast<float>(y), "%s", text);
}
