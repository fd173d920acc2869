// The FIS-B graphics product: the input after a mode byte and a clock word
// goes through the product handler as one product of exactly its length, then
// every stored record is drawn (and the ground stations, from the input's
// bytes) at the zoom and rotation the mode byte chooses. With bit 0x40 the
// records' geometry bytes are forced to one of the drawn options, so that
// mutations of positions, radii and counts reach the drawing. Nothing may be
// read beyond a record or the store.
#include <cstdint>
#include <cstring>
#include <vector>

#include "grl2/backend.h"
#include "grl2/lists.h"
#include "mapdata/mapdb.h"
#include "map/map_view_writers.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/screen.h"
#include "weather/fisb_graphics.h"
#include "weather/gdl90.h"
#include "weather/wxhandlers.h"
#include "weather/wxstate.h"
#include "weather_pages/fisb_graphics_draw.h"

namespace {
// The lists the drawing appends to, in memory (no GL).
void ListsOnce() {
    static bool made = false;
    if (made) return;
    made = true;
    static GRL2_VERTEX drawVerts[60000];
    static GRL2_TEXVERTEX fontVerts[60000];
    GRL2_CreateDrawList(&G_drawListMap2, drawVerts, 60000, 0, "fuzz");
    GRL2_CreateFontList(&G_fontListMap, fontVerts, 60000, 0, "fuzz", 0, GRL2_PROGRAM{});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    const uint32_t clock = in.Le32();
    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    const std::vector<uint8_t> product(rest, rest + got);  // exactly the input's length
    const uint8_t stamp[8] = {1, 2, 3, 4, 0, 0, 0, 0};
    FISB_GraphicsHandler(stamp, product.empty() ? nullptr : product.data(), static_cast<int32_t>(got));
    if ((mode & 0x40) != 0) {
        static const uint8_t kDrawn[4] = {kFisbPolygonMsl, kFisbPolygonAgl, kFisbPrismMsl, kFisbPrismAgl};
        for (FISB_GRAPHIC& r : G_fisbGraphics.records) r.geometry = kDrawn[(mode >> 4) & 3];
    }

    ListsOnce();
    G_Wx.Time.sec = static_cast<int32_t>(clock);
    G_mapRegion.x0 = 0, G_mapRegion.y0 = 0, G_mapRegion.x1 = 640, G_mapRegion.y1 = 460, G_mapRegion.active = 1;
    G_mapView.centreLat = 37 * 262144;
    G_mapView.centreLon = -122 * 262144;
    G_mapView.viewBox = MAP_BBOX{-32400, -16200, 32400, 16200};  // the whole globe
    G_mapLonScale = 209000;
    MapZoom = mode % kMapZoomLevels;
    G_mapRotation = (mode & 0x80) ? 2700 : 0;
    GRL2_ClearDrawList(&G_drawListMap2);
    GRL2_ClearFontList(&G_fontListMap);
    G_curFontList = &G_fontListMap;
    FISB_DrawGraphics();
    if (got >= 4) std::memcpy(&G_adsbLink.groundCount, rest, 4);
    if (got > 4) std::memcpy(G_adsbLink.groundTable, rest + 4, got - 4 < 200 ? got - 4 : 200);
    FISB_DrawGroundStations();
    MapZoom = 5;
    G_mapRotation = 0;
    return 0;
}
