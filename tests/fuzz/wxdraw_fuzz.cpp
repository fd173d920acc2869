// The XM weather of the store as any product load or the other display could
// leave it, drawn on the map: the input fills the NEXRAD geometry and some of
// its cells, the winds grid of the selected level, the lightning record and
// the TFR block, then the NEXRAD painter and every XM layer and the legend
// run. The first byte chooses zoom, rotation and whether positions lie near
// the view, the second which of the NEXRAD, winds and lightning layers are on
// (bits 0, 1, 2); nothing may be read or written outside a record or the
// picture. As on the map, the painter runs only for the XM source with the
// NEXRAD layer on: it visits every pixel of the picture, and most inputs are
// then spent on the geometry and the layers, many times faster.
#include <cstdint>
#include <cstring>

#include "core/netlink.h"
#include "grl2/backend.h"
#include "grl2/grl2_tex.h"
#include "grl2/lists.h"
#include "mapdata/mapdb.h"
#include "map/maplayers.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/screen.h"
#include "weather/wxstate.h"
#include "weather_pages/wxdraw.h"

namespace {
constexpr int32_t kCentreLat = 28 * 262144, kCentreLon = -107 * 262144;

// The lists the layers append to, in memory (no GL).
void ListsOnce() {
    static bool made = false;
    if (made) return;
    made = true;
    static GRL2_VERTEX drawVerts[3][20000];
    static GRL2_TEXVERTEX fontVerts[4][20000];
    GRL2_DRAW_LIST* draws[3] = {&G_drawListMap, &G_drawListMap2, &G_drawListMap3};
    GRL2_FONT_LIST* fonts[4] = {&G_fontListMap, &G_fontListMap2, &G_fontListMap3, &G_fontListMapSymbols};
    for (int i = 0; i < 3; ++i) GRL2_CreateDrawList(draws[i], drawVerts[i], 20000, 0, "fuzz");
    for (int i = 0; i < 4; ++i) GRL2_CreateFontList(fonts[i], fontVerts[i], 20000, 0, "fuzz", 0, GRL2_PROGRAM{});
    G_curFontList = &G_fontListMap;
}

// A position word: raw, or within about 128 degree / 2^8 of the view centre.
int32_t Position(fuzz::Reader& in, bool near, int32_t centre) {
    const uint32_t raw = in.Le32();
    return near ? centre + static_cast<int16_t>(raw) * 64 : static_cast<int32_t>(raw);
}

void Copy(fuzz::Reader& in, void* to, size_t room, size_t most) {
    size_t got = 0;
    const uint8_t* p = in.Take(most < room ? most : room, &got);
    std::memcpy(to, p, got);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    ListsOnce();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    const uint8_t layers = in.Byte();
    const bool near = (mode & 0x80) != 0;
    ResetWxState();

    G_mapRegion.x0 = 0, G_mapRegion.y0 = 0, G_mapRegion.x1 = 640, G_mapRegion.y1 = 460, G_mapRegion.active = 1;
    G_mapRegion.cx = 320, G_mapRegion.cy = 230;
    MapSetOwnShipPoints(320, 230, 460, false);
    G_engRegion.active = (mode >> 6) & 1;
    G_mapReady = 1;
    G_mapView.centreLat = kCentreLat;
    G_mapView.centreLon = kCentreLon;
    G_mapLonScale = 231452;  // cos 28 degrees
    G_mapLonScaleInv = 296896;
    MapZoom = mode % 13;
    G_mapOrient = (mode & 0x20) ? 0 : 2;
    G_mapRotation = (mode & 0x20) ? 1234 : 0;
    G_mapRotationRad = (mode & 0x20) ? 2.1537f : 0.0f;
    MapUpdateViewBox();
    G_mapTexSnap = MAP_TEX_SNAPSHOT{kCentreLat, kCentreLon, G_mapLonScale, MapZoom};
    G_mapWeatherDevice = 1 + ((mode >> 4) & 1);
    G_mapNxrd = layers & 1;
    G_mapWnds = (layers >> 1) & 1;
    G_mapLght = (layers >> 2) & 1;
    G_modules[MOD_WX].hwMode = INTERNAL;

    // NEXRAD: its geometry words and some cells at an offset the input picks.
    WX_STATE& wx = G_Wx;
    wx.nexradValid = 1;
    wx.nexradCols = near ? in.Le16() : static_cast<int32_t>(in.Le32());
    wx.nexradRows = near ? in.Le16() : static_cast<int32_t>(in.Le32());
    wx.nexradCellLon = static_cast<int32_t>(in.Le32());
    wx.nexradLonInv = static_cast<int32_t>(in.Le32());
    wx.nexradCellLat = static_cast<int32_t>(in.Le32());
    wx.nexradLatInv = static_cast<int32_t>(in.Le32());
    wx.nexradLat = Position(in, near, kCentreLat);
    wx.nexradLon = Position(in, near, kCentreLon);
    wx.nexradTime.sec = in.Le32();
    wx.Time.sec = static_cast<int32_t>(in.Le32());
    const uint32_t cellsAt = in.Le32() % kWxNexradCells;
    Copy(in, G_wxNexradCells + cellsAt, kWxNexradCells - cellsAt, in.Le16());

    // Winds of the selected level (any word, held to 0..14 by the layer).
    wx.windsLevel = static_cast<int32_t>(in.Le32());
    const int32_t level = wx.windsLevel >= 0 && wx.windsLevel <= 14 ? wx.windsLevel : 0;
    uint8_t* grid = wx.winds[level];
    Copy(in, grid, 20, 20);
    const int32_t la1 = Position(in, near, kCentreLat), lo1 = Position(in, near, kCentreLon);
    std::memcpy(grid + 20, &la1, 4);
    std::memcpy(grid + 24, &lo1, 4);
    Copy(in, grid + 28, kWxWindsGridSize - 28, in.Le16());

    // Lightning and the TFR block.
    wx.lightning.valid = 1;
    wx.lightning.strikeCount = in.Le32();
    const uint16_t strikes = in.Le16() % (kWxMaxStrikes + 1);
    for (uint16_t k = 0; k < strikes && !in.Empty(); ++k)
        wx.lightning.strikes[k] = {Position(in, near, kCentreLat), Position(in, near, kCentreLon)};
    Copy(in, &wx.tfr, sizeof wx.tfr, sizeof wx.tfr);

    if (G_mapNxrd != 0 && G_mapWeatherDevice == 1) WX_PaintNexrad(G_pictureBuf);
    for (GRL2_DRAW_LIST* l : {&G_drawListMap, &G_drawListMap2, &G_drawListMap3}) GRL2_ClearDrawList(l);
    for (GRL2_FONT_LIST* l : {&G_fontListMap, &G_fontListMap2, &G_fontListMap3, &G_fontListMapSymbols})
        GRL2_ClearFontList(l);
    if (G_mapLght != 0) WX_DrawLightning();
    WX_DrawWinds();
    InstallMapHooks();
    WX_DrawTfrs();
    WX_DrawLegend();

    // Leave the cells as they were found: the next input starts clean.
    std::memset(G_wxNexradCells + cellsAt, 0, kWxNexradCells - cellsAt < 65536 ? kWxNexradCells - cellsAt : 65536);
    G_mapReady = 0;
    MapZoom = 5;
    G_mapRotation = 0;
    G_mapRotationRad = 0.0f;
    return 0;
}
