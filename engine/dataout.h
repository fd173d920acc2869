// Engine data lines on the serial port of device kind 13: a configuration line,
// a header line naming the fields and a data line of 25 hexadecimal fields, each
// closed by a 16-bit byte sum in hexadecimal and CR LF.
//
//   CFG,8,8,35,8,8,0320\r\n                         (the first 16 cycles only)
//   HDR,AMP1,C1,...,OAT,17B4\r\n                    (every 15 data lines)
//   DATA,0000,...,0000,XXXX\r\n                     (every 50 ms)
#pragma once
#include <cstdint>
#include <span>

// The output state; the port is G_EngOutPort (engine/engine.h).
struct ENGINE_OUT_STATE {
    uint32_t startTick;  // tick of the port set-up
    int32_t active;      // 1 once the port set-up built the fixed lines
    char cfgLine[32];
    int32_t cfgLength;
    int32_t cfgSent;  // configuration lines sent so far; stops at 16
    char hdrLine[128];
    int32_t hdrLength;
    char dataLine[192];
    int32_t dataLength;
    int32_t cycle;  // 0..14; the header goes out ahead of the data line at 0
};
extern ENGINE_OUT_STATE G_engOut;

// Configuration lines sent after a port set-up; later cycles send the header
// alone.
constexpr int32_t kEngOutCfgLines = 16;
// Data lines per header.
constexpr int32_t kEngOutCycle = 15;
constexpr int32_t kEngOutFields = 25;

// Appends "%04X\r\n", the sum of the first length bytes (each unsigned)
// modulo 65536, and returns the new length (length + 6); 0 when the line and
// its check do not fit the buffer (nothing appended).
int32_t AppendLineCheck(std::span<char> buffer, int32_t length);
// Builds the data line from G_instValue and G_instLimits into G_engOut.
void BuildEngineDataLine();
// Clears the state and forgets the port (tests, restart).
void ResetEngineDataOutput();
