// The VectorNav VN-100 AHRS on a serial port (device kind 35, AHRS model 5):
// its ASCII sentences, the configuration the display keeps it in, the attitude
// into G_Ahrs, the composed status word, the airspeed aiding and the resets.
// The firmware upgrade and the magnetometer calibration run through the same
// sentence layer and share G_VnState. Main loop only.
//
// Sentences, both directions: "$VN" + three letters, comma-separated fields,
// "*", the checksum in upper-case hexadecimal, CR LF. The checksum covers the
// characters between "$" and "*": the 8-bit XOR (two digits) from start and
// after every reset, the CRC-16 of core/crc with initial value 0 (four digits)
// from the boot loader's "$VNFWU" acknowledgement on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/numeric.h"

struct MSG_ENTRY;

constexpr int32_t kVnAsyncYmr = 14;   // "$VNYMR", shown as "Raw"
constexpr int32_t kVnAsyncYmf = 246;  // "$VNYMF", shown as "Filtered"
constexpr int kVnTextSize = 32;
constexpr int kVnCmdSize = 249;       // what the formatter of SendVnCmd may fill
constexpr int kVnCalCmdSize = 256;
constexpr int kVnMaxSentence = 183;   // characters from "$" without an LF before the "$" is dropped
constexpr int32_t kVnFirmwareYmf = 1001144002;  // 1.1.144.2: from here on the unit sends "$VNYMF"

// What the display knows of the unit; a driver reset clears all but asyncType.
struct VN_INFO {
    int32_t asyncType;               // kVnAsyncYmr, kVnAsyncYmf, -1 at start
    int64_t firmwareNumber;          // a.b.c.d as "%d%03d%03d%03d"; 0 when malformed
    char firmwareText[kVnTextSize];  // "----" until known
    int32_t checksumMode;            // 8 or 16
    char modelText[kVnTextSize];     // register 1
    char serialText[kVnTextSize];    // register 3
};
extern VN_INFO G_VnInfo;

// Register 51 (velocity compensation), from read replies and write acknowledgements.
struct VN_REG51 {
    int32_t valid;
    int32_t mode;
    float velocityTuning;
    float rateTuning;
};

// Boot-loader state, driven by the firmware upgrade.
struct VN_BOOT {
    int32_t bootMode;      // 1 from the "$VNFWU" acknowledgement to the next driver reset
    int32_t awaitBanner;   // 1 while the framer waits for the boot loader's banner
    int32_t bannerSeen;
    int32_t blockIndex;    // the record sent last
    int32_t recordCount;
    MSG_ENTRY* progressMsg;
    int32_t checksumRepeats;  // consecutive code 5s for the record in blockIndex
};

// State of the magnetometer calibration kept by the driver.
struct VN_MAGCAL {
    int32_t sampleCount;
    int32_t headingSum;     // tenths of a degree turned in this run
    int32_t lastHeading;    // tenths, of the last stored sample
    double lastMag[3];
    double accMean[3];
    double fieldH, fieldV;  // expected horizontal and vertical field, gauss
    double refFrame[9];     // register 26, row by row
    double refFrameT[9];    // its transpose
    uint32_t cmdTime;       // the page's last command
};

