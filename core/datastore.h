// Flight-data store: what the rest of the program sets of it.
#pragma once
#include <cstdint>

// Data-store logging interval in seconds (SYSTEM key LOG_ENABLE).
extern int32_t G_logInterval;
