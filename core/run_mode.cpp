// The request for the set-up mode.
#include "core/run_mode.h"

int32_t G_enterCal = 0;
