// The serial port table: nine port records (0..4 the UART ports, 5 the no-port
// record, 6..8 spare). The SYSTEM configuration sets the device kind and baud
// index of ports 1 to 4; the port set-up opens them.
#pragma once
#include <cstdint>

constexpr int kSerialPortCount = 9;
constexpr int kSerialNoPort = 5;

struct SERIAL_PORT {
    int32_t port;      // the record's own index
    int32_t func;      // device kind 0..48, 0 disabled
    int32_t baud;      // baud index 0..11
    int32_t msgParsed; // set by the port's parser on a good message
    int32_t fileSlot;  // FILE slot of the open device (4..8 for ports 0..4)
    void (*fpRxCallback)(const uint8_t* data, int length);
    void (*fpFramer)(int32_t port);
    void (*fpMsgParse)(const uint8_t* msg, int32_t length, int32_t port);
    uint32_t outTick;  // last periodic output
    uint32_t outTick2;
    int32_t rxLogOn;
    char rxLogPath[80];
    int32_t txLogOn;
    char txLogPath[80];
};

extern SERIAL_PORT G_Serial[kSerialPortCount];
// The port table back to its initial contents (tests).
void ResetSerialState();

// Sets up ports 0, 2, 3, 4, 1 by their device kind and opens them.
void InitSerialPorts();
// Formats at most 1023 characters to the port (nothing for device kind 0).
int SerialPrintf(int32_t port, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int SerialWrite(int32_t port, const uint8_t* data, int32_t length);
// Runs the framer of every port that has one.
void PollSerialFramers();
// Periodic outputs.
void SendArincFrame(int32_t port);
void SendAviationData(int32_t port);
void SendNmeaRmc(int32_t port);
