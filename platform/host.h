// Operations that change the machine itself: reboot, the system clock and the
// real-time clock, mounting the card, the network address. The board does them;
// a PC build only reports them through the log hook and skips them, and keeps
// the clock as an offset inside the process.
#pragma once
#include <cstdint>
#include <sys/time.h>

// Where the platform layer reports what it did or skipped (the system log,
// once core has started it). Null: silent.
using PlatformLogFn = void (*)(const char* line);
void PlatformSetLogHook(PlatformLogFn fn);
void PlatformLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

int PlatformReboot();
// Sets the wall clock to the given UTC time. Returns 1/0.
int PlatformSetSystemClock(const timeval& utc);
// Writes the real-time clock (/dev/rtc0). Returns 1/0.
int PlatformSetRtc(int year, int month, int day, int hour, int minute, int second);
// The wall clock as the system sees it (with the PC's in-process offset).
timeval PlatformGetTimeOfDay();
int PlatformMount(const char* device, const char* dir, const char* fsType);
int PlatformUmount(const char* dir);
// Runs "ifconfig" with the given arguments on the board.
int PlatformIfconfig(const char* args);
// True on a PC build.
bool PlatformIsHost();
