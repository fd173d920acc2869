// The guidance as the annunciator shows it: a lost sensor keeps the modes,
// commands nothing and turns the mode boxes red; the guidance resumes with the
// data.
#include "instruments/efis.h"
#include "tests/autopilot/ap_guidance_fixture.h"

namespace aptest {
namespace {

// A lost sensor keeps the modes, commands nothing and shows red; the guidance
// resumes with the data.
TEST_F(ApGuidanceTest, LostSensorsStopTheCommands) {
    G_NVRam.apLatMode = 1;
    G_NVRam.apVertMode = 4;
    Lat().hdgErrMean = 300;
    Guide();
    ApVerticalLogic(&G_Autopilot.vert);
    Vert().vsLimit = 500;
    Vert().altErr = 100;
    Vert().curPitch = 200;
    Roll();
    Step();
    ASSERT_EQ(Lat().rollCmd, 1820);
    ASSERT_EQ(Vert().vsCmd, 500.0f);

    G_Ahrs.validCount = 0;
    Guide();
    EXPECT_EQ(Lat().engaged, 0);
    EXPECT_EQ(Lat().error, 0);
    Roll();
    EXPECT_EQ(Lat().rollCmd, 0);
    EXPECT_EQ(G_NVRam.apLatMode, 1);
    EXPECT_EQ(Lat().state, 1);
    EXPECT_EQ(ApLateralAnnunciation().colour, 2);

    G_AirData.validCount = 0;
    ApVerticalLogic(&G_Autopilot.vert);
    EXPECT_EQ(Vert().vertEngaged, 0);
    Step();
    EXPECT_EQ(Vert().vsCmd, 0.0f);
    EXPECT_EQ(Vert().pitchCmd, 0);
    EXPECT_EQ(Vert().state, 4);
    EXPECT_EQ(G_NVRam.apVertMode, 4);
    EXPECT_EQ(ApVerticalAnnunciation().colour, 2);

    G_Ahrs.validCount = 40;
    G_AirData.validCount = 40;
    Guide();
    ApVerticalLogic(&G_Autopilot.vert);
    Roll();
    Step();
    EXPECT_EQ(Lat().rollCmd, 1820);
    EXPECT_EQ(Vert().vsCmd, 500.0f);
    EXPECT_EQ(ApLateralAnnunciation().colour, 14);
    EXPECT_EQ(ApVerticalAnnunciation().colour, 14);
}

}  // namespace
}  // namespace aptest
