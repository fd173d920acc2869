// The stored METAR and TAF station lines, the decoded METAR and the split TAF
// line the map's information pages read of them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "records/wx_station.h"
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
