// The serial port table: nine port records (0..4 the UART ports, 5 the no-port
// record, 6..8 spare), each with a receive slot holding a 16384-byte ring. The
// file dispatcher hands a port's bytes to its receive callback, which appends
// them to the ring; the port's framer, polled on every main-loop pass, cuts
// whole messages out of the ring and hands each to the port's parser.
#pragma once
#include <cstdint>

constexpr int kSerialPortCount = 9;
constexpr int kSerialUartCount = 5;
constexpr int kSerialNoPort = 5;
constexpr int kSerialRingSize = 16384;
constexpr int kSerialMsgMax = 1024;
constexpr int kSerialKindCount = 49;   // device kinds 0..48
// The device kinds (a port's func), named after their display names in
// G_SerialFuncNames.
constexpr int32_t kSerialKindDisabled = 0, kSerialKindXbowAhrs58212 = 1, kSerialKindNmea4800 = 2,
                  kSerialKindTrafficIcarus = 3, kSerialKindSl30 = 4, kSerialKindArinc = 5,
                  kSerialKindAvtnChelton = 6, kSerialKindTest = 7, kSerialKindAvtnArnav = 8,
                  kSerialKindFadecSbc100 = 9, kSerialKindFadecSbc250 = 10, kSerialKindArincDownload = 11,
                  kSerialKindQxsCal = 12, kSerialKindOpTech = 13, kSerialKindNmeaAvtn = 14,
                  kSerialKindTrafficShadinAlt = 15, kSerialKindGarminAt = 16, kSerialKindMagellan = 17,
                  kSerialKindNorthstar = 18, kSerialKindQxsGps58301 = 19, kSerialKindTraffic = 20,
                  kSerialKindRemoteNav = 21, kSerialKindAvtnAvtn = 22, kSerialKindVpx = 23,
                  kSerialKindCoGuard = 24, kSerialKindAdsb57k = 25, kSerialKindArincTcas = 26,
                  kSerialKindQxcu = 27, kSerialKindDynonAhrs = 28, kSerialKindSbgAhrs = 29,
                  kSerialKindAvtnIcarus = 30, kSerialKindQxPilot = 31, kSerialKindLevilAhrs = 32,
                  kSerialKindAdsb115k = 33, kSerialKindNmeaIcarus = 34, kSerialKindQxsAhrs58210 = 35,
                  kSerialKindXbowAhrs58211 = 36, kSerialKindAtsComm58420 = 37, kSerialKindSandiaXpdr = 38,
                  kSerialKindGarminXpdr = 39, kSerialKindAdsb38k = 40, kSerialKindValNavComm = 41,
                  kSerialKindVrTurbineEiu = 42, kSerialKindQxsXpdr58409 = 43, kSerialKindQxsGps58302 = 44,
                  kSerialKindGtrGnc2xx = 45, kSerialKindQxsAdsb58412 = 46, kSerialKindAvtnNmea = 47,
                  kSerialKindAvtnFadc1 = 48;
constexpr int kSerialBaudCount = 12;   // baud indexes 0..11
constexpr long kSerialCaptureLimit = 2097152;

using SerialRxFn = void (*)(const uint8_t* data, int length);
using SerialFramerFn = void (*)(int32_t port);
// A parser gets a NUL-terminated copy of one message; it may change the copy.
using SerialParseFn = void (*)(uint8_t* msg, int32_t length, int32_t port);

struct SERIAL_PORT {
    int32_t port;      // the record's own index
    int32_t func;      // device kind 0..48, 0 disabled
    int32_t baud;      // baud index 0..11
    int32_t msgParsed; // set by the port's parser on a good message
    int32_t fileSlot;  // FILE slot of the open device (4..8 for ports 0..4)
    SerialRxFn fpRxCallback;
    SerialFramerFn fpFramer;
    SerialParseFn fpMsgParse;
    uint32_t outTick;  // last periodic output
    uint32_t outTick2;
    int32_t rxLogOn;   // raw receive capture active
    char rxLogPath[80];
    int32_t txLogOn;   // raw transmit capture active
    char txLogPath[80];
};

struct SERIAL_RX_BUF {
    int32_t spare;                   // written only by SerialResetSlot
    uint8_t ring[kSerialRingSize];
    uint8_t msg[kSerialMsgMax + 1];  // the current message and its NUL
    int32_t eom;                     // ring index of the last byte of the message
    int32_t bom;                     // ring index of its first byte
    int32_t wP;                      // where the next received byte goes
    int32_t rP;                      // the next byte a framer or reader looks at
    uint32_t msgTime;                // tick of the last SerialCopyMsg
    char txBuf[1024];                // SerialPrintf's formatting buffer
};

