// GDL 90 receiver link: framing, byte stuffing, the CRC, the message table
// and handlers, the ADS-B target list with its traffic block, and the own-ship
// message 251 sent back to the receiver.
//
// Frame: 0x7E, identifier, payload, CRC-16 (low byte first), 0x7E. Between the
// flags every 0x7D or 0x7E is sent as 0x7D, byte ^ 0x20. CRC polynomial 0x1021,
// initial 0, over the unescaped identifier and payload.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t kGdl90Flag = 0x7E;
constexpr uint8_t kGdl90Escape = 0x7D;
constexpr int kGdl90Handlers = 32;
// The longest frame on the wire: an uplink (identifier, 3 time bytes and 432
// payload bytes) and its CRC, every byte escaped, and the two flags. An open
// frame longer than this has lost its closing flag.
constexpr int kGdl90UplinkMessage = 436;
constexpr int kGdl90FrameMax = 2 * (kGdl90UplinkMessage + 2) + 2;
constexpr int kAdsbListSize = 256;
constexpr uint32_t kAdsbTargetAge = 655360;     // 20 s: not in the block
constexpr uint32_t kAdsbDegradedAge = 327680;   // 10 s: degraded
constexpr int32_t kAdsbMaxRange = 249;          // tenths of a NM
// The own altitude while the air data are not valid or their altitude is out
// of the code's range: the feet of the GDL 90 altitude code 0xFFF, "invalid or
// unavailable" (0xFFF x 25 - 1000). Message 251 carries it so; no relative
// altitude is taken from it.
constexpr int32_t kAdsbNoOwnAlt = 0xFFF * 25 - 1000;
// The altitudes the 12-bit code carries: codes 0 to 0xFFE.
constexpr int32_t kAdsbOwnAltLowest = -1000;
constexpr int32_t kAdsbOwnAltHighest = 0xFFE * 25 - 1000;

using Gdl90HandlerFn = void (*)(uint8_t* frame, int32_t length);

struct GDL90_COUNTS {
    uint32_t uplinks;   // identifier 7
    uint32_t traffic;   // identifier 20
    uint32_t ownship;   // identifier 10
};
extern uint16_t G_gdl90CrcTable[256];
extern int32_t G_gdl90Heard;
extern GDL90_COUNTS G_gdl90Counts;
extern uint32_t G_gdl90BadCrc;
extern uint32_t G_gdl90ShortReports;  // traffic reports too short to read
extern const Gdl90HandlerFn G_gdl90Handlers[kGdl90Handlers];

struct ADSB_TARGET {
    uint32_t inUse;
    uint32_t key;       // address type in bits 24..27, participant address in 0..23
    uint32_t updates;
    uint32_t tick;      // last report
    uint32_t addrType;
    int32_t lat, lon;   // 2^-18 degree
    uint8_t report[27];  // traffic report bytes 2..28
};
struct ADSB_LINK {
    uint32_t count;           // list entries in use, 0..256, only grows
    uint32_t groundStations;  // type 5 entries heard within 20 s (last build)
    uint32_t aircraft;        // types 0..3 heard within 20 s (last build)
    ADSB_TARGET targets[kAdsbListSize];
    int32_t ownReserved;      // 0: the first word of message 251
    int32_t ownLat, ownLon;   // 2^-18 degree
    int32_t ownAlt;           // ft; kAdsbNoOwnAlt without valid air data
    int32_t groundCount;
    uint8_t groundTable[10][20];
};
extern ADSB_LINK G_adsbLink;

// ---- link ------------------------------------------------------------------

void GDL90_Init();
void GDL90_FindFrame(int32_t port);
void GDL90_Parse(uint8_t* frame, int32_t length, int32_t port);
// Fills the port set-up's entries of the traffic and ADS-B kinds: TIS 3, 15,
// 20, GDL 90 25 and 33, TCAS 26 (weather/serial_kinds.cpp; at start).
void InstallWeatherHooks();
int GDL90_Heard();
void GDL90_BuildCrcTable();
uint16_t GDL90_Crc(const uint8_t* bytes, int32_t count);
int GDL90_Unstuff(uint8_t* buffer, int32_t length);
int GDL90_Stuff(const uint8_t* source, int32_t count, uint8_t* destination, int32_t capacity);
void GDL90_WriteFrame(int32_t port, uint8_t id, const uint8_t* payload, int32_t length);
// Link state (table, heard flag, counters, framer state, target list) back to
// its start (tests).
void ResetGdl90State();

// ---- messages received --------------------------------------------------------

void GDL90_Ignore(uint8_t* frame, int32_t length);
void GDL90_Ownship(uint8_t* frame, int32_t length);
void GDL90_Traffic(uint8_t* frame, int32_t length);
void GDL90_Uplink(uint8_t* frame, int32_t length);

// ---- target list and block ----------------------------------------------------

void ADSB_UpdateTarget(const uint8_t* report);
void ADSB_BuildTrafficBlock();
// 1 when the slot was filled, 0 for a slot above 31.
int ADSB_FillTarget(const uint8_t* report, uint32_t reportTick, int32_t slot);
// A signed 24-bit big-endian angle (180/2^23 degree) in 2^-18 degree.
int32_t GDL90_Angle24(const uint8_t* bytes);
// Plain 24-bit big-endian readers.
int32_t GDL90_Signed24(const uint8_t* bytes);
uint32_t GDL90_Unsigned24(const uint8_t* bytes);

// ---- output ----------------------------------------------------------------------

#pragma pack(push, 1)
struct GDL90_OWNSHIP_251 {
    int32_t reserved0;
    uint32_t reserved1;
    double lat;        // degrees
    double lon;        // degrees
    double altitude;   // ft
    float utcSeconds;  // seconds since midnight
    uint32_t reserved2;
    double speed;      // m/s
    double track;      // degrees magnetic
};
#pragma pack(pop)
static_assert(sizeof(GDL90_OWNSHIP_251) == 56);
static_assert(offsetof(GDL90_OWNSHIP_251, lat) == 8 && offsetof(GDL90_OWNSHIP_251, utcSeconds) == 32);
static_assert(offsetof(GDL90_OWNSHIP_251, speed) == 40 && offsetof(GDL90_OWNSHIP_251, track) == 48);
constexpr uint8_t kGdl90OwnshipId = 251;
constexpr uint8_t kGdl90AltitudeId = 150;

void GDL90_PeriodicOutput(int32_t port);
void GDL90_SendOwnship(int32_t port);
// Message 150: the air-data altitude in whole tens of feet, 4 bytes big-endian.
void GDL90_SendAltitude(int32_t port, int32_t feet);
// The payload of message 251 as it would be sent now.
GDL90_OWNSHIP_251 GDL90_BuildOwnship();
// UTC time of day in seconds, from the clock UtcClockSet chose (the system
// clock by default).
float UtcSecondsOfDay();
using UtcClockFn = void (*)(int64_t* seconds, int32_t* microseconds);
void UtcClockSet(UtcClockFn clock);
