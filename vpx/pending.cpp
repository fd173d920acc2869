// Placeholders for the VP-X link until it is built.
#include "vpx/vpx.h"

// No VP-X configuration: no position instrument is on.
int VPX_TrimFlapPosition(int32_t, int32_t*) { return 0; }

// No VP-X link yet.
void VPX_Init() {}
void VPX_MonitorLink() {}
void VPX_SendEfisData() {}
void VPX_StartupStep() {}

// VP-X page: the flaps selected.
int32_t G_vpxSelDevice = 0;
