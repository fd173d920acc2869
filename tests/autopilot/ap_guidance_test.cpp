// The autopilot's guidance on the manual clock: the standard-rate bank table,
// the lateral capture and loss rules, the roll command, altitude hold, the
// glide path and its level-off at the minimums, the commands while a sensor is
// lost, and a small aircraft flown by the commands in a closed loop. (What the
// annunciator shows of a lost sensor is in the instruments' tests.)
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "autopilot/ap_guidance.h"
#include "core/clock.h"
#include "devices/sim_altitude.h"
#include "tests/autopilot/ap_guidance_fixture.h"

namespace aptest {
namespace {

constexpr uint32_t kPass = 1638;  // the tasks' 50 ms

TEST_F(ApGuidanceTest, StandardRateBankTable) {
    struct Case {
        int knots, bank;
    } cases[] = {{0, 0}, {80, 124}, {100, 154}, {102, 156}, {120, 182}, {250, 345}};
    for (const Case& c : cases) EXPECT_EQ(G_stdRateBank[c.knots], c.bank) << c.knots;
    for (int v = 1; v < kStdRateBankSize; ++v) EXPECT_GE(G_stdRateBank[v], G_stdRateBank[v - 1]) << v;
}

TEST_F(ApGuidanceTest, BankLimitsByTrueAirspeed) {
    struct Case {
        float tas;
        int32_t bankMax;
    } cases[] = {{60, 1240}, {80.5f, 1250}, {102, 1560}, {300, 3450}, {NAN, 1240}, {-1e30f, 1240}, {1e30f, 3450}};
    for (const Case& c : cases) {
        G_FlightData.airTas = c.tas;
        Guide();
        EXPECT_EQ(Lat().bankMax, c.bankMax) << c.tas;
        EXPECT_EQ(Lat().bankMin, -c.bankMax) << c.tas;
    }
}

TEST_F(ApGuidanceTest, ArmedCaptureLimits) {
    struct Case {
        int32_t course, deviation;
        float groundSpeed;
        bool capture;
    } cases[] = {
        {500, 0, 120, true},    {-500 + 3600, 0, 120, true}, {900, 0, 120, false}, {2700, 0, 120, false},
        {0, 79, 120, true},     {0, 80, 120, false},        {0, -79, 120, true},  {0, -80, 120, false},
        {0, 0, 25.0f, false},   {0, 0, 25.1f, true},
    };
    for (const Case& c : cases) {
        ResetAutopilotState();
        G_NVRam.apLatMode = 3;
        GpsSource(0x41);
        Lat().track = 0;
        Lat().course = c.course;
        Lat().deviation = c.deviation;
        G_FlightData.gpsSpeed = c.groundSpeed;
        Guide();
        EXPECT_EQ(Lat().state, c.capture ? 2 : 1) << c.course << " " << c.deviation << " " << c.groundSpeed;
        EXPECT_EQ(G_NVRam.apLatMode, c.capture ? 2 : 3);
    }
    // A NAV radio needs its deviation flag (bit 8) as well.
    ResetAutopilotState();
    G_NVRam.apLatMode = 3;
    NavRadio(0x001);
    Lat().track = Lat().course = 0;
    Guide();
    EXPECT_EQ(Lat().state, 1);
    NavRadio(0x101);
    Guide();
    EXPECT_EQ(Lat().state, 2);
}

TEST_F(ApGuidanceTest, GpsLossInNavHoldsTheTrackFiveSeconds) {
    G_NVRam.apLatMode = 2;
    GpsSource(0x41);
    Lat().track = 100;
    Lat().course = 300;
    Guide();
    ASSERT_EQ(Lat().engaged, 1);
    EXPECT_EQ(Lat().error, 200);
    GpsSource(0x01);  // the desired track is lost
    TickAdvanceManual(0x28000 - 2196 - 1);
    Guide();
    EXPECT_EQ(Lat().engaged, 1);
    EXPECT_EQ(Lat().target, 100);
    EXPECT_EQ(Lat().error, 0);
    Roll();
    EXPECT_EQ(Lat().rollCmd, 0);
    Lat().track = 150;  // held: target follows the track
    Guide();
    TickAdvanceManual(2);
    Guide();
    EXPECT_EQ(Lat().engaged, 0);
    Roll();
    EXPECT_EQ(Lat().rollCmd, 0);
    EXPECT_EQ(Lat().state, 2);
    EXPECT_EQ(G_NVRam.apLatMode, 2);
    EXPECT_EQ(ApLateralColor(), 2);
}

TEST_F(ApGuidanceTest, RollCommandLimitedButRollSteeringPassedOn) {
    G_NVRam.apLatMode = 2;
    GpsSource(0x41);
    Lat().track = 0;
    Lat().course = 100;
    Guide();
    Roll();
    EXPECT_EQ(Lat().rollCmd, 1000);  // 10 degrees of course error: 10 degrees of bank
    Lat().course = 500;
    Guide();
    Roll();
    EXPECT_EQ(Lat().rollCmd, 1820);  // the standard-rate bank at 120 kt
    NAV_SOURCE* s = NavSource(0);
    s->rollSteerValid = 1;
    s->rollSteer = 4500;
    Guide();
    Roll();
    EXPECT_EQ(Lat().rollCmd, 4500);
    // At most one step per 2195 ticks.
    s->rollSteer = -300;
    Guide();
    TickAdvanceManual(2195);
    ApRollCommand();
    EXPECT_EQ(Lat().rollCmd, 4500);
}

TEST_F(ApGuidanceTest, AltitudeHoldCommands) {
    G_NVRam.apLatMode = 1;
    G_NVRam.apVertMode = 4;
    ApVerticalLogic(&G_Autopilot.vert);
    ASSERT_EQ(Vert().state, 4);
    Vert().vsLimit = 500;
    struct Case {
        int32_t altErr;
        float vsCmd;
    } cases[] = {{3, 15}, {-3, -15}, {5, 25}, {6, 120}, {-6, -120}, {50, 250}, {2000, 500}, {-2000, -500}, {0, 0}};
    for (const Case& c : cases) {
        Vert().altErr = c.altErr;
        Step();
        EXPECT_EQ(Vert().vsCmd, c.vsCmd) << c.altErr;
    }
}

TEST_F(ApGuidanceTest, GlidePathDescentAndMinimums) {
    G_NVRam.apLatMode = 2;
    G_NVRam.apVertMode = 5;
    GpsSource(0x45);
    Lat().track = Lat().course = 0;
    Guide();
    ASSERT_EQ(Lat().state, 2);
    ApVerticalLogic(&G_Autopilot.vert);
    ASSERT_EQ(Vert().state, 5);
    ASSERT_EQ(Vert().vertEngaged, 1);
    Vert().descentRate = -531;  // 100 kt
    Vert().vsLimit = 500;
    Vert().minsCopy = 1000;
    Vert().altitude = 3000;
    struct Case {
        int32_t vdev;
        float vsCmd;
    } cases[] = {{0, -531}, {50, 0}, {20, -212}, {-50, -1328}, {-100, -1500}};
    for (const Case& c : cases) {
        Vert().vdev = c.vdev;
        Step();
        EXPECT_EQ(Vert().vsCmd, c.vsCmd) << c.vdev;
        EXPECT_EQ(Vert().minsCapture, 0);
    }
    EXPECT_EQ(ApVerticalColor(14), 17);
    // 199 ft above the minimums the level-off begins and stays.
    Vert().vdev = 0;
    Vert().altitude = 1199;
    Vert().minsErr = -199;
    Step();
    EXPECT_EQ(Vert().minsCapture, 1);
    EXPECT_EQ(Vert().vsCmd, -531);  // -995 from the controller, allowed the descent rate
    EXPECT_EQ(ApVerticalColor(14), 22);
    Vert().altitude = 1300;
    Vert().minsErr = -10;
    Step();
    EXPECT_EQ(Vert().minsCapture, 1);
    EXPECT_EQ(Vert().vsCmd, -120);  // the floor of a remaining error
    EXPECT_EQ(ApVerticalColor(21), 21);
    EXPECT_EQ(ApVerticalColor(2), 2);
}

TEST_F(ApGuidanceTest, GlidePathLostFallsBackToArmedAfterFiveSeconds) {
    G_NVRam.apLatMode = 2;
    G_NVRam.apVertMode = 5;
    GpsSource(0x45);
    Guide();
    ApVerticalLogic(&G_Autopilot.vert);
    ASSERT_EQ(Vert().state, 5);
    GpsSource(0x41);  // no vertical deviation
    TickAdvanceManual(0x28000 - 1);
    ApVerticalLogic(&G_Autopilot.vert);
    EXPECT_EQ(Vert().state, 5);
    TickAdvanceManual(2);
    ApVerticalLogic(&G_Autopilot.vert);
    EXPECT_EQ(Vert().state, 4);
    EXPECT_EQ(G_NVRam.apVertMode, 6);
}

TEST_F(ApGuidanceTest, PitchTargetPulledIntoTheBand) {
    G_NVRam.apLatMode = 1;
    G_NVRam.apVertMode = 4;
    ApVerticalLogic(&G_Autopilot.vert);
    Vert().vsLimit = 500;
    Vert().altErr = 2000;
    Vert().curPitch = 100;
    Vert().vs = 0;
    Vert().pitchTarget = 5000;
    Step();  // band +-200 around 100 (0.4 x 500), then +-150
    EXPECT_EQ(Vert().pitchTarget, 250.0f);
    EXPECT_EQ(Vert().pitchCmd, 250);
    Vert().pitchTarget = -5000;
    Step();
    EXPECT_EQ(Vert().pitchTarget, -50.0f);
    Vert().pitchTarget = NAN;
    Step();
    EXPECT_TRUE(std::isfinite(Vert().pitchTarget));
}

TEST_F(ApGuidanceTest, SimulatedGpsAltitudeIntegratesTheCommand) {
    G_Nav.altBug = 3000;
    EXPECT_EQ(GetSimGpsAltitude(), 3000.0f);
    EXPECT_EQ(G_FlightData.gpsAlt, 3000.0f);
    Vert().vsCmd = 600;
    G_FlightData.gpsSpeed = 100;
    TickAdvanceManual(16384);  // half a second
    EXPECT_NEAR(GetSimGpsAltitude(), 3005.0f, 0.01);
    TickAdvanceManual(0x8000 + 10);  // too long: restarts without a step
    EXPECT_NEAR(GetSimGpsAltitude(), 3005.0f, 0.01);
    TickAdvanceManual(1000);  // too soon
    EXPECT_NEAR(GetSimGpsAltitude(), 3005.0f, 0.01);
    G_FlightData.gpsSpeed = 20;
    TickAdvanceManual(2000);
    EXPECT_EQ(GetSimGpsAltitude(), 3000.0f);
}

TEST_F(ApGuidanceTest, CaptureMovesTheModeByteOnly2sAfterARequest) {
    G_NVRam.apLatMode = 3;
    GpsSource(0x41);
    Lat().track = Lat().course = 0;
    Lat().latModeTick = GetNowTicks();  // the pilot's request
    Lat().latModeFollow = 3;
    Guide();
    EXPECT_EQ(Lat().state, 2);
    EXPECT_EQ(G_NVRam.apLatMode, 3);
    EXPECT_TRUE(Logged("INFO: AP Lateral Mode switch from HNAV to HNAV @" + std::string(GetTimeString(4))));
    TickAdvanceManual(0x10001);
    Guide();
    EXPECT_EQ(G_NVRam.apLatMode, 2);
}

// A small aircraft flown by the commands: roll follows the roll command with a
// 1-s lag, the turn rate is g tan(roll) / V, the vertical speed follows the
// vertical-speed command with a 2-s lag. It writes the attitude, the air data
// and the snapshot; the tasks' calls run every 1638 ticks.
class ApClosedLoopTest : public ApGuidanceTest {
protected:
    double roll = 0, heading = 0, vs = 0, alt = 5000, knots = 120;
    double maxBank = 0, maxVs = 0, maxAlt = 0, minAlt = 1e9;
    // A GPS course 000 on source record 0: the aircraft's distance right of it
    // (NM) and, with a glide path, the path's altitude descending at 531 ft/min.
    bool gps = false, glidePath = false;
    double right = 0, path = 0;

