// The map database as it comes from the card: the map file, whatever its
// bytes, through the start-up (header, identifier list and index, the default
// airport), the square loads around the data, the record loaders with their
// runways, frequencies, remarks and strings, and both identifier searches.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "map/mapdb.h"
#include "map/mapstate.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    static bool sideFiles = false;
    if (!sideFiles) {
        std::filesystem::create_directories(fuzz::Path("map"));
        uint8_t vector[16] = {3};
        uint8_t terrain[64] = {4};
        fuzz::WriteFile("map/QX2VECUS.QXM", vector, sizeof vector);
        fuzz::WriteFile("map/QX2TERUS.QXM", terrain, sizeof terrain);
        sideFiles = true;
    }
    fuzz::WriteFile("map/QX2MAPUS.QXM", data, size);
    ResetMapState();
    MapInit();
    if (G_mapFileState != 0) return 0;

    // The squares of the south-west corner of the data, and one past the east edge.
    const MAP_HEADER h = G_mapHeader;
    for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 3; ++dx) {
            const int64_t lon = static_cast<int64_t>(h.lonMin) + dx, lat = static_cast<int64_t>(h.latMin) + dy;
            if (lon > INT32_MAX || lat > INT32_MAX) continue;
            MAP_SQUARE_HDR sh;
            if (MapLoadSquareHeader(static_cast<int32_t>(lon), static_cast<int32_t>(lat), &h, &sh))
                MapLoadSquare(static_cast<int32_t>(lon), static_cast<int32_t>(lat), &h, &G_mapCache[dx + 5 * dy], &sh);
        }
    }
    MAP_SQUARE_HDR east;
    if (h.lonMax < INT32_MAX && MapLoadSquareHeader(h.lonMax + 1, h.latMin, &h, &east)) abort();
    static auto item = std::make_unique<MAP_ITEM>();
    static auto texts = std::make_unique<char[]>(kRemarkBufSize);
    const int32_t count = static_cast<int32_t>(h.identCount < 24 ? h.identCount : 24);
    for (int32_t i = 0; i < count; ++i) {
        char ident[9] = {};
        std::memcpy(ident, G_mapIdentList[i].ident, 8);
        MapLoadById(ident, item.get());
        MapLoadAirport(i, item.get());
        MapLoadRunways(item.get(), &h);
        MapLoadFrequencies(item.get(), &h);
        MapLoadRemarks(item.get(), &h);
        MapLoadRemarkStrings(item.get(), texts.get());
        for (int r = 0; r < item->airport.numRunways && r < kItemRunways; ++r) {
            MapLoadRunwayName(item->runways[r].nameIndex);
            MapLoadSurfaceName(item->runways[r].surface);
            MapLoadMarkingName(item->runways[r].marking1);
            MapLoadIlsName(item->runways[r].ils2);
        }
        for (int f = 0; f < item->airport.numFreqs && f < kItemFreqs; ++f) {
            MapLoadFreqType(item->freqs[f].typeIndex);
            MapLoadFreqName(item->freqs[f].descIndex);
        }
        MapLoadCityName(item->airport.cityIndex);
        MapLoadStateName(item->airport.stateIndex);
        MapLoadAirportFromSquare(item.get(), &G_mapCache[i % 6 % 3 + 5 * (i % 6 / 3)], i % 300);
        MapFindIdent(ident);
        for (int32_t p = 0; p < 6; ++p) MapIdentNextChar(ident, p, (i & 1) ? 1 : -1);
    }
    return 0;
}
