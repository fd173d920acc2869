// The alarm colour of an instrument's value against its limits.
#include "engine/engine.h"

namespace {
int32_t Judge(int32_t inst) {
    const int32_t v = G_instValue[inst].value;
    const INST_LIMITS& l = G_instLimits[inst];
    if (inst == FUEL_COMP || (inst >= TANK_1 && inst <= TANK_4)) {
        // Fuel quantities have low limits only.
        if (v <= l.RED_LOW) return ALARM_RED;
        if (v <= l.YELLOW_LOW) return ALARM_YELLOW;
        return ALARM_GREEN;
    }
    if (inst == RPM) {
        // Never green; YELLOW_LOW and RED_LOW bound the yellow mid-band.
        if (v == 0) return ALARM_WHITE;
        if (v >= l.RED_HIGH) return ALARM_RED;
        if (v >= l.YELLOW_HIGH) return ALARM_YELLOW;
        if (v > l.YELLOW_LOW) return ALARM_WHITE;
        if (v >= l.RED_LOW) return ALARM_YELLOW;
        return ALARM_WHITE;
    }
    if (v >= l.RED_HIGH) return ALARM_RED;
    if (v >= l.YELLOW_HIGH) return ALARM_YELLOW;
    if (v > l.YELLOW_LOW) return ALARM_GREEN;
    if (v > l.RED_LOW) return ALARM_YELLOW;
    // A RED_LOW left at MIN means no low red band.
    return l.RED_LOW != l.MIN ? ALARM_RED : ALARM_GREEN;
}
}  // namespace

int32_t AlarmColor(int32_t inst) {
    if (inst < 0 || inst >= INST_COUNT) return ALARM_WHITE;
    const int32_t colour = Judge(inst);
    G_instValue[inst].alarmColor = colour;
    return colour;
}
