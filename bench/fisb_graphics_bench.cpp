// FIS-B graphics on the moving map: 150 overlay records (100 polygons of 24
// vertices and 50 records of two circular prisms, all in view and labelled)
// drawn into the map lists, under 5 % of the 66 ms frame: 3.3 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bench/ui_setup.h"
#include "grl2/lists.h"
#include "mapdata/mapdb.h"
#include "map/map_view_writers.h"
#include "ui/screen.h"
#include "weather/fisb_graphics.h"
#include "weather/wxstate.h"
#include "weather_pages/fisb_graphics_draw.h"

namespace {

// Centre of both the view and the grid of records, in degrees. The map takes positions as degrees
// times 262144.
constexpr double kLat = 37.3, kLon = -121.9;

void FillRecords() {
    std::memset(&G_fisbGraphics, 0, sizeof G_fisbGraphics);
    G_fisbGraphics.count = kFisbGraphicRecords;
    for (int i = 0; i < kFisbGraphicRecords; ++i) {
        FISB_GRAPHIC& r = G_fisbGraphics.records[i];
        std::memset(r.start, 0xFF, 4);
        std::memset(r.stop, 0xFF, 4);
        // Lays the records out in columns of ten around the centre, 0.03 degrees apart in latitude
        // and 0.04 in longitude. Record 37 has i % 10 = 7 and i / 10 = 3, so it lies 0.06 north
        // and 0.16 west.
        const double lat = kLat + (i % 10 - 5) * 0.03, lon = kLon + (i / 10 - 7) * 0.04;
        if (i < 100) {
            r.geometry = kFisbPolygonMsl;
            r.itemCount = 24;
            for (int k = 0; k < 24; ++k) {
                // Vertices are 15 degrees apart on an ellipse. The last one is at 345 degrees, so
                // the first is not repeated to close the ring.
                const double a = k * 2.0 * M_PI / 24.0;
                const FISB_VERTEX v{static_cast<float>(lon + 0.02 * std::cos(a)), static_cast<float>(lat + 0.015 * std::sin(a)),
                                    k * 100};
                // The items are a plain byte area that holds either vertices or prisms, so each is
                // copied in at its own byte offset.
                std::memcpy(r.items + k * sizeof v, &v, sizeof v);
            }
        } else {
            r.geometry = kFisbPrismAgl;
            r.itemCount = 2;
            for (int k = 0; k < 2; ++k) {
                const FISB_PRISM p{static_cast<float>(lon + 0.02), static_cast<float>(lat + 0.01 * k),
                                   static_cast<float>(lon), static_cast<float>(lat), 0, 4500, 2.0f, 1.5f, 30 * k};
                std::memcpy(r.items + k * sizeof p, &p, sizeof p);
            }
        }
    }
}

void BM_FisbDrawGraphics150(benchmark::State& state) {
    BenchUiUp(0);
    SCREEN_REGION& r = G_mapRegion;
    r.x0 = 0, r.y0 = 0, r.x1 = 640, r.y1 = 460, r.active = 1;
    G_mapView.centreLat = static_cast<int32_t>(kLat * 262144.0);
    G_mapView.centreLon = static_cast<int32_t>(kLon * 262144.0);
    // The two scales are reciprocal: at this latitude about 0.795 and 1.257, each times 262144.
    G_mapLonScale = static_cast<int32_t>(std::cos(kLat * M_PI / 180.0) * 262144.0);
    G_mapLonScaleInv = static_cast<int32_t>(262144.0 / std::cos(kLat * M_PI / 180.0));
    MapZoom = 8;
    G_mapOrient = 2;
    MapBuildStatic();
    MapUpdateViewBox();
    G_Wx.Time.sec = 1781524800;
    FillRecords();
    for (auto _ : state) {
        // Without clearing, each pass would append to the last one's output until the lists were
        // full. The counters after the loop therefore describe a single pass.
        GRL2_ClearDrawList(&G_drawListMap2);
        GRL2_ClearFontList(&G_fontListMap);
        GRL2_SetCurFontList(&G_fontListMap);
        FISB_DrawGraphics();
    }
    state.counters["verts"] = G_drawListMap2.numverts;
    state.counters["cmds"] = G_drawListMap2.numcmds;
    state.counters["glyphVerts"] = G_fontListMap.numverts;
    // Anything but zero means appends were refused, so the time does not cover the complete
    // drawing.
    state.counters["refused"] = G_grl2LogCounts.drawAppend + G_grl2LogCounts.fontAppend;
    std::memset(&G_fisbGraphics, 0, sizeof G_fisbGraphics);
    G_mapRegion.active = 0;
}
BENCHMARK(BM_FisbDrawGraphics150)->Unit(benchmark::kMicrosecond);

}  // namespace
