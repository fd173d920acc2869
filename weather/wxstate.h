// The weather state: what the rest of the program sets of it.
#pragma once
#include <cstdint>

struct WX_STATE {
    int32_t displayOption;  // weather display option 0..15, changed with the knob on the map
};
extern WX_STATE G_Wx;
