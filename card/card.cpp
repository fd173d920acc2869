#include "ui/card.h"

#include <dirent.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cfgfile.h"
#include "core/clock.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/gpio.h"
#include "core/nvram.h"
#include "core/sounds.h"
#include "core/sdcard.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/backend.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "records/keys.h"
#include "records/mapfiles.h"
#include "records/setup_mode.h"
#include "ui/toolkit_hooks.h"
#include "ui/screen.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/softkeys.h"

int32_t G_sdPollCount = 0;
int32_t G_sdListSkip = 0;
int32_t G_sdFileCount = 0;

namespace {

constexpr int32_t kAlertOutputPin = 181;
constexpr uint32_t kSoundTestCycle = 163840;  // 5 s per sound
constexpr uint32_t kSoundTestPulse = 65536;   // the alert output high for 2 s
constexpr int32_t kListColumnWidth = 80;
constexpr int32_t kListLine = 10;
constexpr int32_t kListBottom = 460;
constexpr int32_t kListRight = 640;
int32_t g_listTop = 0;

void MapFilesUnloaded() {
    G_mapFileState = 4;
    G_vectorFileState = 4;
    G_terrainFileState = 4;
}

void Mount(const SD_DEVICE& d) { PlatformMount(d.partition, d.mountPoint, d.fsType); }

// A found card becomes ready: the map database starts again from it.
void TakeOver() {
    G_sdCard.state = kSdCardReady;
    MapFilesUnloaded();
    if (G_pageId != kPageSetupSelect && G_uiHooks.cardReady) G_uiHooks.cardReady();
    UpdateSoftkeys();
    G_softkeyRefresh = 1;
}

// A listing line: names cut to 12 characters; a long directory header shows
// the 12 characters that begin 13 before its end.
void DrawListText(int32_t x, int32_t y, const char* text, bool header) {
    const size_t n = strlen(text);
    if (header && n > 12) {
        DrawText(31, 11.0f, DT_TEXT_LEFT, static_cast<float>(x), static_cast<float>(y), "%.12s",
                 text + (n >= 13 ? n - 13 : 0));
        return;
    }
    DrawText(31, 11.0f, DT_TEXT_LEFT, static_cast<float>(x), static_cast<float>(y), "%.12s", text);
}

}  // namespace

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
    if (G_sdCard.state != kSdCardReady && kind != 3) {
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
    if (kind == 3) {
        snprintf(unit, sizeof unit, "cfg/%s", file);
        result = DeleteFile(unit);
    } else {
        snprintf(unit, sizeof unit, fileIndex > 20 ? "sounds/%s" : "cfg/%s", file);
        snprintf(card, sizeof card, "%s/%s", kSdMountPoint, file);
        const char* from = kind == 1 ? unit : card;
        const char* to = kind == 1 ? card : unit;
        if (!FileExists(from)) {
            if (kind == 1) SysLog("ERROR: File %s does not exist\n", from);
            else SysLog("ERROR: File %s does not exist.\n", from);
            return 0;
        }
        result = FileCopyStart(from, to, ticket);
    }
    G_softkeyRefresh = 1;
    return result;
}

