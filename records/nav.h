// The navigation record G_Nav: the pilot's bugs, the serial ports of the three
// navigation sources, the course, bearing and map selections, the source
// records and the flight plans. Packed, little-endian. The navigation
// parsers and their update (devices/), the map navigation and the flight
// plans (mapdata/) and the display link write it; instruments, autopilot, map
// and menus read it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "records/fltplan_records.h"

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
    FLT_PLAN_AREA fltPlan;           // the five flight plans, the vertical target, the active plan
};
#pragma pack(pop)
static_assert(offsetof(NAV_DATA, hdgBug) == 2 && offsetof(NAV_DATA, altBug) == 6);
static_assert(offsetof(NAV_DATA, minsBug) == 10 && offsetof(NAV_DATA, altBugTime) == 14);
static_assert(offsetof(NAV_DATA, minsBugTime) == 18 && offsetof(NAV_DATA, spdBug) == 26);
static_assert(offsetof(NAV_DATA, srcPort) == 30 && offsetof(NAV_DATA, crsSel) == 46);
static_assert(offsetof(NAV_DATA, brgSel) == 50 && offsetof(NAV_DATA, mapSrc) == 54);
static_assert(offsetof(NAV_DATA, mapGps) == 58 && offsetof(NAV_DATA, srcChanged) == 66);
static_assert(offsetof(NAV_DATA, locCourseSeeded) == 86 && offsetof(NAV_DATA, src) == 106);
static_assert(offsetof(NAV_DATA, fltPlan) == 1916 && sizeof(NAV_DATA) == 11220);

extern NAV_DATA G_Nav;

