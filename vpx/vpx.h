// VP-X electrical system link: the controller's frames, the mirror of the
// controller (G_Vpx), the commands the display sends, the link watch and the
// controller's settings file (cfg/QXSVPX.QXC).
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

// Frame counts of the run (the display's own diagnostics).
struct VPX_COUNTERS {
    uint32_t good;          // frames that passed the check
    uint32_t badCheck;      // check byte wrong, or frame short
    uint32_t oversize;      // longer than the 75 bytes the display holds
    uint32_t unknown;       // good frames of no known class
    uint32_t relayed;       // item-24 frames written to the controller
    uint32_t relayDropped;  // item-24 frames not written
};
extern VPX_COUNTERS G_vpxCounters;

// ---- Slot table -------------------------------------------------------

// One output slot: its settings-file key prefix (also its location text), the
// name it gets when it has none, and the breaker range its pages allow.
struct VPX_SLOT {
    const char* prefix;
    const char* fixedName;  // null: none
    int32_t breakerMin, breakerMax;  // 0, 0: none
};
extern const VPX_SLOT G_vpxSlots[kVpxDevices];

// ---- Frame layer -------------------------------------------------------

// The check byte over count bytes (0xFF for none).
uint8_t VPX_CalcCheck(const uint8_t* bytes, int32_t count);
// 1 when frame holds length >= its whole size and its check byte is right.
int VPX_CheckCrc(const uint8_t* frame, int32_t length);
// The framer of a port of kind 23, and the parser it hands frames to.
void VPX_FrameRx(int32_t port);
void VPX_ParseMsg(uint8_t* frame, int32_t length, int32_t port);
// Builds a whole frame into out (at least 75 bytes, zero-filled first);
// returns its length n + 9.
int32_t VPX_BuildFrame(uint8_t major, uint8_t minor, uint8_t destination, const uint8_t* payload, int32_t n,
                       uint8_t* out);
// 1 when the display sends this class with this payload length (never 0x10/2).
int VPX_IsCommandClass(uint8_t major, uint8_t minor, uint8_t n);

// ---- Senders -------------------------------------------------------------

void VPX_SendStartupQuery();
void VPX_EnterBootLoader();
void VPX_SendDevSpec(int32_t pin, int32_t breaker, int32_t switchId, int32_t fault);
void VPX_SendSystemCfg();
void VPX_SendTrimCfg(int32_t device);
void VPX_SendFlapCfg();
void VPX_SendWigwagCfg();
void VPX_SendSpecQuery(int32_t device);
void VPX_SendPinQuery(int32_t pin);
void VPX_SendEnableQuery(int32_t pin);
void VPX_SendDevicePower(int32_t on);
void VPX_SendTrimJog(int32_t device);
void VPX_SendFlapJog();
void VPX_SendWigwagOnOff();
void VPX_SendDeviceClear(int32_t pin);
void VPX_SendEfisData();

// ---- Link ----------------------------------------------------------------

// (Re)starts the link: clears the state (the last good frame's time stays),
// reads the settings file and sends the first start-up query.
void VPX_Init();
// One step of the start-up query cycle.
void VPX_StartupStep();
void VPX_NextStartupStep();
void VPX_NextStartupSubStep();
void VPX_ResetStartupStep();
void VPX_ResetStartupSubStep();
// The link watch (every 0.5 s): offline after 5 s without a good frame, online
// again on a status with a non-zero total current.
void VPX_MonitorLink();
// Repeats a held jog once 0.2 s have passed since it was sent (every pass of
// the system task); a released key ends it without a frame.
void VPX_RepeatJogs();
// The label of slot k (0..31), "" for another number.
const char* VPX_DeviceName(int32_t k);
// The status byte of output 0..30 (non-zero: a fault) and, through label when
// given, its label; 0 and "" for another number.
int VPX_CircuitStatus(int32_t device, const char** label);
// The position the controller reports for analog channel 23 (pitch trim), 24
// (roll trim) or 25 (flaps) while that device's position instrument is on in
// its configuration: returns 1 and the position byte, else 0.
int VPX_TrimFlapPosition(int32_t channel, int32_t* position);
// No VP-X state, the flaps selected, the port through the other display (tests).
void ResetVpxState();

// ---- Received messages ------------------------------------------------

using VpxHandler = void (*)(const uint8_t* frame);
void VPX_RxIgnore(const uint8_t* frame);
void VPX_RxVersion(const uint8_t* frame);
void VPX_RxDevSpec(const uint8_t* frame);
void VPX_RxSystemCfg(const uint8_t* frame);
void VPX_RxTrimCfg(const uint8_t* frame);
void VPX_RxFlapCfg(const uint8_t* frame);
void VPX_RxWigwagCfg(const uint8_t* frame);
void VPX_RxSpecAck(const uint8_t* frame);
void VPX_RxDevLabel(const uint8_t* frame);
void VPX_RxDevEnable(const uint8_t* frame);
void VPX_RxStatus(const uint8_t* frame);
void VPX_RxCurrents(const uint8_t* frame);
void VPX_RxMotorState(const uint8_t* frame);
void VPX_RxDevStatus(const uint8_t* frame);

