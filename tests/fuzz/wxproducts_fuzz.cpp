// The weather products the display decodes: the input, as one product of
// exactly its length, goes through every XM product handler; as a line it is
// decoded as a METAR of both sources and split as a station line; the stored
// lines then mark a cached airport. Nothing may be read outside the input.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "map/map_view_writers.h"
#include "tests/fuzz/fuzz_support.h"
#include "weather/wxhandlers.h"
#include "weather/wxstate.h"

namespace {
// A sorted identifier list of a few stations, so that records reach the tables.
void KnownStations() {
    static const char* const kIdents[] = {"KABC", "KGSO", "KHRJ", "KJFK"};
    for (int i = 0; i < 4; ++i) {
        std::memset(&G_mapIdentList[i], 0, sizeof G_mapIdentList[i]);
        std::memcpy(G_mapIdentList[i].ident, kIdents[i], 4);
    }
    G_mapHeader.identCount = 4;
    G_mapFileState = 0;
    MAP_SQUARE& sq = G_mapCache[0];
    sq.numAirports = 2;
    std::memset(&sq.airports[0], 0, sizeof sq.airports[0]);
    std::memcpy(sq.airports[0].ident, "KGSO", 4);
    std::memset(&sq.airports[1], 0, sizeof sq.airports[1]);
    std::memcpy(sq.airports[1].ident, "KJFK", 4);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    KnownStations();
    const uint8_t stamp[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> product(data, data + size);  // exactly the input's length
    const WX_HANDLER handlers[] = {WX_NexradHandler, WX_LightningHandler, WX_WindsHandler, WX_MetarHandler, WX_TafHandler};
    for (WX_HANDLER h : handlers) h(stamp, product.empty() ? nullptr : product.data(), static_cast<int32_t>(size));
    // The same bytes as text products of both kinds, whatever their type byte.
    std::vector<uint8_t> typed = product;
    if (!typed.empty()) {
        typed[0] = kWxTypeMetar;
        WX_MetarHandler(stamp, typed.data(), static_cast<int32_t>(typed.size()));
        typed[0] = kWxTypeTaf;
        WX_TafHandler(stamp, typed.data(), static_cast<int32_t>(typed.size()));
    }

    const std::string line(reinterpret_cast<const char*>(data), size);
    METAR_RECORD m;
    for (int32_t device : {1, 2}) {
        G_mapWeatherDevice = device;
        WX_DecodeMetar(line.c_str(), &m);
    }
    WX_STATION_REC r;
    WX_SplitStationLine(line.c_str(), &r);
    WX_MarkAirports();
    WX_ClearAirportMarks();
    return 0;
}
