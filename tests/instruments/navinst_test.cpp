// The compass arc, the CDI and its panels, the flight path marker, the turn
// coordinator, slip ball and G-meter: what the builders leave in the static
// lists, what a frame changes behind their handles, the texts written, and
// pixels rendered on Mesa.
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/instruments/navinst_fixture.h"

namespace navtest {
namespace {

class CompassTest : public NavInstTest {
protected:
    // NewFrame comes after the builder so that the scale's own texts are out of the trace and the
    // current font list is the per-frame one.
    void Build() {
        BuildCompassArc();
        NewFrame();
    }
};

// Rounding comes before the wrap: 359.96 rounds to 360, while 0.04 rounds to 0 and is then written
// as 360. A negative heading is brought into range first, so -1 reads 359.
TEST_F(CompassTest, ReadoutRoundsToWholeDegreesWithNorthAs360) {
    Build();
    const struct {
        float heading;
        const char* text;
    } cases[] = {{359.96f, "360"}, {0.04f, "360"}, {0.6f, "001"}, {180.0f, "180"}, {-1.0f, "359"}};
    for (const auto& c : cases) {
        G_FlightData.headingMag = c.heading;
        // Without a fresh trace the second case would find the "360" left by the first and pass
        // whatever was drawn.
        NewFrame();
        DrawCompassArc();
        EXPECT_NE(FindNavText(c.text), nullptr) << c.heading;
        EXPECT_FALSE(Shown(G_drawList, G_navHandles.hdgCross));
        EXPECT_TRUE(ColorIs(G_drawList, G_navHandles.roseColor, 31));
    }
}

TEST_F(CompassTest, InvalidHeadingShowsDashesRedRoseAndCross) {
    Build();
    G_Ahrs.validCount = 0;
    G_FlightData.headingMag = 45;
    DrawCompassArc();
    EXPECT_NE(FindNavText("---"), nullptr);
    EXPECT_TRUE(ColorIs(G_drawList, G_navHandles.roseColor, 2));
    EXPECT_TRUE(Shown(G_drawList, G_navHandles.hdgCross));
    // The rose keeps turning with the snapshot.
    EXPECT_NEAR(Angle(G_drawList, G_navHandles.roseRot), 45 * kPi / 180, 1e-4);
}

// The outline is thick up to and including 4 degrees from the bug and thin from 5. The difference
// is taken around the circle: heading 2 and bug 358 are 4 apart, not 356.
TEST_F(CompassTest, ReadoutOutlineMarksTheHeadingNearTheBug) {
    G_Nav.flags = 0x10;
    Build();
    const struct {
        float heading;
        int32_t bug;
        float pen;
    } cases[] = {{2, 358, 2}, {180, 0, 1}, {90, 94, 2}, {90, 95, 1}, {10, 10, 2}};
    for (const auto& c : cases) {
        G_FlightData.headingMag = c.heading;
        G_Nav.hdgBug = c.bug;
        NewFrame();
        DrawCompassArc();
        EXPECT_EQ(Pen(G_drawList, G_navHandles.readoutPen), c.pen) << c.heading << " " << c.bug;
    }
}

// At heading 90 the readout itself says "090", so the only source of "360" is the bug's text, and
// the x check places it 60 pixels right of the centre.
TEST_F(CompassTest, BugOfZeroReadsAs360AndStaysInTheRecord) {
    G_Nav.flags = 0x10;
    G_Nav.hdgBug = 0;
    Build();
    G_FlightData.headingMag = 90;
    DrawCompassArc();
    const NAV_TEXT* t = FindNavText("360");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x, 320 + 60);
    const int32_t bug = G_Nav.hdgBug;
    EXPECT_EQ(bug, 0);
    // Bug at north, heading 90: the bug stands 90 degrees left (counter-clockwise).
    EXPECT_NEAR(AngleNear(Angle(G_drawList, G_navHandles.bugRot), kPi / 2), 0, 1e-4);
}

// The box is switched behind its handle on every draw, so the change of knob function shows
// without building the compass again.
TEST_F(CompassTest, BugBoxFollowsTheHeadingKnob) {
    G_Nav.flags = 0x10;
    Build();
    DrawCompassArc();
    EXPECT_FALSE(Shown(G_drawList, G_navHandles.bugBoxJump));
    G_knobLeft.function = 4;
    DrawCompassArc();
    EXPECT_TRUE(Shown(G_drawList, G_navHandles.bugBoxJump));
}

// The pairs cross north on purpose: heading 350 and track 10 differ by 340 in plain numbers, which
// AngleNear folds to the same place as -20 degrees.
TEST_F(CompassTest, RoseAndTrackPointerAngles) {
    Build();
    const struct {
        float heading, track;
    } cases[] = {{30, 90}, {350, 10}, {0, 0}, {270, 180}};
    for (const auto& c : cases) {
        G_FlightData.headingMag = c.heading;
        G_FlightData.track = c.track;
        DrawCompassArc();
        EXPECT_NEAR(AngleNear(Angle(G_drawList, G_navHandles.roseRot), c.heading * kPi / 180), 0, 1e-4);
        // The track pointer stands (track - heading) clockwise from the top.
        EXPECT_NEAR(AngleNear(Angle(G_drawList, G_navHandles.trackRot), (c.heading - c.track) * kPi / 180), 0, 1e-4)
            << c.heading << " " << c.track;
    }
    // A CDI record with a position gives its own magnetic track.
    G_Nav.crsSel = 1;
    Src(1)->gpsFlags = 0x8;
    Src(1)->trackMag = 1200;
    G_FlightData.headingMag = 100;
    DrawCompassArc();
    EXPECT_NEAR(AngleNear(Angle(G_drawList, G_navHandles.trackRot), -20 * kPi / 180), 0, 1e-4);
}

// The clip lies 88 pixels inside both sides, 552 in the full region and 296 in the compact one. In
// the compact layout a vertical scale takes 29 more from the right, and with the engine region
// active the bottom rises from 340 to 140. The full layout ignores both.
TEST_F(CompassTest, CompactLayoutNarrowsTheClip) {
    const struct {
        int variant;
        bool vertical, engine;
        GRL2_RECT clip;
    } cases[] = {
        {kRegionCompact, false, false, {88, 0, 296, 340}},
        {kRegionCompact, true, false, {88, 0, 267, 340}},
        {kRegionCompact, true, true, {88, 0, 267, 140}},
        {kRegionFull, true, true, {88, 0, 552, 340}},
    };
    for (const auto& c : cases) {
        ClearAll();
        ResetNavInstState();
        // The layout is read from the region and the selected record, so these are set before
        // Build, and the lists are emptied so that the handles belong to this case.
        Region(0, 0, c.variant == kRegionCompact ? 384 : 640, 340, c.variant);
        G_engRegion.active = c.engine ? 1 : 0;
        G_Nav.crsSel = 0;
        Src(0)->activePart = 1;
        Src(0)->gpsFlags = c.vertical ? 0x804 : 0;
        Build();
        DrawCompassArc();
        EXPECT_TRUE(ClipIs(G_drawList, G_navHandles.compassClip, c.clip)) << c.variant << c.vertical << c.engine;
    }
}

// trackMag, gndSpeed and the result are in tenths; the output argument tells whether the heading
// came from the AHRS (1) or from a track (0). G_mapTrackTick moves only while the speed is above
// 5.0 kt, and the hold is measured from it.
TEST_F(CompassTest, MapHeadingHoldsTheTrackFor15Seconds) {
    G_Nav.mapSrc = 0;
    NAV_SOURCE* s = Src(0);
    s->gpsFlags = 0x8;
    s->trackMag = 900;
    s->gndSpeed = 51;
    G_FlightData.headingMag = 45.0f;
    int32_t ahrs = -1;
    EXPECT_EQ(GetMapHeading(&ahrs), 900);
    EXPECT_EQ(ahrs, 0);
    const uint32_t moving = GetNowTicks();
    EXPECT_EQ(G_mapTrackTick, moving);
    s->gndSpeed = 50;  // exactly 5.0 kt is not moving
    // 15 seconds at 32768 ticks per second. At exactly this age the track is still held; the
    // single tick added further down ends the hold and the heading of 45.0 takes over as 450.
    TickAdvanceManual(491520);
    EXPECT_EQ(GetMapHeading(&ahrs), 900);
    EXPECT_EQ(ahrs, 0);
    EXPECT_EQ(G_mapTrackTick, moving);
    TickAdvanceManual(1);
    EXPECT_EQ(GetMapHeading(&ahrs), 450);
    EXPECT_EQ(ahrs, 1);
    // A red heading keeps the old track.
    G_AhrsStatus.hdgColor = 2;
    // The output argument is optional, so a null pointer must be accepted here.
    EXPECT_EQ(GetMapHeading(nullptr), 900);
    // Without a position and without the AHRS: the stored track.
    s->gpsFlags = 0;
    G_modules[MOD_AHRS].hwMode = OFFLINE;
    EXPECT_EQ(GetMapHeading(&ahrs), 900);
    EXPECT_EQ(ahrs, 0);
    // The AHRS result is not reduced: 359.96 degrees gives 3600.
    G_modules[MOD_AHRS].hwMode = INTERNAL;
    G_AhrsStatus.hdgColor = 31;
    // 3599.6 tenths round to 3600, so a caller has to accept the full circle as well as 0.
    G_FlightData.headingMag = 359.96f;
    EXPECT_EQ(GetMapHeading(&ahrs), 3600);
}

// A page without a radius must leave the list untouched, hence the comparison of command counts.
// On page 7 the box is placed from the own-ship point: y 376 gives a top of 101, and the pixel
// read at 119 is near the middle of the cross.
TEST_F(CompassTest, MapHeadingBoxOnlyOnPagesWithARadius) {
    G_Nav.mapSrc = 0;
    G_pageId = 9;
    const uint32_t empty = G_drawListMap3.numcmds;
    DrawMapHeadingBox(0, 0, 640, 460);
    EXPECT_EQ(G_drawListMap3.numcmds, empty);
    G_pageId = 7;
    G_mapOrient = 0;
    G_mapOwnShipXY[0][0] = 320;
    G_mapOwnShipXY[0][1] = 376;
    G_modules[MOD_AHRS].hwMode = OFFLINE;  // the track of a GPS without data: red
    DrawMapHeadingBox(0, 0, 640, 460);
    EXPECT_GT(G_drawListMap3.numcmds, empty);
    // The reset navigation state has a track of 0, which is written as 360 here too.
    EXPECT_NE(FindNavText("360"), nullptr);
    const auto f = Render({&G_drawListMap2, &G_drawListMap3});
    // The red cross over the box (376 - 275 + 6 .. + 31).
    EXPECT_TRUE(grl2test::Near(f.At(320, 376 - 275 + 18), Palette(2), 40));
}

// ---- CDI ----

class CdiTest : public NavInstTest {};

// The bar moves 0.75 pixel per unit: 100 gives 75 and x = 395, while 150 would give 112.5 and is
// held at 90, so x = 410. The pointer is drawn at angle 0, which keeps the bar vertical and lets
// one row of pixels show its position.
TEST_F(CdiTest, DeviationBarStopsAt90Pixels) {
    const struct {
        float deviation;
        int x;
    } cases[] = {{0, 320}, {100, 395}, {150, 410}, {-150, 230}};
    for (const auto& c : cases) {
        NewFrame();
        // The pointer is recorded straight into the per-frame list, so this test needs no builder,
        // but each case needs NewFrame or the earlier bars would remain in the picture.
        DrawCoursePointer(1, 0, c.deviation, 17, 0, 0);
        const auto f = Render({&G_drawList3});
        // The bar's right or left edge line (+-2) in magenta; beyond it black.
        EXPECT_TRUE(grl2test::Near(f.At(c.x + 2, 170 + 20), Palette(17), 40)) << c.deviation;
        EXPECT_TRUE(grl2test::Near(f.At(c.x + 8, 170 + 20), grl2test::kBlack, 20)) << c.deviation;
    }
}

// Half a pixel per unit: 50 moves the needle 25, and 200 would move it 100 but stops at 60. The
// needle not in use must be hidden, since both exist in the static list at once.
TEST_F(CdiTest, VerticalNeedleStopsAt60Pixels) {
    BuildCdi();
    const NAV_INST_HANDLES& h = G_navHandles;
    const struct {
        int valid, gps;
        float dev, dy;
    } cases[] = {{1, 1, 200, 60}, {1, 0, -200, -60}, {1, 1, 50, 25}};
    for (const auto& c : cases) {
        DrawCdiNeedle(c.valid, c.gps, c.dev, 0, 17);
        EXPECT_TRUE(Shown(G_drawList, h.vdevJump));
        EXPECT_EQ(Shown(G_drawList, h.gpsNeedleJump), c.gps == 1);
        EXPECT_EQ(Shown(G_drawList, h.navNeedleJump), c.gps == 0);
        EXPECT_FLOAT_EQ(TransY(G_drawList, c.gps ? h.gpsNeedle : h.navNeedle), c.dy);
    }
    // Validity has three states: 1 shows scale and needle, 0 keeps the scale in the warning colour
    // without a needle, and -1 hides the scale altogether.
    DrawCdiNeedle(0, 1, 10, 2, 17);
    EXPECT_FALSE(Shown(G_drawList, h.gpsNeedleJump));
    EXPECT_FALSE(Shown(G_drawList, h.navNeedleJump));
    EXPECT_TRUE(ColorIs(G_drawList, h.vdevColor, 2));
    DrawCdiNeedle(-1, 0, 0, 0, 0);
    EXPECT_FALSE(Shown(G_drawList, h.vdevJump));
}

// With the glideslope invalid the scale must stay visible in red and both needles go; hiding the
// scale would leave no sign of the failure. The flag 0x40 added for the second frame makes the
// glideslope valid.
TEST_F(CdiTest, LocalizerWithoutGlideslopeShowsBlackGAndRedScale) {
    BuildCdi();
    G_Nav.crsSel = 0;
    NAV_SOURCE* s = Src(0);
    s->kind = 2;
    s->activePart = 2;
    s->navFlags = 0x1 | 0x4;  // valid, localizer, glideslope invalid
    s->obs = 90;
    NewFrame();
    DrawNavCrsPanel();
    const NAV_TEXT* g = FindNavText("G");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->color, 0);
    EXPECT_EQ(g->x, 640 - 105);
    EXPECT_TRUE(Shown(G_drawList, G_navHandles.vdevJump));
    EXPECT_TRUE(ColorIs(G_drawList, G_navHandles.vdevColor, 2));
    EXPECT_FALSE(Shown(G_drawList, G_navHandles.gpsNeedleJump));
    EXPECT_FALSE(Shown(G_drawList, G_navHandles.navNeedleJump));
    EXPECT_NE(FindNavText("LOC"), nullptr);
    EXPECT_NE(FindNavText("090"), nullptr);
    s->navFlags = 0x1 | 0x4 | 0x40;
    NewFrame();
    DrawNavCrsPanel();
    EXPECT_EQ(FindNavText("G")->color, 5);
    // The glideslope is the diamond, in green.
    EXPECT_TRUE(Shown(G_drawList, G_navHandles.gpsNeedleJump));
    EXPECT_FALSE(Shown(G_drawList, G_navHandles.navNeedleJump));
    EXPECT_TRUE(ColorIs(G_drawList, G_navHandles.gpsNeedleColor, 5));
}

