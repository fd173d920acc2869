// The Crossbow AHRS500 on a serial port (device kind 36, AHRS model 0, 9600
// baud): its 26-byte attitude messages into G_Ahrs, the 32-byte air-data
// aiding message once a second, and the alignment discrete (GPIO 92) that the
// magnetometer alignment page drives. Main loop only.
//
// Attitude message, big-endian, signed 16-bit values unless noted:
//   0-1 preamble AA 55      2-3 roll        4-5 pitch       6-7 heading
//   8-9 roll rate         10-11 pitch rate 12-13 yaw rate  14-19 accel X, Y, Z
//  20-21 unused           22-23 status word (unsigned)   24-25 checksum
// Angles are full scale +-180 degrees; rates scale by 12000 / 32768 into
// tenths of a degree per second, accelerations by 15000 / 32768 into milli-g.
// The checksum is the sum of bytes 2-23 remainder 65535.
//
// Aiding message: AA 55, 18 x FF, true airspeed in sixteenths of a knot
// (unsigned), pressure altitude in tens of feet (signed 32-bit), 4 x FF, the
// sum of bytes 2-29 in 16 bits remainder 65535.
//
// A message ends where the next preamble begins: the framer hands a message
// on when the preamble of the one after it has arrived, and drops (and logs)
// a start whose next preamble comes later than 26 bytes on.
#pragma once
#include <cstdint>

constexpr int kAhrs500MsgSize = 26;
constexpr int kAhrs500AidingSize = 32;

// Counts of the run: every bad message is counted, whatever the log shows.
struct AHRS500_RUN {
    uint32_t messages;        // accepted messages (the status log's counter)
    uint32_t badLength;       // parser calls with a length other than 26
    uint32_t badChecksum;
    uint32_t falsePositives;  // starts dropped by the framer
    uint32_t logTime[3];      // the last line of each kind, one a second at most
    uint8_t logged[3];
    // Filter accumulators, values scaled by 256.
    int32_t slipAcc, loadAcc, yawAcc;
};
extern AHRS500_RUN G_Ahrs500Run;

// The checksum of a message's bytes 2..length-3 as the unit computes it
// (sum of unsigned bytes, remainder 65535).
uint16_t Ahrs500Checksum(const uint8_t* msg, int32_t length);
// The aiding message from G_AirData.
void BuildAhrs500Aiding(uint8_t out[kAhrs500AidingSize]);
// Builds and writes the aiding message (SendAhrsAiding for model 0).
void SendAhrs500Aiding(int32_t port);

// The alignment pulse on GPIO 92 (0, then 1 a second later, then 0 a second
// after that; twice in a row for the leveling time-out) runs on the clock:
// StepAhrs500Pulse, called on every main-loop pass and by the alignment page
// (attitude_pages/ahrs500_align.h), writes each edge when it falls due. While a
// pulse runs, the page's own writes to the pin wait for its end and its
// softkey is not taken; leaving the page ends it with the pin at 0.
bool Ahrs500PulseRunning();
// Starts the pulse (times 2: twice in a row) unless one runs; its first edge
// is written now.
void StartAhrs500Pulse(int times);
void StepAhrs500Pulse();
void EndAhrs500Pulse();
// The pin write of the page: now, or at the end of a running pulse.
void SetAhrs500AlignPin(int value);

// The driver's state and the pulse as at program start (tests; the page's is
// ResetAhrs500AlignPage).
void ResetAhrs500State();
