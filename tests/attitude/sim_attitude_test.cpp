// The simulated attitude of system mode 4: level, on the GPS track.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "attitude/ahrs_drivers.h"
#include "svn/flightdata_merge.h"

namespace {

TEST(SimAttitude, LevelOnTheGpsTrack) {
    // Heading is in tenths of a degree, halves rounded away from zero: 123.25 gives 1233 and -0.25
    // gives -3. 359.95 becomes 3600, not 0.
    const struct {
        float track;
        int32_t heading;
    } cases[] = {{15.0f, 150}, {123.25f, 1233}, {-0.25f, -3}, {0.04f, 0}, {359.95f, 3600},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {3e38f, 0}};
    for (const auto& c : cases) {
        // Non-zero filler makes a field that SetSimAttitude leaves unwritten fail its check.
        memset(&G_Ahrs, 0x55, sizeof G_Ahrs);
        G_FlightData.gpsTrack = c.track;
        SetSimAttitude();
        EXPECT_EQ(G_Ahrs.heading, c.heading) << c.track;
        EXPECT_EQ(G_Ahrs.roll, 0);
        EXPECT_EQ(G_Ahrs.pitch, 0);
        EXPECT_EQ(G_Ahrs.validCount, 40);
        EXPECT_EQ(G_Ahrs.loadFactor, 100);
    }
}

}  // namespace
