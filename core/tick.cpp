#include "core/tick.h"

#include <ctime>
#include <mutex>

#include "core/syslog.h"
#include "core/threads.h"
#include "platform/counter.h"

namespace {
std::mutex g_tickMutex;
uint32_t G_nowTicks = 0;
bool g_counterReady = false;

void* NowTimerThread(THREAD_SLOT* slot) {
    SetThreadRunning(slot);
    for (;;) {
        uint32_t v = PlatformReadCounter();
        {
            std::lock_guard<std::mutex> lock(g_tickMutex);
            G_nowTicks = v;
        }
        timespec ts{0, 990000};
        nanosleep(&ts, nullptr);
    }
    return nullptr;
}
}  // namespace

void InitNowTimer() {
    switch (PlatformOpenCounter()) {
        case CounterOpen::Mapped:
            break;
        case CounterOpen::NoDevMem:
            SysLog("Cannot open /dev/mem\n");
            SysLog("INFO: Tick from the monotonic clock\n");
            break;
        case CounterOpen::NotOnThisMachine:
            SysLog("INFO: Tick from the monotonic clock\n");
            break;
        case CounterOpen::MapFailed:
            SysLog("ERROR: InitNowTimer() REG_32KSYNCNT_CR map_base bad addr\n");
            SysLog("INFO: Tick from the monotonic clock\n");
            break;
    }
    {
        // The first reader must not see 0 before the sampler has run once.
        std::lock_guard<std::mutex> lock(g_tickMutex);
        G_nowTicks = PlatformReadCounter();
        g_counterReady = true;
    }
    StartThread(THREAD_NOW_TIMER, NowTimerThread, nullptr, 0);
    SysLog("INFO: System Timer Value: %x\n", GetNowTicks());
}

uint32_t GetNowTicks() {
    if (PlatformManualCounter()) return PlatformReadCounter();
    std::lock_guard<std::mutex> lock(g_tickMutex);
    return g_counterReady ? G_nowTicks : 0;
}

void BlockingDelay(uint32_t ticks) {
    if (PlatformManualCounter()) {
        PlatformAdvanceManualCounter(ticks);
        return;
    }
    timespec ts{};
    ts.tv_sec = ticks >> 15;
    float ns = static_cast<float>(ticks) * 30517.578125f;
    // Whole delay in nanoseconds, reduced to below one second; 64-bit so a delay
    // past 2^31 ns cannot overflow the conversion.
    ts.tv_nsec = static_cast<long>(static_cast<int64_t>(ns) % 1000000000);
    if (nanosleep(&ts, nullptr) == -1) SysLog("INFO: BlockingDelay ret:%d\n", -1);
}

void TickUseManualClock(uint32_t start) { PlatformUseManualCounter(true, start); }
void TickSetManual(uint32_t value) { PlatformSetManualCounter(value); }
void TickAdvanceManual(uint32_t ticks) { PlatformAdvanceManualCounter(ticks); }