// From one hour up the text is hours and minutes, below it minutes and seconds: 3725 s is 1 h 2
// min 5 s and reads 01:02, while 125 s reads 02:05. Negative times give dashes and very long ones
// stop at 99:59. The trailing space is part of the text.
TEST_F(CdiTest, EteAndDistanceTexts) {
    const struct {
        int32_t ete;
        bool valid;
        const char* text;
    } cases[] = {{3725, true, "01:02 "}, {125, true, "02:05 "}, {-1, true, "---"}, {125, false, "---"},
                 {INT32_MAX, true, "99:59 "}, {INT32_MIN, true, "---"}};
    for (const auto& c : cases) {
        char t[32];
        FormatEte(c.ete, c.valid, t, sizeof t);
        EXPECT_STREQ(t, c.text) << c.ete;
    }
    char d[32];
    // The distance is in tenths. 12346 is 1234.6 and is rounded to a whole 1235, since four digits
    // leave no room for a decimal; 999.0 still keeps one.
    FormatPanelDistance(12346, d, sizeof d);
    EXPECT_STREQ(d, "1235 ");
    FormatPanelDistance(9990, d, sizeof d);
    EXPECT_STREQ(d, "999.0 ");
    FormatPanelDistance(65535, d, sizeof d);
    EXPECT_STREQ(d, "6554 ");
}

