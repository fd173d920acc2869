// Air data: the derived values against the standard atmosphere, the baro
// setting, the sampling pass fed by real I/O processor frames through the
// example curves, and the AIRDATA files.
#include <array>
#include <cmath>
#include <string>

#include "attitude/airdata_sampling.h"
#include "core/cfgfile.h"
#include "devices/navdata.h"
#include "engine/calibration.h"
#include "attitude/syscfg.h"
#include "tests/attitude/attitude_fixture.h"

using attitudetest::AttitudeTest;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class AirData : public AttitudeTest {
protected:
    std::array<uint8_t, kIopFrameSize> frame{};

    void SetUp() override {
        AttitudeTest::SetUp();
        G_AirData.baro = 29921;
        ASSERT_EQ(system(("mkdir -p " + root.home() + "/cfg").c_str()), 0);
    }
    // Installs the example files of the run script and loads them.
    void LoadExamples() {
        for (const char* ext : {"QXD", "QXC"}) {
            const std::string text = ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/tools/cfg/AIRDATA." + ext);
            ASSERT_FALSE(text.empty());
            ASSERT_TRUE(WriteFile(root.Path(std::string("cfg/AIRDATA.") + ext), text));
        }
        LoadAirdataConfig();
        LoadAirdataCal();
    }
    // One frame of the I/O processor with the raw readings of the air-data
    // inputs, as the simulator builds it, 50 ms after the last.
    void Frame(int altitude, int airspeed, int oat = 20000, int sensorTemp = 1000) {
        frame.fill(0);
        const int slots[7][2] = {{1, sensorTemp}, {2, 4000}, {3, airspeed}, {6, oat},
                                 {0, altitude},  {4, 2800}, {5, 2800}};
        for (int s = 0; s < 7; ++s) IopPutChannelReading(frame.data(), slots[s][0], slots[s][1], s);
        TickAdvanceManual(1638);
        ButIO(frame.data(), static_cast<int32_t>(frame.size()));
    }
    void Pass(int altitude, int airspeed, int oat = 20000) {
        Frame(altitude, airspeed, oat);
        SampleAirData();
    }
};

// Exact density altitude of the standard atmosphere (troposphere): the
// pressure altitude's pressure ratio over the temperature ratio, and the
// altitude where the standard density is that.
double IsaDensityAltitude(double pressAltFt, double oatC) {
    const double T0 = 288.15, L = 0.0065, n = 5.255876;  // K, K/m, g M / (R L)
    const double h = pressAltFt * 0.3048;
    const double pRatio = std::pow(1.0 - L * h / T0, n);
    const double sigma = pRatio / ((oatC + 273.15) / T0);
    return T0 / L * (1.0 - std::pow(sigma, 1.0 / (n - 1.0))) / 0.3048;
}

}  // namespace

TEST_F(AirData, TrueAirspeedFollowsTheStandardAtmosphere) {
    struct Case {
        int32_t densAlt, tas;
        double sigma;  // density ratio of the ICAO table
    };
    const Case cases[] = {{0, 1000, 1.0}, {5000, 1077, 0.8617}, {10000, 1164, 0.7385},
                          {15000, 1261, 0.6292}, {20000, 1370, 0.5328}};
    for (const Case& c : cases) {
        G_AirData.ias = 1000;
        G_AirData.densAlt = c.densAlt;
        CalcTrueAirspeed();
        EXPECT_EQ(+G_AirData.tas, c.tas) << c.densAlt;
        EXPECT_NEAR(+G_AirData.tas * 0.1, 100.0 / std::sqrt(c.sigma), 0.1) << c.densAlt;
    }
    // Beyond the formula's reach, negative speeds and the simulation: 0.
    for (int32_t d : {150000, INT32_MAX}) {
        G_AirData.densAlt = d;
        CalcTrueAirspeed();
        EXPECT_EQ(+G_AirData.tas, 0) << d;
    }
    G_AirData.densAlt = 0;
    G_AirData.ias = -50;
    CalcTrueAirspeed();
    EXPECT_EQ(+G_AirData.tas, 0);
    G_AirData.ias = 1000;
    G_NVRam.systemMode = SYSMODE_SIMULATION;
    CalcTrueAirspeed();
    EXPECT_EQ(+G_AirData.tas, 0);
}

