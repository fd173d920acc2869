// The stored METAR and TAF station lines and the two records the map's
// information pages read of them: the decoded METAR and the split TAF line.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// A decoded METAR line (404 bytes; cleared before each decoding). Text fields
// end with a NUL; the observation time is DDHHMM followed by "Z".
struct METAR_RECORD {
    char type[4];   // report type word (XM lines)
    char icao[8];   // station, at most 4 characters
    char time[12];  // observation time group
    char wind[30];
    char visi[20];
    char rvr[42];
    uint32_t bvis;  // visibility, hundredths of a statute mile
    char wthr[40];
    char clds[40];
    char vvis[12];
    int32_t clng;   // ceiling, feet
    char temp[20];  // temperature/dew point
    char baro[8];   // altimeter: "A" or "Q" and four digits
    char rmrk[150];
    uint32_t flags;  // flight category bits
    uint8_t spare[6];
};
static_assert(sizeof(METAR_RECORD) == 404);
static_assert(offsetof(METAR_RECORD, icao) == 4);
static_assert(offsetof(METAR_RECORD, time) == 12);
static_assert(offsetof(METAR_RECORD, wind) == 24);
static_assert(offsetof(METAR_RECORD, visi) == 54);
static_assert(offsetof(METAR_RECORD, clds) == 160);
static_assert(offsetof(METAR_RECORD, temp) == 216);
static_assert(offsetof(METAR_RECORD, baro) == 236);

// A stored station line split into its station and its text (188 bytes).
constexpr int kWxStationTextLen = 180;
struct WX_STATION_REC {
    char station[8];  // 4 characters, NUL-padded
    char text[kWxStationTextLen];
};
static_assert(sizeof(WX_STATION_REC) == 188);
static_assert(offsetof(WX_STATION_REC, text) == 8);
#pragma pack(pop)

// The stored lines of one product, by station number (the identifier-list
// index of the station).
struct WX_STATION_TABLE;
extern WX_STATION_TABLE* const G_wxMetarStations;
extern WX_STATION_TABLE* const G_wxTafStations;

// The 180-byte line stored for the station in the table, or null.
const char* WX_FindStation(int32_t station, const WX_STATION_TABLE* table);
// Clears the record and decodes the line into it; 0 without a line.
int WX_DecodeMetar(const char* line, METAR_RECORD* record);
// Clears the record and splits the line into station and text; 0 without a
// line or without a second word.
int WX_SplitStationLine(const char* line, WX_STATION_REC* record);
