// The XM weather of the store on the moving map: NEXRAD cells painted into the
// background picture, wind barbs of the selected winds level, lightning
// strike symbols and the legend of winds level, NEXRAD age and colours.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/netlink.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapgeometry.h"
#include "ui/screen.h"
#include "weather/grib.h"
#include "weather_pages/wxdraw.h"
#include "weather/wxstate.h"

WX_WINDS_DRAWN G_wxWindsDrawn = {};

namespace {

constexpr int kColorBlack = 0, kColorRed = 2, kColorWhite = 31, kColorBox = 52, kColorSwatch = 97;
constexpr int kPicture = 1024;

constexpr uint8_t kNexradColours[8][3] = {{0, 0, 0},      {16, 224, 0},  {80, 240, 0}, {160, 240, 0},
                                          {240, 240, 0}, {240, 160, 0}, {240, 80, 0}, {240, 0, 0}};

// Grid position of a picture pixel: the cell index (floor) of an offset from
// the grid's reference position (2^-18 degree) at `perDegree` cells a degree
// x 2^18, or -1 outside count cells.
int32_t CellIndex(int64_t offset, int64_t perDegree, int32_t centre, int32_t count) {
    if (offset <= -(int64_t{1} << 31) || offset >= (int64_t{1} << 31)) return -1;  // thousands of degrees off
    const int64_t cells = centre + ((offset * perDegree) >> 36);
    return cells >= 0 && cells < count ? static_cast<int32_t>(cells) : -1;
}

GRL2_RECT RegionRect() {
    const SCREEN_REGION& r = G_mapRegion;
    return GRL2_RECT{static_cast<int16_t>(r.x0), static_cast<int16_t>(r.y0), static_cast<int16_t>(r.x1),
                     static_cast<int16_t>(r.y1)};
}

// Winds grid fields (little-endian, as the grid record lays them out).
int32_t GridI32(const uint8_t* grid, int at) {
    int32_t v;
    std::memcpy(&v, grid + at, 4);
    return v;
}
float GridF32(const uint8_t* grid, int at) {
    float v;
    std::memcpy(&v, grid + at, 4);
    return v;
}
constexpr int kValidAt = 16, kLa1At = 20, kLo1At = 24, kDxAt = 36, kDyAt = 40, kNxAt = 44, kNyAt = 48;
constexpr double kMetresToFixed = 2.3588245919772612;    // 2^18 / 111133.3
constexpr double kMetresPerDegree = 111133.31652196334;  // along a meridian
constexpr double kTwo18 = 262144.0;

bool LevelValid(int32_t level) { return GridI32(G_Wx.winds[level], kValidAt) != 0; }

// One barb glyph at (x, y): the staff runs 32 pixels upwind from the point,
// pennants, barbs and half barbs sit at its far end on the clockwise side.
void DrawBarb(GRL2_DRAW_LIST* list, float x, float y, float angle, const WX_BARB_PARTS& parts) {
    const float ux = -std::sin(angle), uy = std::cos(angle);  // point -> tip, screen y down
    const float nx = -uy, ny = ux;                             // the feathers' side
    const float tx = x + 32.0f * ux, ty = y + 32.0f * uy;
    auto at = [&](float e, float side, float* p) {
        p[0] = tx + e * ux + side * nx;
        p[1] = ty + e * uy + side * ny;
    };
    float triangles[4 * 3 * 2];
    float lines[(1 + 5) * 2 * 2];
    int nt = 0, nl = 0;
    float e = 0.0f;
    for (int k = 0; k < parts.pennants; ++k, e -= 8.0f) {
        at(e, 0.0f, &triangles[nt++ * 2]);
        at(e - 6.0f, 0.0f, &triangles[nt++ * 2]);
        at(e - 3.0f, 12.0f, &triangles[nt++ * 2]);
    }
    for (int k = 0; k < parts.barbs + parts.halves; ++k, e -= 3.0f) {
        at(e, 0.0f, &lines[nl++ * 2]);
        at(e, k < parts.barbs ? 12.0f : 6.0f, &lines[nl++ * 2]);
    }
    lines[nl * 2] = x, lines[nl * 2 + 1] = y, ++nl;
    lines[nl * 2] = tx, lines[nl * 2 + 1] = ty, ++nl;
    const struct {
        int colour;
        float pen;
    } passes[2] = {{kColorBlack, 3.0f}, {kColorWhite, 1.5f}};
    for (const auto& pass : passes) {
        GRL2_SetColorIndex(list, pass.colour);
        GRL2_PenWidth(list, pass.pen);
        if (nt > 0) GRL2_AddPoints(list, triangles, 2, nt, 0.0f, 0.0f, GRL2_MODE_TRIANGLES);
        GRL2_AddPoints(list, lines, 2, nl, 0.0f, 0.0f, GRL2_MODE_LINES);
    }
}

}  // namespace

