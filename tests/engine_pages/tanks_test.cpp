// Fuel tanks: the pieces of the ground and flight columns and their choice,
// TANKS.QXC with bad values, the point count held to 1..15, the tank set-up
// page, and the tank columns' texts, percentages and fill on the engine page
// read back from Mesa.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attitude/airdata_sampling.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine_pages/page.h"
#include "engine/tanks.h"
#include "tests/engine_pages/engine_page_fixture.h"
#include "tests/setup/config_pages_fixture.h"

namespace {

// Ground (and flight) column 100, 600, 1100 for 0, 100, 200 tenths.
void ThreePoints(int32_t n, int32_t r0 = 100, int32_t r1 = 600, int32_t r2 = 1100) {
    TANK_CAL& tc = G_tankCal[n - TANK_1];
    std::memset(&tc, 0, sizeof tc);
    tc.numCalPts = 3;
    const int32_t raw[3] = {r0, r1, r2};
    for (int m = 0; m < 3; ++m) tc.points[m] = {100 * m, raw[m], raw[m] + 50};
    BuildTankSegments(n);
}

class TankTable : public setuptest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        std::memset(G_tankCal, 0, sizeof G_tankCal);
        ResetTankPageState();
        ResetTankLog();
        G_modules[MOD_AIR].hwMode = OFFLINE;
        G_instValue[RPM].value = 0;
    }
    void TearDown() override {
        std::memset(G_tankCal, 0, sizeof G_tankCal);
        ResetTankPageState();
        ResetTankLog();
        G_modules[MOD_AIR].hwMode = INTERNAL;
        G_AirData.ias = 0;
        PageTest::TearDown();
    }
    // The quantity the value update computes from the chosen piece.
    static int32_t Quantity(int32_t n, int32_t raw, int32_t* aux = nullptr) {
        const int32_t a = SelectTankSegment(n, raw);
        if (aux != nullptr) *aux = a;
        const INST_GAUGE& g = G_instGauge[n];
        return static_cast<int32_t>(std::lround(g.offset + static_cast<float>(raw) * g.slope));
    }
    void Page(int32_t n = TANK_1) {
        Pass([n] { ConfigFuelTankPage(n); });
    }
};

TEST_F(TankTable, PiecesOfAnAscendingDescendingAndFlatColumn) {
    struct Case {
        const char* what;
        int32_t r0, r1, r2, raw, quantity, aux;
    } cases[] = {
        {"between points 0 and 1", 100, 600, 1100, 350, 50, 0},
        {"below the first point", 100, 600, 1100, 50, 0, 0},
        {"above the last point", 100, 600, 1100, 2000, 200, 0},
        {"negative reading reads as 0", 100, 600, 1100, -40, 0, 0},
        {"descending, between", 1100, 600, 100, 850, 50, 0},
        {"descending, above the first", 1100, 600, 100, 3000, 0, 0},
        {"descending, below the last", 1100, 600, 100, 20, 200, 0},
        {"plateau from the equal pair on", 100, 600, 600, 900, 100, 1},
        {"plateau, below it still a piece", 100, 600, 600, 350, 50, 0},
        {"uncalibrated zeros", 0, 0, 0, 500, 0, 1},
    };
    for (const Case& c : cases) {
        ThreePoints(TANK_2, c.r0, c.r1, c.r2);
        int32_t aux = -1;
        EXPECT_EQ(Quantity(TANK_2, c.raw, &aux), c.quantity) << c.what;
        EXPECT_EQ(aux, c.aux) << c.what;
    }
    ThreePoints(TANK_1);
    SelectTankSegment(TANK_1, 350);
    EXPECT_FLOAT_EQ(G_instGauge[TANK_1].slope, 0.2f);
    EXPECT_FLOAT_EQ(G_instGauge[TANK_1].offset, -20.0f);
    EXPECT_EQ(G_tankCal[0].plateauRaw[0], 0);
    EXPECT_EQ(G_tankCal[0].plateauIdx[0], 2);
}

