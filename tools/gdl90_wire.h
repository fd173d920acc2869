// The GDL 90 link as the emulated ADS-B receiver and the FIS-B stand-in speak
// it, written from the published data interface and from nothing of the
// display's, so that a misreading of the format on either side shows where
// the two meet (the process tests run the display against these tools).
//
//   frame    0x7E, message id, payload, CRC (low byte first), 0x7E
//   escapes  between the flags every 0x7D or 0x7E (id, payload or CRC) goes
//            out as 0x7D, byte ^ 0x20; the flags themselves never
//   CRC      CRC-16, polynomial 0x1021, start 0, no final inversion, over
//            the unescaped id and payload; table entry i is i << 8 shifted
//            eight times, and per byte b
//              crc = (crc << 8) ^ table[crc >> 8] ^ b     (16 bits kept)
//
// Messages used here: 0 heartbeat, 7 uplink (3 bytes time of reception, 432
// bytes of the UAT ground uplink), 10 own-ship report and 20 traffic report
// (the same 27-byte layout, ReportPayload), and 251, the display's own-ship
// data (not a published message; DisplayOwnship).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gdl90wire {

constexpr uint8_t kFlag = 0x7E;
constexpr uint8_t kEscape = 0x7D;
constexpr uint8_t kEscapeXor = 0x20;

enum : uint8_t {
    kHeartbeatId = 0,
    kUplinkId = 7,
    kOwnshipId = 10,
    kTrafficId = 20,
    kDisplayOwnshipId = 251,
};

constexpr size_t kUplinkTime = 3;         // time of reception, 0xFFFFFF: not valid
constexpr size_t kUplinkPayload = 432;    // the UAT ground uplink
constexpr size_t kUplinkMessage = 1 + kUplinkTime + kUplinkPayload;  // with its id
constexpr size_t kReportSize = 27;        // traffic and own-ship report payload
constexpr size_t kDisplayOwnshipSize = 56;
// The longest frame on the wire: an uplink and its CRC all escaped, and the
// two flags. An opening flag with no closing flag within this many bytes has
// lost its frame.
constexpr size_t kFrameMax = 2 * (kUplinkMessage + 2) + 2;

uint16_t Crc(const uint8_t* bytes, size_t count);
// One entry of the CRC table (for checking it against the published table).
uint16_t CrcTableEntry(uint8_t i);

// A whole frame of id and payload, escaped, with both flags. corruptCrc
// sends a wrong CRC (both of its bytes changed).
std::vector<uint8_t> Frame(uint8_t id, const uint8_t* payload, size_t size, bool corruptCrc = false);
inline std::vector<uint8_t> Frame(uint8_t id, const std::vector<uint8_t>& payload, bool corruptCrc = false) {
    return Frame(id, payload.data(), payload.size(), corruptCrc);
}

// An unescaped message as the FIS-B pipe carries it: id, payload, CRC low
// byte first (no flags). 1 when its CRC is the CRC of the bytes before it.
int CrcGood(const uint8_t* message, size_t size);

// One message cut out of a stream: id and payload, CRC checked and removed.
struct Message {
    uint8_t id = 0;
    std::vector<uint8_t> payload;
};

// Cuts frames out of a byte stream, however the bytes are chunked: bytes
// outside a frame and the first of two adjacent flags are passed over; a
// closing flag may open the next frame too.
class Scanner {
public:
    void Feed(const uint8_t* bytes, size_t count);
    // The next good message; false when no whole frame is left.
    bool Next(Message* out);
    unsigned long BadCrc() const { return badCrc_; }
    unsigned long Malformed() const { return malformed_; }  // too short, trailing escape, too long

private:
    std::vector<uint8_t> pending_;
    unsigned long badCrc_ = 0;
    unsigned long malformed_ = 0;
};

// A traffic (20) or own-ship (10) report in engineering units.
struct Report {
    bool alert = false;       // traffic alert status
    uint8_t addressType = 0;  // 0 ADS-B with ICAO address ... 4 surface vehicle, 5 ground station
    uint32_t address = 0;     // 24 bits
    double lat = 0, lon = 0;  // degrees
    int altitudeFt = 0;       // pressure altitude, -1000 .. 101350 in steps of 25
    uint8_t misc = 0x9;       // airborne, true track
    uint8_t nic = 10, nacp = 9;
    int hvelKt = 0;           // 0 .. 4094
    int vvelFpm = 0;          // steps of 64 ft/min
    double trackDeg = 0;      // 360/256 degree steps
    uint8_t emitter = 1;      // light aircraft
    std::string callsign;     // up to 8 characters, padded with spaces
    uint8_t priority = 0;     // emergency/priority code
};
// Latitude and longitude: signed 24 bits of 180/2^23 degree, rounded to
// the nearest step; altitude (value + 1000) / 25 in 12 bits, held to
// 0 .. 0xFFE (0xFFF would say "no altitude"); vertical velocity in signed
// 12 bits of 64 ft/min.
std::array<uint8_t, kReportSize> ReportPayload(const Report& r);

// The display's message 251 (little-endian, IEEE floating point): 4 + 4
// bytes reserved, latitude, longitude (degrees) and altitude (ft) as
// doubles, UTC seconds of the day as a float, 4 bytes reserved, ground speed
// (m/s) and magnetic track (degrees) as doubles.
struct DisplayOwnship {
    double lat = 0, lon = 0, altitudeFt = 0;
    float utcSeconds = 0;
    double speedMs = 0, trackDeg = 0;
};
// 1 when the payload is a whole message 251.
int ReadDisplayOwnship(const uint8_t* payload, size_t size, DisplayOwnship* out);

}  // namespace gdl90wire
