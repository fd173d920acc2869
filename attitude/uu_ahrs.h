// The Crossbow 'UU'-packet AHRS on a serial port (device kind 1, AHRS model 2,
// 57600 baud). Its magnetometer alignment page is attitude_pages/mag_align.h.
// Main loop only.
//
// Packets, both directions: 'U' 'U', a two-character type, a length byte n, n
// payload bytes and the CRC-16 (CalcAhrs525Crc) of the type, length and
// payload, most significant byte first: n + 7 bytes in all. Payload words are
// 16-bit big-endian. The framer works on the port's receive ring and hands
// each whole packet, from its type on, to ParseUuPacket.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/numeric.h"

constexpr int kUuSettlePackets = 74;  // attitude packets dropped after start and every power cycle
constexpr int kUuMaxLogs = 9;         // resync and diagnostic-packet lines a run
constexpr int kUuPacketMax = 255 + 7;

// The port's framer state and the driver's attitude state.
struct UU_FRAME {
    int32_t hunting;  // 1 while looking for "UU"
    int32_t tossed;   // bytes passed over while hunting
    int32_t count;    // bytes of the packet collected so far
    int32_t start;    // ring index of its first 'U'
    int32_t prevU;    // the byte examined before was a 'U' (while hunting)
};
struct UU_STATE {
    UU_FRAME frame[9];
    int32_t auCount;  // attitude packets since start or the last power cycle (stops at 75)
    LOW_PASS slipLp;
    MEAN_FILTER slipMean;
    int32_t slipStarted;
    LOW_PASS loadLp;
    int32_t loadStarted;
    LOW_PASS yawLp;
    int32_t yawStarted;
};
extern UU_STATE G_UuState;

// What a run keeps: the log limits and the counts of bad input (a diagnostic of
// the link; nothing acts on them).
struct UU_RUN {
    int32_t resyncLogs, f7Logs, t1Logs, t0Logs;
    uint32_t auCrcTime, f7CrcTime;  // bad-CRC lines at most once a second
    int32_t auCrcLogged, f7CrcLogged;
    uint32_t badCrc;        // packets of any type with a CRC that does not match
    uint32_t shortPackets;  // a known type with fewer payload bytes than it needs
    uint32_t unknownTypes;
    uint32_t resyncs;       // starts found after bytes passed over
    uint32_t tossedBytes;
    uint32_t requests;      // "GP" packets sent
};
extern UU_RUN G_UuRun;

// CRC-16 of polynomial 0x1021 from 0x1D0F ("123456789" gives 0xE5CC).
uint16_t CalcAhrs525Crc(const uint8_t* bytes, int32_t count);
// One whole packet from its type through its CRC (n + 5 bytes): checked and
// handled by type. Shorter input than the length byte asks for is dropped.
void ParseUuPacket(const uint8_t* pkt, int32_t length, int32_t port);
// Asks the unit for a packet of the given type ("GP").
void SendUuRequest(int32_t port, const char type[2]);
// The aiding packet "GD" (18 bytes) from the air data.
void BuildUuAiding(uint8_t out[18]);

// Driver state as at program start (tests).
void ResetUuState();
