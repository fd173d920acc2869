// Text export of the settings record (cfg/NVRAM.QXD) and its import.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/nvram.h"
#include "core/syslog.h"
#include "tests/core/settings_fixture.h"
#include "tests/support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

class NVRamExportTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        SetNVRamDefaults();
    }
    // The export as (key, value) lines.
    std::vector<std::pair<std::string, std::string>> Exported() {
        EXPECT_GT(ExportNVRam(), 0);
        std::vector<std::pair<std::string, std::string>> lines;
        std::istringstream in(ReadFile(root_.Path("cfg/NVRAM.QXD")));
        std::string line;
        while (std::getline(in, line)) {
            size_t comma = line.find(", ");
            lines.emplace_back(line.substr(0, comma), comma == std::string::npos ? "" : line.substr(comma + 2));
        }
        return lines;
    }
    std::string Value(const std::string& key) {
        for (auto& [k, v] : Exported())
            if (k == key) return v;
        return "<missing>";
    }
    // Imports the lines after the three version keys that make a file an export.
    int Import(const std::string& text) {
        EXPECT_TRUE(WriteFile(root_.Path("cfg/NVRAM.QXD"), kVersionLines + text));
        return ImportNVRam();
    }
    static constexpr const char* kVersionLines = "MAJOR_REL, 8\nMINOR_REL, 8\nBUG_FIX, 35\n";
};

TEST_F(NVRamExportTest, SixtySevenKeysInFileOrder) {
    const char* keys[] = {
        "SERIAL_NUM", "MAJOR_REL", "MINOR_REL", "BUG_FIX", "ADMIN_USER", "CLOCK_FORMAT",
        "MASTER_VOLUME", "SCREEN_CONFIG", "SCREEN_ENABLE", "SERIAL_DEBUG_ON", "NET_DEBUG_LOGS_ON",
        "LAST_LATITUDE", "LAST_LONGITUDE", "WRITECOUNT", "ERRORCOUNT", "ERASECOUNT", "GALS_USED",
        "GALS_REM", "HOBBS_TIME", "TACH_TIME", "TODAY_TIME", "TODAY_DATE", "LAST_FLIGHT",
        "CYL_GAUGE_TYPE", "OAT_UNITS", "WINDS_GAUGE_ON", "DALT_GAUGE_ON", "TAS_GAUGE_ON", "PITCH_ADJ",
        "HEADING_ADJ", "ROLL_ADJ", "AHRS_DEBUG", "TARGET_TYPE", "ROLL_SCALE_ON", "HEADING_ON",
        "AOA_GAUGE_ON", "AOA_DECLUTTER_ON", "DIM_PERCENT", "G_METER_ON", "GMETER_MAX", "GMETER_MIN",
        "AP_MIN_SPD", "AP_MAX_SPD", "AP_LAT_PGAIN", "AP_LAT_IGAIN", "AP_LAT_DGAIN", "AP_LAT_IRANGE",
        "AP_ALTHOLD_PGAIN", "AP_ALTHOLD_IGAIN", "AP_ALTHOLD_DGAIN", "AP_ALTHOLD_IRANGE",
        "AP_VSHOLD_PGAIN", "AP_VSHOLD_IGAIN", "AP_VSHOLD_DGAIN", "AP_VSHOLD_IRANGE",
        "AP_APROACH_PGAIN", "AP_APROACH_IGAIN", "AP_APROACH_DGAIN", "AP_APROACH_IRANGE",
        "AP_PITCH_PGAIN", "AP_PITCH_IGAIN", "AP_PITCH_DGAIN", "AP_PITCH_IRANGE", "SVN_ENABLE",
        "SVN_ALT_MODE", "SVN_TAWS_ENABLE", "SVN_TAWS_MINSPD",
    };
    auto lines = Exported();
    ASSERT_EQ(lines.size(), 67u);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].first, keys[i]) << i;
    EXPECT_NE(ReadFile(root_.Path(kSysLogPath)).find("INFO: Writing 67 lines into cfg/NVRAM.QXD \n"),
              std::string::npos);
}

