// The AIRDATA files: round trips, the key rules, bad files, the OAT curve's
// one-time conversion and the repair of the airspeed curve.
#include <string>

#include "attitude/airdata.h"
#include "core/cfgfile.h"
#include "engine/calibration.h"
#include "tests/attitude/attitude_fixture.h"

using attitudetest::AttitudeTest;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class AirdataFiles : public AttitudeTest {
protected:
    void SetUp() override {
        AttitudeTest::SetUp();
        ASSERT_EQ(system(("mkdir -p " + root.home() + "/cfg").c_str()), 0);
    }
    std::string Qxd() { return ReadFile(root.Path("cfg/AIRDATA.QXD")); }
    std::string Qxc() { return ReadFile(root.Path("cfg/AIRDATA.QXC")); }
    void PutQxd(const std::string& text) { ASSERT_TRUE(WriteFile(root.Path("cfg/AIRDATA.QXD"), text)); }
    void PutQxc(const std::string& text) { ASSERT_TRUE(WriteFile(root.Path("cfg/AIRDATA.QXC"), text)); }
    static bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }
};

}  // namespace

TEST_F(AirdataFiles, ConfigRoundTripKeepsEveryWordAndTheScale) {
    INST_LIMITS& as = G_instLimits[AIRSPEED];
    as.MAX = 2000;
    as.RED_HIGH = 1539;
    as.YELLOW_HIGH = 1400;
    as.YELLOW_LOW = 905;
    as.RED_LOW = 501;
    as.MIN = 449;
    as.SHIFT_ADJ = -7;
    as.UNITS = 2;
    as.ENABLE = 1;
    as.AUDIO = 1;
    G_instLimits[ALTITUDE] = {};
    G_instLimits[ALTITUDE].UNITS = 1;
    G_instLimits[ALTITUDE].ENABLE = 1;
    G_instLimits[ALTITUDE].SHIFT_ADJ = 30;
    G_instLimits[OAT].MAX = 1500;  // edited: saved as it stands
    G_instLimits[OAT].MIN = -250;
    G_instLimits[OAT].ENABLE = 1;
    G_instLimits[SENSORTEMP].MAX = 900;
    G_instLimits[VERTSPEED].MIN = -3000;
    SaveAirdataConfig();
    const std::string text = Qxd();
    for (const char* line : {"ALTITUDE.ENABLE, 1\n", "ALTITUDE.SHIFT_ADJ, 30\n", "ALTITUDE.UNITS, 1\n",
                             "BARO.UNITS, 0\n", "SENSORTEMP.MAX, 900\n", "AIRSPEED.VNE, 1539\n",
                             "AIRSPEED.UNITS, KPH\n", "OAT.MAX, 1500\n", "OAT.MIN, -250\n", "VERTSPEED.MIN, -3000\n"})
        EXPECT_TRUE(Has(text, line)) << line << text;
    EXPECT_FALSE(Has(text, "SENSORTEMP.MIN"));  // zero words are not written
    EXPECT_EQ(text.find("ALTITUDE.ENABLE"), 0u);

    ResetEngineState();
    ResetAirDataState();
    G_modules[MOD_AIR].present = 0;
    LoadAirdataConfig();
    EXPECT_EQ(G_modules[MOD_AIR].present, 1);
    EXPECT_EQ(G_instLimits[AIRSPEED].RED_HIGH, 1539);
    EXPECT_EQ(G_instLimits[AIRSPEED].MIN, 449);
    EXPECT_EQ(G_instLimits[AIRSPEED].SHIFT_ADJ, -7);
    EXPECT_EQ(G_instLimits[AIRSPEED].UNITS, 2);
    EXPECT_EQ(G_instLimits[AIRSPEED].AUDIO, 1);
    EXPECT_EQ(G_instLimits[ALTITUDE].UNITS, 1);
    EXPECT_EQ(G_instLimits[ALTITUDE].SHIFT_ADJ, 30);
    EXPECT_EQ(G_instLimits[OAT].MAX, 1500);
    EXPECT_EQ(G_instLimits[OAT].MIN, -250);
    EXPECT_EQ(G_instLimits[SENSORTEMP].MAX, 900);
    EXPECT_EQ(G_instLimits[SENSORTEMP].MIN, 0);
    EXPECT_EQ(G_instLimits[VERTSPEED].MIN, -3000);
    EXPECT_STREQ(G_airDataScale.speedUnit, "KPH");
    EXPECT_EQ(G_airDataScale.vne, 153);
    EXPECT_EQ(G_airDataScale.vno, 140);
    EXPECT_EQ(G_airDataScale.vfe, 90);
    EXPECT_EQ(G_airDataScale.vs1, 50);
    EXPECT_EQ(G_airDataScale.vs0, 44);
    // Saved again: the same file.
    SaveAirdataConfig();
    EXPECT_EQ(Qxd(), text);
}

