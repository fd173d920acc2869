// The three discrete inputs' settings and their debounced state: the SYSTEM
// settings loader writes the settings, the inputs' reader (panel/discrete.cpp)
// the bits and on-times; the alert manager, the engine values and the pages
// read them.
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

// Debounced on/off bits after the logic sense: input 1 bit 0 .. input 3 bit 2.
extern int32_t G_inputBits;
extern INPUT_CFG G_inputs[kInputCount];