TEST_F(NVRamExportTest, ValuesAreFormattedAsStored) {
    G_NVRam.serialNum = 61000;
    G_NVRam.screenEnable = 0x2FE;
    G_NVRam.galsUsed = 12.5;
    G_NVRam.galsRem = -3.5;
    G_NVRam.hobbsTime = 1234.56f;
    G_NVRam.lastFlight = 0.04f;
    G_NVRam.dimLevel = 995;
    G_NVRam.cylGaugeType = 2;
    G_NVRam.svnFlags = 2;
    G_NVRam.writeCount = 4000000000u;
    G_NVRam.apGains[ApGainIndex(0, 0)] = 65535;
    G_NVRam.apGains[ApGainIndex(0, 3)] = 500;
    G_NVRam.apGains[ApGainIndex(4, 2)] = 300;
    G_NVRam.apMaxSpd = 250;
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"SERIAL_NUM", "61000"},    {"MAJOR_REL", "8"},         {"BUG_FIX", "35"},
        {"SCREEN_ENABLE", "766"},   {"GALS_USED", "13"},        {"GALS_REM", "-4"},
        {"HOBBS_TIME", "12346"},    {"LAST_FLIGHT", "0"},       {"DIM_PERCENT", "100"},
        {"CYL_GAUGE_TYPE", "ENG"},  {"SVN_ENABLE", "0"},        {"SVN_TAWS_ENABLE", "1"},
        {"WRITECOUNT", "4000000000"}, {"AP_LAT_IRANGE", "65535"}, {"AP_LAT_DGAIN", "500"},
        {"AP_PITCH_IGAIN", "300"},  {"AP_MAX_SPD", "250"},      {"SVN_TAWS_MINSPD", "100"},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.key), c.value) << c.key;
    G_NVRam.cylGaugeType = 0;
    EXPECT_EQ(Value("CYL_GAUGE_TYPE"), "BAR");
}

TEST_F(NVRamExportTest, PositionHasExactlyFourDecimals) {
    struct Case {
        float latitude, longitude;
        const char* latText;
        const char* lonText;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {45.0123f, -122.5f, "45.0123", "-122.5000"},
        {-0.5f, 179.99999f, "-0.5000", "180.0000"},
        {0.0f, -0.00004f, "0.0000", "0.0000"},
        {-90.0f, -180.0f, "-90.0000", "-180.0000"},
        // What no position can be is written as the default position, never
        // converted: a NaN or a huge value would overflow the integer rounding.
        {nan, nan, "47.4502", "-122.3088"},
        {3e38f, -3e38f, "47.4502", "-122.3088"},
        {-inf, inf, "47.4502", "-122.3088"},
        {90.0001f, -180.001f, "47.4502", "-122.3088"},
    };
    for (const Case& c : cases) {
        G_NVRam.lastLatitude = c.latitude;
        G_NVRam.lastLongitude = c.longitude;
        EXPECT_EQ(Value("LAST_LATITUDE"), c.latText) << c.latitude;
        EXPECT_EQ(Value("LAST_LONGITUDE"), c.lonText) << c.longitude;
    }
}

TEST_F(NVRamExportTest, DamagedFloatingPointValuesAreWrittenAsTheirDefaults) {
    G_NVRam.galsUsed = std::numeric_limits<double>::quiet_NaN();
    G_NVRam.galsRem = 1e300;
    G_NVRam.hobbsTime = std::numeric_limits<float>::infinity();
    G_NVRam.tachTime = -3e38f;
    G_NVRam.dimLevel = INT32_MIN;
    EXPECT_EQ(Value("GALS_USED"), "0");
    EXPECT_EQ(Value("GALS_REM"), "0");
    EXPECT_EQ(Value("HOBBS_TIME"), "0");
    EXPECT_EQ(Value("TACH_TIME"), "0");
    EXPECT_EQ(Value("DIM_PERCENT"), "-214748365");
}

TEST_F(NVRamExportTest, ImportStoresEveryKnownKey) {
    G_NVRam.writeCount = 0;
    EXPECT_EQ(Import("hobbs_time, 12345\n"
                     "CYL_GAUGE_TYPE,  BAR\n"
                     "GALS_USED, 40\n"
                     "LAST_LATITUDE, -45.5\n"
                     "DIM_PERCENT, 55\n"
                     "AP_PITCH_DGAIN, 5000\n"
                     "CLOCK_FORMAT, 2\n"
                     "SVN_ENABLE, 1\n"
                     "SVN_TAWS_ENABLE, 7\n"
                     "UNKNOWN_KEY, 5\n"
                     "WRITECOUNT, 90\r\n"
                     "SCREEN_CONFIG,\t4\n"),
              14);  // with the three version keys
    EXPECT_FLOAT_EQ(+G_NVRam.hobbsTime, 1234.5f);
    EXPECT_EQ(+G_NVRam.cylGaugeType, 0);
    EXPECT_DOUBLE_EQ(+G_NVRam.galsUsed, 40.0);
    EXPECT_FLOAT_EQ(+G_NVRam.lastLatitude, -45.5f);
    EXPECT_EQ(+G_NVRam.dimLevel, 550);
    EXPECT_EQ(+G_NVRam.apGains[ApGainIndex(4, 3)], 5000);  // its highest
    EXPECT_EQ(+G_NVRam.clockFormat, 2);
    EXPECT_EQ(+G_NVRam.svnFlags, 3);
    EXPECT_EQ(+G_NVRam.screenConfig, 4);
    // The import saves both copies at once.
    EXPECT_EQ(+G_NVRam.writeCount, 92u);
    EXPECT_EQ(ReadFile(root_.Path("qxsnvram1")).size(), 989u);
    EXPECT_EQ(ReadFile(root_.Path("qxsnvram2")).size(), 989u);
}