extern SERIAL_PORT G_Serial[kSerialPortCount];
extern SERIAL_RX_BUF G_SerialRx[kSerialPortCount];
// The port table, the slots and the framer states back to their start (tests).
void ResetSerialState();
// Framer states (1 waiting for a start, 0 inside a message) of the '$', the
// STX/ETX and the aviation-format framers.
extern int32_t G_SerialFramerState[kSerialPortCount];
extern int32_t G_SerialStxState[kSerialPortCount];
extern int32_t G_SerialNavState[kSerialPortCount];

// Display names of the device kinds and baud indexes. SerialKindName and
// SerialBaudName give "?" for a number outside the table (logged once).
extern const char G_SerialFuncNames[kSerialKindCount][20];
extern const char G_SerialBaudNames[kSerialBaudCount][16];
const char* SerialKindName(int32_t kind);
const char* SerialBaudName(int32_t baud);

// Receiving and reading the ring.
void SerialRxPut(int32_t port, const uint8_t* data, int32_t length);
int32_t SerialReadBytes(int32_t port, uint8_t* buffer, int32_t n, int32_t consume);
int32_t SerialRead(int32_t port, uint8_t* buffer, int32_t n);
int32_t SerialPeek(int32_t port, uint8_t* buffer, int32_t n);
int32_t SerialRxCount(int32_t port);
void SerialFlushRx(int32_t port);
bool SerialHasParser(int32_t port);
// Copies the ring from bom to eom into msg (at most 1024 bytes), NUL after it.
int32_t SerialCopyMsg(SERIAL_RX_BUF* slot);
// Hands an assembled message to the port's parser as a NUL-terminated copy.
void SerialDispatchMsg(int32_t port, const uint8_t* message, int32_t length);

// Writing (nothing for device kind 0). The transmit capture gets the same bytes.
int SerialWrite(int32_t port, const uint8_t* data, int32_t length);
int SerialPrintf(int32_t port, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Runs the framer of every port 0..4 that has one (every main-loop pass).
void PollSerialFramers();
void SerialFrameRaw(int32_t port);
void SerialFrameStxEtx(int32_t port);
void SerialFrameNmea(int32_t port);
void SerialFrameNav(int32_t port);
// Keeps a boot-loader reply in the scratch buffer; msgParsed = its length.
void SerialParseRaw(uint8_t* msg, int32_t length, int32_t port);

// Raw capture of a port's traffic to the card.
void OpenSerialCapture(int32_t port);
// Appends the bytes received since the last whole ring image to every running
// receive capture (orderly end, and before a port is reopened).
void FlushSerialCaptures();
void FlushSerialCapture(int32_t port);

// Interval statistic of a port and direction (0 receive, 1 transmit).
void SerialTimingStat(int32_t port, int32_t direction, const char* label, uint32_t threshold);
// Writes a slot's ring, oldest byte first, as hexadecimal text to an open FILE slot.
void SerialDumpRing(const SERIAL_RX_BUF* slot, int fileSlot);
// Tests: starts the run's count of over-run warnings again.
void SerialRestartOverrunWarnings();
// Clears a receive slot whole and stores the number in its first word.
void SerialResetSlot(int32_t port, int32_t number);

// Port set-up: (re)opens UART port 0..4 at the speed of the baud index.
void InitUartInt(int32_t port, int32_t baudIndex);
// Sets up ports 0, 2, 3, 4, 1 by their device kind and opens them.
void InitSerialPorts();

// The device kinds whose drivers sit above the port set-up (the AHRS units,
// the FADEC and the engine data output, traffic and ADS-B, the VP-X, the
// autopilot and its control head): each driver folder fills its kinds'
// entries at start (Register...SerialKinds). A kind with an entry takes its
// framer and parser from it, and its set-up (the port it serves, its state
// cleared) runs before the port opens; a set-up that returns 0 leaves the port
// closed and logged as disabled. A kind without an entry opens with neither.
using SerialKindSetupFn = int (*)(int32_t port, int32_t kind);
struct SERIAL_KIND_DRIVER {
    SerialFramerFn framer;
    SerialParseFn parser;
    SerialKindSetupFn setup;
};
struct SERIAL_DRIVERS {
    SERIAL_KIND_DRIVER kinds[kSerialKindCount];
    // Runs once every port is set up and its capture opened (the control
    // head's first sentences).
    void (*portsReady)();
};
extern SERIAL_DRIVERS G_serialDrivers;

// Periodic outputs.
void SendArincFrame(int32_t port);
void SendAviationData(int32_t port);
void SendNmeaRmc(int32_t port);
