// The autopilot's settings check at start-up, its controller step and its two
// input updates.
#include <cmath>
#include <functional>
#include <limits>

#include "tests/autopilot/ap_fixture.h"

namespace aptest {
namespace {

// One row of a table test. prepare changes globals before the call and may be null; value reads
// the outcome afterwards, as an int64_t wide enough to pack several fields into one decimal
// number.
struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<int64_t()> value;
    int64_t expected;
};

TEST_F(ApTest, LoadSettingsChecksAndTakesTheStoredValues) {
    // The expected numbers are sums of scaled fields: 36 is lateral mode 3 x 10 + vertical mode 6,
    // and 4545 is two gains of 4.5, each taken x 10. A field may carry into the one above it:
    // lateral range 100, P 2000, I 1000 and D 1000 add up to 102001001000. A pitch range out of
    // bounds goes back to 100 instead of the nearest limit.
    const Case cases[] = {
        {"byte 64 set", [] { G_NVRam.apInitDone = 0; }, [] { return G_NVRam.apInitDone; }, 1},
        {"min speed raised to 1.25 x VS1, rounded up from 62.5",
         [] { G_NVRam.apMinSpd = 40; G_airDataScale.vs1 = 50; }, [] { return G_NVRam.apMinSpd; }, 63},
        {"min speed above kept", [] { G_NVRam.apMinSpd = 90; }, [] { return G_NVRam.apMinSpd; }, 90},
        {"min speed of a huge VS1 saturates", [] { G_airDataScale.vs1 = 1000000; },
         [] { return G_NVRam.apMinSpd; }, 255},
        {"max speed lowered to VNE", [] { G_NVRam.apMaxSpd = 250; G_airDataScale.vne = 180; },
         [] { return G_NVRam.apMaxSpd; }, 180},
        {"max speed kept without a VNE", [] { G_NVRam.apMaxSpd = 250; G_airDataScale.vne = 0; },
         [] { return G_NVRam.apMaxSpd; }, 250},
        {"max speed kept with a negative VNE", [] { G_NVRam.apMaxSpd = 250; G_airDataScale.vne = -5; },
         [] { return G_NVRam.apMaxSpd; }, 250},
        {"pitch range 5 -> 100", [] { Gain(4, 0) = 5; }, [] { return Gain(4, 0); }, 100},
        {"pitch range 700 -> 100, not 500", [] { Gain(4, 0) = 700; }, [] { return Gain(4, 0); }, 100},
        {"pitch range 300 kept", [] { Gain(4, 0) = 300; }, [] { return Gain(4, 0); }, 300},
        {"vsBug 2000 -> 1500", [] { G_NVRam.vsBug = 2000; }, [] { return G_NVRam.vsBug; }, 1500},
        {"vsBug 0 -> 120", [] { G_NVRam.vsBug = 0; }, [] { return G_NVRam.vsBug; }, 120},
        {"altitude bug off clears the vertical mode", [] { G_Nav.flags = 0x10; },
         [] { return G_NVRam.apLatMode * 10 + G_NVRam.apVertMode; }, 30},
        {"heading bug off clears both", [] { G_Nav.flags = 0x20; },
         [] { return G_NVRam.apLatMode * 10 + G_NVRam.apVertMode; }, 0},
        {"followers take the modes", nullptr,
         [] { return G_Autopilot.lat.latModeFollow * 10 + G_Autopilot.vert.vertModeFollow; }, 36},
        {"mode ticks stamped", nullptr,
         [] { return G_Autopilot.lat.latModeTick == GetNowTicks() && G_Autopilot.vert.modeChangeTick == GetNowTicks(); },
         1},
        {"altitude-hold range replaced by the VS-hold range", [] { Gain(1, 0) = 900; Gain(2, 0) = 30; },
         [] { return Gain(1, 0); }, 30},
        {"... and then limited", [] { Gain(2, 0) = 4000; }, [] { return Gain(1, 0) * 10000 + Gain(2, 0); },
         10001000},
        {"altitude-hold integrator limits", [] { Gain(2, 0) = 40; },
         [] { return std::lround(G_Autopilot.vert.altPid.iMax - G_Autopilot.vert.altPid.iMin); }, 80},
        {"lateral gains limited", [] { for (int t = 0; t < 4; ++t) Gain(0, t) = 65535; },
         [] { return Gain(0, 0) * 1000000000LL + Gain(0, 1) * 1000000LL + Gain(0, 2) * 1000 + Gain(0, 3); },
         102001001000LL},
        {"lateral terms x 0.001", [] { Gain(0, 1) = 1500; Gain(0, 3) = 800; Gain(0, 0) = 60; },
         [] {
             // The x 1000 undoes the scaling and lround absorbs the float error: 1500, 800 and a
             // range of 60 give 1500 x 1000000 + 800 x 1000 + (60 - -60) = 1500800120.
             const AP_PID& p = G_Autopilot.lat.pid;
             return std::lround(p.kP * 1000) * 1000000 + std::lround(p.kD * 1000) * 1000 + std::lround(p.iMax - p.iMin);
         },
         1500800120},
        {"localizer gain is the D word x 4.5", [] { Gain(0, 3) = 800; },
         [] { return std::lround(G_Autopilot.lat.locGain * 1000); }, 3600},
        {"VOR and GPS gains", nullptr,
         [] { return std::lround(G_Autopilot.lat.vorGain * 10) * 100 + std::lround(G_Autopilot.lat.gpsGain * 10); },
         4545},
        {"altitude-hold P limited, D forced 0", [] { Gain(1, 1) = 65535; Gain(1, 3) = 7; },
         [] { return Gain(1, 1) * 10 + Gain(1, 3); }, 120000},
        {"VS-hold P and D forced 0", [] { Gain(2, 1) = 5; Gain(2, 3) = 5; Gain(2, 2) = 65535; },
         [] { return Gain(2, 1) * 100000 + Gain(2, 3) * 10000 + Gain(2, 2); }, 1000},
        {"approach forced but D", [] { for (int t = 0; t < 4; ++t) Gain(3, t) = 65535; },
         [] { return Gain(3, 0) + Gain(3, 1) + Gain(3, 2) + Gain(3, 3); }, 10000},
        {"gsGain is the approach D x 0.001", [] { Gain(3, 3) = 2500; },
         [] { return std::lround(G_Autopilot.vert.gsGain * 1000); }, 2500},
        {"pitch gains limited", [] { Gain(4, 1) = 65535; Gain(4, 2) = 65535; Gain(4, 3) = 65535; },
         [] { return Gain(4, 1) * 100000000LL + Gain(4, 2) * 10000 + Gain(4, 3); }, 100010005000LL},
        {"filters start", nullptr,
         [] { return G_Autopilot.lat.hdgErrFilter.n * 1000000 + G_Autopilot.vert.vsFilter.n * 1000 + G_Autopilot.vert.gsFilter.n; },
         200499100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Moves the clock on, so that a mode tick stamped by the load differs from one that was
        // never written.
        TickAdvanceManual(100);
        // Calling an empty std::function throws, so rows with nullptr have to skip this step.
        if (c.prepare) c.prepare();
        ApLoadSettings();
        EXPECT_EQ(c.value(), c.expected);
    }
}

TEST_F(ApTest, LoadSettingsLogsSpeedsAndGains) {
    ApLoadSettings();
    EXPECT_TRUE(Logged("INFO: AP Settings SPEED: Max:200, Min:80"));
    EXPECT_TRUE(Logged("INFO: AP Settings LATERAL: Roll:0.10, Loc:0.50"));
    EXPECT_TRUE(Logged("INFO: AP Settings VERTICAL: Alt:5.00, GS:3.00, FD:0.50"));
}

// A factory reset over whatever the record held, then the start: both modes
// armed (HARM, VARM: the strip's "L:ARM " and " V:ARM"), the speed limits
// inside the aircraft's own, and every controller the autopilot flies with
// takes gains that move it, its integrator held to a range either side of 0.
TEST_F(ApTest, FactorySettingsStartArmedWithGainsThatFly) {
    // A non-zero fill makes a field that SetNVRamDefaults does not write stand out: a byte would
    // read 165 and a 16-bit gain 42405, where zeroed memory could pass for a default.
    std::memset(&G_NVRam, 0xA5, sizeof G_NVRam);
    SetNVRamDefaults();
    ApLoadSettings();
    // The unary plus promotes the narrow field to int, so a failure prints a number and not a
    // character.
    EXPECT_EQ(+G_NVRam.apLatMode, 3);
    EXPECT_EQ(+G_NVRam.apVertMode, 6);
    EXPECT_EQ(+G_Autopilot.lat.latModeFollow, 3);
    EXPECT_EQ(+G_Autopilot.vert.vertModeFollow, 6);
    // 80 kt is above 1.25 x VS1 (62.5 kt) and kept; 250 kt comes down to VNE.
    EXPECT_EQ(+G_NVRam.apMinSpd, 80);
    EXPECT_EQ(+G_NVRam.apMaxSpd, G_airDataScale.vne);
    struct Flown {
        const char* name;
        // The same index as the first argument of Gain(): 0 lateral, 1 altitude hold, 2 VS hold, 3
        // approach, 4 pitch. Controller 2 is not in the table because its P and D are forced to 0,
        // which the kP + kD check below would reject.
        int controller;
        float kP, kD, range;
    };
    // The roll and localizer gains, altitude hold, the glide path's D and the
    // flight director's pitch: the values "INFO: AP Settings" reports.
    const Flown flown[] = {
        {"lateral (roll, localizer)", 0, 0.10f, 0.50f, 50},
        {"altitude hold", 1, 5.00f, 0.0f, 10},
        {"approach (glide path)", 3, 0.0f, 3.00f, 0},
        {"pitch (flight director)", 4, 0.40f, 0.50f, 100},
    };
    for (const Flown& f : flown) {
        SCOPED_TRACE(f.name);
        const AP_PID* pid = ApControllerPid(f.controller);
        ASSERT_NE(pid, nullptr);
        // The sum is tested because one term alone may be 0: altitude hold has no D and the glide
        // path no P.
        EXPECT_GT(pid->kP + pid->kD, 0.0f);
        EXPECT_FLOAT_EQ(pid->kP, f.kP);
        EXPECT_FLOAT_EQ(pid->kD, f.kD);
        EXPECT_FLOAT_EQ(pid->iMax, f.range);
        EXPECT_FLOAT_EQ(pid->iMin, -f.range);
    }
    EXPECT_FLOAT_EQ(G_Autopilot.lat.locGain, 0.50f * 4.5f);
    EXPECT_FLOAT_EQ(G_Autopilot.vert.gsGain, 3.00f);
}

TEST_F(ApTest, PidStepGivesThePTermAndKeepsTheOthers) {
    AP_PID p = {};
    p.kP = 2.0f;
    p.kI = 1.0f;
    p.kD = 0.5f;
    p.iMin = -10.0f;
    p.iMax = 10.0f;
    TickAdvanceManual(5);
    EXPECT_FLOAT_EQ(ApPidStep(&p, 3.0f, 8.0f, 4.0f), 6.0f);
    EXPECT_FLOAT_EQ(ApPidStep(&p, -1.0f, 8.0f, 4.0f), -2.0f);
    EXPECT_FLOAT_EQ(p.integ, 10.0f);  // 16, limited
    EXPECT_FLOAT_EQ(p.iTerm, 10.0f);
    EXPECT_FLOAT_EQ(p.dTerm, 2.0f);
    EXPECT_FLOAT_EQ(p.output, -2.0f);
    EXPECT_EQ(p.tick, GetNowTicks());
}

// First angle minus second in tenths of a degree, folded by a full turn of 3600: 10 - 3590 = -3580
// becomes 20. Exactly half a turn comes out as -1800, so callers see it on the negative side.
TEST(AngleDiffTenths, AutopilotCases) {
    EXPECT_EQ(AngleDiffTenths(10, 3590), 20);
    EXPECT_EQ(AngleDiffTenths(3590, 10), -20);
    EXPECT_EQ(AngleDiffTenths(1800, 0), -1800);
}

TEST_F(ApTest, NavUpdateTakesTheCdiSource) {
    // Course and track are in tenths of a degree: bug 123 gives 1230, and 1230 x 1000 + deviation
    // 0 is 1230000. An xtk of 15 gives 50 and anything far beyond stops at 100 either way. vdev is
    // a percentage of its scale with the sign turned round, so 25 of 50 gives -50. posLat has
    // 262144 counts to the degree: 44.5 x 262144 = 11665408.
    const Case cases[] = {
        {"no source: the heading bug", [] { G_Nav.hdgBug = 123; },
         [] { return G_Autopilot.lat.course * 1000 + G_Autopilot.lat.deviation; }, 1230000},
        {"GPS xtk 15 gives 50", [] { Gps(0, 1); G_Nav.crsSel = 0; NavSource(0)->xtk = 15; NavSource(0)->dtk = 900; },
         [] { return G_Autopilot.lat.course * 1000 + G_Autopilot.lat.deviation; }, 900050},
        {"GPS xtk 40 gives 100", [] { Gps(0, 1); G_Nav.crsSel = 0; NavSource(0)->xtk = 40; },
         [] { return G_Autopilot.lat.deviation; }, 100},
        {"GPS xtk -9999 gives -100", [] { Gps(1, 4); G_Nav.crsSel = 1; NavSource(1)->xtk = -9999; },
         [] { return G_Autopilot.lat.deviation; }, -100},
        {"GPS not valid: no deviation", [] { Gps(0, 1); G_Nav.crsSel = 0; NavSource(0)->gpsFlags = 0; NavSource(0)->xtk = 15; },
         [] { return G_Autopilot.lat.deviation; }, 0},
        {"GPS vdev over its scale", [] { Gps(0, 1); G_Nav.crsSel = 0; NavSource(0)->vdev = 25; NavSource(0)->vdevScale = 50; },
         [] { return G_Autopilot.vert.vdev; }, -50},
        {"GPS vdev without a scale: 100", [] { Gps(0, 1); G_Nav.crsSel = 0; NavSource(0)->vdev = -30; NavSource(0)->vdevScale = -4; },
         [] { return G_Autopilot.vert.vdev; }, 30},
        {"GPS vdev limited", [] { Gps(0, 1); G_Nav.crsSel = 0; NavSource(0)->vdev = -32768; NavSource(0)->vdevScale = 1; },
         [] { return G_Autopilot.vert.vdev; }, 100},
        {"GPS track and position", [] { Gps(2, 7); G_Nav.crsSel = 2; NavSource(2)->trackMag = 455; NavSource(2)->lat = 44.5f; },
         [] { return G_Autopilot.lat.track * 100000000LL + G_Autopilot.lat.posLat; }, 45500000000LL + 11665408},
        {"NaN position gives 0", [] { Gps(0, 1); G_Nav.crsSel = 0; NavSource(0)->lat = std::nanf(""); },
         [] { return G_Autopilot.lat.posLat; }, 0},
        {"NAV: course from the OBS, deviation and glideslope",
         [] {
             // A valid NAV record: OBS 270 becomes 2700, cdiDev 300 is limited to 100 and gsDev
             // -40 changes sign, so 2700 x 1000000 + 100 x 1000 + 40 = 2700100040.
             NAV_SOURCE* s = NavSource(3);
             s->present = 1;
             s->activePart = 2;
             s->navFlags = 1;
             s->obs = 270;
             s->cdiDev = 300;
             s->gsDev = -40;
             G_Nav.crsSel = 3;
         },
         [] { return G_Autopilot.lat.course * 1000000LL + G_Autopilot.lat.deviation * 1000 + G_Autopilot.vert.vdev; },
         2700100040},
        {"NAV not valid: course only",
         [] {
             // navFlags is not set here, so the cdiDev of 30 is dropped, while the OBS still gives
             // the course: 900 x 1000 + 0.
             NAV_SOURCE* s = NavSource(3);
             s->activePart = 2;
             s->obs = 90;
             s->cdiDev = 30;
             G_Nav.crsSel = 3;
         },
         [] { return G_Autopilot.lat.course * 1000 + G_Autopilot.lat.deviation; }, 900000},
        {"crsSel 7 reads no record", [] { G_Nav.crsSel = 7; G_Nav.hdgBug = 10; }, [] { return G_Autopilot.lat.course; }, 100},
        {"crsSel -1 reads no record", [] { G_Nav.crsSel = -1; G_Nav.hdgBug = 20; }, [] { return G_Autopilot.lat.course; }, 200},
        {"roll steering from the next record offering it",
         [] {
             // The search runs forward from the selected record, so record 2 is found before
             // record 0: 1 x 10000 + 777.
             G_Nav.crsSel = 1;
             NavSource(0)->rollSteerValid = 1;
             NavSource(0)->rollSteer = -1234;
             NavSource(2)->rollSteerValid = 1;
             NavSource(2)->rollSteer = 777;
         },
         [] { return G_Autopilot.lat.rollSteerAvail * 10000 + G_Autopilot.lat.rollSteer; }, 10777},
        {"roll steering with crsSel 3 starts at 0",
         [] {
             // Selection 3 is no starting point for this search, which begins at record 0 and
             // takes its 5 before reaching record 2.
             G_Nav.crsSel = 3;
             NavSource(0)->rollSteerValid = 1;
             NavSource(0)->rollSteer = 5;
             NavSource(2)->rollSteerValid = 1;
         },
         [] { return G_Autopilot.lat.rollSteerAvail * 10000 + G_Autopilot.lat.rollSteer; }, 10005},
        {"no roll steering", nullptr, [] { return G_Autopilot.lat.rollSteerAvail; }, 0},
        {"snapshot track while its GPS is valid",
         [] { G_FlightData.validMask = 0x010000; G_FlightData.gpsTrack = 12.35f; G_FlightData.gpsSpeed = 101.25f; },
         [] { return G_Autopilot.lat.track * 10000 + G_Autopilot.vert.gs; }, 1241013},
        {"no GPS: the heading", [] { G_Autopilot.lat.heading = 2750; G_FlightData.validMask = 0x0101; },
         [] { return G_Autopilot.lat.track; }, 2750},
        {"NaN and huge snapshot values", [] {
             // With every valid bit set, the bad floats reach the conversion. The infinite track
             // stops at 36000 and the NaN speed becomes 0: 36000 x 10 + 0 = 360000.
             G_FlightData.validMask = 0xFFFFFFFF;
             G_FlightData.gpsTrack = std::numeric_limits<float>::infinity();
             G_FlightData.gpsSpeed = std::nanf("");
         },
         [] { return G_Autopilot.lat.track * 10 + G_Autopilot.vert.gs; }, 360000},
        {"int32 heading bug saturates", [] { G_Nav.hdgBug = INT32_MAX; }, [] { return G_Autopilot.lat.course; },
         INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Loaded before prepare, unlike in the settings test: these rows set up inputs for
        // ApNavUpdate, not stored values to be checked.
        ApLoadSettings();
        if (c.prepare) c.prepare();
        ApNavUpdate();
        EXPECT_EQ(c.value(), c.expected);
        EXPECT_EQ(G_Autopilot.lat.latBusy + G_Autopilot.vert.vertBusy, 0);
    }
}

TEST_F(ApTest, AttitudeUpdateTakesAttitudeAndAirData) {
    // Needed first, because it sets up the filter windows that the heading error mean below
    // depends on.
    ApLoadSettings();
    G_Ahrs.roll = -125;
    G_Ahrs.pitch = 350;
    G_Ahrs.pitchRate = 7;
    G_Ahrs.yawRate = -30;
    G_Nav.hdgBug = 90;
    // 3599.6 tenths rounds to 3600 and is not folded to 0, as the check below expects.
    G_FlightData.ahrsHeading = 359.96f;
    G_AirData.ias = 1239;
    G_AirData.vs = -500;
    G_AirData.altitude = 4321;
    G_Nav.altBug = 5000;
    G_Nav.minsBug = 4000;
    FltPlanVnav().targetAlt = 3000;
    // The fraction is cut off toward zero, so -12.9 gives -12; the airspeed of 1239 tenths
    // likewise gives 123.
    FltPlanVnav().altDev = -12.9f;
    ApAttitudeUpdate();
    const AUTOPILOT& ap = G_Autopilot;
    EXPECT_EQ(ap.lat.roll, -1250);
    EXPECT_EQ(ap.lat.hdgBugX10, 900);
    EXPECT_EQ(ap.lat.heading, 3600);
    // Bug 900 minus heading 3600 folds to 900 and is limited to 600. It is the first sample in an
    // otherwise zero window, so the mean is 600 / 200 = 3.
    EXPECT_EQ(ap.lat.hdgErrMean, 3);  // 600 (limited) in a window of 200
    EXPECT_EQ(ap.lat.yawRate, -30);
    EXPECT_EQ(ap.vert.ias, 123);
    EXPECT_EQ(ap.vert.vs, -500);
    EXPECT_EQ(ap.vert.curPitch, 350);
    EXPECT_EQ(ap.vert.pitchRate, 7);
    EXPECT_EQ(ap.vert.altErr, 679);
    EXPECT_EQ(ap.vert.minsErr, -321);
    EXPECT_EQ(ap.vert.vnavAlt, 3000);
    EXPECT_EQ(ap.vert.vnavDev, -12);
    EXPECT_EQ(ap.lat.latBusy + ap.vert.vertBusy, 0);

    // Extreme and invalid inputs saturate.
    G_Nav.altBug = INT32_MAX;
    // The difference from the bug needs more than 32 bits, so it has to stop at INT32_MAX instead
    // of wrapping to a small error of the wrong sign.
    G_AirData.altitude = INT32_MIN;
    G_Ahrs.roll = INT32_MIN;
    G_FlightData.ahrsHeading = std::nanf("");
    FltPlanVnav().altDev = std::nanf("");
    ApAttitudeUpdate();
    EXPECT_EQ(ap.vert.altErr, INT32_MAX);
    EXPECT_EQ(ap.lat.roll, INT32_MIN);
    EXPECT_EQ(ap.lat.heading, 0);
    EXPECT_EQ(ap.vert.vnavDev, 0);
}

TEST_F(ApTest, DescentRateOfTheGlidePath) {
    struct Speeds {
        float gs;
        int32_t tas, vs1, rate;
    };
    // The speed is the ground speed if above 25.0 kt, else the true airspeed (held in tenths) if
    // above 25.0 kt, else 1.25 x VS1. The rate is what a 3 degree path needs, about 5.307 ft/min
    // per knot: 100 kt gives -531 and 120 kt gives -637. 25.04 kt rounds to 250 tenths and so does
    // not count as above.
    const Speeds cases[] = {
        {100.0f, 0, 50, -531},   // ground speed
        {25.04f, 0, 50, -332},   // 250 tenths or less: 1.25 x VS1 (62.5 kt)
        {20.0f, 1200, 50, -637},  // true airspeed above 25 kt
        {20.0f, 250, 60, -398},   // 25.0 kt of TAS is not above: 75 kt
        {std::nanf(""), 0, 50, -332},
    };
    for (const Speeds& c : cases) {
        Fresh();
        G_FlightData.gpsSpeed = c.gs;
        G_AirData.tas = c.tas;
        G_airDataScale.vs1 = c.vs1;
        ApAttitudeUpdate();
        EXPECT_EQ(G_Autopilot.vert.descentRate, c.rate) << c.gs << " " << c.tas;
    }
}

// The working vertical-speed limit moves toward the bug once a second.
TEST_F(ApTest, VsLimitRamp) {
    // One second is 0x8000 ticks. The update runs once after each, so n seconds allow at most n
    // ramp steps.
    auto seconds = [](int n) {
        for (int i = 0; i < n; ++i) {
            TickAdvanceManual(0x8000);
            ApAttitudeUpdate();
        }
    };
    G_NVRam.vsBug = 1000;
    G_AirData.ias = 1200;
    G_Autopilot.vert.vsLimit = 500;
    seconds(1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 600);
    TickAdvanceManual(0x4000);  // not yet a second since
    ApAttitudeUpdate();
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 600);
    seconds(4);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 1000);

    // The step depends on the distance to the bug at 1000: 5 away nothing moves, 50 away the limit
    // moves by 10, and 100 or 300 away by 100.
    G_Autopilot.vert.vsLimit = 995;
    seconds(3);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 995);
    G_Autopilot.vert.vsLimit = 1050;
    seconds(1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 1040);
    G_Autopilot.vert.vsLimit = 1300;
    seconds(1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 1200);

