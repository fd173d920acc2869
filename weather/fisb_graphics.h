// FIS-B graphics: the overlay records (TFRs and the other outlines) that the
// FIS-B server writes into its "tfr" product, their store and their time
// states. Their drawing on the moving map (polygons and circular prisms with
// altitude labels) is weather_pages/fisb_graphics_draw.h.
#pragma once
#include <cstddef>
#include <cstdint>

// One polygon vertex (12 bytes).
#pragma pack(push, 1)
struct FISB_VERTEX {
    float lon, lat;  // degrees
    int32_t alt;     // ft
};
static_assert(sizeof(FISB_VERTEX) == 12);

// One circular prism (36 bytes): two centres joined along the prism's axis.
struct FISB_PRISM {
    float lon2, lat2;           // second centre, degrees
    float lon1, lat1;           // first centre, degrees
    int32_t bottom, top;        // ft, bottom 0 = surface
    float radiusAxis, radiusCross;  // NM
    int32_t angle;              // axis angle, degrees
};
static_assert(sizeof(FISB_PRISM) == 36);

// One overlay record (2361 bytes); the bytes not named are not read.
constexpr int kFisbGraphicSize = 2361;
constexpr int kFisbGraphicItemsAt = 57;
constexpr int kFisbGraphicItemBytes = kFisbGraphicSize - kFisbGraphicItemsAt;
struct FISB_GRAPHIC {
    uint8_t reserved0[9];
    uint8_t yearDigit;   // last digit of the year (time format 1)
    uint8_t reserved1[26];
    uint8_t timeOption;  // 1 start given, 2 stop given, 3 both
    uint8_t timeFormat;  // 1 month day hour minute, 2 day hour minute, 3 hour minute
    uint8_t start[4];    // month (1..12), day, hour, minute; 255 = none
    uint8_t stop[4];
    uint8_t geometry;    // 3/4 polygon MSL/AGL, 7/8 circular prism MSL/AGL
    uint8_t reserved2;
    uint8_t itemCount;
    uint8_t reserved3[8];
    uint8_t items[kFisbGraphicItemBytes];  // vertices or prisms
};
#pragma pack(pop)
static_assert(sizeof(FISB_GRAPHIC) == kFisbGraphicSize);
static_assert(offsetof(FISB_GRAPHIC, yearDigit) == 9);
static_assert(offsetof(FISB_GRAPHIC, timeOption) == 36);
static_assert(offsetof(FISB_GRAPHIC, timeFormat) == 37);
static_assert(offsetof(FISB_GRAPHIC, start) == 38);
static_assert(offsetof(FISB_GRAPHIC, stop) == 42);
static_assert(offsetof(FISB_GRAPHIC, geometry) == 46);
static_assert(offsetof(FISB_GRAPHIC, itemCount) == 48);
static_assert(offsetof(FISB_GRAPHIC, items) == kFisbGraphicItemsAt);

// Geometry options.
constexpr uint8_t kFisbPolygonMsl = 3, kFisbPolygonAgl = 4;
constexpr uint8_t kFisbPrismMsl = 7, kFisbPrismAgl = 8;
// Items a record can hold: polygons draw at most 64 vertices, and only 64
// prisms fit behind the record's head whatever its count byte says.
constexpr int kFisbMaxVertices = 64;
constexpr int kFisbMaxPrisms = kFisbGraphicItemBytes / static_cast<int>(sizeof(FISB_PRISM));
static_assert(kFisbMaxPrisms == 64);

// The stored product: the record count as the file gives it, and the records.
constexpr int kFisbGraphicRecords = 150;
#pragma pack(push, 1)
struct FISB_GRAPHICS {
    int32_t count;
    FISB_GRAPHIC records[kFisbGraphicRecords];
};
#pragma pack(pop)
static_assert(sizeof(FISB_GRAPHICS) == 4 + 354150);
extern FISB_GRAPHICS G_fisbGraphics;

// Filled by the "tfr" product's handler, FISB_GraphicsHandler (wxhandlers.h):
// the records after the count are copied when they fit, otherwise the store
// stays empty; the TFR block head of G_Wx is marked valid with the file's stamp.

// Time state of a record against the weather clock: 0 not drawn (starts more
// than a day ahead or ended more than 5 minutes ago), 1 pending, 2 active (or
// no limits), 3 no time given (also for a missing record).
int FISB_GraphicTimeState(const FISB_GRAPHIC* record);
// Palette colour of a time state (0 for state 0).
int FISB_TimeStateColor(int state);

