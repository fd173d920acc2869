// The tick clock: an unsigned 32-bit count of a free-running 32768 Hz counter.
// Every interval is a tick difference in unsigned arithmetic, so the wrap after
// about 36 hours is harmless.
#pragma once
#include <cstdint>

constexpr uint32_t kTicksPerSecond = 32768;

// Maps the counter (or falls back to the monotonic clock) and starts the
// sampler thread (thread id 28).
void InitNowTimer();
// The latest sampled tick, read under the tick mutex.
uint32_t GetNowTicks();
// Sleeps the calling thread for a number of ticks (below about 2.15 s). On the
// manual test clock it advances that clock instead of sleeping.
void BlockingDelay(uint32_t ticks);
// Elapsed ticks from then to now, correct across the wrap.
inline uint32_t TicksSince(uint32_t now, uint32_t then) { return now - then; }

// Test hooks: run on a manual counter that only the test moves.
void TickUseManualClock(uint32_t start);
void TickSetManual(uint32_t value);
void TickAdvanceManual(uint32_t ticks);
