// The weather servers' status record: item 27 of the display link from
// satwxd, item 28 from uatwxd (same layout). Little-endian, 1278 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kXmStatusProducts = 30;  // one stamp and one name per product index
constexpr int kXmStatusNameSize = 32;  // 31 characters and the terminator

#pragma pack(push, 1)
// Time stamp of a product file: the status time at which it was written.
struct XM_FILE_STAMP {
    uint32_t sec;
    int32_t usec;
};

struct XM_STATUS {
    uint32_t time;              // status time, seconds since 1970
    int32_t usec;           // its microseconds (may be negative)
    int32_t serverUnit;         // last number of the server's IPv4 address
    uint8_t broadcastOpen;      // 1 once the broadcast socket has been opened
    char firmware[48];          // receiver firmware version, NUL-terminated
    uint8_t poweredUp;
    char radioId[8];            // not terminated
    uint8_t dataActive;         // data channel 240 selected, or activation complete
    uint8_t reserved;           // cleared on every reset, never set
    uint8_t powerUpByte;        // byte 13 of the last power-up answer
    uint16_t serviceMask;       // bit n: data service 230 + n confirmed
    uint8_t zero;
    uint8_t signal;             // 0 none, 1 weak, 2 moderate, 3 strong
    uint8_t antenna;            // 0 disconnected, 3 connected, 7 shorted
    XM_FILE_STAMP stamps[kXmStatusProducts];           // newest file per product index
    char names[kXmStatusProducts][kXmStatusNameSize];  // its path, "" when none
};
#pragma pack(pop)
static_assert(sizeof(XM_FILE_STAMP) == 8);
static_assert(offsetof(XM_STATUS, serverUnit) == 8);
static_assert(offsetof(XM_STATUS, firmware) == 13);
static_assert(offsetof(XM_STATUS, radioId) == 62);
static_assert(offsetof(XM_STATUS, serviceMask) == 73);
static_assert(offsetof(XM_STATUS, antenna) == 77);
static_assert(offsetof(XM_STATUS, stamps) == 78);
static_assert(offsetof(XM_STATUS, names) == 318);
static_assert(sizeof(XM_STATUS) == 1278);
