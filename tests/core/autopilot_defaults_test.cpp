// The autopilot's block of the factory settings record: what a factory reset
// leaves for the autopilot's start-up check, from the field table alone.
#include <gtest/gtest.h>

#include <cstring>

#include "core/nvram.h"

TEST(AutopilotDefaults, ModesSpeedsAndGainsOfTheFactoryRecord) {
    std::memset(&G_NVRam, 0xA5, sizeof G_NVRam);
    SetNVRamDefaults();
    const NVRAM_RECORD& nv = G_NVRam;
    EXPECT_EQ(+nv.apInitDone, 1);
    EXPECT_EQ(+nv.apVertMode, 6);
    EXPECT_EQ(+nv.apLatMode, 3);
    EXPECT_EQ(+nv.apMinSpd, 80);
    EXPECT_EQ(+nv.apMaxSpd, 250);
    const uint16_t gains[20] = {50, 100, 0, 500, 500, 5000, 0, 0, 10, 0, 0, 0, 0, 0, 0, 3000, 100, 400, 300, 500};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(+nv.apGains[i], gains[i]) << i;
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
}
