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
// The mode names of the log lines.
const char G_apModeNames[8][16] = {"OFFLINE", "HDGBUG", "HNAV", "HARM", "ALTBUG", "VNAV", "VARM", "VFPL"};

namespace {
bool HdgBugOn() { return (G_Nav.flags & 0x10) != 0; }
bool AltBugOn() { return (G_Nav.flags & 0x20) != 0; }
}  // namespace

// The autopilot modes: the stepping and setting rules, stored in the settings
// record; no guidance runs yet.
void SetApLateralMode(int32_t mode, int32_t setFlag) {
    NotePendingCall("SetApLateralMode %d %d", mode, setFlag);
    int32_t next = 0;
    if (setFlag) {
        next = G_NVRam.apLatMode;
        if (mode == 0 || mode == 2 || ((mode == 1 || mode == 3) && HdgBugOn())) next = mode;
    } else {
        switch (mode) {
        case 0: next = HdgBugOn() ? 1 : 2; break;
        case 1: next = HdgBugOn() ? 3 : 2; break;
        case 3: next = 2; break;
        default: next = 0; break;
        }
    }
    G_NVRam.apLatMode = static_cast<uint8_t>(next);
    WriteNVRam(0);
}
void SetApVerticalMode(int32_t mode, int32_t setFlag) {
    NotePendingCall("SetApVerticalMode %d %d", mode, setFlag);
    int32_t next = 0;
    if (setFlag) {
        next = (mode == 0 || (mode >= 4 && mode <= 7)) ? mode : G_NVRam.apVertMode;
    } else {
        switch (mode) {
        case 0: next = 4; break;
        case 4: next = 6; break;
        default: next = 0; break;  // 6 to 7 needs a VNAV path, which nothing provides yet
        }
    }
    if (next != 0 && (!AltBugOn() || G_NVRam.apLatMode == 0)) next = 0;
    G_NVRam.apVertMode = static_cast<uint8_t>(next);
    WriteNVRam(0);
}
// The autopilot is on a serial port when one of ports 0..4 has device kind 31.
int TruTrakFindPort() {
    for (int p = 0; p <= 4; ++p)
        if (G_Serial[p].func == 31) return 1;
    return 0;
}
void TruTrakRequestEngage(int32_t state) { NotePendingCall("TruTrakRequestEngage %d", state); }

// The arrow-key prompts' YES actions: the mode set and saved at once.
void ApConfirmVertAlt(const int32_t*, int32_t) {
    NotePendingCall("ApConfirmVertAlt");
    G_NVRam.apVertMode = 4;
    WriteNVRam(1);
}
void ApConfirmVertArm(const int32_t*, int32_t) {
    NotePendingCall("ApConfirmVertArm");
    G_NVRam.apVertMode = 6;
    WriteNVRam(1);
}
void ApConfirmLatHdg(const int32_t*, int32_t) {
    NotePendingCall("ApConfirmLatHdg");
    G_NVRam.apLatMode = 1;
    WriteNVRam(1);
}
void ApConfirmLatArm(const int32_t*, int32_t) {
    NotePendingCall("ApConfirmLatArm");
    G_NVRam.apLatMode = 3;
    WriteNVRam(1);
}

// Control head: no link yet.
void QXCU_SendBaro() { NotePendingCall("QXCU_SendBaro"); }
void QXCU_SendDim() { NotePendingCall("QXCU_SendDim"); }
void QXCU_SendCourse() { NotePendingCall("QXCU_SendCourse"); }
void QXCU_SendHdgBug() { NotePendingCall("QXCU_SendHdgBug"); }
void QXCU_SendAltBug() { NotePendingCall("QXCU_SendAltBug"); }
void QXCU_SendVsBug() { NotePendingCall("QXCU_SendVsBug"); }
void QXCU_SendModes() { NotePendingCall("QXCU_SendModes"); }

// Source selection over the five source records.
namespace {
bool Usable(int32_t i) {
    const NAV_SOURCE* s = NavSource(i);
    return s->present != 0 && s->nameIdx != kNavSrcNameNone;
}
int32_t NextSource(int32_t index, int32_t keep) {
    if (keep) return index;
    for (int32_t n = 1; n <= 5; ++n) {
        const int32_t i = ((index + n) % 5 + 5) % 5;
        if (Usable(i)) return i;
    }
    return 4;
}
}  // namespace
int32_t NextCrsSource(int32_t index, int32_t keep) {
    NotePendingCall("NextCrsSource %d %d", index, keep);
    return NextSource(index, keep);
}
int32_t NextBrgSource(int32_t index, int32_t keep) {
    NotePendingCall("NextBrgSource %d %d", index, keep);
    return NextSource(index, keep);
}
int32_t NextGpsSource(int32_t index, int32_t flag) {
    NotePendingCall("NextGpsSource %d %d", index, flag);
    for (int32_t n = 1; n <= 4; ++n) {
        const int32_t i = ((index + n) % 4 + 4) % 4;
        const NAV_SOURCE* s = NavSource(i);
        const int32_t name = s->nameIdx;
        const bool gps = name == 0 || name == 1 || name == 3 || name == 4 || name == 6 || name == 7 || name == 9;
        if (s->present != 0 && gps) return i;
    }
    return index;
}
// The selections mirrored into the settings record (navSel bits 1-3, 4-6).
void ApplyCrsSel() {
    NotePendingCall("ApplyCrsSel");
    if (G_Nav.crsSel < 0 || G_Nav.crsSel > 4) G_Nav.crsSel = 4;
    G_NVRam.navSel = static_cast<uint8_t>((G_NVRam.navSel & ~0x0E) | ((G_Nav.crsSel & 7) << 1));
}
void ApplyBrgSel() {
    NotePendingCall("ApplyBrgSel");
    if (G_Nav.brgSel < 0 || G_Nav.brgSel > 4) G_Nav.brgSel = 4;
    G_NVRam.navSel = static_cast<uint8_t>((G_NVRam.navSel & ~0x70) | ((G_Nav.brgSel & 7) << 4));
}
// Bug synchronisation: not yet.
void SyncHdgBug() { NotePendingCall("SyncHdgBug"); }
void SyncAltBug() { NotePendingCall("SyncAltBug"); }
void SyncMinsBug() { NotePendingCall("SyncMinsBug"); }
void SyncSpdBug() { NotePendingCall("SyncSpdBug"); }
void TruTrakWatchdog() {}
void QXCU_KeepAlive(int32_t) {}
void SendAllBugs() { NotePendingCall("SendAllBugs"); }
void SendNavSelections() { NotePendingCall("SendNavSelections"); }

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