TEST_F(NVRamExportTest, TheVersionIsReadBack) {
    G_NVRam.majorRel = 0;
    ASSERT_TRUE(WriteFile(root_.Path("cfg/NVRAM.QXD"), "MAJOR_REL, 7\nMINOR_REL, 11\nBUG_FIX, 2\n"));
    EXPECT_EQ(ImportNVRam(), 3);
    EXPECT_EQ(+G_NVRam.majorRel, 7);
    EXPECT_EQ(+G_NVRam.minorRel, 11);
    EXPECT_EQ(+G_NVRam.bugFix, 2);
}

// Each value is checked against its field before it is stored; a value that
// fails keeps what the record held and is logged with its key.
TEST_F(NVRamExportTest, ValuesOutsideTheirFieldAreLeftOut) {
    struct Case {
        const char* line;
        std::function<bool()> unchanged;
    };
    const Case cases[] = {
        {"DIM_PERCENT, 300000000", [] { return G_NVRam.dimLevel == 1000; }},
        {"DIM_PERCENT, -1", [] { return G_NVRam.dimLevel == 1000; }},
        {"DIM_PERCENT, 101", [] { return G_NVRam.dimLevel == 1000; }},
        {"MASTER_VOLUME, 99999999999999999999999", [] { return G_NVRam.masterVolume == 80; }},
        {"MASTER_VOLUME, 4294967295", [] { return G_NVRam.masterVolume == 80; }},
        {"MASTER_VOLUME, 101", [] { return G_NVRam.masterVolume == 80; }},
        {"MASTER_VOLUME, 12abc", [] { return G_NVRam.masterVolume == 80; }},
        {"MASTER_VOLUME, ", [] { return G_NVRam.masterVolume == 80; }},
        {"LAST_LATITUDE, nan", [] { return G_NVRam.lastLatitude == 47.4502f; }},
        {"LAST_LATITUDE, 1e30", [] { return G_NVRam.lastLatitude == 47.4502f; }},
        {"LAST_LATITUDE, 90.5", [] { return G_NVRam.lastLatitude == 47.4502f; }},
        {"LAST_LONGITUDE, -inf", [] { return G_NVRam.lastLongitude == -122.3088f; }},
        {"LAST_LONGITUDE, 180.01", [] { return G_NVRam.lastLongitude == -122.3088f; }},
        {"AP_PITCH_DGAIN, 70000", [] { return G_NVRam.apGains[ApGainIndex(4, 3)] == 500; }},
        {"AP_PITCH_DGAIN, 5001", [] { return G_NVRam.apGains[ApGainIndex(4, 3)] == 500; }},
        {"AP_VSHOLD_PGAIN, 1", [] { return G_NVRam.apGains[ApGainIndex(2, 1)] == 0; }},
        {"GMETER_MAX, -1089665431", [] { return G_NVRam.gMeterMax == 1; }},
        {"GMETER_MIN, 1001", [] { return G_NVRam.gMeterMin == 1; }},
        {"CLOCK_FORMAT, 258", [] { return G_NVRam.clockFormat == 0; }},
        {"SCREEN_CONFIG, 0", [] { return G_NVRam.screenConfig == 3; }},
        {"SCREEN_ENABLE, 767", [] { return G_NVRam.screenEnable == 0x2FE; }},
        {"SERIAL_NUM, -1", [] { return G_NVRam.serialNum == 0; }},
        {"PITCH_ADJ, 301", [] { return G_NVRam.pitchAdj == 0; }},
        {"ROLL_ADJ, -51", [] { return G_NVRam.rollAdj == 0; }},
        {"HOBBS_TIME, -5", [] { return G_NVRam.hobbsTime == 0; }},
        {"GALS_REM, 9223372036854775807", [] { return G_NVRam.galsRem == 0; }},
        {"AP_MAX_SPD, 256", [] { return G_NVRam.apMaxSpd == 250; }},
        {"OAT_UNITS, 2", [] { return G_NVRam.oatUnits == 0; }},
    };
    for (const Case& c : cases) {
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        const std::string before = ReadFile(root_.Path(kSysLogPath));
        EXPECT_EQ(Import(std::string(c.line) + "\n"), 3) << c.line;  // the version keys only
        EXPECT_TRUE(c.unchanged()) << c.line;
        const std::string key(c.line, std::strchr(c.line, ',') - c.line);
        EXPECT_NE(ReadFile(root_.Path(kSysLogPath)).substr(before.size()).find("ERROR: NVRAM.QXD " + key + " out-of-range"),
                  std::string::npos)
            << c.line;
    }
}