TEST_F(AirData, DensityAltitudeIsCloseToTheStandardAtmosphere) {
    struct Case {
        int32_t pressAlt, oat, densAlt;
    };
    for (const Case& c : {Case{5000, 770, 7361}, Case{10000, 230, 9978}, Case{0, 590, 0}}) {
        G_AirData.pressAlt = c.pressAlt;
        G_AirData.oat = c.oat;
        CalcDensityAlt();
        EXPECT_EQ(+G_AirData.densAlt, c.densAlt) << c.pressAlt << " " << c.oat;
    }
    for (int32_t p = 0; p <= 15000; p += 2500) {
        for (int dev = -30; dev <= 30; dev += 10) {
            const double oatC = 15.0 - 0.0019812 * p + dev;  // standard temperature and the deviation
            G_AirData.pressAlt = p;
            G_AirData.oat = static_cast<int32_t>(std::lround((oatC * 1.8 + 32.0) * 10.0));
            CalcDensityAlt();
            EXPECT_NEAR(+G_AirData.densAlt, IsaDensityAltitude(p, oatC), 300.0) << p << " ft, standard " << dev << " C";
        }
    }
}

TEST_F(AirData, BaroCorrectionFollowsThePressureAltitudeFormula) {
    EXPECT_EQ(CalcBaroCorrection(29921), 0);
    EXPECT_EQ(CalcBaroCorrection(30920), 913);
    EXPECT_EQ(CalcBaroCorrection(28000), -1824);
    EXPECT_EQ(CalcBaroCorrection(29925), CalcBaroCorrection(29931));  // whole hundredths
    for (int32_t b = 27500; b <= 31500; b += 10) {
        const double inHg = std::lround(b * 0.1) * 0.01 + 0.001;
        const double hPa = inHg * 33.86388;
        const double expected = -145366.45 * (1.0 - std::pow(hPa / 1013.25, 0.190284));
        EXPECT_NEAR(CalcBaroCorrection(b), expected, 2.0) << b;
    }
    // Any int32 is taken.
    for (int32_t b : {0, -1, INT32_MIN, INT32_MAX}) (void)CalcBaroCorrection(b);
}

TEST_F(AirData, BaroFromFieldAltitude) {
    struct Case {
        int32_t pressAlt, field, baro;
    };
    const Case cases[] = {
        {1000, 1000, 29921}, {1004, 1004, 29911}, {1200, 1000, 29701}, {0, 913, 30921}, {0, -1824, 28001},
        // Extreme altitudes: the formula gives no number or a setting out of range.
        {200000, -20000, 29921}, {INT32_MIN + 10, 32000, 29921}, {1000000000, -1000000000, 29921},
    };
    for (const Case& c : cases) {
        G_AirData.pressAlt = c.pressAlt;
        const int32_t b = CalcBaroFromFieldAlt(c.field);
        if (c.pressAlt > 100000 || c.pressAlt < -100000) {
            EXPECT_GE(b, 29911) << c.pressAlt;  // the candidates around the standard setting
            EXPECT_LE(b, 29931) << c.pressAlt;
        } else {
            EXPECT_EQ(b, c.baro) << c.pressAlt << " " << c.field;
        }
    }
    EXPECT_NE(Log().find("BARO: StdAlt=1200, FieldAlt=1000, Delta=-200, Calc Baro=29.705\n"), std::string::npos);
}