// The values are in the record's own units: tenths for angles, distance and speed, and hundredths
// for the CDI scale, so 880 reads 088, 1200 reads 120 and 200 reads 2.00 NM.
TEST_F(CdiTest, GpsPanelsShowTheLeg) {
    BuildCdi();
    G_Nav.crsSel = G_Nav.brgSel = 0;
    NAV_SOURCE* s = Src(0);
    s->present = 1;
    s->kind = 1;
    s->activePart = 1;
    s->nameIdx = 1;
    s->gpsFlags = 0x1 | 0x2 | 0x8 | 0x40 | 0x1000;
    // The identifier fills all eight bytes, so the panel has to stop by length; reading on to a
    // terminator would run into the next field.
    std::memcpy(s->wptId, "KSEAXYZW", 8);  // no NUL
    s->dtk = 900;
    s->trackMag = 880;
    s->brgToWpt = 905;
    s->distToWpt = 12346;
    s->eteSec = 3725;
    s->gndSpeed = 1200;
    s->xtk = -100;
    s->cdiScale = 200;
    NewFrame();
    DrawGpsCrsPanel();
    DrawGpsBrgPanel();
    EXPECT_NE(FindNavText("KSEAXYZW"), nullptr);
    EXPECT_NE(FindNavText("088"), nullptr);
    EXPECT_NE(FindNavText("090"), nullptr);
    EXPECT_NE(FindNavText("1235 "), nullptr);
    EXPECT_NE(FindNavText("NM"), nullptr);
    EXPECT_NE(FindNavText("01:02 "), nullptr);
    EXPECT_NE(FindNavText("2.00 NM"), nullptr);
    EXPECT_NE(FindNavText("120 "), nullptr);
    EXPECT_NE(FindNavText("KTS"), nullptr);
    // The count of written texts is printed on failure, because the trace holds a limited number
    // and a text past that limit cannot be found.
    EXPECT_NE(FindNavText("CRS/GPS1"), nullptr) << G_navTexts.count;
}

