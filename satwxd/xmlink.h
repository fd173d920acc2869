// satwxd: the server process, its link to the XM receiver box, the receiver's
// answers and the service activation, and the status broadcasts with the
// displays' commands.
//
// Receiver frame (both directions, big-endian):
//
//   0   0x5A 0xA5   start
//   2   2           L = payload length + 1
//   4   1           command code (to the box) or answer code (from it)
//   5   L - 1       payload
//   L+4 0xED 0xED   trailer (written, not tested on receipt)
#pragma once
#include <sys/time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "satwxd/server_status.h"

// ---------------------------------------------------------------------------
// Process (server.cpp)

constexpr int kXmBoxPort = 20001;        // receiver box, TCP
constexpr int kXmBroadcastPort = 50010;  // status broadcasts
constexpr int kXmCommandPort = 50021;    // the displays' commands
constexpr int kXmReconnectWait = 15;     // seconds between connection attempts
constexpr const char* kXmFifoPath = "/home/root/xmfifo";

struct XM_SERVER {
    int32_t displayPid;
    int32_t timeOffset;
    int demo;
    int rxSocket = -1;            // -1 while not connected
    int bcSocket = -1;            // -1 while closed
    std::atomic<int> activationRequired;
    std::atomic<int> restart;     // set only from the console (XM_ReadStdinCommands)
    int connectAttempts;          // never reset
    int connectFailuresLogged;
    timeval rxTime;               // the receiver's clock (0: none yet) ...
    timeval rxTimeLocal;          // ... and the server clock when it came
    int ownUnit;                  // last number of the own address
};
extern XM_SERVER G_xm;

// The server clock: the system clock plus the time offset. Tests drive it by
// hand: XM_DriveClock(true, start) stops it at start; XM_Sleep then advances
// it instead of sleeping, and the waits for the receiver take at most
// drivenWaitMs of real time before the clock moves on by their whole length.
void XM_Now(timeval* tv);
double XM_Seconds();
void XM_Sleep(int ms);
// The receive loop's wait for more data, while no answer is awaited, takes at
// most idleWaitMs (drivenWaitMs when negative).
void XM_DriveClock(bool on, int64_t startSec, int drivenWaitMs = 300, int idleWaitMs = -1);
bool XM_ClockDriven();
void XM_AdvanceClock(int ms);
// Real milliseconds a wait for the receiver takes at most (the driven clock's
// bound, or ms); idle: no answer awaited.
int XM_RealWaitMs(int ms, bool idle = false);

// Formats (at most 1024 bytes) and writes "satwxd-<text>" to the system log;
// an empty text is not written.
void XM_Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Connects to the receiver box; on failure waits 15 s, keeping the
// housekeeping running once a second. 0 connected, -1 not.
int XM_ConnectReceiver();
// The display that started the server still runs ("/proc/<pid>" exists).
bool XM_DisplayAlive();
void XM_ExitLost();
// Closes the connection, clears the link flags and waits 15 s with the
// housekeeping running once a second.
void XM_ResetConnection();
// Closes the receiver socket (marks it closed).
void XM_CloseReceiver();
// A console for bench work on the receiver: reads single letters from fd
// (standard input) until its end: "A" asks for the activation, "R" for a
// restart of the receive loop, "X" logs the exit line and ends the program;
// anything else is passed over. Nothing in the server reads its console.
void XM_ReadStdinCommands(int fd = 0);
// One pass of the connection loop (tests); the loop repeats it for ever.
void XM_ConnectionPass();
// The whole program: command line, pipe, listener, connection loop.
int XM_Main(int argc, char** argv);
// Clears the process state: status, flags, queue, buffer, channel records,
// housekeeping state and the log counters (start, tests).
void XM_ResetState();

// ---------------------------------------------------------------------------
// Receiver link (link.cpp)

constexpr int kXmBufferSize = 1512;
constexpr int kXmQueueSlots = 24;
constexpr int kXmAnswerWait = 20;         // seconds
constexpr int kXmSocketTimeoutMs = 5000;  // send and receive time-outs
constexpr int kXmSoftCycleFirst = 1800;
constexpr int kXmSoftCycleLater = 172800;
constexpr int kXmNexradRecent = 60;

