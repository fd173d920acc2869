// Shared between the files of the VP-X link only.
#pragma once
#include <cstdint>

#include "devices/serial.h"

// Builds the frame and sends it: to the controller's port, or as display-link
// item 24 when the controller hangs on the other display.
void VpxSend(uint8_t major, uint8_t minor, uint8_t destination, const uint8_t* payload, int32_t n);
// Big-endian helpers of the wire.
inline void VpxPut16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline uint16_t VpxGet16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// The log counters and framer counts of each file back to their start (tests).
void ResetVpxFrameState();
void ResetVpxRxState();
void ResetVpxLinkState();
void ResetVpxRelayState();
void ResetVpxCfgState();
// The VP-X port (a local one) switched to a framer, parser and baud index,
// reopened and its receive ring flushed: boot-loader mode and back.
void VpxSetPortMode(SerialFramerFn framer, SerialParseFn parser, int32_t baud);
