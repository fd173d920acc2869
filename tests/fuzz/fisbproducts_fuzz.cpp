// The FIS-B products the display reads: the input goes as it is through the
// five FIS-B handlers, and once more as a NEXRAD product whose block and bin
// counts are set to fit its length, so that the blocks reach the painter; the
// painter then runs in slices to the end, and the graphics are drawn. Nothing
// may be read or written outside the product, the cells or the picture.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/tick.h"
#include "grl2/backend.h"
#include "grl2/grl2_tex.h"
#include "grl2/lists.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/screen.h"
#include "weather/fisb_products.h"
#include "weather/wxhandlers.h"
#include "weather/wxstate.h"
#include "weather_pages/fisb_graphics_draw.h"

namespace {
void Once() {
    static bool made = false;
    if (made) return;
    made = true;
    static GRL2_VERTEX drawVerts[20000];
    static GRL2_TEXVERTEX fontVerts[20000];
    GRL2_CreateDrawList(&G_drawListMap2, drawVerts, 20000, 0, "fuzz");
    GRL2_CreateFontList(&G_fontListMap2, fontVerts, 20000, 0, "fuzz", 0, GRL2_PROGRAM{});
    G_curFontList = &G_fontListMap2;
    // A few stations, so that text records reach the tables.
    static const char* const kIdents[] = {"KOAK", "KSFO", "KSJC", "PHNL"};
    for (int i = 0; i < 4; ++i) {
        std::memset(&G_mapIdentList[i], 0, sizeof G_mapIdentList[i]);
        std::memcpy(G_mapIdentList[i].ident, kIdents[i], 4);
    }
    G_mapHeader.identCount = 4;
    G_mapFileState = 0;
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The picture around a place the input chooses, at its zoom.
void View(uint8_t zoomByte, uint8_t placeByte) {
    const int32_t zoom = zoomByte % 13;
    MapZoom = zoom;
    const int32_t lat = (placeByte % 90) * 262144, lon = (-(placeByte % 180)) * 262144;
    G_mapTexSnap = MAP_TEX_SNAPSHOT{lat, lon, 200000, zoom};
    G_mapView.centreLat = lat;
    G_mapView.centreLon = lon;
    const int16_t half = static_cast<int16_t>(zoom < 3 ? 180 * 20 : 180 * 4);
    auto c = [](int32_t v) { return static_cast<int16_t>(static_cast<int64_t>(v) * 180 / 262144); };
    G_mapView.texBox = MAP_BBOX{static_cast<int16_t>(c(lon) - half), static_cast<int16_t>(c(lat) - half),
                                static_cast<int16_t>(c(lon) + half), static_cast<int16_t>(c(lat) + half)};
}

void PaintToTheEnd() {
    G_mapTexJob.nexradResume = 0;
    for (int calls = 0; FISB_PaintNexrad() == 0; ++calls)
        if (calls > 40000) abort();  // every call must move on by a block at least
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    Once();
    TickUseManualClock(0x10000000u);
    ResetWxState();
    const uint8_t stamp[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> product(data, data + size);  // exactly the input's length
    const uint8_t* p = product.empty() ? nullptr : product.data();
    const auto length = static_cast<int32_t>(size);
    const WX_HANDLER handlers[] = {FISB_NexradHandler, FISB_MetarHandler, FISB_TafHandler, FISB_GraphicsHandler,
                                   FISB_GndStnHandler};
    for (WX_HANDLER h : handlers) h(stamp, p, length);

    const uint8_t zoom = size > 5 ? data[5] : 0, place = size > 9 ? data[9] : 37;
    View(zoom, place);
    PaintToTheEnd();
    // The first blocks in a product whose counts fit its length.
    if (size >= 12) {
        std::vector<uint8_t> fitted = product;
        const uint32_t magic = kFisbNexradMagic;
        std::memcpy(fitted.data(), &magic, 4);
        // At most 32 blocks: a 9 x 9 block at zoom 12 paints the whole picture.
        uint32_t n = Le32(fitted.data() + 4) % 33;
        if (12 + 12 * static_cast<size_t>(n) > size) n = static_cast<uint32_t>((size - 12) / 12);
        const auto m = static_cast<uint32_t>((size - 12 - 12 * static_cast<size_t>(n)) / 128);
        fitted.resize(12 + 12 * static_cast<size_t>(n) + 128 * static_cast<size_t>(m));
        std::memcpy(fitted.data() + 4, &n, 4);
        std::memcpy(fitted.data() + 8, &m, 4);
        if (fitted.size() > 24) {
            FISB_NexradHandler(stamp, fitted.data(), static_cast<int32_t>(fitted.size()));
            if (G_Wx.nexradValid != 1) abort();
            PaintToTheEnd();
            // The clock running through the painting: slices.
            G_mapTexJob.nexradResume = 0;
            for (int calls = 0;; ++calls) {
                TickAdvanceManual(4000);
                if (FISB_PaintNexrad() != 0) break;
                if (calls > 40000) abort();
            }
            for (uint32_t i = 0; i < n && i < 8; ++i) {
                FISB_NEXRAD_BLOCK b;
                std::memcpy(&b, fitted.data() + 12 + 12 * static_cast<size_t>(i), sizeof b);
                FISB_OutlineBlock(&b);
            }
        }
    }
    // The graphics over the map region of the same view.
    G_mapRegion.x0 = 0, G_mapRegion.y0 = 0, G_mapRegion.x1 = 640, G_mapRegion.y1 = 460, G_mapRegion.active = 1;
    G_mapView.viewBox = G_mapView.texBox;
    GRL2_ClearDrawList(&G_drawListMap2);
    GRL2_ClearFontList(&G_fontListMap2);
    FISB_DrawGraphics();
    char ident[9];
    const std::string text(reinterpret_cast<const char*>(data), size);
    FISB_ParseTextReport(text.c_str(), ident);
    return 0;
}
