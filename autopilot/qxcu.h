// The control head on a serial port (device kind 27, 9600 baud): text lines of
// a "$" command name, optionally a comma and a decimal value, ended by CR LF,
// both ways. Its knobs and buttons act through the knob setters and are told
// to the other displays; the display answers each command with the state it
// touched, sends its whole state at start and on request, and repeats it once
// a second while the head is silent. What the rest of the program calls is in
// autopilot/ap_control.h; this is the head's own table and state (tests,
// fuzzing).
#pragma once
#include <cstdint>

#include "devices/serial.h"

constexpr int kQxcuCmdCount = 35;
constexpr int kQxcuLineMax = 127;           // longer lines are dropped whole
constexpr uint32_t kQxcuSilenceTicks = 0x18000;  // 3 s without a command: repeat

// A command's handler: the port it came from, its value text (nullptr when
// the line has no comma) and the value's length.
using QxcuHandler = void (*)(int32_t port, const char* value, int32_t length);

// The command names and their handlers, parallel, in table order; a null
// handler means the command is known and ignored.
extern const char G_qxcuCmdNames[kQxcuCmdCount][16];
extern const QxcuHandler G_qxcuCmdFuncs[kQxcuCmdCount];

// The state of the link.
struct QXCU_STATE {
    uint32_t lastCmdTick;   // stamped by every recognised command
    int32_t stdBaro;        // set by "$BSY", cleared by "$BSN": the repeat leaves the baro out
    int32_t framerState[kSerialPortCount];  // per serial port: 1 waiting for "$", 0 inside a line
};
extern QXCU_STATE G_qxcu;

// A command's value as a whole int32 decimal (an optional sign and digits,
// nothing else); false for anything else, which counts as no value.
bool QxcuValue(const char* value, int32_t length, int32_t* out);

// The senders, each to one port (one write of at most 128 bytes); the
// no-argument forms in autopilot/ap_control.h send to G_qxcuPort.
void QXCU_SendBaroTo(int32_t port);
void QXCU_SendModesTo(int32_t port);
void QXCU_SendHdgBugTo(int32_t port);
void QXCU_SendCourseTo(int32_t port);
void QXCU_SendAltBugTo(int32_t port);
void QXCU_SendVsBugTo(int32_t port);
void QXCU_SendDimTo(int32_t port);
// Baro, modes, bugs, course and dim, then "$GD".
void QXCU_SendAll(int32_t port);

// No head port, no command yet, the standard-baro flag clear, every framer
// waiting for "$".
void ResetQxcuState();