const uint8_t* WX_NexradColour(uint8_t value) { return value >= 1 && value <= 7 ? kNexradColours[value] : nullptr; }

void WX_PaintNexrad(uint8_t* image) {
    const WX_STATE& wx = G_Wx;
    if (image == nullptr || wx.nexradCellLon == 0 || wx.nexradValid == 0) return;
    const int32_t cols = wx.nexradCols, rows = wx.nexradRows;
    if (cols <= 0 || rows <= 0 || static_cast<int64_t>(cols) * rows > kWxNexradCells) return;
    if (wx.nexradLonInv <= 0 || wx.nexradLatInv <= 0) return;
    // The picture's own geometry: the texture job's centre, longitude scale
    // and zoom, north up, pixel 512 at the centre. Steps in 2^-36 degree.
    const MAP_TEX_SNAPSHOT& snap = G_mapTexSnap;
    const int32_t zoom = snap.zoom < 0 ? 0 : snap.zoom > 12 ? 12 : snap.zoom;
    const int64_t latStep = int64_t{G_mapZoomInvScale[zoom]} << 18;
    const int64_t lonInv = snap.lonScale > 0 ? (int64_t{1} << 36) / snap.lonScale : G_mapLonScaleInv;
    const int64_t lonStep = G_mapZoomInvScale[zoom] * lonInv;
    // The grid column of every picture column and the grid row of every
    // picture row, once; the pixel loop only looks them up.
    int32_t colOf[kPicture], rowOf[kPicture];
    const int64_t lon0 = (static_cast<int64_t>(snap.centreLon) - wx.nexradLon) << 18;
    const int64_t lat0 = (static_cast<int64_t>(snap.centreLat) - wx.nexradLat) << 18;
    for (int i = 0; i < kPicture; ++i) {
        const int64_t dLon = (lon0 + (i - 512) * lonStep) >> 18;
        const int64_t dLat = (lat0 - (i - 512) * latStep) >> 18;
        colOf[i] = CellIndex(dLon, wx.nexradLonInv, cols / 2, cols);
        rowOf[i] = CellIndex(-dLat, wx.nexradLatInv, rows / 2, rows);
    }
    for (int y = 0; y < kPicture; ++y) {
        if (rowOf[y] < 0) continue;
        const uint8_t* cells = G_wxNexradCells + static_cast<size_t>(rowOf[y]) * static_cast<size_t>(cols);
        uint8_t* out = image + static_cast<size_t>(y) * kPicture * 3;
        for (int x = kPicture - 1; x >= 0; --x) {
            if (colOf[x] < 0) continue;
            const uint8_t v = cells[colOf[x]];
            if (v == 0 || v > 7) continue;
            std::memcpy(out + x * 3, kNexradColours[v], 3);
        }
    }
}

