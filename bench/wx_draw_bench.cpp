// XM weather on the map: the NEXRAD painter over the whole 1024 x 1024
// background picture with every cell of the standard grid holding a value
// (target: under 10 % of the 66 ms frame, 6.6 ms), and the winds layer at its
// 175 barbs (under 5 %, 3.3 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bench/ui_setup.h"
#include "grl2/grl2_tex.h"
#include "grl2/lists.h"
#include "mapdata/mapdb.h"
#include "map/map_view_writers.h"
#include "ui/screen.h"
#include "weather_pages/wxdraw.h"
#include "weather/wxstate.h"

namespace {
constexpr double kLat = 28.0, kLon = -107.0;

int32_t Fixed(double degrees) { return static_cast<int32_t>(std::lround(degrees * 262144.0)); }

void MapAt(int zoom) {
    SCREEN_REGION& r = G_mapRegion;
    r.x0 = 0, r.y0 = 0, r.x1 = 640, r.y1 = 460, r.active = 1;
    r.cx = 320, r.cy = 230, r.width = 641, r.height = 461;
    G_mapReady = 1;
    G_mapView.centreLat = Fixed(kLat);
    G_mapView.centreLon = Fixed(kLon);
    G_mapLonScale = static_cast<int32_t>(std::cos(kLat * M_PI / 180.0) * 262144.0);
    G_mapLonScaleInv = static_cast<int32_t>(262144.0 / std::cos(kLat * M_PI / 180.0));
    MapZoom = zoom;
    G_mapOrient = 2;
    MapSetOwnShipPoints(320, 230, 460, false);
    MapUpdateViewBox();
    G_mapTexSnap = MAP_TEX_SNAPSHOT{G_mapView.centreLat, G_mapView.centreLon, G_mapLonScale, zoom};
}

void BM_WxPaintNexrad(benchmark::State& state) {
    MapAt(static_cast<int>(state.range(0)));
    WX_STATE& wx = G_Wx;
    wx.nexradValid = 1;
    wx.nexradCols = 2988;
    wx.nexradRows = 1642;
    const double hd = 1000 * 8.983060104577193e-6, wd = hd / std::cos(kLat * M_PI / 180.0);
    wx.nexradCellLat = static_cast<int32_t>(hd * 262144.0);
    wx.nexradCellLon = static_cast<int32_t>(wd * 262144.0);
    wx.nexradLatInv = static_cast<int32_t>(262144.0 / hd);
    wx.nexradLonInv = static_cast<int32_t>(262144.0 / wd);
    wx.nexradLat = Fixed(kLat);
    wx.nexradLon = Fixed(kLon);
    for (uint32_t k = 0; k < 2988u * 1642u; ++k) G_wxNexradCells[k] = static_cast<uint8_t>(1 + k * 7 % 9);
    for (auto _ : state) {
        WX_PaintNexrad(G_pictureBuf);
        benchmark::DoNotOptimize(G_pictureBuf[512 * 3072 + 1536]);
    }
    std::memset(G_wxNexradCells, 0, 2988u * 1642u);
    ResetWxState();
    G_mapReady = 0;
}
// Zoom 6: the picture lies within the grid, every pixel looks a cell up.
// Zoom 0: the grid covers only the middle of the picture.
BENCHMARK(BM_WxPaintNexrad)->Arg(6)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_WxDrawWinds175(benchmark::State& state) {
    BenchUiUp(0);
    MapAt(3);
    ResetWxState();
    uint8_t* g = G_Wx.winds[6];
    const auto i32 = [g](int at, int32_t v) { std::memcpy(g + at, &v, 4); };
    const auto f32 = [g](int at, float v) { std::memcpy(g + at, &v, 4); };
    i32(16, 1);
    i32(20, Fixed(kLat - 0.9));
    i32(24, Fixed(kLon - 1.0));
    f32(36, 10000.0f);
    f32(40, 10000.0f);
    i32(44, 20);
    i32(48, 20);
    for (int k = 0; k < 400; ++k) {
        f32(52 + k * 20 + 8, 65.0f + static_cast<float>(k % 40));
        f32(52 + k * 20 + 12, static_cast<float>(k) * 0.37f);
    }
    G_Wx.windsLevel = 6;
    G_mapWnds = 1;
    for (auto _ : state) {
        GRL2_ClearDrawList(&G_drawListMap2);
        WX_DrawWinds();
    }
    state.counters["barbs"] = G_wxWindsDrawn.barbs;
    G_mapWnds = 0;
    ResetWxState();
    G_mapReady = 0;
}
BENCHMARK(BM_WxDrawWinds175)->Unit(benchmark::kMicrosecond);
}  // namespace
