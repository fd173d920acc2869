// Angle of attack: the segments and the angle from the pressure ratio, the
// low-speed cut, the capture of the points from the softkeys, cfg/AOA.QXC,
// the installation check, item 8's bytes, and the example files of the run
// script fed through real I/O processor frames.
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "attitude/airdata_sampling.h"
#include "core/cfgfile.h"
#include "engine/calibration.h"
#include "panel/discrete.h"
#include "panel/iop_frame.h"
#include "attitude/syscfg.h"
#include "tests/attitude/attitude_fixture.h"

using attitudetest::AttitudeTest;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class Aoa : public AttitudeTest {
protected:
    void SetUp() override {
        AttitudeTest::SetUp();
        ASSERT_EQ(system(("mkdir -p " + root.Path("cfg")).c_str()), 0);
    }
    static void Curve(int32_t inst, int32_t d0, int32_t a0, int32_t d1, int32_t a1) {
        INST_CAL& c = G_instCal[inst];
        c = INST_CAL{};
        c.NUM_CAL_PTS = 2;
        c.points[0] = {d0, a0};
        c.points[1] = {d1, a1};
        BuildCalCurve(inst);
    }
    // Channels and curves under which the ratio equals the wing channel's
    // reading: airspeed points 0 and 745 (the third is the 40 kt point) give a
    // norm of 1, and the pitot channel reads 1024. The wing pressure is 0.06
    // of the reading (tenths of psf), so a ratio of 500 is 3.0 psf.
    static void UnitRatio() {
        Curve(AIRSPEED, 0, 0, 400, 745);
        G_instCal[AIRSPEED].NUM_CAL_PTS = 3;
        G_instCal[AIRSPEED].points[2] = {400, 745};
        Curve(WINGPRES, 0, 0, 60, 1000);
        InitAoa();
        ASSERT_FLOAT_EQ(G_aoaSpeedNorm, 1.0f);
        G_analogChannels[AIRSPEED].value = 1024;
        G_AirData.ias = 1000;
    }
    static void Cruise(int32_t z, int32_t p, int32_t a, int32_t w, int32_t k) {
        G_AoaCfg.ZERO_LIFT_CRUISE = z;
        G_AoaCfg.PERFORMANCE_CRUISE = p;
        G_AoaCfg.APPROACH_CRUISE = a;
        G_AoaCfg.WARNING_CRUISE = w;
        G_AoaCfg.CRITICAL_ANGLE_CRUISE = k;
    }
    static void Sample(int32_t ratio) {
        G_analogChannels[WINGPRES].value = ratio;
        SampleAoa();
    }
};

TEST_F(Aoa, SegmentsAngleAndLowSpeedCut) {
    UnitRatio();
    Cruise(100, 300, 400, 500, 600);
    G_AoaCfg.CRITICAL_AOA = 20;
    struct Case {
        int32_t ratio, ias, segment, aoa;
    };
    const Case cases[] = {
        {99, 1000, 0, 0},     {100, 1000, 0, 0},    {200, 1000, 6, 3},   {350, 1000, 14, 9},
        {450, 1000, 20, 12},  // 16 + 3.5, rounded up
        {499, 1000, 23, 14},  {500, 1000, 23, 14},  // a point starts its own interval
        {550, 1000, 27, 17},  {600, 1000, 31, 20},  {100000, 1000, 31, 20},
        {-5000, 1000, 0, 0},
        // Below 30 kt only a wing pressure of 3.0 psf (ratio 500 here) counts.
        {483, 299, 0, 0},     {500, 299, 23, 14},   {483, 300, 22, 14},
    };
    for (const Case& c : cases) {
        G_AirData.ias = c.ias;
        Sample(c.ratio);
        EXPECT_EQ(G_AoaState.aoaSegment, c.segment) << c.ratio << " at " << c.ias;
        EXPECT_EQ(G_AoaState.aoa, c.aoa) << c.ratio;
    }
    // Equal neighbouring points leave their interval out (no division by 0).
    Cruise(100, 300, 400, 400, 400);
    G_AirData.ias = 1000;
    Sample(399);
    EXPECT_EQ(G_AoaState.aoaSegment, 16);
    Sample(400);
    EXPECT_EQ(G_AoaState.aoaSegment, 31);
}

