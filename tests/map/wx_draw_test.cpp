// XM weather on the moving map: NEXRAD cells painted into the background
// picture by the product's own grid (and seen on Mesa through the picture
// job), wind barbs by speed, zoom and count, lightning symbols and the
// legend's texts, outline and colour swatches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/netlink.h"
#include "mapdata/mapqueue.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/map/maplayers_fixture.h"
#include "weather/grib.h"
#include "weather_pages/wxdraw.h"
#include "weather/wxhandlers.h"

namespace {

using Rgb = MapLayersTest::Rgb;

Rgb PictureAt(int x, int y) {
    const uint8_t* p = &G_pictureBuf[(static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)) * 3];
    return {p[0], p[1], p[2]};
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

struct Cell {
    int col, row;
    uint8_t value;
};

class WxDrawTest : public MapLayersTest {
protected:
    void SetUp() override {
        MapLayersTest::SetUp();
        saved_[0] = G_modules[MOD_WX].hwMode;
        saved_[1] = G_modules[MOD_ADSB].hwMode;
        G_mapWeatherDevice = 1;
        ClearLists();
    }
    void TearDown() override {
        G_modules[MOD_WX].hwMode = saved_[0];
        G_modules[MOD_ADSB].hwMode = saved_[1];
        std::memset(G_wxNexradCells, 0, kWxNexradCells);
        ResetWxState();
        MapLayersTest::TearDown();
    }
    static void ClearLists() {
        for (GRL2_DRAW_LIST* l : {&G_drawListMap, &G_drawListMap2, &G_drawListMap3}) GRL2_ClearDrawList(l);
        for (GRL2_FONT_LIST* l : {&G_fontListMap, &G_fontListMap2, &G_fontListMap3, &G_fontListMapSymbols})
            GRL2_ClearFontList(l);
        GRL2_SetCurFontList(&G_fontListMap);
    }

    // An XM NEXRAD product through its handler: A x B cells of `metres`
    // around (lat, lon), empty but for `cells`.
    static void LoadNexrad(double lat, double lon, uint16_t cols, uint16_t rows, uint16_t metres,
                           std::initializer_list<Cell> cells) {
        std::vector<uint8_t> p(29 + static_cast<size_t>(cols) * rows, 0);
        p[0] = 1;
        p[1] = 1;
        Put32(p, 7, static_cast<uint32_t>(std::lround(lat * 1e6)));
        Put32(p, 11, static_cast<uint32_t>(std::lround(lon * 1e6)));
        Put32(p, 15, 1718100000);
        Put32(p, 19, static_cast<uint32_t>(std::lround(lat * 1e6)));
        Put16(p, 23, cols);
        Put16(p, 25, rows);
        Put16(p, 27, metres);
        for (const Cell& c : cells) p[29 + static_cast<size_t>(c.row) * cols + static_cast<size_t>(c.col)] = c.value;
        const uint8_t stamp[8] = {};
        WX_NexradHandler(stamp, p.data(), static_cast<int32_t>(p.size()));
        ASSERT_EQ(G_Wx.nexradValid, 1);
    }
    // The middle of a cell of the loaded grid, whose centre cell (A/2, B/2)
    // has its north-west corner at the grid's position.
    static void CellCentre(int col, int row, int32_t* position) {
        position[0] = G_Wx.nexradLat - static_cast<int32_t>((row - G_Wx.nexradRows / 2 + 0.5) * G_Wx.nexradCellLat);
        position[1] = G_Wx.nexradLon + static_cast<int32_t>((col - G_Wx.nexradCols / 2 + 0.5) * G_Wx.nexradCellLon);
    }
    static Rgb PaintedAt(int col, int row) {
        int32_t position[2];
        CellCentre(col, row, position);
        float x, y;
        MapTexturePixel(position, &x, &y);
        EXPECT_TRUE(x >= 0 && x < 1024 && y >= 0 && y < 1024) << x << "," << y;
        return PictureAt(static_cast<int>(x), static_cast<int>(y));
    }
    static void Snapshot(double lat, double lon, int zoom) {
        G_mapTexSnap = MAP_TEX_SNAPSHOT{Fixed(lat), Fixed(lon),
                                        static_cast<int32_t>(std::cos(lat * M_PI / 180.0) * 262144.0), zoom};
    }

