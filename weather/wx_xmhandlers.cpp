// Handlers of the XM products the poller loads: NEXRAD image, lightning
// strikes, winds grids, METAR and TAF text; and the split of a stored station
// line.
#include <cmath>
#include <cstring>

#include "core/syslog.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapqueue.h"
#include "weather/wxhandlers.h"
#include "weather/wxpoll.h"

namespace {
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

XM_FILE_STAMP Stamp(const uint8_t* stamp) {
    if (stamp == nullptr) return XM_FILE_STAMP{};
    return XM_FILE_STAMP{Le32(stamp), static_cast<int32_t>(Le32(stamp + 4))};
}

// Length of the product's header, or -1 when the product does not hold it
// and the header fields the handler reads (the first `need` bytes).
int32_t HeaderLen(const uint8_t* data, int32_t length, int32_t need) {
    if (data == nullptr || length < 2) return -1;  // the header length needs bytes 0 and 1
    const int32_t h = WX_ProductHeaderLen(data);
    return length < h || length < need ? -1 : h;
}

// A float result truncated to an integer; 0 when it does not fit.
int32_t Truncate(double v) {
    if (!std::isfinite(v) || v >= 2147483647.0 || v <= -2147483648.0) return 0;
    return static_cast<int32_t>(v);
}

// Walks text records: NUL bytes before a record are skipped, a record ends at
// a NUL or after 179 characters (the byte after them is dropped). Each record
// whose word between its first and second space is a known station (1..7
// characters) is stored in the table.
void StoreRecords(const uint8_t* text, int32_t length, WX_STATION_TABLE* table) {
    int32_t i = 0;
    while (i < length) {
        if (text[i] == 0) {
            ++i;
            continue;
        }
        char record[kWxStationLineLen];
        int32_t n = 0;
        while (i < length && text[i] != 0 && n < kWxStationLineLen - 1) record[n++] = static_cast<char>(text[i++]);
        if (n == kWxStationLineLen - 1 && i < length) ++i;  // the 180th byte
        record[n] = '\0';
        const char* first = std::strchr(record, ' ');
        if (first == nullptr) continue;
        const char* second = std::strchr(first + 1, ' ');
        if (second == nullptr) continue;
        const long idLen = second - (first + 1);
        if (idLen < 1 || idLen > 7) continue;
        char ident[8] = {};
        std::memcpy(ident, first + 1, static_cast<size_t>(idLen));
        const int32_t station = MapFindIdent(ident);
        if (station >= 0) WX_StoreStation(station, table, record);
    }
}

// Loads a text product into a station table (header, product time at bytes 10..13).
void LoadStationProduct(const uint8_t* stamp, const uint8_t* data, int32_t length, WX_STATION_TABLE* table) {
    const int32_t h = HeaderLen(data, length, 14);
    if (h < 0) return;
    table->valid = 1;
    table->stamp = Stamp(stamp);
    table->productTime = WX_PRODUCT_TIME{Le32(data + 10), 0};
    WX_ClearStations(table);
    StoreRecords(data + h, length - h, table);
    MapQueueWxMarks();
}
}  // namespace

void WX_NexradHandler(const uint8_t* stamp, const uint8_t* data, int32_t length) {
    const int32_t h = HeaderLen(data, length, 29);
    const uint32_t cols = h < 0 ? 0 : Le16(data + 23), rows = h < 0 ? 0 : Le16(data + 25);
    const uint32_t n = cols * rows;
    const uint32_t size = h < 0 ? 0 : static_cast<uint32_t>(length - h);
    if (h >= 0 && size <= n && n <= kWxNexradCells) {
        // Cells the data does not reach are cleared: no image of an earlier
        // product may show through as current weather.
        std::memcpy(G_wxNexradCells, data + h, size);
        std::memset(G_wxNexradCells + size, 0, n - size);
        G_Wx.nexradCols = static_cast<int32_t>(cols);
        G_Wx.nexradRows = static_cast<int32_t>(rows);
        G_Wx.nexradValid = 1;
        G_Wx.nexradStamp = Stamp(stamp);
        G_Wx.nexradTime = WX_PRODUCT_TIME{Le32(data + 15), 0};
        const float hd = static_cast<float>(Le16(data + 27)) * 8.983060104577193e-6f;
        const auto scaleLat = static_cast<int32_t>(Le32(data + 19));
        const float c = std::cos(static_cast<float>(scaleLat * 1.7453292519943295e-8));
        const auto wd = static_cast<float>(static_cast<double>(hd) / static_cast<double>(c));
        G_Wx.nexradCellLat = Truncate(hd * 262144.0f);
        G_Wx.nexradCellLon = Truncate(wd * 262144.0f);
        G_Wx.nexradLatInv = hd != 0.0f ? Truncate(262144.0 / hd) : 0;
        G_Wx.nexradLonInv = wd != 0.0f ? Truncate(262144.0 / wd) : 0;
        G_Wx.nexradLat = Truncate(static_cast<int32_t>(Le32(data + 7)) * 0.262144);
        G_Wx.nexradLon = Truncate(static_cast<int32_t>(Le32(data + 11)) * 0.262144);
    } else {
        if (G_wxPoll.nexradLogs < 5) {
            ++G_wxPoll.nexradLogs;
            SysLog("ERROR: WX NEXRAD Unpack\n");
        }
        G_Wx.nexradValid = 0;
    }
    G_Wx.nexradChanged = 1;
}

