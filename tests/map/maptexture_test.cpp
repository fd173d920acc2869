// The map background: relief colours and shading, water areas and lines, the
// painting job on the manual clock against independent oracles, the knob
// deferral, FIS-B dimming and NEXRAD, and the quad that follows the view.
#include "platform/counter.h"
#include "tests/map/maplayers_fixture.h"
#include "weather/fisb_products.h"
#include "weather/wxhandlers.h"

namespace {

using Rgb = MapLayersTest::Rgb;

Rgb ImageAt(int x, int y) {
    const uint8_t* p = &G_pictureBuf[(static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)) * 3];
    return {p[0], p[1], p[2]};
}
Rgb Colour(int code) { return {G_terrainColors[code][0], G_terrainColors[code][1], G_terrainColors[code][2]}; }

}  // namespace

class MapTextureTest : public MapLayersTest {
protected:
    void SetUp() override {
        MapLayersTest::SetUp();
        G_mapQueue.terrainValid = 1;
        G_mapQueue.refLat = Fixed(kLat);
        G_mapQueue.refLon = Fixed(kLon);
        G_terrainFileState = 0;
        G_vectorFileState = 0;
        G_mapTerr = 1;
        std::memset(G_terrainGrid, 100, sizeof G_terrainGrid);
        for (MAP_VECTOR5& b : G_mapVector5Deg) b.block.numPoints = b.block.numContours = 0;
    }
    // Calls of the job until an image is uploaded (at most `limit`); the count.
    static int Build(int limit = 40) {
        for (int n = 1; n <= limit; ++n) {
            const bool wasUpload = G_mapTexJob.step == 5;
            MapBuildTexture();
            if (wasUpload && G_mapTexJob.step == 0) return n;
        }
        return -1;
    }
    // A contour of the centre slot's fine block (positions as latitude, longitude degrees).
    static void AddContour(uint16_t flags, std::initializer_list<std::pair<double, double>> points) {
        VECTOR_BLOCK& b = Slot().vector;
        MAP_CONTOUR& c = b.contours[b.numContours++];
        c = {};
        c.flags = flags;
        c.numPoints = static_cast<uint16_t>(points.size());
        bool first = true;
        for (const auto& [lat, lon] : points) {
            const MAP_POINT p{Fixed(lat), Fixed(lon)};
            b.points[b.numPoints++] = p;
            if (first) MapBoxFromPoints(&c.box, &p, &p);
            else MapBoxAddPoint(&c.box, &p);
            first = false;
        }
        if (b.numContours == 1) Slot().vectorBox = c.box;
        else MapBoxMerge(&Slot().vectorBox, &c.box);
    }
};

TEST_F(MapTextureTest, TerrainColourKnotsAndSpecialCodes) {
    const struct {
        int code;
        Rgb rgb;
    } knots[] = {{0, {16, 36, 128}},   {1, {255, 255, 0}},   {2, {255, 0, 0}},     {3, {255, 255, 255}},
                 {4, {0, 0, 0}},       {5, {8, 37, 8}},      {24, {16, 63, 16}},   {27, {19, 66, 15}},
                 {98, {148, 170, 0}},  {104, {162, 135, 0}}, {119, {151, 120, 0}}, {133, {141, 108, 0}},
                 {163, {109, 68, 0}},  {255, {57, 1, 0}}};
    for (const auto& k : knots) EXPECT_EQ(Colour(k.code), k.rgb) << k.code;
    // Half way between knots 163 and 255 (code 209): the channel midpoints.
    EXPECT_EQ(Colour(209), (Rgb{83, 35, 0}));
}

TEST_F(MapTextureTest, FlatReliefIsTheColourOfItsCode) {
    const int calls = Build();
    EXPECT_GE(calls, 6) << "snapshot, relief, areas, NEXRAD, lines, upload";
    EXPECT_EQ(G_pictureTex.content, static_cast<uint32_t>(GRL2_PICTURE_MAP));
    for (const auto& [x, y] : {std::pair{0, 0}, {512, 512}, {1023, 1023}, {700, 100}})
        EXPECT_EQ(ImageAt(x, y), Colour(100)) << x << "," << y;
    Redraw();
    const Frame f = Render();
    EXPECT_TRUE(Near(Colour(100), 4)(f.At(100, 100)));
    EXPECT_TRUE(Near(Colour(100), 4)(f.At(600, 400)));
}

