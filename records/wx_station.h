// The decoded METAR and the split TAF line of a station, as the weather
// parsers (weather/) fill them for the map's information pages and the map's
// selected item holds them, and the flight category bits the weather marks of
// the cached airports use.
#pragma once
#include <cstddef>
#include <cstdint>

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
