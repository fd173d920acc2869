// Clock state that the settings record restores at start.
#pragma once
#include <cstdint>

extern int32_t G_timeZone;         // local time = UTC + G_timeZone hours
extern int32_t G_clockMode;        // 10 clock box, 20 timer box
extern int32_t G_clockTextFormat;  // clock text format 0..2
// Seconds since program start.
extern int32_t G_upTime;

// Brings the displayed clock in line with the time zone.
void UpdateClock();

// The current UTC date and time (also the head of every flight-data store
// record and the payload of two link items, hence packed).
#pragma pack(push, 1)
struct DATE_TIME {
    int32_t year;    // e.g. 2015
    int32_t month;   // 1..12
    uint32_t tick;   // the tick at which second last changed
    int32_t day;     // 1..31
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t tvSec;   // seconds since 1970
    int32_t tvUsec;
};
#pragma pack(pop)
static_assert(sizeof(DATE_TIME) == 36, "DATE_TIME is nine 32-bit words");
extern DATE_TIME G_dateTime;