// Command codes and their answers.
enum : uint8_t {
    XM_CMD_POWER_UP = 0x00,
    XM_CMD_POWER_DOWN = 0x01,
    XM_CMD_VOLUME = 0x0B,
    XM_CMD_SELECT = 0x10,
    XM_CMD_DATA_CHANNEL = 0x11,
    XM_CMD_MUTE = 0x13,
    XM_CMD_CHANNEL_INFO = 0x25,
    XM_CMD_SIGNAL = 0x43,
    XM_CMD_SERVICE = 0x4A,
    XM_CMD_RELAY = 0x4B,
    XM_CMD_TIME_MON = 0x4E,
    XM_CMD_TEST = 0x74,
    XM_ANS_POWER_UP = 0x80,
    XM_ANS_POWER_DOWN = 0x81,
    XM_ANS_VOLUME = 0x8B,
    XM_ANS_SELECT = 0x90,
    XM_ANS_DATA_CHANNEL = 0x91,
    XM_ANS_MUTE = 0x93,
    XM_ANS_CHANNEL_INFO = 0xA5,
    XM_ANS_SIGNAL = 0xC3,
    XM_ANS_SERVICE = 0xCA,
    XM_ANS_RELAY = 0x4B,
    XM_ANS_TIME_MON = 0xDE,
    XM_ANS_TIME = 0xDF,
    XM_ANS_ACTIVATED = 0xE0,
    XM_ANS_DEACTIVATED = 0xE1,
    XM_ANS_TEST = 0xE4,
    XM_ANS_DATA = 0xEA,
    XM_ANS_ERROR = 0xFF,
};
// Sub-codes (answer byte 5) of the service answers 0xCA.
enum : uint8_t { XM_SUB_MONITOR = 64, XM_SUB_PING = 67, XM_SUB_FIRMWARE = 100 };

struct XM_QUEUE_SLOT {
    uint8_t frame[kXmBufferSize];
    int length;
    int answer;
    int sub;
};
struct XM_LINK {
    uint8_t rx[kXmBufferSize];  // received, not yet parsed
    int rxFill;
    XM_QUEUE_SLOT queue[kXmQueueSlots];
    std::atomic<int> put;       // last slot written (producers)
    std::atomic<int> get;       // last slot sent (receive loop)
    uint32_t queueRefused;      // commands refused on a full queue
    uint8_t selection[5];       // payload of the last answer 0x90
    int softCycleInterval = 1800;  // 1800 s, then 172800 s
    std::atomic<double> lastNexrad{0};  // server clock of the last NEXRAD product (0: none)
    int errorWarnings;          // receiver-error warnings logged
};
extern XM_LINK G_xmLink;

// Puts start, length and trailer around the code and payload already at
// frame[4..]; returns the frame length (payload length + 7: start, length,
// code, payload, trailer).
int XM_BuildFrame(uint8_t* frame, int payloadLength);
// Sends a frame and waits for its answer (wait set), or queues it. 0 answered
// or queued, -1 connection or receiver error (or a full queue), -2 no answer
// within 20 s.
int XM_SendCommand(const uint8_t* frame, int length, int answer, int sub, int wait);
// Splits the frames at the front of bytes (count bytes held) and hands each to
// the response handler; the rest is moved to the front and count updated.
// 1 the awaited answer came (answer mode), -1 a receiver error, else 0.
int XM_ParseFrames(uint8_t* bytes, int* count, int answer, int sub, int loopMode);
// The receive loop: answer mode 0 / -1 / -2; loop mode 1 after the soft-cycle
// power-down, -1 connection or receiver error or a set flag, -2 housekeeping.
int XM_ReceiveLoop(int answer, int sub, int loopMode);
// Sends the next queued command, if any, and waits for its answer; 1 when
// one was sent.
int XM_SendQueued();

int PowerUpReq(int wait);
int XM_PowerDownReq(int wait);
int XM_SetVolume(int volume, int wait);
int XM_SelectChannel(int mode, int channel, int dataFlag, int zero, int kind, int wait);
int XM_DataChannelReq(int channel, int flag, int wait);
int XM_SetMute(int mute, int wait);
int XM_ChannelInfoReq(int channel, int wait);
int XM_SignalStatusReq(int wait);
int XM_MonitorService(int service, int wait);
int PingReq(int wait);
int FWVerReq(int wait);
int XM_RelayDataReq(int argument, int wait);
// The relay request with argument 3 in place of the bring-up's 1.
int XM_RelayDataReq3(int wait);
int TimeMonReq(int wait);
int SoftCycle(int wait);
// A bench check of the receiver: prints the frame of command 0x74 (2, 1, 1)
// on standard output, byte by byte as "0x%02X ", then sends it for answer 0xE4.
int XM_TestExchange(int wait);

