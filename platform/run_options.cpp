#include "platform/run_options.h"

#include <cstdio>
#include <cstdlib>

#include "platform/paths.h"

namespace {
long EnvNumber(const char* name, long max) {
#ifdef COCKPIT_BOARD
    (void)name;
    (void)max;
    return 0;
#else
    const char* v = getenv(name);
    if (v == nullptr) return 0;
    long n = strtol(v, nullptr, 10);
    return n > 0 && n <= max ? n : 0;
#endif
}
}  // namespace

int PlatformFrameCaptureSeconds() { return static_cast<int>(EnvNumber("COCKPIT_SCREENSHOT_SECONDS", 86400)); }

int PlatformFrameCapturePath(char* out, size_t size) {
    if (!PlatformMakeDirs("/home/root/screenshots")) return 0;
    PlatformPath("/home/root/screenshots/latest.png", out, size);
    return 1;
}

unsigned PlatformExitAfterFrames() {
    return static_cast<unsigned>(EnvNumber("COCKPIT_EXIT_AFTER_FRAMES", 100000000));
}
