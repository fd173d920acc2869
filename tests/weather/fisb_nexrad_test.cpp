// The FIS-B NEXRAD blocks painted into the background picture: selection by
// zoom, the block boxes, bin colours and brightening, skipping, the picture's
// edges, and a product painted in slices over many calls.
#include <algorithm>
#include <cmath>
#include <utility>

#include "grl2/grl2_tex.h"
#include "mapdata/mapdb.h"
#include "map/map_page.h"
#include "platform/counter.h"
#include "tests/weather/wxstore_fixture.h"
#include "tests/weather/fisb_fixture.h"

namespace {

constexpr double kCentreLat = 37.5, kCentreLon = -122.0;

using Block = FisbBlockSpec;

int32_t Fixed(double degrees) { return static_cast<int32_t>(degrees * 262144.0); }
uint32_t B(uint32_t band, uint32_t column) { return band * 450 + column; }
// The middle of a single block.
std::pair<double, double> Mid(uint32_t block) {
    double lat = 0.0, lon = 0.0;
    FISB_BlockCorner(block, &lat, &lon);
    return {lat + 1.0 / 30.0, lon + 0.4};
}

class FisbNexradPaint : public WxStoreTest {
protected:
    void SetUp() override {
        WxStoreTest::SetUp();
        savedZoom_ = MapZoom;
        G_mapTexJob.nexradResume = 0;
        Zoom(5);
        std::memset(G_pictureBuf, 120, kPictureBufSize);
    }
    void TearDown() override {
        MapZoom = savedZoom_;
        G_mapTexSnap = MAP_TEX_SNAPSHOT{};
        G_mapView.texBox = MAP_BBOX{};
        G_mapTexJob.nexradResume = 0;
        WxStoreTest::TearDown();
    }
    // The picture centred on the test position at a zoom level, and its box.
    static void Zoom(int32_t zoom) {
        MapZoom = zoom;
        const auto lonScale = static_cast<int32_t>(std::cos(kCentreLat * M_PI / 180.0) * 262144.0);
        G_mapTexSnap = MAP_TEX_SNAPSHOT{Fixed(kCentreLat), Fixed(kCentreLon), lonScale, zoom};
        const double halfLat = 512.0 * G_mapZoomInvScale[zoom] / 262144.0;
        const double halfLon = halfLat * 262144.0 / lonScale;
        auto c = [](double d) { return static_cast<int16_t>(d * 180.0); };
        G_mapView.texBox = MAP_BBOX{c(kCentreLon - halfLon), c(kCentreLat - halfLat), c(kCentreLon + halfLon),
                                    c(kCentreLat + halfLat)};
    }
    // Loads a product; bin array a holds `values[a]` in every bin.
    static void Load(const std::vector<Block>& blocks, const std::vector<uint8_t>& values) {
        Feed(FISB_NexradHandler, FisbNexradProduct(blocks, values));
        ASSERT_EQ(G_Wx.nexradValid, 1);
    }
    // The picture pixel at a position.
    static const uint8_t* At(std::pair<double, double> p) { return At(p.first, p.second); }
    static const uint8_t* At(double lat, double lon) {
        const int32_t pos[2] = {Fixed(lat), Fixed(lon)};
        float x = 0, y = 0;
        MapTexturePixel(pos, &x, &y);
        const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        EXPECT_TRUE(ix >= 0 && ix < 1024 && iy >= 0 && iy < 1024) << lat << " " << lon;
        return G_pictureBuf + 3 * (std::clamp(iy, 0, 1023) * 1024 + std::clamp(ix, 0, 1023));
    }
    static std::vector<uint8_t> Rgb(const uint8_t* p) { return {p[0], p[1], p[2]}; }
    static int PaintAll() {
        G_mapTexJob.nexradResume = 0;
        return FISB_PaintNexrad();
    }

