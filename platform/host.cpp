/*
 * Reboot, clock setting and mounting become system calls on the board, while a PC build logs each
 * request and reports success. Log lines are formatted here and passed to one hook pointer; with
 * no hook stored they are dropped. Setting the clock on a PC only stores an offset, which the time
 * reader adds to every reading, so a program reads back the time it set.
 */
#include "platform/host.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#ifdef COCKPIT_BOARD
#include <ctime>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <unistd.h>
#endif

namespace {
std::atomic<PlatformLogFn> g_log{nullptr};
// Microseconds added to the host's clock since the program "set" it (PC only).
std::atomic<int64_t> g_clockOffsetUs{0};
}  // namespace

void PlatformSetLogHook(PlatformLogFn fn) { g_log.store(fn); }

// The hook is loaded once into a local, so clearing it from another thread cannot slip between the
// test and the call. Text beyond 511 characters is cut. The hook receives a stack buffer, so it
// must copy whatever it keeps.
void PlatformLog(const char* fmt, ...) {
    PlatformLogFn fn = g_log.load();
    if (fn == nullptr) return;
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    fn(line);
}

bool PlatformIsHost() {
#ifdef COCKPIT_BOARD
    return false;
#else
    return true;
#endif
}

timeval PlatformGetTimeOfDay() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    // Adding in whole microseconds makes the carry come out by itself: 10 s 900000 us plus an
    // offset of 200000 is 11100000, split below into 11 s and 100000 us.
    int64_t us = static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec + g_clockOffsetUs.load();
    tv.tv_sec = static_cast<time_t>(us / 1000000);
    tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
    return tv;
}

#ifdef COCKPIT_BOARD
// The reboot call does not flush file data itself, so sync must come first or unwritten data is
// lost.
int PlatformReboot() { sync(); return reboot(RB_AUTOBOOT) == 0 ? 1 : 0; }
int PlatformSetSystemClock(const timeval& utc) { return settimeofday(&utc, nullptr) == 0 ? 1 : 0; }
int PlatformSetRtc(int, int, int, int, int, int) { return 0; }  // the board build supplies the rtc ioctl
int PlatformMount(const char* device, const char* dir, const char* fsType) {
    return mount(device, dir, fsType, 0, nullptr) == 0 ? 1 : 0;
}
int PlatformUmount(const char* dir) { return umount(dir) == 0 ? 1 : 0; }
int PlatformIfconfig(const char*) { return 0; }
#else
int PlatformReboot() {
    PlatformLog("PLATFORM: reboot skipped on a PC\n");
    return 1;
}

int PlatformSetSystemClock(const timeval& utc) {
    timeval now{};
    gettimeofday(&now, nullptr);
    int64_t want = static_cast<int64_t>(utc.tv_sec) * 1000000 + utc.tv_usec;
    int64_t have = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
    // Measured against the raw clock, not PlatformGetTimeOfDay, so a second call replaces the
    // earlier offset instead of adding to it.
    g_clockOffsetUs.store(want - have);
    PlatformLog("PLATFORM: system clock set to %lld (kept inside the process on a PC)\n",
                static_cast<long long>(utc.tv_sec));
    return 1;
}

int PlatformSetRtc(int year, int month, int day, int hour, int minute, int second) {
    PlatformLog("PLATFORM: RTC set to %04d-%02d-%02d %02d:%02d:%02d skipped on a PC\n", year, month, day,
                hour, minute, second);
    return 1;
}

int PlatformMount(const char* device, const char* dir, const char* fsType) {
    PlatformLog("PLATFORM: mount %s on %s (%s) skipped on a PC\n", device, dir, fsType);
    return 1;
}

int PlatformUmount(const char* dir) {
    PlatformLog("PLATFORM: umount %s skipped on a PC\n", dir);
    return 1;
}

int PlatformIfconfig(const char* args) {
    PlatformLog("PLATFORM: ifconfig %s skipped on a PC\n", args);
    return 1;
}
#endif
