// Air-data auto calibration: while the page runs, its serial port belongs to
// an outside calibration computer speaking the calibration sentences, and
// the page shows the live altitude and airspeed readings it calibrates. The
// port's own set-up is put back in the pass that leaves the page.
#include <cstdint>

#include "attitude/airdata_sampling.h"
#include "core/files.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "engine_pages/cal_live_value.h"
#include "grl2/drawtext.h"
#include "panel/buttons.h"
#include "panel/iop.h"
#include "panel/power_supervisor.h"
#include "setup/cal_sentence.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "ui/softkeys.h"

namespace {

constexpr int32_t kBaud9600 = 5;
constexpr uint32_t kMonitorTicks = 1638;  // 50 ms

struct AutoCalState {
    int32_t installed;  // the port carries the sentences
    int32_t port;
    int32_t func, baud;  // the port's own set-up, put back on leaving
    SerialFramerFn framer;
    SerialParseFn parser;
    bool wasOpen;  // the port was open (a disabled kind never is)
    uint32_t monitorTick;
};
AutoCalState g_autoCal = {};

void TakePort(int32_t port) {
    SERIAL_PORT& p = G_Serial[port];
    g_autoCal = {1, port, p.func, p.baud, p.fpFramer, p.fpMsgParse, FileIsOpen(kSlotSerial0 + port) != 0,
                 GetNowTicks()};
    p.func = kSerialKindTest;
    p.baud = kBaud9600;
    p.fpFramer = SerialFrameNmea;
    p.fpMsgParse = ParseCalSentence;
    InitUartInt(port, kBaud9600);
}

void GiveBackPort() {
    const int32_t port = g_autoCal.port;
    SERIAL_PORT& p = G_Serial[port];
    p.func = g_autoCal.func;
    p.baud = g_autoCal.baud;
    p.fpFramer = g_autoCal.framer;
    p.fpMsgParse = g_autoCal.parser;
    FileClose(kSlotSerial0 + port);
    if (g_autoCal.wasOpen) InitUartInt(port, g_autoCal.baud);
    g_autoCal.installed = 0;
}

// One instrument's block: its name and live value line, then the reference
// temperature and its channel's raw and filtered readings.
void DrawReadings(int32_t inst, const char* name, float x, float y) {
    DrawText(31, 17.0f, DT_TEXT_LEFT, x, y, "%s", name);
    DrawCalLiveValue(inst, 590, static_cast<int32_t>(y));
    const ANALOG_CHANNEL& ch = G_analogChannels[inst];
    DrawText(31, 16.0f, DT_TEXT_LEFT, x, y + 15.0f, "Temp: %4d", static_cast<int>(G_analogChannels[SENSORTEMP].value));
    DrawText(14, 16.0f, DT_TEXT_RIGHT, 490.0f, y + 15.0f, " AD_VALUE: %4d", static_cast<int>(ch.value - ch.offset));
    DrawText(14, 16.0f, DT_TEXT_RIGHT, 610.0f, y + 15.0f, " AD_TC: %4d", static_cast<int>(ch.value));
}

}  // namespace

void AutoCalPage(int32_t port, int32_t x, int32_t y) {
    if (port < 0 || port >= kSerialUartCount) return;
    if (g_autoCal.installed == 0) TakePort(port);

    SetSoftkeyLabel(4, "STOP");
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    CalPageArea(250.0f, fy);
    DrawText(5, 17.0f, DT_TEXT_LEFT, fx, fy + 10.0f, "AUTO CALIBRATION ENABLED");

    const uint32_t now = GetNowTicks();
    if (TicksSince(now, g_autoCal.monitorTick) >= kMonitorTicks) {
        g_autoCal.monitorTick = now;
        BatteryMonitor();
    }
    SampleVoltages();
    SampleAirData();
    UpdateInstruments();
    if (G_modules[MOD_AIR].hwMode == OFFLINE) SampleAirdataChannel(OAT);  // as the engine task does

    DrawReadings(ALTITUDE, "ALTITUDE:", fx, fy + 40.0f);
    DrawReadings(AIRSPEED, "AIRSPEED:", fx, fy + 70.0f);

    if (G_keyEvent != 0) {
        const int32_t key = CalKey(G_keyEvent);
        if (key == kCalKeyReturn || key == kCalKeySelect) G_calPage = kCalPageDiagnostics;
        G_keyEvent = 0;
    }
    if (G_calPage != kCalPageAutoCal) GiveBackPort();
}

void ResetAutoCalState() { g_autoCal = {}; }