TEST_F(TankTable, FlightColumnByAirspeedOrRpm) {
    ThreePoints(TANK_1);  // the flight column reads 50 higher
    struct Case {
        int32_t airHw, ias, rpm, quantity;
    } cases[] = {
        {INTERNAL, 200, 25000, 50},  // 20 kt with air data: ground, whatever the RPM
        {INTERNAL, 260, 0, 40},      // 26 kt: flight
        {OFFLINE, 260, 17000, 50},   // no air data: 1700 RPM is still ground
        {OFFLINE, 0, 17010, 40},     // 1701 RPM: flight
    };
    for (const Case& c : cases) {
        G_modules[MOD_AIR].hwMode = c.airHw;
        G_AirData.ias = c.ias;
        G_AirData.validCount = 40;  // fresh air data
        G_instValue[RPM].value = c.rpm;
        EXPECT_EQ(Quantity(TANK_1, 350), c.quantity) << c.ias << " " << c.rpm;
    }
}

// A reading no piece takes (a one-point table whose second, unused raw value
// differs) reads the plateau piece's quantity and is logged.
TEST_F(TankTable, AReadingNoPieceTakesIsLoggedFourTimesAtMost) {
    ThreePoints(TANK_3, 100, 900, 500);
    G_tankCal[2].numCalPts = 1;
    G_tankCal[2].points[0].displayValue = 70;
    BuildTankSegments(TANK_3);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Quantity(TANK_3, 950), 70);
    const std::string log = Log();
    size_t n = 0;
    for (size_t at = log.find("ERROR: Tank:2 reading:950 not handled"); at != std::string::npos;
         at = log.find("ERROR: Tank:2 reading:950 not handled", at + 1))
        ++n;
    EXPECT_EQ(n, 4u);
    // The count is for all tanks: another tank's reading is not logged now.
    ThreePoints(TANK_4, 100, 900, 500);
    G_tankCal[3].numCalPts = 1;
    BuildTankSegments(TANK_4);
    Quantity(TANK_4, 960);
    EXPECT_EQ(Log().find("ERROR: Tank:3 reading:960"), std::string::npos);
}

// The count comes from the file, the calibration link or memory: whatever it
// says, the tables run over 1..15 points and nothing past them is written.
TEST_F(TankTable, PointCountOutsideOneToFifteenReadsAsFifteen) {
    for (int32_t count : {0, 16, -5, INT32_MAX, INT32_MIN}) {
        TANK_CAL& tc = G_tankCal[3];
        std::memset(&tc, 0, sizeof tc);
        for (int m = 0; m < kTankMaxPoints; ++m) tc.points[m] = {10 * m, 100 * m + 100, 100 * m + 100};
        tc.numCalPts = count;
        std::memset(&tc.inputFilter, 0x5A, sizeof tc.inputFilter);
        BuildTankSegments(TANK_4);
        const MEAN_FILTER untouched = tc.inputFilter;
        std::memset(&tc.inputFilter, 0x5A, sizeof tc.inputFilter);
        EXPECT_EQ(std::memcmp(&untouched, &tc.inputFilter, sizeof untouched), 0) << count;
        EXPECT_EQ(tc.plateauIdx[0], 14) << count;
        EXPECT_EQ(Quantity(TANK_4, 1450), 135) << count;  // between the 14th and 15th points
        EXPECT_EQ(Quantity(TANK_4, 1600), 140) << count;  // the 15th point
    }
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("cfg/TANKS.QXC"),
                                       "TANK_1.NUM_CAL_PTS, 0\nTANK_2.NUM_CAL_PTS, 16\nTANK_3.NUM_CAL_PTS, -5\n"
                                       "TANK_4.DISPLAY_VALUE_0, 7\n"));
    LoadTankCalFile();
    for (const TANK_CAL& tc : G_tankCal) EXPECT_EQ(tc.numCalPts, 15);
    EXPECT_EQ(G_tankCal[3].points[0].displayValue, 7);
}

