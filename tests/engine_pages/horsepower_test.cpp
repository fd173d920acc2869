// Percent horsepower: HORSEPWR.QXD in a temporary root (the built-in table,
// row gaps, bad values), the estimate by RPM, manifold pressure, temperature
// and altitude, and the HP box on page 1.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <string>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "svn/flightdata_merge.h"
#include "tests/engine_pages/engine_page_fixture.h"
#include "tests/support/test_support.h"
#include "ui/messages.h"

using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

class Horsepower : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        mkdir(root_.Path("cfg").c_str(), 0755);
        std::memcpy(saved_, G_modules, sizeof saved_);
        ResetEngineState();
        ResetEnginePagesState();
        ResetMessageState();
        ResetFlightData();
        G_AirData = AIR_DATA{};
        G_modules[MOD_AIR].hwMode = OFFLINE;
    }
    void TearDown() override {
        std::memcpy(G_modules, saved_, sizeof saved_);
        ResetEngineState();
        ResetEnginePagesState();
        ResetMessageState();
        ResetFlightData();
    }
    void Put(const std::string& text) { ASSERT_TRUE(WriteFile(root_.Path("cfg/HORSEPWR.QXD"), text)); }
    std::string File() { return ReadFile(root_.Path("cfg/HORSEPWR.QXD")); }
    // One estimate at rpm (whole), manifold (tenths of inHg), OAT (tenths F).
    static void Run(int32_t rpm, int32_t map, int32_t oat = 590, bool valid = true, bool oatValid = true) {
        G_instValue[RPM] = {rpm * 10, 0, 1, 0, {}, 0, {}};
        G_instValue[MANIFOLD] = {map, 0, static_cast<int8_t>(valid ? 1 : 0), 0, {}, 0, {}};
        G_instValue[OAT].value = oat;
        G_instValue[OAT].sensorValid = static_cast<int8_t>(oatValid ? 1 : 0);
        ComputeHorsepower();
    }
    static int32_t Shown(const char* text) {
        for (const MSG_ENTRY& m : G_msgRing)
            if (m.inUse && std::strcmp(m.text, text) == 0) return m.boxColour;
        return -1;
    }
    TempRoot root_;
    MODULE_CFG saved_[MODULE_COUNT];
};

constexpr const char* kDefaultFile =
    "RATED_HP, 180\nENABLE, 1\n"
    "RPM_1, 2000\nMAP55_1, 21.6\nMAP75_1, 26.7\nRPM_2, 2100\nMAP55_2, 21.0\nMAP75_2, 26.0\n"
    "RPM_3, 2200\nMAP55_3, 20.3\nMAP75_3, 25.2\nRPM_4, 2300\nMAP55_4, 19.8\nMAP75_4, 24.6\n"
    "RPM_5, 2400\nMAP55_5, 19.2\nMAP75_5, 23.9\nRPM_6, 2500\nMAP55_6, 18.9\nMAP75_6, 23.5\n"
    "RPM_7, 2600\nMAP55_7, 18.6\nMAP75_7, 23.2\nRPM_8, 2700\nMAP55_8, 18.2\nMAP75_8, 22.7\n"
    "ALT_1, 2000\nHPDELTA_1, 2.3\nALT_2, 4000\nHPDELTA_2, 4.6\nALT_3, 6000\nHPDELTA_3, 6.9\n"
    "ALT_4, 8000\nHPDELTA_4, 9.1\nALT_5, 10000\nHPDELTA_5, 11.4\nALT_6, 12000\nHPDELTA_6, 13.7\n"
    "ALT_7, 14000\nHPDELTA_7, 16.0\n";

