// Placeholders for the flight instruments and autopilot until they are built.
#include <cmath>

#include "core/nvram.h"
#include "core/pending_calls.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "instruments/autopilot/ap_guidance.h"
#include "instruments/autopilot/autopilot.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "instruments/navinst.h"
#include "ui/screen.h"


int32_t G_qxcuPort = -1;


// Control head: no link yet.
void QXCU_SendBaro() { NotePendingCall("QXCU_SendBaro"); }
void QXCU_SendDim() { NotePendingCall("QXCU_SendDim"); }
void QXCU_SendCourse() { NotePendingCall("QXCU_SendCourse"); }
void QXCU_SendHdgBug() { NotePendingCall("QXCU_SendHdgBug"); }
void QXCU_SendAltBug() { NotePendingCall("QXCU_SendAltBug"); }
void QXCU_SendVsBug() { NotePendingCall("QXCU_SendVsBug"); }
void QXCU_SendModes() { NotePendingCall("QXCU_SendModes"); }

void QXCU_KeepAlive(int32_t) {}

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
void BuildAoaIndicator() {}
void DrawAoaIndicator() {}
void BuildWindArrow() { NotePendingCall("BuildWindArrow"); }
void DrawWindBox() {}

void ResetInstrumentState() {
    ResetAutopilotState();
    ResetApLateralSteps();
    ResetApVerticalSteps();
    G_qxcuPort = -1;
    G_fpm = {};
    G_wind = {};
    ResetEfisState();
    ResetNavInstState();
}

// The control head on its serial port: not built yet; the framer drops what
// arrives.
void QXCU_FrameMsg(int32_t port) { SerialFlushRx(port); }
void QXCU_ParseMsg(uint8_t*, int32_t, int32_t) {}
void QXCU_PortInit() {}

// The map pages' AOA inset: not built yet, nothing drawn (the tapes, G-meter,
// slip ball and source box are the flight instruments').
void BuildAoaGauge() {}
void DrawAoaGauge() {}