TEST_F(TankTable, FileRoundTripAndBadValues) {
    ThreePoints(TANK_1);
    ThreePoints(TANK_2, 4000, 2000, 200);
    ASSERT_TRUE(WriteTankCalFile());
    EXPECT_TRUE(MessageShown("Writing TANKS.QXC ... DONE"));
    const std::string text = File("cfg/TANKS.QXC");
    EXPECT_EQ(text.find("TANK_1.NUM_CAL_PTS, 3\nTANK_1.DISPLAY_VALUE_0, 0\nTANK_1.AD_VALUE_GND_0, 100\n"
                        "TANK_1.AD_VALUE_FLT_0, 150\nTANK_1.DISPLAY_VALUE_1, 100\n"),
              0u)
        << text;
    EXPECT_NE(text.find("TANK_2.AD_VALUE_GND_2, 200\n"), std::string::npos);
    EXPECT_NE(text.find("TANK_3.NUM_CAL_PTS, 15\n"), std::string::npos) << "an empty table is written whole";
    std::memset(G_tankCal, 0, sizeof G_tankCal);
    LoadTankCalFile();
    EXPECT_EQ(G_tankCal[1].points[1].adGround, 2000);
    EXPECT_EQ(Quantity(TANK_2, 1100), 150);

    ASSERT_TRUE(testsupport::WriteFile(
        root_.Path("cfg/TANKS.QXC"),
        "TANK_1.NUM_CAL_PTS, 2\nTANK_1.DISPLAY_VALUE_0, -99999999999\nTANK_1.AD_VALUE_GND_0, -2147483648\n"
        "TANK_1.DISPLAY_VALUE_1, 99999999999\nTANK_1.AD_VALUE_GND_1, 2147483647\nTANK_1.AD_VALUE_FLT_0, 0x7\n"
        "TANK_1.AD_VALUE_FLT_1, 3\n"
        "TANK_1.AD_VALUE_FLT_15, 5\nTANK_1.DISPLAY_VALUE_99, 5\nTANK_9.NUM_CAL_PTS, 4\n"));
    LoadTankCalFile();
    const TANK_CAL& t1 = G_tankCal[0];
    EXPECT_EQ(t1.numCalPts, 2);
    EXPECT_EQ(t1.points[0].displayValue, INT32_MIN);
    EXPECT_EQ(t1.points[1].displayValue, INT32_MAX);
    EXPECT_EQ(t1.points[0].adFlight, 0) << "what follows the number is not read";
    EXPECT_TRUE(std::isfinite(t1.segments[0][0].slope));
    EXPECT_TRUE(std::isfinite(t1.segments[0][0].offset));
    SelectTankSegment(TANK_1, 5000);
    EXPECT_TRUE(std::isfinite(G_instGauge[TANK_1].offset));
    // A file that cannot be read keeps the tables.
    ASSERT_EQ(unlink(root_.Path("cfg/TANKS.QXC").c_str()), 0);
    LoadTankCalFile();
    EXPECT_EQ(G_tankCal[0].points[1].displayValue, INT32_MAX);
}

TEST_F(TankTable, PageKnobCaptureAndSave) {
    ThreePoints(TANK_1);
    G_instLimits[TANK_1].MAX = 240;
    G_instLimits[FUEL_FLOW].UNITS = 0;
    G_analogChannels[TANK_1].value = 777;
    Page();
    EXPECT_NE(Find("Configure Fuel Tank #1"), nullptr);
    EXPECT_EQ(RightAt(590.0f, 55.0f), "24.0");
    EXPECT_EQ(RightAt(473.0f, 146.0f), " AD_VALUE:  777");
    Turn([] { ConfigFuelTankPage(TANK_1); }, 3);
    EXPECT_EQ(G_instLimits[TANK_1].MAX, 243);

    // The count steps round 1..15.
    for (int i = 0; i < 6; ++i) Key([] { ConfigFuelTankPage(TANK_1); }, 2);
    Page();  // a pass draws the cursor where the keys before it left it
    ASSERT_EQ(Find("*")->top, 133.0f);
    struct Step {
        int32_t from, detents, to;
    } steps[] = {{3, 1, 4}, {15, 1, 1}, {1, -1, 15}, {14, 3, 2}, {0, 1, 1}, {19, 0, 19}};
    for (const Step& s : steps) {
        G_tankCal[0].numCalPts = s.from;
        Turn([] { ConfigFuelTankPage(TANK_1); }, s.detents);
        EXPECT_EQ(G_tankCal[0].numCalPts, s.to) << s.from << " " << s.detents;
    }
    G_tankCal[0].numCalPts = 3;

    // NEXT skips the headings to the first row; the push chooses the ground
    // column; SELECT captures the live input.
    Key([] { ConfigFuelTankPage(TANK_1); }, 2);
    Page();
    EXPECT_EQ(Find("*")->top, 172.0f);
    Key([] { ConfigFuelTankPage(TANK_1); }, 6);
    Key([] { ConfigFuelTankPage(TANK_1); }, 4);
    EXPECT_EQ(G_tankCal[0].points[0].adGround, 777);
    Turn([] { ConfigFuelTankPage(TANK_1); }, -1000);
    EXPECT_EQ(G_tankCal[0].points[0].adGround, 0) << "the ground raw stops at 0";
    Key([] { ConfigFuelTankPage(TANK_1); }, 3);
    Page();
    EXPECT_EQ(Find("*")->top, 133.0f) << "PREV skips the headings back";
    Key([] { ConfigFuelTankPage(TANK_1); }, 5);
    EXPECT_TRUE(MessageShown("Writing TANKS.QXC ... DONE"));
    EXPECT_NE(File("cfg/TANKS.QXC").find("TANK_1.AD_VALUE_GND_0, 0\n"), std::string::npos);
    EXPECT_NE(File("cfg/ENGINE.QXD").find("TANK_1.MAX, 243"), std::string::npos);
    Key([] { ConfigFuelTankPage(TANK_1); }, 1);
    EXPECT_EQ(G_calPage, 0);
}