SD_LIST_POS ListSDDir(SD_LIST_POS pos, const char* dir, int32_t* offset) {
    if (pos.x < 0) return pos;
    char path[256];
    if (PlatformPath(dir, path, sizeof path) == nullptr) return pos;
    dirent** list = nullptr;
    const int n = scandir(path, &list, nullptr, alphasort);
    if (n < 0) return pos;  // an unreadable folder is skipped
    G_sdFileCount += n;
    if (*offset >= n) {
        *offset -= n;
    } else {
        DrawListText(pos.x, pos.y, dir, true);
        const float line[] = {static_cast<float>(pos.x), static_cast<float>(pos.y + 8),
                              static_cast<float>(pos.x + kListColumnWidth), static_cast<float>(pos.y + 8)};
        GRL2_AddPoints(&G_drawList2, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
        pos.y += kListLine;
        int i = *offset;
        for (; i < n && pos.x >= 0; ++i) {
            const char* name = list[i]->d_name;
            if (name[0] == '.') {
                --G_sdFileCount;
                continue;
            }
            DrawListText(pos.x, pos.y, name, false);
            pos.y += kListLine;
            if (pos.y >= kListBottom) {
                pos.y = g_listTop;
                pos.x += kListColumnWidth;
                if (pos.x >= kListRight) pos.x = -1;
            }
        }
        if (i >= n) *offset = 0;
    }
    for (int k = 0; k < n; ++k) free(list[k]);
    free(list);
    return pos;
}

void DrawSDCardDir(int32_t topY) {
    G_sdFileCount = 0;
    if (G_keyEvent != 0) {
        if (G_keyEvent == 1 || G_keyEvent == 17) G_calPage = kCalPageFiles;
        G_keyEvent = 0;
    }
    G_sdListSkip += G_knobRight.detents;
    if (G_sdListSkip < 0) G_sdListSkip = 0;
    G_knobRight.detents = 0;

    uint64_t bytes = 0;
    char path[256];
    struct statvfs vfs{};
    if (PlatformPath(kSdMountPoint, path, sizeof path) != nullptr && statvfs(path, &vfs) == 0)
        bytes = static_cast<uint64_t>(vfs.f_bsize) * static_cast<uint64_t>(vfs.f_blocks);

    g_listTop = topY + 26;
    SD_LIST_POS pos{260, g_listTop};
    int32_t skip = G_sdListSkip;
    static constexpr const char* kDirs[] = {"/media/card",      "/media/card/install_qxs",
                                            "/media/card/install_qxs/qxs_image", "/media/card/install_qxs/cfg",
                                            "/media/card/install_qxs/logs", "/media/card/CHARTS"};
    for (const char* d : kDirs) pos = ListSDDir(pos, d, &skip);
    DrawText(31, 13.0f, DT_TEXT_LEFT, 260.0f, static_cast<float>(topY), "SD Card: %llu MB, %d files found",
             static_cast<unsigned long long>(bytes >> 20), static_cast<int>(G_sdFileCount));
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

// ---- the sound test page of the set-up mode ----

namespace {

struct SOUND_TEST {
    int32_t built;          // the list is built once per run
    int32_t ids[kSoundCount];
    int32_t count;
    int32_t index;          // the entry playing
    uint32_t startTick;     // when its sound started
    int32_t started;        // a sound has started since the list was built
    int32_t pulse;          // the alert output is high
};
SOUND_TEST g_soundTest;

const char* FileNameOf(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

}  // namespace

void ResetSoundTest() { g_soundTest = SOUND_TEST{}; }

void DrawSoundTest(int32_t topY) {
    SOUND_TEST& t = g_soundTest;
    int32_t loopEnd = 0;
    if (!t.built) {
        t.built = 1;
        int32_t id = 1;
        for (; id <= kSoundCount; ++id) {
            if (!FindSoundFile(id)) continue;
            t.ids[t.count++] = id;
            SysLog("INFO: Sound Test, Loaded %s, numSounds:%d\n", G_sounds[id].path, static_cast<int>(t.count));
        }
        loopEnd = id;
    }
    G_pageId = kPageSetupSave;
    UpdateSoftkeys();

    const float x = static_cast<float>(DrawText(5, 17.0f, DT_TEXT_LEFT, 260.0f, static_cast<float>(topY), "Now Playing...  "));
    DrawText(31, 16.0f, DT_TEXT_LEFT, 260.0f, static_cast<float>(topY + 20), "1. Master Volume");
    DrawText(14, 16.0f, DT_BOX | DT_TOP | DT_RIGHT, 590.0f, static_cast<float>(topY + 20), "  %d%% ",
             static_cast<int>(G_NVRam.masterVolume));

    const uint32_t now = GetNowTicks();
    if (t.count == 0) {
        ShowMessage(2, 320, 240, 65536, "ERROR, Sound Files Missing");
        SysLog("No Sounds i:%d, testSound[0]:%d\n", static_cast<int>(loopEnd), static_cast<int>(t.ids[0]));
        BlockingDelay(65536);
    } else {
        DrawText(5, 17.0f, DT_TEXT_LEFT, x, static_cast<float>(topY), "%s", FileNameOf(G_sounds[t.ids[t.index]].path));
        if (!t.started || now - t.startTick > kSoundTestCycle) {
            t.started = 1;
            t.index = (t.index + 1) % t.count;
            SetGpio(kAlertOutputPin, 1);
            t.pulse = 1;
            t.startTick = now;
            PlaySound(t.ids[t.index]);
        }
    }
    if (t.pulse && now - t.startTick > kSoundTestPulse) {
        t.pulse = 0;
        SetGpio(kAlertOutputPin, 0);
    }

    if (G_keyEvent != 0) {
        if (G_keyEvent == 1 || G_keyEvent == 17) G_calPage = kCalPageMenu;
        if (G_keyEvent == 5 || G_keyEvent == 21) {
            WriteNVRam(1);
            ExportNVRam();
            ShowMessage(6, 320, 240, 32768, "SAVING SETTINGS");
        }
        G_keyEvent = 0;
    }
    if (G_knobRight.detents != 0) {
        G_NVRam.masterVolume += 5 * G_knobRight.detents;
        G_knobRight.detents = 0;
        InitSounds();
    }
}