// The question mark is lit in even half-periods and dark in odd ones. The last step lands in an
// even one again, so its absence there comes from the good GPS flags and not from the blinking.
TEST_F(CdiTest, SourceBoxWithoutGpsWarnsAndBlinks) {
    G_Nav.mapSrc = 0;
    Src(0)->present = 1;
    Src(0)->nameIdx = 1;
    G_mapFileState = 0;
    G_mapRegion.x0 = 0, G_mapRegion.y1 = 460, G_mapRegion.cx = 320, G_mapRegion.cy = 230;
    // Rounds down to a whole half-period of 0x8000 ticks and goes two further: 1000000 / 32768 is
    // 30, so the start is 32 * 32768 = 1048576. Starting on the boundary makes each later step
    // change the phase exactly once.
    const uint32_t start = (GetNowTicks() / 0x8000u + 2) * 0x8000u;  // an even half-period
    TickSetManual(start);
    NewFrame();
    DrawSourceBox();
    EXPECT_NE(FindNavText(" SRC: GPS1 "), nullptr);
    EXPECT_NE(FindNavText("?"), nullptr);
    bool posted = false;
    for (const MSG_ENTRY& m : G_msgRing) posted = posted || std::strcmp(m.text, "NO GPS") == 0;
    EXPECT_TRUE(posted);
    TickAdvanceManual(0x8000);
    NewFrame();
    DrawSourceBox();
    EXPECT_EQ(FindNavText("?"), nullptr);
    Src(0)->gpsFlags = 0x1001;
    TickAdvanceManual(0x8000);
    NewFrame();
    DrawSourceBox();
    EXPECT_EQ(FindNavText("?"), nullptr);
}

