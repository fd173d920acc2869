// The engine page: layout by page, the RPM and manifold dials, the bar gauges
// and their value boxes, drawn on Mesa and read back.
#include "tests/engine_pages/engine_page_fixture.h"

#include <algorithm>
#include <cstring>

#include "records/engine_values.h"

namespace {
using engtest::EnginePage;
using engtest::Hue;

// Full page: RPM dial origin (443, 30), manifold (246, 30); pivot (54, 60) x 1.75.
constexpr int kRpmCx = 443 + 94, kRpmCy = 30 + 105;
constexpr int kManCx = 246 + 94, kManCy = 30 + 105;

TEST_F(EnginePage, RpmTextsRoundToTens) {
    Show(kPageEms);
    struct Case {
        int32_t value;
        const char* text;
        int32_t percent;
    } cases[] = {{23470, "2350", 78}, {0, "0", 0}, {5, "0", 0}, {30000, "3000", 100}};
    G_instLimits[RPM] = {30000, 27000, 26000, 20000, 18000, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (const Case& c : cases) {
        G_instValue[RPM].value = c.value;
        Draw();
        EXPECT_STREQ(G_instValue[RPM].text, c.text) << c.value;
        EXPECT_EQ(+G_instValue[RPM].percent, c.percent) << c.value;
    }
    G_instValue[RPM].value = 0;
    Draw();
    EXPECT_EQ(+G_instValue[RPM].alarmColor, ALARM_WHITE);
}

TEST_F(EnginePage, RpmPointerAndBandsStandAtTheirAngles) {
    G_instLimits[RPM] = {27000, 26000, 25000, 15000, 12000, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    G_instValue[RPM].value = 13500;  // 1350 rpm: half the scale, in the yellow mid-band
    Show(kPageEms);
    const grl2test::Frame f = Draw();
    EXPECT_EQ(+G_instValue[RPM].percent, 50);
    EXPECT_EQ(+G_instValue[RPM].alarmColor, ALARM_YELLOW);
    // Along the pointer at 118.5 degrees of sweep, and not at the start.
    for (double r : {25.0, 45.0, 60.0}) {
        auto [x, y] = engtest::DialPoint(kRpmCx, kRpmCy, 118.5, r);
        EXPECT_EQ(Hue(f.At(x, y)), 'y') << "pointer at r " << r;
    }
    auto [sx, sy] = engtest::DialPoint(kRpmCx, kRpmCy, 237.0, 45.0);
    EXPECT_EQ(Hue(f.At(sx, sy)), '0');
    // Bands (radius 82): red to 8, yellow to 17, green to 105, the yellow
    // mid-band to 131, green to 237.
    struct Band {
        double sweep;
        char hue;
    } bands[] = {{4, 'r'}, {12, 'y'}, {60, 'g'}, {118, 'y'}, {180, 'g'}, {230, 'g'}};
    for (const Band& b : bands) {
        auto [x, y] = engtest::DialPoint(kRpmCx, kRpmCy, b.sweep, 82.0);
        EXPECT_EQ(Hue(f.At(x, y)), b.hue) << "band at " << b.sweep;
    }
    EXPECT_EQ(G_instGauge[RPM].layout[kLbArcs[0] + 5], 8);
    EXPECT_EQ(G_instGauge[RPM].layout[kLbArcs[3] + 5], 131);
}

TEST_F(EnginePage, ManifoldTextsAndInvalidPointer) {
    G_instLimits[MANIFOLD] = {350, 320, 300, 100, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    G_instValue[MANIFOLD].value = 295;
    Show(kPageEms);
    Draw();
    EXPECT_STREQ(G_instValue[MANIFOLD].text, "29.5");
    G_instLimits[MANIFOLD].UNITS = 1;
    Draw();
    EXPECT_STREQ(G_instValue[MANIFOLD].text, "999");

    G_instValue[MANIFOLD].sensorValid = 0;
    const grl2test::Frame f = Draw();
    EXPECT_STREQ(G_instValue[MANIFOLD].text, "--");
    EXPECT_EQ(+G_instValue[MANIFOLD].alarmColor, ALARM_RED);
    EXPECT_EQ(+G_instValue[MANIFOLD].percent, 0);
    auto [x, y] = engtest::DialPoint(kManCx, kManCy, 237.0, 45.0);
    EXPECT_EQ(Hue(f.At(x, y)), 'r') << "pointer at 237 degrees";
    const engtest::Text* t = FindText("--");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->colour, ALARM_RED);
}

// OIL_PSI on the full page: origin (485, 315), the bar area 22..109 below it
// (x 498..516), the pointer 6 high at x 491..524, 84 pixels of travel.
TEST_F(EnginePage, BarPointerRowsAndBandColours) {
    G_instLimits[OIL_PSI] = {1000, 900, 800, 200, 100, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    Show(kPageEms);
    struct Case {
        int32_t value;
        int pointerTop;
    } cases[] = {{1000, 337}, {500, 379}, {0, 421}};
    for (const Case& c : cases) {
        G_instValue[OIL_PSI].value = c.value;
        const grl2test::Frame f = Draw();
        EXPECT_NE(Hue(f.At(493, c.pointerTop + 3)), '0') << c.value;
        EXPECT_EQ(Hue(f.At(493, c.pointerTop - 4)), '0') << c.value;
        EXPECT_EQ(Hue(f.At(493, c.pointerTop + 10)), '0') << c.value;
    }
    EXPECT_EQ(+G_instValue[OIL_PSI].alarmColor, ALARM_RED);
    // Limit rows 345, 354, 406 and 415 of the bar 337..424.
    const int32_t* b = G_instGauge[OIL_PSI].layout;
    EXPECT_EQ(b[kLbRows[0]], 345);
    EXPECT_EQ(b[kLbRows[1]], 354);
    EXPECT_EQ(b[kLbRows[2]], 406);
    EXPECT_EQ(b[kLbRows[3]], 415);
    G_instValue[OIL_PSI].value = 500;  // the pointer in the green band, rows 379..385
    const grl2test::Frame f = Draw();
    struct Row {
        int y;
        char hue;
    } rows[] = {{341, 'r'}, {349, 'y'}, {360, 'g'}, {400, 'g'}, {410, 'y'}, {420, 'r'}};
    for (const Row& r : rows) EXPECT_EQ(Hue(f.At(507, r.y)), r.hue) << "row " << r.y;

    // RED_LOW below MIN: yellow down to the bottom.
    G_instLimits[OIL_PSI].RED_LOW = -100;
    Show(kPageEms);
    const grl2test::Frame g = Draw();
    EXPECT_EQ(Hue(g.At(507, 420)), 'y');
    EXPECT_EQ(G_instGauge[OIL_PSI].layout[kLbRows[3]], 424);
    // MAX = MIN: no range, "--".
    G_instLimits[OIL_PSI].MAX = G_instLimits[OIL_PSI].MIN = 0;
    Show(kPageEms);
    Draw();
    EXPECT_STREQ(G_instValue[OIL_PSI].text, "--");
    EXPECT_EQ(+G_instValue[OIL_PSI].percent, 0);
}

TEST_F(EnginePage, ValueTextsByInstrumentAndUnits) {
    Show(kPageEms);
    int32_t litres123 = -1;
    G_instLimits[FUEL_FLOW].UNITS = 1;
    for (int32_t v = 0; v < 1000 && litres123 < 0; ++v)
        if (ToDisplayUnits(FUEL_FLOW, v) == 123) litres123 = v;
    G_instLimits[FUEL_FLOW].UNITS = 0;
    struct Case {
        int32_t inst, units, value;
        const char* text;
    } cases[] = {
        {FUEL_FLOW, 0, 123, "12.3"},  {VOLTS, 0, 138, "13.8"},  {OIL_TEMP, 0, 1855, "186"},
        {OIL_PSI, 0, 605, "61"},      {FUEL_PSI, 0, 55, "6"},  {AMPS_SHUNT, 0, -45, "-5"},
    };
    for (const Case& c : cases) {
        G_instLimits[c.inst].UNITS = c.units;
        G_instLimits[c.inst].MIN = -1000;
        G_instValue[c.inst].value = c.value;
    }
    Show(kPageEms);
    Draw();
    for (const Case& c : cases) EXPECT_STREQ(G_instValue[c.inst].text, c.text) << c.inst;
    if (litres123 >= 0) {
        G_instLimits[FUEL_FLOW].UNITS = 1;
        G_instValue[FUEL_FLOW].value = litres123;
        Show(kPageEms);
        Draw();
        EXPECT_STREQ(G_instValue[FUEL_FLOW].text, "12.5") << "display 123 in litres";
    }
    // A green value box is shown in palette 54, an invalid one reads "--".
    EXPECT_EQ(+G_instValue[OIL_PSI].alarmColor, 54);
    EXPECT_EQ(+G_instValue[OIL_TEMP].alarmColor, ALARM_RED);
    G_instValue[OIL_PSI].sensorValid = 0;
    Draw();
    EXPECT_STREQ(G_instValue[OIL_PSI].text, "--");
    // Fuel pressure with a low MAX shows tenths.
    G_instLimits[FUEL_PSI].MAX = 200;
    Draw();
    EXPECT_STREQ(G_instValue[FUEL_PSI].text, "5.5");
}

// Each value is drawn in its element's size however long the number, as its
// neighbours are, centred on its gauge: the lit pixels of the frame's texts
// about its row span the same rows for every value and lie within the text's
// width about the gauge's middle.
TEST_F(EnginePage, ValueTextsKeepTheirSizeHoweverLong) {
    G_modules[MOD_AHRS].hwMode = INTERNAL;
    struct Case {
        int32_t inst, max, value;
        const char* text;
    } cases[] = {
        {FUEL_PSI, 100, 55, "5.5"},
        {FUEL_PSI, 100, 1500, "150.0"},  // tenths below 21 psi of scale, far beyond it
        {OIL_TEMP, 1000, 1500, "150"},
        {VOLTS, 1000, 145, "14.5"},
        {AMPS_SHUNT, 1000, -1000, "-100"},
    };
    constexpr int32_t kBars[] = {FUEL_FLOW, FUEL_PSI, OIL_TEMP, OIL_PSI, VOLTS, AMPS_SHUNT, CARB_TEMP, COOL_TEMP};
    for (int32_t page : {kPageEms, kPageEfisEms}) {
        int top = -1, bottom = -1;  // the rows of the first value's digits
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "page " << page << " " << c.text);
            for (int32_t n : kBars) G_instLimits[n].ENABLE = n == c.inst ? 1 : 0;
            G_instLimits[c.inst].MAX = c.max;
            G_instLimits[c.inst].MIN = -1000;
            G_instValue[c.inst].value = c.value;
            Show(page);
            Draw();
            EXPECT_STREQ(G_instValue[c.inst].text, c.text);
            // The frame's texts alone.
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            GRL2_RenderFontList(&G_fontList2);
            grl2test::Frame f;
            ASSERT_TRUE(f.Read());
            const int32_t* e = &G_instGauge[c.inst].layout[G_engLayout == 1 ? kLbText1 : kLbText0];
            const float size = static_cast<float>(e[kAnSize]);
            const float half = GRL2_TextWidth(&G_font, c.text, static_cast<int>(std::strlen(c.text)), size) / 2.0f;
            const int left = static_cast<int>(e[kAnX] - half) - 1, right = static_cast<int>(e[kAnX] + half) + 1;
            int lit = 0, minX = 640, maxX = -1, minY = 480, maxY = -1;
            for (int y = e[kAnY] - 4; y <= e[kAnY] + e[kAnSize] + 4; ++y)
                for (int x = left - 4; x <= right + 4; ++x) {
                    const grl2test::Rgb p = f.At(x, y);
                    if (std::max({p[0], p[1], p[2]}) < 100) continue;
                    ++lit;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            EXPECT_GT(lit, 20);
            EXPECT_GE(minX, left);
            EXPECT_LE(maxX, right);
            if (top < 0) {
                top = minY;
                bottom = maxY;
            }
            EXPECT_NEAR(minY, top, 1);
            EXPECT_NEAR(maxY, bottom, 1);
            G_instLimits[c.inst].MAX = 1000;
            G_instValue[c.inst].value = 500;
        }
    }
}

TEST_F(EnginePage, DualVoltmeterAlternatesEveryTwoSeconds) {
    G_instLimits[BACKVOLTS].ENABLE = 1;
    G_instValue[VOLTS].value = 138;
    G_instValue[BACKVOLTS].value = 126;
    Show(kPageEms);
    const char* label[4] = {"VLT1 ", "VLT1 ", "VLT2 ", "VLT2 "};
    const char* value[4] = {"13.8", "13.8", "12.6", "12.6"};
    for (int s = 0; s < 8; ++s) {
        G_upTime = s;
        Draw();
        EXPECT_TRUE(HasText(label[s % 4])) << s;
        EXPECT_TRUE(HasText(value[s % 4])) << s;
        EXPECT_FALSE(HasText(label[(s + 2) % 4])) << s;
    }
}

TEST_F(EnginePage, PageNineUpdatesFourGauges) {
    Show(9);
    for (int32_t n : {FUEL_FLOW, FUEL_PSI, OIL_TEMP, OIL_PSI, VOLTS, AMPS_SHUNT}) std::strcpy(G_instValue[n].text, "x");
    Draw();
    for (int32_t n : {FUEL_FLOW, FUEL_PSI, OIL_TEMP, OIL_PSI}) EXPECT_STRNE(G_instValue[n].text, "x") << n;
    for (int32_t n : {VOLTS, AMPS_SHUNT}) EXPECT_STREQ(G_instValue[n].text, "x") << n;
    EXPECT_EQ(GaugeState(VOLTS), kGaugeNone);
}

TEST_F(EnginePage, SixPackOptionDecidesTheStrip) {
    G_modules[MOD_AHRS].hwMode = INTERNAL;
    G_NVRam.displayOpts = static_cast<uint8_t>(G_NVRam.displayOpts & ~0x08);
    Show(kPageSixPack);
    EXPECT_EQ(G_engLayout, 0);
    for (int32_t n : {RPM, MANIFOLD, OIL_PSI, EGT_1}) EXPECT_EQ(GaugeState(n), kGaugeNone) << n;
    EXPECT_FALSE(HasText("RPM"));
    G_NVRam.displayOpts = static_cast<uint8_t>(G_NVRam.displayOpts | 0x08);
    Show(kPageSixPack);
    for (int32_t n : {RPM, MANIFOLD, OIL_PSI, EGT_1}) EXPECT_EQ(GaugeState(n), kGaugeBuilt) << n;
}

TEST_F(EnginePage, SubaruShowsGearboxCoolantAndTach) {
    G_engineCfg = {0, 0, 0, EGT_1, EGT_1, CHT_1, CHT_1, 0, ENGINE_SUBARU, 0};
    G_NVRam.tachTime = 123.456f;
    Show(kPageEms);
    EXPECT_TRUE(HasText("GEARBX"));
    EXPECT_TRUE(HasText("COOL"));
    EXPECT_EQ(GaugeState(CARB_TEMP), kGaugeBuilt);
    EXPECT_EQ(GaugeState(COOL_TEMP), kGaugeBuilt);
    Draw();
    EXPECT_TRUE(HasText("TACH  123.46"));
    for (const engtest::Text& t : engtest::Texts()) EXPECT_EQ(t.text.rfind("CARB", 0), std::string::npos);
    EXPECT_STREQ(G_instValue[CARB_TEMP].text, "50");
    // Any other engine shows the carburettor and coolant boxes.
    G_engineCfg.engineType = ENGINE_STD_4CYL;
    Show(kPageEms);
    Draw();
    EXPECT_TRUE(HasText("CARB  50 F   "));
    EXPECT_TRUE(HasText("COOL  50 F   "));
}

TEST_F(EnginePage, GroupLabelsAndTankLabel) {
    for (int32_t t = TANK_1; t <= TANK_4; ++t) G_instLimits[t].ENABLE = 0;
    Show(kPageEms);
    for (const char* l : {"FUEL", "OIL", "ELEC"}) EXPECT_TRUE(HasText(l)) << l;
    EXPECT_FALSE(HasText("TANK"));
    EXPECT_FALSE(HasText("TANKS"));
    // The tank anchors (of the tank template, 150 % on the full page) place
    // the label: centred over the two main tanks, just above the columns.
    G_instLimits[TANK_1].ENABLE = 1;
    Show(kPageEms);
    const engtest::Text* one = FindText("TANK");
    ASSERT_NE(one, nullptr);
    const int32_t* a1 = &G_instGauge[TANK_1].layout[kLbAnchor1];
    const int32_t* a2 = &G_instGauge[TANK_2].layout[kLbAnchor1];
    EXPECT_EQ(a1[kAnX], G_instGauge[TANK_1].x + 15);
    EXPECT_EQ(a1[kAnY], G_instGauge[TANK_1].y + 24);
    EXPECT_EQ(one->x, static_cast<float>(a1[kAnX] - (a1[kAnX] - a2[kAnX]) / 2));
    EXPECT_EQ(one->y, static_cast<float>(G_instGauge[TANK_1].y - 24));
    G_instLimits[TANK_2].ENABLE = 1;
    Show(kPageEms);
    EXPECT_TRUE(HasText("TANKS"));
    // FUEL stands between the fuel flow and fuel pressure gauges, above them.
    const engtest::Text* fuel = FindText("FUEL");
    ASSERT_NE(fuel, nullptr);
    EXPECT_EQ(fuel->x, 378.0f);
    EXPECT_EQ(fuel->y, 315.0f - 5 - 19);
}

// The strip of page 3: the same gauges at their strip positions and sizes.
TEST_F(EnginePage, StripOfPageThree) {
    G_modules[MOD_AHRS].hwMode = INTERNAL;
    G_instLimits[OIL_PSI] = {1000, 900, 800, 200, 100, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    G_instLimits[EGT_1] = {16500, 15000, 14000, 500, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    G_instValue[EGT_1].value = 8250;
    G_instValue[CHT_1].value = 900;  // its mark high above the EGT bar's top
    G_instValue[RPM].value = 0;
    Show(kPageEfisEms);
    EXPECT_EQ(G_engLayout, 0);
    const grl2test::Frame f = Draw();
    // OIL_PSI at (345, 360): bar 375..433, pointer 4 high at x 349..371, 56 of travel.
    EXPECT_EQ(Hue(f.At(351, 375 + 28 + 2)), 'w');
    EXPECT_EQ(Hue(f.At(351, 375 + 28 - 4)), '0');
    // The graph at (76, 339): steps of 17, 85 of travel; cylinder 1 at x 114.
    EXPECT_EQ(Hue(f.At(114, 339 + 17 + 42 + 4)), 'g');
    EXPECT_EQ(Hue(f.At(114, 339 + 17 + 42 - 4)), '0');
    // The RPM pointer (40 long) at 237 degrees from the pivot (590, 403).
    auto [x, y] = engtest::DialPoint(590, 403, 237.0, 25.0);
    EXPECT_EQ(Hue(f.At(x, y)), 'w');
}

// Pages 31 and 35 build no bar gauges: the frame's update changes none of
// them; BACKVOLTS without VOLTS has no gauge and is left alone too.
TEST_F(EnginePage, OnlyGaugesOfTheCurrentLayoutChange) {
    Show(kPageEms);
    Draw();
    EXPECT_EQ(GaugeState(OIL_PSI), kGaugeBuilt);
    G_pageId = 31;
    InitScreenConfig();
    EXPECT_EQ(GaugeState(OIL_PSI), kGaugeNone);
    EXPECT_EQ(GaugeState(RPM), kGaugeBuilt);
    std::strcpy(G_instValue[OIL_PSI].text, "x");
    const GRL2_LOG_COUNTS before = G_grl2LogCounts;
    Draw();
    EXPECT_STREQ(G_instValue[OIL_PSI].text, "x");
    EXPECT_EQ(G_grl2LogCounts.changeTranslate, before.changeTranslate);
    EXPECT_EQ(G_grl2LogCounts.changeColorIndex, before.changeColorIndex);

    G_instLimits[VOLTS].ENABLE = 0;
    G_instLimits[BACKVOLTS].ENABLE = 1;
    Show(kPageEms);
    std::strcpy(G_instValue[BACKVOLTS].text, "x");
    Draw();
    EXPECT_EQ(GaugeState(BACKVOLTS), kGaugeNone);
    EXPECT_STREQ(G_instValue[BACKVOLTS].text, "x");
}

// Limits from files at the ends of the range: no overflow (the sanitizer
// build stops on one), texts within their field, percentages within 0..100.
TEST_F(EnginePage, LimitsAtTheEndsOfTheRange) {
    struct Case {
        int32_t max, min, value;
    } cases[] = {
        {0, 0, 0},
        {INT32_MAX, INT32_MIN, INT32_MAX},
        {INT32_MAX, INT32_MIN, INT32_MIN},
        {INT32_MIN, INT32_MAX, 0},
        {INT32_MAX, INT32_MAX, INT32_MIN},
        {INT32_MIN, INT32_MIN, INT32_MAX},
    };
    for (const Case& c : cases) {
        for (int32_t n = RPM; n < INST_COUNT; ++n) {
            G_instLimits[n].MAX = c.max;
            G_instLimits[n].MIN = c.min;
            G_instLimits[n].RED_HIGH = c.max;
            G_instLimits[n].RED_LOW = c.min;
            G_instValue[n].value = c.value;
        }
        for (int32_t page : {kPageEms, kPageEfisEms}) {
            Show(page);
            Draw();
            for (int32_t n = RPM; n < INST_COUNT; ++n) {
                EXPECT_LE(std::strlen(G_instValue[n].text), 7u) << n;
                EXPECT_GE(+G_instValue[n].percent, 0) << n;
                EXPECT_LE(+G_instValue[n].percent, 100) << n;
            }
        }
    }
}

}  // namespace
