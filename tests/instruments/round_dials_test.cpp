// The round airspeed dial and the three-pointer altimeter: labels by the
// full-scale speed, the needle and hand turns behind their handles, the
// read-outs and boxes as rendered text, and the needle and hands on frames
// rendered by Mesa.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "tests/instruments/efis_fixture.h"

namespace efistest {
namespace {

constexpr float kPi = 3.14159265358979f;
// Page 4 without the engine gauges: R 85, columns 141.5, 320, 498.5, rows
// 123.75 and 336.25; with them rows 85 and 255.
constexpr float kR = 85, kAsiX = 141.5f, kAltX = 498.5f, kTop = 123.75f;

class RoundDialsTest : public EfisTest {
protected:
    void SetUp() override {
        EfisTest::SetUp();
        G_instLimits[AIRSPEED].MAX = 2000;  // M 200 kt
        G_NVRam.displayOpts = 0;
    }
    // The clockwise turn of a handle's rotation, degrees from 12 o'clock,
    // within half a turn of `near`.
    static float Turn(const GRL2_DRAW_LIST& l, int h, float near) {
        const float t = -Angle(l, h) * 180.0f / kPi;
        return near + std::remainder(t - near, 360.0f);
    }
    static bool Lit(const grl2test::Frame& f, int x, int y) {
        const grl2test::Rgb p = f.At(x, y);
        return p[0] > 180 && p[1] > 180 && p[2] > 180;
    }
    // The point at a radius and a clockwise angle from 12 o'clock.
    static void Polar(float cx, float cy, float r, float deg, int* x, int* y) {
        const float a = deg * kPi / 180.0f;
        *x = static_cast<int>(std::lround(cx + r * std::sin(a)));
        *y = static_cast<int>(std::lround(cy - r * std::cos(a)));
    }
    // White found at or next to the point (a 3 x 3 patch).
    static bool LitNear(const grl2test::Frame& f, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Lit(f, x + dx, y + dy)) return true;
        return false;
    }
    static grl2test::Frame RenderLists(std::initializer_list<GRL2_DRAW_LIST*> draw, std::initializer_list<GRL2_FONT_LIST*> font) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (GRL2_DRAW_LIST* d : draw) GRL2_RenderDrawList(d);
        for (GRL2_FONT_LIST* t : font) GRL2_RenderFontList(t);
        grl2test::Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    }
    // The frame's per-frame text inside the rectangle reads exactly as the
    // texts that `expected` draws alone.
    static ::testing::AssertionResult TextIs(int x0, int y0, int x1, int y1, const std::function<void()>& expected) {
        Frame();
        const grl2test::Frame got = RenderLists({}, {&G_fontList3});
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList3);
        expected();
        const grl2test::Frame want = RenderLists({}, {&G_fontList3});
        int differ = 0, lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const bool a = got.At(x, y)[0] > 128, b = want.At(x, y)[0] > 128;
                lit += b ? 1 : 0;
                differ += a != b ? 1 : 0;
            }
        if (lit == 0) return ::testing::AssertionFailure() << "nothing expected in the rectangle";
        if (differ > 0) return ::testing::AssertionFailure() << differ << " pixels differ of " << lit;
        return ::testing::AssertionSuccess();
    }
    // Page 4's layout, with the airspeed dial's labels in the label table again
    // (the altimeter's build reused it): a second copy of the dial.
    static void BuildAirspeedAlone() {
        Layout(4);
        GRL2_SetCurFontList(&G_fontList);
        BuildAirspeedDial(kAsiX, kTop, kR);
    }
};

// ---- airspeed dial ----

