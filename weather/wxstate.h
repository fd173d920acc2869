// The weather store G_Wx: the decoded weather of both sources (XM from
// satwxd, FIS-B from uatwxd), the servers' pids and status records, and the
// product tables through which the poller loads the servers' files.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "mapdata/maprecords.h"
#include "weather/gdl90.h"
#include "weather/tcas.h"
#include "weather/tis.h"
#include "weather/traffic.h"
#include "weather/wxproduct.h"
#include "weather/wxstation.h"
#include "weather/xmstatus.h"

// The weather clock: seconds and microseconds, UTC.
struct WX_TIME {
    int32_t sec;
    int32_t usec;
};

// The temporary flight restrictions of the selected source: records whose
// middle is a map airspace record (class "T"), and their boundary points in
// the map's airspace point format, record after record.
constexpr int kWxTfrRecords = 150, kWxTfrRecordSize = 176;
constexpr int kWxTfrPoints = 350, kWxTfrPointSize = 22;
constexpr int kWxTfrWindows = 10;
#pragma pack(push, 1)
struct WX_TFR_RECORD {
    uint8_t zero0[16];
    uint32_t id;            // the ID element
    MAP_AIRSPACE airspace;  // box, floor, ceiling, class, flags, point count
    char name[32];          // not terminated when 32 long
    char type[20];          // 19 characters and a terminator
    uint8_t zero91;
    uint32_t windowCount;   // 0..10
    uint32_t windowStart[kWxTfrWindows];  // seconds since 1970
    uint32_t windowEnd[kWxTfrWindows];
};
#pragma pack(pop)
static_assert(sizeof(WX_TFR_RECORD) == kWxTfrRecordSize);
static_assert(offsetof(WX_TFR_RECORD, id) == 16);
static_assert(offsetof(WX_TFR_RECORD, airspace) == 20);
static_assert(offsetof(WX_TFR_RECORD, name) == 39);
static_assert(offsetof(WX_TFR_RECORD, type) == 71);
static_assert(offsetof(WX_TFR_RECORD, windowCount) == 92);
static_assert(offsetof(WX_TFR_RECORD, windowStart) == 96);
static_assert(offsetof(WX_TFR_RECORD, windowEnd) == 136);
static_assert(sizeof(MAP_AIRSPACE_POINT) == kWxTfrPointSize);

// Airspace flags of a TFR: in label1 the low byte, in label2 the high byte
// of the record's 16-bit flags word.
constexpr uint8_t kTfrCeilingMsl = 0x01, kTfrFloorMsl = 0x02;     // label1
constexpr uint8_t kTfrRadiusThird = 0x40, kTfrRadiusTwoThirds = 0x80;  // label1
constexpr uint8_t kTfrCeilingAgl = 0x01, kTfrFloorAgl = 0x02;     // label2
constexpr uint8_t kTfrNotActive = 0x10;                           // label2, set by the drawing
// Point kinds (kindBits) and ring flags (colourBits, the high byte).
constexpr uint8_t kTfrLine = 1, kTfrCircle = 2, kTfrArcCw = 4, kTfrArcCcw = 12;
constexpr uint8_t kTfrSingleCircle = 0x20;  // kindBits
constexpr uint8_t kTfrRingStart = 0x40, kTfrOuterRing = 0x20;  // colourBits

struct WX_TFR_BLOCK {
    XM_FILE_STAMP stamp;
    WX_PRODUCT_TIME productTime;
    int32_t valid;
    int32_t fromCard;  // loaded from the card file
    WX_TFR_RECORD records[kWxTfrRecords];
    uint32_t recordCount;
    MAP_AIRSPACE_POINT points[kWxTfrPoints];
    uint32_t pointCount;
};
static_assert(offsetof(WX_TFR_BLOCK, records) == 24);
static_assert(offsetof(WX_TFR_BLOCK, points) == 24 + kWxTfrRecords * kWxTfrRecordSize + 4);

// The last XM lightning product (8024 bytes): the display fills the first 20
// bytes, the server's product the strike count and the strikes.
struct WX_LIGHTNING {
    XM_FILE_STAMP stamp;
    WX_PRODUCT_TIME productTime;
    int32_t valid;  // 1 after a good load, 0 after a bad one
    uint32_t strikeCount;
    struct {
        int32_t lat, lon;  // 2^-18 degree
    } strikes[kWxMaxStrikes];
};
static_assert(sizeof(WX_LIGHTNING) == kWxStrikeRecordSize);

