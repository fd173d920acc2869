// datastore_export: exports the last minutes of a root's flight-data store to
// its card folder as the display does (the same CSV file, columns from
// cfg/LOGCFGSD.QXD, written there with the defaults when missing).
//
//   datastore_export [--root=DIR] [--interval=SECONDS] MINUTES
//
// The interval is the store's record interval (SYSTEM key LOG_ENABLE, 5 when
// not given). Prints the card file's path.
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/hook_list.h"
#include "core/clock.h"
#include "core/datastore.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/sdcard.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/paths.h"
#include "ui/messages.h"

namespace {
// The messages the display would show, printed as they come (the tool has no
// screen): each call of the store shows at most one.
void PrintMessages() {
    for (const MSG_ENTRY& m : G_msgRing)
        if (m.inUse) printf("%s\n", m.text);
    ResetMessageState();
}
}  // namespace

int main(int argc, char** argv) {
    char why[512];
    if (!PlatformInitRoot(&argc, argv, why, sizeof why)) {
        fprintf(stderr, "datastore_export: %s\n", why);
        return 2;
    }
    int32_t interval = 5, minutes = -1;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--interval=", 11) == 0)
            interval = atoi(argv[i] + 11);
        else
            minutes = atoi(argv[i]);
    }
    if (minutes < 0) {
        fprintf(stderr, "usage: datastore_export [--root=DIR] [--interval=SECONDS] MINUTES\n");
        return 2;
    }
    InitSysLog();
    InitNowTimer();
    InstallLinkedHooks();
    PlatformMakeDirs("/home/root/cfg");
    G_logInterval = interval;
    InitDatastore();
    if (!ReadLogCfgSD()) {
        WriteLogCfgSD();
        ReadLogCfgSD();
    }
    const time_t now = time(nullptr);
    tm u{};
    gmtime_r(&now, &u);
    G_dateTime.year = u.tm_year + 1900;
    G_dateTime.month = u.tm_mon + 1;
    G_dateTime.day = u.tm_mday;
    G_dateTime.hour = u.tm_hour;
    G_dateTime.minute = u.tm_min;
    G_sdCard.state = FileExists(kSdMountPoint) ? kSdCardReady : 0;
    if (G_sdCard.state != kSdCardReady) {
        fprintf(stderr, "datastore_export: no card folder %s in the root\n", kSdMountPoint);
        return 1;
    }
    StartDatastoreToSD(minutes);
    PrintMessages();
    if (!G_datastore.exportActive) return 1;
    while (G_datastore.exportActive) {
        DatastoreToSDStep(50);
        PrintMessages();
    }
    printf("%s\n", G_datastore.sdName);
    return 0;
}
