// The mirror of the VP-X electrical system controller (G_Vpx), written by the
// VP-X link (vpx/) and read by the alerts, the softkeys, the trim and flap
// positions and the VP-X pages; the port and the device the VP-X pages select.
//
// Frame, both directions: E7 7E major minor destination 01 00 n, n payload
// bytes, then a check byte (the XOR of every byte before it, inverted).
// Numbers wider than a byte are big-endian on the wire; the records below keep
// them in memory order.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- Frame --------------------------------------------------------------

constexpr int kVpxFrameSize = 75;    // the longest frame handled (currents, 0x12/1)
constexpr int kVpxHeaderSize = 8;
constexpr int kVpxMaxPayload = kVpxFrameSize - kVpxHeaderSize - 1;  // 66
constexpr int32_t kVpxRemotePort = 5;  // G_vpxPort: reached through the other display
constexpr uint8_t kVpxSync0 = 0xE7, kVpxSync1 = 0x7E;

#pragma pack(push, 1)
struct VPX_HEADER {
    uint8_t sync[2];      // E7 7E
    uint8_t major;        // message class 0x10..0x15
    uint8_t minor;        // message within the class
    uint8_t destination;  // output number, 29/30 trims, 253 system, 254 wig-wag, 0x40 EFIS data
    uint8_t one;          // 0x01
    uint8_t zero;         // 0x00
    uint8_t length;       // payload bytes n
};
static_assert(sizeof(VPX_HEADER) == kVpxHeaderSize);

// ---- Controller records (payload layouts) -----------------------------

// Flap configuration (0x11/3).
struct VPX_FLAP_CFG {
    uint8_t flags;       // bit 7 control type (1 position), bit 6 enable, bit 5 polarity (1 reversed)
    uint8_t up;          // sensor units 0..255
    uint8_t down;
    uint8_t mid1;
    uint8_t mid2;
    uint8_t breaker;     // A
    uint8_t overspeed;   // position
    uint16_t maxSpeed;   // kt
    uint16_t endpointDuration;  // tenths of a second
};
static_assert(sizeof(VPX_FLAP_CFG) == 11);

// Trim configuration (0x11/2).
struct VPX_TRIM_CFG {
    uint8_t flags;     // bit 7 axis (1 roll), bit 6 enable, bit 5 polarity
    uint8_t up;        // roll: left position
    uint8_t down;      // roll: right position
    uint8_t mid;
    uint8_t lowPower;  // reduced power, percent
    uint16_t lowPowerSpeed;  // kt
};
static_assert(sizeof(VPX_TRIM_CFG) == 7);

// Wig-wag configuration (0x11/4).
struct VPX_WIGWAG_CFG {
    uint8_t dev1, dev2;  // lamp slots, 255 none
    uint8_t warmup;      // s
    uint8_t speed;       // kt
};
static_assert(sizeof(VPX_WIGWAG_CFG) == 4);

// System configuration (0x11/1).
struct VPX_SYSTEM_CFG {
    uint8_t overVoltSel;  // 0 16 VDC, else 32 VDC
    uint8_t fieldBak;     // backup alternator field slot, 255 none
};
static_assert(sizeof(VPX_SYSTEM_CFG) == 2);

// Acknowledgement of a configuration write (0x11/6) and its time.
struct VPX_SPEC_ACK {
    uint8_t device;
    uint8_t error;
    uint32_t tick;
};

// System status (0x12/0), behind a byte of the display's own.
struct VPX_STATUS {
    uint8_t steady;         // wig-wag set to steady (payload byte 9 bit 6, or the knob)
    uint16_t totalCurrent;  // tenths of an ampere; non-zero: the controller is online
    uint16_t mainVolts;     // tenths of a volt
    uint16_t auxVolts;
    uint8_t spare6, spare7, spare8;
    uint8_t flags;          // bit 4 wig-wag flashing, bit 6 steady, bit 7 starter engaged
    uint8_t spare10;
    uint8_t errorCode;      // 0 NONE .. 5 TRIM CFG
};
static_assert(sizeof(VPX_STATUS) == 1 + 12);
#pragma pack(pop)

