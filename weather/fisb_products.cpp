// Handlers of the FIS-B products uatwxd writes (NEXRAD blocks, METAR and TAF
// text, ground stations), the numbering of the NEXRAD blocks, and the parser
// of a single text report.
#include "weather/fisb_products.h"

#include <cstdio>
#include <cstring>

#include "core/syslog.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapqueue.h"
#include "weather/fisb.h"
#include "weather/wxhandlers.h"
#include "weather/wxpoll.h"

int32_t G_fisbNexradScale[2] = {};

static_assert(offsetof(ADSB_LINK, groundTable) == offsetof(ADSB_LINK, groundCount) + 4 &&
                      sizeof(ADSB_LINK::groundTable) == kFisbGndStnSize - 4,
              "the ground-station table takes the product's 204 bytes as they are");

namespace {
constexpr uint32_t kBandBlocks = 450;

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The 8 bytes of a packed file's stamp, as the stamp and as a product time.
void CopyStamp(const uint8_t* stamp, XM_FILE_STAMP* fileStamp, WX_PRODUCT_TIME* time) {
    uint8_t b[8] = {};
    if (stamp != nullptr) std::memcpy(b, stamp, 8);
    static_assert(sizeof *fileStamp == 8 && sizeof *time == 8);
    std::memcpy(fileStamp, b, 8);
    std::memcpy(time, b, 8);
}

// Degrees x 2^18 truncated, held to the int32 range.
int32_t Fixed18(double degrees) {
    const double v = degrees * 262144.0;
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// The identifier at the start of a record: up to the first stop character or
// NUL, at most 8 characters, within `room` bytes.
void Ident(const uint8_t* p, int32_t room, const char* stops, char ident[9]) {
    int32_t n = 0;
    while (n < 8 && n < room && p[n] != 0 && std::strchr(stops, p[n]) == nullptr) {
        ident[n] = static_cast<char>(p[n]);
        ++n;
    }
    ident[n] = '\0';
}

void StoreIfKnown(const char* ident, const uint8_t* record, WX_STATION_TABLE* table) {
    if (ident[0] == '\0') return;
    const int32_t station = MapFindIdent(ident);
    if (station < 0) return;
    // The stored line ends at the record's first NUL or after 179 characters.
    char line[kFisbTextRecord + 1];
    std::memcpy(line, record, kFisbTextRecord);
    line[kFisbTextRecord] = '\0';
    WX_StoreStation(station, table, line);
}

void MarkTable(const uint8_t* stamp, WX_STATION_TABLE* table) {
    table->valid = 1;
    CopyStamp(stamp, &table->stamp, &table->productTime);
    MapQueueWxMarks();
}

bool StartsFt(const uint8_t* p) { return p[0] == 'F' && p[1] == 'T' && p[2] == ' '; }
}  // namespace

void FISB_BlockCorner(uint32_t block, double* lat, double* lon) {
    if (lat != nullptr) *lat = static_cast<double>(block / kBandBlocks) / 15.0;
    if (lon != nullptr) {
        double w = static_cast<double>(block % kBandBlocks) * 0.8;
        if (w > 180.0) w -= 360.0;
        *lon = w;
    }
}

int64_t FISB_BlockNumber(double lat, double lon) {
    if (!(lat >= 0.0 && lat < 90.0 && lon < 0.0 && lon >= -180.0)) return -1;
    const auto band = static_cast<int64_t>(lat * 15.0);
    const double east = lon + 360.0;
    int64_t column = static_cast<int64_t>(east / 0.8);
    if (lat >= 60.0) column = 2 * static_cast<int64_t>(east / 1.6);
    if (column >= kBandBlocks) column = kBandBlocks - 1;
    return band * kBandBlocks + column;
}

int32_t FISB_BlockInGroup(uint32_t block) {
    return static_cast<int32_t>(block % kBandBlocks % 5 + 5 * (block / kBandBlocks % 5));
}

void FISB_BlocksAround(uint32_t block, uint32_t out[25]) {
    const int64_t band = block / kBandBlocks, column = block % kBandBlocks;
    int k = 0;
    for (int64_t r = -2; r <= 2; ++r)
        for (int64_t c = -2; c <= 2; ++c) {
            const int64_t b = band + r < 0 ? 0 : band + r;
            const int64_t col = (column + c + kBandBlocks) % kBandBlocks;
            out[k++] = static_cast<uint32_t>(b * kBandBlocks + col);
        }
}

void FISB_NexradHandler(const uint8_t* stamp, const uint8_t* data, int32_t length) {
    if (data == nullptr || length <= 24 || Le32(data) != kFisbNexradMagic) return;
    const uint32_t n = Le32(data + 4), m = Le32(data + 8);
    if (n > kFisbNexradMaxBlocks) return;
    // In 64 bits: with 32 the sum wraps for a huge m and a short product passes.
    const int64_t size = 12 + 12 * static_cast<int64_t>(n) + 128 * static_cast<int64_t>(m);
    if (size != length) {
        SysLog("WARNING: FIS-B NEXRAD dataSz:%lld > length:%d\n", static_cast<long long>(size), length);
        return;
    }
    if (size > static_cast<int64_t>(kWxNexradCells)) return;
    std::memcpy(G_wxNexradCells, data, static_cast<size_t>(length));

    G_Wx.nexradBox = MAP_BBOX{};
    bool first = true;
    for (uint32_t i = 0; i < n; ++i) {
        FISB_NEXRAD_BLOCK b;
        std::memcpy(&b, data + 12 + 12 * static_cast<size_t>(i), sizeof b);
        if ((b.flags & kFisbCloseRange) != 0) continue;
        double lat = 0.0, lon = 0.0;
        FISB_BlockCorner(b.number, &lat, &lon);
        const MAP_POINT p{Fixed18(lat), Fixed18(lon)};
        if (first) MapBoxFromPoints(&G_Wx.nexradBox, &p, &p);
        else MapBoxAddPoint(&G_Wx.nexradBox, &p);
        first = false;
    }
    G_Wx.nexradValid = 1;
    CopyStamp(stamp, &G_Wx.nexradStamp, &G_Wx.nexradTime);
    G_Wx.nexradChanged = 1;
}

void FISB_TafHandler(const uint8_t* stamp, const uint8_t* data, int32_t length) {
    WX_STATION_TABLE& taf = G_Wx.taf;
    if (data == nullptr || length <= kFisbTextRecord + 3) {
        if (++G_wxPoll.fisbTafLogs <= 4) SysLog("WARNING: Parse TAF too small %d\n", data == nullptr ? 0 : length);
        MarkTable(stamp, &taf);
        return;
    }
    const auto count = static_cast<int32_t>(Le32(data));
    const uint8_t* rec = data + 4;
    int32_t left = length - 4;
    if (count > 0 && StartsFt(rec)) {
        for (int32_t i = 0; i < count; ++i) {
            char ident[9];
            Ident(rec + 3, kFisbTextRecord - 3, " \n", ident);
            StoreIfKnown(ident, rec, &taf);
            rec += kFisbTextRecord;
            left -= kFisbTextRecord;
            if (left < kFisbTextRecord || !StartsFt(rec)) break;
        }
    }
    MarkTable(stamp, &taf);
}

void FISB_MetarHandler(const uint8_t* stamp, const uint8_t* data, int32_t length) {
    WX_STATION_TABLE& metar = G_Wx.metar;
    if (data != nullptr && length > 4) {
        const uint32_t count = Le32(data);
        const uint8_t* rec = data + 4;
        int32_t left = length - 4;
        for (uint32_t i = 0; i < count && left >= kFisbTextRecord; ++i) {
            char ident[9];
            Ident(rec, kFisbTextRecord, " ", ident);
            StoreIfKnown(ident, rec, &metar);
            rec += kFisbTextRecord;
            left -= kFisbTextRecord;
        }
    }
    MarkTable(stamp, &metar);
}

void FISB_GndStnHandler(const uint8_t*, const uint8_t* data, int32_t length) {
    if (data == nullptr || length < kFisbGndStnSize) return;
    std::memcpy(&G_adsbLink.groundCount, data, 4);
    std::memcpy(G_adsbLink.groundTable, data + 4, sizeof G_adsbLink.groundTable);
}

int FISB_ParseTextReport(const char* report, char ident[9]) {
    ident[0] = '\0';
    if (report == nullptr) return 0;
    int kind = 0;
    const char* station = nullptr;
    if (std::strncmp(report, "METAR ", 6) == 0) {
        kind = 1;
        station = report + 6;
    } else if (std::strncmp(report, "TAF ", 4) == 0) {
        kind = 2;
        station = report + 4;
    } else {
        return 0;
    }
    const auto* s = reinterpret_cast<const uint8_t*>(station);
    Ident(s, 8, " \n", ident);
    if (ident[0] == '\0') return kind;
    const int32_t known = MapFindIdent(ident);
    if (known < 0) return kind;
    // Stored as the product records are: a METAR from its station on, a TAF
    // after "FT ".
    char line[kWxStationLineLen];
    if (kind == 1) {
        WX_StoreStation(known, &G_Wx.metar, station);
    } else {
        std::snprintf(line, sizeof line, "FT %s", station);
        WX_StoreStation(known, &G_Wx.taf, line);
    }
    return kind;
}