TEST_F(Aoa, LandingSetFromTheDiscreteInputOrTheFlaps) {
    UnitRatio();
    Cruise(100, 300, 400, 500, 600);
    G_AoaCfg.WARNING_LANDING = 200;
    G_AoaCfg.CRITICAL_ANGLE_LANDING = 300;
    G_inputBits = 0x4;
    Sample(250);
    EXPECT_EQ(G_AoaState.aoaLanding, 1);
    EXPECT_EQ(G_AoaState.aoaSegment, 27);
    G_inputBits = 0;
    Sample(250);
    EXPECT_EQ(G_AoaState.aoaLanding, 0);
    EXPECT_EQ(G_AoaState.aoaSegment, 9);
    G_AoaCfg.USE_FLAP_ANGLE_SENSOR = 1;
    G_inputBits = 0x4;
    G_instValue[FLAP_ANG].value = 300;
    Sample(250);
    EXPECT_EQ(G_AoaState.aoaLanding, 0);
    G_instValue[FLAP_ANG].value = 301;
    Sample(250);
    EXPECT_EQ(G_AoaState.aoaLanding, 1);
    G_inputBits = 0;
}

// Any int32 from the file: no overflow, the segment stays in 0..31 and the
// angle within CRITICAL_AOA.
TEST_F(Aoa, ExtremePointsAndRatios) {
    UnitRatio();
    const int32_t points[][5] = {{INT32_MIN, -1, 0, 1, INT32_MAX},
                                 {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX},
                                 {INT32_MIN, INT32_MIN + 1, INT32_MAX - 2, INT32_MAX - 1, INT32_MAX}};
    for (const auto& p : points) {
        Cruise(p[0], p[1], p[2], p[3], p[4]);
        G_AoaCfg.CRITICAL_AOA = INT32_MIN;
        for (int32_t ratio : {INT32_MIN, -1, 0, 1, 1000000, INT32_MAX}) {
            Sample(ratio);
            EXPECT_GE(G_AoaState.aoaSegment, 0);
            EXPECT_LE(G_AoaState.aoaSegment, 31);
        }
    }
    G_aoaSpeedNorm = 1e-30f;  // a divisor far below the numerator
    Sample(INT32_MAX);
    EXPECT_EQ(G_AoaState.aoaSegment, 31);
}

