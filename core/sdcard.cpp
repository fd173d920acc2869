#include "core/sdcard.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/dispatch.h"
#include "core/files.h"
#include "core/syslog.h"

SD_CARD_STATE G_sdCard = {};
int32_t G_screenshotReq = 0;

void ResetSdCardState() {
    G_sdCard = SD_CARD_STATE{};
    G_screenshotReq = 0;
}

void SdResetDevices() {
    G_sdCard = SD_CARD_STATE{};
    for (int n = 0; n < 2; ++n) {
        SD_DEVICE& d = G_sdCard.devices[n];
        snprintf(d.sysPath, sizeof d.sysPath, "/sys/block/mmcblk%d", n);
        snprintf(d.partition, sizeof d.partition, "/dev/mmcblk%dp1", n);
        snprintf(d.mountPoint, sizeof d.mountPoint, "%s", kSdMountPoint);
        snprintf(d.fsType, sizeof d.fsType, "vfat");
        d.mountFlags = 16;
        snprintf(d.options, sizeof d.options, "shortname=winnt");
    }
}

// The two names are patterns over the working directory: every regular file
// that matches one goes (taken literally they would name no file at all).
int EraseScreenFiles() {
    static constexpr const char* kPatterns[] = {"SCREEN*.QXB", "SS*.QXB"};
    DIR* dir = opendir(".");
    if (dir == nullptr) return 0;
    int erased = 0;
    while (dirent* e = readdir(dir)) {
        bool match = false;
        for (const char* p : kPatterns) match = match || fnmatch(p, e->d_name, 0) == 0;
        struct stat st{};
        if (!match || lstat(e->d_name, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (strlen(e->d_name) < kFileNameSize && DeleteFile(e->d_name)) ++erased;
    }
    closedir(dir);
    SysLog("INFO: Erased %d screen files\n", erased);
    return erased;
}

int CopyWbDefFromSD(uint32_t* ticket) {
    static constexpr const char* kSources[] = {"/media/card/WBDEF.QXZ", "/media/card/qxs_install/WBDEF.QXZ"};
    for (const char* src : kSources)
        if (FileExists(src)) return FileCopyStart(src, "/home/root/cfg/WBDEF.QXZ", ticket);
    return 0;
}
