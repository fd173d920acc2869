// The system log's actions of the set-up pages: erase it, copy it to the card.
#include <cstdio>

#include "core/clock.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/sdcard.h"
#include "core/syslog.h"

void EraseSysLogs() {
    SysLog("Erasing SysLogs\n");
    // The log SysLog writes, and nothing else; InitSysLog starts it anew.
    DeleteFile(kSysLogPath);
    InitSysLog();
    SysLog("SysLogs Erased %02d/%02d/%02d @ %02d:%02d:%02d\n", G_dateTime.month, G_dateTime.day, G_dateTime.year,
           G_dateTime.hour, G_dateTime.minute, G_dateTime.second);
}

void CopySysLogToSD() {
    if (G_sdCard.state != kSdCardReady) return;
    // An 8.3 name: last digit of the year, month, day, hour, tens of the minute.
    char name[80];
    snprintf(name, sizeof name, "/media/card/%d%02d%02d%02d%d.%s", G_dateTime.year % 10, G_dateTime.month % 100,
             G_dateTime.day % 100, G_dateTime.hour % 100, (G_dateTime.minute / 10) % 10, "QLS");
    SysLog("INFO: Copy SYSLOGS-> SD: %s...\n", name);
    FileCopyStart(kSysLogPath, name);
}