WX_BARB_PARTS WX_BarbParts(float knots) {
    WX_BARB_PARTS parts{};
    // The speed to the nearest 5 knots, as weather charts draw it.
    const double rounded = static_cast<double>(knots) + 2.5;
    if (!(rounded > -2.0 && rounded < 201.0)) return parts;  // outside -1..200 once truncated
    const int32_t speed = static_cast<int32_t>(rounded);
    if (speed <= 0) return parts;
    parts.pennants = speed / 50 > 4 ? 4 : speed / 50;
    const int32_t rest = speed - 50 * parts.pennants;
    parts.barbs = rest / 10;
    parts.halves = rest % 10 / 5;
    const int32_t feathers = parts.barbs + parts.halves;
    parts.drawn = feathers >= 1 && feathers <= 5 ? 1 : 0;
    return parts;
}

void WX_DrawWinds() {
    G_wxWindsDrawn = {};
    if (G_Wx.windsLevel < 0 || G_Wx.windsLevel > 14) G_Wx.windsLevel = 0;
    const int32_t level = G_Wx.windsLevel;
    if (G_mapWnds == 0 || !LevelValid(level)) return;
    const uint8_t* grid = G_Wx.winds[level];
    int32_t nx = GridI32(grid, kNxAt), ny = GridI32(grid, kNyAt);
    const double dx = GridF32(grid, kDxAt), dy = GridF32(grid, kDyAt);
    // A grid without spacing, or with more points than the record holds, is
    // held to what makes sense: nothing, or the rows that fit.
    if (nx <= 0 || ny <= 0 || !(dx > 0.0 && dx < 1.0e7) || !(dy > 0.0 && dy < 1.0e7)) return;
    if (nx > kGribMaxGridPoints) nx = kGribMaxGridPoints;
    if (static_cast<int64_t>(nx) * ny > kGribMaxGridPoints) ny = kGribMaxGridPoints / nx;

    GRL2_DRAW_LIST* const list = &G_drawListMap2;
    const GRL2_RECT clip = RegionRect();
    GRL2_SetColorIndex(list, kColorWhite);
    GRL2_SetClipRect(list, &clip);
    const bool sparse = MapZoom <= 1;
    const double la1 = GridI32(grid, kLa1At), lo1 = GridI32(grid, kLo1At);
    const double firstSpacing = dx / (std::cos(la1 / kTwo18 * M_PI / 180.0) * kMetresPerDegree) * kTwo18;
    const MAP_BBOX& view = G_mapView.viewBox;
    int32_t barbs = 0;
    for (int32_t j = 0; j < ny && barbs < kWxMaxBarbs; ++j) {
        if (sparse && (j & 1) != 0) continue;
        const double lat = la1 + j * dy * kMetresToFixed;
        if (std::fabs(lat) >= 90.0 * kTwo18) break;
        const double spacing = dx / (std::cos(lat / kTwo18 * M_PI / 180.0) * kMetresPerDegree) * kTwo18;
        const double start = lo1 - (nx - 1) * (spacing - firstSpacing) / 2.0;
        for (int32_t i = 0; i < nx && barbs < kWxMaxBarbs; ++i) {
            if (sparse && (i & 1) != 0) continue;
            ++G_wxWindsDrawn.pointsVisited;
            const double lon = start + i * spacing;
            if (!(std::fabs(lon) < 180.0 * kTwo18)) continue;
            const MAP_POINT p{static_cast<int32_t>(lat), static_cast<int32_t>(lon)};
            MAP_BBOX box;
            MapBoxFromPoints(&box, &p, &p);
            if (box.lonMin < view.lonMin || box.lonMax > view.lonMax || box.latMin < view.latMin ||
                box.latMax > view.latMax)
                continue;
            const int at = kGribGridHeaderSize + (j * nx + i) * kGribGridPointSize;
            if (GridI32(grid, at + 16) != 0) continue;
            const float speed = GridF32(grid, at + 8), direction = GridF32(grid, at + 12);
            if (!std::isfinite(direction)) continue;
            const WX_BARB_PARTS parts = WX_BarbParts(speed);
            if (parts.drawn == 0) continue;
            const MAP_XY xy = MapProjectFixed(p);
            DrawBarb(list, static_cast<float>(xy.x), static_cast<float>(xy.y), direction - G_mapRotationRad, parts);
            ++barbs;
        }
    }
    GRL2_SetClipRect(list, nullptr);
    G_wxWindsDrawn.barbs = barbs;
}

