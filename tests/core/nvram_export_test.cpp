// Text export of the settings record (cfg/NVRAM.QXD) and its import.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/nvram.h"
#include "core/syslog.h"
#include "tests/support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

class NVRamExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        mkdir(root_.Path("cfg").c_str(), 0755);
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        std::memset(&G_NVRamFiles, 0, sizeof G_NVRamFiles);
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
    void Import(const std::string& text) {
        ASSERT_TRUE(WriteFile(root_.Path("cfg/NVRAM.QXD"), text));
        ImportNVRam();
    }
    TempRoot root_;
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
        float degrees;
        const char* text;
    };
    const Case cases[] = {{45.0123f, "45.0123"}, {-0.5f, "-0.5000"},  {-122.5f, "-122.5000"},
                          {0.0f, "0.0000"},      {-0.00004f, "0.0000"}, {179.99999f, "180.0000"}};
    for (const Case& c : cases) {
        G_NVRam.lastLatitude = c.degrees;
        EXPECT_EQ(Value("LAST_LATITUDE"), c.text) << c.degrees;
    }
}

TEST_F(NVRamExportTest, ImportStoresEveryKnownKey) {
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    Import("hobbs_time, 12345\n"
           "CYL_GAUGE_TYPE,  BAR\n"
           "GALS_USED, 40\n"
           "LAST_LATITUDE, -45.5\n"
           "DIM_PERCENT, 55\n"
           "AP_PITCH_DGAIN, 70000\n"
           "CLOCK_FORMAT, 258\n"
           "SVN_ENABLE, 1\n"
           "SVN_TAWS_ENABLE, 7\n"
           "MAJOR_REL, 7\n"
           "UNKNOWN_KEY, 5\n"
           "WRITECOUNT, 90\r\n"
           "SCREEN_CONFIG,\t4\n");
    EXPECT_FLOAT_EQ(+G_NVRam.hobbsTime, 1234.5f);
    EXPECT_EQ(+G_NVRam.cylGaugeType, 0);
    EXPECT_DOUBLE_EQ(+G_NVRam.galsUsed, 40.0);
    EXPECT_FLOAT_EQ(+G_NVRam.lastLatitude, -45.5f);
    EXPECT_EQ(+G_NVRam.dimLevel, 550);
    EXPECT_EQ(+G_NVRam.apGains[ApGainIndex(4, 3)], 70000 & 0xFFFF);  // the field's own width
    EXPECT_EQ(+G_NVRam.clockFormat, 2);
    EXPECT_EQ(+G_NVRam.svnFlags, 3);
    EXPECT_EQ(+G_NVRam.majorRel, 0);  // never read back
    EXPECT_EQ(+G_NVRam.screenConfig, 4);
    // The import saves both copies at once.
    EXPECT_EQ(+G_NVRam.writeCount, 92u);
    EXPECT_EQ(ReadFile(root_.Path("qxsnvram1")).size(), 989u);
    EXPECT_EQ(ReadFile(root_.Path("qxsnvram2")).size(), 989u);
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
    G_NVRam.apGains[ApGainIndex(2, 1)] = 1234;
    G_NVRam.svnAltMode = 2;
    G_NVRam.oatUnits = 1;
    ASSERT_GT(ExportNVRam(), 0);
    const NVRAM_RECORD before = G_NVRam;
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    EXPECT_EQ(ImportNVRam(), 67);
    EXPECT_EQ(+G_NVRam.serialNum, +before.serialNum);
    EXPECT_EQ(+G_NVRam.masterVolume, 42);
    EXPECT_EQ(+G_NVRam.pitchAdj, -120);
    EXPECT_NEAR(+G_NVRam.lastLongitude, -122.3088f, 1e-4);
    EXPECT_NEAR(+G_NVRam.tachTime, 88.3f, 1e-4);
    EXPECT_EQ(+G_NVRam.apGains[ApGainIndex(2, 1)], 1234);
    EXPECT_EQ(+G_NVRam.svnAltMode, 2);
    EXPECT_EQ(+G_NVRam.svnFlags, +before.svnFlags);
    EXPECT_EQ(+G_NVRam.oatUnits, 1);
    EXPECT_EQ(+G_NVRam.dimLevel, 1000);
    EXPECT_EQ(+G_NVRam.screenEnable, 0x2FEu);
}

}  // namespace
