// Placeholders for the flight instruments and autopilot until they are built.
#include <cmath>

#include "core/nvram.h"
#include "core/pending_calls.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "instruments/autopilot/autopilot.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "instruments/navinst.h"
#include "ui/screen.h"


int32_t G_qxcuPort = -1;
// The guidance passes of the input updates: none yet.
void ApLateralGuidance(AP_LATERAL*) {}
void ApVerticalLogic(AP_VERTICAL*) {}
void ApVerticalStep() {}
void ApRollCommand() {}

// The autopilot is on a serial port when one of ports 0..4 has device kind 31.
int TruTrakFindPort() {
    for (int p = 0; p <= 4; ++p)
        if (G_Serial[p].func == 31) return 1;
    return 0;
}
void TruTrakRequestEngage(int32_t state) { NotePendingCall("TruTrakRequestEngage %d", state); }

// Control head: no link yet.
void QXCU_SendBaro() { NotePendingCall("QXCU_SendBaro"); }
void QXCU_SendDim() { NotePendingCall("QXCU_SendDim"); }
void QXCU_SendCourse() { NotePendingCall("QXCU_SendCourse"); }
void QXCU_SendHdgBug() { NotePendingCall("QXCU_SendHdgBug"); }
void QXCU_SendAltBug() { NotePendingCall("QXCU_SendAltBug"); }
void QXCU_SendVsBug() { NotePendingCall("QXCU_SendVsBug"); }
void QXCU_SendModes() { NotePendingCall("QXCU_SendModes"); }

void TruTrakWatchdog() {}
void QXCU_KeepAlive(int32_t) {}

void CalcWind() {}
// The lateral controller's gain from the stored gains (P word x 0.001), bank
// limits of 30 degrees either way, no roll command.
void GetApBankInputs(AP_BANK_INPUTS* out) {
    *out = AP_BANK_INPUTS{static_cast<float>(G_NVRam.apGains[1]) * 0.001f, -3000, 3000, 0};
}
// Wind and simulated GPS altitude: none computed yet (the simulated altitude
// holds the altitude bug).
WIND_STATE G_wind = {};
float GetSimGpsAltitude() { return static_cast<float>(G_Nav.altBug); }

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
void DrawApAnnunciator() {}

// The flight director's autopilot inputs: disengaged, mode colours dark grey.
void GetFdInputs(FD_INPUTS* out) { *out = FD_INPUTS{0, 0, 0, 0, -3000, 3000, 0}; }
int32_t ApLateralColor() { return 21; }
int32_t ApVerticalColor(int32_t) { return 21; }
// The bank of a rate-one turn (3 degrees a second): atan(v x 3 degree/s / g).
int32_t StandardRateBank(int32_t knots) {
    const double v = knots * 0.514444 * 3.0 * 3.14159265358979 / 180.0 / 9.80665;
    return static_cast<int32_t>(std::lround(std::atan(v) * 1800.0 / 3.14159265358979));
}

void ResetInstrumentState() {
    ResetAutopilotState();
    G_qxcuPort = -1;
    G_fpm = {};
    G_wind = {};
    ResetEfisState();
    ResetNavInstState();
}

// The control head and the autopilot link on serial ports: not built yet; the
// framer drops what arrives.
void QXCU_FrameMsg(int32_t port) { SerialFlushRx(port); }
void QXCU_ParseMsg(uint8_t*, int32_t, int32_t) {}
void QXCU_PortInit() {}
void ParseTruTrakMsg(uint8_t*, int32_t, int32_t) {}

// The map pages' AOA inset: not built yet, nothing drawn (the tapes, G-meter,
// slip ball and source box are the flight instruments').
void BuildAoaGauge() {}
void DrawAoaGauge() {}
