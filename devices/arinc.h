// ARINC 429 adapter link (device kind 5, 57600 baud): the adapter behind a
// combined GPS and VOR/ILS navigator (a GNAV source) sends short binary frames
// of ARINC 429 words, and takes one frame of words for the navigator and the
// autopilot every 0.1 s.
//
// Input frame, as the STX/ETX framer hands it over (N + 9 bytes):
//   STX '$' type ('A', 'V', 'G') number (ASCII digit) N (0..64)
//   N data bytes (words of 4 bytes, most significant first)
//   8-bit sum of the data bytes, CR LF ETX
// Output frame (34 bytes): '$' 0x1C, six words least significant byte first,
// the brightness byte, three zero bytes, '*', the 8-bit sum of bytes 2..29,
// CR LF.
//
// A word carries its label (octal, as ARINC writes it) in the low byte and its
// status in bits 9 and 10.
#pragma once
#include <cstdint>

#include "core/numeric.h"

constexpr int kArincBlockCount = 5;  // slots 0..2, 3 unused, 4 for ports serving no source
constexpr int kArincDataMax = 64;
constexpr int kArincFrameOverhead = 9;  // STX '$' type number N ... sum CR LF ETX
constexpr int kArincOutFrameSize = 34;

// One label of a block: the word as received and what it decodes to.
struct ARINC_LABEL {
    uint32_t word;      // as received
    int32_t value;      // tenths of a degree, hundredths of a NM, tenths of a knot ... by label
    float degrees;      // latitude, longitude
    int32_t mhz, hundredths, flag16, flag14;           // frequency (034)
    uint8_t bits14, bit13;                             // course (0100): bits 14-15, bit 13
    char dir;                                          // deviations: 'L'/'R', 'U'/'D'
    float scale;
    uint8_t id1, id2;                                  // equipment identifier (0371)
    uint8_t discrete[7];                               // GPS discretes (0261), d1..d7
    uint8_t extra[4];                                  // vertical deviation (0117): kept at 0
    int32_t year, month, day, hours, minutes, seconds; // date (0260), time (0125)
    LOW_PASS filter;                                   // magnetic variation (0147)
    uint8_t ssm;        // status 0..3; below 2 not usable
    uint32_t tick;      // when decoded
    int32_t valid;      // 1 when the word in the last message carried this label
    int32_t missCount;  // staleness count and its tick, kept by the source update
    uint32_t missTick;
};

struct ARINC_BLOCK {
    uint8_t adapterSeen;  // 1 after any good message
    char version[6];      // the adapter's version text and its NUL
    int32_t versionNum;
    uint32_t rxTick;      // last good message
    int32_t vorValid;     // the last V1 message
    uint32_t vorTick;
    ARINC_LABEL vorFreq, vorCourse, locDev, gsDev, vorBearing, vorEquipId;
    int32_t gpsValid;     // the last G1..G4 message
    uint32_t gpsTick;
    ARINC_LABEL wptPosition;  // decoded by no message; its ssm is the G4 flag
    ARINC_LABEL gpsCourse, desiredTrack, wptBearing, crossTrack, vertDev, rollSteer, utcTime, magVar, distToGo,
        timeToGo, gpsDate, gpsDiscrete, latitude, longitude, groundSpeed, trackTrue, magHeading, latScale, vertScale,
        gpsEquipId;
    // Receive area.
    uint8_t rxOk;
    char msgType;
    uint8_t msgNum;
    int32_t msgLen;       // the data count N
    uint8_t data[kArincDataMax + 1];
    uint8_t rxSum;
    // Output area: the six words of the last frame and its sum; the last
    // 5-byte command; the output schedule position.
    uint32_t outWords[6];
    uint8_t outSum;
    uint8_t cmd[5];
    int32_t schedule;
};

extern ARINC_BLOCK G_Arinc[kArincBlockCount];
// The last roll-steering, vertical-deviation and vertical-command words sent
// (the ARINC test pages show them).
extern uint32_t G_arincRollSteerWord, G_arincVdevWord, G_arincVertCmdWord;

// The n bits below bit 31, negative when bit 31 is set.
int32_t BnrField(uint32_t word, int32_t n);
// Decodes the message held in the block's receive area.
void DecodeArincMsg(ARINC_BLOCK* block);

// Word builders of the output frame.
uint32_t ArincCourseWord(int32_t row);   // selected course (0100) of source row 0..3
uint32_t ArincVdevWord();                // vertical deviation (0117) of the CDI source
uint32_t ArincRollSteerWord();           // roll steering (0121)
uint32_t ArincGroundSpeedWord();         // ground speed (0312)
uint32_t ArincVertCmdWord();             // vertical command (0104)
uint32_t ArincHeadingWord(uint8_t label, double degrees);  // magnetic (0320) or true (0314) heading

// The 5-byte commands (a letter and a word, most significant byte first),
// written to the port and kept in its block. Not used in normal operation.
void SendArincCommand(int32_t port, char letter, uint32_t word);
void SendArincTestCmd(int32_t port);                         // 't', bare label 0324
void SendArincStatusCmd(int32_t port);                       // 's', bare label 0122
void SendArincRollCmd(int32_t port);                         // 'r', the roll-steering word
void SendArincHeadingCmd(int32_t port, int32_t headingTenths);  // 'h', a magnetic-heading word
// The output schedule of a port: 7, 8, 13, 15, 12 five times over, then 17,
// then again from the start.
int32_t NextArincSchedule(int32_t port);

// The blocks, the log limits, the version line and the source's per-slot
// counters back to start (tests).
void ResetArincState();
void ResetArincSourceState();
