// VP-X electrical system link.
#pragma once
#include <cstdint>

// The position the VP-X reports for analog channel 23 (pitch trim), 24 (roll
// trim) or 25 (flaps) when the position instrument of that device is switched
// on in the VP-X configuration: returns 1 and the position byte, else 0.
int VPX_TrimFlapPosition(int32_t channel, int32_t* position);

// The VP-X menu of the set-up mode in the rectangle (x, y)-(640, bottom); the
// third argument is not used.
void VPX_ConfigMenuPage(int32_t x, int32_t y, int32_t unused, int32_t bottom);
// Start-up when the VP-X module is configured.
void VPX_Init();
// The link watch (once a second).
void VPX_MonitorLink();
// Serial steps of the periodic system task.
void VPX_SendEfisData();
void VPX_StartupStep();
// The selected device slot of the VP-X page: 0 flaps, 29 roll trim, 30 pitch
// trim, 254 wig-wag, others power-switched devices.
extern int32_t G_vpxSelDevice;

// The jog state of the flaps (device 0) and of the roll (29) and pitch (30)
// trims: direction 0 up or right, 1 down or left (the pitch trim: 1 up); the
// VP-X link watch repeats a jog while its active byte is set.
struct VPX_JOG {
    uint8_t axis;
    uint8_t active;
    uint8_t direction;
};
struct VPX_STATE {
    uint16_t version;  // 0 while the VP-X is offline
    VPX_JOG flapJog;
    VPX_JOG rollJog;
    VPX_JOG pitchJog;
    uint8_t wigwagOn;
};
extern VPX_STATE G_Vpx;
// No VP-X state, the flaps selected (tests).
void ResetVpxState();
// Commands to the VP-X.
void VPX_SendFlapJog();
void VPX_SendTrimJog(int32_t device);
void VPX_SendWigwagOnOff();
void VPX_SendDevicePower(int32_t on);
// The flap configuration the flap set-up page sends: the up and down
// positions, one byte each (the low 8 bits of the flap sensor's raw readings).
struct VPX_FLAP_CFG {
    uint8_t settings;
    uint8_t up;
    uint8_t down;
};
extern VPX_FLAP_CFG G_vpxFlapCfg;
void VPX_SendFlapCfg();

// The VP-X serial port (-1 none), its framer and parser.
extern int32_t G_vpxPort;
void VPX_FrameRx(int32_t port);
void VPX_ParseMsg(uint8_t* msg, int32_t length, int32_t port);
// The VP-X frame buffer (link item 24).
constexpr int kVpxFrameSize = 75;
extern uint8_t G_vpxMsg[kVpxFrameSize];
// The status byte of VP-X device slot 0..30 (non-zero: the circuit has a
// fault) and, through label when given, the circuit's label (16 characters).
int VPX_CircuitStatus(int32_t device, const char** label);
