/*
 * Answers each read of a 32768 Hz tick count from one of three sources: the manual value while
 * that mode is on, else the mapped register, else the monotonic clock. PlatformOpenCounter sets
 * the register pointer only after a successful mapping, so reads before it or after a failure come
 * from the clock. The manual mode lives in atomics, so one thread can drive the counter while
 * another reads it.
 */
#include "platform/counter.h"

#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/paths.h"

namespace {
constexpr off_t kCounterPage = 0x48320000;  // 32 kHz synchronisation counter block
constexpr size_t kCounterOffset = 0x10;     // REG_32KSYNCNT_CR

volatile uint32_t* g_register = nullptr;
std::atomic<bool> g_manual{false};
std::atomic<uint32_t> g_manualValue{0};
std::atomic<uint32_t> g_manualStep{0};  // added to the manual value after each read

uint32_t MonotonicTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 32768 ticks per second; the count wraps like the hardware counter does.
    uint64_t t = static_cast<uint64_t>(ts.tv_sec) * 32768u +
                 (static_cast<uint64_t>(ts.tv_nsec) * 32768u) / 1000000000u;
    // Keeps the low 32 bits, so the count wraps after 2^32 / 32768 = 131072 seconds, a little over
    // 36 hours.
    return static_cast<uint32_t>(t);
}
}  // namespace

CounterOpen PlatformOpenCounter() {
#ifndef COCKPIT_BOARD
    // A PC has no such counter; never map physical memory of the host.
    return CounterOpen::NotOnThisMachine;
#endif
    char path[512];
    int fd = open(PlatformPath("/dev/mem", path, sizeof path), O_RDWR | O_SYNC);
    if (fd < 0) return CounterOpen::NoDevMem;
    void* base = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, kCounterPage);
    close(fd);
    if (base == MAP_FAILED) return CounterOpen::MapFailed;
    g_register = reinterpret_cast<volatile uint32_t*>(static_cast<char*>(base) + kCounterOffset);
    return CounterOpen::Mapped;
}

uint32_t PlatformReadCounter() {
    if (g_manual.load(std::memory_order_acquire)) {
        const uint32_t step = g_manualStep.load(std::memory_order_acquire);
        // fetch_add returns the value from before the step: start 100 with step 10 reads 100, 110,
        // 120.
        if (step != 0) return g_manualValue.fetch_add(step, std::memory_order_acq_rel);
        return g_manualValue.load(std::memory_order_acquire);
    }
    if (g_register != nullptr) return *g_register;
    return MonotonicTicks();
}

void PlatformUseManualCounter(bool on, uint32_t start) {
    g_manualValue.store(start, std::memory_order_release);
    g_manualStep.store(0, std::memory_order_release);
    // Stored last, so a reader that sees the mode on also sees the new start value and the cleared
    // step.
    g_manual.store(on, std::memory_order_release);
}

bool PlatformManualCounter() { return g_manual.load(std::memory_order_acquire); }

void PlatformSetManualCounter(uint32_t value) { g_manualValue.store(value, std::memory_order_release); }

void PlatformAdvanceManualCounter(uint32_t ticks) { g_manualValue.fetch_add(ticks, std::memory_order_acq_rel); }

void PlatformStepManualCounter(uint32_t ticks) { g_manualStep.store(ticks, std::memory_order_release); }