    int32_t savedZoom_ = 0;
};

const std::vector<uint8_t> kBackground{120, 120, 120};
const std::vector<uint8_t> kLevel3{160, 240, 0};

TEST_F(FisbNexradPaint, BlocksChosenByZoom) {
    // Scale-2 blocks (9 x 9) from column 297 (122.4 W): one from band 562
    // (37.467 N) north, one below it from band 553.
    const uint32_t north = B(562, 297), south = B(553, 297);
    struct Case {
        int32_t zoom;
        uint8_t northFlags, southFlags;
        bool northPainted, southPainted;
    } cases[] = {
        {0, 2, 2, true, true}, {12, 2, 2, true, true},   // no close-range block: all at every zoom
        {0, 2, 6, false, true}, {2, 2, 6, false, true},  // close-range blocks only at 0..2
        {3, 2, 6, true, false}, {12, 2, 6, true, false}, // the others from 3 up
    };
    for (const Case& c : cases) {
        std::memset(G_pictureBuf, 120, kPictureBufSize);
        Zoom(c.zoom);
        Load({{north, c.northFlags, 0}, {south, c.southFlags, 0}}, {3});
        EXPECT_EQ(PaintAll(), 1);
        EXPECT_EQ(Rgb(At(37.48, -121.9)) == kLevel3, c.northPainted) << "zoom " << c.zoom;
        EXPECT_EQ(Rgb(At(37.44, -121.9)) == kLevel3, c.southPainted) << "zoom " << c.zoom;
    }
}

TEST_F(FisbNexradPaint, BinColoursAndBrightening) {
    // Four single blocks side by side: levels 3, 7, 9 and the brightening 1;
    // below them one whose bin index is m and one without bins.
    std::vector<Block> blocks;
    for (uint16_t i = 0; i < 4; ++i) blocks.push_back({B(562, 295u + i), 0, i});
    blocks.push_back({B(559, 295), 0, 4});
    blocks.push_back({B(559, 296), 0, 0xFFFF});
    Load(blocks, {3, 7, 9, 1});
    uint8_t* p = const_cast<uint8_t*>(At(Mid(B(559, 296))));
    p[0] = p[1] = p[2] = 200;
    EXPECT_EQ(PaintAll(), 1);
    EXPECT_EQ(Rgb(At(Mid(B(562, 295)))), kLevel3);
    EXPECT_EQ(Rgb(At(Mid(B(562, 296)))), (std::vector<uint8_t>{240, 0, 0}));
    EXPECT_EQ(Rgb(At(Mid(B(562, 297)))), kBackground) << "level 9 paints nothing";
    EXPECT_EQ(Rgb(At(Mid(B(562, 298)))), (std::vector<uint8_t>{180, 180, 180}));
    EXPECT_EQ(Rgb(At(Mid(B(559, 295)))), (std::vector<uint8_t>{180, 180, 180})) << "index not below m";
    EXPECT_EQ(Rgb(At(Mid(B(559, 296)))), (std::vector<uint8_t>{44, 44, 44})) << "200 x 1.5 keeps its low 8 bits";
}

TEST_F(FisbNexradPaint, BlockBoxWrapsInItsOwnBand) {
    struct Case {
        uint32_t number;
        uint8_t flags;
        double north, west, south, east;
    } cases[] = {
        {450 * 600 + 10, 0, 601 / 15.0, 8.0, 40.0, 8.8},
        {450 * 600 + 10, 1, 605 / 15.0, 8.0, 40.0, 12.0},
        {450 * 600 + 10, 3, 601 / 15.0, 8.0, 40.0, 8.8},   // scale 3 as 0
        {450 * 600 + 447, 1, 605 / 15.0, -2.4, 40.0, 1.6},  // east edge from column 2 of the same band
        {450 * 600 + 449, 2, 609 / 15.0, -0.8, 40.0, 6.4},
    };
    for (const Case& c : cases) {
        FISB_NEXRAD_BLOCK b{};
        b.number = c.number;
        b.flags = c.flags;
        int32_t nw[2], se[2];
        FISB_BlockBox(&b, nw, se);
        EXPECT_EQ(nw[0], Fixed(c.north)) << c.number;
        EXPECT_EQ(nw[1], Fixed(c.west)) << c.number;
        EXPECT_EQ(se[0], Fixed(c.south)) << c.number;
        EXPECT_EQ(se[1], Fixed(c.east)) << c.number;
    }
}

TEST_F(FisbNexradPaint, SkippingAndTheEdges) {
    EXPECT_EQ(FISB_PaintNexrad(), 1) << "no product: done";
    // A block far outside the picture, and a 9 x 9 block at zoom 9 that
    // covers the whole picture and more on every side.
    Zoom(10);
    Load({{B(150, 375), 0, 0}, {B(558, 295), 2, 1}}, {3, 5});
    EXPECT_EQ(PaintAll(), 1);
    const std::vector<uint8_t> level5{240, 160, 0};
    for (int y : {0, 1023})
        for (int x : {0, 1023}) EXPECT_EQ(Rgb(G_pictureBuf + 3 * (y * 1024 + x)), level5) << x << "," << y;
    EXPECT_EQ(G_mapTexJob.nexradResume, 2);
    EXPECT_EQ(FISB_PaintNexrad(), 1) << "finished: at once";
    EXPECT_EQ(G_mapTexJob.nexradResume, 3);

    // Alone, the far block paints nothing.
    std::memset(G_pictureBuf, 120, kPictureBufSize);
    Load({{B(150, 375), 0, 0}}, {3});
    EXPECT_EQ(PaintAll(), 1);
    EXPECT_EQ(std::count(G_pictureBuf, G_pictureBuf + kPictureBufSize, 120), static_cast<long>(kPictureBufSize));
}

TEST_F(FisbNexradPaint, SlicedPaintingGivesTheSamePicture) {
    // 30 bands x 7 columns of single blocks around the centre, with every bin value.
    std::vector<Block> blocks;
    for (uint32_t r = 0; r < 30; ++r)
        for (uint32_t c = 0; c < 7; ++c)
            blocks.push_back({B(548u + r, 294u + c), static_cast<uint8_t>(c % 2),
                              static_cast<uint16_t>((r + c) % 9)});
    Load(blocks, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    for (size_t i = 0; i < kPictureBufSize; ++i) G_pictureBuf[i] = static_cast<uint8_t>(i * 7 % 251);
    const std::vector<uint8_t> background(G_pictureBuf, G_pictureBuf + kPictureBufSize);

    // The manual clock stands still: one call paints everything.
    ASSERT_EQ(PaintAll(), 1);
    const std::vector<uint8_t> whole(G_pictureBuf, G_pictureBuf + kPictureBufSize);
    ASSERT_NE(whole, background);

    // The clock runs while painting: each call stops after its slice.
    std::memcpy(G_pictureBuf, background.data(), kPictureBufSize);
    PlatformStepManualCounter(1000);
    G_mapTexJob.nexradResume = 0;
    int calls = 1;
    while (FISB_PaintNexrad() == 0 && calls < 100000) ++calls;
    PlatformStepManualCounter(0);
    EXPECT_GT(calls, 1);
    EXPECT_LE(G_mapTexJob.nexradResume, static_cast<int32_t>(blocks.size()));
    EXPECT_TRUE(std::vector<uint8_t>(G_pictureBuf, G_pictureBuf + kPictureBufSize) == whole);
}

TEST_F(FisbNexradPaint, OutlineAndZoomBands) {
    FISB_NEXRAD_BLOCK b{};
    b.number = B(561, 297);
    FISB_OutlineBlock(&b);
    int32_t nw[2], se[2];
    FISB_BlockBox(&b, nw, se);
    float x = 0, y = 0;
    MapTexturePixel(nw, &x, &y);
    const uint8_t* p = G_pictureBuf + 3 * (static_cast<int>(std::floor(y)) * 1024 + static_cast<int>(std::floor(x)));
    EXPECT_EQ(Rgb(p), (std::vector<uint8_t>{0, 0, 255})) << "a single block in blue";
    b.flags = 1;
    FISB_OutlineBlock(&b);
    EXPECT_EQ(Rgb(p), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(FISB_BlockAtZoom(4, 2, 1), 1);
    EXPECT_EQ(FISB_BlockAtZoom(4, 3, 1), 0);
    EXPECT_EQ(FISB_BlockAtZoom(0, 2, 1), 0);
    EXPECT_EQ(FISB_BlockAtZoom(4, 3, 0), 1);
}

}  // namespace