TEST_F(MapTextureTest, WaterAreaAndLineColours) {
    AddContour(0x0004, {{kLat + 0.05, kLon - 0.05}, {kLat + 0.05, kLon + 0.05}, {kLat - 0.05, kLon + 0.05},
                        {kLat - 0.05, kLon - 0.05}});
    AddContour(0x0002, {{kLat + 0.2, kLon - 0.2}, {kLat + 0.2, kLon + 0.2}});
    ASSERT_GT(Build(), 0);
    float x, y;
    int32_t sx, sy;
    Project(kLat, kLon, &sx, &sy);
    EXPECT_EQ(ImageAt(512, 512), Colour(0)) << "water";
    const int32_t row = 512 - static_cast<int32_t>(0.2 * G_mapZoomScale[8] / 262144.0);
    int lined = 0;
    for (int dy = -1; dy <= 1; ++dy) lined += ImageAt(512, row + dy) == Rgb{0, 32, 80} ? 1 : 0;
    EXPECT_EQ(lined, 1) << "one line pixel in the column";
    (void)x, (void)y;
    Redraw();
    const Frame f = Render();
    const Rgb got = f.At(sx, sy);
    EXPECT_TRUE(Near(Colour(0), 4)(got)) << "water on the screen at " << sx << "," << sy << ": " << got[0] << ","
                                         << got[1] << "," << got[2];

}

// An outline followed by its triangle list (bit 15 alone): the list's
// entries are point indices, never painted as an area or a line, whatever
// they would read as positions.
TEST_F(MapTextureTest, TriangleListsAreNotPainted) {
    AddContour(0x0004, {{kLat + 0.05, kLon - 0.05}, {kLat + 0.05, kLon + 0.05}, {kLat - 0.05, kLon + 0.05},
                        {kLat - 0.05, kLon - 0.05}});
    AddContour(0x8000, {{kLat + 0.15, kLon - 0.1}, {kLat + 0.15, kLon + 0.1}, {kLat + 0.08, kLon + 0.1},
                        {kLat + 0.08, kLon - 0.1}});
    ASSERT_GT(Build(), 0);
    EXPECT_EQ(ImageAt(512, 512), Colour(0)) << "water";
    const int32_t d = static_cast<int32_t>(0.12 * G_mapZoomScale[8] / 262144.0);
    EXPECT_EQ(ImageAt(512, 512 - d), ImageAt(512, 512 + d)) << "as bare as the same ground south";
    EXPECT_NE(ImageAt(512, 512 - d), Colour(0));
}

TEST_F(MapTextureTest, ShadingAtAStepEdgeOnlyBelowZoomTen) {
    // The east half of the grid 10 codes higher (200 m), from the column of the view centre.
    for (int r = 0; r < 3000; ++r) std::memset(&G_terrainGrid[r][1500], 110, 1500);
    for (int zoom : {6, 10}) {
        ResetMapTextureState();
        SetView(kLat, kLon, zoom);
        ASSERT_GT(Build(), 0);
        // The first image column whose grid column is 1500 and the one left of it.
        int edge = -1;
        for (int x = 0; x < 1024 && edge < 0; ++x)
            if (ImageAt(x, 512) != Colour(100)) edge = x;
        ASSERT_GT(edge, 0) << zoom;
        const Rgb lit = ImageAt(edge, 512);
        if (zoom == 6) {
            const Rgb want{(Colour(110)[0] + 32) & 255, (Colour(110)[1] + 32) & 255, (Colour(110)[2] + 32) & 255};
            EXPECT_EQ(lit, want) << "lighter at the step";
            EXPECT_EQ(ImageAt(1000, 512), Colour(110)) << "flat beyond it";
        } else {
            EXPECT_EQ(lit, Colour(110)) << "no shading at zoom 10";
        }
    }
}