    // A winds grid at `level`: nx x ny points from (lat, lon), dx = dy metres,
    // every point the same wind (knots, radians toward which the air moves).
    static void Winds(int level, double lat, double lon, int32_t nx, int32_t ny, float metres, float knots,
                      float toward) {
        uint8_t* g = G_Wx.winds[level];
        std::memset(g, 0, kWxWindsGridSize);
        auto i32 = [g](int at, int32_t v) { std::memcpy(g + at, &v, 4); };
        auto f32 = [g](int at, float v) { std::memcpy(g + at, &v, 4); };
        i32(16, 1);
        i32(20, Fixed(lat));
        i32(24, Fixed(lon));
        f32(36, metres);
        f32(40, metres);
        i32(44, nx);
        i32(48, ny);
        const int64_t points = std::min<int64_t>(int64_t{nx} * ny, kGribMaxGridPoints);
        for (int64_t k = 0; k < points; ++k) {
            f32(static_cast<int>(52 + k * 20 + 8), knots);
            f32(static_cast<int>(52 + k * 20 + 12), toward);
        }
        G_Wx.windsLevel = level;
        G_mapWnds = 1;
    }

    int32_t saved_[2] = {};
};

// The XM TFRs the map's layer draws: each record in view once without time
// windows, else once per window from a day before it begins to five minutes
// after it ends, flagged not active until five minutes before its start; the
// elements of a record follow those of every record before it, in view or not.
TEST_F(WxDrawTest, TfrOutlinesByTheirTimeWindows) {
    constexpr uint32_t kNow = 1718100000, kHour = 3600;
    WX_TFR_BLOCK& b = G_Wx.tfr;
    G_Wx.Time.sec = static_cast<int32_t>(kNow);
    G_mapView.viewBox = MAP_BBOX{-100, -100, 100, 100};
    const MAP_BBOX inside{-10, -10, 10, 10}, outside{200, 200, 300, 300};
    struct Rec {
        MAP_BBOX box;
        uint16_t points;
        std::vector<std::pair<uint32_t, uint32_t>> windows;  // start, end
    };
    const Rec recs[] = {
        {inside, 3, {}},
        {outside, 4, {{kNow - kHour, kNow + kHour}}},
        {inside, 5,
         {{kNow - kHour, kNow + kHour},           // active
          {kNow + 2 * kHour, kNow + 3 * kHour},   // ahead within a day: not active
          {kNow + 200, kNow + kHour},             // within five minutes of its start: active
          {kNow + 2 * 86400, kNow + 3 * 86400},   // more than a day ahead
          {kNow - kHour, kNow - 60},              // ended a minute ago
          {kNow - kHour, kNow - 600}}},           // ended ten minutes ago
    };
    b.recordCount = 0;
    for (const Rec& r : recs) {
        WX_TFR_RECORD& rec = b.records[b.recordCount++];
        rec = WX_TFR_RECORD{};
        rec.airspace.box = r.box;
        rec.airspace.cls = 'T';
        rec.airspace.numPoints = r.points;
        rec.airspace.label2 = kTfrNotActive;
        std::snprintf(rec.type, sizeof rec.type, "TYPE%u", b.recordCount);
        rec.windowCount = static_cast<uint32_t>(r.windows.size());
        for (size_t w = 0; w < r.windows.size(); ++w) {
            rec.windowStart[w] = r.windows[w].first;
            rec.windowEnd[w] = r.windows[w].second;
        }
    }
    b.pointCount = 10;
    struct Seen {
        const MAP_AIRSPACE* record;
        bool notActive;
        const MAP_AIRSPACE_POINT* elements;
        uint32_t available;
        std::string label;
    };
    const int32_t zoom = MapZoom;
    for (int32_t z : {6, 7}) {
        MapZoom = z;
        std::vector<Seen> seen;
        for (bool valid : {false, true}) {
            b.valid = valid ? 1 : 0;
            WX_TFR_WALK walk = WX_StartTfrWalk();
            WX_TFR_OUTLINE o;
            while (WX_NextTfrOutline(&walk, &o))
                seen.push_back({o.record, (o.record->label2 & kTfrNotActive) != 0, o.elements, o.available,
                                o.label != nullptr ? o.label : "-"});
        }
        const std::string first = z > 6 ? "TYPE1" : "-", third = z > 6 ? "TYPE3" : "-";
        const MAP_AIRSPACE* r0 = &b.records[0].airspace;
        const MAP_AIRSPACE* r2 = &b.records[2].airspace;
        const std::vector<std::tuple<const MAP_AIRSPACE*, bool, std::string>> want = {
            {r0, false, first}, {r2, false, third}, {r2, true, third}, {r2, false, third}, {r2, false, third}};
        ASSERT_EQ(seen.size(), want.size()) << z;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(seen[i].record, std::get<0>(want[i])) << z << " " << i;
            EXPECT_EQ(seen[i].notActive, std::get<1>(want[i])) << z << " " << i;
            EXPECT_EQ(seen[i].label, std::get<2>(want[i])) << z << " " << i;
        }
        EXPECT_EQ(seen[0].elements, &b.points[0]);
        EXPECT_EQ(seen[0].available, 10u);
        EXPECT_EQ(seen[1].elements, &b.points[7]);  // after 3 + 4
        EXPECT_EQ(seen[1].available, 3u);
    }
    MapZoom = zoom;
    // Elements beyond the block's points: the record is given without them.
    b.pointCount = 2;
    WX_TFR_WALK walk = WX_StartTfrWalk();
    WX_TFR_OUTLINE o;
    ASSERT_TRUE(WX_NextTfrOutline(&walk, &o));
    EXPECT_EQ(o.available, 2u);
    ASSERT_TRUE(WX_NextTfrOutline(&walk, &o));
    EXPECT_EQ(o.elements, nullptr);
    EXPECT_EQ(o.available, 0u);
}

}  // namespace