void WX_DrawLightning() {
    const WX_LIGHTNING& l = G_Wx.lightning;
    const GRL2_RECT clip = RegionRect();
    GRL2_ClipText(&G_fontListMapSymbols, &clip);
    const uint32_t count = l.strikeCount > kWxMaxStrikes ? kWxMaxStrikes : l.strikeCount;
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t position[2] = {l.strikes[k].lat, l.strikes[k].lon};
        const MAP_XY xy = MapProjectFixed(position);
        if (MapPointInView(xy.x, xy.y) != 0)
            GRL2_AddSymbol(&G_symbols, &G_fontListMapSymbols, 19, static_cast<float>(xy.x), static_cast<float>(xy.y),
                           1.0f);
    }
    GRL2_ClipText(&G_fontListMapSymbols, nullptr);
}

void WX_DrawLegend() {
    if (G_modules[MOD_WX].hwMode == OFFLINE && G_modules[MOD_ADSB].hwMode == OFFLINE) return;
    if (G_mapWeatherDevice == 0) return;
    GRL2_FONT_LIST* const remembered = G_curFontList;
    GRL2_SetCurFontList(&G_fontListMap3);
    GRL2_DRAW_LIST* const list = &G_drawListMap3;
    const float right = static_cast<float>(G_mapRegion.x1);
    const float y = static_cast<float>(G_mapRegion.y1 - (G_engRegion.active != 0 ? 138 : 18));
    const float left = right - 85.0f;
    auto box = [&](float top, float bottom, bool missing) {
        GRL2_SetColorIndex(list, kColorBox);
        GRL2_PenWidth(list, 1.0f);
        GRL2_Rect(list, left, top, right, bottom, GRL2_MODE_TRIFAN);
        if (!missing) return;
        GRL2_SetColorIndex(list, kColorRed);
        GRL2_PenWidth(list, 2.0f);
        GRL2_Rect(list, left, top, right, bottom, GRL2_MODE_LINE_LOOP);
    };
    if (G_mapWeatherDevice == 1 && G_mapWnds != 0) {
        const int32_t level = G_Wx.windsLevel < 0 || G_Wx.windsLevel > 14 ? 0 : G_Wx.windsLevel;
        box(y - 15.0f, y - 1.0f, !LevelValid(level));
        DrawText(kColorWhite, 13.0f, DT_TEXT_LEFT, left + 2.0f, y - 14.0f, "WIND:  FL%03d", level * 30);
    }
    if (G_mapNxrd != 0) {
        const bool valid = G_Wx.nexradValid != 0;
        box(y, y + 14.0f, !valid);
        if (valid) {
            const int64_t age = std::llabs(static_cast<int64_t>(G_Wx.Time.sec) - G_Wx.nexradTime.sec);
            DrawText(kColorWhite, 13.0f, DT_TEXT_LEFT, left + 2.0f, y + 1.0f, "NXRD: -%02d:%02d",
                     static_cast<int>(age / 3600), static_cast<int>(age / 60 % 60));
        } else {
            DrawText(kColorWhite, 13.0f, DT_TEXT_LEFT, left + 2.0f, y + 1.0f, "NXRD: --:--");
        }
        const float width = 85.0f / 7.0f;
        for (int k = 0; k < 7; ++k) {
            GRL2_SetColorIndex(list, kColorSwatch + k);
            GRL2_Rect(list, left + k * width, y + 15.0f, left + (k + 1) * width, y + 18.0f, GRL2_MODE_TRIFAN);
        }
    }
    GRL2_SetCurFontList(remembered);
}
