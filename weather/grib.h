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

// Decodes the first complete message found in bytes into record and its
// values into the winds grid. Returns the offset just past the message, or -1.
int GribDecode(GRIB_RECORD* record, uint8_t* windsGrid, const uint8_t* bytes, int count);
// Fills the grid header from the u record and speed, direction and the
// missing flag of every point from both components.
void GribWinds(const GRIB_RECORD* u, const GRIB_RECORD* v, uint8_t* windsGrid);
