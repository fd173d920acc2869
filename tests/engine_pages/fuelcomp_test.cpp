// The fuel computer: endurance and the fuel message, the fill actions, the
// range figures from the navigation source, and the fuel box on page 1 drawn
// by Mesa on the manual tick clock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "tests/engine_pages/engine_page_fixture.h"
#include "tests/support/test_support.h"

namespace {

class FuelComputer : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        TickUseManualClock(1000000);
        saved_ = G_modules[MOD_ENG];
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        ResetEngineState();
        ResetEnginePagesState();
        G_Nav = NAV_DATA{};
        G_modules[MOD_ENG].netMode = NET_OFF;
    }
    void TearDown() override {
        G_modules[MOD_ENG] = saved_;
        G_Nav = NAV_DATA{};
        ResetEngineState();
        ResetEnginePagesState();
    }
    static std::string Log() { return testsupport::ReadFile(kSysLogPath); }
    static NAV_SOURCE& Source(int n) { return *reinterpret_cast<NAV_SOURCE*>(G_Nav.src[n]); }
    testsupport::TempRoot root_;
    MODULE_CFG saved_;
};

std::vector<uint8_t> Msg() { return {G_fuelOutMsg, G_fuelOutMsg + sizeof G_fuelOutMsg}; }
std::vector<uint8_t> Bytes(char unit, const char* digits) {
    std::vector<uint8_t> m{0x02, static_cast<uint8_t>(unit)};
    for (const char* p = digits; *p != '\0'; ++p) m.push_back(static_cast<uint8_t>(*p));
    m.push_back(0x03);
    return m;
}

// Endurance, its text and the 13-byte message, byte for byte.
TEST_F(FuelComputer, EnduranceAndFuelMessage) {
    struct Case {
        const char* name;
        int32_t units;   // UNITS of FUEL_FLOW
        double rem;      // GALS_REM, tenths
        int32_t remInst; // FUEL_COMP.auxValue
        int32_t flow;    // FUEL_FLOW.value
        int32_t secs;
        const char* text;
        std::vector<uint8_t> msg;
    };
    const Case cases[] = {
        {"30 gal at 8.5 gph", 0, 300, 300, 85, 12706, "03:31", Bytes('G', "00303" "58003")},
        {"the same in litres", 1, 300, 300, 85, 12706, "03:31", Bytes('L', "41106" "23005")},
        {"no flow", 0, 300, 300, 0, 0, "00:00", Bytes('G', "00303" "00000")},
        {"R 12345 is sent as 9999", 0, 12345, 12345, 85, 522847, "145:14", Bytes('G', "99996" "58003")},
        {"F 99999 litres/h is sent as 9999", 1, 10, 10, 99999, 0, "00:00", Bytes('L', "40004" "99996")},
        {"negative totals send 0", 0, -300, -300, 85, -12705, "-3:31", Bytes('G', "00000" "58003")},
    };
    for (const Case& c : cases) {
        G_instLimits[FUEL_FLOW].UNITS = c.units;
        G_NVRam.galsRem = c.rem;
        G_instValue[FUEL_COMP].auxValue = c.remInst;
        G_instValue[FUEL_FLOW].value = c.flow;
        UpdateFuelEndurance();
        EXPECT_EQ(int32_t{G_NVRam.enduranceSecs}, c.secs) << c.name;
        EXPECT_STREQ(G_NVRam.enduranceText, c.text) << c.name;
        EXPECT_EQ(Msg(), c.msg) << c.name;
    }
    // The totals of a display that receives its engine data come from the link.
    G_modules[MOD_ENG].netMode = NET_RCV;
    G_instValue[FUEL_COMP].value = 42;
    G_instValue[FUEL_COMP].auxValue = 170;
    G_instValue[FUEL_COMP].sensorValid = 1;
    G_instValue[FUEL_FLOW].value = 85;
    G_instLimits[FUEL_FLOW].UNITS = 0;
    UpdateFuelEndurance();
    EXPECT_EQ(double{G_NVRam.galsUsed}, 42.0);
    EXPECT_EQ(double{G_NVRam.galsRem}, 170.0);
    EXPECT_EQ(int32_t{G_NVRam.enduranceSecs}, 7200);
    // Totals not marked valid (the values cleared) leave the stored ones.
    G_instValue[FUEL_COMP] = {};
    UpdateFuelEndurance();
    EXPECT_EQ(double{G_NVRam.galsUsed}, 42.0);
    EXPECT_EQ(double{G_NVRam.galsRem}, 170.0);
}

