// GRIB edition 1 (and 0) decoder for the winds-aloft products: the u and v
// messages of one level on a Lambert conformal grid into the winds grid.
#include "weather/grib.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "core/syslog.h"
#include "weather/wxproduct.h"

namespace {

constexpr float kMissing = kGribMissing;
constexpr double kKnotsPerMs = 1.94384449;
constexpr int kGridHeader = kGribGridHeaderSize;
constexpr int kPointSize = kGribGridPointSize;

uint32_t Be(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}
// Sign bit and magnitude of n bytes.
int32_t SignedBe(const uint8_t* p, int n) {
    const uint32_t raw = Be(p, n);
    const uint32_t sign = 1u << (8 * n - 1);
    const int32_t magnitude = static_cast<int32_t>(raw & (sign - 1));
    return (raw & sign) != 0 ? -magnitude : magnitude;
}

void PutU32(uint8_t* grid, int offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) grid[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutF32(uint8_t* grid, int offset, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    PutU32(grid, offset, v);
}
float GetF32(const uint8_t* grid, int offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | grid[offset + i];
    float f;
    memcpy(&f, &v, 4);
    return f;
}

bool CarriesAverageCount(uint8_t range) {
    return range == 3 || range == 4 || range == 51 || (range >= 113 && range <= 117) || range == 123 ||
           range == 124;
}

// Thousandths of a degree into 2^-18 degree; the 23 bits of a damaged message
// can hold far more than a circle, which ends at the range of the field.
int32_t ToMapUnits(double thousandths) {
    const double units = thousandths / 1000.0 * 262144.0;
    if (units >= 2147483647.0) return INT32_MAX;
    if (units <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(units);
}

}  // namespace

void GribGetBits(const uint8_t* bytes, uint32_t* result, uint32_t bitOffset, int count) {
    if (count <= 0 || count > 32 || bytes == nullptr || result == nullptr) return;
    uint64_t acc = 0;
    uint32_t byte = bitOffset / 8;
    const int skip = static_cast<int>(bitOffset % 8);
    const int bytesNeeded = (skip + count + 7) / 8;  // only the bytes that hold the bits
    for (int i = 0; i < bytesNeeded; ++i) acc = (acc << 8) | bytes[byte + static_cast<uint32_t>(i)];
    const int drop = bytesNeeded * 8 - skip - count;
    acc >>= drop;
    *result = static_cast<uint32_t>(acc & ((count == 32) ? 0xFFFFFFFFull : ((1ull << count) - 1)));
}

double IbmFloat(const uint8_t* bytes, uint32_t bitOffset) {
    uint32_t raw = 0;
    GribGetBits(bytes, &raw, bitOffset, 32);
    const int exponent = static_cast<int>((raw >> 24) & 0x7F);
    const double fraction = static_cast<double>(raw & 0xFFFFFF);
    const double value = fraction * std::pow(2.0, -24) * std::pow(16.0, exponent - 64);
    return (raw & 0x80000000u) != 0 ? -value : value;
}

int GribDecode(GRIB_RECORD* record, uint8_t* windsGrid, const uint8_t* bytes, int count) {
    if (record == nullptr || bytes == nullptr) return -1;
    memset(record, 0, sizeof *record);
    int start = -1;
    for (int i = 0; i < count - 4; ++i)
        if (memcmp(bytes + i, "GRIB", 4) == 0) {
            start = i;
            break;
        }
    if (start < 0) return -1;
    if (start > count - 16) {
        SysLog("WARNING: Incomplete Grib message\n");
        return -1;
    }
    const uint8_t* msg = bytes + start;
    memcpy(record->id, msg, 4);
    record->totalLength = Be(msg + 4, 3);
    record->edition = msg[7];
    if (record->totalLength < 16 || record->totalLength > static_cast<uint32_t>(count - start)) return -1;
    const uint32_t total = record->totalLength;

    // Product definition.
    const uint8_t* pds = msg + 8;
    const uint32_t pdsLength = Be(pds, 3);
    const uint32_t pdsNeeded = record->edition >= 1 ? 28 : 24;
    if (pdsLength < pdsNeeded || 8 + pdsLength > total) return -1;
    record->pdsLength = pdsLength;
    record->tableVersion = pds[3];
    record->centre = pds[4];
    record->process = pds[5];
    record->gridId = pds[6];
    record->flags = pds[7];
    record->parameter = pds[8];
    record->levelType = pds[9];
    // One 16-bit level (isobaric, heights...) or two 8-bit values (layers),
    // high then low: the same two bytes either way.
    record->level = static_cast<uint16_t>(Be(pds + 10, 2));
    record->yearOfCentury = pds[12];
    record->month = pds[13];
    record->day = pds[14];
    record->hour = pds[15];
    record->minute = pds[16];
    record->timeUnit = pds[17];
    record->p1 = pds[18];
    record->p2 = pds[19];
    record->timeRange = pds[20];
    record->numberInAverage = CarriesAverageCount(record->timeRange) ? static_cast<uint16_t>(Be(pds + 21, 2)) : 0;
    record->numberMissing = pds[23];
    if (record->edition >= 1) {
        record->century = pds[24];
        record->subCentre = pds[25];
        record->decimalFactor = std::pow(10.0, SignedBe(pds + 26, 2));
    } else {
        // Edition 0 carries no decimal scale: the values are not scaled.
        record->decimalFactor = 1.0;
    }
    uint32_t at = 8 + pdsLength;

    // Grid description.
    if ((record->flags & 0x80) != 0) {
        if (at + 6 > total) return -1;
        const uint8_t* gds = msg + at;
        const uint32_t length = Be(gds, 3);
        if (length < 6 || at + length > total) return -1;
        record->gdsLength = length;
        record->nv = gds[3];
        record->pv = gds[4];
        record->dataType = gds[5];
        if (record->dataType == 3) {
            if (length < 40) return -1;
            record->nx = static_cast<uint16_t>(Be(gds + 6, 2));
            record->ny = static_cast<uint16_t>(Be(gds + 8, 2));
            record->la1 = SignedBe(gds + 10, 3);
            record->lo1 = SignedBe(gds + 13, 3);
            record->resolution = gds[16];
            record->lov = SignedBe(gds + 17, 3);
            record->dx = Be(gds + 20, 3);
            record->dy = Be(gds + 23, 3);
            record->projectionCentre = gds[26];
            record->scanningMode = gds[27];
            record->latin1 = SignedBe(gds + 28, 3);
            record->latin2 = SignedBe(gds + 31, 3);
            record->southPoleLat = SignedBe(gds + 34, 3);
            record->southPoleLon = SignedBe(gds + 37, 3);
            if (static_cast<uint32_t>(record->nx) * record->ny > static_cast<uint32_t>(kGribMaxGridPoints)) {
                SysLog("WARNING: Grib grid %dx%d too large\n", record->nx, record->ny);
                return -1;
            }
        }
        at += length;
    }

    // Bit map; without one every point carries a value.
    const bool hasBitmap = (record->flags & 0x40) != 0;
    if (hasBitmap) {
        if (at + 6 > total) return -1;
        const uint8_t* bms = msg + at;
        const uint32_t length = Be(bms, 3);
        if (length < 6 || at + length > total) return -1;
        record->bmsLength = length;
        record->bmsFillBits = bms[3];
        record->bmsTable = static_cast<uint16_t>(Be(bms + 4, 2));
        if (record->bmsTable == 0) {
            const int64_t bits = static_cast<int64_t>(length) * 8 - record->bmsFillBits - 48;
            const int n = bits < 0 ? 0 : (bits > kGribMaxPoints ? kGribMaxPoints : static_cast<int>(bits));
            memcpy(record->bitmap, bms + 6, static_cast<size_t>((n + 7) / 8));
            if (n % 8 != 0) record->bitmap[n / 8] &= static_cast<uint8_t>(0xFF << (8 - n % 8));
        }
        at += length;
    }

    // Packed data.
    if (at + 11 > total) return -1;
    const uint8_t* bds = msg + at;
    const uint32_t bdsLength = Be(bds, 3);
    if (bdsLength < 11 || at + bdsLength > total) return -1;
    record->bdsLength = bdsLength;
    record->bdsFlag = bds[3] >> 4;
    record->bdsFillBits = bds[3] & 0x0F;
    record->scale2E = std::pow(2.0, SignedBe(bds + 4, 2));
    record->reference = IbmFloat(bds + 6, 0);
    record->bitsPerValue = bds[10];
    if (record->bitsPerValue > 32) return -1;
    if (record->bitsPerValue != 0 && record->dataType == 3) {
        const int64_t bits = static_cast<int64_t>(bdsLength - 11) * 8 - record->bdsFillBits;
        int64_t n = bits < 0 ? 0 : bits / record->bitsPerValue;
        if (n > kGribMaxPoints) n = kGribMaxPoints;
        record->numValues = static_cast<uint32_t>(n);
        for (uint32_t i = 0; i < record->numValues; ++i)
            GribGetBits(bds + 11, &record->values[i], i * record->bitsPerValue, record->bitsPerValue);
    }

    // The grid, row by row.
    if (windsGrid != nullptr && record->dataType == 3) {
        const uint32_t points = static_cast<uint32_t>(record->nx) * record->ny;
        const int field = record->parameter == 33 ? 0 : 4;
        uint32_t next = 0;
        for (uint32_t k = 0; k < points; ++k) {
            const bool present = !hasBitmap || (record->bitmap[k / 8] & (0x80 >> (k % 8))) != 0;
            float value = kMissing;
            if (present) {
                const double x = next < record->numValues ? record->values[next] : 0.0;
                ++next;
                value = static_cast<float>((record->reference + x * record->scale2E) / record->decimalFactor);
            }
            PutF32(windsGrid, kGridHeader + static_cast<int>(k) * kPointSize + field, value);
        }
    }

    // The end section.
    const uint32_t end = at + bdsLength;
    if (start + end + 4 <= static_cast<uint32_t>(count)) memcpy(record->end, msg + end, 4);
    return static_cast<int>(start + end + 4);
}

void GribWinds(const GRIB_RECORD* u, const GRIB_RECORD* v, uint8_t* windsGrid) {
    if (u == nullptr || v == nullptr || windsGrid == nullptr) return;
    PutU32(windsGrid, 16, 1);
    tm when = {};
    when.tm_year = u->yearOfCentury + 2000 - 1900;
    when.tm_mon = u->month - 1;
    when.tm_mday = u->day;
    when.tm_hour = u->hour;
    when.tm_min = u->minute;
    PutU32(windsGrid, 8, static_cast<uint32_t>(timegm(&when)));  // the unit keeps its clock in UTC
    PutU32(windsGrid, 12, 0);
    double lo1 = u->lo1;
    if (lo1 > 180000.0) lo1 -= 360000.0;
    if (lo1 < -180000.0) lo1 += 360000.0;
    PutU32(windsGrid, 20, static_cast<uint32_t>(ToMapUnits(u->la1)));
    PutU32(windsGrid, 24, static_cast<uint32_t>(ToMapUnits(lo1)));
    PutU32(windsGrid, 28, static_cast<uint32_t>(ToMapUnits(u->latin1)));
    PutU32(windsGrid, 32, static_cast<uint32_t>(ToMapUnits(u->lov)));
    PutF32(windsGrid, 36, static_cast<float>(u->dx));
    PutF32(windsGrid, 40, static_cast<float>(u->dy));
    PutU32(windsGrid, 44, u->nx);
    PutU32(windsGrid, 48, u->ny);
    uint32_t points = static_cast<uint32_t>(u->nx) * u->ny;
    if (points > static_cast<uint32_t>(kGribMaxGridPoints)) points = kGribMaxGridPoints;
    for (uint32_t k = 0; k < points; ++k) {
        const int at = kGridHeader + static_cast<int>(k) * kPointSize;
        const float uMs = GetF32(windsGrid, at);
        const float vMs = GetF32(windsGrid, at + 4);
        if (uMs == kMissing || vMs == kMissing) {
            PutF32(windsGrid, at + 8, 0.0f);
            PutF32(windsGrid, at + 12, 0.0f);
            PutU32(windsGrid, at + 16, 1);
            continue;
        }
        const float uKt = static_cast<float>(uMs * kKnotsPerMs);
        const float vKt = static_cast<float>(vMs * kKnotsPerMs);
        PutF32(windsGrid, at + 8, std::sqrt(uKt * uKt + vKt * vKt));
        PutF32(windsGrid, at + 12, std::atan2(uKt, vKt));
        PutU32(windsGrid, at + 16, 0);
    }
}