// ---- flight path marker ----

class FpmTest : public NavInstTest {
protected:
    // The base SetUp resets the flight data, so it has to run before these values are stored. They
    // give a valid GPS and speeds above the slow limit, so that only the field a test changes
    // affects the marker.
    void SetUp() override {
        NavInstTest::SetUp();
        G_FlightData.gpsValid = 1;
        G_FlightData.gpsFlags = 0x1001;
        G_FlightData.groundSpeed = 100;
        G_FlightData.ias = 100;
        AHRS_CFG cfg = GetAhrsCfg();
        cfg.TARGET_TYPE = 1;
        PutAhrsCfg(cfg);
    }
};

// The plain difference 1 - 359 is -358 and must be folded to 2. The steady result over 50 calls
// also shows that the heading filter does not creep away from a constant input.
TEST_F(FpmTest, DriftThroughNorthWithoutAJump) {
    G_FlightData.heading = 359;
    G_FlightData.trueTrack = 1;
    for (int i = 0; i < 50; ++i) {
        CalcFlightPathMarker();
        EXPECT_NEAR(G_fpm.drift, 2.0f, 0.05f) << i;
        EXPECT_TRUE(G_fpm.headingFilt > 358.8f || G_fpm.headingFilt < 0.2f) << G_fpm.headingFilt;
    }
    // A heading that wavers about north stays about north (a plain filter of
    // 0..360 would swing through south).
    for (int i = 0; i < 40; ++i) {
        // The plain mean of these two readings is 180. The filter starts near 359 from the loop
        // above, about one degree from north, which is why the limit is 1.2 and not tighter.
        G_FlightData.heading = i % 2 == 0 ? 359.8f : 0.2f;
        CalcFlightPathMarker();
        EXPECT_LT(std::fabs(std::remainder(G_fpm.headingFilt, 360.0f)), 1.2f) << G_fpm.headingFilt;
    }
}

// Offsets are 12 pixels per degree sideways and 18 upwards, with up negative: 30 degrees of drift
// gives 360. Both angles stop at 30 degrees, but only the flight path angle turns the marker red
// there. Climb rates up to 50 count as level, and a ground speed of 0 gives an angle of 0 instead
// of a division.
TEST_F(FpmTest, AnglesAndClamps) {
    const struct {
        float heading, track, gs, vs, ias;
        float drift, fpa;
        int color;
        float ox, oy;
    } cases[] = {
        {0, 35, 100, 0, 100, 30, 0, 5, 360, 0},
        {0, 0, 60, 50, 100, 0, 0, 5, 0, 0},
        {0, 0, 60, 51, 100, 0, 0.4809f, 5, 0, -18 * 0.4809f},
        {0, 0, 50, 2000, 100, 0, 21.55f, 5, 0, -18 * 21.55f},
        {0, 0, 50, 3500, 100, 0, 30, 2, 0, -540},
        {0, 0, 50, -3500, 100, 0, -30, 2, 0, 540},
        {0, 10, 24.9f, 3500, 24.9f, 10, 30, 5, 0, 0},  // slow: centred and green
        {0, 0, 0, 500, 100, 0, 0, 5, 0, 0},
    };
    for (const auto& c : cases) {
        // From a cleared state the first call takes the heading unfiltered, so one call gives the
        // full drift; without this each case would start from the previous heading.
        G_fpm = {};
        G_FlightData.heading = c.heading;
        G_FlightData.trueTrack = c.track;
        G_FlightData.groundSpeed = c.gs;
        G_FlightData.vs = c.vs;
        G_FlightData.ias = c.ias;
        CalcFlightPathMarker();
        EXPECT_NEAR(G_fpm.drift, c.drift, 0.01f) << c.track;
        EXPECT_NEAR(G_fpm.fpa, c.fpa, 0.01f) << c.vs;
        EXPECT_EQ(G_fpm.color, c.color) << c.vs;
        EXPECT_NEAR(G_fpm.offsetX, c.ox, 0.1f);
        EXPECT_NEAR(G_fpm.offsetY, c.oy, 0.2f);
    }
}

