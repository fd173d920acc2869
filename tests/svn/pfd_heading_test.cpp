// The compass of the tape screen through the flight-data snapshot's merge:
// the snapshot's true heading must not reach the instruments that show the
// magnetic one.
#include <filesystem>
#include <string>

#include "instruments/navinst.h"
#include "mapdata/magvar.h"
#include "svn/flightdata_merge.h"
#include "tests/instruments/efis_fixture.h"

namespace efistest {
namespace {

constexpr float kPi = 3.14159265358979f;

class TapePfdTest : public EfisTest {};

// The compass arc turns with the magnetic AHRS heading that the snapshot merges
// from the attitude record, whatever the GPS: with a fix in New England the
// true heading is 15 degrees less, and it must not reach the rose, the read-out
// or the bug's box mark, nor make them jump when the fix goes.
TEST_F(TapePfdTest, CompassShowsTheMagneticHeadingOfTheSnapshot) {
    const std::string cof = testsupport::TestDataDir() + "/wmm/WMM.COF";
    if (!testsupport::Exists(cof)) GTEST_SKIP() << "no WMM.COF in the test data";
    std::filesystem::create_directories(root.Path("/home/root/map"));
    ASSERT_TRUE(testsupport::WriteFile(root.Path("/home/root/map/WMM.COF"), testsupport::ReadFile(cof)));
    MagvarInit();
    G_Ahrs.heading = 900;  // 090 magnetic
    G_AhrsStatus.hdgColor = 31;
    G_Nav.flags = 0x10;  // heading bug on, at the heading
    G_Nav.hdgBug = 90;
    NAV_SOURCE* s = NavSource(0);
    s->present = 1;
    s->kind = 1;
    s->nameIdx = 1;
    s->lat = 43.2f;
    s->lon = -71.5f;
    s->trackMag = 900;
    s->gndSpeed = 1200;
    Layout(2);
    for (uint32_t flags : {0x3009u, 0u}) {  // a valid fix, then none
        s->gpsFlags = flags;
        SVN_UpdateAttitude();
        SVN_UpdateGps();
        SVN_MergeFlightData();
        if (flags != 0) {
            ASSERT_GT(G_FlightData.variation, 10.0f);
            ASSERT_LT(G_FlightData.heading, 80.0f);  // the snapshot's true heading
        }
        ClearNavTexts();
        Frame();
        const NAV_INST_HANDLES& h = G_navHandles;
        EXPECT_NE(FindNavText("090"), nullptr) << std::hex << flags;
        EXPECT_NEAR(Angle(G_drawList, h.roseRot), 90 * kPi / 180, 1e-4) << std::hex << flags;
        EXPECT_FLOAT_EQ(Pen(G_drawList, h.readoutPen), 2.0f) << std::hex << flags;  // on the bug
        EXPECT_NEAR(Angle(G_drawList, h.bugRot), 0, 1e-4) << std::hex << flags;
    }
    // The map's AHRS heading (no position on the map source) is the magnetic one too.
    G_Nav.mapSrc = 0;
    int32_t ahrs = 0;
    EXPECT_EQ(GetMapHeading(&ahrs), 900);
    EXPECT_EQ(ahrs, 1);
    ResetMagvarState();
}

}  // namespace
}  // namespace efistest
