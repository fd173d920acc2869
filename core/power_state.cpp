#include "core/power_state.h"

#include <cstdio>

#include "core/files.h"
#include "core/gpio.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"

int32_t G_powerState = POWER_LINE;
int32_t G_powerMsgOn = 0;
char G_powerMsg[kPowerMsgSize] = {};
uint16_t G_softkeyBarColor = 0;
int32_t G_batteryLevel = 0;

void ResetPowerState() {
    G_powerState = POWER_LINE;
    G_powerMsgOn = 0;
    G_powerMsg[0] = '\0';
    G_softkeyBarColor = 0;
    G_batteryLevel = 0;
    G_dimOnBattery = 500;
    G_dimLast = DIM_LAST{500, 1};
}

// ---- heartbeat ----

int32_t G_heartbeatFd = -1;
namespace {
uint32_t g_heartbeatTick = 0;
}
// The file holds one letter, the latest: it is emptied at the open, so that a
// letter of an earlier run never follows, and each letter replaces the last.
void OpenHeartbeat() {
    if (FileOpen(kHeartbeatPath, kSlotHeartbeat, kFileWrite | kFileTrunc, nullptr))
        G_heartbeatFd = FileGetFd(kSlotHeartbeat);
}
void SendHeartbeat(int32_t index) {
    static constexpr char kLetters[] = "ixcs";
    if (G_heartbeatFd < 0 || index < 0 || index > 3) return;
    if (index <= 1) {
        uint32_t now = GetNowTicks();
        if (now - g_heartbeatTick <= 8192) return;
        g_heartbeatTick = now;
    }
    FileSeek(kSlotHeartbeat, 0);
    FileWrite(kSlotHeartbeat, &kLetters[index], 1);
}

// ---- backlight ----

int32_t G_dimOnBattery = 500;
DIM_LAST G_dimLast = {500, 1};
const int16_t kBacklightLed[11] = {22, 31, 47, 63, 90, 125, 250, 400, 600, 800, 1000};
const int16_t kBacklightCcfl[11] = {0, 15, 31, 47, 63, 125, 250, 400, 600, 750, 1000};

int32_t GetDimLevel(int32_t** which) {
    int32_t* word = G_powerState == POWER_LINE ? &G_NVRam.dimLevel : &G_dimOnBattery;
    if (which != nullptr) *which = word;
    return *word;
}

void SetBacklight(int32_t level) {
    if (level < 0) level = 0;
    if (level > 1000) level = 1000;
    char text[16];
    int n = snprintf(text, sizeof text, "%d", static_cast<int>(level));
    FileSeek(kSlotBacklight, 0);
    FileWrite(kSlotBacklight, text, static_cast<size_t>(n));
}

void InitBacklight() {
    const uint8_t ccfl = G_NVRam.ccflBacklight;
    if (FileExists(kBacklightPath) && FileOpen(kBacklightPath, kSlotBacklight, kFileRead | kFileWrite, nullptr)) {
        SetBacklight(500);
        if (ccfl == 0) SetGpio(91, 0);
        if (ccfl == 1) SetGpio(91, 1);
    } else {
        SysLog("\nPWM ERROR: %s\n", kBacklightPath);
        if (ccfl == 0 || ccfl == 1) SetGpio(91, 1);
    }
    // 500 stands until the monitor's next call writes the table value.
    G_dimLast.request = 1;
}

// The write is due when the dim level differs from the one written last (not
// from the table value, which would rewrite the file on nearly every call), or
// when InitBacklight asked for it.
void UpdateBacklight() {
    const int32_t d = GetDimLevel();
    const bool due = d != G_dimLast.level || G_dimLast.request != 0;
    if (due) G_dimLast.level = d;
    G_dimLast.request = 0;
    if (G_powerState == POWER_LINE) G_dimOnBattery = 500;
    if (!due) return;
    int32_t index = d * 10 / 1000;
    if (index < 0) index = 0;
    if (index > 10) index = 10;
    int32_t level;
    if (G_NVRam.ccflBacklight == 1) {
        SetGpio(90, d != 0 ? 1 : 0);
        level = kBacklightCcfl[index];
    } else {
        level = kBacklightLed[index];
    }
    SetBacklight(level);
}
