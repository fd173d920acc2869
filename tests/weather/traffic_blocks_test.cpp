// The traffic blocks: which block is shown, freshness and usability at the
// 10 s and 20 s limits.
#include <gtest/gtest.h>

#include "tests/weather/traffic_fixture.h"

namespace {
class TrafficBlocksTest : public TrafficTest {};

// Stamps a block `age` ticks ago with `count` targets.
void Stamp(TRAFFIC_BLOCK& b, uint32_t age, uint8_t count) {
    b.time = GetNowTicks() - age;
    b.count = count;
}

TEST_F(TrafficBlocksTest, FreshestBlockPrefersTcasThenAdsbThenTisWithTargets) {
    constexpr uint32_t kStale = kTrafficFreshTicks;
    struct Case {
        const char* name;
        uint32_t tcasAge, adsbAge, tisAge;
        uint8_t tcasCount, adsbCount, tisCount;
        const TRAFFIC_BLOCK* want;
    };
    const Case cases[] = {
        {"TCAS fresh but empty, ADS-B with 3", 0, 0, 0, 0, 3, 0, &G_trafficAdsb},
        {"TCAS and TIS fresh and empty, ADS-B stale", 0, kStale, 0, 0, 5, 0, &G_trafficTcas},
        {"all fresh with targets", 0, 0, 0, 1, 2, 3, &G_trafficTcas},
        {"only TIS with targets", 0, 0, 0, 0, 0, 4, &G_trafficTis},
        {"exactly 327680 ticks is no longer fresh", kStale, kStale, kStale - 1, 1, 1, 0, &G_trafficTis},
        {"none fresh", kStale, kStale + 5, kStale * 2, 1, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stamp(G_trafficTcas, c.tcasAge, c.tcasCount);
        Stamp(G_trafficAdsb, c.adsbAge, c.adsbCount);
        Stamp(G_trafficTis, c.tisAge, c.tisCount);
        EXPECT_EQ(Traffic_FreshestBlock(), c.want);
    }
}

TEST_F(TrafficBlocksTest, UsableUntilTenSecondsAndClearedAfterTwenty) {
    struct Case {
        uint32_t age;
        uint8_t status1, status2;
        int want;
        bool cleared;
    };
    const Case cases[] = {
        {0, 4, 1, 1, false},           {327679, 4, 1, 1, false},  {327680, 4, 1, 0, false},
        {655360, 4, 1, 0, false},      {655361, 4, 1, 0, true},   {0, 3, 5, 1, false},
        {0, 3, 6, 0, false},           {100, 3, 200, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "age " << c.age << " status " << +c.status1 << "/" << +c.status2);
        G_trafficTis = TRAFFIC_BLOCK{};
        Stamp(G_trafficTis, c.age, 7);
        G_trafficTis.status1 = c.status1;
        G_trafficTis.status2 = c.status2;
        EXPECT_EQ(Traffic_BlockUsable(&G_trafficTis), c.want);
        EXPECT_EQ(G_trafficTis.count, c.cleared ? 0 : 7);
        if (c.cleared) {
            EXPECT_EQ(G_trafficTis.time, GetNowTicks());
        }
    }
    EXPECT_EQ(Traffic_BlockUsable(nullptr), 0);
    // A block 21 s old: cleared and stamped; a second later it is fresh and usable.
    Stamp(G_trafficTcas, 21 * 32768, 3);
    EXPECT_EQ(Traffic_BlockUsable(&G_trafficTcas), 0);
    TickAdvanceManual(32768);
    EXPECT_EQ(Traffic_BlockUsable(&G_trafficTcas), 1);
    EXPECT_EQ(G_trafficTcas.status1, 0);
}

TEST_F(TrafficBlocksTest, ClearZeroesTheWholeBlockAndStampsIt) {
    std::memset(&G_trafficAdsb, 0xA5, sizeof G_trafficAdsb);
    Traffic_ClearBlock(&G_trafficAdsb);
    const TRAFFIC_BLOCK* b = &G_trafficAdsb;
    EXPECT_EQ(b->time, GetNowTicks());
    const auto* bytes = reinterpret_cast<const uint8_t*>(b);
    for (size_t i = 8; i < sizeof *b; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(b->count, 0);
}
}  // namespace