TEST_F(WxDrawTest, NexradCellsPaintTheirColourAtTheirPlace) {
    Snapshot(kLat, kLon, 8);
    LoadNexrad(kLat, kLon, 2988, 1642, 1000,
               {{1494, 821, 1}, {1504, 816, 3}, {1484, 826, 9}, {1494, 830, 7}, {1500, 821, 8}});
    std::memset(G_pictureBuf, 0x11, kPictureBufSize);
    WX_PaintNexrad(G_pictureBuf);
    const Rgb untouched{0x11, 0x11, 0x11};
    EXPECT_EQ(PaintedAt(1494, 821), (Rgb{16, 224, 0})) << "the centre cell";
    EXPECT_EQ(PaintedAt(1504, 816), (Rgb{160, 240, 0})) << "value 3, north-east of the centre";
    EXPECT_EQ(PaintedAt(1494, 830), (Rgb{240, 0, 0})) << "value 7, south";
    EXPECT_EQ(PaintedAt(1484, 826), untouched) << "value 9 paints nothing";
    EXPECT_EQ(PaintedAt(1500, 821), untouched) << "value 8 paints nothing";
    EXPECT_EQ(PaintedAt(1490, 821), untouched) << "an empty cell";
    EXPECT_EQ(PictureAt(0, 0), untouched);
}

TEST_F(WxDrawTest, NexradOfAnotherSizeLandsOnItsOwnCentre) {
    // A 1000 x 1000 grid of 4 km cells around a place off the picture's centre:
    // read with the standard grid's row length and centre it would be sheared
    // and moved by hundreds of cells.
    Snapshot(kLat, kLon, 4);
    LoadNexrad(kLat + 1.0, kLon - 1.0, 1000, 1000, 4000, {{500, 500, 7}, {520, 490, 4}, {470, 515, 2}});
    ASSERT_EQ(G_Wx.nexradCols, 1000);
    std::memset(G_pictureBuf, 0, kPictureBufSize);
    WX_PaintNexrad(G_pictureBuf);
    EXPECT_EQ(PaintedAt(500, 500), (Rgb{240, 0, 0}));
    EXPECT_EQ(PaintedAt(520, 490), (Rgb{240, 240, 0}));
    EXPECT_EQ(PaintedAt(470, 515), (Rgb{80, 240, 0}));
    EXPECT_EQ(PaintedAt(501, 500), (Rgb{0, 0, 0}));
}

