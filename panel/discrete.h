// The three discrete inputs on "/dev/qx4_duartio": switches of the aircraft
// (generic contact, fuel transfer, canopy, flaps, gear, remote push buttons).
//
// The device's state byte carries the pin levels of inputs 1, 2, 3 in bits 5,
// 6, 7, active low; bit 0 is the cooling-fan output when the byte is written back.
#pragma once
#include <cstdint>

#include "records/discretes.h"

// The byte last read from the device (bit 0 is written back for the fan).
extern uint8_t G_inputState;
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
