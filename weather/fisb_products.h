// The FIS-B products the display reads from uatwxd's files (NEXRAD blocks,
// METAR and TAF text, ground stations), the block numbering of the NEXRAD
// blocks, and the painter of the blocks into the map's background picture.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mapdata/maprecords.h"

// NEXRAD product: magic, n block records, m bin arrays of 128 bins each.
constexpr uint32_t kFisbNexradMagic = 0xFEFEFE22;
constexpr uint32_t kFisbNexradMaxBlocks = 32768;
constexpr int kFisbNexradBins = 128;  // 32 columns (west to east) x 4 rows (north to south)
constexpr uint16_t kFisbNoBins = 0xFFFF;
constexpr uint8_t kFisbScaleMask = 0x03;
constexpr uint8_t kFisbCloseRange = 0x04;  // block for the widest zoom levels, left out of the box

#pragma pack(push, 1)
struct FISB_NEXRAD_BLOCK {
    uint32_t number;  // latitude band x 450 + longitude column
    uint8_t flags;    // scale (bits 0-1) and kFisbCloseRange
    uint8_t unused5;
    uint16_t binIndex;  // bin array, kFisbNoBins none
    uint8_t unused8[4];
};
#pragma pack(pop)
static_assert(sizeof(FISB_NEXRAD_BLOCK) == 12);
static_assert(offsetof(FISB_NEXRAD_BLOCK, flags) == 4);
static_assert(offsetof(FISB_NEXRAD_BLOCK, binIndex) == 6);

// Text products: a record count, then records of 180 bytes.
constexpr int kFisbTextRecord = 180;
// Ground-station product: count and ten stations of 20 bytes.
constexpr int kFisbGndStnSize = 204;

// South-west corner of a block (degrees; either output may be null). Bands of
// 4 arc minutes from the equator, columns of 0.8 degree east from longitude 0.
void FISB_BlockCorner(uint32_t block, double* lat, double* lon);
// The block of a position (northern latitudes, western longitudes only;
// columns of 1.6 degree from 60 degrees north); -1 for any other position.
int64_t FISB_BlockNumber(double lat, double lon);
// The place of a block within its group of 5 x 5 blocks: column in 0..4 plus
// 5 x row in 0..4.
int32_t FISB_BlockInGroup(uint32_t block);
// The 25 block numbers of the 5 x 5 blocks centred on a block, west to east,
// south to north (columns wrap around the earth).
void FISB_BlocksAround(uint32_t block, uint32_t out[25]);
// 1 when a block of these flags is painted at the zoom level, the product
// holding close-range blocks or not.
int FISB_BlockAtZoom(uint8_t flags, int32_t zoom, int closeRange);

// A single FIS-B text report: "METAR " with the station at byte 6, or "TAF "
// followed by the station. The station (at most 8 characters) goes to
// `ident`; a station of the map database gets the report stored in the METAR
// or TAF table. Returns 1 for a METAR, 2 for a TAF, 0 for anything else.
int FISB_ParseTextReport(const char* report, char ident[9]);

// Corners of a block's area (latitude, longitude in 2^-18 degree): its extent
// is 1, 5 or 9 blocks by its scale; the east edge wraps around the earth.
void FISB_BlockBox(const FISB_NEXRAD_BLOCK* block, int32_t nw[2], int32_t se[2]);
// Paints one block's 32 x 4 bins into the background picture between its
// corners: 2..7 in their colour, 1 brightened, 0 and above 7 not at all.
void FISB_PaintBlock(const FISB_NEXRAD_BLOCK* block, const uint8_t* bins, const int32_t nw[2], const int32_t se[2]);
// Outlines one block's area in the background picture: red, blue for a
// single block.
void FISB_OutlineBlock(const FISB_NEXRAD_BLOCK* block);