TEST_F(AirData, InitBaroUsesTheSavedFieldAltitudeOnce) {
    G_upTime = 5;
    LoadExamples();
    Frame(16000, 1000);  // 1000 ft on the example curve
    InitAirData();
    SampleAirData();  // the air task's passes before it: the air data valid
    // Field 1200 ft, the static port reading 1000 ft: a setting near 30.14.
    G_NVRam.savedAltitude = 1200;
    InitBaro();
    EXPECT_EQ(+G_AirData.pressAlt, 1000);
    EXPECT_EQ(+G_AirData.baro % 10, 1);
    EXPECT_NEAR(+G_AirData.baro, 30141, 10);
    EXPECT_NEAR(+G_AirData.altitude, 1200, 5);
    EXPECT_EQ(+G_NVRam.baro, G_AirData.baro);
    EXPECT_EQ(+G_NVRam.savedAltitude, 32767);
    EXPECT_NE(Log().find("BARO: Field Adjusted, Alt="), std::string::npos);

    struct Case {
        int16_t saved;
        int32_t baro, netMode;
        const char* line;
        int32_t expBaro;
    };
    const Case cases[] = {
        {32767, 29921, NET_OFF, "BARO: Init No Alt Saved using Baro:29.921\n", 29921},
        {15001, 30001, NET_OFF, "BARO: Init Last Alt:15001 Out-of-Range using Baro:30.01", 30001},
        {500, 29921, NET_RCV, "BARO: Init No sensors using Baro:29.921\n", 29921},
        {32767, 40000, NET_OFF, "ReadNV: Baro:40000 in inHg out-of-range\n", 29921},
    };
    for (const Case& c : cases) {
        G_NVRam.savedAltitude = c.saved;
        G_AirData.baro = c.baro;
        G_modules[MOD_AIR].netMode = c.netMode;
        InitBaro();
        EXPECT_NE(Log().find(c.line), std::string::npos) << c.line;
        EXPECT_EQ(+G_AirData.baro, c.expBaro) << c.line;
        EXPECT_EQ(+G_AirData.baroCorr, CalcBaroCorrection(c.expBaro));
        EXPECT_EQ(+G_NVRam.savedAltitude, c.netMode == NET_RCV ? c.saved : 32767) << c.line;
    }
    // The out-of-range line has no line end: the next line follows on it.
    EXPECT_NE(Log().find("Out-of-Range using Baro:30.01BARO: Init No sensors"), std::string::npos);
}

TEST_F(AirData, FramesReachIasAndAltitudeThroughTheExampleCurves) {
    G_upTime = 5;  // the channels take each reading as it is
    LoadExamples();
    EXPECT_EQ(G_modules[MOD_AIR].present, 1);
    InitAirData();
    struct Case {
        int altitude, airspeed, oat;
        int32_t pressAlt, ias, oatValue;
    };
    const Case cases[] = {
        {15000, 1000, 20000, 0, 0, 600},      {20000, 5000, 18000, 5000, 1000, 100},
        {25000, 9000, 22000, 10000, 2000, 1100}, {14001, 1002, 19999, -999, 1, 600},  // 0.5 rounds away from zero
        {15000, 998, 16002, 0, -1, -400},     // halves below zero away from zero too (-399.5)
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 2; ++i) Pass(c.altitude, c.airspeed, c.oat);
        EXPECT_EQ(+G_AirData.pressAlt, c.pressAlt) << c.altitude;
        EXPECT_EQ(+G_instValue[ALTITUDE].value, c.pressAlt);
        EXPECT_EQ(+G_AirData.altitude, c.pressAlt);
        EXPECT_EQ(+G_AirData.ias, c.ias) << c.airspeed;
        EXPECT_EQ(+G_instValue[AIRSPEED].value, c.ias);
        EXPECT_EQ(+G_AirData.oat, c.oatValue) << c.oat;
        EXPECT_EQ(+G_instValue[OAT].value, c.oatValue);
        EXPECT_EQ(+G_AirData.validCount, 40);
    }
}