void WX_LightningHandler(const uint8_t* stamp, const uint8_t* data, int32_t length) {
    WX_LIGHTNING& l = G_Wx.lightning;
    const int32_t h = HeaderLen(data, length, 19);
    const int32_t size = h < 0 ? length : length - h;
    if (h < 0 || static_cast<uint32_t>(size) > kWxStrikeRecordSize) {
        SysLog("ERROR: WX Lightning decompress srcLen:%d destLen:%d\n", size, static_cast<int>(kWxStrikeRecordSize));
        l.valid = 0;
        return;
    }
    // A short record must not keep the strikes of the previous one.
    std::memset(&l, 0, sizeof l);
    std::memcpy(&l, data + h, static_cast<size_t>(size));
    l.stamp = Stamp(stamp);
    l.productTime = WX_PRODUCT_TIME{Le32(data + 15), 0};
    l.valid = 1;
}

// A winds level: byte 15 of the product names the level in thousands of feet
// (0..42, every 3); the grid that satwxd decoded follows the header.
void WX_WindsHandler(const uint8_t* stamp, const uint8_t* data, int32_t length) {
    const int32_t h = HeaderLen(data, length, 16);
    if (h < 0 || data[15] > 44) return;
    const int32_t level = data[15] / 3;
    uint8_t* grid = G_Wx.winds[level];
    const int32_t size = length - h;
    if (static_cast<uint32_t>(size) > kWxWindsGridSize) {
        SysLog("ERROR: WX Winds(%d) decompress srcLen:%d destLen:%d\n", level * 3, size,
               static_cast<int>(kWxWindsGridSize));
        std::memset(grid + 16, 0, 4);
        return;
    }
    // A short grid keeps none of the previous level's points.
    std::memset(grid, 0, kWxWindsGridSize);
    std::memcpy(grid, data + h, static_cast<size_t>(size));
    const uint32_t valid = 1;
    std::memcpy(grid + 16, &valid, 4);
    if (stamp != nullptr) std::memcpy(grid, stamp, 8);
}

void WX_MetarHandler(const uint8_t* stamp, const uint8_t* data, int32_t length) {
    LoadStationProduct(stamp, data, length, &G_Wx.metar);
}

void WX_TafHandler(const uint8_t* stamp, const uint8_t* data, int32_t length) {
    LoadStationProduct(stamp, data, length, &G_Wx.taf);
}

int WX_SplitStationLine(const char* line, WX_STATION_REC* record) {
    if (record == nullptr) return 0;
    std::memset(record, 0, sizeof *record);
    if (line == nullptr) return 0;
    char head[11] = {};
    const size_t len = strnlen(line, kWxStationTextLen - 1 + 8);
    std::memcpy(head, line, len < 10 ? len : 10);
    char* save = nullptr;
    const char* first = strtok_r(head, " \n", &save);
    const char* second = first == nullptr ? nullptr : strtok_r(nullptr, " \n", &save);
    if (second == nullptr) return 0;
    std::memcpy(record->station, second, strnlen(second, 4));
    if (len > 8) {
        const size_t n = strnlen(line + 8, kWxStationTextLen - 1);
        std::memcpy(record->text, line + 8, n);
    }
    return 1;
}
