// Set-up page 53: synthetic vision and its terrain warning.
#include <cstdio>

#include "core/numeric.h"
#include "core/nvram.h"
#include "panel/buttons.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace {

constexpr uint8_t kSvnOn = 1, kTawsOn = 2;  // bits of the option byte
// Altitude sources; the fourth name is not offered here.
constexpr char kAltSourceNames[4][32] = {"AUTO", "GPS ONLY", "BARO ONLY", "OFFLINE"};
constexpr int32_t kAltSources = 3;
// The terrain warning reads the speed as an unsigned byte: kept within a
// signed byte's positive range.
constexpr int32_t kTawsSpeedMax = 127;
constexpr int32_t kItems = 4, kTop = 50, kRow = 13;

struct SVN_PAGE {
    int32_t cursorY;
    int32_t item;
};
SVN_PAGE g_svnPage = {kTop, 1};

void Knob(int32_t count) {
    NVRAM_RECORD& nv = G_NVRam;
    switch (g_svnPage.item) {
    case 1: nv.svnFlags = ToggleFlag(nv.svnFlags, kSvnOn); break;
    case 2: {
        const int32_t s = count % 2;
        const int32_t src = nv.svnAltMode % kAltSources;
        nv.svnAltMode = static_cast<uint8_t>(((src + s) % kAltSources + kAltSources) % kAltSources);
        break;
    }
    case 3: nv.svnFlags = ToggleFlag(nv.svnFlags, kTawsOn); break;
    case 4: {
        int32_t speed = nv.svnTawsMinSpd + count;
        if (speed < 0) speed = 0;
        if (speed > kTawsSpeedMax) speed = kTawsSpeedMax;
        nv.svnTawsMinSpd = static_cast<uint8_t>(speed);
        break;
    }
    default: break;
    }
}

void Key(int32_t event) {
    SVN_PAGE& p = g_svnPage;
    switch (CalKey(event)) {
    case kCalKeyReturn: G_calPage = kCalPageMenu; break;
    case kCalKeyNext:
        if (p.item < kItems) {
            p.cursorY += kRow;
            ++p.item;
        }
        break;
    case kCalKeyPrev:
        if (p.item > 1) {
            p.cursorY -= kRow;
            --p.item;
        }
        break;
    case kCalKeySave:
        ShowMessage(6, 320, 240, 32768, "Saving Settings");
        WriteNVRam(1);
        break;
    default: break;
    }
}

}  // namespace

void ResetSvnConfigState() { g_svnPage = SVN_PAGE{kTop, 1}; }

void SvnConfigPage() {
    G_pageId = kPageSetupCopySave;
    UpdateSoftkeys();
    CalPageArea(260.0f, 41.0f);
    CalPageTitle("Configure Synthetic Vision");

    const NVRAM_RECORD& nv = G_NVRam;
    const uint8_t flags = nv.svnFlags;
    char speed[16];
    snprintf(speed, sizeof speed, "%d", static_cast<int>(nv.svnTawsMinSpd));
    const char* values[kItems] = {TestFlag(flags, kSvnOn) ? " ON" : " OFF", kAltSourceNames[nv.svnAltMode % 4],
                                  TestFlag(flags, kTawsOn) ? " ON" : " OFF", speed};
    static constexpr const char* kLabels[kItems] = {"1. Synthetic Vision ON/OFF", "2. Altitude Source",
                                                    "3. Terrain Warning (TAWS) ON/OFF",
                                                    "4. TAWS Airspeed Shutoff (KTS)"};
    for (int k = 0; k < kItems; ++k) {
        const int32_t y = kTop + kRow * k;
        CalItem(static_cast<float>(y), kLabels[k], 590.0f, values[k], y == g_svnPage.cursorY);
    }
    CalCursor(static_cast<float>(g_svnPage.cursorY));

    TakeCalInput(Key, Knob);
}
