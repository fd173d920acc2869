// The METAR and TAF station tables: one line per station, looked up linearly.
#include <cstring>

#include "core/netlink.h"
#include "core/tick.h"
#include "records/map_view_record.h"
#include "weather/wxstate.h"

// Keeps station lines in a caller's table, where ids and lines share an index and only the first
// count entries are valid. Lookup and storing both go through this search, which clamps a count
// out of range, so storing a known station replaces its line.
int32_t WX_StationEntry(int32_t station, const WX_STATION_TABLE* table) {
    if (table == nullptr) return -1;
    const int32_t n = table->count < 0 ? 0 : table->count > kWxStations ? kWxStations : table->count;
    for (int32_t i = 0; i < n; ++i)
        if (table->ids[i] == station) return i;
    return -1;
}

const char* WX_FindStation(int32_t station, const WX_STATION_TABLE* table) {
    const int32_t i = WX_StationEntry(station, table);
    return i < 0 ? nullptr : table->lines[i];
}

void WX_StoreStation(int32_t station, WX_STATION_TABLE* table, const char* text) {
    if (table == nullptr || text == nullptr) return;
    int32_t i = WX_StationEntry(station, table);
    if (i < 0) {
        if (table->count < 0) table->count = 0;
        // A full table still updates known stations but silently drops new ones.
        if (table->count >= kWxStations) return;
        i = table->count++;
        table->ids[i] = station;
    }
    const size_t n = strnlen(text, kWxStationLineLen - 1);
    std::memcpy(table->lines[i], text, n);
    table->lines[i][n] = '\0';
}

void WX_ClearStations(WX_STATION_TABLE* table) {
    // Old ids and lines stay in memory; lookups no longer reach them.
    if (table != nullptr) table->count = 0;
}

int32_t WX_SourceForKey(int32_t code) {
    switch (code) {
    case 1: return 1;
    case 2: return 2;
    // Key 3 follows the map's device: 2 when that is 1, otherwise 1.
    case 3: return G_mapWeatherDevice == 1 ? 2 : 1;
    default: return 0;
    }
}

int32_t WX_FreshStatusSources() {
    constexpr uint32_t kFresh = 10 * 32768;
    const uint32_t now = GetNowTicks();
    int32_t bits = 0;
    // Unsigned subtraction keeps the age right when the tick counter wraps.
    if (ModuleInstalled(MOD_WX) && G_Wx.xmStatusCount != 0 && now - G_Wx.xmStatusTick <= kFresh) bits |= 1;
    if (ModuleInstalled(MOD_ADSB) && G_Wx.fisbStatusCount != 0 && now - G_Wx.fisbStatusTick <= kFresh) bits |= 2;
    return bits;
}