// The capture: event 2 steps, event 3 records the ratio at the step.
TEST_F(Aoa, CaptureStepsPointsAndLog) {
    UnitRatio();
    // Event 2 only moves the step.
    const int32_t next[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {6, 1}, {5, 5}};
    for (const auto& n : next) {
        G_AoaState.aoaCapture = n[0];
        CaptureAoaCal(2);
        EXPECT_EQ(G_AoaState.aoaCapture, n[1]) << n[0];
    }
    Cruise(0, 0, 0, 500, 0);
    G_Ahrs.loadFactor = 105;
    G_AoaState.aoaCapture = 1;
    G_analogChannels[WINGPRES].value = 120;
    CaptureAoaCal(3);
    const AOA_CFG& c = G_AoaCfg;
    EXPECT_EQ(c.ZERO_LIFT_CRUISE, 120);
    EXPECT_EQ(c.PERFORMANCE_CRUISE, 318);  // 120 + 12 x 380 / 23
    EXPECT_EQ(c.APPROACH_CRUISE, 384);
    EXPECT_EQ(c.CRITICAL_ANGLE_CRUISE, 632);
    EXPECT_EQ(c.WARNING_CRUISE, 500);
    EXPECT_EQ(G_AoaState.aoaCapture, 2);
    EXPECT_NE(Log().find("AOACAL: 00L:120, IAS:100, WP(a/d):120, AS(a/d):1024, G:1.05\n"), std::string::npos) << Log();

    // The landing set, warning then approach and performance.
    G_AoaState.aoaLanding = 1;
    G_AoaCfg.ZERO_LIFT_LANDING = 100;
    G_analogChannels[WINGPRES].value = 560;
    CaptureAoaCal(3);
    EXPECT_EQ(c.WARNING_LANDING, 560);
    EXPECT_EQ(c.PERFORMANCE_LANDING, 100 + 12 * 460 / 23);
    EXPECT_EQ(c.CRITICAL_ANGLE_LANDING, 100 + 31 * 460 / 23);
    G_analogChannels[WINGPRES].value = 400;
    CaptureAoaCal(3);
    EXPECT_EQ(c.APPROACH_LANDING, 400);
    G_analogChannels[WINGPRES].value = 300;
    CaptureAoaCal(3);
    EXPECT_EQ(c.PERFORMANCE_LANDING, 300);
    EXPECT_EQ(G_AoaState.aoaCapture, 6);
    for (const char* tag : {"1AA:560", "1AP:400", "1PF:300"})
        EXPECT_NE(Log().find(std::string("AOACAL: ") + tag + ", IAS:100"), std::string::npos) << tag;
    EXPECT_EQ(c.ZERO_LIFT_CRUISE, 120);  // the cruise set untouched

    // Step 6 saves, ends the capture and returns to the AOA menu.
    G_menuPath = 4253;
    CaptureAoaCal(3);
    EXPECT_EQ(G_AoaState.aoaCapture, 0);
    EXPECT_EQ(G_menuPath, 425);
    EXPECT_EQ(ReadFile(root.Path("cfg/AOA.QXC")),
              "ZERO_LIFT_CRUISE, 120\nPERFORMANCE_CRUISE, 318\nAPPROACH_CRUISE, 384\nWARNING_CRUISE, 500\n"
              "CRITICAL_ANGLE_CRUISE, 632\nZERO_LIFT_LANDING, 100\nPERFORMANCE_LANDING, 300\nAPPROACH_LANDING, 400\n"
              "WARNING_LANDING, 560\nCRITICAL_ANGLE_LANDING, 720\nAOA_AUDIO, 0\nAOA_ENABLE, 0\n"
              "LANDING_OVERRIDE, 0\nUSE_FLAP_ANGLE_SENSOR, 0\nCRITICAL_AOA, 0\nDECLUTTER_SEGMENT, 0\n");
    // Steps 0 and 5 record nothing.
    for (int32_t step : {0, 5}) {
        G_AoaState.aoaCapture = step;
        CaptureAoaCal(3);
        EXPECT_EQ(G_AoaState.aoaCapture, step);
    }
}

// Mended: equal first and third airspeed points made the norm infinite and a
// no-number ratio reached an int; the ratio is 0 instead.
TEST_F(Aoa, EqualAirspeedPointsGiveRatioZero) {
    UnitRatio();
    G_instCal[AIRSPEED].points[2].AD_VALUE = G_instCal[AIRSPEED].points[0].AD_VALUE;
    InitAoa();
    EXPECT_FALSE(std::isfinite(G_aoaSpeedNorm));
    Cruise(-100, 300, 400, 500, 600);
    G_analogChannels[AIRSPEED].value = 0;  // 0 x infinity
    Sample(550);
    EXPECT_EQ(G_AoaState.aoaSegment, 3);  // ratio 0: 12 x 100 / 400
    G_AoaState.aoaCapture = 2;
    CaptureAoaCal(3);
    EXPECT_EQ(G_AoaCfg.WARNING_CRUISE, 0);
    G_analogChannels[AIRSPEED].value = 1024;
    G_AoaState.aoaCapture = 3;
    CaptureAoaCal(3);
    EXPECT_EQ(G_AoaCfg.APPROACH_CRUISE, 0);
}