// The image of a build against independent oracles: per-pixel relief, a
// brute-force scanline fill by crossing parity, Bresenham lines by rounding.
TEST_F(MapTextureTest, BuildMatchesIndependentOracles) {
    SetView(kLat, kLon, 7);
    for (int r = 0; r < 3000; ++r)
        for (int c = 0; c < 3000; ++c) G_terrainGrid[r][c] = static_cast<uint8_t>(5 + (r * 7 + c * 3) % 240);
    // A concave area and a line with a steep and a shallow part, all in the image.
    AddContour(0x0008, {{kLat + 0.3, kLon - 0.4}, {kLat + 0.1, kLon + 0.5}, {kLat - 0.02, kLon},
                        {kLat - 0.3, kLon + 0.45}, {kLat - 0.35, kLon - 0.5}});
    AddContour(0x0001, {{kLat + 0.6, kLon - 0.7}, {kLat + 0.55, kLon + 0.9}, {kLat - 0.6, kLon + 0.7}});
    std::memset(G_pictureBuf, 0xEE, kPictureBufSize);
    ASSERT_GE(Build(), 6);

    std::vector<uint8_t> want(kPictureBufSize);
    // Relief.
    const double r = G_mapZoomGridStep[7] / 262144.0, c = r * G_mapLonScaleInv / 262144.0;
    const int dr = r <= 2 ? 1 : static_cast<int>(r / 2 + 0.5), dc = c <= 2 ? 1 : static_cast<int>(c / 2 + 0.5);
    const float col0 = G_mapTexJob.centreCol, row0 = G_mapTexJob.centreRow;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) {
            const int row = static_cast<int>(row0 + (y - 512) * r), col = static_cast<int>(col0 + (x - 512) * c);
            uint8_t* p = &want[(static_cast<size_t>(y) * 1024 + x) * 3];
            if (row < 0 || row > 2999 || col < 0 || col > 2999) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            const int code = G_terrainGrid[row][col];
            const int north = G_terrainGrid[row > dr ? row - dr : row][col > dc ? col - dc : col];
            for (int ch = 0; ch < 3; ++ch) {
                int v = G_terrainColors[code][ch];
                if (code - north > 5) v = (v + 32) % 256;
                else if (code - north < -4) v /= 2;
                p[ch] = static_cast<uint8_t>(v);
            }
        }
    // The contours' image points (no thinning applies: the points lie far apart).
    auto pixels = [](const VECTOR_BLOCK& b, uint32_t first, uint32_t n) {
        std::vector<std::pair<float, float>> out;
        for (uint32_t i = first; i < first + n; ++i) {
            const MAP_POINT& p = b.points[i];
            const int64_t s = G_mapZoomScale[7];
            const int64_t a = (static_cast<int64_t>(p.lon - G_mapView.centreLon) * G_mapLonScale) >> 18;
            out.push_back({512.0f + static_cast<float>((a * s) >> 18) / 262144.0f,
                           512.0f - static_cast<float>((static_cast<int64_t>(p.lat - G_mapView.centreLat) * s) >> 18) /
                                        262144.0f});
        }
        return out;
    };
    const VECTOR_BLOCK& b = Slot().vector;
    const auto area = pixels(b, 0, 5), line = pixels(b, 5, 3);
    // Fill: a pixel is inside when an odd number of its row's crossings lie at or left of it.
    for (int j = 0; j < 1024; ++j) {
        std::vector<int> xs;
        for (size_t i = 0; i < area.size(); ++i) {
            const auto& a = area[i];
            const auto& p = area[(i + area.size() - 1) % area.size()];
            if ((a.second < j) != (p.second < j))
                xs.push_back(static_cast<int>(a.first + (j - a.second) / (p.second - a.second) * (p.first - a.first)));
        }
        for (int x = 0; x < 1024; ++x) {
            int left = 0;
            for (int v : xs) left += v <= x ? 1 : 0;
            if (left % 2 == 1) {
                uint8_t* p = &want[(static_cast<size_t>(j) * 1024 + x) * 3];
                p[0] = 0, p[1] = 128, p[2] = 0;
            }
        }
    }
    // Lines: the minor coordinate rounded from the exact line, halves toward the start.
    for (size_t i = 1; i < line.size(); ++i) {
        const int x0 = static_cast<int>(line[i - 1].first), y0 = static_cast<int>(line[i - 1].second);
        const int x1 = static_cast<int>(line[i].first), y1 = static_cast<int>(line[i].second);
        const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0), n = std::max(dx, dy);
        for (int k = 0; k <= n; ++k) {
            const int major = k, minor = static_cast<int>((2LL * k * std::min(dx, dy) + n - 1) / (2LL * n));
            const int x = x0 + (x1 > x0 ? 1 : -1) * (dx >= dy ? major : minor);
            const int y = y0 + (y1 > y0 ? 1 : -1) * (dx >= dy ? minor : major);
            uint8_t* p = &want[(static_cast<size_t>(y) * 1024 + x) * 3];
            p[0] = p[1] = p[2] = 128;
        }
    }
    size_t differ = 0, firstAt = 0;
    for (size_t i = 0; i < kPictureBufSize; ++i)
        if (want[i] != G_pictureBuf[i] && differ++ == 0) firstAt = i / 3;
    EXPECT_EQ(differ, 0u) << "first at pixel " << firstAt % 1024 << "," << firstAt / 1024;
}

