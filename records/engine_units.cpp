#include "records/engine_values.h"

#include <cmath>

#include "core/numeric.h"
#include "core/nvram.h"

namespace {
int32_t RoundHalfAway(double v) { return static_cast<int32_t>(std::lround(v)); }

// Single-precision product, times ten in double precision, rounded.
int32_t Scaled(int32_t v, float factor) {
    float p = static_cast<float>(v) * factor;
    return RoundHalfAway(static_cast<double>(p) * 10.0);
}

int32_t FahrenheitTenthsToCelsiusTenths(int32_t v) {
    float c = (static_cast<float>(v) * 0.1f - 32.0f) * 5.0f / 9.0f;
    return RoundHalfAway(static_cast<double>(c) * 10.0);
}

bool MetricAltitude() { return (G_instLimits[ALTITUDE].UNITS & 1) != 0; }
bool LitreFuel() { return G_instLimits[FUEL_FLOW].UNITS == 1; }
bool OwnUnits1(int inst) { return G_instLimits[inst].UNITS == 1; }

bool IsTemperature(int inst) {
    return inst == OIL_TEMP || inst == CARB_TEMP || (inst >= EGT_1 && inst <= CHT_6) || inst == COOL_TEMP;
}
bool IsTank(int inst) { return inst >= TANK_1 && inst <= TANK_4; }
}  // namespace

int32_t ToDisplayUnits(int inst, int32_t v) {
    if (inst < 0 || inst >= INST_COUNT) return v;
    if (inst == ALTITUDE || inst == VERTSPEED) return MetricAltitude() ? Scaled(v, 0.03048f) : v;
    if (inst == AIRSPEED) {
        if (G_instLimits[AIRSPEED].UNITS == 1) return Scaled(v, 0.115078f);
        if (G_instLimits[AIRSPEED].UNITS == 2) return Scaled(v, 0.1852f);
        return v;
    }
    if (inst == OAT) return G_NVRam.oatUnits == 1 ? FahrenheitTenthsToCelsiusTenths(v) : v;
    if (inst == FUEL_COMP || inst == FUEL_FLOW) return LitreFuel() ? Scaled(v, 0.37854118f) : v;
    if (inst == MANIFOLD) return OwnUnits1(inst) ? Scaled(v, 3.386388f) : v;
    if (inst == FUEL_PSI || inst == OIL_PSI) return OwnUnits1(inst) ? Scaled(v, 0.006894f) : v;
    if (IsTemperature(inst)) return OwnUnits1(inst) ? FahrenheitTenthsToCelsiusTenths(v) : v;
    if (IsTank(inst)) return LitreFuel() ? RoundToStep(static_cast<float>(v) * 3.7854118f, 5) : v;
    return v;
}

float FromDisplayUnits(int inst, int32_t v) {
    float f = static_cast<float>(v);
    if (inst < 0 || inst >= INST_COUNT) return f;
    if (inst == ALTITUDE || inst == VERTSPEED) return MetricAltitude() ? f * 3.28084f : f;
    if (inst == AIRSPEED) {
        if (G_instLimits[AIRSPEED].UNITS == 1) return f * 0.868976f;
        if (G_instLimits[AIRSPEED].UNITS == 2) return f * 0.5399568f;
        return f;
    }
    if (inst == OAT) return G_NVRam.oatUnits == 1 ? f * 1.8f : f;
    if (inst == MANIFOLD) return OwnUnits1(inst) ? f * 0.029533373f : f;
    if (IsTemperature(inst)) return OwnUnits1(inst) ? f * 1.8f : f;
    if (inst == FUEL_FLOW || IsTank(inst)) return LitreFuel() ? f * 0.26417205f : f;
    return f;
}
