// FIS-B NEXRAD in the map's background picture: the texture job's NEXRAD step
// paints the blocks, repeating over as many calls as their slices need, and
// the picture it uploads shows them in their colour.

#include "platform/counter.h"
#include "tests/map/maplayers_fixture.h"
#include "weather/fisb_products.h"
#include "weather/wxhandlers.h"

namespace {

class FisbTextureTest : public MapLayersTest {
protected:
    void SetUp() override {
        MapLayersTest::SetUp();
        G_mapQueue.terrainValid = 1;
        G_mapQueue.refLat = Fixed(kLat);
        G_mapQueue.refLon = Fixed(kLon);
        G_terrainFileState = 0;
        G_vectorFileState = 0;
        G_mapTerr = 0;
        for (MAP_VECTOR5& b : G_mapVector5Deg) b.block.numPoints = b.block.numContours = 0;
        G_mapNxrd = 1;
        G_mapWeatherDevice = 2;
    }
    void TearDown() override {
        G_mapNxrd = 0;
        G_mapWeatherDevice = 0;
        ResetWxState();
        MapLayersTest::TearDown();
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
    static int Build() {
        int nexradCalls = 0;
        for (int n = 0; n < 100000; ++n) {
            const bool wasUpload = G_mapTexJob.step == 5;
            if (G_mapTexJob.step == 3) ++nexradCalls;
            MapBuildTexture();
            if (wasUpload && G_mapTexJob.step == 0) return nexradCalls;
        }
        return -1;
    }
    static Rgb At(int x, int y) {
        const uint8_t* p = &G_pictureBuf[(static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)) * 3];
        return {p[0], p[1], p[2]};
    }
};

TEST_F(FisbTextureTest, BlocksPaintedInOneStepOrOverSlices) {
    Load(0);
    EXPECT_EQ(Build(), 1) << "the clock stands still: one call";
    EXPECT_EQ(At(512, 512), (Rgb{240, 160, 0}));
    EXPECT_EQ(G_Wx.nexradChanged, 0);
    const std::vector<uint8_t> one(G_pictureBuf, G_pictureBuf + kPictureBufSize);

    // A new product is painted at the latest a minute after the last one.
    Load(400);
    TickAdvanceManual(60 * 32768 + 1);
    ASSERT_EQ(Build(), 1);
    // Many blocks with the clock running: the step repeats until they are done.
    const std::vector<uint8_t> whole(G_pictureBuf, G_pictureBuf + kPictureBufSize);
    ASSERT_NE(whole, one);
    G_mapView.texChanged = 1;
    PlatformStepManualCounter(1000);
    const int calls = Build();
    PlatformStepManualCounter(0);
    EXPECT_GT(calls, 1);
    EXPECT_TRUE(std::vector<uint8_t>(G_pictureBuf, G_pictureBuf + kPictureBufSize) == whole);
}

}  // namespace
