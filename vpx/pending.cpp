// Placeholders for the VP-X link until it is built.
#include "vpx/vpx.h"

#include "core/pending_calls.h"
#include "devices/serial.h"
#include "setup/setup_pages.h"

// No VP-X configuration: no position instrument is on.
int VPX_TrimFlapPosition(int32_t, int32_t*) { return 0; }

// No VP-X device table yet: every circuit is fine and unlabelled.
int VPX_CircuitStatus(int32_t, const char** label) {
    if (label != nullptr) *label = "";
    return 0;
}

// No VP-X link yet.
void VPX_Init() {}
void VPX_MonitorLink() {}
void VPX_SendEfisData() {}
void VPX_StartupStep() {}

// VP-X page: the flaps selected.
int32_t G_vpxSelDevice = 0;

// VP-X commands: no link yet; each call is noted with the state it would send.
VPX_STATE G_Vpx = {};
void VPX_SendFlapJog() {
    NotePendingCall("VPX_SendFlapJog dir %d active %d", G_Vpx.flapJog.direction, G_Vpx.flapJog.active);
}
void VPX_SendTrimJog(int32_t device) {
    const VPX_JOG& jog = device == 29 ? G_Vpx.rollJog : G_Vpx.pitchJog;
    NotePendingCall("VPX_SendTrimJog %d dir %d active %d", device, jog.direction, jog.active);
}
void VPX_SendWigwagOnOff() { NotePendingCall("VPX_SendWigwagOnOff %d", G_Vpx.wigwagOn); }
void VPX_SendDevicePower(int32_t on) { NotePendingCall("VPX_SendDevicePower %d %d", G_vpxSelDevice, on); }
VPX_FLAP_CFG G_vpxFlapCfg = {};
void VPX_SendFlapCfg() {
    NotePendingCall("VPX_SendFlapCfg settings %d up %d down %d", G_vpxFlapCfg.settings, G_vpxFlapCfg.up,
                    G_vpxFlapCfg.down);
}

int32_t G_vpxPort = -1;
void ResetVpxState() {
    G_Vpx = {};
    G_vpxFlapCfg = {};
    G_vpxSelDevice = 0;
    G_vpxPort = -1;
}

// The VP-X serial port: no link yet; the framer drops what arrives.
void VPX_FrameRx(int32_t port) { SerialFlushRx(port); }
void VPX_ParseMsg(uint8_t*, int32_t, int32_t) {}
// VP-X frames from the display link: the buffer.
uint8_t G_vpxMsg[kVpxFrameSize];

// The VP-X menu of the set-up mode: a stand-in that paints its area, draws its
// title and goes back to the menu on RETURN.
void VPX_ConfigMenuPage(int32_t, int32_t, int32_t, int32_t) { PendingCalPage("VP-X Configuration"); }
