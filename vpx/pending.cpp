// Placeholders for the VP-X link until it is built.
#include "vpx/vpx.h"

// No VP-X configuration: no position instrument is on.
int VPX_TrimFlapPosition(int32_t, int32_t*) { return 0; }