// A NEXRAD product arrived now (the soft-cycle rule needs one within 60 s).
void XM_NoteNexradArrival();

// ---------------------------------------------------------------------------
// Answers and activation (response.cpp)

constexpr int kXmActivationAvailable = 30;  // seconds the sub-channels must stay
constexpr int kXmActivationTimeout = 300;

struct XM_RESPONSE_STATE {
    int dataSelected;
    uint32_t subChannelMask;     // bit n: channel 230 + n
    int incompleteShutdownLogged;
    int unknownPackets;
    uint32_t shortAnswers;       // answers shorter than their handler reads
    uint32_t dataDropped;        // 0xEA with a length beyond the frame
    uint32_t relayDropped;       // item 41 too short or too long
};
extern XM_RESPONSE_STATE G_xmResp;

// -1 for an error report or a power-up hardware error, else 0.
int XM_HandleResponse(const uint8_t* frame, int length);
// Logs the error report (class byte 5, code byte 6); returns -1.
int XM_ReportError(const uint8_t* frame, int length);
// 0 activation complete and soft-cycled, else -1.
int XM_Activate();
// The channel selection answer accepts channel: byte 2 is the channel and
// byte 0 is 1 or byte 1 one of the codes given.
bool XM_SelectionIs(int channel, bool subChannel);

// ---------------------------------------------------------------------------
// Status and commands (status.cpp)

constexpr int kXmChannels = 256;
constexpr int kXmChannelsPerPass = 25;
constexpr int kXmMaxPayload = 1466;
enum : uint8_t { XM_ITEM_STATUS = 27, XM_ITEM_CHANNEL = 36, XM_ITEM_RELAY = 41 };
enum : uint8_t { XM_ITEM_SELECT = 37, XM_ITEM_VOLUME = 38, XM_ITEM_MUTE = 39, XM_ITEM_CHANNEL_INDEX = 40 };
constexpr int kXmMaxCommandType = 43;
constexpr int kXmMaxVolume = 120;

struct XM_HOUSEKEEPING {
    int started;
    double lastSignal;
    double lastStatus;
    int channelIndex;               // polled next
    int scanCursor;                 // of the pending-record scan
    std::atomic<int> requested{-1}; // requested channel index, -1 none
    uint32_t sequence;              // of every datagram sent
    uint32_t sendFailures;
};
extern XM_HOUSEKEEPING G_xmHk;
extern XM_CHANNEL_INFO G_xmChannels[kXmChannels];
extern uint8_t G_xmChannelPending[kXmChannels];

// Sends one datagram (14-byte header and payload) from the own address to the
// link's broadcast address; the send result, -1 on failure.
int XM_Broadcast(int type, const void* payload, int length);
// Opens the broadcast socket; stores the own unit in the status.
void ConnectToBroadCast();
// The last number of the own address (PlatformOwnUnit): on the board the
// interface list, on a PC the unit the display passes in COCKPIT_UNIT (175 when
// unset).
int XM_OwnUnit();
int XM_Housekeeping();
// Broadcasts the record of one channel as item 36 while the broadcast socket
// is open; a failed send closes the socket. The send result, -1 when nothing
// was sent.
int XM_BroadcastChannel(int channel);
void* QXS_NetworkThread(void*);
// Acts on one accepted command datagram (whole datagram).
void XM_HandleCommand(const uint8_t* datagram, int length);
// The listener's gate: length, sender (the displays' link addresses) and type.
bool XM_AcceptCommand(const uint8_t* datagram, int length, uint32_t senderNetOrder);
// Stores the channel-info answer (frame) in its record and marks it pending.
void XM_StoreChannelInfo(const uint8_t* frame, int length);
// Observer of every datagram built (sent or not), for the tests. Null: none.
using XmSendObserverFn = void (*)(const uint8_t* datagram, int length);
void XM_SetSendObserver(XmSendObserverFn fn);