// The offset is turned by the roll, added to the centre and then limited. 10 degrees of drift is
// 120 pixels, so x = 440; at 90 degrees of roll the same 120 point upwards and y = 170 - 120 = 50.
// Hitting a limit turns the marker red even where the computation left it green, as at a track of
// 35.
TEST_F(FpmTest, PlacementClampsAndTurnsRed) {
    const struct {
        float track, vs, roll;
        float x, y;
        int color;
    } cases[] = {
        {0, 0, 0, 320, 170, 5},
        {10, 0, 0, 440, 170, 5},
        {35, 0, 0, 540, 170, 2},    // 360 px right stops 100 px inside the side
        {0, 3500, 0, 320, 20, 2},   // 540 px up stops 20 px inside the top
        {10, 0, 90, 320, 50, 5},    // rolled 90 degrees: the offset turns with the horizon
    };
    for (const auto& c : cases) {
        G_fpm = {};
        G_FlightData.heading = 0;
        G_FlightData.trueTrack = c.track;
        G_FlightData.vs = c.vs;
        G_FlightData.groundSpeed = 50;
        G_FlightData.roll = c.roll;
        CalcFlightPathMarker();
        NewFrame();
        PlaceFpm();
        // The handle is an index into the per-frame list and is new each frame; 0 means that no
        // marker was drawn, so it must be ruled out before it is used.
        ASSERT_GT(G_navHandles.fpmTranslate, 0);
        EXPECT_NEAR(TransX(G_drawList3, G_navHandles.fpmTranslate), c.x, 1.01f) << c.track << " " << c.roll;
        EXPECT_NEAR(TransY(G_drawList3, G_navHandles.fpmTranslate), c.y, 1.01f) << c.track << " " << c.roll;
        EXPECT_TRUE(ColorIs(G_drawList3, G_navHandles.fpmColor, c.color)) << c.track;
    }
}

// The offsets are computed while the GPS is still good, so the centring is the work of PlaceFpm,
// which checks the flags itself at drawing time.
TEST_F(FpmTest, NoGpsCentresTheMarkerAndTargetTypeZeroHidesIt) {
    G_FlightData.trueTrack = 20;
    G_FlightData.vs = 1000;
    CalcFlightPathMarker();
    G_FlightData.gpsFlags = 0x1;  // no integrity
    NewFrame();
    PlaceFpm();
    EXPECT_NEAR(TransX(G_drawList3, G_navHandles.fpmTranslate), 320, 0.01f);
    EXPECT_NEAR(TransY(G_drawList3, G_navHandles.fpmTranslate), 170, 0.01f);
    EXPECT_TRUE(ColorIs(G_drawList3, G_navHandles.fpmColor, 5));
    AHRS_CFG cfg = GetAhrsCfg();
    cfg.TARGET_TYPE = 0;
    PutAhrsCfg(cfg);
    NewFrame();
    const uint32_t empty = G_drawList3.numcmds;
    PlaceFpm();
    EXPECT_EQ(G_navHandles.fpmTranslate, 0);
    EXPECT_EQ(G_drawList3.numcmds, empty);
    // 1000 ft/min at 100 kt is about 5.6 degrees, so the limit of 5 tells the computed angle from
    // a cleared one.
    EXPECT_GT(G_fpm.fpa, 5.0f);  // still computed for the substitute attitude
}

// The marker is placed several times per computation here, while the attitude term is added on
// each frame. PlaceFpm must use up that term: if it stayed in offsetY, the second frame would
// stand at 170 + 120 instead of 170 + 60.
TEST_F(FpmTest, PitchTermIsNotAddedTwiceWhenFramesOutpaceTheComputation) {
    G_FlightData.vs = 0;
    CalcFlightPathMarker();
    for (int i = 0; i < 3; ++i) {
        G_fpm.offsetY += 12 * 5.0f;  // the attitude window's term of a 5-degree pitch
        NewFrame();
        PlaceFpm();
        EXPECT_NEAR(TransY(G_drawList3, G_navHandles.fpmTranslate), 170 + 60, 0.01f) << i;
    }
}

// ---- turn coordinator, slip ball, G-meter ----

class GaugeTest : public NavInstTest {
protected:
    // Load factor and peaks are in hundredths of a g, so 100 is 1 g, the state right after a peak
    // reset.
    void SetUp() override {
        NavInstTest::SetUp();
        AHRS_CFG cfg = GetAhrsCfg();
        cfg.G_METER_ON = 1;
        cfg.GMETER_MAX = 100;
        cfg.GMETER_MIN = 100;
        PutAhrsCfg(cfg);
        G_Ahrs.loadFactor = 100;
    }
};

