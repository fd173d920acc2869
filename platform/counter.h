// The 32768 Hz tick counter. On the board it is the processor's 32 kHz
// synchronisation counter, mapped from /dev/mem; where it cannot be mapped (every
// PC) the monotonic clock scaled to 32768 Hz stands in. Tests replace both with a
// manual counter that they set and advance.
#pragma once
#include <cstdint>

// Mapped: the board's counter; NoDevMem, MapFailed: the board's counter could
// not be reached; NotOnThisMachine: a PC, which has no such counter.
enum class CounterOpen { Mapped, NoDevMem, MapFailed, NotOnThisMachine };

// Tries to map the board's counter. On failure PlatformReadCounter falls back to
// the monotonic clock.
CounterOpen PlatformOpenCounter();

// The current counter value (manual, mapped or monotonic, in that order).
uint32_t PlatformReadCounter();

// Manual counter for tests: while on, PlatformReadCounter returns the value set
// here and nothing else moves it, unless a step is set: then each read moves
// it on by the step after returning it (switching the counter clears the step).
void PlatformUseManualCounter(bool on, uint32_t start = 0);
bool PlatformManualCounter();
void PlatformSetManualCounter(uint32_t value);
void PlatformAdvanceManualCounter(uint32_t ticks);
void PlatformStepManualCounter(uint32_t ticks);