TEST_F(RoundDialsTest, AirspeedLabelsByFullScale) {
    struct Case {
        int32_t max;                      // tenths of a knot
        std::vector<std::string> labels;  // every slot of the build
        int shown;                        // labels drawn: min(trunc(N), trunc(M / S))
    };
    const Case cases[] = {
        {2000, {"0", " ", "40", " ", "60", " ", "80", " ", "100", " ", "120", " ", "140", " ", "160", " ", "180", " ", "200"}, 19},
        {1600, {"0", "30", "40", "50", "60", "70", "80", "90", "100", "110", "120", "130", "140", "150", "160"}, 15},
        {3000, {"0", "40", "60", "80", "100", "120", "140", "160", "180", "200", "220", "240", "260", "280", "300"}, 15},
        {3200, {"0", " ", "60", " ", "100", " ", "140", " ", "180", " ", "220", " ", "260", " ", "300", " "}, 16},
        {5400, {"0", "60", "100", "140", "180", "220", "260", "300", "340", "380", "420", "460", "500", "540"}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        G_instLimits[AIRSPEED].MAX = c.max;
        BuildAirspeedAlone();
        for (size_t i = 0; i < c.labels.size(); ++i) {
            int size = 0;
            EXPECT_EQ(std::string(GRL2_GetDialLabels(static_cast<int>(i), &size)), c.labels[i]) << i;
        }
        const float step = 330.0f / (G_airspeedDial.M - 20) * (c.max < 2800 ? 10 : c.max < 5400 ? 20 : 40);
        const grl2test::Frame f = RenderLists({}, {&G_fontList});
        auto labelLit = [&](int i) {
            int x, y, n = 0;
            Polar(kAsiX, kTop, 0.68f * kR, static_cast<float>(i) * step, &x, &y);
            for (int dy = -5; dy <= 5; ++dy)
                for (int dx = -8; dx <= 8; ++dx) n += Lit(f, x + dx, y + dy) ? 1 : 0;
            return n > 0;
        };
        int last = c.shown - 1;
        while (c.labels[static_cast<size_t>(last)] == " ") --last;
        EXPECT_TRUE(labelLit(last));
        if (static_cast<size_t>(c.shown) < c.labels.size()) {
            EXPECT_FALSE(labelLit(c.shown));  // the 540 at M
        }
    }
}

TEST_F(RoundDialsTest, NeedleTurnsByTheFullScaleAndUnits) {
    struct Case {
        int32_t units, ias;
        float deg;
    } cases[] = {
        {0, 240, 0},         // 24 kt: below the live speed, at the top mark
        {0, 1000, 146.67f},  // 100 kt with M 200
        {0, 2500, 330},      // 250 kt stops at M
        {0, -5000, 0},
        {1, 240, 0},         // 24 kt is 27.6 mph: above 20 but below 28.8
        {1, 1000, 149.30f},  // 115.1 mph, M 230.2
        {2, 1000, 155.58f},  // 185.2 km/h, M 370.4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ias);
        G_instLimits[AIRSPEED].UNITS = c.units;
        Layout(4);
        G_AirData.ias = c.ias;
        Frame();
        const EFIS_HANDLES& h = G_efisHandles;
        EXPECT_NEAR(Turn(G_drawList2, h.asiNeedle, c.deg), c.deg, 0.02f);
        EXPECT_NEAR(Turn(G_drawList2, h.asiShadow, c.deg), c.deg, 0.02f);
        EXPECT_FLOAT_EQ(TransX(G_drawList2, h.asiShadow), TransX(G_drawList2, h.asiNeedle) + 1);
        EXPECT_FLOAT_EQ(TransY(G_drawList2, h.asiShadow), TransY(G_drawList2, h.asiNeedle) + 1);
    }
}

TEST_F(RoundDialsTest, NeedleFollowsUnderTheRedCross) {
    Layout(4);
    G_AirData.validCount = 0;
    G_AirData.ias = 1000;
    Frame();
    EXPECT_TRUE(Shown(G_drawList, G_efisHandles.asiInvalid));
    EXPECT_NEAR(Turn(G_drawList2, G_efisHandles.asiNeedle, 146.67f), 146.67f, 0.02f);
    G_AirData.validCount = 1;
    Frame();
    EXPECT_FALSE(Shown(G_drawList, G_efisHandles.asiInvalid));
}

// VNE beyond M: the red arc runs from M - 1 (328.2 degrees) 5 degrees on.
TEST_F(RoundDialsTest, RedArcAtFullScaleWhenVneIsAboveIt) {
    G_airDataScale.vne = 250;
    Layout(4);
    const grl2test::Frame f = RenderLists({&G_drawList}, {});
    auto red = [&](float deg) {
        int x, y;
        Polar(kAsiX, kTop, 0.9f * kR, deg, &x, &y);
        const grl2test::Rgb p = f.At(x, y);
        return p[0] > 150 && p[1] < 60 && p[2] < 60;
    };
    EXPECT_TRUE(red(332.5f));
    EXPECT_FALSE(red(61));  // where 250 kt would lie past the top
}

TEST_F(RoundDialsTest, TasAndGsReadOuts) {
    struct Case {
        uint8_t opts;
        int32_t units, tas;
        float gs;
        uint8_t oatValid;
        int32_t gpsValid;
        float y;  // the row: trunc(cy + 1.3 R), 0.5 R lower without the engine gauges
        const char *tasText, *gsText;
    } cases[] = {
        {0x08, 0, 1300, 125, 1, 1, 195, "130KT", "125KT"},
        {0, 0, 1300, 125, 1, 1, 276, "130KT", "125KT"},
        {0, 1, 1300, 125, 1, 1, 276, "150MH", "144MH"},
        {0, 2, 1300, 120, 1, 1, 276, "241KH", "222KH"},
        {0, 0, 240, 24.9f, 1, 1, 276, "000KT", "000KT"},
        {0, 0, 1300, 125, 0, 0, 276, " --- ", " ---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tasText);
        G_NVRam.displayOpts = c.opts;
        G_instLimits[AIRSPEED].UNITS = c.units;
        G_AirData.tas = c.tas;
        G_AirData.oatValid = c.oatValid;
        G_FlightData.groundSpeed = c.gs;
        G_FlightData.gpsValid = c.gpsValid;
        Layout(4);
        const float cy = c.opts != 0 ? 85 : kTop;
        const int x0 = static_cast<int>(kAsiX - kR), x1 = static_cast<int>(kAsiX + kR);
        EXPECT_TRUE(TextIs(x0, static_cast<int>(cy + kR), x1, static_cast<int>(c.y + 35), [&] {
            const float tasX = std::trunc(kAsiX - 0.4f * kR), gsX = std::trunc(kAsiX + 0.4f * kR);
            DrawText(kColorWhite, 13, DT_TEXT_CENTER, tasX, c.y, "TAS");
            DrawText(kColorWhite, 13, DT_TEXT_CENTER | DT_TALL, tasX, c.y + 10, "%s", c.tasText);
            DrawText(kColorWhite, 13, DT_TEXT_CENTER, gsX, c.y, "GS");
            DrawText(kColorWhite, 13, DT_TEXT_CENTER | DT_TALL, gsX, c.y + 10, "%s", c.gsText);
        }));
    }
}

// A full scale at or below the stop mark, or huge: no division by zero, a
// bounded dial, the face, needle and cross still there.
TEST_F(RoundDialsTest, FullScaleOutOfRange) {
    for (int32_t max : {0, 200, 150, -7, 2147483647, -2147483647 - 1}) {
        for (int32_t units : {0, 1, 2}) {
            SCOPED_TRACE(max);
            G_instLimits[AIRSPEED].MAX = max;
            G_instLimits[AIRSPEED].UNITS = units;
            Layout(4);
            const AIRSPEED_DIAL& d = G_airspeedDial;
            EXPECT_TRUE(std::isfinite(d.k));
            EXPECT_GE(d.M, 21.0f);
            EXPECT_LE(d.M, 1852.0f);
            G_AirData.validCount = 0;
            G_AirData.ias = 2147483647;
            Frame();
            EXPECT_TRUE(std::isfinite(Angle(G_drawList2, G_efisHandles.asiNeedle)));
            EXPECT_NEAR(Turn(G_drawList2, G_efisHandles.asiNeedle, 330), 330, 0.05f);
            EXPECT_TRUE(Shown(G_drawList, G_efisHandles.asiInvalid));
            G_AirData.validCount = 40;
        }
    }
}

// ---- altimeter ----

TEST_F(RoundDialsTest, AltimeterHands) {
    struct Case {
        int32_t altitude, units;
        float deg[3];  // 10,000 pointer, 1,000 hand, 100 hand
    } cases[] = {
        {12345, 0, {44.442f, 84.42f, 124.2f}},
        {-200, 0, {-0.72f, -7.2f, -72}},
        {1000, 1, {1.0973f, 10.973f, 109.73f}},  // 304.8 m
        {0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.altitude);
        G_instLimits[ALTITUDE].UNITS = c.units;
        G_AirData.altitude = c.altitude;
        Layout(4);
        Frame();
        const EFIS_HANDLES& h = G_efisHandles;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(Turn(G_drawList2, h.altHand[i], c.deg[i]), c.deg[i], 0.01f) << i;
            EXPECT_NEAR(Turn(G_drawList2, h.altHandShadow[i], c.deg[i]), c.deg[i], 0.01f) << i;
            EXPECT_FLOAT_EQ(TransX(G_drawList2, h.altHand[i]), kAltX - 320);
            EXPECT_FLOAT_EQ(TransX(G_drawList2, h.altHandShadow[i]), kAltX - 319);
        }
    }
}

TEST_F(RoundDialsTest, HandsFollowUnderTheRedCross) {
    Layout(4);
    G_AirData.validCount = 0;
    G_AirData.altitude = 12345;
    Frame();
    EXPECT_TRUE(Shown(G_drawList, G_efisHandles.altDialInvalid));
    EXPECT_NEAR(Turn(G_drawList2, G_efisHandles.altHand[2], 124.2f), 124.2f, 0.01f);
}

TEST_F(RoundDialsTest, BaroWindow) {
    struct Case {
        int32_t units, knob;
        const char *value, *suffix;
        bool outlined;
    } cases[] = {{0, 0, "29.92", "IN", false}, {2, 2, "1013", "MB", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        G_instLimits[ALTITUDE].UNITS = c.units;
        G_knobLeft.function = c.knob;
        Layout(4);
        EXPECT_TRUE(TextIs(static_cast<int>(kAltX + 0.3f * kR), static_cast<int>(kTop - 12), static_cast<int>(kAltX + kR),
                           static_cast<int>(kTop + 12), [&] {
                               DrawText(kColorWhite, 15.5f, DT_TEXT_RIGHT | DT_VCENTER | DT_TALL, kAltX + 0.8f * kR, kTop, "%s", c.value);
                               DrawText(kColorWhite, 11, DT_TEXT_LEFT | DT_VCENTER, kAltX + 3 + 0.8f * kR, kTop, "%s", c.suffix);
                           }));
        EXPECT_EQ(Shown(G_drawList2, G_efisHandles.altBaroOutline), c.outlined);
    }
}

// The ALT SET and MIN SET boxes beside the altimeter (x 586 to 637): with the
// altitude bug on, outlined white while a knob sets the bug or the minimums;
// none on page 14.
TEST_F(RoundDialsTest, AltSetAndMinSetBoxes) {
    G_Nav.flags = 0x20;
    G_Nav.altBug = 8004;  // shown to tens: 8000
    G_Nav.minsBug = 1496;
    Layout(4);
    EXPECT_TRUE(TextIs(586, 100, 640, 165, [] {
        const float mid = kAltX + 1.33f * kR;
        const float alt0 = kTop - 0.2f * kR, min0 = kTop + 0.15f * kR, h = 0.3f * kR;
        DrawText(kColorWhite, 12, DT_TEXT_CENTER, mid, alt0, "ALT SET");
        DrawText(kColorWhite, 16, DT_TEXT_CENTER, mid, alt0 + 0.37037036f * h, "%5d", 8000);
        DrawText(kColorWhite, 12, DT_TEXT_CENTER, mid, min0, "MIN SET");
        DrawText(kColorWhite, 16, DT_TEXT_CENTER, mid, min0 + 0.37037036f * h, "%5d", 1500);
    }));
    struct Case {
        int32_t knob;
        bool altOutline, minOutline;
    } cases[] = {{0, false, false}, {5, true, false}, {6, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        G_knobRight.function = c.knob;
        Frame();
        const grl2test::Frame f = RenderLists({&G_drawList3}, {});
        EXPECT_EQ(LitNear(f, 586, static_cast<int>(kTop + 0.05f * kR)), c.altOutline);
        EXPECT_EQ(LitNear(f, 586, static_cast<int>(kTop + 0.3f * kR)), c.minOutline);
    }
    // Page 14: the altimeter in the second column, no boxes.
    G_knobRight.function = 5;
    Layout(14);
    Frame();
    const grl2test::Frame f = RenderLists({&G_drawList3}, {&G_fontList3});
    const float c2 = 50 + kR + 2.01f * 0.95f * kR, r14 = 0.95f * kR;
    int lit = 0;
    for (int y = 90; y < 170; ++y)
        for (int x = static_cast<int>(c2 + 1.03f * r14); x < static_cast<int>(c2 + 1.63f * r14); ++x) lit += Lit(f, x, y) ? 1 : 0;
    EXPECT_EQ(lit, 0);
}

// ---- Mesa pixels of the efis_shots "level" state ----

TEST_F(RoundDialsTest, NeedleAndHandsOnTheFrame) {
    G_airDataScale = AIRSPEED_SCALE{"KTS", 180, 140, 95, 55, 48};
    G_AirData.ias = 1200;       // 120 kt: 183.3 degrees
    G_AirData.altitude = 12345;  // hands at 44.4, 84.4 and 124.2 degrees
    Layout(4);
    Frame();
    const grl2test::Frame f = Render();
    int x, y;
    // The needle from 0.3 R to 0.8 R; nothing 30 degrees either side of it.
    for (float r : {0.3f, 0.5f, 0.8f}) {
        Polar(kAsiX, kTop, r * kR, 183.33f, &x, &y);
        EXPECT_TRUE(LitNear(f, x, y)) << r;
        for (float off : {-30.f, 30.f}) {
            Polar(kAsiX, kTop, r * kR, 183.33f + off, &x, &y);
            EXPECT_FALSE(Lit(f, x, y)) << r << " " << off;
        }
    }
    // Each hand inside the label ring (the 1,000 hand left of the baro window,
    // which covers what passes under it), and a clear face between them.
    const float hands[3][2] = {{44.44f, 0.45f}, {84.42f, 0.25f}, {124.2f, 0.5f}};
    for (const auto& hd : hands) {
        Polar(kAltX, kTop, hd[1] * kR, hd[0], &x, &y);
        EXPECT_TRUE(LitNear(f, x, y)) << hd[0];
    }
    for (float clear : {64.f, 104.f, 200.f, 300.f}) {
        Polar(kAltX, kTop, 0.4f * kR, clear, &x, &y);
        EXPECT_FALSE(Lit(f, x, y)) << clear;
    }
}

}  // namespace
}  // namespace efistest