TEST_F(Aoa, FileKeysInAnyCaseAndTheInstallationCheck) {
    // No file: not installed, the WINGPRES words cleared.
    G_instLimits[WINGPRES].ENABLE = G_instLimits[WINGPRES].AUDIO = 1;
    LoadAoaCal();
    InitAoa();
    EXPECT_EQ(G_modules[MOD_AOA].present, 0);
    EXPECT_EQ(G_modules[MOD_AOA].hwMode, OFFLINE);
    EXPECT_EQ(G_modules[MOD_AOA].netState, -1);
    EXPECT_EQ(G_instLimits[WINGPRES].ENABLE, 0);
    EXPECT_EQ(G_instLimits[WINGPRES].AUDIO, 0);
    EXPECT_NE(Log().find("INFO: AOA Installed:0, AOA.QXC:0, Sensor:"), std::string::npos);

    ASSERT_TRUE(WriteFile(root.Path("cfg/AOA.QXC"),
                          "zero_lift_cruise, 77\nPerformance_Cruise, 0\napproach_cruise, 0\nwarning_cruise, 0\n"
                          "critical_angle_cruise, 0\nzero_lift_landing, 0\nperformance_landing, 0\n"
                          "approach_landing, 0\nwarning_landing, 0\ncritical_angle_landing, 0\nAoa_Audio, 2\n"
                          "aoa_enable, 1\nLanding_Override, 33\nuse_flap_angle_sensor, 1\nCRITICAL_AOA, 99999999999\n"
                          "Declutter_Segment, 0\nSOMETHING_ELSE, 5\n"));
    LoadAoaCal();
    EXPECT_EQ(G_modules[MOD_AOA].present, 1);
    EXPECT_EQ(G_AoaCfg.ZERO_LIFT_CRUISE, 77);
    EXPECT_EQ(G_AoaCfg.LANDING_OVERRIDE, 33);
    EXPECT_EQ(G_AoaCfg.USE_FLAP_ANGLE_SENSOR, 1);
    EXPECT_EQ(G_AoaCfg.CRITICAL_AOA, INT32_MAX);
    EXPECT_EQ(G_instLimits[WINGPRES].ENABLE, 1);
    EXPECT_EQ(G_instLimits[WINGPRES].AUDIO, 2);

    G_analogChannels[WINGPRES].value = 1234;
    InitAoa();
    EXPECT_EQ(G_modules[MOD_AOA].hwMode, INTERNAL);
    EXPECT_EQ(G_modules[MOD_AOA].netState, 0);
    EXPECT_NE(Log().find("INFO: AOA Installed:1, AOA.QXC:1, Sensor:1234, NetRecv:0\n"), std::string::npos);
    G_modules[MOD_AIR].netMode = NET_RCV;
    InitAoa();
    EXPECT_EQ(G_modules[MOD_AOA].hwMode, EXTERNAL);
    EXPECT_EQ(G_modules[MOD_AOA].netState, 2);
    EXPECT_EQ(G_modules[MOD_AOA].netMode, NET_RCV);
    EXPECT_NE(Log().find("INFO: AOA Installed:2, AOA.QXC:1, Sensor:1234, NetRecv:1\n"), std::string::npos);

    // The calibration-key loader applies the AOA pairs the same way; the keys
    // it is not given are 0.
    ASSERT_TRUE(WriteFile(root.Path("cfg/AOA.QXC"), "warning_cruise, 5\n"));
    ASSERT_TRUE(readdatabyline(CFG_AOA, CFG_EXT_QXC));
    G_AoaCfg.WARNING_LANDING = 9;
    ApplyCalKeys(CFG_SET_AOA);
    EXPECT_EQ(G_AoaCfg.WARNING_CRUISE, 5);
    EXPECT_EQ(G_AoaCfg.ZERO_LIFT_CRUISE, 0);
    EXPECT_EQ(G_AoaCfg.WARNING_LANDING, 0);
}

