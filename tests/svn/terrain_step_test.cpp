// The terrain step of the snapshot merge and the altitude it measures from:
// with the source forced to GPS and no GPS altitude, the barometric altitude.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "attitude/airdata.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "map/mapstate.h"
#include "svn/svn.h"
#include "tests/support/test_support.h"

namespace {

class TerrainStep : public ::testing::Test {
protected:
    testsupport::TempRoot root;

    void SetUp() override {
        TickUseManualClock(1000000);
        InitSysLog();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        ResetNavState();
        ResetMapState();
        ResetFlightData();
    }
    // Passes 25 ms apart.
    static void Passes(int n) {
        for (int i = 0; i < n; ++i) {
            TickAdvanceManual(819);
            SVN_MergeFlightData();
        }
    }
};

TEST_F(TerrainStep, ForcedGpsWithoutGpsAltitudeMeasuresFromTheBarometricAltitude) {
    G_NVRam.svnAltMode = 1;
    SVN_DATA& fd = G_FlightData;
    fd.gpsValid = 0;
    fd.gpsNum = 2;
    fd.gpsAlt = kNoGpsAltitude;
    fd.airBaroAlt = 3000.0f;
    Passes(5);
    EXPECT_EQ(fd.altMode, 1);
    EXPECT_STREQ(fd.altLabel, "B2");
    EXPECT_NEAR(fd.alt, 3000.0f, 1.0f);
    EXPECT_FLOAT_EQ(SVN_GetAltitude(), 3000.0f);
    // The GPS altitude comes back: the GPS side again.
    fd.gpsValid = 1;
    fd.gpsAlt = 3200.0f;
    Passes(5);
    EXPECT_STREQ(fd.altLabel, "G2");
    EXPECT_NEAR(fd.alt, 3200.0f, 1.0f);
}

}  // namespace