TEST_F(TankTable, PageInLitresAndWithoutLiveInput) {
    G_instLimits[TANK_1].MAX = 240;
    G_instLimits[TANK_1].UNITS = 1;
    G_instLimits[FUEL_FLOW].UNITS = 1;
    Page();
    EXPECT_EQ(RightAt(590.0f, 55.0f), "91");  // 24.0 gallons
    EXPECT_EQ(RightAt(590.0f, 120.0f), " LITERS");
    Turn([] { ConfigFuelTankPage(TANK_1); }, 1);  // one litre
    EXPECT_EQ(G_instLimits[TANK_1].MAX, 243);  // 242.64 tenths of a gallon
    G_modules[MOD_ENG].netMode = NET_RCV;
    Page();
    EXPECT_EQ(Find("7. Num Cal Points"), nullptr);
    for (int i = 0; i < 6; ++i) Key([] { ConfigFuelTankPage(TANK_1); }, 2);
    Page();
    EXPECT_EQ(Find("*")->top, 120.0f) << "six items without the table";
    Turn([] { ConfigFuelTankPage(TANK_1); }, 1);
    EXPECT_EQ(G_instLimits[FUEL_FLOW].UNITS, 0);
    EXPECT_EQ(G_instLimits[TANK_1].UNITS, 0);
}

// ---- the tank columns ------------------------------------------------------

using engtest::EnginePage;
using TankGauges = EnginePage;

TEST_F(TankGauges, TextsAndPercentages) {
    struct Case {
        int32_t n, value, aux, valid, fuelUnits;
        const char* text;
        int32_t percent;
    } cases[] = {
        {TANK_1, 120, 0, 1, 0, "12.0", 50},
        {TANK_1, 200, 1, 1, 0, "20+", 100},
        {TANK_1, 240, 1, 1, 0, "24.0", 100},
        {TANK_1, 300, 0, 1, 0, "24.0", 100},
        {TANK_1, -30, 0, 1, 0, "0.0", 0},
        {TANK_1, 120, 0, 1, 1, "45.4", 50},
        {TANK_3, 125, 0, 1, 0, "12", 52},
        {TANK_3, 200, 1, 1, 0, "20", 100},
        {TANK_2, 120, 0, 0, 0, "--", 0},
    };
    for (const Case& c : cases) {
        G_instLimits[c.n].MAX = 240;
        G_instLimits[c.n].MIN = 0;
        G_instLimits[FUEL_FLOW].UNITS = c.fuelUnits;
        G_instValue[c.n].value = c.value;
        G_instValue[c.n].auxValue = c.aux;
        G_instValue[c.n].sensorValid = static_cast<int8_t>(c.valid);
        UpdateTankTexts();
        EXPECT_STREQ(G_instValue[c.n].text, c.text) << c.n << " " << c.value;
        const int32_t percent = G_instValue[c.n].percent;
        EXPECT_EQ(percent, c.percent) << c.n << " " << c.value;
    }
    G_instLimits[TANK_1].MIN = 240;  // MAX equal to MIN
    UpdateTankTexts();
    int32_t percent = G_instValue[TANK_1].percent;
    EXPECT_EQ(percent, 0);
    G_instLimits[TANK_1].MAX = INT32_MAX;
    G_instLimits[TANK_1].MIN = INT32_MIN;
    G_instValue[TANK_1].value = INT32_MAX;
    UpdateTankTexts();
    percent = G_instValue[TANK_1].percent;
    EXPECT_EQ(percent, 100);
}

