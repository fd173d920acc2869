// The pan cursor (start, acknowledgement, time-out on the manual tick clock,
// its crosshair) and the own-ship airplane, rendered on Mesa and read back.
#include "attitude/ahrs_drivers.h"
#include "core/netlink.h"
#include "grl2/grl2_text.h"
#include "grl2/texture.h"
#include "map/mappan.h"
#include "tests/map/maplayers_fixture.h"
#include "menus/router.h"

namespace {

// Exercises the pan cursor and the own-ship airplane through their global state, draw lists and
// rendered pixels. MapPanStart places the cursor and stamps its time, MapPanAck and MapPanMoved
// compare its position with the last one acknowledged, and MapPanTimeout ends it by the tick
// clock. For the airplane, DrawAirplane fills G_fontListMap3 and the frame read back is compared
// with the same symbol drawn at a known angle. The fixture must put in a usable heading source
// first, since the airplane's angle depends on it.
class MapPanTest : public MapLayersTest {
protected:
    void SetUp() override {
        MapLayersTest::SetUp();
        savedAhrs_ = G_modules[MOD_AHRS];
        savedHdgColor_ = G_AhrsStatus.hdgColor;
        G_modules[MOD_AHRS].hwMode = INTERNAL;
        G_AhrsStatus.hdgColor = 31;
    }
    // The heading source goes back as it was: later map tests draw by it.
    void TearDown() override {
        G_modules[MOD_AHRS] = savedAhrs_;
        G_AhrsStatus.hdgColor = savedHdgColor_;
        MapLayersTest::TearDown();
    }
    // decltype of a subscript is a reference type; without stripping it this member could not hold
    // a separate copy of the record.
    std::remove_reference_t<decltype(G_modules[0])> savedAhrs_{};
    decltype(G_AhrsStatus.hdgColor) savedHdgColor_ = 0;
    // Renders whatever G_fontListMap3 holds onto black, so callers clear and fill the list first.
    // The read is checked with EXPECT because gtest's ASSERT macros need a function returning
    // void.
    static Frame RenderOwnShip() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderFontList(&G_fontListMap3);
        Frame f;
        EXPECT_EQ(GRL2_ReadFrame(f.rgba.data(), f.rgba.size()), 1);
        return f;
    }
    // The airplane as the map draws it, and the same symbol turned by a known angle.
    static Frame Airplane(int32_t northUp) {
        GRL2_ClearFontList(&G_fontListMap3);
        DrawAirplane(northUp, 320, 230);
        return RenderOwnShip();
    }
    // Bypasses DrawAirplane and its choice of angle. Position 320,230 must stay equal to the one
    // in Airplane, or the exact comparisons fail. The angle is negated and in radians: 102 degrees
    // becomes about -1.78.
    static Frame Reference(double degrees) {
        GRL2_ClearFontList(&G_fontListMap3);
        GRL2_ChangeTextureText(&G_fontListMap3, G_symbolTex.glName);
        GRL2_AddTextRotated(&G_symbols, &G_fontListMap3, 18, 320, 230, 0.4f,
                            static_cast<float>(-degrees * M_PI / 180.0));
        return RenderOwnShip();
    }
    // Counts unequal array entries, not pixels. The loop runs to the size of a, so b must be at
    // least as long.
    static int Differing(const Frame& a, const Frame& b) {
        int n = 0;
        for (size_t i = 0; i < a.rgba.size(); ++i) n += a.rgba[i] != b.rgba[i] ? 1 : 0;
        return n;
    }
};

TEST_F(MapPanTest, StartsAtTheOwnShipUnacknowledged) {
    G_mapOrient = 0;  // track-up: centre x, 0.817 of the bottom
    MapPanStart();
    EXPECT_EQ(G_mapPan.active, 1);
    EXPECT_EQ(G_mapPan.x, 320);
    EXPECT_EQ(G_mapPan.y, 376);  // 460 x 0.817 rounded
    EXPECT_EQ(G_mapPan.ackX, -1);
    EXPECT_EQ(G_mapPan.ackY, -1);
    EXPECT_EQ(G_mapPan.moveTick, kStart);
    // The acknowledged position is still -1,-1, so a fresh cursor counts as moved until MapPanAck.
    EXPECT_EQ(MapPanMoved(), 1);
    MapPanAck();
    EXPECT_EQ(MapPanMoved(), 0);
    G_mapPan.x += 2;
    EXPECT_EQ(MapPanMoved(), 1);
}

