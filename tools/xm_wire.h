// The XM receiver box's link as the stand-in box speaks it, written from the
// wire format and from nothing of satwxd's, so that a misreading of the
// format on either side shows where the two meet (the process tests run
// satwxd against the box).
//
// Frame (both directions, numbers big-endian):
//
//   0     0x5A 0xA5   start
//   2     2           L = payload length + 1
//   4     1           command code (to the box) or answer code (from it)
//   5     L - 1       payload
//   L+4   0xED 0xED   trailer
//
// A whole frame is L + 6 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace xmwire {

constexpr uint8_t kStart0 = 0x5A, kStart1 = 0xA5;
constexpr uint8_t kTrailer = 0xED;
constexpr size_t kOverhead = 7;  // start, length, code, trailer

// Commands to the box and its answers.
enum : uint8_t {
    kPowerUp = 0x00,
    kPowerDown = 0x01,
    kVolume = 0x0B,
    kSelectChannel = 0x10,
    kDataChannel = 0x11,
    kMute = 0x13,
    kChannelInfo = 0x25,
    kSignal = 0x43,
    kService = 0x4A,
    kRelay = 0x4B,
    kTimeMonitor = 0x4E,
    kTest = 0x74,

    kPowerUpAnswer = 0x80,
    kPowerDownAnswer = 0x81,
    kVolumeAnswer = 0x8B,
    kSelectAnswer = 0x90,
    kDataChannelAnswer = 0x91,
    kMuteAnswer = 0x93,
    kChannelInfoAnswer = 0xA5,
    kSignalAnswer = 0xC3,
    kServiceAnswer = 0xCA,
    kRelayAnswer = 0x4B,
    kTimeMonitorAnswer = 0xDE,
    kTime = 0xDF,
    kActivated = 0xE0,
    kDeactivated = 0xE1,
    kTestAnswer = 0xE4,
    kData = 0xEA,
    kError = 0xFF,
};
// The first payload byte of a service command and of its answer.
enum : uint8_t {
    kServiceMonitor = 16,
    kServicePing = 67,
    kServiceFirmware = 68,
    kServiceMonitorAnswer = 64,
    kServicePingAnswer = 67,
    kServiceFirmwareAnswer = 100,
};
// The first payload byte of a data packet (answer 0xEA) that carries
// data-channel bytes.
constexpr uint8_t kDataPacket = 0xD0;

// The whole frame of code and payload.
std::vector<uint8_t> Frame(uint8_t code, const std::vector<uint8_t>& payload);

struct Message {
    uint8_t code = 0;
    std::vector<uint8_t> payload;
};

// Cuts frames out of a byte stream however it is chunked: bytes before a
// start pair are passed over; a frame without its trailer, or with a length
// of 0, is counted and passed over from its start pair on.
class Scanner {
public:
    void Feed(const uint8_t* bytes, size_t count);
    // The next whole frame; false when none is complete.
    bool Next(Message* out);
    unsigned long Malformed() const { return malformed_; }

private:
    std::vector<uint8_t> pending_;
    unsigned long malformed_ = 0;
};

}  // namespace xmwire
