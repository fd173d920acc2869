// Power supervision: line power, battery operation and the orderly power-down.
#pragma once
#include <cstdint>

enum : int32_t {
    POWER_LINE = 0,          // line power
    POWER_BAT_WAITING = 1,   // on battery, waiting for the pilot (countdown)
    POWER_SHUTDOWN = 2,      // shutting down
    POWER_BAT_AUTH = 3,      // on battery, authorised
    POWER_BAT_LOW = 4,       // low battery (countdown)
};
extern int32_t G_powerState;
