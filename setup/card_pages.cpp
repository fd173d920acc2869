// The set-up mode's pages of the SD card and the sounds: the card's listing
// and the sound test.
#include "setup/card_pages.h"

#include <dirent.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/gpio.h"
#include "core/nvram.h"
#include "core/sdcard.h"
#include "core/sounds.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "platform/paths.h"
#include "records/keys.h"
#include "records/setup_mode.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

int32_t G_sdListSkip = 0;
int32_t G_sdFileCount = 0;

// ---- the card's listing ----

namespace {

constexpr int32_t kListColumnWidth = 80;
constexpr int32_t kListLine = 10;
constexpr int32_t kListBottom = 460;
constexpr int32_t kListRight = 640;
int32_t g_listTop = 0;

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


// ---- the sound test ----

namespace {

constexpr int32_t kAlertOutputPin = 181;
constexpr uint32_t kSoundTestCycle = 163840;  // 5 s per sound
constexpr uint32_t kSoundTestPulse = 65536;   // the alert output high for 2 s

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