// No file: the built-in table is written (with its message) and read back.
TEST_F(Horsepower, MissingFileWritesTheBuiltInTable) {
    LoadHorsepowerFile();
    EXPECT_EQ(File(), kDefaultFile);
    EXPECT_EQ(Shown("Writing HORSEPWR.QXD ... DONE"), 6);
    EXPECT_EQ(G_hp.ratedTenths, 1800);
    EXPECT_EQ(G_hp.numRpm, 8);
    EXPECT_EQ(G_hp.numAlt, 7);
    EXPECT_EQ(G_instLimits[HP].ENABLE, 1);
    EXPECT_FLOAT_EQ(G_hp.rpmPieces[3].slope, 7.5f);
    EXPECT_FLOAT_EQ(G_hp.rpmPieces[3].offset, -495.0f);
    EXPECT_EQ(G_hp.rpmPieces[7].start, 2600);  // the last piece repeats the one before
    // The file cannot be written either: the built-in rows without pieces.
    ASSERT_EQ(std::remove(root_.Path("cfg/HORSEPWR.QXD").c_str()), 0);
    ASSERT_EQ(rmdir(root_.Path("cfg").c_str()), 0);
    ASSERT_TRUE(WriteFile(root_.Path("cfg"), "not a folder"));
    ResetMessageState();
    LoadHorsepowerFile();
    EXPECT_EQ(Shown("Writing HORSEPWR.QXD ... ERROR"), 2);
    EXPECT_EQ(G_hp.numRpm, 8);
    EXPECT_EQ(G_hp.rpmPieces[3].slope, 0.0f);
    Run(2350, 220);
    EXPECT_EQ(G_hp.hpTenths, 0);
}

// The estimate on the built-in table.
TEST_F(Horsepower, EstimateCases) {
    LoadHorsepowerFile();
    struct Case {
        const char* name;
        int32_t rpm, map, oat;
        float gpsAlt;
        int32_t hp, percent, valid;
    };
    const Case cases[] = {
        {"2350 RPM, 22.0 inHg, standard day", 2350, 220, 590, kNoGpsAltitude, 1155, 642, 1},
        // 1 F warmer: -0.17 tenths of inHg, 7.5 x 0.17 = 1.3 tenths of a HP less.
        {"one degree warmer", 2350, 220, 600, kNoGpsAltitude, 1154, 641, 1},
        // 5000 ft on the GPS, temperature standard there: + 57.5 tenths.
        {"5000 ft", 2350, 220, 590 - 180, 5000.0f, 1213, 674, 1},
        // 1000 ft: the first interval's line, 11.5 tenths.
        {"1000 ft", 2350, 220, 590 - 36, 1000.0f, 1167, 648, 1},
        {"2650 RPM on the 2600 line", 2650, 200, 590, kNoGpsAltitude, 1100, 611, 1},
        {"2750 RPM on the 2600 line", 2750, 200, 590, kNoGpsAltitude, 1100, 611, 1},
        {"450 RPM is a valid 0", 450, 220, 590, kNoGpsAltitude, 0, 0, 1},
        {"far over the rated power", 2000, 900, 590, kNoGpsAltitude, 1800, 1000, 1},
        {"far under", 2000, 0, 590, kNoGpsAltitude, 0, 0, 1},
    };
    for (const Case& c : cases) {
        G_FlightData.gpsValid = c.gpsAlt != kNoGpsAltitude ? 1 : 0;
        G_FlightData.gpsAlt = c.gpsAlt;
        Run(c.rpm, c.map, c.oat);
        EXPECT_EQ(G_hp.hpTenths, c.hp) << c.name;
        EXPECT_EQ(G_hp.percentTenths, c.percent) << c.name;
        EXPECT_EQ(G_hp.valid, c.valid) << c.name;
    }
    Run(2350, 220, 590, false);
    EXPECT_EQ(G_hp.hpTenths, 0);
    EXPECT_EQ(G_hp.valid, 0);
    // An OAT that is not valid (no sensor, or its curve refused) corrects
    // nothing: the air is taken as standard, whatever number the OAT holds.
    for (int32_t oat : {900, -400, 16000}) {
        Run(2350, 220, oat, true, false);
        EXPECT_EQ(G_hp.hpTenths, 1155) << oat;
        EXPECT_EQ(G_hp.valid, 1) << oat;
    }
    Run(2350, 220, 900);
    EXPECT_EQ(G_hp.hpTenths, 1115);  // 31 F warmer: 5.3 tenths of inHg less
}

