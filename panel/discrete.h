// The three discrete inputs on "/dev/qx4_duartio": switches of the aircraft
// (generic contact, fuel transfer, canopy, flaps, gear, remote push buttons).
//
// The device's state byte carries the pin levels of inputs 1, 2, 3 in bits 5,
// 6, 7, active low; bit 0 is the cooling-fan output when the byte is written back.
#pragma once
#include <cstdint>

constexpr int kInputCount = 3;

// Usage codes of an input.
enum : int32_t {
    INPUT_NONE = 0,
    INPUT_GENERIC = 1,
    INPUT_TANK_TRANSFER = 2,
    INPUT_CANOPY = 3,
    INPUT_FLAPS = 4,
    INPUT_GEAR = 5,
    INPUT_BUTTON_1 = 6,
    INPUT_BUTTON_5 = 7,
};

// One input's settings (SYSTEM keys INPUT_USAGE_n, INPUT_LOGIC_n,
// INPUT_TIMEOUT_n, INPUT_AUDIO_n, INPUT_LABEL_n) and its on-time counter.
struct INPUT_CFG {
    int32_t usage;    // usage code above
    int32_t logic;    // 0 "Norm Open" (on while the pin is low), 1 "Norm Closed"
    int32_t onTime;   // seconds on (runtime only)
    int32_t timeout;  // seconds on before the alert / the flashing label; 0 none
    int32_t audio;    // 0 OFF, 1 ON, 2 ABOVE 1500 RPM
    char label[32];
};

// The byte last read from the device (bit 0 is written back for the fan).
extern uint8_t G_inputState;
// Debounced on/off bits after the logic sense: input 1 bit 0 .. input 3 bit 2.
extern int32_t G_inputBits;
extern INPUT_CFG G_inputs[kInputCount];

// Clears G_inputBits and the three input records (on-time counters included):
// the SYSTEM settings loader calls it before it loads the input keys.
void ClearInputBlock();
// Opens the device (slot 13, InputsRx as receive callback) and prepares the labels.
void InitInputs();
// Receive callback of slot 13: the bytes of one read.
void InputsRx(const uint8_t* data, int32_t length);
// Once a second: the on-time counters.
void UpdateInputTimers();
// Once per frame on the flight pages while an input is on: the labels.
void DrawInputLabels();
