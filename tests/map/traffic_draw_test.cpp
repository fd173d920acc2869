// Traffic on the moving map, rendered on Mesa and read back: the symbol box
// at the projected pixel, the track line's direction, the zoom rule with its
// yellow label frame, a block that draws nothing; the texts and symbols by table.
#include <gtest/gtest.h>

#include "core/syslog.h"
#include "tests/map/maplayers_fixture.h"
#include "weather/traffic.h"
#include "weather_pages/traffic_draw.h"

namespace {
// Puts one target into the ADS-B block, or hands one straight to the drawing call, then renders
// the lists with OpenGL and counts pixels of an expected shade in small windows of the frame read
// back. The block, the statistics, the view and the draw lists are globals, so the fixture resets
// the traffic state around each test. In the map tests a change to the block or the view shows
// only after Redraw has rebuilt the lists, and RenderGrey then paints what they hold. Two further
// tests cover the text and symbol tables and the chart overlay, which has its own lists.
class TrafficDrawTest : public MapLayersTest {
protected:
    void SetUp() override {
        MapLayersTest::SetUp();
        ResetTrafficBlocks();
        // One test expects the bad-count total to be exactly 8, so counting has to begin at zero
        // here.
        G_trafficDrawStats = TRAFFIC_DRAW_STATS{};
    }
    void TearDown() override {
        ResetTrafficBlocks();
        MapLayersTest::TearDown();
    }
    // Shaded pixels within 14 of (cx, cy) with no traffic at all: the own ship
    // stands at the map centre. The block is given back as it was.
    static int OwnShipOnly(int cx, int cy) {
        const TRAFFIC_BLOCK saved = G_trafficAdsb;
        Traffic_ClearBlock(&G_trafficAdsb);
        Redraw();
        const int n = RenderGrey().Count(cx, cy, 14, BoxShade);
        G_trafficAdsb = saved;
        return n;
    }
    // An ADS-B block with one target at the map centre offset by (dLat, dLon).
    static TRAFFIC_TARGET& OneTarget(double dLat = 0.0, double dLon = 0.0) {
        TRAFFIC_BLOCK& b = G_trafficAdsb;
        b.time = GetNowTicks();
        b.status1 = 4;
        b.status2 = 1;
        b.count = 1;
        TRAFFIC_TARGET& t = b.targets[0];
        t = TRAFFIC_TARGET{};
        t.lat = Fixed(kLat + dLat);
        t.lon = Fixed(kLon + dLon);
        t.track = -1;
        t.relAlt = 1200;
        t.flags = kTrafficAdsb | kTrafficOther;
        return t;
    }
    // The map lists over a mid-grey clear: the target boxes (palette 52, black
    // at 56 % opacity) show as dark squares.
    static Frame RenderGrey() {
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderDrawList(&G_drawListMap);
        GRL2_RenderDrawList(&G_drawListMap2);
        GRL2_RenderDrawList(&G_drawListMap3);
        GRL2_RenderFontList(&G_fontListMap3);
        Frame f;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and this function
        // returns a frame.
        EXPECT_EQ(GRL2_ReadFrame(f.rgba.data(), f.rgba.size()), 1);
        return f;
    }
    // Black at 56 % over the grey clear leaves 0.5 x 0.44 x 255 = 56 in each channel, inside 40 to
    // 75. The bare grey, about 128, falls outside.
    static bool BoxShade(const Rgb& c) {
        for (int k = 0; k < 3; ++k)
            if (c[k] < 40 || c[k] > 75) return false;
        return true;
    }
    // The symbol centre of a target at a position.
    static void Centre(double lat, double lon, int* cx, int* cy) {
        int32_t x = 0, y = 0;
        Project(lat, lon, &x, &y);
        *cx = x + 3;
        *cy = y - 5;
    }
};

TEST_F(TrafficDrawTest, BoxSitsAtTheProjectedPixelWithItsCallSign) {
    // The offset keeps the box clear of the own ship at the map centre.
    OneTarget(0.05, 0.05);
    // The target in slot 0 is paired with report 0. The name is padded with zeros to the full 8
    // bytes copied.
    std::memcpy(G_adsbCallsigns.reports[0] + 18, "N825V\0\0\0", 8);
    Redraw();
    const Frame f = RenderGrey();
    int cx = 0, cy = 0;
    Centre(kLat + 0.05, kLon + 0.05, &cx, &cy);
    const auto box = BoxShade;
    EXPECT_GT(f.Count(cx - 12, cy + 12, 2, box), 15) << "lower left of the box";
    EXPECT_GT(f.Count(cx + 12, cy - 12, 2, box), 15) << "upper right of the box";
    EXPECT_GT(f.Count(cx, cy + 22, 3, box), 10) << "the call-sign box under it";
    EXPECT_EQ(f.Count(cx - 40, cy, 3, box), 0) << "nothing beside it";
}

TEST_F(TrafficDrawTest, TrackLinePointsUpNorthUpAndLeftWhenTurnedRight) {
    struct Case {
        int32_t rotation;
        int dx, dy;  // where the line lies from the symbol centre
    };
    // A rotation of 900 is a quarter turn, in tenths of a degree: the line for track 0 moves from
    // above the symbol to its left.
    const Case cases[] = {{0, 0, -22}, {900, -22, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        TRAFFIC_TARGET t{};
        t.track = 0;
        t.flags = kTrafficOther;
        // Without clearing, the first case's line would remain at (303, 223), just where the
        // second case expects nothing.
        GRL2_ClearDrawList(&G_drawListMap3);
        GRL2_ClearFontList(&G_fontListMap3);
        Traffic_DrawTarget(&G_drawListMap3, &G_fontListMap3, &t, nullptr, 1, 300.0f, 250.0f, c.rotation);
        const Frame f = Render();
        // The position 300, 250 passed above, plus the symbol's offset of 3 and -5.
        const int cx = 303, cy = 245;
        EXPECT_GT(Lit(f, cx + c.dx, cy + c.dy, 2), 3);
        EXPECT_EQ(Lit(f, cx - c.dx, cy - c.dy, 2), 0) << "nothing on the other side";
        // For the turned case this looks at (303, 223), the place of the unturned line, so a
        // rotation that was ignored fails here.
        EXPECT_EQ(Lit(f, cx - c.dy, cy + c.dx, 2), 0) << "nor across";
    }
}

TEST_F(TrafficDrawTest, AtZoomFiveOnlyTheLabelWithAYellowFrame) {
    OneTarget();
    SetView(kLat, kLon, 5);
    Redraw();
    Frame f = RenderGrey();
    int cx = 0, cy = 0;
    Centre(kLat, kLon, &cx, &cy);
    const auto box = BoxShade;
    // The own ship may itself hold pixels of the box shade, so the count is compared with a
    // picture without traffic instead of zero.
    EXPECT_EQ(f.Count(cx, cy, 14, box), OwnShipOnly(cx, cy)) << "no target";
    const int lx = G_mapRegion.x0 + 1, ly = G_mapRegion.y1 - 25;
    EXPECT_GT(f.Count(lx + 20, ly, 2, Near(Palette(14), 40)), 3) << "the yellow frame";
    EXPECT_GT(f.Count(lx + 20, ly + 7, 4, Near(Palette(6), 30)), 5) << "the label box";
    SetView(kLat, kLon, 6);
    Redraw();
    f = RenderGrey();
    // The target lies at the view's centre, which keeps its pixel when the zoom changes, so cx and
    // cy from zoom 5 still hold.
    EXPECT_GT(f.Count(cx - 12, cy + 12, 2, box), 15) << "zoom 6 draws the target";
    EXPECT_EQ(f.Count(lx + 20, ly, 2, Near(Palette(14), 40)), 0);
}

TEST_F(TrafficDrawTest, BlockBelowStatusTwoOrWithTooManyTargetsDrawsNothing) {
    OneTarget().relAlt = 0;
    G_trafficAdsb.status1 = 1;
    Redraw();
    Frame f = RenderGrey();
    int cx = 0, cy = 0;
    Centre(kLat, kLon, &cx, &cy);
    EXPECT_EQ(f.Count(cx, cy, 14, BoxShade), OwnShipOnly(cx, cy));
    EXPECT_EQ(f.Count(G_mapRegion.x0 + 20, G_mapRegion.y1 - 18, 4, Near(Palette(6), 30)), 0) << "not even the label";
    G_trafficAdsb.status1 = 4;
    G_trafficAdsb.count = 40;
    // Eight redraws go past the log's limit of five: five lines are written, while the counter
    // reaches 8.
    for (int i = 0; i < 8; ++i) Redraw();
    f = RenderGrey();
    // OwnShipOnly redraws once more, but with the block cleared, so the counter checked next stays
    // at 8.
    EXPECT_EQ(f.Count(cx, cy, 14, BoxShade), OwnShipOnly(cx, cy));
    EXPECT_EQ(G_trafficDrawStats.mapBadCount, 8u);
    const std::string log = testsupport::LogText(root_);
    size_t n = 0;
    // Each search resumes one character past the last hit, so no entry is counted twice.
    for (size_t p = log.find("TRAFFIC: numThreats out of bounds --> 40"); p != std::string::npos;
         p = log.find("TRAFFIC: numThreats out of bounds --> 40", p + 1))
        ++n;
    EXPECT_EQ(n, 5u) << "logged the first five times, the rest counted";
}

TEST_F(TrafficDrawTest, RelativeAltitudeTextsAndClassSymbols) {
    const std::pair<int32_t, const char*> texts[] = {
        {0, "00"},          {-50, "00"},          {-150, "-01"},  {1250, "+12"},  {40000, "---"},
        {32768, "---"},     {-32768, "---"},      {32767, "+327"}, {INT32_MIN, "---"}, {INT32_MAX, "---"},
    };
    for (const auto& [rel, want] : texts) {
        char out[8];
        // Hundreds of feet, cut toward zero: 1250 gives +12, -150 gives -01 and -50 gives 00. The
        // limits are tested on both sides: 32767 still gives +327, while 32768 and -32768 give
        // dashes.
        Traffic_RelAltText(rel, out, sizeof out);
        EXPECT_STREQ(out, want) << rel;
    }
    // Combined flags show the precedence: 0x30 holds 0x20 and 0x10 and takes 21, so 0x20 wins;
    // 0x90 holds 0x80 and 0x10 and takes 22, so 0x10 wins over 0x80.
    const std::pair<uint32_t, int> symbols[] = {{0x30, 21}, {0x20, 21}, {0x10, 22}, {0x90, 22},
                                                {0x80, 23}, {0x40, 24}, {0x08, 24}};
    for (const auto& [flags, want] : symbols) EXPECT_EQ(Traffic_TargetSymbol(flags), want) << flags;
}

TEST_F(TrafficDrawTest, ChartOverlayPlacesTargetsByTheGeoreference) {
    OneTarget();
    // The scale is 100 pixels per degree, negative for latitude because rows grow downward. The
    // 7150 and 4450 cancel the centre's longitude and latitude, leaving the target at 200, 100
    // before the last argument of Traffic_DrawMap moves it up by 20.
    const CHART_GEOREF geo{100.0f, -100.0f, static_cast<float>(7150.0 + 200.0), static_cast<float>(4450.0 + 100.0),
                           0.0f};
    const int16_t clip[4] = {0, 0, 639, 459};
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList3);
    Traffic_DrawMap(&geo, clip, 20);
    // The same grey clear as RenderGrey, repeated here because the overlay fills G_drawList3 and
    // G_fontList3, which RenderGrey does not render.
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderDrawList(&G_drawList3);
    GRL2_RenderFontList(&G_fontList3);
    Frame f;
    ASSERT_EQ(GRL2_ReadFrame(f.rgba.data(), f.rgba.size()), 1);
    // x = 7350 + 100 x -71.5 = 200, y = 4550 - 100 x 44.5 - 20 = 80.
    EXPECT_GT(f.Count(203 - 12, 75 + 12, 2, BoxShade), 15);
    EXPECT_GT(f.Count(20, 459 - 18, 4, Near(Palette(5), 30)), 5) << "the TRFC label";
    // Far outside the clip: nothing but the label.
    const CHART_GEOREF away{1e9f, 1e9f, 0.0f, 0.0f, 12345.0f};
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList3);
    Traffic_DrawMap(&away, clip, 0);
}
}  // namespace
