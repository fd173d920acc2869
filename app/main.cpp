// cockpit: the display program.
#include <cstdio>

#include "app/startup.h"
#include "platform/paths.h"
#include "platform/run_options.h"

namespace {
void Usage(FILE* to) {
    fprintf(to,
            "usage: cockpit [--root=DIR] [RESTART]\n"
            "  RESTART      non-zero: restarted within the same power cycle (skips the\n"
            "               liability screen); with it the heartbeat file is written\n"
            "  --root=DIR   the root folder every absolute path of the display resolves\n"
            "               under (also --root DIR); default: $COCKPIT_ROOT, else %s\n"
            "  --help       this text\n"
            "environment (PC runs): COCKPIT_ROOT, COCKPIT_SCREENSHOT_SECONDS=N,\n"
            "  COCKPIT_EXIT_AFTER_FRAMES=N, COCKPIT_PORT_OFFSET=N\n",
            PlatformDefaultRoot());
}
}  // namespace

int main(int argc, char** argv) {
    RUN_ARGS args;
    char why[1200];
    // Exit status 2 marks a bad command line, 1 a root folder that could not be entered or locked.
    if (!PlatformParseArgs(argc, argv, &args, why, sizeof why)) {
        fprintf(stderr, "cockpit: %s\n", why);
        fprintf(stderr, "Try 'cockpit --help'.\n");
        return 2;
    }
    // Answered before the root is entered, so the help also works where no usable root exists.
    if (args.help) {
        Usage(stdout);
        return 0;
    }
    if (!PlatformEnterRoot(args.root, why, sizeof why)) {
        fprintf(stderr, "cockpit: %s\n", why);
        return 1;
    }
    // Before anything is written or stopped: a second program on this root
    // leaves the first one's files, servers and keys alone.
    switch (PlatformLockRoot(why, sizeof why)) {
        // A result of 0 ends the program. With -1 the reason is printed but the start goes on, and
        // any other result goes on silently.
        case 0:
            fprintf(stderr, "cockpit: %s\n", why);
            return 1;
        case -1:
            fprintf(stderr, "cockpit: %s\n", why);
            break;
        default:
            break;
    }
    // Rebuilt as a plain argument vector with the options stripped. Without a restart argument the
    // second entry is null and the count is 1, so the vector is null-terminated in both cases.
    char* runArgv[3] = {argv[0], const_cast<char*>(args.restart), nullptr};
    return CockpitMain(args.restart != nullptr ? 2 : 1, runArgv);
}
