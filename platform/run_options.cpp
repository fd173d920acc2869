#include "platform/run_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

namespace {
bool IsInteger(const char* s) {
    if (*s == '-' || *s == '+') ++s;
    if (*s == '\0') return false;
    for (; *s != '\0'; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}
}  // namespace

int PlatformParseArgs(int argc, char** argv, RUN_ARGS* out, char* why, size_t whySize) {
    *out = RUN_ARGS{};
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options && strcmp(a, "--") == 0) {
            options = false;
        } else if (options && (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0)) {
            out->help = true;
        } else if (options && (strcmp(a, "--root") == 0 || strncmp(a, "--root=", 7) == 0)) {
            const char* value = a[6] == '=' ? a + 7 : (i + 1 < argc ? argv[++i] : nullptr);
            if (value == nullptr || value[0] == '\0' || value[0] == '-') {
                snprintf(why, whySize, "option --root needs a folder (--root=DIR or --root DIR)");
                return 0;
            }
            out->root = value;
        } else if (options && a[0] == '-' && !IsInteger(a)) {
            snprintf(why, whySize, "unknown option %s", a);
            return 0;
        } else if (out->restart != nullptr) {
            snprintf(why, whySize, "unexpected argument %s (only one, the restart flag, is taken)", a);
            return 0;
        } else if (!IsInteger(a)) {
            snprintf(why, whySize, "the restart flag must be a number, not %s", a);
            return 0;
        } else {
            out->restart = a;
        }
    }
    return 1;
}
