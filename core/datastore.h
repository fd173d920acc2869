// Flight-data store: while the aircraft moves or its engine runs, one 168-byte
// record of 64 flight and engine values is appended to a store file on the
// internal storage every G_logInterval seconds. Two generations are kept; the
// pilot can export the last minutes to the card as a comma-separated text
// file whose columns "LOGCFGSD.QXD" chooses. Main thread only.
//
// Store files: "/media/nand1/datastore" (current) and "/media/nand1/datastore1"
// (the previous generation) when the internal storage is there, else the same
// names under "./datalogs/". The current file becomes the previous generation
// at start once it holds 36000 records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/clock.h"

// Data-store logging interval in seconds (SYSTEM key LOG_ENABLE), 0 logging
// off; 5 until the SYSTEM configuration is read. A reader that divides by it
// (the export's record count) takes 5 for 0.
extern int32_t G_logInterval;

constexpr int kLogRecordColumns = 64;
constexpr int kLogColumns = 66;             // DATE, TIME and the 64 record columns
constexpr size_t kDatastoreRecSize = 168;
constexpr long kDatastoreRotateBytes = 6048000;  // 36000 records
constexpr int32_t kDatastoreMaxRecords = 36000;
constexpr int kLogExportColsRoom = 65;      // 64 columns and the end mark
constexpr int32_t kLogExportEnd = 999;
constexpr size_t kDatastoreTextSize = 200704;  // the export's text of one step

// One store record, little-endian as written.
#pragma pack(push, 1)
struct DATASTORE_REC {
    DATE_TIME time;  // UTC; the word at offset 8 is reserved (0)
    int16_t column[kLogRecordColumns];
    uint32_t crc;  // CRC-32 of bytes 0..163
};
#pragma pack(pop)
static_assert(sizeof(DATASTORE_REC) == kDatastoreRecSize);

// The log columns: 0 DATE and 1 TIME (code -1), then record column i at i + 2.
// The names are also the CSV titles and the keys of LOGCFGSD.QXD; the code
// says where the value comes from and how the export writes it.
extern const char G_logColumnNames[kLogColumns][16];
extern const int16_t G_logColumnCodes[kLogColumns];
// Record columns by name (index into DATASTORE_REC::column).
enum : int32_t {
    LOGCOL_ALTITUDE = 0, LOGCOL_SENSORTEMP = 1, LOGCOL_AOA = 2, LOGCOL_AIRSPEED = 3, LOGCOL_OAT = 6,
    LOGCOL_VERTSPEED = 8, LOGCOL_RPM = 10, LOGCOL_TANK_3 = 21, LOGCOL_TANK_4 = 22, LOGCOL_EGT_1 = 23,
    LOGCOL_EGT_5 = 27, LOGCOL_EGT_6 = 28, LOGCOL_TIT_1 = 29, LOGCOL_TIT_2 = 30, LOGCOL_CHT_1 = 31,
    LOGCOL_CHT_5 = 35, LOGCOL_CHT_6 = 36, LOGCOL_HP = 37, LOGCOL_ELEV_TRIM = 38, LOGCOL_COOL_TEMP = 41,
    LOGCOL_FLIGHT_TIME = 42, LOGCOL_TACH_TIME = 43, LOGCOL_HOBBS_TIME = 44, LOGCOL_TODAY_TIME = 45,
    LOGCOL_INPUTS_123 = 46, LOGCOL_PITCH = 47, LOGCOL_ROLL = 48, LOGCOL_HEADING = 49, LOGCOL_SLIP = 50,
    LOGCOL_G_METER = 51, LOGCOL_AHRS_STATUS = 52, LOGCOL_LATITUDE = 53, LOGCOL_LAT_LWR = 54,
    LOGCOL_LONGITUDE = 55, LOGCOL_LON_LWR = 56, LOGCOL_GROUND_SPD = 57, LOGCOL_TRACK_DTRUE = 58,
    LOGCOL_TRACK_DMAG = 59, LOGCOL_BARO = 60, LOGCOL_AOA_WING_PSF = 61, LOGCOL_SPARE = 62,
};

// The two store generations being exported, oldest first.
struct DATASTORE_SOURCE {
    char path[64];
    int32_t next;  // record index read next
    int32_t end;   // one past the last record to export
};

struct DATASTORE_STATE {
    int32_t exportActive;  // an export to the card runs
    uint32_t exportStart;  // tick
    int32_t curSource, lastSource;
    char storePath[64], oldPath[64];
    DATASTORE_SOURCE source[2];
    char sdName[64];  // the export file on the card
    int32_t spinner;  // progress messages shown
    uint32_t lastWriteTick;  // when the last record was written
};
extern DATASTORE_STATE G_datastore;
// The record last written: its seconds decide when the next one is due.
extern DATASTORE_REC G_datastoreRec;
// The enabled export columns (indexes 2..65), ended by 999.
extern int32_t G_logExportCols[kLogExportColsRoom];

// What the store needs of the subsystems above the core; the program installs
// them at start. Without them a record's columns are 0, values are exported
// unconverted and the engine's optional columns are off in the default
// LOGCFGSD.
struct DATASTORE_HOOKS {
    // The 64 record column values, sampled now.
    void (*sampleColumns)(int16_t column[kLogRecordColumns]);
    // ToDisplayUnits of the engine monitor (code, stored value).
    int32_t (*toDisplayUnits)(int32_t code, int32_t value);
    // 0/1: is the engine-dependent record column (TANK_3, TANK_4, EGT_5, EGT_6,
    // CHT_5, CHT_6, COOL_TEMP) on in the default LOGCFGSD?
    int32_t (*engineColumnOn)(int32_t column);
};
extern DATASTORE_HOOKS G_datastoreHooks;

// No export, no logging interval, the export column list empty (tests).
void ResetDatastoreState();

// Start: clears the state, chooses the paths, rotates a full current file.
void InitDatastore();
// One record when its own logging interval has passed since the last.
void WriteDatastoreRec();
// The next record whose CRC holds, read from the slot's position within the
// next 504 bytes: 1 with the record copied out (the position after it), 0
// when none was found there (the position past the starts searched).
int ReadDatastoreRec(int slot, DATASTORE_REC* out);
// Starts an export of the last minutes to the card (only while it is mounted).
void StartDatastoreToSD(int32_t minutes);
// Converts and writes at most that many records of a running export; returns
// the length of the text written.
int32_t DatastoreToSDStep(int32_t records);
// Deletes both store files.
void EraseDatastore();
// LOGCFGSD.QXD: writes the default file; reads it into G_logExportCols (the
// result of the key/value read, 1 when pairs were read).
void WriteLogCfgSD();
int ReadLogCfgSD();
// One export line of a record with the columns of G_logExportCols, "\n"
// ended, into out (cut to size); returns its length.
size_t FormatDatastoreLine(const DATASTORE_REC& rec, char* out, size_t size);
