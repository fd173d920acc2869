// The CO record's freshness on the manual clock: the other display's record
// cleared when its hold runs out, a local monitor's items going stale one by
// one and its record broadcast twice a second.
#include <gtest/gtest.h>

#include "core/netlink.h"
#include "core/tick.h"
#include "devices/bio_monitor.h"

namespace {

int g_broadcasts = 0;
void CountBioItems(const uint8_t* d, int32_t) { g_broadcasts += d[3] == 23; }

class BioTimeouts : public ::testing::Test {
protected:
    void SetUp() override {
        TickUseManualClock(1000000);
        savedSource_ = G_BioSource;
        G_Bio = BIO_RECORD{};
        g_broadcasts = 0;
        NetSetSendObserver(CountBioItems);
    }
    void TearDown() override {
        NetSetSendObserver(nullptr);
        G_BioSource = savedSource_;
        G_Bio = BIO_RECORD{};
        G_BioRemoteHold = 0;
    }
    int32_t savedSource_ = 0;
};

TEST_F(BioTimeouts, TheOtherDisplaysRecordIsClearedWhenItsHoldRunsOut) {
    G_BioSource = 2;
    G_Bio.coPpm = 61;
    G_Bio.bioAlarms = kBioAlarmCoNormal;
    G_BioRemoteHold = 40;
    for (int i = 0; i < 39; ++i) UpdateBioTimeouts();
    EXPECT_EQ(G_Bio.coPpm, 61);
    UpdateBioTimeouts();
    EXPECT_EQ(G_Bio.coPpm, 0);
    EXPECT_EQ(+G_Bio.bioAlarms, 0);
    EXPECT_EQ(G_BioRemoteHold, 0);
    G_Bio.coPpm = 5;  // without a hold nothing is touched
    UpdateBioTimeouts();
    EXPECT_EQ(G_Bio.coPpm, 5);
    EXPECT_EQ(g_broadcasts, 0);
}

TEST_F(BioTimeouts, LocalItemsGoStaleAfterTenSecondsAndTheRecordIsBroadcast) {
    G_BioSource = 1;
    G_BioRemoteHold = 40;
    const uint32_t now = GetNowTicks();
    G_Bio.cpTick = now - 0x50001;  // just stale
    G_Bio.ctTick = G_Bio.coTick = G_Bio.snTick = G_Bio.swTick = G_Bio.hTick = now - 0x50000;
    G_Bio.bioItems = 0x7F;
    G_Bio.bioAlarms = kBioAlarmCoNormal | kBioAlarmCo;
    UpdateBioTimeouts();
    EXPECT_EQ(+G_Bio.bioItems, 0x7D);
    EXPECT_EQ(+G_Bio.bioAlarms, kBioAlarmCoNormal | kBioAlarmCo);
    EXPECT_EQ(g_broadcasts, 1);
    TickAdvanceManual(0x2000);
    UpdateBioTimeouts();
    EXPECT_EQ(g_broadcasts, 1);
    EXPECT_EQ(+G_Bio.bioItems, 0x01) << "the others are older than 10 s now";
    EXPECT_EQ(+G_Bio.bioAlarms, kBioAlarmCo) << "the CO item takes the sensor's normal state with it";
    TickAdvanceManual(0x2000);
    UpdateBioTimeouts();
    EXPECT_EQ(g_broadcasts, 2);
}

}  // namespace
