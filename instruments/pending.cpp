// Placeholders for the flight instruments and autopilot until they are built.
#include <cmath>

#include "core/nvram.h"
#include "core/pending_calls.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "instruments/autopilot/ap_guidance.h"
#include "instruments/autopilot/autopilot.h"
#include "instruments/autopilot/qxcu.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "instruments/navinst.h"
#include "ui/screen.h"

// Wind: none computed yet.
void CalcWind() {}
WIND_STATE G_wind = {};

// Instruments of the flight screens not built yet: they keep their place in
// the screens' build and frame orders and draw nothing.
void BuildAirspeedDial(float cx, float cy, float r) { NotePendingCall("BuildAirspeedDial %.2f %.2f %.2f", cx, cy, r); }
void DrawAirspeedDial() {}
void BuildAltimeterDial(float cx, float cy, float) { NotePendingCall("BuildAltimeterDial %.2f %.2f", cx, cy); }
void DrawAltimeterDial() {}
void BuildDgDial(float, float, float) { NotePendingCall("BuildDgDial"); }
void DrawDgDial() {}
void BuildHsiDial(float, float, float) { NotePendingCall("BuildHsiDial"); }
void DrawHsiDial() {}
void BuildWindArrow() { NotePendingCall("BuildWindArrow"); }
void DrawWindBox() {}

void ResetInstrumentState() {
    ResetAutopilotState();
    ResetApLateralSteps();
    ResetApVerticalSteps();
    ResetQxcuState();
    G_fpm = {};
    G_wind = {};
    ResetEfisState();
    ResetNavInstState();
}

