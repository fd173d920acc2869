// Options of a run on a PC, for scripts and tests (the board has neither):
//   COCKPIT_SCREENSHOT_SECONDS=N  the frame just drawn is saved as
//       <root>/home/root/screenshots/latest.png at once, then every N seconds,
//       and once more when the program ends (run.sh sets it when headless);
//   COCKPIT_EXIT_AFTER_FRAMES=N   after N frames the program ends as on Ctrl-C
//       (SIGINT), so that a test run ends on its own.
#pragma once
#include <cstddef>

// The screenshot interval in seconds, 0 when off.
int PlatformFrameCaptureSeconds();
// The path (of this machine) of the screenshot file; makes its folder. 1/0.
int PlatformFrameCapturePath(char* out, size_t size);
// The frame count after which the program ends, 0 when it runs on.
unsigned PlatformExitAfterFrames();

// The command line of the display program:
//   cockpit [--root=DIR | --root DIR] [--help] [--] [RESTART]
// RESTART is an integer, non-zero when the program was restarted within the same
// power cycle.
struct RUN_ARGS {
    bool help = false;
    const char* root = nullptr;     // null: PlatformDefaultRoot()
    const char* restart = nullptr;  // null: none given
};
// Returns 1, or 0 with the reason in why: an unknown option, an option without
// its value (a following "--..." is no value), a second argument or one that
// is not a number.
int PlatformParseArgs(int argc, char** argv, RUN_ARGS* out, char* why, size_t whySize);
