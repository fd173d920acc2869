// The navigation record G_Nav: the pilot's bugs, the serial ports of the three
// navigation sources, the course, bearing and map selections, and the source
// records. Packed, little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kNavSourceSize = 362;  // one NAV_SOURCE record, also a display-link item

#pragma pack(push, 1)
struct NAV_DATA {
    uint16_t flags;          // bit 0 GPS CDI, 1 NAV CDI, 4 HDG ON, 5 ALT ON, 6 SPD ON, 10-11 bug field
    int32_t hdgBug;          // whole degrees 0..359
    int32_t altBug;          // feet
    int32_t minsBug;         // feet
    uint32_t altBugTime;     // tick of the last altitude-bug change
    uint32_t minsBugTime;    // tick of the last minimums change
    uint8_t reserved22[4];
    int32_t spdBug;          // knots
    int32_t srcPort[3];      // serial port of navigation sources 1..3; 5 none
    int32_t reserved42;
    int32_t crsSel;          // source record on the course pointer; 4 none
    int32_t brgSel;          // source record on the bearing pointer; 4 none
    int32_t mapSrc;
    int32_t mapGps;
    int32_t activePlan;      // the flight plan shown and followed
    int32_t srcChanged[5];
    int32_t locCourseSeeded[3];
    uint8_t reserved98[8];
    uint8_t src[5][kNavSourceSize];  // the NAV_SOURCE records
};
#pragma pack(pop)
static_assert(offsetof(NAV_DATA, srcPort) == 30);
static_assert(offsetof(NAV_DATA, crsSel) == 46);
static_assert(offsetof(NAV_DATA, src) == 106);

extern NAV_DATA G_Nav;

// One navigation-source record (G_Nav.src[n], display-link items 14 to 17): a
// 25-byte header, the 81-byte GPS part, the 226-byte route part and the 30-byte
// NAV (VOR) part.
#pragma pack(push, 1)
struct NAV_GPS_PART {
    uint8_t flags;          // bit 0 valid
    char wptId[8];          // active waypoint identifier
    int16_t gpsAlt;         // feet, 32767 none
    int32_t cdiFullScale;   // hundredths of a nautical mile
    int32_t year, month, day, hour, minute, second;  // GPS date and time (ARINC words)
    uint8_t reserved39[42];
};
struct NAV_ROUTE_WPT {
    uint8_t flags;  // bits 0 and 1: the active waypoint
    uint8_t data[14];
};
struct NAV_ROUTE_PART {
    uint8_t count;  // waypoints; 0: no route
    NAV_ROUTE_WPT wpts[15];
};
struct NAV_VOR_PART {
    uint8_t flags;   // bit 0 valid
    uint8_t flags2;  // 0x02 and 0x10: the identifier is decoded
    char ident[6];
    int16_t course;  // NAV course, degrees
    uint8_t reserved10[20];
};
struct NAV_SOURCE {
    uint8_t present;
    uint8_t activeKind;  // 1 GPS, 2 NAV
    uint8_t cdiMode;     // 0 OFF, 1 GPS, 2 NAV, 3 AUTO
    uint8_t nameIndex;   // into G_NavSrcNames
    uint8_t srcKind;     // 1 GPS, 2 NAV, 3 GNAV
    uint8_t port;        // 5 none
    uint32_t gpsTick;    // when the GPS part last changed
    uint32_t routeTick;
    uint32_t navTick;
    uint8_t crsSetKind;  // 1 GPS course, 2 NAV course; cleared 3 s after crsSetTick
    uint32_t crsSetTick;
    int16_t gpsCourse;   // degrees
    NAV_GPS_PART gps;
    NAV_ROUTE_PART route;
    NAV_VOR_PART vor;
};
#pragma pack(pop)
static_assert(sizeof(NAV_GPS_PART) == 81);
static_assert(sizeof(NAV_ROUTE_PART) == 226);
static_assert(sizeof(NAV_VOR_PART) == 30);
static_assert(sizeof(NAV_SOURCE) == kNavSourceSize);
static_assert(offsetof(NAV_SOURCE, gps) == 25);

// The record n (0..4) of G_Nav as a NAV_SOURCE (byte-aligned: access fields by value).
inline NAV_SOURCE* NavSource(int n) { return reinterpret_cast<NAV_SOURCE*>(G_Nav.src[n]); }

// Clears G_Nav and the source records (start-up).
void ClearNavData();
// G_Nav all zero as at load, no course sent to an SL30 (tests).
void ResetNavState();
// Assigns the navigation sources to ports from the configured device kinds.
void InitNavSources();
// Converts the parsed data of the port's device into its source record.
void UpdateNavSource(int32_t port, int32_t mode);
// Clears each NMEA sentence kind not received for 10 s.
void CheckNmeaTimeouts();

// Source names by name index (GNAV1 .. INTFP, NONE).
constexpr int kNavSrcNameCount = 14;
constexpr int kNavSrcNameNone = 13;
extern const char* const G_NavSrcNames[kNavSrcNameCount];
// Kind of the selected CDI source: 1 GPS, 2 NAV, 0 none.
int32_t GetCdiSourceKind();
// Sends the NAV course of source row 0..3 to an SL30 receiver on its port.
void SendSl30Course(int32_t row);
// YES actions of the source and autopilot-mode prompts.
void SetCdiBrgSource(const int32_t* args, int32_t count);
void NavConfirmMapSource(const int32_t* args, int32_t count);
void NavConfirmApModes(const int32_t* args, int32_t count);
