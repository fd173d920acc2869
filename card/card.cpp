#include "card/card.h"

#include <unistd.h>

#include <cstdio>

#include "core/cfgfile.h"
#include "core/clock.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/nvram.h"
#include "core/sdcard.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/backend.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "records/mapfiles.h"
#include "ui/screen.h"
#include "ui/messages.h"
#include "ui/softkeys.h"

int32_t G_sdPollCount = 0;
SD_CARD_NEWS G_sdCardNews = {};

namespace {

void MapFilesUnloaded() {
    G_mapFileState = 4;
    G_vectorFileState = 4;
    G_terrainFileState = 4;
}

void Mount(const SD_DEVICE& d) { PlatformMount(d.partition, d.mountPoint, d.fsType); }

// A found card becomes ready: the map database is told to start again from
// it (not from the set-up mode's menu page).
void TakeOver() {
    G_sdCard.state = kSdCardReady;
    MapFilesUnloaded();
    if (G_pageId != kPageSetupSelect) G_sdCardNews.ready = 1;
    UpdateSoftkeys();
    G_softkeyRefresh = 1;
}

}  // namespace

void ResetCardState() {
    G_sdPollCount = 0;
    G_sdCardNews = {};
}

void InitSDCard() {
    SdResetDevices();
    for (int i = 0; i < 2; ++i) {
        PlatformUmount(G_sdCard.devices[i].mountPoint);
        const int n = (i + G_sdCard.dev) % 2;
        if (FileExists(G_sdCard.devices[n].sysPath)) {
            G_sdCard.dev = n;
            G_sdCard.state = 1;
            SysLog("INFO: Init SD: Card Detected, dev:%d\n", n);
            Mount(G_sdCard.devices[n]);
            return;
        }
    }
    SysLog("INFO: Init SD: No Card Detected\n");
    G_sdCard.dev = 0;
    G_sdCard.state = 0;
    if (G_mapFileState == 0) {
        MapFilesUnloaded();
        UpdateSoftkeys();
    }
}

void PollSDCard() {
    SD_CARD_STATE& sd = G_sdCard;
    int found = -1;
    for (int k = 0; k < 2 && found < 0; ++k) {
        const int n = (sd.dev + k) % 2;
        if (FileExists(sd.devices[n].sysPath)) found = n;
    }
    if (found < 0) {
        if (sd.state == 0) return;
        sd.state = 0;
        static constexpr int kMapSlots[] = {kSlotVector, kSlotTerrain, kSlotChart, kSlotMap};
        for (int slot : kMapSlots) FileClose(slot);
        G_sdPollCount = 0;
        SysLog("SD Card Removed\n");
        for (const SD_DEVICE& d : sd.devices) PlatformUmount(d.mountPoint);
        sd.dev = 0;
        MapFilesUnloaded();
        UpdateSoftkeys();
        G_softkeyRefresh = 1;
        return;
    }
    sd.dev = found;
    switch (sd.state) {
        case kSdCardReady:
            // A card whose map data did not load is mounted again on the next
            // poll, during the first four polls after a mount.
            if (++G_sdPollCount <= 4 && (G_mapFileState != 0 || G_terrainFileState != 0 || G_vectorFileState != 0))
                sd.state = 0;
            return;
        case 0:
            SysLog("SD Card Inserted, dev%d\n", found);
            Mount(sd.devices[found]);
            BlockingDelay(6554);
            TakeOver();
            return;
        default:
            TakeOver();
            return;
    }
}

int SDCopyFile(int32_t fileIndex, int32_t extIndex, int32_t kind, const char* name, uint32_t* ticket) {
    if (G_sdCard.state != kSdCardReady && kind != kSdDeleteOnUnit) {
        ShowMessage(2, 320, 240, 163840, " NO SD CARD ");
        SysLog("NO SDCard\n");
        return 0;
    }
    char file[80];
    const bool tableName = fileIndex >= 0 && fileIndex < kCfgFileNameCount;
    if (extIndex == kCfgExtNone && fileIndex == -1) {
        snprintf(file, sizeof file, "%s", name != nullptr ? name : "");
    } else if (!tableName) {
        return 0;
    } else if (extIndex == kCfgExtNone) {
        snprintf(file, sizeof file, "%s", G_cfgFileNames[fileIndex]);
    } else if (extIndex >= 0 && extIndex < kCfgExtNone) {
        snprintf(file, sizeof file, "%s.%s", G_cfgFileNames[fileIndex], G_cfgFileExts[extIndex]);
    } else {
        return 0;
    }
    int result = 0;
    char unit[160];
    char card[160];
    if (kind == kSdDeleteOnUnit) {
        snprintf(unit, sizeof unit, "cfg/%s", file);
        result = DeleteFile(unit);
    } else {
        snprintf(unit, sizeof unit, fileIndex > 20 ? "sounds/%s" : "cfg/%s", file);
        snprintf(card, sizeof card, "%s/%s", kSdMountPoint, file);
        const bool toCard = kind == kSdCopyToCard;
        const char* from = toCard ? unit : card;
        const char* to = toCard ? card : unit;
        if (!FileExists(from)) {
            if (toCard) SysLog("ERROR: File %s does not exist\n", from);
            else SysLog("ERROR: File %s does not exist.\n", from);
            return 0;
        }
        result = FileCopyStart(from, to, ticket);
    }
    G_softkeyRefresh = 1;
    return result;
}

void ScreenShot() {
    NVRAM_RECORD& nv = G_NVRam;
    const int32_t month = nv.shotStamp & 0x0F;
    const int32_t day = ((nv.shotStamp >> 4) & 0x0F) | ((nv.shotCount & 1) << 4);
    int32_t number = (nv.shotCount >> 1) & 0x7F;
    if (month != G_dateTime.month || day != G_dateTime.day) {
        nv.shotStamp = static_cast<uint8_t>((G_dateTime.month & 0x0F) | ((G_dateTime.day & 0x0F) << 4));
        number = 1;
    }
    const int32_t newDay = G_dateTime.day;
    char name[48];
    snprintf(name, sizeof name, "%s/SS%02d%02d%02d.png", G_sdCard.state == kSdCardReady ? kSdMountPoint : ".",
             static_cast<int>(G_dateTime.month), static_cast<int>(newDay), static_cast<int>(number % 100));
    const int32_t next = (number + 1) % 100;
    nv.shotCount = static_cast<uint8_t>(((next & 0x7F) << 1) | ((newDay >> 4) & 1));

    // The frame just drawn is read back from GL (no outside grabber).
    char local[256];
    if (PlatformPath(name, local, sizeof local) == nullptr || !GRL2_SaveFramePng(local))
        SysLog("INFO: Saving of %s failed\n", name);
    sync();
    SysLog("INFO: Screen Shot %s copied to SD @%s\n", name, GetTimeString(4));
    G_softkeyRefresh = 1;
}