constexpr int kVpxMotorStateSize = 18;
// motorState bytes the display reads.
constexpr int kVpxMotorFlap = 2, kVpxMotorPitch = 3, kVpxMotorRoll = 4;
constexpr uint8_t kVpxCfgEnable = 0x40;  // bit 6 of a flap or trim configuration's flags

// One output slot of the controller.
struct VPX_DEVICE {
    int32_t enable;       // 1: the output is in use
    uint32_t flags;       // bit 0 on, bit 1 off, bit 2 fault
    float current;        // A
    int32_t breakerAmps;  // A
    int32_t switchId;     // 0 always off, 1..10 SW-1..SW-10, 11 always on, 12 unavailable, 13 none
    int32_t fault;        // 1: current-fault checking on
    uint8_t statusCode;   // 0 OK, else the output's fault
    char name[16];        // label, not always terminated inside the field
    char nameEnd;         // always 0, so name reads as a text of at most 16 characters
};

// The command state after which a jog frame is built.
struct VPX_JOG {
    uint8_t axis;       // trims: 1 roll, 0 pitch
    uint8_t active;     // 1 while a jog is requested
    uint8_t direction;  // flaps 0 up 1 down; pitch 0 down 1 up; roll 0 right 1 left
    uint32_t sendTick;  // last send
    uint8_t byPush;     // 1: started by a set-up page's knob push, which holds it as its arrow key does
};

// ---- Firmware loader records -------------------------------------------

// The boot loader's command frame: 69 96 letter w 00, then w 16-bit words of
// payload (at most 129: a word address and 256 bytes). Addresses in payloads
// are word addresses (byte address / 2), little-endian.
constexpr int kVpxBootHeaderSize = 5;
constexpr int kVpxBootPayloadMax = 258;
constexpr uint8_t kVpxBootSync0 = 0x69, kVpxBootSync1 = 0x96;
#pragma pack(push, 1)
struct VPX_BOOT_FRAME {
    uint8_t sync[2];  // 69 96
    uint8_t command;  // '!', 'Q', 'S', 'E', 'P', 'R', 'X', 'V'
    uint8_t words;    // payload length w in 16-bit words
    uint8_t zero;
    uint8_t payload[kVpxBootPayloadMax];
};
static_assert(sizeof(VPX_BOOT_FRAME) == 263);
static_assert(offsetof(VPX_BOOT_FRAME, payload) == kVpxBootHeaderSize);
#pragma pack(pop)

// The flash image: 256 KB of byte addresses, zero where the file has no data.
constexpr int32_t kVpxImageSize = 262144;
// A word address of 16 bits reaches byte addresses below 128 KB only.
constexpr int32_t kVpxWordReach = 131072;
constexpr int32_t kVpxWriteChunk = 256, kVpxReadChunk = 64;
constexpr int kVpxBootRxSize = 1024;
struct VPX_IMAGE {
    int32_t minAddr;  // lowest data address (kVpxImageSize: none)
    int32_t maxAddr;  // highest data address
    int32_t curAddr;  // next address to write or read
    int32_t chunk;    // bytes in the command in flight
    uint8_t data[kVpxImageSize];
};

// The command whose answer is awaited (bootAwait).
enum : int32_t {
    kVpxAwaitNone = 0,
    kVpxAwaitStart = 1,      // '!'
    kVpxAwaitErase = 2,      // 'E'
    kVpxAwaitProgram = 3,    // 'P'
    kVpxAwaitQuery = 4,      // 'Q'
    kVpxAwaitRead = 5,       // 'R'
    kVpxAwaitSignature = 6,  // 'S'
    kVpxAwaitV = 7,          // 'V'
    kVpxAwaitExit = 8,       // 'X'
};

constexpr int kVpxPins = 256;
constexpr int kVpxDevices = 32;   // 31 outputs and the wig-wag's name
constexpr int kVpxOutputs = 31;   // slots 0..30
constexpr uint8_t kVpxDevSystem = 253, kVpxDevWigwag = 254;
constexpr int32_t kVpxRollSlot = 29, kVpxPitchSlot = 30;

