// VP-X electrical system link: the controller's frames, the commands the
// display sends, the link watch and the controller's settings file
// (cfg/QXSVPX.QXC). The mirror of the controller (G_Vpx) and the frame layout
// are in records/vpx_mirror.h.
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
// the load page has its own, ResetVpxLoaderState).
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
// 1 when the file existed and every record in it was sent, else 0. A record
// out of range is not sent and fails the restore; one that holds only what a
// SAVE writes for a record the controller never reported is not sent and
// fails nothing.
int VPX_RestoreCal();

// ---- Boot loader mode: the port's framer and parser ------------------

void VPX_BootRxFramer(int32_t port);
void VPX_BootRxParse(uint8_t* msg, int32_t length, int32_t port);

// The VP-X menu of the set-up mode in the rectangle (x, y)-(640, bottom); the
// third argument is not used.
void VPX_ConfigMenuPage(int32_t x, int32_t y, int32_t unused, int32_t bottom);
// The software load page inside the VP-X menu: 256 to stay, -1 back to the list.
int32_t VPX_SoftwareLoadPage(int32_t x, int32_t y);

// ---- Status page (CHECK sub-page 24) -----------------------------------

// The panel's static frame in G_drawList2 (G_checkHandles[14]), its drawing
// each frame and its keys: VPX_PageKey takes the softkeys (the pending
// G_keyEvent is cleared) and returns false, having done nothing else, for the
// knob pushes, turns and arrow keys it leaves to the knob actions.
void VPX_BuildStatusFrame();
void VPX_DrawStatusPage();
bool VPX_PageKey(int32_t event);
// The CHECK sub-page on entry from the engine speed (the VP-X page's way back
// to the checklists, and the CHECK screen's entry without a VP-X).
void SelectChecklistByRpm();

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