TEST_F(AirData, InputLimitsIncludeTheirEnds) {
    G_upTime = 5;
    LoadExamples();
    InitAirData();
    struct Case {
        int altitude, airspeed, oat;
        int8_t altValid, iasValid, oatValid;
    };
    // Altitude and airspeed 500..32700; OAT 8000..11500 after its shift by 1
    // (the link holds an OAT reading outside them for a while: not tried here).
    const Case cases[] = {
        {500, 500, 16000, 1, 1, 1},    {499, 499, 20000, 0, 0, 1}, {32700, 32700, 23000, 1, 1, 1},
        {32701, 32701, 20000, 0, 0, 1},
    };
    for (const Case& c : cases) {
        Pass(c.altitude, c.airspeed, c.oat);
        EXPECT_EQ(+G_instValue[ALTITUDE].sensorValid, c.altValid) << c.altitude;
        EXPECT_EQ(+G_instValue[AIRSPEED].sensorValid, c.iasValid) << c.airspeed;
        EXPECT_EQ(+G_instValue[OAT].sensorValid, c.oatValid) << c.oat;
        EXPECT_EQ(+G_AirData.oatValid, c.oatValid);
    }
}

TEST_F(AirData, ClimbOf300FeetIn4Point5SecondsClampsAt3850) {
    G_upTime = 5;
    LoadExamples();
    Frame(16000, 1000);
    InitAirData();
    Pass(16000, 1000);
    EXPECT_EQ(+G_AirData.vs, 0);  // primed: steady altitude, no climb
    for (int i = 1; i <= 90; ++i) Pass(16000 + (i * 300 + 45) / 90, 1000);
    EXPECT_EQ(+G_AirData.pressAlt, 1300);
    EXPECT_EQ(+G_AirData.vs, 3850);
    EXPECT_EQ(+G_instValue[VERTSPEED].value, 3850);
    EXPECT_GT(+G_AirData.vsMean, 1500);
    // 150 ft in 4.5 s: 2000 ft/min, not clamped.
    for (int i = 1; i <= 90; ++i) Pass(16300 + (i * 150 + 45) / 90, 1000);
    EXPECT_NEAR(+G_AirData.vs, 2000, 25);
    // Descending as fast: clamped below.
    for (int i = 1; i <= 90; ++i) Pass(16450 - (i * 400 + 45) / 90, 1000);
    EXPECT_EQ(+G_AirData.vs, -3850);
}

// While AIRDATA.QXC is refused the altitude is not sampled; curves accepted
// again (a reload at run time) start the vertical speed from their first
// altitude, not across the gap from the altitudes before the refusal.
TEST_F(AirData, VerticalSpeedStartsCleanWhenCurvesAreAcceptedAgain) {
    G_upTime = 5;
    LoadExamples();
    Frame(16000, 1000);
    InitAirData();
    for (int i = 0; i < 10; ++i) Pass(16000, 1000);
    ASSERT_EQ(+G_AirData.vs, 0);
    const std::string whole = ReadFile(root.Path("cfg/AIRDATA.QXC"));
    ASSERT_TRUE(WriteFile(root.Path("cfg/AIRDATA.QXC"), whole.substr(0, whole.size() / 2)));
    LoadAirdataCal();
    ASSERT_TRUE(AirDataFilesRefused());
    for (int i = 1; i <= 30; ++i) Pass(16000 + i * 10, 1000);  // climbing while refused
    EXPECT_EQ(+G_AirData.vs, 0);
    ASSERT_TRUE(WriteFile(root.Path("cfg/AIRDATA.QXC"), whole));
    LoadAirdataCal();
    ASSERT_FALSE(AirDataFilesRefused());
    Pass(16300, 1000);
    EXPECT_EQ(+G_AirData.pressAlt, 1300);
    EXPECT_EQ(+G_AirData.vs, 0) << "no climb across the gap";
    EXPECT_EQ(+G_AirData.vsMean, 0);
    // From there a climb shows as before: 150 ft in 4.5 s.
    for (int i = 1; i <= 90; ++i) Pass(16300 + (i * 150 + 45) / 90, 1000);
    EXPECT_NEAR(+G_AirData.vs, 2000, 25);
}