    void Pass() {
        constexpr double dt = kPass / 32768.0;
        roll += (G_Autopilot.lat.rollCmd / 100.0 - roll) * dt / 1.0;
        const double rate = 9.81 * std::tan(roll * M_PI / 180.0) / (knots * 0.514444) * 180.0 / M_PI;
        heading = std::fmod(heading + rate * dt + 360.0, 360.0);
        vs += (G_Autopilot.vert.vsCmd - vs) * dt / 2.0;
        alt += vs * dt / 60.0;
        maxBank = std::max(maxBank, std::fabs(roll));
        maxVs = std::max(maxVs, vs);
        maxAlt = std::max(maxAlt, alt);
        minAlt = std::min(minAlt, alt);
        right += knots * std::sin(heading * M_PI / 180.0) * dt / 3600.0;
        if (glidePath) path -= 531.0 * dt / 60.0;
        if (gps) {
            NAV_SOURCE* s = NavSource(0);
            G_Nav.crsSel = 0;
            s->activePart = 1;
            s->gpsFlags = glidePath ? 0x45 : 0x41;
            s->dtk = 0;
            s->trackMag = static_cast<int16_t>(std::lround(heading * 10) % 3600);
            s->xtk = static_cast<int16_t>(std::clamp(std::lround(-right * 100), -9999L, 9999L));
            s->vdevScale = 150;  // full scale 150 ft, positive above the path
            s->vdev = static_cast<int16_t>(std::clamp(std::lround(alt - path), -150L, 150L));
        }

        G_Ahrs.roll = static_cast<int32_t>(std::lround(roll * 10));
        G_Ahrs.heading = static_cast<int32_t>(std::lround(heading * 10)) % 3600;
        G_Ahrs.validCount = 40;
        G_AirData.tas = G_AirData.ias = static_cast<int32_t>(knots * 10);
        G_AirData.vs = static_cast<int32_t>(std::lround(vs));
        G_AirData.altitude = static_cast<int32_t>(std::lround(alt));
        G_AirData.validCount = 40;
        G_FlightData.ahrsHeading = static_cast<float>(heading);
        G_FlightData.gpsTrack = static_cast<float>(heading);
        G_FlightData.gpsSpeed = G_FlightData.airTas = static_cast<float>(knots);
        G_FlightData.validMask = 0x00010101u;

        ApNavUpdate();
        ApAttitudeUpdate();
        ApVerticalStep();
        ApRollCommand();
        TickAdvanceManual(kPass);
    }
    void Fly(double seconds, const std::function<void(double)>& each = nullptr) {
        const int n = static_cast<int>(seconds * 32768.0 / kPass);
        for (int i = 0; i < n; ++i) {
            Pass();
            if (each) each(i * kPass / 32768.0);
        }
    }
};

TEST_F(ApClosedLoopTest, HeadingChangeAtStandardRate) {
    G_NVRam.apLatMode = 1;
    G_Nav.hdgBug = 90;
    double worst = 0;
    Fly(180, [&](double t) {
        if (t >= 120) worst = std::max(worst, std::fabs(AngleDiffTenths(900, static_cast<int32_t>(heading * 10)) / 10.0));
    });
    EXPECT_LE(maxBank, 18.2 + 1e-9);
    EXPECT_GT(maxBank, 17.0);  // the turn is flown at about the standard rate
    EXPECT_LE(worst, 1.0);
    EXPECT_EQ(G_Autopilot.lat.state, 1);
}

TEST_F(ApClosedLoopTest, AltitudeChangeAtTheVerticalSpeedBug) {
    G_NVRam.apLatMode = 1;
    G_NVRam.apVertMode = 4;
    G_NVRam.vsBug = 500;
    G_Nav.altBug = 6000;
    Fly(240);
    EXPECT_NEAR(maxVs, 500, 10);
    EXPECT_LT(maxAlt - 6000, 20);
    EXPECT_NEAR(alt, 6000, 10);
    EXPECT_EQ(G_Autopilot.vert.state, 4);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 500);
}

TEST_F(ApClosedLoopTest, ArmedCaptureOfAGpsCourse) {
    gps = true;
    right = 1.0;
    heading = 330;  // intercepting from the right on the heading bug
    G_Nav.hdgBug = 330;
    G_NVRam.apLatMode = 3;
    double capturedAt = -1;
    double worstAfter = 0;
    Fly(300, [&](double t) {
        if (capturedAt < 0 && G_Autopilot.lat.state == 2) {
            capturedAt = right;
            EXPECT_EQ(G_NVRam.apLatMode, 2);
        }
        if (t >= 150) worstAfter = std::max(worstAfter, std::fabs(right));
    });
    EXPECT_NEAR(capturedAt, 0.24, 0.02);
    EXPECT_LE(worstAfter, 0.05);
}

TEST_F(ApClosedLoopTest, GlidePathFromArmedToTheMinimums) {
    gps = glidePath = true;
    knots = 100;
    alt = path = 2500;
    G_Nav.altBug = 2500;
    G_Nav.minsBug = 1000;
    G_NVRam.apLatMode = 2;
    G_NVRam.apVertMode = 6;
    double steadyVs = 0;
    Fly(300, [&](double t) {
        if (t > 60 && t < 61) steadyVs = vs;
    });
    EXPECT_EQ(G_NVRam.apVertMode, 5);
    EXPECT_EQ(G_Autopilot.vert.minsCapture, 1);
    EXPECT_NEAR(steadyVs, -531, 15);
    EXPECT_NEAR(alt, 1000, 10);
    EXPECT_GT(minAlt, 1000 - 20);
}

}  // namespace
}  // namespace aptest