TEST_F(Aoa, WriteFailureIsReportedInRed) {
    ASSERT_EQ(system(("rm -rf " + root.Path("cfg") + " && touch " + root.Path("cfg")).c_str()), 0);
    EXPECT_FALSE(WriteAoaCal());
    ASSERT_EQ(system(("rm -f " + root.Path("cfg") + " && mkdir " + root.Path("cfg")).c_str()), 0);
    EXPECT_TRUE(WriteAoaCal());
}

// Item 8 is the record's 16 bytes, little-endian, in the order aoa,
// aoaSegment, aoaLanding, aoaCapture.
TEST_F(Aoa, ItemEightBytes) {
    const AOA_STATE s = {0x01020304, 31, 1, 6};
    uint8_t b[sizeof s];
    std::memcpy(b, &s, sizeof s);
    const uint8_t want[16] = {4, 3, 2, 1, 31, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b, want, sizeof want), 0);
    EXPECT_EQ(sizeof(AOA_CFG), 64u);
    EXPECT_EQ(offsetof(AOA_CFG, USE_FLAP_ANGLE_SENSOR) + 4, offsetof(AOA_CFG, LANDING_OVERRIDE));
}

// The run script's example files through real frames: with 100 kt on the
// pitot channel (5000) each wing-channel reading gives the segment of docs/flight-pages.md;
// in the simulation mode the airspeed reads 0, and only 3.0 psf (1300) and
// above count.
TEST_F(Aoa, ExampleFilesThroughFrames) {
    for (const char* f : {"AIRDATA.QXD", "AIRDATA.QXC", "AOA.QXC"}) {
        const std::string text = ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/tools/cfg/" + f);
        ASSERT_FALSE(text.empty()) << f;
        ASSERT_TRUE(WriteFile(root.Path(std::string("cfg/") + f), text));
    }
    LoadAirdataConfig();
    LoadAirdataCal();
    LoadAoaCal();
    G_upTime = 5;  // the channels take each reading as it is
    InitAirData();
    ASSERT_EQ(G_modules[MOD_AOA].hwMode, INTERNAL);
    ASSERT_EQ(G_instLimits[WINGPRES].ENABLE, 1);
    std::array<uint8_t, kIopFrameSize> frame{};
    auto pass = [&](int wing) {
        frame.fill(0);
        const int slots[7][2] = {{1, 1000}, {2, wing}, {3, 5000}, {6, 20000}, {0, 15000}, {4, 2800}, {5, 2800}};
        for (int s = 0; s < 7; ++s) IopPutChannelReading(frame.data(), slots[s][0], slots[s][1], s);
        TickAdvanceManual(1638);
        ButIO(frame.data(), static_cast<int32_t>(frame.size()));
        SampleAirData();
    };
    struct Case {
        int wing;
        int32_t segment, simSegment, aoa;
    };
    const Case cases[] = {
        {1000, 0, 0, 0},    {1290, 2, 0, 12},   {1300, 2, 2, 12},   {1500, 4, 4, 25},
        {1700, 7, 7, 45},   {2000, 12, 12, 77}, {2300, 16, 16, 103}, {2800, 23, 23, 148},
        {3100, 27, 27, 174}, {3400, 31, 31, 200},
    };
    for (const Case& c : cases) {
        G_NVRam.systemMode = 0;
        pass(c.wing);
        pass(c.wing);
        EXPECT_EQ(G_AirData.ias, 1000);
        EXPECT_EQ(G_AoaState.aoaSegment, c.segment) << c.wing;
        EXPECT_EQ(G_AoaState.aoa, c.aoa) << c.wing;
        G_NVRam.systemMode = SYSMODE_SIMULATION;
        pass(c.wing);
        pass(c.wing);
        EXPECT_EQ(G_AirData.ias, 0);
        EXPECT_EQ(G_AoaState.aoaSegment, c.simSegment) << c.wing << " in mode 4";
    }
    G_NVRam.systemMode = 0;
}

}  // namespace
