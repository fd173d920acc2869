// The ARINC adapter software load page (pages 51 and 56, below the files menu):
// its keys and lines over the loader of devices/arinc_upgrade.h.
#include <cstdio>
#include <cstring>

#include "core/tick.h"
#include "devices/arinc.h"
#include "devices/arinc_upgrade.h"
#include "grl2/drawtext.h"
#include "panel/buttons.h"
#include "records/setup_mode.h"
#include "setup/setup_pages.h"
#include "ui/calpage_util.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

using namespace setuppage;

namespace {

constexpr uint32_t kVersionFresh = 32768;  // the adapter's last message at most 1 s old
constexpr float kTextX = 260.0f, kStatusX = 632.0f, kLineStep = 20.0f;
// Softkey positions, which must agree with the START and STOP labels that ArincUpgradePage sets.
constexpr int32_t kKeyStart = 3, kKeyStop = 4;

// A status word right of its line.
void Status(float y, int colour, const char* word) {
    DrawText(colour, kItemSize, DT_TEXT_RIGHT, kStatusX, y, "%s", word);
}

// Builds the screen from the top on each pass. A line is added for each stage reached, and the
// early returns end the list at the current one, so y must advance exactly once per line.
void Draw(int32_t top) {
    const ARINC_UPGRADE_STATE& s = G_arincUpgrade;
    float y = static_cast<float>(top);
    const bool known = std::strcmp(s.version, "??") != 0;
    DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kTextX, y,
             s.step == 6 ? "Old Software version: %s" : "Software version: %s", s.version);
    Status(y, known ? kGreen : kYellow, known ? "OK" : "UNKNOWN");
    y += kLineStep;
    // Comes before the step tests, so without a port the page never asks for START.
    if (s.fileState == kUpgradeNoPort) {
        DrawText(kRed, kItemSize, DT_TEXT_LEFT, kTextX, y, "    No Arinc Port Assigned.");
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kTextX, y + kLineStep,
                 "    Check items 10,11,12 in Admin Settings menu.");
        return;
    }
    if (s.step == 0) {
        DrawText(kYellow, kItemSize, DT_TEXT_LEFT, kTextX, y, "Turn ARINC adapter off");
        DrawText(kYellow, kItemSize, DT_TEXT_LEFT, kTextX, y + kLineStep, "and Press START to Begin.");
        return;
    }
    DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kTextX, y, "Checking Serial Port Configuration...");
    if (s.step >= 2) Status(y, kGreen, "DONE");
    y += kLineStep;
    // Shown during step 2 only; from step 3 the bootloader version takes the same line.
    if (s.step == 2) DrawText(kYellow, kItemSize, DT_TEXT_LEFT, kTextX, y, "Turn ARINC adapter on");
    if (s.step < 3) return;
    DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kTextX, y, "Bootloader version: %s", s.bootVersion);
    Status(y, kGreen, "OK");
    y += kLineStep;
    DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kTextX, y, "%s File: %d bytes", s.fileName,
             static_cast<int>(s.fileSize));
    // Indexed by fileState for the bad states, so the order here must follow that enumeration. All
    // other states use entry 0.
    static constexpr const char* kFileWord[] = {"OK", "OK", "UNREADABLE", "NOT FOUND", "NO SD CARD"};
    const bool fileBad = s.fileState >= kUpgradeUnreadable && s.fileState <= kUpgradeNoCard;
    // At step 3 with no result yet, the status word is left out so that "OK" doesn't appear early.
    if (s.fileState == kUpgradeFileNone && s.step == 3) {
        // Still looking at the file.
    } else {
        Status(y, fileBad ? kRed : kGreen, kFileWord[fileBad ? s.fileState : 0]);
    }
    y += kLineStep;
    if (fileBad) {
        DrawText(kYellow, kItemSize, DT_TEXT_LEFT, kTextX, y, "Press STOP to continue");
        return;
    }
    if (s.step < 4) return;
    // Guards the division. With 50000 of 200000 bytes sent the line reads "Loading... 25.0%"; with
    // no size known it shows the plain byte count.
    if (s.fileSize > 0)
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kTextX, y, "Loading... %1.1f%%",
                 static_cast<double>(s.bytesSent) / static_cast<double>(s.fileSize) * 100.0);
    else
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kTextX, y, "Loading... %d", static_cast<int>(s.bytesSent));
    if (s.step >= 5) Status(y, kGreen, "DONE");
    y += kLineStep;
    if (s.step != 6) return;
    const ARINC_BLOCK& b = G_Arinc[s.block];
    // Both tests are needed: the block keeps its text after messages stop, and a version more than
    // a second old must not pass for the new software's.
    if (b.adapterSeen != 0 && TicksSince(GetNowTicks(), b.rxTick) < kVersionFresh) {
        char text[sizeof b.version];
        std::memcpy(text, b.version, sizeof text);
        // The copy is cut at the last byte, because the field may be full and carry no terminator.
        text[sizeof text - 1] = '\0';
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kTextX, y, "New Software Version: %s", text);
        Status(y, kGreen, "OK");
    } else {
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kTextX, y, "New Software Version: ??");
        Status(y, kYellow, "UNKNOWN");
    }
}

// The keys; false when RETURN left the page.
bool Keys() {
    const ARINC_UPGRADE_STATE& s = G_arincUpgrade;
    if (G_keyEvent == 0) return true;
    const int32_t key = ShortKey(G_keyEvent);
    // Cleared before the key is acted on, so one press acts once and an unused key is dropped.
    G_keyEvent = 0;
    // Handled before the port test below, so the page can be left even when no port is assigned.
    if (key == kKeyReturn) {
        ArincUpgradeLeave();
        G_calPage = kCalPageFiles;
        return false;
    }
    if (s.fileState == kUpgradeNoPort) return true;
    // START counts at step 0 only, so pressing it again during a load does nothing. STOP is passed
    // on at any step.
    if (key == kKeyStart && s.step == 0) {
        ArincUpgradeStart();
    } else if (key == kKeyStop) {
        ArincUpgradeStop();
    }
    return true;
}

}  // namespace

// One pass: enter the loader if it is not active, take the key, advance the loader by one call and
// draw the result. Keys come before the step so that START or STOP takes effect in the same pass,
// and drawing comes last so that the lines show the state just reached.
void ArincUpgradePage(int32_t y, int32_t page) {
    G_pageId = kPageSetupReturn;
    UpdateSoftkeys();
    // Set after UpdateSoftkeys so that the page's own labels are the ones that stand.
    SetSoftkeyLabel(3, "START");
    SetSoftkeyLabel(4, "STOP");
    if (G_arincUpgrade.active == 0) ArincUpgradeEnter(page);
    // After RETURN the loader has been left, so it must be neither stepped nor drawn in this pass.
    if (!Keys()) return;
    if (G_arincUpgrade.fileState != kUpgradeNoPort) ArincUpgradeStep();
    Draw(y);
}
