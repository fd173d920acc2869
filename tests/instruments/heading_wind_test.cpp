// The heading dial of the round-gauge screen (DG or HSI) and the wind: what
// the builders keep and a frame changes behind the handles, the wind found
// from air and ground vectors on the manual tick clock, and frames rendered on
// Mesa and read back.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "grl2/grl2_prims.h"
#include "instruments/navinst.h"
#include "devices/navsource.h"
#include "svn/flightdata_merge.h"
#include "tests/instruments/efis_fixture.h"

namespace efistest {
namespace {

constexpr double kPi = 3.14159265358979323846;

class HeadingDialTest : public EfisTest {
protected:
    void SetUp() override {
        EfisTest::SetUp();
        G_FlightData.headingMag = 90;
        G_FlightData.track = 90;
    }
    // GPS1 in record 0 on a course to a waypoint: valid, waypoint, track, usable, integrity.
    static NAV_SOURCE* Gps(uint32_t extra = 0) {
        NAV_SOURCE* s = NavSource(0);
        s->present = 1;
        s->kind = 1;
        s->activePart = 1;
        s->nameIdx = 1;
        s->gpsFlags = 0x3043u | extra;
        s->dtk = 900;
        s->brgToWpt = 900;
        s->cdiScale = 100;
        s->vdevScale = 100;
        return s;
    }
    static float R() { return 0.8f * G_dgDial.r; }
    static float X(int h) { return TransX(G_drawList, h) + 320; }
    static float Y(int h) { return TransY(G_drawList, h) + 240; }
    static std::string Slot(int i) { return GRL2_GetDialLabels(i, nullptr); }
    static void NewFrame() {
        ClearNavTexts();
        Frame();
    }
    // The last traced text equal to t (the wind box comes after the panels' texts).
    static const NAV_TEXT* Last(const char* t) {
        const NAV_TEXT* found = nullptr;
        for (int32_t i = 0; i < G_navTexts.count && i < kNavTextTrace; ++i)
            if (std::strcmp(G_navTexts.item[i].text, t) == 0) found = &G_navTexts.item[i];
        return found;
    }
};

// Which form is built goes by the selections at build time; the DG needs an AHRS.
TEST_F(HeadingDialTest, DgOrHsiByTheSelectionsAtBuild) {
    struct Case {
        int32_t crs, brg;
        bool ahrs;
        int32_t dial;
    } cases[] = {{4, 4, true, 1}, {0, 4, true, 2}, {4, 1, true, 2}, {2, 2, true, 2},  // an empty record: HSI
                 {4, 4, false, 0}, {0, 4, false, 2}};
    for (const Case& c : cases) {
        G_modules[MOD_AHRS].hwMode = c.ahrs ? INTERNAL : OFFLINE;
        G_Ahrs.validCount = c.ahrs ? 40 : 0;
        G_Nav.crsSel = c.crs;
        G_Nav.brgSel = c.brg;
        Layout(4);
        NewFrame();
        const EFIS_HANDLES& h = G_efisHandles;
        EXPECT_EQ(h.headingDial, c.dial) << c.crs << "," << c.brg << " ahrs " << c.ahrs;
        if (c.dial == 0) {
            EXPECT_EQ(h.dgRose, 0);
            EXPECT_EQ(FindNavText("N"), nullptr);  // nothing drawn either
        }
        if (c.dial == 1) {
            EXPECT_NEAR(Angle(G_drawList, h.dgRose), kPi / 2, 1e-4);
            EXPECT_FALSE(Shown(G_drawList, h.dgCross));
        }
        if (c.dial == 2) {
            EXPECT_NEAR(Angle(G_drawList, h.hsiRose), kPi / 2, 1e-4);
            EXPECT_EQ(Shown(G_drawList, h.hsiCross), !c.ahrs);  // the red cross without an attitude record
        }
    }
    G_modules[MOD_AHRS].hwMode = INTERNAL;
}

// The selection changes on the link or a prompt without a new layout: the
// frame keeps updating the form the lists hold.
TEST_F(HeadingDialTest, SelectionChangedWithoutRebuildUpdatesTheBuiltDial) {
    Gps();
    for (int32_t built : {4, 0}) {
        G_Nav.crsSel = built;
        Layout(4);
        const int32_t dial = G_efisHandles.headingDial;
        EXPECT_EQ(dial, built == 4 ? 1 : 2);
        const GRL2_DRAW_CMD first = G_drawList.cmds[0];
        G_Nav.crsSel = built == 4 ? 0 : 4;
        G_FlightData.headingMag = 45;
        NewFrame();
        EXPECT_EQ(G_efisHandles.headingDial, dial);
        const int rose = dial == 1 ? G_efisHandles.dgRose : G_efisHandles.hsiRose;
        EXPECT_NEAR(Angle(G_drawList, rose), kPi / 4, 1e-4) << built;
        EXPECT_EQ(std::memcmp(&G_drawList.cmds[0], &first, sizeof first), 0) << built;  // no edit through a null handle
        G_FlightData.headingMag = 90;
    }
}

TEST_F(HeadingDialTest, DeviationsBeyondFullScale) {
    NAV_SOURCE* s = Gps(0x804);  // vertical deviation usable and valid
    s->xtk = -120;
    s->vdev = 120;
    G_Nav.crsSel = G_Nav.brgSel = 0;
    Layout(4);
    NewFrame();
    const EFIS_HANDLES& h = G_efisHandles;
    const float cx = G_dgDial.cx, cy = G_dgDial.cy, r = R();
    ASSERT_FLOAT_EQ(GetCdiLatDev(), -120);
    ASSERT_FLOAT_EQ(GetCdiVertDev(), 120);
    // The vertical pointers 0.6 r down, beyond the outer marks.
    EXPECT_TRUE(Shown(G_drawList, h.hsiVertJump));
    EXPECT_NEAR(X(h.hsiVertPtr) - 320, cx, 0.01f);
    EXPECT_NEAR(Y(h.hsiVertPtr) - 240, cy + 0.6f * r, 0.01f);
    EXPECT_TRUE(ColorIs(G_drawList, h.hsiVertFlagColor, kColorNoMatch));
    // Course 090 on heading 090: the bar 0.6 r to the left, parallel to the pointer.
    EXPECT_TRUE(Shown(G_drawList, h.hsiBarJump));
    EXPECT_NEAR(X(h.hsiBar), cx - 0.6f * r, 0.01f);
    EXPECT_NEAR(Y(h.hsiBar), cy, 0.01f);
    EXPECT_NEAR(Angle(G_drawList, h.hsiBar), 0, 1e-4);
    EXPECT_TRUE(ColorIs(G_drawList, h.hsiBarColor, 17));
    EXPECT_TRUE(Shown(G_drawList, h.hsiToJump));
    EXPECT_FALSE(Shown(G_drawList, h.hsiFromJump));
    EXPECT_NE(FindNavText("DTW"), nullptr);
}

TEST_F(HeadingDialTest, HeadingBugOffLeavesOnlyTheCourse) {
    Gps();
    G_Nav.crsSel = G_Nav.brgSel = 0;
    G_Nav.hdgBug = 135;
    Layout(4);
    int texts[2] = {}, fonts[2] = {};
    for (int on = 0; on < 2; ++on) {
        G_Nav.flags = static_cast<uint16_t>(on != 0 ? 0x10 : 0);
        NewFrame();
        texts[on] = G_navTexts.count;
        fonts[on] = static_cast<int>(G_fontList3.numverts);
        EXPECT_EQ(FindNavText("135") != nullptr, on != 0);
        const NAV_TEXT* course = FindNavText("090");
        ASSERT_NE(course, nullptr);
        EXPECT_LT(course->x, G_dgDial.cx);  // upper left
        EXPECT_LT(course->y, G_dgDial.cy);
    }
    EXPECT_EQ(texts[1] - texts[0], 1);
    // Five quads more: the bug text's three glyphs, the mark at P2 and the bug on the rose.
    EXPECT_GT(fonts[1] - fonts[0], 0);
    EXPECT_EQ((fonts[1] - fonts[0]) % 5, 0) << fonts[1] - fonts[0];
}

TEST_F(HeadingDialTest, BearingSourceOnlyShowsNoneUnderCrs) {
    Gps();
    G_Nav.crsSel = 4;
    G_Nav.brgSel = 0;
    Layout(4);
    NewFrame();
    const EFIS_HANDLES& h = G_efisHandles;
    ASSERT_EQ(h.headingDial, 2);
    const NAV_TEXT* crs = FindNavText("CRS ");
    const NAV_TEXT* none = FindNavText("NONE");
    ASSERT_NE(crs, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_FLOAT_EQ(none->x, crs->x);
    EXPECT_NEAR(none->y - crs->y, 0.15f * R(), 1e-3);
    EXPECT_EQ(Slot(0), "---");  // the lower-left text
    EXPECT_EQ(FindNavText("DTW"), nullptr);
    EXPECT_EQ(FindNavText("FRQ"), nullptr);
    EXPECT_EQ(FindNavText("GPS"), nullptr);  // no red source box
    EXPECT_EQ(FindNavText("NAV"), nullptr);
    EXPECT_FALSE(Shown(G_drawList, h.hsiBarJump));
    EXPECT_TRUE(Shown(G_drawList, h.hsiBrgJump));
    EXPECT_NE(FindNavText("GPS1"), nullptr);
}

// NaN and infinity in the snapshot's heading and track leave finite transforms.
TEST_F(HeadingDialTest, NonFiniteHeadingAndTrack) {
    Gps();
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f};
    for (int32_t sel : {4, 0}) {
        G_Nav.crsSel = G_Nav.brgSel = sel;
        Layout(4);
        for (float v : bad) {
            G_FlightData.headingMag = G_FlightData.track = v;
            NewFrame();
            const EFIS_HANDLES& h = G_efisHandles;
            for (int handle : {h.dgRose, h.hsiRose, h.hsiCrs, h.hsiBar, h.hsiTrack, h.windArrow})
                if (handle > 0) {
                    const GRL2_DRAW_LIST& l = handle == h.windArrow ? G_drawList2 : G_drawList;
                    EXPECT_TRUE(std::isfinite(Angle(l, handle))) << sel << " " << v;
                }
        }
    }
}

// ---- wind ----

class WindTest : public HeadingDialTest {
protected:
    void SetUp() override {
        HeadingDialTest::SetUp();
        ResetWindState();
        G_Nav.mapSrc = 0;
        G_AirData.oatValid = 1;
        G_NVRam.windsGaugeOn = 1;
    }
    // TAS and ground speed in tenths of a knot, heading and track in degrees.
    static void Fly(int32_t tas, float heading, int32_t gs, float track) {
        G_AirData.tas = tas;
        NAV_SOURCE* s = NavSource(0);
        s->gpsFlags = 0x9;
        s->gndSpeed = static_cast<uint16_t>(gs);
        G_FlightData.headingMag = heading;
        G_FlightData.track = track;
    }
    static void Pass() {
        CalcWind();
        TickAdvanceManual(kTicksPerSecond);
    }
};

TEST_F(WindTest, CasesOfTheTriangle) {
    struct Case {
        int32_t tas;
        float heading;
        int32_t gs;
        float track;
        int32_t valid, speed, direction, crosswind;
    } cases[] = {
        {1000, 90, 800, 90, 1, 200, 900, 0},   // headwind on 090
        {1000, 0, 1000, 10, 0, 174, 2750, -1}, // from the left, 85 degrees off the nose: not valid
        {1000, 0, 900, 0, 1, 100, 0, 0},       // headwind on 000
        {250, 0, 900, 0, 0, -1, -1, -1},       // TAS 25.0 kt
        {1000, 0, 50, 0, 0, -1, -1, -1},       // GS 5.0 kt
    };
    for (const Case& c : cases) {
        ResetWindState();
        Fly(c.tas, c.heading, c.gs, c.track);
        Pass();
        EXPECT_EQ(G_wind.valid, c.valid) << c.tas << " " << c.heading << " " << c.gs << " " << c.track;
        if (c.speed >= 0) {
            EXPECT_EQ(G_wind.speed, c.speed) << c.heading << " " << c.track;
        }
        if (c.direction >= 0) {
            EXPECT_EQ(G_wind.direction, c.direction) << c.heading << " " << c.track;
        }
        if (c.crosswind >= 0) {
            EXPECT_EQ(G_wind.crosswind, c.crosswind) << c.heading << " " << c.track;
        }
    }
}

// Wraps at 0 and 360 against the wind found as ground minus air velocity.
TEST_F(WindTest, WrapsMatchTheVectorDifference) {
    struct Case {
        int32_t tas, gs;
        float heading, track;
    } cases[] = {{1200, 1100, 355, 5},   {1200, 1300, 5, 355}, {900, 1000, 359, 1},    {1500, 1400, 0, 359.5f},
                 {1000, 900, 358, 2.5f}, {1400, 1200, 180, 172}, {1100, 1250, 270, 278}, {800, 600, 10, 350}};
    for (const Case& c : cases) {
        ResetWindState();
        Fly(c.tas, c.heading, c.gs, c.track);
        Pass();
        const double A = c.tas * 0.1, G = c.gs * 0.1;
        // The heading is cut to whole degrees when the track is whole (both are here but 359.5 and 2.5).
        const double hdg = c.heading * kPi / 180, trk = c.track * kPi / 180;
        const double wx = G * std::sin(trk) - A * std::sin(hdg), wy = G * std::cos(trk) - A * std::cos(hdg);
        const double speed = std::hypot(wx, wy);
        double from = std::atan2(-wx, -wy) * 180 / kPi;
        if (from < 0) from += 360;
        const double off = std::fabs(std::remainder(c.heading - from, 360.0));
        const std::string what = std::to_string(c.heading) + " / " + std::to_string(c.track);
        EXPECT_NEAR(G_wind.speed, speed * 10, 1) << what;
        EXPECT_NEAR(std::remainder(G_wind.direction - from * 10, 3600.0), 0, 1) << what;
        EXPECT_NEAR(G_wind.crosswind, std::fabs(speed * std::sin(off * kPi / 180)) * 10, 1) << what;
        EXPECT_EQ(G_wind.valid, off > 80 && off < 100 ? 0 : 1) << what;
    }
}

// In a turn the wind is held and only the crosswind follows the heading.
TEST_F(WindTest, TurningHoldsTheWind) {
    Fly(1000, 90, 800, 90);
    Pass();
    CalcWind();
    ASSERT_EQ(G_wind.valid, 1);
    ASSERT_EQ(G_wind.speed, 200);
    ASSERT_EQ(G_wind.direction, 900);
    // A pass within the second: no filter update, the crosswind from the stored wind.
    TickAdvanceManual(kTicksPerSecond / 2);
    Fly(1000, 60, 900, 90);
    CalcWind();
    EXPECT_EQ(G_wind.direction, 900);
    EXPECT_EQ(G_wind.crosswind, 100);  // 20 kt x sin 30
    TickAdvanceManual(kTicksPerSecond);
    // Track 3 degrees off the mean: turning.
    Fly(1000, 45, 900, 93);
    CalcWind();
    EXPECT_EQ(G_wind.speed, 200);
    EXPECT_EQ(G_wind.direction, 900);
    EXPECT_EQ(G_wind.crosswind, 141);  // 20 kt x sin 45
}

// A display fed air data keeps tas and oatValid after its link drops.
TEST_F(WindTest, FrozenTasIsNoWind) {
    Fly(1000, 90, 800, 90);
    Pass();
    ASSERT_EQ(G_wind.valid, 1);
    G_AirData.validCount = 0;
    Pass();
    EXPECT_EQ(G_wind.valid, 0);
}

TEST_F(WindTest, StaleWindExpiresAtTheNextBuildAfterTenSeconds) {
    Fly(1000, 90, 800, 90);
    CalcWind();
    ASSERT_EQ(G_wind.valid, 1);
    TickAdvanceManual(327680);
    Layout(2);
    EXPECT_EQ(G_wind.valid, 1);
    TickAdvanceManual(1);
    Layout(2);
    EXPECT_EQ(G_wind.valid, 0);
}

TEST_F(WindTest, BoxTextsAndArrowBySpeed) {
    Layout(2);
    const EFIS_HANDLES& h = G_efisHandles;
    struct Case {
        int32_t valid, speed, gauge;
        bool arrow;
        const char* dir;
        const char* spd;
    } cases[] = {{1, 30, 1, false, "090", "  3"}, {1, 31, 1, true, "090", "  3"}, {1, 200, 0, false, nullptr, nullptr},
                 {0, 200, 1, false, "---", " --"}};
    for (const Case& c : cases) {
        G_wind.valid = c.valid;
        G_wind.speed = c.speed;
        G_wind.direction = 900;
        G_wind.crosswind = 0;
        G_NVRam.windsGaugeOn = c.gauge;
        NewFrame();
        EXPECT_EQ(Shown(G_drawList2, h.windJump), c.arrow) << c.speed;
        if (c.dir == nullptr) {
            EXPECT_EQ(FindNavText("XW"), nullptr);
            continue;
        }
        const NAV_TEXT* dir = Last(c.dir);
        const NAV_TEXT* spd = FindNavText(c.spd);  // the first row's
        ASSERT_NE(dir, nullptr) << c.speed;
        ASSERT_NE(spd, nullptr) << c.speed;
        EXPECT_FLOAT_EQ(dir->x, 640 - 126 - 19);  // X1 of the page-2 region less 126, then 19
        EXPECT_FLOAT_EQ(spd->y, dir->y);
        EXPECT_NE(Last("XW"), nullptr);
        EXPECT_NE(Last(" KTS"), nullptr);
    }
}

// ---- pixels ----

grl2test::Rgb Colour(int index) {
    return {static_cast<int>(G_palette[index][0] * 255 + 0.5f), static_cast<int>(G_palette[index][1] * 255 + 0.5f),
            static_cast<int>(G_palette[index][2] * 255 + 0.5f)};
}

// Course 045 on heading 045 (no rose label at the top), half a scale off: the
// pointer's head above the centre and the bar a quarter of the rose to the
// right, both magenta.
TEST_F(HeadingDialTest, HsiCoursePointerAndBarInMagenta) {
    NAV_SOURCE* s = Gps();
    s->xtk = 50;
    s->dtk = s->brgToWpt = 450;
    G_FlightData.headingMag = G_FlightData.track = 45;
    G_Nav.crsSel = G_Nav.brgSel = 0;
    Layout(4);
    NewFrame();
    const grl2test::Frame f = Render();
    const float cx = G_dgDial.cx, cy = G_dgDial.cy, r = R();
    const int bx = static_cast<int>(std::lround(cx + 0.25f * r)), ox = static_cast<int>(std::lround(cx - 0.25f * r));
    const int y = static_cast<int>(std::lround(cy - 0.3f * r));
    EXPECT_TRUE(grl2test::Near(f.At(static_cast<int>(std::lround(cx)), static_cast<int>(std::lround(cy - 0.88f * r))),
                               Colour(17), 24));
    EXPECT_TRUE(grl2test::Near(f.At(bx, y), Colour(17), 24));
    EXPECT_FALSE(grl2test::Near(f.At(ox, y), Colour(17), 24));
}

TEST_F(WindTest, ArrowPointsWhereTheWindBlows) {
    // The page-2 arrow centre: (640 / 2 + 190, 340 / 2 + 95).
    const int ax = 510, ay = 265;
    struct Case {
        int32_t direction;
        int dx, dy;  // a point of the shaft, which runs from the centre against the arrow's way
    } cases[] = {{900, 0, -8}, {0, -8, 0}};  // from ahead: points down; from the left of 090: points right
    for (const Case& c : cases) {
        G_wind = {};
        G_wind.valid = 1;
        G_wind.speed = 200;
        G_wind.direction = c.direction;
        G_wind.validTick = GetNowTicks();  // fresh at the build
        Layout(2);
        NewFrame();
        const grl2test::Frame f = Render();
        EXPECT_TRUE(grl2test::Near(f.At(ax + c.dx, ay + c.dy), grl2test::kBlack, 8)) << c.direction;
        EXPECT_FALSE(grl2test::Near(f.At(ax - c.dy, ay - c.dx), grl2test::kBlack, 8)) << c.direction;  // across
    }
}

}  // namespace
}  // namespace efistest