// The driver's working state, shared by the VectorNav files only.
struct VN_STATE {
    // The nine confirmations of the configuration.
    int32_t rate5Set, modelRead, serialRead, ironCalRead, firmwareRead, asyncTypeOk, vpeOk, magModeOk, rate25Ok;
    int32_t started;            // the clocks were stamped once after start
    int32_t statusAndTimeSeen;  // an attitude sentence with both "S" and "T" arrived
    int32_t resetHold;
    uint32_t resetTime, lastMsgTime, statusTime;
    uint32_t transCount;        // the unit's "T" count, 200 per second
    int32_t statusReceived;
    // Aiding.
    int32_t aidEnable;
    uint32_t aidWriteTime;
    float speedWritten, speedRead;  // m/s
    uint32_t aidAckTime;
    int32_t rxFail, mismatchFail, mismatchSeen;
    int32_t failCount;
    uint32_t aidDisabledTime;
    int32_t prevAidDisabled;
    // Status field.
    int32_t statusFail;
    int32_t poorSolution;
    uint32_t poorTime;
    int32_t gyroSaturation;
    uint32_t gyroTime;
    int32_t statusLogCount;
    uint32_t statusLogTime;
    int32_t ironCalRequired, saveNeeded, magCalActive;
    char calCmd[kVnCalCmdSize];  // a remembered register-23 write, "" when none
    uint32_t poll44Time, poll51Time, stepTime, saveTime;
    // Filters of the attitude sentence.
    LOW_PASS slipLp;
    MEAN_FILTER slipMean;
    int32_t slipStarted;
    LOW_PASS loadLp;
    int32_t loadStarted;
    LOW_PASS yawLp;
    int32_t yawStarted;
    VN_REG51 reg51;
    VN_BOOT boot;
    VN_MAGCAL magcal;
    // The factory-settings sequence: 0 idle, 1 "$VNRFS*" sent, 2..6 its writes.
    int32_t factoryStep;
    uint32_t factoryTime;
};
extern VN_STATE G_VnState;

// What a driver reset keeps: the run's log limits and the counts of dropped
// input (a diagnostic of the link; nothing acts on them).
struct VN_RUN {
    int32_t commErrLogs;      // checksum and unknown-sentence lines, 9 a run
    int32_t noDataLogs, rxTimeLogs, mismatchLogs, statusTimeLogs;
    int32_t ymfRewrites;      // register 6 rewritten to YMF, 9 a run
    int32_t vnErrLogged;
    uint32_t vnErrTime;       // "$VNERR" lines at most once a second
    int32_t versionFileRead;  // the firmware check opened the version file (once a run)
    uint32_t badChecksums, overlongDropped, badFields, unknownSentences;
};
extern VN_RUN G_VnRun;

// The port's framer: cuts "$" .. LF sentences out of the receive ring; while
// the boot loader's banner is awaited, FrameVnBanner takes over.
void FrameVnMsg(int32_t port);
// The port's parser: one whole sentence with its CR LF.
void ParseVnMsg(uint8_t* msg, int32_t length, int32_t port);
// Formats a command ending in "*" into kVnCmdSize bytes, appends the checksum
// of the current mode and CR LF, and writes it to the port.
void SendVnCmd(int32_t port, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// "$VNRST*", then the driver starts over: confirmations, checksum mode, texts,
// counters, flags, filters, register 51, calibration and boot-loader state
// cleared, every time stamp now, and a hold of 5 s on configuration.
void SendVnReset(int32_t port);
// The aiding step of SendAhrsAiding for model 5 (every 0.1 s): the silence
// watch, the aiding and status watches and the "$VNWRG,50" aiding write.
void SendVnAidingStep(int32_t port);

// Checksums as the unit computes them over the characters between "$" and "*".
uint8_t VnChecksum8(const char* text, size_t length);
uint16_t VnChecksum16(const char* text, size_t length);
// a.b.c.d as the number "%d%03d%03d%03d"; 0 for fewer than four parts or a
// part that is not a number 0..999.
int64_t VnFirmwareNumber(const char* text);

// Driver state as at program start (tests).
void ResetVnState();

// The firmware upgrade's and the calibration's parts reached from the driver.
void FrameVnBanner(int32_t port);                                // the banner wait
void CheckVnFirmware(int32_t port);                             // after the first register-4 reply
void ParseVnBootReply(int32_t port, const char* msg, int32_t length);  // "$VNBLD"

// The calibration page's part of the sentence layer (attitude_pages/
// vectornav_magcal.cpp), installed at start: the register-252 replies go to
// `measure`, and ResetVnState calls `reset` (the page's own state as at
// program start). Unset, the replies are dropped.
struct VN_CAL_HOOKS {
    void (*measure)(int32_t port, const char* msg, int32_t length);
    void (*reset)();
};
extern VN_CAL_HOOKS G_vnCalHooks;