    // Fast and descending: pulled to the command, then 100 less.
    G_NVRam.apMaxSpd = 150;
    // 1500 tenths is 150 kt, which equals apMaxSpd and already counts as fast; the bug below the
    // altitude makes it a descent. The limit of 1200 drops to the command's size, 700, and then by
    // 100 to 600.
    G_AirData.ias = 1500;
    G_Nav.altBug = 0;
    G_AirData.altitude = 3000;
    G_Autopilot.vert.vsCmd = -700.4f;
    seconds(1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 600);
    // Already below the command's 700, so only the 100 comes off.
    G_Autopilot.vert.vsLimit = 150;
    seconds(1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 50);
    seconds(1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 50);  // not above 120: no further
    // Slow and climbing.
    G_NVRam.apMinSpd = 80;
    // 79 kt is under the minimum of 80 and the bug is above the altitude, so 800 drops to the
    // command's 300 and then to 200.
    G_AirData.ias = 790;
    G_Nav.altBug = 5000;
    G_Autopilot.vert.vsCmd = 300.0f;
    G_Autopilot.vert.vsLimit = 800;
    seconds(1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 200);
    // A NaN command is no command: the limit moves toward the bug.
    G_Autopilot.vert.vsCmd = std::nanf("");
    seconds(1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 300);
}

}  // namespace
}  // namespace aptest