TEST_F(MapTextureTest, SlicesOnTheClockAndKnobDeferral) {
    MapBuildTexture();  // the first image: snapshot
    EXPECT_EQ(G_mapTexJob.step, 1);
    // A knob detent now: nothing for 1 s (32768 ticks), then the relief.
    G_knobRight.lastTurnTick = GetNowTicks();
    MapBuildTexture();
    EXPECT_EQ(G_mapTexJob.step, 1);
    TickAdvanceManual(32767);
    MapBuildTexture();
    EXPECT_EQ(G_mapTexJob.step, 1);
    TickAdvanceManual(1);
    MapBuildTexture();
    EXPECT_EQ(G_mapTexJob.step, 2);
    // Idle with nothing changed: no build; a zoom change requests one.
    Build();
    MapBuildTexture();
    EXPECT_EQ(G_mapTexJob.request, 0);
    MapZoom = 9;
    MapBuildTexture();
    EXPECT_EQ(G_mapTexJob.request, 1);
    EXPECT_EQ(G_mapTexJob.zoom, 9);
    // A chart or the aircraft picture of weight and balance takes the
    // picture texture: the map's next idle call paints its own again.
    for (uint32_t other : {GRL2_PICTURE_CHART, GRL2_PICTURE_AIRCRAFT}) {
        Build();
        G_pictureTex.content = other;
        MapBuildTexture();
        EXPECT_EQ(G_mapTexJob.request, 1) << other;
    }
}

TEST_F(MapTextureTest, FisbNexradDimsReliefAndAreas) {
    AddContour(0x0008, {{kLat + 0.05, kLon - 0.05}, {kLat + 0.05, kLon + 0.05}, {kLat - 0.05, kLon + 0.05}});
    struct Case {
        int device;
        bool dim;
    };
    for (const Case& c : {Case{2, true}, Case{1, false}}) {
        ResetMapTextureState();
        G_mapNxrd = 1;
        G_Wx.nexradValid = 1;
        G_mapWeatherDevice = c.device;
        ASSERT_GT(Build(), 0);
        const Rgb relief = ImageAt(10, 10);
        const Rgb area = ImageAt(512, 505);
        if (c.dim) {
            EXPECT_EQ(relief, (Rgb{G_terrainColors[100][0] * 7 / 10, G_terrainColors[100][1] * 7 / 10,
                                   G_terrainColors[100][2] * 7 / 10}));
            EXPECT_EQ(area, (Rgb{0, 89, 0}));
        } else {
            EXPECT_EQ(relief, Colour(100));
            EXPECT_EQ(area, (Rgb{0, 128, 0}));
        }
    }
}

TEST_F(MapTextureTest, TerrainOffLeavesBlackUnderAreasAndLines) {
    G_mapTerr = 0;
    AddContour(0x0002, {{kLat, kLon - 0.2}, {kLat, kLon + 0.2}});
    ASSERT_GT(Build(), 0);
    EXPECT_EQ(ImageAt(10, 10), (Rgb{0, 0, 0}));
    EXPECT_EQ(ImageAt(512, 512), (Rgb{0, 32, 80}));
}

