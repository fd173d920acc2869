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
    int32_t reserved62;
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
