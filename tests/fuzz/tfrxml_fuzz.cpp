// The TFR document reader on any bytes: the input is the document after the
// product header; the records it leaves are then drawn on the map around
// their first point. Nothing may be read or written outside the input and
// the TFR block, and no limit of the reader may be passed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "grl2/grl2.h"
#include "map/maplayers.h"
#include "map/map_view_writers.h"
#include "tests/fuzz/fuzz_support.h"
#include "weather/wxhandlers.h"
#include "weather/wxstate.h"

namespace {

constexpr uint32_t kProductTime = 1765800000;

// The map's display lists in memory (no GL): the drawing appends to them.
void MapListsOnce() {
    static bool made = false;
    if (made) return;
    made = true;
    static GRL2_VERTEX drawVerts[60000];
    static GRL2_TEXVERTEX fontVerts[60000];
    GRL2_CreateDrawList(&G_drawListMap, drawVerts, 60000, 0, "fuzz");
    GRL2_CreateFontList(&G_fontListMap, fontVerts, 60000, 0, "fuzz", 0, GRL2_PROGRAM{});
    G_curFontList = &G_fontListMap;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    MapListsOnce();
    std::vector<uint8_t> product(14, 0);
    product[0] = kWxTypeTfr;
    product[1] = 1;
    std::memcpy(product.data() + 10, &kProductTime, 4);
    product.insert(product.end(), data, data + size);
    WX_TfrHandler(nullptr, product.data(), static_cast<int32_t>(product.size()));
    const WX_TFR_BLOCK& b = G_Wx.tfr;
    if (b.recordCount > kWxTfrRecords || b.pointCount > kWxTfrPoints) __builtin_trap();
    uint32_t points = 0;
    for (uint32_t i = 0; i < b.recordCount; ++i) {
        points += b.records[i].airspace.numPoints;
        if (b.records[i].windowCount > kWxTfrWindows) __builtin_trap();
    }
    if (points != b.pointCount) __builtin_trap();
    if (b.pointCount == 0) return 0;

    G_Wx.Time.sec = static_cast<int32_t>(kProductTime);
    G_mapView.centreLat = b.points[0].lat;
    G_mapView.centreLon = b.points[0].lon;
    const int16_t lat = MapBoxCoord(b.points[0].lat), lon = MapBoxCoord(b.points[0].lon);
    G_mapView.viewBox = MAP_BBOX{static_cast<int16_t>(lon - 360), static_cast<int16_t>(lat - 360),
                                 static_cast<int16_t>(lon + 360), static_cast<int16_t>(lat + 360)};
    MapBuildStatic();
    InstallMapHooks();
    for (int zoom : {3, 9}) {
        MapZoom = zoom;
        GRL2_ClearDrawList(&G_drawListMap);
        GRL2_ClearFontList(&G_fontListMap);
        WX_DrawTfrs();
    }
    return 0;
}