// One navigation-source record (G_Nav.src[n], display-link items 14 to 17): a
// 25-byte header, the 81-byte GPS part (bytes 25..105), the route part
// (106..331) and the 30-byte NAV part (332..361). A wire format: packed,
// little-endian, every offset fixed.
#pragma pack(push, 1)
struct ROUTE_POINT {
    uint8_t flags;     // bit 0 valid, 1 active TO point, 2 leg parity, 3-7 sequence
    char id[6];        // at most 5 characters and NUL
    float lat, lon;
};
struct NAV_SOURCE {
    uint8_t present;       // assigned (a device port, or the internal flight plan)
    uint8_t activePart;    // 0 none, 1 the GPS part shows, 2 the NAV part shows
    uint8_t kind;          // 0 none, 1 GPS, 2 NAV, 3 GNAV
    uint8_t nameIdx;       // into G_NavSrcNames; 13 NONE
    uint8_t port;          // serial port 0..4; 5 none
    uint8_t reserved5;
    uint8_t obsMode;       // 0 course from the device, 1 GPS course set here, 2 NAV course set here
    int16_t obsCourse;     // whole degrees
    uint32_t obsTime;      // tick of the last course change made here
    uint32_t gpsTime;      // ticks of the last write of each part
    uint32_t routeTime;
    uint32_t navTime;
    // GPS part
    uint32_t gpsFlags;     // bit 0 valid, 1 waypoint id, 2 vdev, 3 fix this update, 4 from, 5 wpt pos,
                           // 6 dtk, 7-8 phase, 12 integrity, 13 usable, 14-16 approach type
    int16_t dtk;           // magnetic
    int16_t xtk;           // 0.01 NM, -9999..9999, negative right of course
    int16_t cdiScale;      // 0.01 NM
    int16_t brgToWpt;
    int16_t trackMag;
    int16_t trackTrue;
    int16_t magVar;        // tenths, positive west
    char wptId[8];
    uint16_t gndSpeed;     // 0.1 kt
    int16_t vmg;
    uint16_t distToWpt;
    int32_t eteSec;
    int16_t vdev;
    int16_t vdevScale;
    uint32_t vdevWord;
    float lat, lon;
    uint16_t distToDest;
    float fromLat, fromLon;
    float wptLat, wptLon;
    uint8_t rollSteerValid;
    int32_t rollSteer;
    uint32_t rollSteerWord;
    int16_t gpsAlt;        // feet, 32767 none
    // Route part
    uint8_t routeCount;    // 0..15
    ROUTE_POINT route[15];
    // NAV part
    uint16_t navFlags;     // bit 0 valid, 2 LOC, 3 FROM, 4 TO, 5-6 GS, 8 dev, 9 present, 10 brg, 11 brg2, 12 id
    int16_t gsDev;
    int16_t obs;           // whole degrees
    int16_t cdiDev;
    int16_t brgToStation;
    int16_t freqMhz;
    int16_t freqKhz;
    int16_t brg2;
    int16_t stbyMhz;
    int16_t stbyKhz;
    char navId[8];
    uint8_t reserved360[2];
};
#pragma pack(pop)
static_assert(sizeof(ROUTE_POINT) == 15);
static_assert(sizeof(NAV_SOURCE) == kNavSourceSize);
static_assert(offsetof(NAV_SOURCE, obsMode) == 6 && offsetof(NAV_SOURCE, obsCourse) == 7);
static_assert(offsetof(NAV_SOURCE, obsTime) == 9 && offsetof(NAV_SOURCE, gpsTime) == 13);
static_assert(offsetof(NAV_SOURCE, routeTime) == 17 && offsetof(NAV_SOURCE, navTime) == 21);
static_assert(offsetof(NAV_SOURCE, gpsFlags) == 25 && offsetof(NAV_SOURCE, dtk) == 29);
static_assert(offsetof(NAV_SOURCE, xtk) == 31 && offsetof(NAV_SOURCE, cdiScale) == 33);
static_assert(offsetof(NAV_SOURCE, brgToWpt) == 35 && offsetof(NAV_SOURCE, trackMag) == 37);
static_assert(offsetof(NAV_SOURCE, trackTrue) == 39 && offsetof(NAV_SOURCE, magVar) == 41);
static_assert(offsetof(NAV_SOURCE, wptId) == 43 && offsetof(NAV_SOURCE, gndSpeed) == 51);
static_assert(offsetof(NAV_SOURCE, vmg) == 53 && offsetof(NAV_SOURCE, distToWpt) == 55);
static_assert(offsetof(NAV_SOURCE, eteSec) == 57 && offsetof(NAV_SOURCE, vdev) == 61);
static_assert(offsetof(NAV_SOURCE, vdevScale) == 63 && offsetof(NAV_SOURCE, vdevWord) == 65);
static_assert(offsetof(NAV_SOURCE, lat) == 69 && offsetof(NAV_SOURCE, lon) == 73);
static_assert(offsetof(NAV_SOURCE, distToDest) == 77 && offsetof(NAV_SOURCE, fromLat) == 79);
static_assert(offsetof(NAV_SOURCE, fromLon) == 83 && offsetof(NAV_SOURCE, wptLat) == 87);
static_assert(offsetof(NAV_SOURCE, wptLon) == 91 && offsetof(NAV_SOURCE, rollSteerValid) == 95);
static_assert(offsetof(NAV_SOURCE, rollSteer) == 96 && offsetof(NAV_SOURCE, rollSteerWord) == 100);
static_assert(offsetof(NAV_SOURCE, gpsAlt) == 104 && offsetof(NAV_SOURCE, routeCount) == 106);
static_assert(offsetof(NAV_SOURCE, route) == 107 && offsetof(NAV_SOURCE, navFlags) == 332);
static_assert(offsetof(NAV_SOURCE, gsDev) == 334 && offsetof(NAV_SOURCE, obs) == 336);
static_assert(offsetof(NAV_SOURCE, cdiDev) == 338 && offsetof(NAV_SOURCE, brgToStation) == 340);
static_assert(offsetof(NAV_SOURCE, freqMhz) == 342 && offsetof(NAV_SOURCE, freqKhz) == 344);
static_assert(offsetof(NAV_SOURCE, brg2) == 346 && offsetof(NAV_SOURCE, stbyMhz) == 348);
static_assert(offsetof(NAV_SOURCE, stbyKhz) == 350 && offsetof(NAV_SOURCE, navId) == 352);
constexpr size_t kNavGpsPartOffset = 25, kNavGpsPartSize = 81;
constexpr size_t kNavPartOffset = 332, kNavPartSize = 30;

// The record n (0..4) of G_Nav as a NAV_SOURCE (byte-aligned: access fields by value).
inline NAV_SOURCE* NavSource(int n) { return reinterpret_cast<NAV_SOURCE*>(G_Nav.src[n]); }

// The simulated GPS of the GPS INSTRUMENTS mode (devices/navupdate.cpp): the
// tick of its last step, 0 before the first one. ResetGpsSim makes it start
// again from the stored last position (a direct-to on the map).
extern uint32_t G_gpsSimTick;
inline void ResetGpsSim() { G_gpsSimTick = 0; }

// Source name indexes (GNAV1 .. INTFP, NONE); the names are devices/navdata.h's.
constexpr int kNavSrcNameCount = 14;
constexpr int kNavSrcNameNone = 13;
