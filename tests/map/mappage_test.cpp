// The map page's frame: full redraws in the first nine frames, then on a
// request or every 16384 ticks; panels every 15th call or on request; the
// stages' switches; the insets; the map file warning.
#include "core/netlink.h"
#include "engine/engine.h"
#include "ui/messages.h"
#include "tests/map/maplayers_fixture.h"

namespace {

// A full redraw since the list was last emptied: the map lists hold commands.
bool Rebuilt() {
    const bool full = G_drawListMap.numcmds > 0;
    G_drawListMap.numcmds = 0;
    G_drawListMap.numverts = 0;
    return full;
}

}  // namespace

TEST_F(MapLayersTest, RedrawCadence) {
    G_mapRegion.redraw = 0;
    Rebuilt();
    for (int frame = 1; frame <= 9; ++frame) {
        TickAdvanceManual(100);
        MapPageDraw();
        EXPECT_TRUE(Rebuilt()) << "frame " << frame;
        EXPECT_EQ(G_mapView.redrawState, 5);
    }
    struct Step {
        const char* what;
        uint32_t advance;
        int32_t request;
        bool full;
    };
    const Step steps[] = {
        {"tenth frame: the redraw tick is still that of the start", 100, 0, true},
        {"100 ticks on, no request", 100, 0, false},
        {"request 1", 100, 1, true},
        {"16384 ticks after it", 16384, 0, false},
        {"one tick more", 1, 0, true},
        {"request 2: panels only", 100, 2, false},
        {"nothing", 2000, 0, false},
    };
    for (const Step& s : steps) {
        TickAdvanceManual(s.advance);
        G_mapRegion.redraw = s.request;
        MapPageDraw();
        EXPECT_EQ(Rebuilt(), s.full) << s.what;
        EXPECT_EQ(G_mapRegion.redraw, 0) << s.what;
    }
}

TEST_F(MapLayersTest, NeverBuiltRegionDrawsNothing) {
    G_mapView.redrawState = 0;
    G_mapNearest.shown = 1;
    G_mapNearest.count = 3;
    const GRL2_RECT clip{0, 0, 640, 460};
    const uint32_t before = G_drawListMap.numcmds;
    MapDrawLayers(&clip);
    EXPECT_EQ(G_drawListMap.numcmds, before);
    EXPECT_EQ(G_mapNearestCopy.count, 0) << "no panels";
}

// The frame empties the panel lists, so a shown list is drawn on every call;
// a request or a forced refresh draws it too.
TEST_F(MapLayersTest, PanelsWhileShownOnEveryCallOrOnRequest) {
    G_mapNearest.shown = 1;
    G_mapNearest.count = 3;
    G_mapNearest.selected = -1;
    G_mapRegion.redraw = 0;
    for (int call = 1; call <= 15; ++call) {
        G_mapNearestCopy.count = 0;
        MapRefreshPanels(0);
        EXPECT_EQ(G_mapNearestCopy.count, 3) << call;
    }
    for (int32_t request : {1, 2}) {
        G_mapNearestCopy.count = 0;
        G_mapRegion.redraw = request;
        MapRefreshPanels(0);
        EXPECT_EQ(G_mapNearestCopy.count, 3) << request;
    }
    G_mapRegion.redraw = 0;
    G_mapNearestCopy.count = 0;
    MapRefreshPanels(1);
    EXPECT_EQ(G_mapNearestCopy.count, 3) << "forced";
    // The information page open: the list is not copied.
    G_mapPageFlags = 0x01;
    G_mapNearestCopy.count = 0;
    MapRefreshPanels(1);
    EXPECT_EQ(G_mapNearestCopy.count, 0);
}

TEST_F(MapLayersTest, ChartShownBuildsEveryLayerButTheBackground) {
    G_mapQueue.terrainValid = 1;
    G_mapQueue.refLat = Fixed(kLat);
    G_mapQueue.refLon = Fixed(kLon);
    G_terrainFileState = 0;
    std::memset(G_terrainGrid, 100, sizeof G_terrainGrid);
    for (int i = 0; i < 8; ++i) MapBuildTexture();
    AddAirport("KCHT", kLat, kLon, 1u | (1u << 8));
    G_mapPageFlags = kMapChartShown;
    Redraw();
    EXPECT_EQ(G_fontListMapTerrain.numcmds, 0u);
    EXPECT_EQ(G_mapDrawnAptCount, 1);
    G_mapPageFlags = 0;
    Redraw();
    EXPECT_GT(G_fontListMapTerrain.numcmds, 0u);
}

TEST_F(MapLayersTest, TapesShownOnTheFullMapPagesOnly) {
    G_modules[MOD_AIR].hwMode = INTERNAL;
    G_mapAir = 1;
    struct Case {
        int32_t page;
        int shown;
    };
    for (const Case& c : {Case{5, 0}, Case{6, 0}, Case{7, 1}, Case{8, 1}, Case{15, 1}, Case{16, 1}, Case{33, 1},
                          Case{37, 1}, Case{2, 0}}) {
        G_pageId = c.page;
        EXPECT_EQ(MapTapesShown(), c.shown) << c.page;
    }
    G_pageId = 8;
    G_mapAir = 0;
    EXPECT_EQ(MapTapesShown(), 0);
    G_mapAir = 1;
    G_modules[MOD_AIR].hwMode = OFFLINE;
    EXPECT_EQ(MapTapesShown(), 0);
    // The inset backgrounds: colour 62, 90 pixels each side, down to the region's bottom.
    G_modules[MOD_AIR].hwMode = INTERNAL;
    GRL2_ClearDrawList(&G_drawList);
    MapBuildInsets();
    // The two backgrounds are the list's first eight points; the tapes follow.
    float maxX = 0, maxY = 0;
    ASSERT_GE(G_drawList.numverts, 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        maxX = std::max(maxX, G_drawList.vertaddr[i].x / 0.003125f + 319.5f);
        maxY = std::max(maxY, G_drawList.vertaddr[i].y / -0.004166666666666667f + 240.5f);
    }
    EXPECT_GT(G_drawList.numcmds, 2u);
    EXPECT_NEAR(maxX, 640.0f, 0.01f);
    EXPECT_NEAR(maxY, 460.0f, 0.01f);
}

TEST_F(MapLayersTest, MapFileWarning) {
    struct Case {
        int32_t state;
        const char* text;
    };
    for (const Case& c : {Case{1, "Map File Too Old"}, Case{2, "Map File Too New"}, Case{3, "No Map File"},
                          Case{4, "No Map File"}}) {
        ResetMessageState();
        G_mapFileState = c.state;
        Redraw();
        EXPECT_STREQ(G_msgRing[0].text, c.text) << c.state;
        EXPECT_EQ(G_msgRing[0].boxColour, 2);
        EXPECT_EQ(G_msgRing[0].duration, 65536u);
    }
}