TEST_F(AirdataFiles, KeyRules) {
    struct Case {
        const char* file;
        int32_t altUnits, asUnits;
        const char* speedUnit;
    };
    const Case cases[] = {
        {"ALTITUDE.UNITS, M\nBARO.UNITS, 1\n", 3, 0, "KTS"},
        {"ALTITUDE.UNITS, FEET\nBARO.UNITS, 0\n", 0, 0, "KTS"},
        {"AIRSPEED.UNITS, mph\n", 0, 0, "KTS"},  // the value's letters are compared as they are
        {"airspeed.units, MPH\n", 0, 1, "MPH"},  // the key ignoring case
        {"AIRSPEED.UNITS,KPH\r\n", 0, 2, "KPH"},
        {"ALTITUDE.UNITS, 1\r\nBARO.UNITS, M\r\n", 3, 0, "KTS"},
    };
    for (const Case& c : cases) {
        ResetEngineState();
        PutQxd(c.file);
        LoadAirdataConfig();
        EXPECT_EQ(G_instLimits[ALTITUDE].UNITS, c.altUnits) << c.file;
        EXPECT_EQ(G_instLimits[AIRSPEED].UNITS, c.asUnits) << c.file;
        EXPECT_STREQ(G_airDataScale.speedUnit, c.speedUnit) << c.file;
    }
}

TEST_F(AirdataFiles, BadFilesChangeNothingOutsideTheTables) {
    const char* files[] = {
        "",
        "AIRSPEED.VNE, fast\nOAT.MAX, 99999999999999999999\nOAT.MIN, -99999999999999999999\n",
        "AIRSPEED.VNE, 21474836470\nAIRSPEED.VS0, -2147483648\n",
        "AIRSPEED.NUM_CAL_PTS, 30\nAIRSPEED.AD_VALUE_1, 5\nAIRSPEED.AD_VALUE_2, 5\nAIRSPEED.DISPLAY_VALUE_2, 400\n"
        "AIRSPEED.AD_VALUE_25, 7\nAIRSPEED.DISPLAY_VALUE_0, 3\nOAT.NUM_CAL_PTS, -4\nALTITUDE.NUM_CAL_PTS, 99999\n",
        "ALTITUDE.NUM_CAL_PTS, 3\r\nALTITUDE.AD_VALUE_1, 1000\r\nALTITUDE.AD_VALUE_2, 1000\r\n"
        "ALTITUDE.AD_VALUE_3, 1000\r\nALTITUDE.DISPLAY_VALUE_3, 2147483647\r\n",
        "no comma\n,\n, value\nKEY,\n",
    };
    for (const char* f : files) {
        ResetEngineState();
        ResetAirDataState();
        PutQxd(f);
        PutQxc(f);
        LoadAirdataConfig();
        LoadAirdataCal();
        for (int32_t inst : {ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED, OAT}) {
            EXPECT_GE(G_instCal[inst].NUM_CAL_PTS, 0) << f;
            EXPECT_LE(G_instCal[inst].NUM_CAL_PTS, kCalMaxPoints) << f;
        }
        InitAirData();
        for (int i = 0; i < 3; ++i) SampleAirData();
        FixAirspeedCal(0);
    }
    ResetEngineState();
    PutQxd("AIRSPEED.VNE, 21474836470\n");
    LoadAirdataConfig();
    EXPECT_EQ(G_instLimits[AIRSPEED].RED_HIGH, INT32_MAX);
    EXPECT_EQ(G_airDataScale.vne, INT32_MAX / 10);
}