TEST_F(TankGauges, SixCylinderStripHidesTheAuxTanks) {
    G_engineCfg.numEgt = 4;
    Show(kPageEms);
    const int32_t xFull4 = G_instGauge[TANK_1].x;
    G_engineCfg.numEgt = 6;
    Show(kPageEms);
    EXPECT_EQ(G_instGauge[TANK_1].x, xFull4) << "the full page keeps its place";
    UpdateTankTexts();
    EXPECT_EQ(int{G_instValue[TANK_3].sensorValid}, 1);
    G_engLayout = 0;
    PlaceTankGauge(TANK_1);
    const int32_t x6 = G_instGauge[TANK_1].x;
    G_engineCfg.numEgt = 4;
    PlaceTankGauge(TANK_1);
    EXPECT_EQ(G_instGauge[TANK_1].x - x6, 9) << "9 pixels further left, where TANK_3 would stand";
    G_engineCfg.numEgt = 6;
    G_instValue[TANK_3].sensorValid = 1;
    UpdateTankTexts();
    EXPECT_EQ(int{G_instValue[TANK_3].sensorValid}, 0);
    EXPECT_TRUE(TankHidden(TANK_4));
    EXPECT_FALSE(TankHidden(TANK_2));
}

// Page 1: TANK_1 half full fills the lower half of its column in its alarm
// colour, brightest on the centre line; the upper half stays dark.
TEST_F(TankGauges, FillRowsOnTheFullPage) {
    for (int32_t t = TANK_1; t <= TANK_4; ++t) {
        G_instLimits[t] = {240, 0, 0, 60, 30, 0, 0, 0, 0, 0, t == TANK_1 ? 1 : 0, 0, 0, 0};
        G_instValue[t] = {120, 0, 1, 0, {}, 0, {}};
    }
    Show(kPageEms);
    const int32_t* b = G_instGauge[TANK_1].layout;
    const int x0 = b[kLbShapes[0]], y0 = b[kLbShapes[0] + 1], x1 = b[kLbShapes[0] + 2], y1 = b[kLbShapes[0] + 3];
    ASSERT_EQ(x1 - x0, 15);
    ASSERT_EQ(y1 - y0, 69);
    const engtest::Text* label = FindText("TANK");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->y, static_cast<float>(y0 - 24)) << "just above the column, on the screen";
    grl2test::Frame f = Draw();
    const int mid = (x0 + x1) / 2;
    const grl2test::Rgb green = engtest::PaletteRgb(ALARM_GREEN);
    auto dark = [](const grl2test::Rgb& p) { return p[0] < 30 && p[1] < 30 && p[2] < 30; };
    // 50 % moves the fill down by 34 of 69 pixels (the column at 150 %).
    // Rows clear of the tick lines (at 16.5, 34.5 and 51 at 150 %).
    auto tick = [&](int y) { return std::abs(2 * (y - y0) - 33) <= 4 || std::abs(2 * (y - y0) - 69) <= 4 ||
                                    std::abs(y - y0 - 51) <= 2; };
    for (int y = y0 + 2; y < y0 + 32; ++y)
        if (!tick(y)) {
            EXPECT_TRUE(dark(f.At(mid, y))) << "row " << y - y0;
        }
    for (int y = y0 + 37; y < y1 - 1; ++y)
        if (!tick(y)) {
            EXPECT_TRUE(grl2test::Near(f.At(mid, y), green, 40)) << "row " << y - y0;
        }
    // The side is dimmer than the centre line.
    EXPECT_LT(f.At(x0 + 2, y1 - 6)[1], f.At(mid, y1 - 6)[1]);
    EXPECT_TRUE(HasText("12.0"));

    // Empty, then full and in the low-fuel colour on the next frames.
    G_instValue[TANK_1].value = 0;
    f = Draw();
    EXPECT_TRUE(dark(f.At(mid, y1 - 6)));
    G_instValue[TANK_1].value = 240;
    f = Draw();
    EXPECT_TRUE(grl2test::Near(f.At(mid, y0 + 4), green, 40));
    G_instValue[TANK_1].value = 20;  // below RED_LOW
    f = Draw();
    EXPECT_TRUE(grl2test::Near(f.At(mid, y1 - 2), engtest::PaletteRgb(ALARM_RED), 40));
}

}  // namespace