TEST_F(WxDrawTest, NexradReachesTheScreenThroughThePictureJob) {
    G_mapTerr = 0;
    G_vectorFileState = 3;
    G_mapNxrd = 1;
    LoadNexrad(kLat, kLon, 2988, 1642, 1000, {{1500, 818, 3}, {1501, 818, 3}, {1500, 819, 3}, {1501, 819, 3}});
    for (int n = 0; n < 20 && G_pictureTex.content != GRL2_PICTURE_MAP; ++n) MapBuildTexture();
    ASSERT_EQ(G_pictureTex.content, GRL2_PICTURE_MAP);
    EXPECT_EQ(G_Wx.nexradChanged, 0) << "the picture's NEXRAD step took the image";
    int32_t corner[2];
    CellCentre(1501, 819, corner);  // the block's south-east cell: its north-west corner is the block's middle
    corner[0] += G_Wx.nexradCellLat / 2;
    corner[1] -= G_Wx.nexradCellLon / 2;
    int32_t x, y;
    Project(corner[0] / 262144.0, corner[1] / 262144.0, &x, &y);
    Redraw();
    const Frame f = Render();
    EXPECT_GE(f.Count(x, y, 2, Near({160, 240, 0}, 24)), 20) << "at " << x << "," << y;
    EXPECT_EQ(f.Count(x + 40, y + 40, 2, Near({160, 240, 0}, 24)), 0);
}

// The speed goes to the nearest 5 knots before it is split into pennants,
// barbs and half barbs; a glyph without a barb or half barb is not drawn.
TEST(WxBarbParts, BySpeed) {
    const struct {
        float knots;
        int pennants, barbs, halves, drawn;
    } cases[] = {
            {2.0f, 0, 0, 0, 0},      // 4.5: rounds to 0, calm
            {3.0f, 0, 0, 1, 1},      // 5
            {4.0f, 0, 0, 1, 1},      // 6.5: 5
            {8.0f, 0, 1, 0, 1},      // 10
            {9.0f, 0, 1, 0, 1},      // 11.5: 10
            {13.0f, 0, 1, 1, 1},     // 15
            {47.0f, 0, 4, 1, 1},     // 49.5: 45
            {48.0f, 1, 0, 0, 0},     // 50: a pennant alone
            {52.0f, 1, 0, 0, 0},     // 54.5: 50
            {65.0f, 1, 1, 1, 1},     // 67.5: 65
            {105.0f, 2, 0, 1, 1},    // 107.5: 105
            {198.4f, 4, 0, 0, 0},    // 200.9: 200
            {199.0f, 0, 0, 0, 0},    // 201.5: out of range
            {-4.0f, 0, 0, 0, 0},     // -1.5: -1
            {-5.0f, 0, 0, 0, 0},     // -2.5: out of range
            {std::nanf(""), 0, 0, 0, 0},
            {std::numeric_limits<float>::infinity(), 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knots);
        const WX_BARB_PARTS p = WX_BarbParts(c.knots);
        EXPECT_EQ(p.drawn, c.drawn);
        EXPECT_EQ(p.pennants, c.pennants);
        EXPECT_EQ(p.barbs, c.barbs);
        EXPECT_EQ(p.halves, c.halves);
    }
}

