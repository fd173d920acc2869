// Traffic: the three source blocks (TIS, TCAS, ADS-B) in one wire format, the
// ADS-B call-sign block, the choice of the block to show and the display-link
// handler of the blocks, items 19, 25, 26 and 43 (so their layouts are byte
// for byte). Their drawing is weather_pages/traffic_draw.h.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kTrafficTargets = 32;
constexpr int kTisTargets = 20;           // a TIS block holds at most 20
constexpr int kTisItemBytes = 648;        // item 19: header and 20 targets
constexpr uint32_t kTrafficFreshTicks = 327680;   // 10 s
constexpr uint32_t kTrafficClearTicks = 655360;   // 20 s

// Bits of TRAFFIC_TARGET::flags (low byte only).
constexpr uint32_t kTrafficClimbing = 0x01;
constexpr uint32_t kTrafficDescending = 0x02;
constexpr uint32_t kTrafficAdsb = 0x04;
constexpr uint32_t kTrafficDegraded = 0x08;
constexpr uint32_t kTrafficAdvisory = 0x10;    // traffic advisory (TA)
constexpr uint32_t kTrafficResolution = 0x20;  // the second advisory class
constexpr uint32_t kTrafficOther = 0x40;
constexpr uint32_t kTrafficProximate = 0x80;
// The relative altitude of a target without an altitude.
constexpr int32_t kTrafficNoRelAlt = 0x8000;

#pragma pack(push, 1)
struct TRAFFIC_TARGET {
    int32_t altitude;  // ft: ADS-B pressure altitude, TCAS relative, TIS -10000
    int32_t bearing;   // tenths: TIS magnetic from own ship, TCAS relative to heading, ADS-B 0
    int32_t track;     // tenths, -1 unknown
    int32_t range;     // hundredths of a NM (TIS, TCAS); tenths for ADS-B
    int32_t relAlt;    // ft, positive above
    uint32_t flags;
    int32_t lat, lon;  // 2^-18 degree
};
struct TRAFFIC_BLOCK {
    uint8_t count;     // valid targets 0..32 (TIS 0..20)
    uint8_t status1;   // 4 ADS-B fed by own-ship reports and TCAS; TIS its first status byte
    uint8_t status2;   // ADS-B 1, TCAS 0, TIS its second status byte
    uint8_t reserved;
    uint32_t time;     // tick of the last update, local to the display holding it
    TRAFFIC_TARGET targets[kTrafficTargets];
};
// Item 43: the last traffic report of each ADS-B block slot, call sign NUL-ended.
constexpr int kAdsbReportBytes = 27;
struct ADSB_CALLSIGNS {
    uint8_t head[8];  // byte 0: 0 once the slots are filled; 4..7 the receive tick
    uint8_t reports[kTrafficTargets][kAdsbReportBytes];
};
#pragma pack(pop)
static_assert(sizeof(TRAFFIC_TARGET) == 32);
static_assert(offsetof(TRAFFIC_TARGET, bearing) == 4 && offsetof(TRAFFIC_TARGET, track) == 8);
static_assert(offsetof(TRAFFIC_TARGET, range) == 12 && offsetof(TRAFFIC_TARGET, relAlt) == 16);
static_assert(offsetof(TRAFFIC_TARGET, flags) == 20 && offsetof(TRAFFIC_TARGET, lat) == 24);
static_assert(offsetof(TRAFFIC_TARGET, lon) == 28);
static_assert(sizeof(TRAFFIC_BLOCK) == 1032);
static_assert(offsetof(TRAFFIC_BLOCK, status1) == 1 && offsetof(TRAFFIC_BLOCK, status2) == 2);
static_assert(offsetof(TRAFFIC_BLOCK, time) == 4 && offsetof(TRAFFIC_BLOCK, targets) == 8);
static_assert(offsetof(TRAFFIC_BLOCK, targets) + kTisTargets * sizeof(TRAFFIC_TARGET) == kTisItemBytes);
static_assert(sizeof(ADSB_CALLSIGNS) == 872);
// Call sign of a slot: report bytes 18..25.
constexpr int kAdsbCallsignAt = 18;

extern TRAFFIC_BLOCK G_trafficTis;
extern TRAFFIC_BLOCK G_trafficAdsb;
extern TRAFFIC_BLOCK G_trafficTcas;
extern ADSB_CALLSIGNS G_adsbCallsigns;
// The blocks and the call-sign block zeroed (start, tests).
void ResetTrafficBlocks();

// now - time < 10 s (unsigned wrap-around).
bool Traffic_BlockFresh(const TRAFFIC_BLOCK* block);
// The block to show: among the fresh ones, in the order TCAS, ADS-B, TIS, the
// first with targets, else the first fresh one; null when none is fresh.
TRAFFIC_BLOCK* Traffic_FreshestBlock();
// 1 while the block may be trusted; a block older than 20 s is cleared (and
// stamped now). A TIS block with status 3 and status2 6 or more is not usable.
int Traffic_BlockUsable(TRAFFIC_BLOCK* block);
// Zeroes all 1032 bytes and sets time to now.
void Traffic_ClearBlock(TRAFFIC_BLOCK* block);

// The display-link handler of the traffic module: a traffic block (items 19,
// 25, 26) or the call-sign block (43) from the other display.
void NetRxTraffic(const uint8_t* datagram, int32_t length);