// A yaw rate of 3 degrees per second tilts the airplane 20 degrees, clockwise for a positive rate,
// and the tilt stops at 30. The ball moves 0.2 pixel per unit against the sign of slip and stops
// at 40. INT32_MIN is included because its negation does not fit in 32 bits.
TEST_F(GaugeTest, TurnCoordinatorAirplaneAndBall) {
    BuildTurnCoordinator(141.5f, 255, 85);
    const struct {
        float yawRate;  // tenths of a degree per second
        int32_t slip;
        float angleDeg, ball;
    } cases[] = {{30, 200, -20, -40}, {-30, -100, 20, 20}, {100, 0, -30, 0}, {-100, -1000, 30, 40}, {0, INT32_MIN, 0, 40}};
    for (const auto& c : cases) {
        G_FlightData.ahrsYawRate = c.yawRate;
        G_Ahrs.slip = c.slip;
        DrawTurnCoordinator();
        EXPECT_NEAR(Angle(G_drawList, G_navHandles.tcPlane), c.angleDeg * kPi / 180, 1e-4) << c.yawRate;
        EXPECT_FLOAT_EQ(TransX(G_drawList, G_navHandles.ball), c.ball);
    }
    EXPECT_FALSE(Shown(G_drawList, G_navHandles.tcCross));
    G_Ahrs.validCount = 0;
    DrawTurnCoordinator();
    EXPECT_TRUE(Shown(G_drawList, G_navHandles.tcCross));
}

// The ball's tube: end circles 0.9 r apart with a cap radius of 0.1 r, so it
// reaches 0.55 r either side of the centre, beyond the ball's 40-px travel.
TEST_F(GaugeTest, TurnCoordinatorTubeWidth) {
    // With r = 85 the tube ends 46.75 pixels from the centre, so the samples at 0.5 r (42.5) lie
    // inside it and those at 0.6 r (51) outside.
    BuildTurnCoordinator(141.5f, 255, 85);
    GRL2_PushDrawList(&G_drawList);
    const grl2test::Frame f = Render({&G_drawList});
    const int y = 255 + 34;  // cy + 0.4 r
    for (float d : {-0.5f, -0.4f, 0.4f, 0.5f})
        EXPECT_TRUE(grl2test::Near(f.At(static_cast<int>(141.5f + d * 85), y), Palette(19))) << d;
    for (float d : {-0.6f, 0.6f})
        EXPECT_FALSE(grl2test::Near(f.At(static_cast<int>(141.5f + d * 85), y), Palette(19))) << d;
}

// Response 0 moves the ball half as far as response 1 for the same slip of 200, and the travel
// stops at 60. The ball handle is the one the turn coordinator also uses, so it refers to
// whichever of the two was built last.
TEST_F(GaugeTest, SlipBallByResponse) {
    BuildSlipIndicator();
    const struct {
        int32_t slip;
        uint8_t response;
        float ball;
    } cases[] = {{200, 1, -60}, {200, 0, -30}, {100, 2, -30}, {-1000, 2, 60}, {INT32_MAX, 1, -60}};
    for (const auto& c : cases) {
        G_Ahrs.slip = c.slip;
        G_NVRam.slipSens = c.response;
        DrawSlipBall();
        EXPECT_FLOAT_EQ(TransX(G_drawList, G_navHandles.ball), c.ball) << c.slip;
    }
    G_Ahrs.validCount = 0;
    DrawSlipBall();
    EXPECT_TRUE(Shown(G_drawList, G_navHandles.slipCross));
}

// The bar is a clip between the 1 g line at y 170 and the present value. At 1 g it is empty; 2 g
// is one P up, 43.3 pixels, so its top is 126 after truncation. 5 g would need 173 pixels and
// stops at the half height of 130.
TEST_F(GaugeTest, GMeterBarMarksAndTexts) {
    BuildGMeter();
    const NAV_INST_HANDLES& h = G_navHandles;
    // Tape screen: a = 40, b = 300, f = 170, P = 260 / 6, half 130.
    const float P = 260.0f / 6.0f;
    const struct {
        int32_t lf;
        GRL2_RECT clip;
        float line;
        const char* text;
    } cases[] = {
        {100, {0, 170, 20, 170}, 0, "1.0"},
        {500, {0, 40, 20, 170}, -130, "5.0"},
        {200, {0, static_cast<int16_t>(170 - P), 20, 170}, -P, "2.0"},
        {-100, {0, 170, 20, static_cast<int16_t>(170 + 2 * P)}, 2 * P, "-1.0"},
    };
    for (const auto& c : cases) {
        G_Ahrs.loadFactor = c.lf;
        NewFrame();
        DrawGMeter();
        EXPECT_TRUE(ClipIs(G_drawList, h.gClip, c.clip)) << c.lf;
        EXPECT_NEAR(TransY(G_drawList, h.gLine), c.line, 0.01f) << c.lf;
        EXPECT_NE(FindNavText(c.text), nullptr) << c.lf;
        EXPECT_NE(FindNavText("G"), nullptr);
    }
    // Peaks after a reset at 1 g lie on the centre; 2.5 g and -0.5 g move them.
    EXPECT_NEAR(TransY(G_drawList, h.gMax), 0, 0.01f);
    AHRS_CFG cfg = GetAhrsCfg();
    cfg.GMETER_MAX = 250;
    cfg.GMETER_MIN = -50;
    PutAhrsCfg(cfg);
    G_menuPath = 423;
    NewFrame();
    DrawGMeter();
    EXPECT_NEAR(TransY(G_drawList, h.gMax), -1.5f * P, 0.01f);
    EXPECT_NEAR(TransY(G_drawList, h.gMin), 1.5f * P, 0.01f);
    EXPECT_NE(FindNavText("H2.5"), nullptr);
    EXPECT_NE(FindNavText("L-0.5"), nullptr);
    // Invalid: dashes, no bar, the red cross.
    G_menuPath = 0;
    // The load factor is set to 3 g at the same time, so the empty clip proves that the bar is
    // suppressed by validity and not by a value of 1 g.
    G_Ahrs.validCount = 0;
    G_Ahrs.loadFactor = 300;
    NewFrame();
    DrawGMeter();
    EXPECT_NE(FindNavText("---"), nullptr);
    EXPECT_TRUE(ClipIs(G_drawList, h.gClip, GRL2_RECT{0, 170, 20, 170}));
    EXPECT_TRUE(Shown(G_drawList, h.gCross));
    // Extreme peaks print within the field.
    cfg.GMETER_MAX = INT32_MAX;
    PutAhrsCfg(cfg);
    G_menuPath = 423;
    NewFrame();
    DrawGMeter();
    EXPECT_NE(FindNavText("H99.9"), nullptr);
}

