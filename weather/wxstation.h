// The stored METAR and TAF station lines, the decoded METAR and the split TAF
// line the map's information pages read of them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "weather/xmstatus.h"

// Time of a product: seconds UTC and a zero word.
struct WX_PRODUCT_TIME {
    uint32_t sec;
    uint32_t zero;
};

// The lines of one text product by station: the station is its index in the
// map database's sorted identifier list, so only stations the map knows are kept.
constexpr int kWxStations = 2500;
constexpr int kWxStationLineLen = 180;  // 179 characters and the terminator
struct WX_STATION_TABLE {
    XM_FILE_STAMP stamp;          // packed file last loaded
    WX_PRODUCT_TIME productTime;  // XM: the product's own time; FIS-B: the stamp
    int32_t valid;                // 1 once a product has been loaded
    char lines[kWxStations][kWxStationLineLen];
    int32_t ids[kWxStations];     // station of line i
    int32_t count;                // lines in use, in order of first store
};

#pragma pack(push, 1)
// A decoded METAR line (cleared before each decoding). Text fields end with a
// NUL; the observation time is DDHHMM followed by "Z".
struct METAR_RECORD {
    char type[4];   // first two characters of the report type word (XM lines)
    char icao[8];   // station, at most 4 characters
    char time[12];  // observation time group
    char wind[30];  // wind group and a variable-direction group
    char visi[20];  // visibility words
    char rvr[42];   // the last runway visual range group
    uint32_t bvis;  // visibility, hundredths of a statute mile (99999 none)
    char wthr[40];  // weather groups
    char clds[40];  // cloud groups
    char vvis[12];  // vertical visibility group
    int32_t clng;   // ceiling, feet (99999 no cloud group, 100000 no ceiling layer)
    char temp[12];  // temperature/dew point
    char baro[8];   // altimeter: "A" or "Q" and four digits
    char rmrk[150]; // RMK, its words and every word not matched earlier
    uint32_t flags; // flight category bits (kMetar...)
};
static_assert(sizeof(METAR_RECORD) == 390);
static_assert(offsetof(METAR_RECORD, icao) == 4);
static_assert(offsetof(METAR_RECORD, time) == 12);
static_assert(offsetof(METAR_RECORD, wind) == 24);
static_assert(offsetof(METAR_RECORD, visi) == 54);
static_assert(offsetof(METAR_RECORD, bvis) == 116);
static_assert(offsetof(METAR_RECORD, clds) == 160);
static_assert(offsetof(METAR_RECORD, clng) == 212);
static_assert(offsetof(METAR_RECORD, temp) == 216);
static_assert(offsetof(METAR_RECORD, baro) == 228);
static_assert(offsetof(METAR_RECORD, flags) == 386);

// A stored station line split into its station and its text (188 bytes).
constexpr int kWxStationTextLen = 180;
struct WX_STATION_REC {
    char station[8];  // 4 characters, NUL-padded
    char text[kWxStationTextLen];
};
static_assert(sizeof(WX_STATION_REC) == 188);
static_assert(offsetof(WX_STATION_REC, text) == 8);
#pragma pack(pop)

// Flight category bits of METAR_RECORD::flags, and the same bits as the
// weather marks of an airport record in the map's square cache.
constexpr uint32_t kMetarVfr = 0x20000;
constexpr uint32_t kMetarMvfr = 0x40000;
constexpr uint32_t kMetarIfr = 0x80000;
constexpr uint32_t kMetarLifr = 0x100000;
constexpr uint32_t kMetarCategories = kMetarVfr | kMetarMvfr | kMetarIfr | kMetarLifr;
constexpr uint32_t kMetarValid = 0x200000;  // both a cloud group and a visibility
constexpr uint32_t kTafPresent = 0x400000;  // airport mark only

// The line stored for the station, or null (none, or an emptied table).
const char* WX_FindStation(int32_t station, const WX_STATION_TABLE* table);
// Stores the text (to its first NUL, at most 179 characters) as the station's
// line: over its line when present, else appended while fewer than 2500 are used.
void WX_StoreStation(int32_t station, WX_STATION_TABLE* table, const char* text);
// Empties the table (the lines stay in memory).
void WX_ClearStations(WX_STATION_TABLE* table);
// The entry number of the station in the table, -1 when absent.
int32_t WX_StationEntry(int32_t station, const WX_STATION_TABLE* table);
// The weather source a weather-source key code selects: 1 XM, 2 FIS-B, 3 the
// other of the two than the current one; 0 for any other code.
int32_t WX_SourceForKey(int32_t code);
// Bit 0: the XM server's status arrived within 10 s; bit 1: the FIS-B
// server's (each only while its module is configured).
int32_t WX_FreshStatusSources();

// Clears the record and decodes the line into it; 0 without a line.
int WX_DecodeMetar(const char* line, METAR_RECORD* record);
// Writes the decoded record to the system log, one field a line.
void WX_LogMetarRecord(const METAR_RECORD* record);
// Clears the record and splits the line into station and text; 0 without a
// line or without a second word.
int WX_SplitStationLine(const char* line, WX_STATION_REC* record);
