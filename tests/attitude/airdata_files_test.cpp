// The AIRDATA files: round trips, the key rules, bad files, the OAT curve's
// one-time conversion and the repair of the airspeed curve.
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/cfgfile.h"
#include "core/netlink.h"
#include "engine/calibration.h"
#include "panel/iop_frame.h"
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

// The project's example file (the one ./run.sh installs).
std::string Example(const std::string& file) {
    return ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/tools/cfg/" + file);
}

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

// Each case's keys follow the example file's, which they override.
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
        PutQxd(Example("AIRDATA.QXD") + c.file);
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
    PutQxd(Example("AIRDATA.QXD") + "AIRSPEED.VNE, 21474836470\n");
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

namespace {

// The line (from 1) that holds byte `at` of text.
int LineOf(const std::string& text, size_t at) {
    int line = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
    return line;
}

// Text cut just before the line that begins with `prefix`.
std::string CutBefore(const std::string& text, const std::string& prefix) {
    const size_t at = text.find("\n" + prefix);
    return at == std::string::npos ? text : text.substr(0, at + 1);
}

// The first two lines, a line of binary bytes, the rest.
std::string Garbage(const std::string& text) {
    const size_t second = text.find('\n', text.find('\n') + 1) + 1;
    static const char kBytes[] = {'\x9f', 'Q', '\x01', '\x00', '\xfe', ',', '\x1b', '7', '\n'};
    return text.substr(0, second) + std::string(kBytes, sizeof kBytes) + text.substr(second);
}

}  // namespace