TEST_F(WxDrawTest, BarbGlyphsOnScreen) {
    // One point at the centre, the air moving east: the staff runs west, the
    // feathers stand north of its far end.
    int32_t x, y;
    Project(kLat, kLon, &x, &y);
    const struct {
        float knots;
        bool staff, half, barb, pennant;
    } cases[] = {{2.0f, false, false, false, false},
                 {4.0f, true, true, false, false},
                 {65.0f, true, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knots);
        Winds(6, kLat, kLon, 1, 1, 20000.0f, c.knots, static_cast<float>(M_PI / 2));
        ClearLists();
        WX_DrawWinds();
        EXPECT_EQ(G_wxWindsDrawn.barbs, c.staff ? 1 : 0);
        const Frame f = Render();
        EXPECT_EQ(Lit(f, x - 16, y, 1) > 0, c.staff) << "staff";
        EXPECT_EQ(Lit(f, x - 16, y - 10, 2) > 0, false) << "nothing beside the staff's middle";
        // The tip is at x - 32; with a pennant (8 px of staff) the barb and the
        // half barb follow at x - 24 and x - 21, else the half barb stands at the tip.
        const int halfAt = c.pennant ? x - 21 : x - 32;
        EXPECT_EQ(Lit(f, halfAt, y - 4, 1) > 0, c.half) << "half barb";
        EXPECT_EQ(Lit(f, halfAt, y - 10, 0) > 0, false) << "a half barb is short";
        EXPECT_EQ(Lit(f, x - 24, y - 10, 0) > 0, c.barb) << "full barb";
        EXPECT_EQ(Lit(f, x - 29, y - 7, 1) > 0, c.pennant) << "pennant";
    }
}

TEST_F(WxDrawTest, BarbCountsByZoomAndLimit) {
    // 20 x 20 points 10 km apart around the centre, all in view at zoom 1 and 3.
    Winds(2, kLat - 0.9, kLon - 1.2, 20, 20, 10000.0f, 25.0f, 1.0f);
    SetView(kLat, kLon, 1);
    WX_DrawWinds();
    EXPECT_EQ(G_wxWindsDrawn.pointsVisited, 100) << "every second row and point";
    EXPECT_EQ(G_wxWindsDrawn.barbs, 100);
    SetView(kLat, kLon, 3);
    ClearLists();
    WX_DrawWinds();
    EXPECT_EQ(G_wxWindsDrawn.barbs, kWxMaxBarbs);
    EXPECT_EQ(G_wxWindsDrawn.pointsVisited, kWxMaxBarbs);

    G_mapWnds = 0;
    WX_DrawWinds();
    EXPECT_EQ(G_wxWindsDrawn.pointsVisited, 0) << "layer off";
    G_mapWnds = 1;
    G_Wx.windsLevel = 3;
    WX_DrawWinds();
    EXPECT_EQ(G_wxWindsDrawn.pointsVisited, 0) << "level without a grid";
    G_Wx.windsLevel = 15;
    WX_DrawWinds();
    EXPECT_EQ(G_Wx.windsLevel, 0) << "a level above 14 starts again at 0";
}

