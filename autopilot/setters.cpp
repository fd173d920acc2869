// The value setters of the knob functions, shared by the knobs, the display
// link, the control head and the bug synchronisation.
#include "autopilot/setters.h"

#include <cmath>

#include "autopilot/ap_control.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "mapdata/flight_plans.h"
#include "records/airdata.h"
#include "records/engine_values.h"
#include "ui/knobs.h"
#include "ui/softkeys.h"

namespace {

int32_t ClampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Whole degrees 0..359, whatever the size of the step.
int32_t WrapDegrees(int32_t v) {
    int32_t r = v % 360;
    return r < 0 ? r + 360 : r;
}

// The ALTITUDE instrument's UNITS word: bit 0 altitude in metres, bit 1 baro
// in hectopascals.
bool MetricAltitude() {
    const int32_t u = G_instLimits[ALTITUDE].UNITS;
    return u == 1 || u == 3;
}
bool BaroInHpa() {
    const int32_t u = G_instLimits[ALTITUDE].UNITS;
    return u == 2 || u == 3;
}

// A relative knob count as a bug step: u x (q + 1) up, u x (q - 1) down, with
// q the count divided by perStep (so a tripled fast detent moves further).
int32_t BugStep(int32_t count, int32_t perStep, int32_t unit) {
    const int32_t q = count / perStep;
    if (count > 0) return unit * (q + 1);
    if (count < 0) return unit * (q - 1);
    return 0;
}


}  // namespace

void SetDim(int32_t value, int absolute) {
    const bool onLine = G_powerState == POWER_LINE;
    int32_t level = GetDimLevel();
    if (absolute)
        level = value;
    else
        level += value > 0 ? 100 : -100;
    level = ClampTo(level, kDimMin, kDimMax);
    if (onLine) {
        G_NVRam.dimLevel = level;
        WriteNVRam(1);
    } else {
        G_dimOnBattery = level;
    }
    G_softkeyRefresh = 1;
}

void SetBaro(int32_t value, int absolute) {
    int32_t baro = G_AirData.baro;
    if (absolute)
        baro = value;
    else
        baro += value * (BaroInHpa() ? 30 : 10);
    baro = ClampTo(baro, kBaroMin, kBaroMax);
    G_AirData.baro = baro;
    G_NVRam.baro = static_cast<int16_t>(baro);
    G_AirData.baroCorr = CalcBaroCorrection(baro);
}

void SetHdgBug(int32_t value, int absolute) {
    int32_t bug = absolute ? value : G_Nav.hdgBug + value;
    bug = WrapDegrees(bug);
    G_Nav.hdgBug = bug;
    G_NVRam.hdgBug = static_cast<int16_t>(bug);
    ApNavUpdate();
}

void SetSpdBug(int32_t value, int absolute) {
    int32_t bug = G_Nav.spdBug;
    if (absolute) {
        bug = value;
    } else {
        const int32_t t = static_cast<int32_t>(value >= 0 ? value * 0.8 + 1.0 : value * 0.8 - 1.0);
        bug += static_cast<int32_t>(std::lround(FromDisplayUnits(AIRSPEED, t)));
    }
    // The bug and VNE are both whole knots.
    if (bug > G_airDataScale.vne) bug = G_airDataScale.vne;
    if (bug < 0) bug = 0;
    G_Nav.spdBug = bug;
    G_NVRam.spdBug = static_cast<int16_t>(bug);
}

void SetMinimums(int32_t value, int absolute) {
    int32_t bug = absolute ? value : G_Nav.minsBug + BugStep(value, 3, MetricAltitude() ? 33 : 50);
    bug = ClampTo(RoundAltitudeStep(bug, 50, 10), kBugAltMin, kBugAltMax);
    G_Nav.minsBug = bug;
    G_NVRam.minsBug = static_cast<int16_t>(bug);
    G_Nav.minsBugTime = GetNowTicks();
}

void SetAltBug(int32_t value, int absolute) {
    int32_t bug = absolute ? value : G_Nav.altBug + BugStep(value, 3, MetricAltitude() ? 66 : 100);
    bug = ClampTo(RoundAltitudeStep(bug, 100, 20), kBugAltMin, kBugAltMax);
    G_Nav.altBug = bug;
    G_NVRam.altBug = static_cast<int16_t>(bug);
    G_Nav.altBugTime = GetNowTicks();
    FltPlanMarkChanged(G_Nav.crsSel);
}

void SetVsBug(int32_t value, int absolute) {
    int32_t v = absolute ? value : G_NVRam.vsBug + BugStep(value, 4, MetricAltitude() ? 98 : 100);
    if (MetricAltitude()) {
        const int32_t ms = RoundToStep(static_cast<float>(v) * 0.0508f, 5);
        v = static_cast<int32_t>(std::lround(static_cast<double>(ms) * 19.685039));
    } else {
        v = RoundToStep(static_cast<float>(v), 100);
    }
    v = ClampTo(v, kVsBugMin, kVsBugMax);
    G_NVRam.vsBug = static_cast<uint16_t>(v);
    const int32_t ias = AirDataIas();  // inside the autopilot's speed band only by valid air data
    if (ias > G_NVRam.apMinSpd * 10 && ias < G_NVRam.apMaxSpd * 10) G_Autopilot.vert.vsLimit = v;
    FltPlanMarkChanged(G_Nav.crsSel);
}

void SetCourse(int32_t value, int absolute) {
    const int32_t src = G_Nav.crsSel;
    if (src < 0 || src > 3) return;
    const int32_t kind = GetCdiSourceKind();
    if (kind != 1 && kind != 2) return;
    NAV_SOURCE* s = NavSource(src);
    const int32_t course = kind == 1 ? s->obsCourse : s->obs;
    const int16_t next = static_cast<int16_t>(WrapDegrees(absolute ? value : course + value));
    if (kind == 1)
        s->obsCourse = next;
    else
        s->obs = next;
    s->obsMode = static_cast<uint8_t>(kind);
    s->obsTime = GetNowTicks();
    if (kind == 2) SendSl30Course(src);
}
