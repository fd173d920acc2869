#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/syslog.h"
#include "core/threads.h"
#include "core/tick.h"
#include "platform/counter.h"
#include "tests/support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {
class ManualClock : public ::testing::Test {
protected:
    void SetUp() override { TickUseManualClock(1000); }
    void TearDown() override { PlatformUseManualCounter(false); }
};

std::atomic<int> g_release{0};

void* WaitForRelease(THREAD_SLOT* slot) {
    SetThreadRunning(slot);
    while (g_release.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ClearThreadRunning(slot);
    return nullptr;
}

void* ReturnAtOnce(THREAD_SLOT*) { return nullptr; }

void WaitUntilFree(uint32_t id) {
    for (int i = 0; i < 5000 && IsThreadRunning(id); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

TEST_F(ManualClock, GetNowTicksFollowsTheManualCounter) {
    EXPECT_EQ(GetNowTicks(), 1000u);
    TickAdvanceManual(3277);
    EXPECT_EQ(GetNowTicks(), 4277u);
}

TEST_F(ManualClock, AStepMovesTheClockOnAfterEachReading) {
    PlatformStepManualCounter(100);
    EXPECT_EQ(GetNowTicks(), 1000u);
    EXPECT_EQ(GetNowTicks(), 1100u);
    PlatformStepManualCounter(0);
    EXPECT_EQ(GetNowTicks(), 1200u);
    EXPECT_EQ(GetNowTicks(), 1200u);
    PlatformStepManualCounter(100);
    TickUseManualClock(5);
    EXPECT_EQ(GetNowTicks(), 5u) << "switching the clock clears the step";
    EXPECT_EQ(GetNowTicks(), 5u);
}

TEST_F(ManualClock, BlockingDelayAdvancesTheManualClockInsteadOfSleeping) {
    auto start = std::chrono::steady_clock::now();
    BlockingDelay(65536);  // 2 s on the board
    EXPECT_EQ(GetNowTicks(), 1000u + 65536u);
    BlockingDelay(0);
    EXPECT_EQ(GetNowTicks(), 1000u + 65536u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(ManualClock, DifferencesAcrossTheWrapAreTheElapsedCount) {
    TickSetManual(0xFFFFFFFFu - 255u);
    uint32_t before = GetNowTicks();
    TickAdvanceManual(512);
    EXPECT_EQ(GetNowTicks(), 256u);
    EXPECT_EQ(TicksSince(GetNowTicks(), before), 512u);
}

TEST(TickClock, MonotonicFallbackMovesAtAbout32768PerSecond) {
    TempRoot root;
    InitSysLog();
    InitNowTimer();
    uint32_t a = GetNowTicks();
    EXPECT_NE(a, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint32_t d = GetNowTicks() - a;
    EXPECT_GT(d, 1000u);      // well past 50 ms worth of a stalled clock
    EXPECT_LT(d, 32768u * 5);  // and not running away
    std::string log = ReadFile(root.Path("logs/SYSLOG.QLS"));
    // A PC has no counter device: the fallback is the design, not an error.
    EXPECT_EQ(log.find("/dev/mem"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: Tick from the monotonic clock\n"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: System Timer Value: "), std::string::npos);
    // The sampler stays running: a second start is refused with its name.
    EXPECT_EQ(StartThread(THREAD_NOW_TIMER, ReturnAtOnce, nullptr, 0), -1);
    EXPECT_NE(ReadFile(root.Path("logs/SYSLOG.QLS")).find("ERROR: THREAD_NOW_TIMER already running\n"),
              std::string::npos);
}

TEST(ThreadTable, RefusesInvalidIdsAndAcceptsTheLast) {
    TempRoot root;
    InitSysLog();
    EXPECT_EQ(StartThread(67, ReturnAtOnce, nullptr, 0), -1);
    EXPECT_EQ(StartThread(66, ReturnAtOnce, nullptr, 0), 0);
    WaitUntilFree(66);
    EXPECT_EQ(IsThreadRunning(66), 0);
    EXPECT_NE(ReadFile(root.Path("logs/SYSLOG.QLS")).find("ERROR: Cannot Start Thread with invalid id:67\n"),
              std::string::npos);
}

TEST(ThreadTable, RunningSlotIsRefusedUntilItsThreadEnds) {
    TempRoot root;
    InitSysLog();
    g_release = 0;
    int data = 7;
    ASSERT_EQ(StartThread(THREAD_XFER_SRV, WaitForRelease, &data, 0), 0);
    EXPECT_EQ(G_threads[THREAD_XFER_SRV].data, &data);
    EXPECT_EQ(IsThreadRunning(THREAD_XFER_SRV), 1);
    EXPECT_EQ(StartThread(THREAD_XFER_SRV, WaitForRelease, nullptr, 0), -1);
    EXPECT_NE(ReadFile(root.Path("logs/SYSLOG.QLS")).find("ERROR: THREAD_XFER_SRV already running\n"),
              std::string::npos);
    g_release = 1;
    WaitUntilFree(THREAD_XFER_SRV);
    EXPECT_EQ(IsThreadRunning(THREAD_XFER_SRV), 0);
    EXPECT_EQ(G_threads[THREAD_XFER_SRV].handle, pthread_t{});
    g_release = 1;
    EXPECT_EQ(StartThread(THREAD_XFER_SRV, ReturnAtOnce, nullptr, 0), 0);
    WaitUntilFree(THREAD_XFER_SRV);
}

TEST(ThreadTable, StackSizes) {
    EXPECT_EQ(ThreadStackSize(-1), 32768u);
    EXPECT_EQ(ThreadStackSize(0), 32768u);
    EXPECT_EQ(ThreadStackSize(1000), 32768u);
    EXPECT_EQ(ThreadStackSize(65536), 65536u);
}

TEST(ThreadTable, NullSlotIsIgnored) {
    EXPECT_EQ(SetThreadRunning(nullptr), 0);
    EXPECT_EQ(ClearThreadRunning(nullptr), 0);
}