// A file without the three version keys is not an export: nothing of it is taken.
TEST_F(NVRamExportTest, AFileWithoutTheVersionIsNotAnExport) {
    const std::string files[] = {
        "MASTER_VOLUME, 5\n",
        "MAJOR_REL, 8\nMINOR_REL, 8\nMASTER_VOLUME, 5\n",
        "MAJOR_REL, 8\nMINOR_REL, 8\nBUG_FIX, x\nMASTER_VOLUME, 5\n",
    };
    for (const std::string& text : files) {
        SetNVRamDefaults();
        ASSERT_TRUE(WriteFile(root_.Path("cfg/NVRAM.QXD"), text));
        EXPECT_EQ(ImportNVRam(), -1) << text;
        EXPECT_EQ(+G_NVRam.masterVolume, 80) << text;
    }
    EXPECT_NE(ReadFile(root_.Path(kSysLogPath)).find("ERROR: NVRAM.QXD holds no software version, not a settings export\n"),
              std::string::npos);
}

TEST_F(NVRamExportTest, CylinderGaugeAndSyntheticVisionSwitches) {
    struct Case {
        const char* line;
        int32_t cyl;
        uint8_t svn;
    };
    const Case cases[] = {
        {"CYL_GAUGE_TYPE, BAR\n", 0, 3},      {"CYL_GAUGE_TYPE, bar\n", 1, 3},
        {"CYL_GAUGE_TYPE, ENG\n", 1, 3},      {"svn_enable, 0\n", 0, 2},
        {"SVN_DISABLE, 0\n", 0, 2},           {"SVN_TAWS_ENABLE, 0\n", 0, 1},
    };
    for (const Case& c : cases) {
        G_NVRam.cylGaugeType = 0;
        G_NVRam.svnFlags = 3;
        Import(c.line);
        EXPECT_EQ(+G_NVRam.cylGaugeType, c.cyl) << c.line;
        EXPECT_EQ(+G_NVRam.svnFlags, c.svn) << c.line;
    }
}

TEST_F(NVRamExportTest, ExportThenImportRestoresTheExportedFields) {
    G_NVRam.serialNum = 777;
    G_NVRam.masterVolume = 42;
    G_NVRam.pitchAdj = -120;
    G_NVRam.lastLongitude = -122.3088f;
    G_NVRam.tachTime = 88.3f;
    G_NVRam.apGains[ApGainIndex(1, 1)] = 1234;
    G_NVRam.svnAltMode = 2;
    G_NVRam.oatUnits = 1;
    ASSERT_GT(ExportNVRam(), 0);
    const NVRAM_RECORD before = G_NVRam;
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    EXPECT_EQ(ImportNVRam(), 67);
    EXPECT_EQ(+G_NVRam.majorRel, 8);
    EXPECT_EQ(+G_NVRam.bugFix, 35);
    EXPECT_EQ(+G_NVRam.serialNum, +before.serialNum);
    EXPECT_EQ(+G_NVRam.masterVolume, 42);
    EXPECT_EQ(+G_NVRam.pitchAdj, -120);
    EXPECT_NEAR(+G_NVRam.lastLongitude, -122.3088f, 1e-4);
    EXPECT_NEAR(+G_NVRam.tachTime, 88.3f, 1e-4);
    EXPECT_EQ(+G_NVRam.apGains[ApGainIndex(1, 1)], 1234);
    EXPECT_EQ(+G_NVRam.svnAltMode, 2);
    EXPECT_EQ(+G_NVRam.svnFlags, +before.svnFlags);
    EXPECT_EQ(+G_NVRam.oatUnits, 1);
    EXPECT_EQ(+G_NVRam.dimLevel, 1000);
    EXPECT_EQ(+G_NVRam.screenEnable, 0x2FEu);
}

}  // namespace
