// The set-up mode and CHECK screen flags.
#include "records/setup_mode.h"

int32_t G_calPage = 0;
int32_t G_checkPage = 0;
int32_t G_checkHandles[kCheckHandles] = {};
int32_t G_dataCopyMinutes = 0;
