// The diagnostics of the port table: the interval statistic, the ring dump
// and the slot reset.
#include <gtest/gtest.h>

#include <string>

#include "devices/serial.h"
#include "tests/core/files_fixture.h"

namespace {
class SerialDiagTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ResetSerialState();
    }
    void TearDown() override {
        ResetSerialState();
        FilesTest::TearDown();
    }
};

TEST_F(SerialDiagTest, IntervalStatisticLogsPastItsThresholdAndStartsAgain) {
    // Intervals of 10, 30 and 20 ticks on port 2's receive channel.
    SerialTimingStat(2, 0, "GPS", 50);  // first event: only the start
    for (uint32_t step : {10u, 30u, 20u}) {
        TickAdvanceManual(step);
        SerialTimingStat(2, 0, "GPS", 50);
    }
    // Sum 60 > 50 at the third interval: average 20 ticks, minimum 10, maximum 30.
    EXPECT_NE(Log().find("GPS RX TIMING: Port:2 Ave:0.6 Min:0.3 Max:0.9\n"), std::string::npos) << Log();
    TickAdvanceManual(40);
    SerialTimingStat(2, 0, "GPS", 50);  // sum 20 + 40 = 60: logged from the new start
    EXPECT_NE(Log().find("GPS RX TIMING: Port:2 Ave:0.9 Min:0.6 Max:1.2\n"), std::string::npos) << Log();
    // The transmit channel of the same port is a channel of its own.
    SerialTimingStat(2, 1, "GPS", 50);
    EXPECT_EQ(Count(Log(), "TX TIMING"), 0u);
}

TEST_F(SerialDiagTest, RingDumpIsHexOldestFirst) {
    ASSERT_TRUE(FileOpen("dump.txt", kSlotWrite, kFileWrite | kFileTrunc, nullptr));
    const uint8_t bytes[] = {0xAB, 0x01, 0xFE};
    SerialRxPut(3, bytes, 3);
    SerialDumpRing(&G_SerialRx[3], kSlotWrite);
    FileClose(kSlotWrite);
    const std::string dump = testsupport::ReadFile(root_.Path("dump.txt"));
    ASSERT_EQ(dump.size(), 2u * kSerialRingSize);
    // Oldest first: from one past the write index round to the write index.
    EXPECT_EQ(dump.substr(dump.size() - 8), "AB01FE00");
    EXPECT_EQ(dump.substr(0, 8), "00000000");
}

TEST_F(SerialDiagTest, SlotResetClearsTheSlotAndStoresTheNumber) {
    const uint8_t bytes[] = {'a', 'b'};
    SerialRxPut(4, bytes, 2);
    SerialResetSlot(4, 77);
    EXPECT_EQ(G_SerialRx[4].spare, 77);
    EXPECT_EQ(SerialRxCount(4), 0);
    EXPECT_EQ(G_SerialRx[4].ring[0], 0);
    SerialResetSlot(9, 1);  // no such slot: nothing
    SerialResetSlot(-1, 1);
}
}  // namespace
