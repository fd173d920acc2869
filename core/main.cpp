// cockpit: the display program.
#include <cstdio>

#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "ui/grl2/grl2.h"
#include "ui/iop.h"

namespace {
void LogFromPlatform(const char* line) { SysLog("%s", line); }
}  // namespace

int main(int argc, char** argv) {
    if (!PlatformInitRoot(&argc, argv)) {
        fprintf(stderr, "cockpit: cannot use the root folder %s\n", PlatformRoot());
        return 1;
    }
    InitSysLog();
    PlatformSetLogHook(LogFromPlatform);
    InitNowTimer();
    GRL2_Init();  // ends the program with a failure status when there is no display
    InitPalette();
    ReadNVRam();
    InitAnalogChannels();
    InitPsocLink();
    SysLog("INFO: cockpit started, root %s\n", PlatformRoot());
    SysLog("INFO: cockpit ended\n");
    GRL2_Close();
    return 0;
}