// ---- Settings file (cfg/QXSVPX.QXC) -----------------------------------

constexpr int kVpxCfgPairs = 173;
int VPX_WriteCfg();
void VPX_SaveCfgFile();
void VPX_LoadCfgFile();
void VPX_ParseCfg();
void VPX_SetFixedDefaults();
void VPX_SaveEditedDevice();
// 1 when the file existed and every record in it was in range and sent, else 0.
int VPX_RestoreCal();

// ---- Boot loader mode: the port's framer and parser ------------------

void VPX_BootFrameRx(int32_t port);
void VPX_BootParseMsg(uint8_t* msg, int32_t length, int32_t port);

// The VP-X menu of the set-up mode in the rectangle (x, y)-(640, bottom); the
// third argument is not used.
void VPX_ConfigMenuPage(int32_t x, int32_t y, int32_t unused, int32_t bottom);
// The software load page inside the VP-X menu: 256 to stay, -1 back to the list.
int32_t VPX_SoftwareLoadPage(int32_t x, int32_t y);

// ---- Status page (CHECK sub-page 24) -----------------------------------

// The panel's static frame in G_drawList2 (G_checkHandles[14]), its drawing
// each frame and its keys (the pending G_keyEvent).
void VPX_BuildStatusFrame();
void VPX_DrawStatusPage();
void VPX_PageKey();

// ---- Set-up pages (inside the VP-X menu of the set-up mode) -------------

// The page the VP-X menu shows: -1 the list, 0 flaps, 1..28 an output's pin
// page, 29 roll trim, 30 pitch trim, 253 system, 254 wig-wag, 256 software load.
extern int32_t G_vpxCfgPage;
// The device pages: each draws at (x, y) and returns the page to show next
// (its own id to stay, -1 back to the list).
int32_t VPX_SystemPage(int32_t x, int32_t y);
int32_t VPX_WigwagPage(int32_t x, int32_t y);
int32_t VPX_FlapPage(int32_t x, int32_t y);
int32_t VPX_RollTrimPage(int32_t x, int32_t y);
int32_t VPX_PitchTrimPage(int32_t x, int32_t y);
int32_t VPX_PinPage(int32_t x, int32_t y, int32_t slot);
// Texts: the controller type of a VPX_INSTALLED value, the switch input of a
// switchId and the error of a configuration acknowledgement (any number).
const char* VPX_TypeName(int32_t installed);
const char* VPX_SwitchName(int32_t switchId);
const char* VPX_AckErrorText(int32_t code);
// The list shown with item 1 selected, every page at its entry (tests).
void ResetVpxCfgPagesState();
// The palette index of output slot's dot: 21 while the controller is silent or
// for another number, else 2 faulted, 31 off, 5 on, 21 neither.
int VPX_StatusColor(int32_t slot);
// ---- Firmware loader ------------------------------------------------------

// One step of the load (one per set-up pass); returns loadState after it.
int32_t VPX_LoadStep();
// Reads and checks a whole Intel HEX file into image: 1 when it was read to its
// end record and holds data the boot loader can place, else 0 (with a log line
// naming the line and the reason).
int VPX_LoadHexFile(const char* path, VPX_IMAGE* image);
// One Intel HEX record of a line, measured from its ':'.
struct VPX_HEX_RECORD {
    int32_t count;    // data bytes
    int32_t address;  // 16-bit offset
    int32_t type;     // 0 data, 1 end, 2 segment, 3 start, 4 linear, 5 start
    uint8_t data[255];
};
// 1 when text (length characters) holds a valid record, else 0.
int VPX_ParseHexRecord(VPX_HEX_RECORD* record, const char* text, int32_t length);
// Answer handling of the command in flight.
int VPX_BootAnswerReady();
int VPX_BootCheckAnswer();
// The boot loader's commands: each flushes the receive ring, sends its frame,
// waits and records the answer it awaits.
void VPX_BootSendStart();
void VPX_BootSendQuery();
void VPX_BootSendSignature();
void VPX_BootSendErase();
void VPX_BootSendProgram();
void VPX_BootSendRead();
void VPX_BootSendExit();
void VPX_BootSendV();
// The warning and progress lines of the load page from (x, y); the first
// argument is not used.
void VPX_LoadProgressDraw(int32_t unused, int32_t x, int32_t y);
// The 4-byte value the boot loader requires with '!': the QXSVPX.QXC key
// SYSTEM.BOOT_UNLOCK (8 hex digits). Not part of G_Vpx, so that a link restart
// keeps it; VPX_ParseCfg sets it, VPX_WriteCfg writes it back only when set.
bool VPX_BootUnlockSet();
uint32_t VPX_BootUnlockValue();
void VPX_SetBootUnlock(bool set, uint32_t value);
// The load page back to its entry state (tests).
void ResetVpxLoaderState();