TEST_F(MapTextureTest, PanningPastTheEdgeRaisesTexChanged) {
    ASSERT_GT(Build(), 0);
    G_mapView.texChanged = 0;
    GRL2_ClearFontList(&G_fontListMapTerrain);
    MapDrawBackground();
    EXPECT_EQ(G_mapView.texChanged, 0) << "the image covers the region";
    // 200 pixels east: the region's east edge passes the image's.
    const double lonShift = 200.0 / (G_mapZoomScale[8] / 262144.0 * std::cos(kLat * M_PI / 180));
    G_mapView.centreLon = Fixed(kLon + lonShift);
    GRL2_ClearFontList(&G_fontListMapTerrain);
    MapDrawBackground();
    EXPECT_EQ(G_mapView.texChanged, 1);
    // The next call starts the build of a new image there.
    MapDrawBackground();
    EXPECT_EQ(G_mapTexJob.request, 1);
    EXPECT_EQ(G_mapTexJob.centreLon, Fixed(kLon + lonShift));
    ASSERT_GT(Build(), 0);
    // Zoomed out by two levels: the old image as a smaller square, and a new one requested.
    G_mapView.centreLon = Fixed(kLon);
    G_mapView.texChanged = 0;
    MapZoom = 6;
    GRL2_ClearFontList(&G_fontListMapTerrain);
    MapDrawBackground();
    EXPECT_EQ(G_mapView.texChanged, 1);
}

