// Winds aloft from GRIB edition 1: the decoder that turns the two messages of
// a winds product (u and v component on a Lambert conformal grid) into the
// 80052-byte winds grid of one level. satwxd decodes; the display only loads
// the grid.
#pragma once
#include <cstdint>

constexpr int kGribMaxPoints = 5000;     // bits of the bit map, packed values
constexpr int kGribMaxGridPoints = 4000; // points of the winds grid

// The decoder's working record of one message.
struct GRIB_RECORD {
    // Identification.
    char id[4];
    uint32_t totalLength;
    uint8_t edition;
    // Product definition.
    uint32_t pdsLength;
    uint8_t tableVersion, centre, process, gridId, flags, parameter, levelType;
    uint16_t level;         // one 16-bit level, or two 8-bit values high then low
    uint8_t yearOfCentury, month, day, hour, minute, timeUnit, p1, p2, timeRange;
    uint16_t numberInAverage;
    uint8_t numberMissing, century, subCentre;
    double decimalFactor;   // 10^D, 0 for edition 0
    // Grid description.
    uint32_t gdsLength;
    uint8_t nv, pv, dataType;
    uint16_t nx, ny;
    int32_t la1, lo1, lov, latin1, latin2, southPoleLat, southPoleLon;  // thousandths of a degree
    uint8_t resolution, projectionCentre, scanningMode;
    uint32_t dx, dy;        // metres
    // Bit map.
    uint32_t bmsLength;
    uint8_t bmsFillBits;
    uint16_t bmsTable;
    uint8_t bitmap[kGribMaxPoints / 8];
    // Packed data.
    uint32_t bdsLength;
    uint8_t bdsFlag, bdsFillBits, bitsPerValue;
    double scale2E;         // 2^E
    double reference;       // R
    uint32_t numValues;
    uint32_t values[kGribMaxPoints];
    uint8_t end[4];         // the 4 bytes after the data section
};

// Reads count (1..32) bits, most significant first, from bitOffset bits past
// the most significant bit of bytes[0]; other counts leave result unchanged.
// Reads only the bytes that hold those bits.
void GribGetBits(const uint8_t* bytes, uint32_t* result, uint32_t bitOffset, int count);
// An IBM System/360 single-precision value at bitOffset.
double IbmFloat(const uint8_t* bytes, uint32_t bitOffset);

// Winds grid: a 52-byte header, then per point u, v (m/s), speed (kt),
// direction (radians, toward which the air moves) as floats and a missing
// flag, 20 bytes, row by row (little-endian). A value of 1e30 is missing.
constexpr int kGribGridHeaderSize = 52;
constexpr int kGribGridPointSize = 20;
constexpr float kGribMissing = 1e30f;

// Decodes the first complete message found in bytes into record and its
// values into the winds grid (parameter 33 the u of each point, any other the
// v). Returns the offset just past the message and its 4-byte end section, or
// -1 when no complete message is found, a section runs past the message, the
// bits per value exceed 32 or the grid has more than 4000 points.
int GribDecode(GRIB_RECORD* record, uint8_t* windsGrid, const uint8_t* bytes, int count);
// Fills the grid header from the u record and speed, direction and the
// missing flag of every point from both components.
void GribWinds(const GRIB_RECORD* u, const GRIB_RECORD* v, uint8_t* windsGrid);
