// The battery endurance test (set-up page 54): with main power off, the
// seconds the unit runs on its battery are counted into the settings record,
// so that the count survives the unit running flat.
#include <algorithm>
#include <cstdint>

#include "core/nvram.h"
#include "core/power_state.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/drawtext.h"
#include "panel/buttons.h"
#include "panel/iop.h"
#include "panel/power_supervisor.h"
#include "setup/calpage_table.h"
#include "ui/calpage_util.h"
#include "setup/diagnostics.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "ui/knobs.h"
#include "ui/softkeys.h"

using namespace setuppage;

namespace {

constexpr int32_t kVoltsChannel = 5, kBackVoltsChannel = 7;
constexpr int32_t kMainPowerLevel = 1499;

struct BATTERY_TEST {
    int32_t running = 0;      // main power went off and the count runs
    int32_t invalid = 0;      // main power came back during the test
    int32_t restored = 0;     // the previous result was put back after that
    uint32_t secondTick = 0;  // start of the second being counted
    int32_t lastResult = 0;   // seconds
};
BATTERY_TEST g_bat;

bool MainPower() {
    return G_analogChannels[kVoltsChannel].value > kMainPowerLevel ||
           G_analogChannels[kBackVoltsChannel].value > kMainPowerLevel;
}

void ShowTime(float y, const char* label, int32_t seconds) {
    const int32_t s = seconds < 0 ? 0 : seconds;
    DrawText(kWhite, kSmallSize, DT_TEXT_LEFT, 260.0f, y, "%s: %d:%d:%d", label, s / 3600, s / 60 % 60, s % 60);
}

void OnMainPower(float y) {
    BATTERY_TEST& b = g_bat;
    if (b.running != 0 || b.invalid != 0) {
        DrawText(kRed, kSmallSize, DT_TEXT_LEFT, 260.0f, y + 15.0f, "Main power restored during test");
        DrawText(kRed, kSmallSize, DT_TEXT_LEFT, 260.0f, y + 25.0f, "Data Invalid");
        if (b.restored == 0) {
            G_NVRam.batTestSeconds = b.lastResult;
            WriteNVRam(1);
            b.restored = 1;
        }
        // A later loss of main power starts a new test.
        b.running = 0;
        b.invalid = 1;
        return;
    }
    b.lastResult = G_NVRam.batTestSeconds;
    DrawText(kWhite, kSmallSize, DT_TEXT_LEFT, 260.0f, y + 15.0f, "Please disconnect main power to continue");
}

void OnBattery(float y) {
    BATTERY_TEST& b = g_bat;
    const uint32_t now = GetNowTicks();
    if (b.running == 0) {
        b.running = 1;
        b.invalid = 0;
        b.restored = 0;
        b.secondTick = now;
        b.lastResult = G_NVRam.batTestSeconds;
        G_NVRam.batTestSeconds = 0;
        // On battery and authorised: the supervisor starts no shutdown countdown.
        G_powerState = POWER_BAT_AUTH;
        SysLog("BatTest: Starting Battery Test Timer.\n");
    }
    SetSoftkeyLabel(4, "STOP");
    DrawText(kYellow, kSmallSize, DT_TEXT_LEFT, 260.0f, y + 15.0f, "Battery Test Running!");
    DrawText(kYellow, kSmallSize, DT_TEXT_LEFT, 260.0f, y + 25.0f, "Do not switch to main power during test!");
    if (TicksSince(now, b.secondTick) > kTicksPerSecond) {
        b.secondTick = now;
        // A damaged count starts again; a full one stays full.
        const int32_t old = G_NVRam.batTestSeconds;
        const int32_t n = old < 0 ? 1 : old == INT32_MAX ? old : old + 1;
        G_NVRam.batTestSeconds = n;
        if (n % 5 == 0) WriteNVRam(1);
    }
    BatteryMonitor();
    if (G_powerState == POWER_BAT_WAITING) G_powerState = POWER_BAT_AUTH;
    ShowTime(y + 35.0f, "Current Battery Test", G_NVRam.batTestSeconds);
}

}  // namespace

void ResetBatteryTest() { g_bat = BATTERY_TEST{}; }

void BatteryTestPage(int32_t top) {
    const int32_t key = CalKey(G_keyEvent);
    G_keyEvent = 0;
    G_knobRight.detents = 0;
    if (key == kCalKeyReturn || key == kCalKeySelect) {
        G_calPage = kCalPageDiagnostics;
        const int32_t last = g_bat.lastResult;
        g_bat = BATTERY_TEST{};
        g_bat.lastResult = last;
        return;
    }
    // Below the menu's last item: the administrator's items reach further down.
    const float y = std::max(static_cast<float>(top), DiagMenuBottom() - 15.0f);
    if (MainPower()) OnMainPower(y);
    else OnBattery(y);
    ShowTime(y + 45.0f, "Last Battery Test", g_bat.lastResult);
}