// The example files with one of them damaged in turn: cut inside a line, cut
// at a line inside a curve, empty, binary bytes, a word that is no number.
// The damaged file is refused with a line naming it and the line; the values
// it feeds show as failed (the air data not fresh, OAT and the instruments'
// sensor flags down; the AOA gauge's failure picture); the file is left as it
// was, whatever the start then does (the OAT conversion, the airspeed curve
// repair). A whole file loaded again clears the failure.
TEST_F(AirdataFiles, DamagedFilesAreRefusedShowFailedAndAreNeverWrittenBack) {
    const std::string qxd = Example("AIRDATA.QXD"), qxc = Example("AIRDATA.QXC"), aoa = Example("AOA.QXC");
    ASSERT_FALSE(qxd.empty() || qxc.empty() || aoa.empty());
    const size_t qxcCut = qxc.find("AIRSPEED.DISPLAY_VALUE_2") + 20, qxdCut = qxd.find("AIRSPEED.VNO") + 5,
                 aoaCut = aoa.find("CRITICAL_AOA") + 9, aoaNumberCut = aoa.find("CRITICAL_AOA") + 15;
    struct Case {
        const char* what;
        const char* file;  // the damaged one; null: all whole
        std::string text;
        int line;
        const char* why;
    };
    const std::string airspeedCut = CutBefore(qxc, "AIRSPEED.AD_VALUE_3");
    const Case cases[] = {
        {"all whole", nullptr, "", 0, ""},
        {"AIRDATA.QXC cut inside a line", "AIRDATA.QXC", qxc.substr(0, qxcCut), LineOf(qxc, qxcCut), "cut short"},
        {"AIRDATA.QXC cut inside the airspeed curve", "AIRDATA.QXC", airspeedCut,
         LineOf(qxc, qxc.find("AIRSPEED.NUM_CAL_PTS")), "AIRSPEED.NUM_CAL_PTS 4 but point 3 missing"},
        {"AIRDATA.QXC empty", "AIRDATA.QXC", "", 1, "no key/value line"},
        {"AIRDATA.QXC binary", "AIRDATA.QXC", Garbage(qxc), 3, "not text"},
        {"AIRDATA.QXC words", "AIRDATA.QXC", "Lorem ipsum, dolor\nsit amet\n", 1, "no air-data key"},
        {"AIRDATA.QXC a word", "AIRDATA.QXC", "OAT.NUM_CAL_PTS, two\n", 1, "OAT.NUM_CAL_PTS is no number"},
        {"AIRDATA.QXD cut inside a line", "AIRDATA.QXD", qxd.substr(0, qxdCut), LineOf(qxd, qxdCut), "cut short"},
        {"AIRDATA.QXD empty", "AIRDATA.QXD", "", 1, "no key/value line"},
        {"AIRDATA.QXD binary", "AIRDATA.QXD", Garbage(qxd), 3, "not text"},
        {"AIRDATA.QXD a word", "AIRDATA.QXD", "AIRSPEED.VNE, fast\n", 1, "AIRSPEED.VNE is no number"},
        {"AOA.QXC cut inside a line", "AOA.QXC", aoa.substr(0, aoaCut), LineOf(aoa, aoaCut), "cut short"},
        {"AOA.QXC cut inside a number", "AOA.QXC", aoa.substr(0, aoaNumberCut), LineOf(aoa, aoaNumberCut) + 1,
         "DECLUTTER_SEGMENT missing"},
        {"AOA.QXC empty", "AOA.QXC", "", 1, "no key/value line"},
        {"AOA.QXC binary", "AOA.QXC", Garbage(aoa), 3, "not text"},
        {"AOA.QXC a word", "AOA.QXC", "ZERO_LIFT_CRUISE, 100\nWARNING_CRUISE, l000\n", 2,
         "WARNING_CRUISE is no number"},
    };
    std::array<uint8_t, kIopFrameSize> frame{};
    auto pass = [&] {  // 100 kt on the pitot channel of the example curves
        frame.fill(0);
        const int slots[7][2] = {{1, 1000}, {2, 2000}, {3, 5000}, {6, 20000}, {0, 15000}, {4, 2800}, {5, 2800}};
        for (int s = 0; s < 7; ++s) IopPutChannelReading(frame.data(), slots[s][0], slots[s][1], s);
        TickAdvanceManual(1638);
        ButIO(frame.data(), static_cast<int32_t>(frame.size()));
        SampleAirData();
    };
    auto start = [&] {
        ResetEngineState();
        ResetAirDataState();
        G_modules[MOD_AIR].present = G_modules[MOD_AOA].present = 0;
        G_modules[MOD_AIR].netMode = NET_TXD;
        LoadAirdataConfig();
        LoadAirdataCal();
        LoadAoaCal();
        G_upTime = 5;
        InitAirData();
        for (int i = 0; i < 3; ++i) pass();
        FixAirspeedCal(0);
        pass();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string logFrom = Log();
        PutQxd(qxd);
        PutQxc(qxc);
        ASSERT_TRUE(WriteFile(root.Path("cfg/AOA.QXC"), aoa));
        if (c.file != nullptr) {
            ASSERT_TRUE(WriteFile(root.Path(std::string("cfg/") + c.file), c.text));
        }
        start();
        const std::string log = Log().substr(logFrom.size());
        if (c.file == nullptr) {
            EXPECT_EQ(log.find("file not used"), std::string::npos) << log;
            EXPECT_EQ(+G_AirData.validCount, 40);
            EXPECT_EQ(+G_AirData.ias, 1000);
            EXPECT_EQ(+G_instValue[AIRSPEED].sensorValid, 1);
            EXPECT_EQ(+G_AirData.oatValid, 1);
            EXPECT_FALSE(AirDataFilesRefused());
            EXPECT_FALSE(AoaCalRefused());
            EXPECT_EQ(G_modules[MOD_AOA].present, 1);
            continue;
        }
        const std::string head = "ERROR: cfg/" + std::string(c.file) + " line " + std::to_string(c.line) + ": ";
        const size_t at = log.find(head);
        ASSERT_NE(at, std::string::npos) << log;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_NE(line.find(", file not used"), std::string::npos) << line;
        EXPECT_EQ(CountOf(log, "file not used"), 1) << log;
        EXPECT_EQ(ReadFile(root.Path(std::string("cfg/") + c.file)), c.text) << "written back";
        if (std::string(c.file) == "AOA.QXC") {
            EXPECT_TRUE(AoaCalRefused());
            EXPECT_FALSE(AirDataFilesRefused());
            EXPECT_EQ(G_modules[MOD_AOA].present, 0);
            EXPECT_EQ(G_instLimits[WINGPRES].ENABLE, 0);
            EXPECT_EQ(+G_AirData.validCount, 40);  // the rest of the air data stands
            EXPECT_EQ(+G_AirData.ias, 1000);
        } else {
            EXPECT_TRUE(AirDataFilesRefused());
            EXPECT_FALSE(AoaCalRefused());
            EXPECT_EQ(+G_AirData.validCount, 0);
            for (int32_t inst : {ALTITUDE, AIRSPEED, OAT}) EXPECT_EQ(+G_instValue[inst].sensorValid, 0) << inst;
            EXPECT_EQ(+G_AirData.oatValid, 0);
            // No number of the sensors in the records: 0, as without air data.
            for (int32_t inst : {ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED, OAT, VERTSPEED})
                EXPECT_EQ(+G_instValue[inst].value, 0) << inst;
            EXPECT_EQ(+G_AirData.ias, 0);
            EXPECT_EQ(+G_AirData.pressAlt, 0);
            EXPECT_EQ(+G_AirData.altitude, 0);
        }
        // The whole file again: nothing refused.
        ASSERT_TRUE(WriteFile(root.Path(std::string("cfg/") + c.file), Example(c.file)));
        start();
        EXPECT_FALSE(AirDataFilesRefused() || AoaCalRefused());
        EXPECT_EQ(+G_AirData.validCount, 40);
    }
    // An absent file is no fault: the tables stay as they were.
    ResetEngineState();
    ResetAirDataState();
    unlink(root.Path("cfg/AIRDATA.QXC").c_str());
    unlink(root.Path("cfg/AOA.QXC").c_str());
    LoadAirdataCal();
    LoadAoaCal();
    EXPECT_FALSE(AirDataFilesRefused() || AoaCalRefused());
    SampleAirData();
    EXPECT_EQ(+G_AirData.validCount, 40);
}
