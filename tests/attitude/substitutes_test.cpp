// The substitute attitude of the GPS-instruments mode on the manual clock, and
// the cross-check with the other display's attitude: its
// thresholds, its persistence count, its log lines and its result bits.
#include <cmath>

#include "tests/attitude/attitude_fixture.h"
#include "devices/navdata.h"
#include "autopilot/ap_control.h"
#include "records/flightpath.h"
#include "svn/flightdata_merge.h"

namespace attitudetest {
namespace {

constexpr uint32_t kStep = 1638;  // the AHRS task's 50 ms

class SubstituteTest : public AttitudeTest {
protected:
    void SetUp() override {
        AttitudeTest::SetUp();
#if defined(COCKPIT_LAYER_devices)
        ResetNavState();
#endif
        G_fpm = {};
#if defined(COCKPIT_LAYER_autopilot)
        ResetAutopilotState();
#endif
        AP_LATERAL& lat = G_Autopilot.lat;
        lat.pid.kP = 0.1f;  // the default lateral P
        lat.pid.kI = 0.5f;
        lat.pid.iMin = -50;
        lat.pid.iMax = 50;
        lat.bankMin = -3000;
        lat.bankMax = 3000;
        G_FlightData.gpsSrc = 0;
        Fly(100, 90);
        G_Ahrs.heading = 900;
        G_Ahrs.loadFactor = 100;
        CalcGpsAttitude();  // the first call takes the track as its heading
    }
    static void Fly(float knots, float track) {
        G_FlightData.gpsSpeed = knots;
        G_FlightData.gpsTrack = track;
        NavSource(0)->gpsTime = GetNowTicks();
    }
    // One call of the AHRS task's step, 50 ms after the last, with a fresh fix.
    static void Step() {
        TickAdvanceManual(kStep);
        NavSource(0)->gpsTime = GetNowTicks();
        CalcGpsAttitude();
    }
    static double Rate(double bankTenths, double knots) {
        return 2 * 1092.95 * std::tan(std::fabs(bankTenths) * 0.0017453292519943296) / knots;
    }
};

TEST_F(SubstituteTest, LevelFlightOnAStraightTrack) {
    for (int i = 0; i < 100; ++i) Step();
    EXPECT_EQ(G_Ahrs.roll, 0);
    EXPECT_EQ(G_Ahrs.pitch, 0);
    EXPECT_EQ(G_Ahrs.heading, 900);
    EXPECT_EQ(G_Ahrs.yawRate, 0);
    EXPECT_EQ(G_Ahrs.kind, 2);
    EXPECT_EQ(G_Ahrs.validCount, 40);
    EXPECT_EQ(G_Ahrs.loadFactor, 100);
}

TEST_F(SubstituteTest, TrackErrorBanksAndTurnsTheHeadingOntoTheTrack) {
    Fly(100, 120);  // 30 degrees right of the heading: target 10 x 0.1 x 300 = 300 tenths
    Step();
    EXPECT_EQ(G_Ahrs.roll, 60);  // filtered (300 + 4 x 0) x 0.2
    EXPECT_EQ(G_Ahrs.yawRate, static_cast<int32_t>(std::lround(10 * Rate(60, 100))));
    const double h1 = 90.0 + kStep / 32768.0 * Rate(60, 100);
    EXPECT_EQ(G_Ahrs.heading, static_cast<int32_t>(std::lround(h1 * 10)));
    Step();
    // Second call: error about 30 degrees, bank (300 + 4 x 60) x 0.2 = 108 tenths.
    EXPECT_NEAR(G_Ahrs.roll, 108, 1);
    const double h2 = h1 + kStep / 32768.0 * Rate(G_Ahrs.roll, 100);
    EXPECT_NEAR(G_Ahrs.heading, h2 * 10, 1);
    // Closed loop: the heading reaches the track and the wings level.
    for (int i = 0; i < 4000; ++i) Step();
    EXPECT_NEAR(G_Ahrs.heading, 1200, 3);
    EXPECT_NEAR(G_Ahrs.roll, 0, 3);
    // A left error banks left.
    Fly(100, 60);
    Step();
    EXPECT_LT(G_Ahrs.roll, 0);
    EXPECT_LT(G_Ahrs.yawRate, 0);
}

TEST_F(SubstituteTest, TrackErrorIsLimitedTo60DegreesAndTheBankToTheLimits) {
    for (float track : {150.0f, 180.0f}) {
#if defined(COCKPIT_LAYER_attitude)
        ResetAhrsState();
#endif
        G_Ahrs.heading = 900;
        Fly(100, 90);
        CalcGpsAttitude();
        Fly(100, track);
        Step();
        EXPECT_EQ(G_Ahrs.roll, 120) << track;  // (10 x 0.1 x 600) x 0.2
    }
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(G_Ahrs.roll, 300);  // 30 degrees, the bank limit
    // The steps ran on a copy: the autopilot's own controller is untouched.
    EXPECT_EQ(G_Autopilot.lat.pid.tick, 0u);
    EXPECT_EQ(G_Autopilot.lat.pid.integ, 0.0f);
    EXPECT_EQ(G_Autopilot.lat.pid.pTerm, 0.0f);
}

TEST_F(SubstituteTest, ClimbGivesPitchAndLoadFactorWalksBack) {
    G_fpm.fpa = 5.509f;
    Step();
    EXPECT_EQ(G_Ahrs.pitch, 550);
    EXPECT_EQ(G_Ahrs.loadFactor, 110);
    Step();
    EXPECT_EQ(G_Ahrs.loadFactor, 105);
    Step();
    EXPECT_EQ(G_Ahrs.loadFactor, 100);
    G_fpm.fpa = -20;
    for (int i = 0; i < 3; ++i) {
        Step();
        G_fpm.fpa -= 1;
    }
    EXPECT_EQ(G_Ahrs.loadFactor, 70);
    G_Ahrs.loadFactor = -300;
    G_fpm.fpa = -40;
    Step();
    EXPECT_EQ(G_Ahrs.loadFactor, -300);
}

TEST_F(SubstituteTest, SlowOrStaleGps) {
    Fly(25.0f, 200);
    G_Ahrs.roll = 100;
    CalcGpsAttitude();
    EXPECT_EQ(G_Ahrs.roll, 0);
    EXPECT_EQ(G_Ahrs.heading, 2000);
    // Moving with a fix older than 10 s: the bank follows the roll command (none).
    Fly(100, 250);
    NavSource(0)->gpsTime = GetNowTicks() - 327681;
    CalcGpsAttitude();
    EXPECT_EQ(G_Ahrs.roll, 0);
}

// ---- cross-check ----

class CrossCheckTest : public AttitudeTest {
protected:
    void SetUp() override {
        AttitudeTest::SetUp();
        G_AhrsStatus.xcheckOn = 1;
        G_Ahrs.validCount = 40;
        G_AhrsRemote.validCount = 100000;
    }
    static int32_t Run(int n) {
        int32_t r = 0;
        for (int i = 0; i < n; ++i) {
            TickAdvanceManual(1638);
            r = CrossCheckAhrs();
        }
        return r;
    }
};

TEST_F(CrossCheckTest, OffWithoutTheOtherDisplay) {
    G_AhrsStatus.xcheckOn = 0;
    G_AhrsRemote.validCount = 0;
    EXPECT_EQ(CrossCheckAhrs(), 0);
}

TEST_F(CrossCheckTest, RemoteOfflineLoggedOnceAndLongAfter30Seconds) {
    G_AhrsRemote.validCount = 0;
    EXPECT_EQ(CrossCheckAhrs(), 2);
    TickAdvanceManual(983040);
    EXPECT_EQ(CrossCheckAhrs(), 2);
    TickAdvanceManual(1);
    EXPECT_EQ(CrossCheckAhrs(), 10);
    EXPECT_EQ(CountOf(Log(), "AHRS_XC: Remote Offline @"), 1);
    // Back and gone again: logged again.
    G_AhrsRemote.validCount = 40;
    EXPECT_EQ(CrossCheckAhrs(), 0);
    G_AhrsRemote.validCount = 0;
    EXPECT_EQ(CrossCheckAhrs(), 2);
    EXPECT_EQ(CountOf(Log(), "AHRS_XC: Remote Offline @"), 2);
}

TEST_F(CrossCheckTest, ThresholdsAreStrict) {
    const struct {
        int32_t dPitch, dRoll, ownHdg, remoteHdg;
        int32_t bits;
    } cases[] = {
        {600, 60, 100, 350, 0},  {601, 0, 0, 0, 0x21},      {0, 61, 0, 0, 0x41},
        {0, 0, 3500, 151, 0x81}, {0, 0, 100, 351, 0x81},   {-601, -61, 0, 0, 0x61},
    };
    for (const auto& c : cases) {
#if defined(COCKPIT_LAYER_attitude)
        ResetAhrsState();
#endif
        G_AhrsStatus.xcheckOn = 1;
        G_Ahrs.validCount = 40;
        G_AhrsRemote.validCount = 100000;
        G_Ahrs.pitch = 100 + c.dPitch;
        G_AhrsRemote.pitch = 100;
        G_Ahrs.roll = c.dRoll;
        G_Ahrs.heading = c.ownHdg;
        G_AhrsRemote.heading = c.remoteHdg;
        EXPECT_EQ(Run(100), 0) << c.dPitch << " " << c.dRoll;
        EXPECT_EQ(Run(1), c.bits) << c.dPitch << " " << c.dRoll << " " << c.ownHdg;
    }
}

TEST_F(CrossCheckTest, MismatchLoggedOnceAndLongAfter30Seconds) {
    G_Ahrs.pitch = 1000;
    G_Ahrs.roll = 15;
    G_Ahrs.heading = 900;
    G_AhrsRemote.heading = 905;
    EXPECT_EQ(Run(101), 0x21);
    EXPECT_NE(Log().find("AHRS_XC: Pitch: (10.0/0.0), Roll: (1.5/0.0), Hdg: (90.0/90.5) @"), std::string::npos);
    EXPECT_EQ(Run(600), 0x21);  // 983 ticks short of 30 s
    EXPECT_EQ(Run(1), 0x29);
    EXPECT_EQ(CountOf(Log(), "AHRS_XC: Pitch:"), 1);
    // The remote count goes down one every 820 ticks.
    EXPECT_LT(G_AhrsRemote.validCount, 100000);
    // Cleared and back: counted from the start and logged again.
    G_Ahrs.pitch = 0;
    EXPECT_EQ(Run(1), 0);
    G_Ahrs.pitch = 1000;
    EXPECT_EQ(Run(100), 0);
    EXPECT_EQ(Run(1), 0x21);
    EXPECT_EQ(CountOf(Log(), "AHRS_XC: Pitch:"), 2);
}

}  // namespace
}  // namespace attitudetest