// The scale labels stand at the left screen edge, whole: no lit pixel in the
// first column, each label lit just right of it.
TEST_F(GaugeTest, GMeterLabelsAreNotCutByTheScreenEdge) {
    // A global that TearDown does not restore, so it is put back at the end of the test.
    const int32_t saved = G_AhrsModel;
    for (int32_t model : {0, 5}) {
        G_AhrsModel = model;
        ClearAll();
        BuildGMeter();
        GRL2_PushFontList(&G_fontList);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderFontList(&G_fontList);
        grl2test::Frame f;
        ASSERT_TRUE(f.Read());
        // Model 5 spreads 10 g over the 260 pixels, 26 per g, and the other model 6 g, 43.3 per g.
        // The label positions follow from this, so the rows to sample are recomputed for each
        // model.
        const float a = 40, b = 300, mid = 170, P = (b - a) / (model == 5 ? 10.0f : 6.0f);
        const std::vector<float> ks = model == 5 ? std::vector<float>{-5, -3, -1, 1, 3, 5}
                                                 : std::vector<float>{-3, -2, -1, 1, 2, 3};
        for (float k : ks) {
            // Labels sit on the centre side of their marks: those above it are moved down 7 and
            // those below it up 8. For k = -3 in the 6 g scale the row is 170 - 130 + 7 = 47.
            const int y = static_cast<int>(mid + k * P + (k < 0 ? 7.0f : -8.0f));
            int edge = 0, lit = 0;
            for (int dy = -7; dy <= 7; ++dy) {
                if (f.At(0, y + dy)[0] > 100) ++edge;
                for (int x = 1; x <= 12; ++x)
                    if (f.At(x, y + dy)[0] > 100) ++lit;
            }
            EXPECT_EQ(edge, 0) << "model " << model << " k " << k;
            EXPECT_GT(lit, 8) << "model " << model << " k " << k;
        }
    }
    G_AhrsModel = saved;
}

// NaN fails every ordered comparison, so a limit written as two comparisons lets it through. The
// selections run below and above the four records, and the 0xFF fill sets each flag and leaves the
// identifiers without a terminator. G_fpm is not cleared between rounds, so bad values also pass
// through the filter.
TEST_F(GaugeTest, ExtremeRecordsDrawBoundedPictures) {
    BuildCompassArc();
    BuildCdi();
    BuildSlipIndicator();
    BuildGMeter();
    G_FlightData.heading = G_FlightData.headingMag = std::numeric_limits<float>::quiet_NaN();
    G_FlightData.track = std::numeric_limits<float>::infinity();
    G_FlightData.trueTrack = -std::numeric_limits<float>::infinity();
    G_FlightData.groundSpeed = std::numeric_limits<float>::quiet_NaN();
    G_FlightData.vs = std::numeric_limits<float>::infinity();
    G_FlightData.roll = 1e30f;
    G_Nav.flags = 0x10;
    G_Nav.hdgBug = INT32_MIN;
    for (int sel : {-5, 0, 3, 4, 1000}) {
        G_Nav.crsSel = G_Nav.brgSel = G_Nav.mapSrc = sel;
        for (int n = 0; n < 4; ++n) std::memset(G_Nav.src[n], 0xFF, kNavSourceSize);
        NewFrame();
        DrawCompassArc();
        DrawGpsCrsPanel();
        DrawNavCrsPanel();
        DrawGpsBrgPanel();
        DrawNavBrgPanel();
        DrawSourceBox();
        CalcFlightPathMarker();
        PlaceFpm();
        DrawSlipBall();
        DrawGMeter();
        // The count can run past the stored entries, so both limits are needed to stay inside the
        // trace.
        for (int i = 0; i < G_navTexts.count && i < kNavTextTrace; ++i)
            EXPECT_LE(std::strlen(G_navTexts.item[i].text), 12u) << G_navTexts.item[i].text;
    }
}

}  // namespace
}  // namespace navtest