TEST_F(MapTextureTest, RasterLineWritesOnlyInsideTheImage) {
    std::memset(G_pictureBuf, 0, kPictureBufSize);
    const uint8_t white[3] = {255, 255, 255};
    // Ends on the far edge (1024) are taken, but its pixels are not written:
    // the first pixel of the next row stays clear.
    const float pts[2][2] = {{1024.0f, 10.0f}, {1024.0f, 20.0f}};
    MapRasterLine(pts, 2, white, G_pictureBuf);
    for (int y = 10; y <= 21; ++y) EXPECT_EQ(ImageAt(0, y), (Rgb{0, 0, 0})) << y;
    // An end beyond it: nothing at all.
    const float out[2][2] = {{1000.0f, 1000.0f}, {1025.0f, 1000.0f}};
    MapRasterLine(out, 2, white, G_pictureBuf);
    EXPECT_EQ(ImageAt(1010, 1000), (Rgb{0, 0, 0}));
    // A polygon larger than the image is clamped to it.
    const float big[4][2] = {{-500.0f, -500.0f}, {2000.0f, -500.0f}, {2000.0f, 2000.0f}, {-500.0f, 2000.0f}};
    MapRasterPolygon(big, 4, white, G_pictureBuf);
    EXPECT_EQ(ImageAt(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(ImageAt(1023, 1023), (Rgb{255, 255, 255}));
}

TEST_F(MapTextureTest, TextureBox) {
    SetView(kLat, kLon, 8);
    MapSetTextureBox();
    const int64_t half = 317LL * 512;
    const int64_t halfW = (half * G_mapLonScaleInv) >> 18;
    auto bound = [](int64_t v) { return static_cast<int16_t>(std::floor(v * 180.0 / 262144.0)); };
    EXPECT_EQ(G_mapView.texBox.latMin, bound(Fixed(kLat) - half));
    EXPECT_EQ(G_mapView.texBox.latMax, bound(Fixed(kLat) + half));
    EXPECT_EQ(G_mapView.texBox.lonMin, bound(Fixed(kLon) - halfW));
    EXPECT_EQ(G_mapView.texBox.lonMax, bound(Fixed(kLon) + halfW));
}

TEST_F(MapTextureTest, TrackUpQuadTurnsWithTheView) {
    // Water 0.1 degree east of the centre; the map turned so that east is up.
    AddContour(0x0004, {{kLat + 0.02, kLon + 0.08}, {kLat + 0.02, kLon + 0.12}, {kLat - 0.02, kLon + 0.12},
                        {kLat - 0.02, kLon + 0.08}});
    ASSERT_GT(Build(), 0);
    G_mapOrient = 0;
    G_NVRam.mapView = 8;
    G_mapRotation = 900;
    G_mapRotationRad = static_cast<float>(M_PI / 2);
    Redraw();
    const Frame f = Render();
    const int up = static_cast<int>(0.1 * G_mapZoomScale[8] / 262144.0 * std::cos(kLat * M_PI / 180));
    const int ownY = G_mapOwnShipXY[0][1];
    // A little right of the centre line: the heading box sits on it at the top.
    const int side = up / 8;
    EXPECT_TRUE(Near(Colour(0), 4)(f.At(320 + side, ownY - up))) << "ahead of the own ship, up " << up;
    EXPECT_TRUE(Near(Colour(100), 4)(f.At(320 + up, ownY))) << "not to its right";
}

// FIS-B NEXRAD through the job's NEXRAD step, painted in one call or over
// as many as its slices need.
class FisbTextureTest : public MapTextureTest {
protected:
    void SetUp() override {
        MapTextureTest::SetUp();
        G_mapTerr = 0;
        G_mapNxrd = 1;
        G_mapWeatherDevice = 2;
    }
    void TearDown() override {
        G_mapNxrd = 0;
        G_mapWeatherDevice = 0;
        ResetWxState();
        MapTextureTest::TearDown();
    }
    // A product: a 9 x 9 block over the centre in level 5, and `extra` single
    // blocks in level 3 below it, each with its own bins.
    static void Load(uint32_t extra) {
        const uint32_t n = 1 + extra;
        std::vector<uint8_t> p(12 + 12 * n + 128 * n, 0);
        const uint32_t magic = kFisbNexradMagic;
        std::memcpy(p.data(), &magic, 4);
        std::memcpy(p.data() + 4, &n, 4);
        std::memcpy(p.data() + 8, &n, 4);
        for (uint32_t i = 0; i < n; ++i) {
            FISB_NEXRAD_BLOCK b{};
            // 44.267 N, 72.0 W for the big block; the others from 43.933 N.
            b.number = i == 0 ? 664 * 450 + 360 : (659 - i / 4) * 450 + 359 + i % 4;
            b.flags = i == 0 ? 2 : 0;
            b.binIndex = static_cast<uint16_t>(i);
            std::memcpy(p.data() + 12 + 12 * i, &b, sizeof b);
            std::memset(p.data() + 12 + 12 * n + 128 * i, i == 0 ? 5 : 3, 128);
        }
        const uint8_t stamp[8] = {};
        FISB_NexradHandler(stamp, p.data(), static_cast<int32_t>(p.size()));
        ASSERT_EQ(G_Wx.nexradValid, 1);
    }
    // Job calls until the picture is uploaded; the calls spent in the NEXRAD step.
    static int BuildCountingNexrad() {
        int nexradCalls = 0;
        for (int n = 0; n < 100000; ++n) {
            const bool wasUpload = G_mapTexJob.step == 5;
            if (G_mapTexJob.step == 3) ++nexradCalls;
            MapBuildTexture();
            if (wasUpload && G_mapTexJob.step == 0) return nexradCalls;
        }
        return -1;
    }
};

TEST_F(FisbTextureTest, BlocksPaintedInOneStepOrOverSlices) {
    Load(0);
    EXPECT_EQ(BuildCountingNexrad(), 1) << "the clock stands still: one call";
    EXPECT_EQ(ImageAt(512, 512), (Rgb{240, 160, 0}));
    EXPECT_EQ(G_Wx.nexradChanged, 0);
    const std::vector<uint8_t> one(G_pictureBuf, G_pictureBuf + kPictureBufSize);

    // A new product is painted at the latest a minute after the last one.
    Load(400);
    TickAdvanceManual(60 * 32768 + 1);
    ASSERT_EQ(BuildCountingNexrad(), 1);
    // Many blocks with the clock running: the step repeats until they are done.
    const std::vector<uint8_t> whole(G_pictureBuf, G_pictureBuf + kPictureBufSize);
    ASSERT_NE(whole, one);
    G_mapView.texChanged = 1;
    PlatformStepManualCounter(1000);
    const int calls = BuildCountingNexrad();
    PlatformStepManualCounter(0);
    EXPECT_GT(calls, 1);
    EXPECT_TRUE(std::vector<uint8_t>(G_pictureBuf, G_pictureBuf + kPictureBufSize) == whole);
}