// A total beyond anything a float holds gives a saturated endurance.
TEST_F(FuelComputer, HugeTotalSaturatesEndurance) {
    G_NVRam.galsRem = 1e300;
    G_instValue[FUEL_FLOW].value = 1;
    UpdateFuelEndurance();
    EXPECT_EQ(int32_t{G_NVRam.enduranceSecs}, INT32_MAX);
    G_NVRam.galsRem = std::nan("");
    UpdateFuelEndurance();
    EXPECT_EQ(int32_t{G_NVRam.enduranceSecs}, 0);
}

// The fills: totals in tenths, FUEL_COMP truncated, the log in the unit shown
// (tenths / 10), the event to the other displays.
TEST_F(FuelComputer, FillMainsAndFillAll) {
    const int32_t sizes[4] = {250, 250, 100, 100};
    for (int t = 0; t < 4; ++t) G_instLimits[TANK_1 + t].MAX = sizes[t];
    FuelCompFillMains();
    EXPECT_EQ(double{G_NVRam.galsUsed}, 200.0);
    EXPECT_EQ(double{G_NVRam.galsRem}, 500.0);
    EXPECT_EQ(int32_t{G_instValue[FUEL_COMP].value}, 200);
    EXPECT_EQ(int32_t{G_instValue[FUEL_COMP].auxValue}, 500);
    EXPECT_EQ(int32_t{G_netEvent.msg.code}, NET_EV_FUEL_TOTALS);
    EXPECT_EQ(int32_t{G_netEvent.msg.arg[0]}, 200);
    EXPECT_EQ(int32_t{G_netEvent.msg.arg[1]}, 500);
    EXPECT_NE(Log().find("FUEL COMP: Fill Mains (GAL USED) Rem:50.0 Used:20.0\n"), std::string::npos) << Log();

    G_instLimits[FUEL_FLOW].UNITS = 1;
    FuelCompFillAll();
    EXPECT_EQ(double{G_NVRam.galsUsed}, 0.0);
    EXPECT_EQ(double{G_NVRam.galsRem}, 700.0);
    EXPECT_NE(Log().find("FUEL COMP: Fill All (LTR USED) Rem:265.0 Used:0.0\n"), std::string::npos) << Log();

    // Tank sizes at the top of the range: the sums saturate.
    for (int t = 0; t < 4; ++t) G_instLimits[TANK_1 + t].MAX = INT32_MAX;
    FuelCompFillAll();
    EXPECT_EQ(double{G_NVRam.galsRem}, 2.0 * INT32_MAX);
    EXPECT_EQ(int32_t{G_instValue[FUEL_COMP].auxValue}, INT32_MAX);
}

// The range record by source, validity, track against bearing and waypoint.
TEST_F(FuelComputer, RangeFigures) {
    struct Case {
        const char* name;
        int32_t crsSel, mapSrc, src;
        uint32_t flags;
        int16_t track, bearing;
        const char* id;  // 8 bytes, not always ended
        int32_t valid;
        float speedToWpt, distance;
        const char* wpt;
    };
    const float gs = 120.0f;
    const Case cases[] = {
        {"straight at it", 4, 1, 1, 3, 900, 900, "KOSH\0\0\0\0", 1, gs, 25.0f, "KOSH"},
        {"20 degrees across north", 4, 1, 1, 3, 100, 3500, "KOSH\0\0\0\0", 1, gs * std::cos(20.0f * M_PI / 180.0f),
         25.0f, "KOSH"},
        {"20 degrees the other way", 4, 1, 1, 3, 3500, 100, "KOSH\0\0\0\0", 1, gs * std::cos(20.0f * M_PI / 180.0f),
         25.0f, "KOSH"},
        {"89.9 degrees", 4, 1, 1, 3, 899, 0, "KOSH\0\0\0\0", 1, gs * std::cos(89.9f * M_PI / 180.0f), 25.0f, "KOSH"},
        {"90 degrees", 4, 1, 1, 3, 900, 0, "KOSH\0\0\0\0", 1, 0.0f, 25.0f, "KOSH"},
        {"eight characters, no end", 4, 1, 1, 3, 0, 0, "ABCDEFGH", 1, gs, 25.0f, "ABCDEFG"},
        {"no waypoint", 4, 1, 1, 1, 0, 0, "KOSH\0\0\0\0", 1, gs, 0.0f, "---"},
        {"internal plan on the CDI", 3, 1, 3, 3, 0, 0, "INT\0\0\0\0\0", 1, gs, 25.0f, "INT"},
        {"map source not valid", 4, 1, 1, 2, 0, 0, "KOSH\0\0\0\0", 0, 0.0f, 0.0f, ""},
        {"internal plan as the map's source", 0, 3, 3, 3, 0, 0, "KMSN\0\0\0\0", 1, gs, 25.0f, "KMSN"},
        {"map source 2, another GPS behind the map", 1, 2, 2, 3, 0, 0, "KRFD\0\0\0\0", 1, gs, 25.0f, "KRFD"},
    };
    for (const Case& c : cases) {
        G_Nav = NAV_DATA{};
        G_Nav.crsSel = c.crsSel;
        G_Nav.mapSrc = c.mapSrc;
        // The map's GPS selection points elsewhere, at a valid source of its
        // own: the range reads the map's navigation source, not it.
        G_Nav.mapGps = c.mapSrc == 0 ? 1 : 0;
        NAV_SOURCE& other = Source(G_Nav.mapGps);
        other.gpsFlags = 3;
        other.gndSpeed = 600;
        other.distToWpt = 990;
        std::memcpy(other.wptId, "WRONG\0\0\0", 8);
        NAV_SOURCE& s = Source(c.src);
        s.gpsFlags = c.flags;
        s.trackMag = c.track;
        s.brgToWpt = c.bearing;
        s.gndSpeed = 1200;
        s.distToWpt = 250;
        std::memcpy(s.wptId, c.id, 8);
        UpdateFuelRange();
        EXPECT_EQ(G_fuelRange.valid, c.valid) << c.name;
        EXPECT_NEAR(G_fuelRange.speedToWpt, c.speedToWpt, 0.01) << c.name;
        EXPECT_NEAR(G_fuelRange.distance, c.distance, 0.001) << c.name;
        EXPECT_STREQ(G_fuelRange.wptText, c.wpt) << c.name;
    }
}

}  // namespace

