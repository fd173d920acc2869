// The Dynon AHRS on a serial port (device kind 28, AHRS model 1, 115200 baud,
// receive only): fixed-column ASCII lines ending in CR LF into G_Ahrs. Nothing
// is sent to the unit; no offsets, no aiding, no link broadcast.
//
// A message runs from the LF that ended the line before (position 0) through
// this line's CR, at least 53 bytes. Columns, counted from that LF:
//    8-11 pitch, degrees x 10        12-16 roll, degrees x 10
//   17-19 heading, degrees           29-32 rate of turn, degrees x 10 a second
//   33-35 lateral g x 100            36-38 vertical g x 10
//   41-43 status, three hex digits   49-50 checksum, two hex digits
// The checksum is the sum of bytes 0-48 modulo 256.
#pragma once
#include <cstdint>

constexpr int32_t kDynonMinLength = 53;   // shorter messages are dropped
constexpr int32_t kDynonChecksumAt = 49;  // the sum covers the bytes before it

// The run's counts of dropped lines (tests and diagnostics; nothing acts on
// them) and the stamps of their rate-limited log lines.
struct DYNON_RUN {
    uint32_t goodLines;
    uint32_t shortLines;    // 52 bytes or fewer
    uint32_t badChecksums;  // the sum does not match (or is not hexadecimal)
    int32_t shortLogged, crcLogged;
    uint32_t shortLogTime, crcLogTime;
};
extern DYNON_RUN G_DynonRun;
// Counts and log stamps as at start (tests).
void ResetDynonState();

// The sum of bytes 0-48 of a message modulo 256 (the message is at least 49 bytes).
uint8_t DynonChecksum(const uint8_t* msg);
