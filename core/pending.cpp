// Placeholders for the parts of the core that are not built yet.
#include <cstdint>

#include "core/datastore.h"
#include "core/files.h"
#include "core/recorder.h"
#include "core/threads.h"
#include "core/tick.h"
#include "core/xfer.h"
#include "core/gpio.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power.h"
#include "core/sdcard.h"
#include "core/pending_calls.h"

// Power supervision: only the cache of the last values written.
uint8_t G_gpioValues[192];
int SetGpio(int pin, int value) {
    G_gpioValues[(pin < 0 ? -pin : pin) % 192] = static_cast<uint8_t>(value);
    return 1;
}

// Power supervision: line power until the monitor runs.
int32_t G_powerState = POWER_LINE;

// Screen shots: the request flag only.
int32_t G_screenshotReq = 0;

// SD card: no card handling yet, so nothing to erase or copy.
void EraseScreenFiles() {}
int CopyWbDefFromSD() { return 0; }

// SD card: no card until the card code runs.
SD_CARD_STATE G_sdCard = {};
void ResetSdCardState() {
    G_sdCard = {};
    G_screenshotReq = 0;
}

// Flight-data store: the logging interval only; a record every 5 s until the
// SYSTEM configuration says otherwise (0 there is logging off).
int32_t G_logInterval = 5;

// Heartbeat: the file and its letters, the rate limit of "i" and "x".
int32_t G_heartbeatFd = -1;
namespace {
uint32_t g_heartbeatTick = 0;
}
void OpenHeartbeat() {
    if (FileOpen(kHeartbeatPath, kSlotHeartbeat, kFileWrite, nullptr)) G_heartbeatFd = FileGetFd(kSlotHeartbeat);
}
void SendHeartbeat(int32_t index) {
    static constexpr char kLetters[] = "ixcs";
    if (G_heartbeatFd < 0 || index < 0 || index > 3) return;
    if (index <= 1) {
        uint32_t now = GetNowTicks();
        if (now - g_heartbeatTick <= 8192) return;
        g_heartbeatTick = now;
    }
    FileWrite(kSlotHeartbeat, &kLetters[index], 1);
}

// Power supervision: voltages, battery and backlight not handled yet.
void PrimeVoltages() {}
void SampleVoltages() {}
void BatteryMonitor() {}
void InitBacklight() { NotePendingCall("InitBacklight"); }

// Sounds, SD card, screen shots: nothing to play, no card.
void InitSounds() {}
void InitSDCard() {}
void PollSDCard() {}
int PlaySound(int32_t) { return 0; }
void ScreenShot() {}

// Flight-data store: no store, the LOGCFGSD settings taken as read.
DATASTORE_STATE G_datastore = {};
void ResetDatastoreState() {
    G_datastore = {};
    G_logInterval = 0;
}
void InitDatastore() {}
int ReadLogCfgSD() { return 1; }
void WriteLogCfgSD() {}
void WriteDatastoreRec() {}
void DatastoreToSDStep(int32_t) {}

// Flight recorder: nothing recorded or played back.
void NetPlaybackStep(int32_t) {}
void WriteRecorderIndex() {}
void RecorderClosePlayback() {}

// File transfer: the threads start and end at once.
void* XferServ(THREAD_SLOT* slot) {
    SetThreadRunning(slot);
    ClearThreadRunning(slot);
    return nullptr;
}
void* XferReq(THREAD_SLOT* slot) {
    SetThreadRunning(slot);
    ClearThreadRunning(slot);
    return nullptr;
}

// Power supervision as the softkey bar shows it: no warning, no battery icon;
// the dim level in use by the power state.
int32_t G_powerMsgOn = 0;
char G_powerMsg[kPowerMsgSize] = {};
uint16_t G_softkeyBarColor = 0;
int32_t G_batteryLevel = 0;
int32_t G_dimOnBattery = 500;
int32_t GetDimLevel() { return G_powerState == POWER_LINE ? G_NVRam.dimLevel : G_dimOnBattery; }
void ResetPowerState() {
    G_powerState = POWER_LINE;
    G_powerMsgOn = 0;
    G_powerMsg[0] = '\0';
    G_softkeyBarColor = 0;
    G_batteryLevel = 0;
    G_dimOnBattery = 500;
}
void DrawPowerIcon() {}

// Flight recorder: playback at normal speed.
int32_t G_playbackSpeed = 0;
void ResetRecorderState() { G_playbackSpeed = 0; }
// Flight recorder: the record key only switches the mode (nothing recorded yet).
void ToggleRecordMode() {
    NotePendingCall("ToggleRecordMode");
    const uint8_t mode = G_NVRam.systemMode;
    if (mode == SYSMODE_NORMAL) G_NVRam.systemMode = SYSMODE_RECORD;
    if (mode == SYSMODE_RECORD) G_NVRam.systemMode = SYSMODE_NORMAL;
}