namespace engtest {
namespace {

class FuelBox : public EnginePage {
protected:
    void SetUp() override {
        EnginePage::SetUp();
        for (int32_t t = TANK_1; t <= TANK_4; ++t) G_instLimits[t].ENABLE = 0;
        G_instLimits[FUEL_COMP] = {};
        G_instLimits[FUEL_COMP].ENABLE = 1;
        G_instLimits[FUEL_COMP].SHIFT_ADJ = 1000;
        G_instValue[FUEL_COMP] = {100, 300, 1, 0, {}, 0, {}};  // used 10.0, remaining 30.0
        G_instValue[FUEL_FLOW].value = 85;
        G_NVRam.galsRem = 300;
        G_NVRam.galsUsed = 100;
        G_fuelRange = {GetNowTicks(), 1, 120.0f, 25.0f, 120.0f, "KOSH"};
        Show(1);
    }
    // Pixels of a hue in the value row's outline box of the full page.
    static int Count(const grl2test::Frame& f, char hue, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 120; x < 240; ++x) n += Hue(f.At(x, y)) == hue ? 1 : 0;
        return n;
    }
};

// Every mode's label and value; a mode out of range shows the remaining fuel
// and becomes 1.
TEST_F(FuelBox, ModesLabelsAndValues) {
    struct Case {
        int32_t mode;
        int32_t units;
        const char* label;
        const char* value;
        const char* lower;
    };
    // m = 120 / 8.5 = 14.1 NM per gallon; 25 NM take 1.77 gallons.
    const Case cases[] = {
        {0, 0, "GAL USED", "10.0", nullptr},
        {1, 0, "GAL REM", "30.0", nullptr},
        {0, 1, "LTR USED", "38.0", nullptr},  // 378.5 tenths -> 380
        {1, 1, "LTR REM", "113.5", nullptr},  // 1135.6 tenths -> 1135
        {2, 0, "HRS REM", "03:31", nullptr},
        {3, 0, "NM/GAL", "14.1", nullptr},
        {4, 0, "SM/GAL", "16.2", nullptr},
        {4, 1, "KM/LTR", "6.9", nullptr},
        {5, 0, "GREM AT", "KOSH", "28.2"},
        {6, 0, "GREQ TO", "KOSH", "1.8"},
        {9, 0, "GAL REM", "30.0", nullptr},
    };
    for (const Case& c : cases) {
        G_NVRam.fuelCompMode = c.mode;
        G_instLimits[FUEL_FLOW].UNITS = c.units;
        RefreshFuelComputer();
        Draw();
        EXPECT_TRUE(HasText(c.label)) << c.mode << " " << c.label;
        const Text* v = FindText(c.value);
        ASSERT_NE(v, nullptr) << c.mode << " " << c.value;
        EXPECT_EQ(v->y, 60.0f) << c.mode;
        if (c.lower != nullptr) {
            const Text* l = FindText(c.lower);
            ASSERT_NE(l, nullptr) << c.mode << " " << c.lower;
            EXPECT_EQ(l->y, 86.0f) << c.mode;
        }
    }
    EXPECT_EQ(int32_t{G_NVRam.fuelCompMode}, 1);
}

// At start the engine strip shows the stored totals before any fuel-flow
// pulse: the engine module's start (the program's own step, from the engine
// files ./run.sh installs) clears the values and sets the totals again.
TEST_F(FuelBox, StripShowsTheStoredTotalsFromTheStart) {
    testsupport::TempRoot root;
    InitSysLog();
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    for (const auto& [from, to] : {std::pair{"/scripts/samples/ENGINE.QXD", "cfg/ENGINE.QXD"},
                                   std::pair{"/tools/cfg/EGTCHT.QXC", "cfg/EGTCHT.QXC"},
                                   std::pair{"/tools/cfg/TANKS.QXC", "cfg/TANKS.QXC"}}) {
        const std::string text = testsupport::ReadFile(std::string(COCKPIT_SOURCE_DIR) + from);
        ASSERT_FALSE(text.empty()) << from;
        ASSERT_TRUE(testsupport::WriteFile(root.Path(to), text));
    }
    G_NVRam.galsUsed = 123;  // 12.3 gal
    G_NVRam.galsRem = 456;
    StartEngineMonitor();
    EXPECT_EQ(+G_instValue[FUEL_COMP].value, 123);
    EXPECT_EQ(+G_instValue[FUEL_COMP].auxValue, 456);
    EXPECT_EQ(+G_instValue[FUEL_COMP].sensorValid, 1);
    Show(kPageEfisEms);
    ASSERT_EQ(G_engLayout, 0) << "not the engine strip";
    for (const auto& [mode, label, value] : {std::tuple{0, "GAL USED", "12.3"}, std::tuple{1, "GAL REM", "45.6"}}) {
        G_NVRam.fuelCompMode = mode;
        Draw();
        EXPECT_TRUE(HasText(label)) << label;
        EXPECT_NE(FindText(value), nullptr) << label << " " << value;
    }
}

// No GPS for more than 10 s: the range modes show NOGPS in yellow; nothing
// used shows no endurance; the box is off with ENABLE 0.
TEST_F(FuelBox, NoGpsNoUseAndOff) {
    TickAdvanceManual(327681);
    for (int32_t mode = 3; mode <= 6; ++mode) {
        G_NVRam.fuelCompMode = mode;
        Draw();
        const Text* t = FindText("NOGPS");
        ASSERT_NE(t, nullptr) << mode;
        EXPECT_EQ(t->colour, 14) << mode;
    }
    EXPECT_EQ(G_fuelRange.valid, 0);
    G_NVRam.fuelCompMode = 2;
    G_instValue[FUEL_COMP].value = 0;
    Draw();
    EXPECT_TRUE(HasText("---"));
    G_instLimits[FUEL_COMP].ENABLE = 0;
    Draw();
    EXPECT_FALSE(HasText("HRS REM"));
}

// Low fuel flashes the value's box red (below RED_LOW) or yellow (below
// YELLOW_LOW), one phase a second on the manual clock.
TEST_F(FuelBox, LowFuelFlashes) {
    G_NVRam.fuelCompMode = 1;
    G_instLimits[FUEL_COMP].RED_LOW = 400;
    grl2test::Frame f = Draw();
    EXPECT_GT(Count(f, 'r', 55, 95), 20);
    TickAdvanceManual(16384);
    EXPECT_GT(Count(Draw(), 'r', 55, 95), 20) << "still in the first phase";
    TickAdvanceManual(16385);
    EXPECT_EQ(Count(Draw(), 'r', 55, 95), 0) << "second phase";
    TickAdvanceManual(32769);
    EXPECT_GT(Count(Draw(), 'r', 55, 95), 20) << "third phase";

    G_instLimits[FUEL_COMP].RED_LOW = 100;
    G_instLimits[FUEL_COMP].YELLOW_LOW = 400;
    TickAdvanceManual(32769);
    EXPECT_GT(Count(Draw(), 'y', 55, 95), 20);
    G_instLimits[FUEL_COMP].YELLOW_LOW = 200;
    f = Draw();
    EXPECT_EQ(Count(f, 'y', 55, 95) + Count(f, 'r', 55, 95), 0);
}

// The cross-check: the tank sum against the remaining fuel, with a third of
// each plateaued tank's size allowed on top of the limit.
TEST_F(FuelBox, CrossCheckLabelFlashes) {
    G_NVRam.fuelCompMode = 1;
    G_instLimits[FUEL_COMP].SHIFT_ADJ = 10;
    G_instValue[FUEL_COMP].auxValue = 250;
    G_instLimits[TANK_1].ENABLE = G_instLimits[TANK_2].ENABLE = 1;
    G_instLimits[TANK_1].MAX = 240;
    G_instValue[TANK_1] = {120, 0, 1, 0, {}, 0, {}};
    G_instValue[TANK_2] = {110, 0, 1, 0, {}, 0, {}};
    Draw();
    const Text* label = FindText("GAL REM");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->colour, 14);
    G_instValue[TANK_1].auxValue = 1;  // on its plateau: 80 more allowed
    Draw();
    label = FindText("GAL REM");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->colour, 31);
}

}  // namespace
}  // namespace engtest
