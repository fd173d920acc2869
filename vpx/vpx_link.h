// VP-X electrical system link: the controller's frames, the commands the
// display sends, the link watch and the controller's settings file
// (cfg/QXSVPX.QXC), the boot loader. The mirror of the controller (G_Vpx) and
// the frame layout are in records/vpx_mirror.h; the VP-X pages are
// vpx_pages/vpx_status_page.h and vpx_pages/vpx_setup_pages.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "records/vpx_mirror.h"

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
// Fills the port set-up's entry of kind 23 (vpx/serial_kinds.cpp; at start).
void InstallVpxHooks();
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
// No VP-X state, the flaps selected, the port through the other display (tests;
// the load page has its own, ResetVpxLoaderState, vpx_pages/vpx_setup_pages.h).
void ResetVpxState();
// The display-link handler of the VP-X module (item 24): a frame from the
// controller on the other display, or a command of the other display for the
// controller on this display's port.
void NetRxVpx(const uint8_t* datagram, int32_t length);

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
// 1 when the file existed and every record in it was sent, else 0. A record
// out of range is not sent and fails the restore; one that holds only what a
// SAVE writes for a record the controller never reported is not sent and
// fails nothing.
int VPX_RestoreCal();

// ---- Boot loader mode: the port's framer and parser ------------------

void VPX_BootRxFramer(int32_t port);
void VPX_BootRxParse(uint8_t* msg, int32_t length, int32_t port);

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
// The 4-byte value the boot loader requires with '!': the QXSVPX.QXC key
// SYSTEM.BOOT_UNLOCK (8 hex digits). Not part of G_Vpx, so that a link restart
// keeps it; VPX_ParseCfg sets it, VPX_WriteCfg writes it back only when set.
bool VPX_BootUnlockSet();
uint32_t VPX_BootUnlockValue();
void VPX_SetBootUnlock(bool set, uint32_t value);