TEST_F(WxDrawTest, WindsGridsOutOfBoundsDrawSafely) {
    SetView(kLat, kLon, 3);
    const float nan = std::nanf("");
    const struct {
        const char* what;
        int32_t nx, ny;
        float metres;
        int maxVisited;
    } cases[] = {{"Nx x Ny beyond the record, last level", 100, 100, 1000.0f, 4000},
                 {"one long row", 5000, 1, 1000.0f, 4000},
                 {"Dx 0", 10, 10, 0.0f, 0},
                 {"Dx NaN", 10, 10, nan, 0},
                 {"negative Nx", -10, 10, 1000.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Winds(14, kLat, kLon, 1, 1, 1000.0f, 25.0f, 0.0f);
        std::memcpy(G_Wx.winds[14] + 36, &c.metres, 4);
        std::memcpy(G_Wx.winds[14] + 44, &c.nx, 4);
        std::memcpy(G_Wx.winds[14] + 48, &c.ny, 4);
        ClearLists();
        WX_DrawWinds();
        EXPECT_LE(G_wxWindsDrawn.pointsVisited, c.maxVisited);
    }
}

TEST_F(WxDrawTest, LightningSymbolsAtTheirStrikes) {
    int32_t x, y;
    Project(kLat + 0.02, kLon - 0.03, &x, &y);
    WX_LIGHTNING& l = G_Wx.lightning;
    l.valid = 1;
    l.strikeCount = 1;
    l.strikes[0] = {Fixed(kLat + 0.02), Fixed(kLon - 0.03)};
    WX_DrawLightning();
    const uint32_t one = G_fontListMapSymbols.numverts;
    ASSERT_GT(one, 0u);
    Frame f = Render();
    EXPECT_GT(Lit(f, x, y, 8), 10) << "symbol 19 at the strike";
    EXPECT_EQ(Lit(f, x + 60, y + 60, 8), 0);

    // A count beyond the record's 1000 strikes is held to them; strikes far
    // off the map add nothing.
    for (uint32_t k = 0; k < kWxMaxStrikes; ++k) l.strikes[k] = l.strikes[0];
    l.strikes[999] = {Fixed(kLat + 20.0), Fixed(kLon)};
    l.strikeCount = 5000;
    ClearLists();
    WX_DrawLightning();
    EXPECT_EQ(G_fontListMapSymbols.numverts, one * (kWxMaxStrikes - 1));
}

TEST_F(WxDrawTest, LegendTextsOutlineAndSwatches) {
    G_modules[MOD_WX].hwMode = INTERNAL;
    G_mapNxrd = 1;
    Winds(6, kLat, kLon, 1, 1, 1000.0f, 25.0f, 0.0f);
    G_Wx.nexradValid = 1;
    G_Wx.nexradTime.sec = 1718100000;
    G_Wx.Time.sec = 1718100000 + 3900 + 59;
    const int right = G_mapRegion.x1, y = G_mapRegion.y1 - 18;
    const auto texts = [] {
        std::vector<std::string> out;
        for (const grl2test::DrawnText& t : grl2test::ReadTexts(G_fontListMap3)) out.push_back(t.text);
        return out;
    };
    WX_DrawLegend();
    EXPECT_EQ(texts(), (std::vector<std::string>{"WIND:  FL180", "NXRD: -01:05"}));
    EXPECT_EQ(G_curFontList, &G_fontListMap) << "the caller's text list is current again";
    Frame f = Render();
    const Rgb red = Palette(2);
    EXPECT_EQ(f.Count(right - 85, y + 7, 0, Near(red)), 0) << "no outline while the image is valid";
    const float width = 85.0f / 7.0f;
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(f.Count(right - 85 + static_cast<int>((k + 0.5f) * width), y + 16, 0, Near(Palette(97 + k))), 1);
    }

    G_Wx.nexradValid = 0;
    G_Wx.Time.sec = G_Wx.nexradTime.sec - 60;
    ClearLists();
    WX_DrawLegend();
    EXPECT_EQ(texts(), (std::vector<std::string>{"WIND:  FL180", "NXRD: --:--"}));
    f = Render();
    EXPECT_GE(f.Count(right - 85, y + 7, 1, Near(red)), 1) << "red outline round the NEXRAD box";
    EXPECT_EQ(f.Count(right - 85, y - 8, 1, Near(red)), 0) << "the winds box has its grid";

    G_Wx.windsLevel = 5;  // no grid at 15000 ft
    ClearLists();
    WX_DrawLegend();
    EXPECT_EQ(texts()[0], "WIND:  FL150");
    EXPECT_GE(Render().Count(right - 85, y - 8, 1, Near(red)), 1) << "red outline round the winds box";

    G_modules[MOD_WX].hwMode = OFFLINE;
    G_modules[MOD_ADSB].hwMode = OFFLINE;
    ClearLists();
    WX_DrawLegend();
    EXPECT_TRUE(texts().empty()) << "no weather module";
    G_modules[MOD_ADSB].hwMode = INTERNAL;
    G_mapWeatherDevice = 2;
    G_mapNxrd = 0;
    ClearLists();
    WX_DrawLegend();
    EXPECT_TRUE(texts().empty()) << "FIS-B shows no winds; NEXRAD off";
}