struct VPX_STATE {
    // Link
    int32_t online;        // 1 while the controller is online
    uint32_t lastRxTick;   // last good frame
    int32_t bootMode;      // 1 while the port runs the boot loader
    // Firmware loader
    VPX_BOOT_FRAME bootFrame;  // the command being sent
    int32_t loadState;         // -1 waiting for START, 0..26 the load's step
    int32_t bootAwait;         // kVpxAwait...: the command whose answer is awaited
    uint32_t bootSendTick;
    int32_t bootTimeout;       // ticks
    int32_t bootExpect;        // answer length that makes the answer ready
    uint8_t bootRx[kVpxBootRxSize];  // answer bytes since the command, NUL behind them
    int32_t bootRxCount;             // 0..1023
    char hexName[80];          // "VPXHW%02d.HEX"
    char hexPath[80];          // "/media/card/<hexName>"
    VPX_IMAGE image;           // the firmware to write
    VPX_IMAGE readback;        // the verify's copy, with the bytes read back
    int32_t verifyErrors;      // failed or mismatching reads of the verify
    uint8_t msg[kVpxFrameSize];  // the last frame received, or the one sent through the other display
    // Controller
    uint8_t hwVersion, swMajor, swMinor;  // hwVersion 0: no answer since the last start
    uint8_t specCopy[kVpxPins][4];
    uint32_t specTick[kVpxPins];
    uint8_t labelCopy[kVpxPins][17];
    uint32_t labelTick[kVpxPins];
    uint8_t enableCopy[kVpxPins][2];
    uint32_t enableTick[kVpxPins];
    VPX_FLAP_CFG flapCfg;
    uint32_t flapTick;
    VPX_TRIM_CFG rollCfg;
    uint32_t rollTick;
    VPX_TRIM_CFG pitchCfg;
    uint32_t pitchTick;
    VPX_WIGWAG_CFG wigwagCfg;
    uint32_t wigwagTick;
    VPX_SPEC_ACK wigwagAck;
    VPX_SYSTEM_CFG systemCfg;
    uint32_t systemTick;
    VPX_SPEC_ACK systemAck;
    uint8_t pinAck[kVpxPins][2];
    uint32_t pinAckTick[kVpxPins];
    VPX_DEVICE dev[kVpxDevices];
    // Link
    VPX_JOG flapJog, rollJog, pitchJog;
    // Controller
    VPX_STATUS status;
    uint8_t motorState[kVpxMotorStateSize];
    // Link: the start-up query cycle
    int32_t startupStep;     // 0..33
    int32_t startupSubStep;  // 0..2
    int32_t startupDone;
    // Controller
    uint8_t labelSeen[kVpxPins];
    uint8_t enableSeen[kVpxPins];
};
extern VPX_STATE G_Vpx;
// The frame buffer as the display link names it (item 24).
extern uint8_t (&G_vpxMsg)[kVpxFrameSize];

// The serial port of the controller; 5 (the start value): reached through the
// other display.
extern int32_t G_vpxPort;
// The device selected on the VP-X page: 0..30 an output, 254 the wig-wag.
extern int32_t G_vpxSelDevice;
// The device a VP-X set-up page edits (its SAVE acts on it).
extern int32_t G_vpxEditDevice;

// The analog channels of the trims' and the flap's positions (the instrument
// numbers ELEV_TRIM, AIL_TRIM and FLAP_ANG).
constexpr int32_t kVpxChannelPitchTrim = 23, kVpxChannelRollTrim = 24, kVpxChannelFlap = 25;

// The label of slot k (0..31), "" for another number.
const char* VPX_DeviceName(int32_t k);
// The status byte of output 0..30 (non-zero: a fault) and, through label when
// given, its label; 0 and "" for another number.
int VPX_CircuitStatus(int32_t device, const char** label);
// The position the controller reports for the analog channel of a trim or the
// flap while that device's position instrument is on in its configuration:
// returns 1 and the position byte, else 0.
int VPX_TrimFlapPosition(int32_t channel, int32_t* position);
