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

// Instruments of the flight screens not built yet: they keep their place in
// the screens' build and frame orders and draw nothing.
void BuildAoaIndicator() {}
void DrawAoaIndicator() {}

void ResetInstrumentState() {
    ResetAutopilotState();
    ResetApLateralSteps();
    ResetApVerticalSteps();
    ResetQxcuState();
    G_fpm = {};
    ResetWindState();
    ResetEfisState();
    ResetNavInstState();
}

// The map pages' AOA inset: not built yet, nothing drawn (the tapes, G-meter,
// slip ball and source box are the flight instruments').
void BuildAoaGauge() {}
void DrawAoaGauge() {}