// The altitude piece is the one that holds the altitude the correction is
// computed at: with the air data invalid that is the GPS altitude, whatever
// the air-data record holds.
TEST_F(Horsepower, AltitudePieceFollowsTheAltitudeUsed) {
    LoadHorsepowerFile();
    G_AirData.altitude = G_AirData.pressAlt = 20000;
    G_FlightData.airValid = 0;
    G_FlightData.gpsValid = 1;
    G_FlightData.gpsAlt = 5000.0f;
    Run(2350, 220, 590 - 180);
    EXPECT_EQ(G_hp.hpTenths, 1213);  // 1155 + 57.5 of the 4000..6000 line
    // Air data configured and valid: its altitudes.
    G_modules[MOD_AIR].hwMode = INTERNAL;
    G_FlightData.airValid = 1;
    G_FlightData.airBaroAlt = 5000.0f;
    G_FlightData.airPressAlt = 5000.0f;
    G_FlightData.gpsAlt = 14000.0f;
    Run(2350, 220, 590 - 180);
    EXPECT_EQ(G_hp.hpTenths, 1213);
}

// Small tables, rated power 0, gaps in the row numbers.
TEST_F(Horsepower, TableShapes) {
    struct Case {
        const char* name;
        const char* file;
        int32_t rpm, map;
        int32_t numRpm, hp, percent, valid;
    };
    const Case cases[] = {
        {"two RPM rows: the altitude correction only", "RATED_HP, 180\nRPM_1, 2000\nMAP55_1, 20\nMAP75_1, 25\n"
         "RPM_2, 2500\nMAP55_2, 19\nMAP75_2, 24\nALT_1, 0\nHPDELTA_1, 10\nALT_2, 1000\nHPDELTA_2, 10\n"
         "ALT_3, 2000\nHPDELTA_3, 10\n", 2300, 220, 2, 100, 56, 1},
        {"one RPM row: invalid", "RATED_HP, 180\nRPM_1, 2000\nMAP55_1, 20\nMAP75_1, 25\n", 2300, 220, 1, 0, 0, 0},
        {"rated 0: always 0", "RATED_HP, 0\nRPM_1, 2000\nMAP55_1, 20\nMAP75_1, 25\nRPM_2, 2100\nMAP55_2, 20\n"
         "MAP75_2, 25\nRPM_3, 2200\nMAP55_3, 20\nMAP75_3, 25\n", 2100, 220, 3, 0, 0, 1},
        // Rows 1, 3 and 5 are the three rows, in number order; the MAP keys of
        // a row without an RPM key count for nothing.
        {"gaps in the row numbers", "RATED_HP, 180\nRPM_5, 2400\nMAP55_5, 19.2\nMAP75_5, 23.9\n"
         "RPM_1, 2000\nMAP55_1, 21.6\nMAP75_1, 26.7\nMAP55_2, 1\nMAP75_2, 99\nRPM_3, 2300\nMAP55_3, 19.8\n"
         "MAP75_3, 24.6\n", 2350, 220, 3, 1155, 642, 1},
    };
    for (const Case& c : cases) {
        Put(c.file);
        LoadHorsepowerFile();
        Run(c.rpm, c.map);
        EXPECT_EQ(G_hp.numRpm, c.numRpm) << c.name;
        EXPECT_EQ(G_hp.hpTenths, c.hp) << c.name;
        EXPECT_EQ(G_hp.percentTenths, c.percent) << c.name;
        EXPECT_EQ(G_hp.valid, c.valid) << c.name;
    }
    EXPECT_EQ(G_hp.rpmRows[0].key, 2000);
    EXPECT_EQ(G_hp.rpmRows[1].key, 2300);
    EXPECT_EQ(G_hp.rpmRows[2].key, 2400);
}