TEST_F(AirdataFiles, OldOatCurveIsConvertedOnceAndRoundTrips) {
    // A file of the coarse converter: A/D values below the channel's low
    // limit (8000) are four times too small.
    PutQxc("OAT.NUM_CAL_PTS, 3\nOAT.DISPLAY_VALUE_1, -400\nOAT.AD_VALUE_1, 2000\n"
           "OAT.DISPLAY_VALUE_2, 600\nOAT.AD_VALUE_2, 2500\nOAT.DISPLAY_VALUE_3, 1600\nOAT.AD_VALUE_3, 9000\n");
    LoadAirdataCal();
    EXPECT_EQ(G_instCal[OAT].points[0].AD_VALUE, 8000);
    EXPECT_EQ(G_instCal[OAT].points[1].AD_VALUE, 10000);
    EXPECT_EQ(G_instCal[OAT].points[2].AD_VALUE, 9000);
    EXPECT_NE(Log().find("INFO: OAT Cal converted"), std::string::npos);
    const std::string converted = Qxc();  // written back once, marked
    EXPECT_TRUE(Has(converted, "OAT.AD_VALUE_1, 8000\n"));
    EXPECT_TRUE(Has(converted, "OAT.AD_CONVERTED, 1\n"));
    // Save, load, save, load: the saved curve.
    for (int round = 0; round < 2; ++round) {
        SaveAirdataCal();
        ResetEngineState();
        LoadAirdataCal();
        EXPECT_EQ(G_instCal[OAT].points[0].AD_VALUE, 8000) << round;
        EXPECT_EQ(G_instCal[OAT].points[1].AD_VALUE, 10000) << round;
        EXPECT_EQ(Qxc(), converted) << round;
    }
}

TEST_F(AirdataFiles, AirspeedCurveRepair) {
    // Point 1 at 5 kt and point 3 at 45 kt, linear 0.25 per count from 1000.
    PutQxc("AIRSPEED.NUM_CAL_PTS, 4\n"
           "AIRSPEED.DISPLAY_VALUE_1, 50\nAIRSPEED.AD_VALUE_1, 1200\n"
           "AIRSPEED.DISPLAY_VALUE_2, 200\nAIRSPEED.AD_VALUE_2, 1800\n"
           "AIRSPEED.DISPLAY_VALUE_3, 450\nAIRSPEED.AD_VALUE_3, 2800\n"
           "AIRSPEED.DISPLAY_VALUE_4, 2500\nAIRSPEED.AD_VALUE_4, 11000\nOAT.AD_CONVERTED, 1\n");
    LoadAirdataCal();
    // A restart within the power cycle: nothing touched.
    FixAirspeedCal(1);
    EXPECT_EQ(G_instCal[AIRSPEED].points[0].DISPLAY_VALUE, 50);
    EXPECT_NE(Log().find("INFO: Restart, Airspeed Cal not checked\n"), std::string::npos);
    // A receiving display: nothing either.
    G_modules[MOD_AIR].netState = 2;
    FixAirspeedCal(0);
    EXPECT_EQ(G_instCal[AIRSPEED].points[0].DISPLAY_VALUE, 50);
    G_modules[MOD_AIR].netState = 0;
    // The first start: the zero at the current pitot reading, 40 kt where
    // the curve gives it.
    G_analogChannels[AIRSPEED].value = 1010;
    FixAirspeedCal(0);
    const INST_CAL& c = G_instCal[AIRSPEED];
    EXPECT_EQ(c.points[0].DISPLAY_VALUE, 0);
    EXPECT_EQ(c.points[0].AD_VALUE, 1010);
    EXPECT_EQ(c.points[2].DISPLAY_VALUE, 400);
    EXPECT_EQ(c.points[2].AD_VALUE, 2600);  // (400 - offset) / slope of the 20..45 kt piece
    EXPECT_NE(Log().find("INFO: Fixing ZERO point in Airspeed Cal\n"), std::string::npos);
    EXPECT_NE(Log().find("INFO: Fixing 40KTS point in Airspeed Cal\n"), std::string::npos);
    EXPECT_TRUE(Has(Qxc(), "AIRSPEED.AD_VALUE_3, 2600\n"));
    EXPECT_TRUE(Has(Qxc(), "AIRSPEED.AD_VALUE_1, 1010\n"));
}
