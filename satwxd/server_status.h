// satwxd's status record, as far as the data channel writes it: the newest
// product file's stamp and name per product, at the status time.
#pragma once
#include "weather/xmstatus.h"

extern XM_STATUS G_xmStatus;

// Sets the status time: the receiver's clock plus the time since it arrived,
// or the server clock while no receiver time has come.
void XM_SetStatusTime();
// NEXRAD data arrived now (the receive loop soft-cycles the receiver when
// none came for 60 s).
void XM_NoteNexradArrival();

// The receiver's information on one channel, from its channel-info answer:
// item 36 of the display link. 80 bytes, little-endian.
#pragma pack(push, 1)
struct XM_CHANNEL_INFO {
    int32_t channel;      // answer byte 8
    int32_t attribute;    // answer byte 7
    char name[16];        // answer byte 9, then the text from byte 10
    uint8_t zero0[2];
    uint8_t category[16]; // answer bytes 28..43 when byte 26 is not 0
    uint8_t zero1[2];
    uint8_t artist[16];   // answer bytes 45..60 when byte 44 is not 0
    uint8_t zero2[2];
    uint8_t title[16];    // answer bytes 61..76 when byte 44 is not 0
    uint8_t zero3[2];
};
#pragma pack(pop)
static_assert(sizeof(XM_CHANNEL_INFO) == 80);
static_assert(offsetof(XM_CHANNEL_INFO, category) == 26);
static_assert(offsetof(XM_CHANNEL_INFO, artist) == 44);
static_assert(offsetof(XM_CHANNEL_INFO, title) == 62);