// Values from the card: no crash, no undefined arithmetic, saturated words.
TEST_F(Horsepower, BadValuesSaturate) {
    Put("RATED_HP, 2147483647\nRATED_HP, 5\nENABLE, 7\nENABLE, 0\n"
        "RPM_1, 99999999999\nMAP55_1, 1e300\nMAP75_1, -1e300\n"
        "RPM_2, -5\nMAP55_2, 0\nMAP75_2, 1e999\n"
        "RPM_3, 0abc\nMAP55_3, -3.25\nMAP75_3, \n"
        "RPM_25, 1\nRPM_0, 1\nRPM_01, 1\nRPM_1x, 1\nrpm_4, 1\n"
        "ALT_1, -2147483649\nHPDELTA_1, 2147483647.9\nALT_2, -2147483648\nHPDELTA_2, -1.25\n"
        "ALT_3, 0\nHPDELTA_3, 0\n");
    LoadHorsepowerFile();
    EXPECT_EQ(G_hp.ratedTenths, INT32_MAX);
    EXPECT_EQ(G_hp.enable, 7);
    EXPECT_EQ(G_hp.numRpm, 3);
    EXPECT_EQ(G_hp.rpmRows[0].key, INT32_MAX);
    EXPECT_EQ(G_hp.rpmRows[0].value, INT32_MAX);
    EXPECT_EQ(G_hp.map75Rows[0].value, INT32_MIN);
    EXPECT_EQ(G_hp.rpmRows[1].value, 0);
    EXPECT_EQ(G_hp.map75Rows[1].value, INT32_MAX);
    EXPECT_EQ(G_hp.rpmRows[2].key, 0);
    EXPECT_EQ(G_hp.rpmRows[2].value, -33);  // -32.5 away from zero
    EXPECT_EQ(G_hp.map75Rows[2].value, 0);  // empty value: not read
    EXPECT_EQ(G_hp.numAlt, 3);
    EXPECT_EQ(G_hp.altRows[0].key, INT32_MIN);
    EXPECT_EQ(G_hp.altRows[0].value, INT32_MAX);
    EXPECT_EQ(G_hp.altRows[1].value, -13);
    for (int32_t rpm : {600, 2000, INT32_MAX / 10}) {
        for (float alt : {0.0f, -3e38f, 3e38f}) {
            G_FlightData.gpsValid = 1;
            G_FlightData.gpsAlt = alt;
            Run(rpm, INT32_MAX, INT32_MIN);
            EXPECT_GE(G_hp.hpTenths, 0);
        }
    }
    // Written back: signs in front of the tenths, saturated rated power.
    WriteHorsepowerFile();
    const std::string f = File();
    EXPECT_NE(f.find("RATED_HP, 214748364\n"), std::string::npos) << f;
    EXPECT_NE(f.find("MAP55_3, -3.3\n"), std::string::npos) << f;
    EXPECT_NE(f.find("MAP75_1, -214748364.8\n"), std::string::npos) << f;
    EXPECT_NE(f.find("HPDELTA_2, -1.3\n"), std::string::npos) << f;
}

}  // namespace

namespace engtest {
namespace {

class HpBox : public EnginePage {};

// The HP box of page 1 below the RPM dial: the percentage while the engine
// data is current, "---" otherwise; drawn and read back.
TEST_F(HpBox, TextAndPixels) {
    G_instLimits[HP].ENABLE = 1;
    G_instValue[HP] = {642, 1155, 1, 0, {}, 0, {}};
    G_engDataFresh = 40;
    Show(1);
    Draw();
    const Text* t = FindText("64%");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->colour, 31);
    EXPECT_EQ(t->x, G_instGauge[RPM].x - 5.0f) << "centred 5 pixels left of the RPM dial's origin";
    EXPECT_EQ(t->y, G_engRegion.y0 + 48.0f);
    const Text* hp = FindText("HP");
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->colour, 8);
    EXPECT_EQ(hp->y - t->y, 24.0f);
    const int tx = static_cast<int>(t->x), ty = static_cast<int>(t->y);
    // The frame's texts alone: the white percentage where the box stands.
    auto lit = [&]() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderFontList(&G_fontList2);
        grl2test::Frame frame;
        EXPECT_TRUE(frame.Read());
        int n = 0;
        for (int y = ty; y < ty + 27; ++y)
            for (int x = tx - 30; x < tx + 30; ++x) n += Hue(frame.At(x, y)) == 'w' ? 1 : 0;
        return n;
    };
    const int with = lit();
    G_instLimits[HP].ENABLE = 0;
    Draw();
    EXPECT_GT(with, lit() + 30) << "text at " << tx << ", " << ty;
    G_instLimits[HP].ENABLE = 1;
    EXPECT_STREQ(G_instValue[HP].text, "64%");

    G_engDataFresh = 0;
    Draw();
    EXPECT_TRUE(HasText("---"));
    G_engDataFresh = 40;
    G_instValue[HP] = {0, 0, 1, 0, {}, 0, {}};
    Draw();
    EXPECT_TRUE(HasText("00%"));
    G_instValue[HP].value = INT32_MAX;
    Draw();
    EXPECT_EQ(std::strlen(G_instValue[HP].text), 7u);
}

}  // namespace
}  // namespace engtest
