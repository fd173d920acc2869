// The EFIS data packet: 73 bytes of engine and air data that a port of device
// kind 6 sends another EFIS eight times a second, rebuilt before every second
// send. Byte layout in devices/efis_out.cpp.
#pragma once
#include <cstdint>

constexpr int kEfisPacketSize = 73;

struct EFIS_OUT {
    uint32_t sendTick;  // tick of the last send
    int32_t rebuild;    // 1: build the packet before the next send
    uint8_t packet[kEfisPacketSize];
};
extern EFIS_OUT G_EfisOut;
// The port that sends it (set by the port set-up for kind 6).
extern int32_t G_cheltonPort;

// Rebuilds the packet from the live engine and air-data values.
void BuildEfisPacket();
// The output starts afresh: cleared, sendTick now, the next send built first.
void ResetEfisOutput();
// One periodic send (every 0.125 s): rebuild every second time, then write
// the 73 bytes to G_cheltonPort.
void SendEfisOutput();
// The output and its port as at start (tests).
void ResetEfisOutputState();

// Byte helpers of the packet's values: the low byte of a value; a byte value
// of 205 or more as that value minus 256, smaller ones unchanged.
uint8_t EfisLowByte(int32_t value);
int32_t EfisByteToSigned(int32_t value);