struct WX_STATE {
    uint8_t statusValid;      // a status of the map's weather source arrived within 30 s
    WX_TIME Time;             // the weather clock
    uint32_t timeTick;        // tick at which Time was last advanced
    int32_t forceReload;      // next poll loads every product of the active table
    int32_t xmRunning;        // satwxd start requested (or its PID line read)
    int32_t xmPid;            // pid announced by satwxd, 0 none
    uint32_t xmCheckTick;     // 15-s supervision timer of satwxd
    XM_STATUS xmStatus;       // item 27
    uint32_t xmStatusTick;
    uint32_t xmStatusCount;
    XM_STATUS fisbStatus;     // item 28
    int32_t fisbRunning;
    int32_t fisbPid;
    uint32_t fisbStatusCount;
    uint32_t fisbStatusTick;  // also the 15-s supervision timer of uatwxd
    MAP_BBOX nexradBox;       // FIS-B NEXRAD blocks
    XM_FILE_STAMP nexradStamp;
    WX_PRODUCT_TIME nexradTime;
    int32_t nexradValid;      // the cells hold a valid image
    int32_t nexradChanged;    // a NEXRAD load since the last background picture
    uint32_t nexradPaintTick; // the background picture's last NEXRAD step
    int32_t nexradCellLon;    // XM cell width, 2^-18 degree
    int32_t nexradLonInv;     // 2^18 / cell width in degrees
    int32_t nexradCellLat;    // XM cell height, 2^-18 degree
    int32_t nexradLatInv;     // 2^18 / cell height in degrees
    int32_t nexradLat, nexradLon;  // reference position of the XM grid, 2^-18 degree
    int32_t nexradCols, nexradRows;  // the XM grid (A x B cells), for the painter
    WX_TFR_BLOCK tfr;
    WX_STATION_TABLE metar;
    WX_STATION_TABLE taf;
    WX_LIGHTNING lightning;
    int32_t windsLevel;       // selected winds-aloft level 0..14 (flight level 30 n)
    uint8_t winds[kWxWindsLevels][kWxWindsGridSize];
};
extern WX_STATE G_Wx;
// The NEXRAD image, one byte a cell, shared by the XM and FIS-B handlers.
constexpr uint32_t kWxNexradCells = 4906296;
extern uint8_t G_wxNexradCells[kWxNexradCells];
// G_Wx cleared, nothing else touched (tests).
void ResetWxState();

// One product of one source. A handler gets the packed file's 8-byte time
// stamp, the product (from its product header on) and its length.
using WX_HANDLER = void (*)(const uint8_t* stamp, const uint8_t* data, int32_t length);
struct WX_PRODUCT {
    uint32_t linkedStamp;  // status stamp of the server file last linked
    const char* path;      // the product's name on the display
    WX_HANDLER handler;    // none: never read or linked
    uint32_t fetchTick;    // last link or fetch
    uint32_t loadTick;     // last load
    struct stat fileStat;  // the file at the last load
};
extern WX_PRODUCT G_wxXmProducts[kWxProductCount];
extern WX_PRODUCT G_wxFisbProducts[kWxProductCount];
// The product tables' runtime fields and the poller's indexes and ticks
// cleared (start-up, tests).
void WX_ResetProducts();

// Start-up: weather directories, old products removed, G_Wx cleared, the
// weather clock set and the winds level taken from the settings record.
void WX_Init();
// Loads at most one changed product (all of them while a reload is forced);
// between polls, links the newest server files.
void WX_PollProducts();
// Reads one product file and hands it to the entry's handler.
void WX_ReadProductFile(WX_PRODUCT* entry);
// One link pass for source 1 (XM) or 2 (FIS-B).
void WX_FetchRemote(int32_t source);
// 1 when a status record's file name of the product may become a link
// target: directly in the source's server folder, terminated within its 32
// bytes, without "..".
int WX_LinkNameAllowed(int32_t source, int32_t index, const char* name);
// 1 when the status record names a display unit (175..179) as its server:
// this one or any other display of the aircraft.
int WX_LinkServerAllowed(int32_t unit);

// The receiver's status texts for the about page; "UNKNOWN" without a status.
const char* WX_SignalText();
const char* WX_AntennaText();
const char* WX_ServiceText();

// Clears the airport weather marks in the cached map squares.
void WX_ClearAirportMarks();
// Marks every airport of the cached map squares with its weather category.
void WX_MarkAirports();
// The marks' step of each main-loop pass, right after MapQueueRun: marks the
// airports once when the queue's weather-marks operation has run since the
// last step (G_mapLoadNews.wxMarks, mapdata/mapqueue.h), before the frame
// shows them.
void WX_MarksStep();
// Discards the decoded weather of the previous source: NEXRAD cells and
// fields, TFRs, METAR and TAF tables, lightning, the winds level and grids.
void WX_ClearDecodedWeather();
// (Re)start a weather server through its supervisor thread.
void WX_StartXmServer();
void WX_StartFisbServer();
// SIGTERM to the running server until it is gone.
void WX_KillXmServer();
void WX_KillFisbServer();
// The FIS-B NEXRAD painter of the moving map's background picture: 0 while
// blocks remain. The map's weather layers and the XM painter are the weather
// pages' (weather_pages/wxdraw.h, weather_pages/fisb_graphics_draw.h).
int FISB_PaintNexrad();

// The display-link handler of the weather servers' status: item 27 (satwxd)
// or 28 (uatwxd) from the other display.
void NetRxWx(const uint8_t* datagram, int32_t length);

// Process names of the two weather servers.
constexpr const char* kXmServerName = "satwxd.QXE";
constexpr const char* kFisbServerName = "uatwxd.QXE";

// Deletes the contents of the four weather directories.
void RemoveOldWeather();