TEST_F(MapPanTest, TimesOutOneTickAfterTenSeconds) {
    struct Case {
        const char* what;
        int32_t path;
        uint32_t after;
        int32_t active, pathAfter, shown, redraw;
        uint32_t flags;
    };
    // The clock runs at 32768 ticks a second, so 10 s is 327680. On path 62 the time-out clears
    // bits 0x01, 0x02 and 0x10 of the page flags: 0x17 becomes 0x04.
    const Case cases[] = {
            {"at 10 s it stays", 62, 327680, 1, 62, 1, 0, 0x17},
            {"one tick later the list closes", 62, 327681, 0, 6, 0, 1, 0x04},
            {"other paths: only the cursor goes", 622, 327681, 0, 622, 1, 0, 0x17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restarts the clock, so the ticks of the case before don't add to its age.
        TickUseManualClock(kStart);
        G_mapOrient = 2;
        MapPanStart();
        G_menuPath = c.path;
        G_mapNearest.shown = 1;
        G_mapPageFlags = 0x17;
        G_mapRegion.redraw = 0;
        TickAdvanceManual(c.after);
        MapPanTimeout();
        EXPECT_EQ(G_mapPan.active, c.active);
        EXPECT_EQ(G_menuPath, c.pathAfter);
        EXPECT_EQ(G_mapNearest.shown, c.shown);
        EXPECT_EQ(G_mapPageFlags, c.flags);
        // A 0 in the table leaves the redraw request unchecked; it does not demand that it be
        // zero.
        if (c.redraw != 0) {
            EXPECT_EQ(G_mapRegion.redraw, c.redraw);
        }
    }
}

TEST_F(MapPanTest, ActivityRestartsTheTime) {
    MapPanStart();
    TickAdvanceManual(300000);
    G_mapPan.moveTick = GetNowTicks();  // a key step or a zoom turn
    // Now 627680 ticks after the start but exactly 327680 after moveTick, so the cursor must still
    // be active.
    TickAdvanceManual(327680);
    MapPanTimeout();
    EXPECT_EQ(G_mapPan.active, 1);
    TickAdvanceManual(1);
    MapPanTimeout();
    EXPECT_EQ(G_mapPan.active, 0);
}

TEST_F(MapPanTest, CrosshairAndCircle) {
    GRL2_ClearDrawList(&G_drawList3);
    DrawPan(200, 150);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderDrawList(&G_drawList3);
    Frame f;
    ASSERT_EQ(GRL2_ReadFrame(f.rgba.data(), f.rgba.size()), 1);
    const auto white = Near(Palette(31), 60);
    // The ticks are sampled 14 pixels from the centre and the circle at 12, on the left.
    EXPECT_GT(f.Count(200, 150 - 14, 1, white), 0) << "upper tick";
    EXPECT_GT(f.Count(200 + 14, 150, 1, white), 0) << "right tick";
    EXPECT_GT(f.Count(200 - 12, 150, 1, white), 0) << "circle";
    EXPECT_EQ(Lit(f, 200, 150, 2), 0) << "open centre";
    // Far outside the region: only the log line.
    GRL2_ClearDrawList(&G_drawList3);
    const uint32_t empty = G_drawList3.numcmds;
    DrawPan(200, 520);
    EXPECT_EQ(G_drawList3.numcmds, empty);
    EXPECT_NE(testsupport::LogText(root_).find("DrawPan: Out-of-View XY:200,520"), std::string::npos);
}

TEST_F(MapPanTest, AirplaneTurnsByHeadingWhenSlowAndByTrackWhenNot) {
    NAV_SOURCE* nav = NavSource(0);
    // The variation is in tenths of a degree: 90.04 less -12.0 gives about 102. The track of 2500
    // is likewise 250.0 degrees.
    G_FlightData.ahrsHeading = 90.04f;
    nav->magVar = -120;
    nav->trackTrue = 2500;
    nav->gndSpeed = 30;  // 3 kt
    const Frame slow = Airplane(1);
    // Two blank frames would also compare as equal, so the symbol must be seen to be lit first.
    EXPECT_GT(Lit(slow, 320, 230, 20), 20) << "the symbol is drawn";
    EXPECT_EQ(Differing(slow, Reference(102.0)), 0) << "true heading 102.0";
    // Shows that the two angles give distinguishable pictures; otherwise the zero differences
    // would prove nothing.
    EXPECT_GT(Differing(slow, Reference(250.0)), 50);
    nav->gndSpeed = 60;  // 6 kt
    EXPECT_EQ(Differing(Airplane(1), Reference(250.0)), 0) << "the GPS track";
    // Back to 3 kt, where heading was used before, so the invalid heading colour alone accounts
    // for the change to track.
    nav->gndSpeed = 30;
    G_AhrsStatus.hdgColor = 2;  // heading not valid
    EXPECT_EQ(Differing(Airplane(1), Reference(250.0)), 0);
    EXPECT_EQ(Differing(Airplane(0), Reference(0.0)), 0) << "track-up: the map turns instead";
    // More than 50 pixels off the region: only the log line.
    GRL2_ClearFontList(&G_fontListMap3);
    const uint32_t empty = G_fontListMap3.numcmds;
    DrawAirplane(1, 320, 520);
    EXPECT_EQ(G_fontListMap3.numcmds, empty);
    EXPECT_NE(testsupport::LogText(root_).find("DrawAirplane Bad XY:320,520"), std::string::npos);
}

}  // namespace