TEST_F(AirData, DemonstrationModesTakeGpsAltitudeAndSpeedBug) {
    G_upTime = 5;
    LoadExamples();
    InitAirData();
    // Simulation: no airspeed, 72 F valid, the altitude from the GPS.
    G_NVRam.systemMode = SYSMODE_SIMULATION;
    G_FlightData.gpsAlt = 5000.0f;
    G_FlightData.gpsValid = 1;
    G_AirData.baroCorr = CalcBaroCorrection(30920);
    Pass(3000, 5000, 16000);
    EXPECT_EQ(+G_AirData.ias, 0);
    EXPECT_EQ(+G_instValue[AIRSPEED].sensorValid, 1);
    EXPECT_EQ(+G_AirData.oat, 720);
    EXPECT_EQ(+G_AirData.oatValid, 1);
    EXPECT_EQ(+G_instValue[OAT].value, 720);
    EXPECT_EQ(+G_AirData.pressAlt, 5000 - 913);
    EXPECT_EQ(+G_AirData.altitude, 5000);
    EXPECT_EQ(+G_instValue[ALTITUDE].sensorValid, 1);
    EXPECT_EQ(+G_AirData.tas, 0);
    EXPECT_EQ(+G_AirData.vs, 0);
    // No GPS altitude: the pressure altitude stays.
    G_FlightData.gpsAlt = 32767.0f;
    G_FlightData.gpsValid = 0;
    Pass(3000, 5000);
    EXPECT_EQ(+G_AirData.pressAlt, 5000 - 913);
    EXPECT_EQ(+G_instValue[ALTITUDE].sensorValid, 0);
    // GPS instruments: the speed bug, level, through the filter (1/32 a pass).
    G_NVRam.systemMode = SYSMODE_GPS_INSTRUMENTS;
    G_Nav.spdBug = 100;
    G_FlightData.pitch = 0.0f;
    G_FlightData.gpsValid = 1;
    Pass(3000, 5000);
    EXPECT_EQ(+G_AirData.ias, 0);  // the filter starts at 0
    int32_t last = 0;
    for (int i = 0; i < 32; ++i) {
        Pass(3000, 5000);
        EXPECT_GE(+G_AirData.ias, last);
        last = G_AirData.ias;
    }
    EXPECT_NEAR(+G_AirData.ias, 638, 15);  // 1 - (31/32)^32 of the way
    for (int i = 0; i < 400; ++i) Pass(3000, 5000);
    EXPECT_NEAR(+G_AirData.ias, 1000, 5);
    EXPECT_EQ(+G_instValue[AIRSPEED].sensorValid, 1);
    // Nose up 10 degrees costs tan(10) of the bug.
    G_FlightData.pitch = 10.0f;
    for (int i = 0; i < 600; ++i) Pass(3000, 5000);
    EXPECT_NEAR(+G_AirData.ias, 824, 5);
}

TEST_F(AirData, OatGaugeScaleEndsAndUnit) {
    LoadExamples();  // OAT -40.0 F at 8000, 160.0 F at 12000; scale -40 to 128 F
    G_NVRam.oatUnits = 1;
    InitAirdataScaling();
    EXPECT_EQ(G_instGauge[OAT].rawMin, 8000);
    EXPECT_EQ(G_instGauge[OAT].rawMax, 11360);
    EXPECT_EQ(G_instGauge[OAT].rawSpan, 3360);
    EXPECT_EQ(G_instLimits[OAT].UNITS, 1);
}

TEST_F(AirData, AReceivingDisplayLeavesTheCountToTheLink) {
    G_modules[MOD_AIR].netMode = NET_RCV;
    G_AirData.validCount = 17;
    SampleAirData();
    EXPECT_EQ(+G_AirData.validCount, 17);
    G_modules[MOD_AIR].netMode = NET_TXD;
    SampleAirData();
    EXPECT_EQ(+G_AirData.validCount, 40);
}
