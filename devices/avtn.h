// RS-232 aviation data format: short text items between STX and ETX, read from
// panel navigators on ports of kind 6, 8, 22 and 30 and written once a second
// on ports of kind 14 and 22 for autopilots and other navigators.
#pragma once
#include <cstdint>

constexpr int kAvtnBlockCount = 5;
constexpr int kAvtnRouteWpts = 32;

// One route waypoint of the 'w' items (23 bytes, packed).
#pragma pack(push, 1)
struct AVTN_ROUTE_WPT {
    uint8_t present;
    uint8_t number;  // 1..32
    uint8_t flags;   // bit 1 leg parity, bit 2 active waypoint, bits 3..7 sequence number
    char ident[8];   // at most 5 characters, trailing white space removed
    float lat;       // degrees, negative south
    float lon;       // degrees, negative west
    uint8_t spare[4];
};
#pragma pack(pop)
static_assert(sizeof(AVTN_ROUTE_WPT) == 23);

// What the items of one navigator say, per navigation-source slot.
struct AVTN_BLOCK {
    int32_t valid;        // 1 after any recognised item
    uint32_t tick;        // tick of the last recognised item
    int16_t altitude;     // feet; 0x7FFF none
    char latHemi;         // 'N' or 'S'
    float lat;            // degrees, positive
    char lonHemi;         // 'E' or 'W'
    float lon;            // degrees, positive
    float track;          // degrees magnetic
    float groundSpeed;    // knots
    float distance;       // NM to the waypoint
    char xteDir;          // 'L' or 'R'
    float xte;            // NM
    float desiredTrack;   // degrees magnetic
    char destId[8];       // at most 7 characters
    float bearing;        // degrees magnetic to the waypoint
    char magVarDir;       // 'E' or 'W'
    float magVar;         // degrees
    char navStatus;       // 'V' warning, '-' good
    float distDest;       // NM to the destination
    uint8_t activeWpt;    // index of the active route waypoint
    uint8_t numRouteWpts; // waypoints in the route
    AVTN_ROUTE_WPT wpt[kAvtnRouteWpts];
    uint32_t routeTick;   // tick of the last 'w' item
};

extern AVTN_BLOCK G_AvtnBlk[kAvtnBlockCount];

// One item at the start of `item` (its letter first, `remaining` bytes to the
// end of the message) into the block. Returns the characters the item
// occupies, CR included (at least 1, at most `remaining`), so that the caller
// steps to what follows. An item is stored only when its CR stands where its
// letter says; any other is skipped through the next CR.
int32_t ParseAvtnItem(AVTN_BLOCK* blk, const uint8_t* item, int32_t remaining);
// The block of the navigation-source slot a port's aviation data goes to: the
// source the port serves, else the first source served by an ARINC adapter on
// port 1..4 (the navigator behind it also speaks this format); -1 none.
int32_t AvtnSlotOfPort(int32_t port);
// The blocks all zero and the rate limit of the short-message line as at
// start (tests).
void ResetAvtnState();
