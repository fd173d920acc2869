// VP-X electrical system link.
#pragma once
#include <cstdint>

// The position the VP-X reports for analog channel 23 (pitch trim), 24 (roll
// trim) or 25 (flaps) when the position instrument of that device is switched
// on in the VP-X configuration: returns 1 and the position byte, else 0.
int VPX_TrimFlapPosition(int32_t channel, int32_t* position);

// Start-up when the VP-X module is configured.
void VPX_Init();
// The link watch (once a second).
void VPX_MonitorLink();
// Serial steps of the periodic system task.
void VPX_SendEfisData();
void VPX_StartupStep();
// The selected device slot of the VP-X page: 0 flaps, 29 roll trim, 30 pitch
// trim, 254 wig-wag, others power-switched devices.
extern int32_t G_vpxSelDevice;
