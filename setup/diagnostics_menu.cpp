// "Perform Diagnostics Tests": the menu of installation tests, the output
// toggle, the raw-data logging request and the analog read mode. The tests
// run as pages of their own below the menu (the page table draws the menu
// first, without keys).
#include <cstdio>
#include <cstdlib>

#include "core/gpio.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "grl2/drawtext.h"
#include "panel/buttons.h"
#include "panel/iop.h"
#include "setup/calpage_table.h"
#include "ui/calpage_util.h"
#include "setup/diagnostics.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

using namespace setuppage;

DIAG_MENU G_diagMenu;

namespace {

constexpr int kAlertOutputPin = 181;
constexpr int32_t kFirstY = 41, kRow = 15;
constexpr int32_t kUserItems = 7, kAdminItems = 11;
constexpr float kLabelX = 260.0f, kValueX = 640.0f;
constexpr int32_t kPortNone = 5, kPortAll = 6;
constexpr uint8_t kCaptureBits = 0x1F;  // serial ports 0..4

constexpr const char* kLabels[kAdminItems + 1] = {
    nullptr,
    "1.  ARINC GPS Test",
    "2.  ARINC VOR Test",
    "3.  Battery Test",
    "4.  Toggle Output",
    "5.  Serial Port Loop Back Test",
    "6.  Serial Port Raw Data Logging",
    "7.  NAV Panel Test",
    "8.  Airdata Auto-Calibration",
    "9.  Analog Read Mode",
    "10.  Display Symbol Table",
    "11. Display Elevation Colors",
};
constexpr const char* kPortNames[kPortAll + 1] = {
    " Serial Port #0 ", " Serial Port #1 ", " Serial Port #2 ", " Serial Port #3 ",
    " Serial Port #4 ", " NONE ",           " All Ports ",
};

int32_t ItemCount() { return G_NVRam.adminUser == 1 ? kAdminItems : kUserItems; }

bool StartsTest(int32_t item) { return item == 1 || item == 2 || item == 3 || item == 7 || item == 8; }

void ValueText(int32_t item, char* out, size_t size) {
    const DIAG_MENU& m = G_diagMenu;
    out[0] = '\0';
    switch (item) {
        case 1: case 2: case 3: case 7: case 8:
            if (item == m.item) snprintf(out, size, "%s", G_calPage == kCalPageDiagnostics ? " Press START " : " Running Test ");
            break;
        case 4: snprintf(out, size, "%s", m.outputState != 0 ? " ENABLED " : " DISABLED "); break;
        case 5: snprintf(out, size, "%s", kPortNames[PosMod(m.loopPort, kPortNone + 1)]); break;
        case 6: snprintf(out, size, "%s", kPortNames[PosMod(m.rawLogSel, kPortAll + 1)]); break;
        case 9: snprintf(out, size, "%s", G_analogReadMode != 0 ? " ENABLED " : " DISABLED "); break;
        default: break;
    }
}

void ItemSoftkeys(int32_t item) {
    const char* k4 = "";
    const char* k6 = "";
    if (StartsTest(item)) k4 = "START";
    else if (item == 5) k4 = "START", k6 = "SELECT";
    else if (item == 4 || item == 6 || item == 9) k6 = "SELECT";
    SetSoftkeyLabel(4, k4);
    SetSoftkeyLabel(5, "");
    SetSoftkeyLabel(6, k6);
}

void Draw() {
    DIAG_MENU& m = G_diagMenu;
    G_pageId = kPageSetupSelect;
    UpdateSoftkeys();
    CalPageArea(250.0f, 25.0f);
    CalPageTitle("Perform Diagnostics Tests");
    const int32_t count = ItemCount();
    // A selection left beyond the list (administrator mode switched off) comes back to its end.
    if (m.item < 1 || m.item > count) {
        m.item = m.item < 1 ? 1 : count;
        m.markerY = kFirstY + kRow * (m.item - 1);
    }
    char value[32];
    for (int32_t item = 1; item <= count; ++item) {
        const float y = static_cast<float>(kFirstY + kRow * (item - 1));
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, y, "%s", kLabels[item]);
        ValueText(item, value, sizeof value);
        if (value[0] != '\0')
            DrawText(kYellow, kItemSize, DT_TEXT_RIGHT | (item == m.item ? DT_BOX : 0u), kValueX, y, "%s", value);
    }
    DrawText(kYellow, kItemSize, DT_TEXT_LEFT, 250.0f, static_cast<float>(m.markerY), "*");
    ItemSoftkeys(m.item);
    if (m.item == 10) DrawSymbolTable(static_cast<float>(m.markerY));
    if (m.item == 11) DrawElevationColours();
    else ForgetElevationPicture();
}

void StartTest(int32_t page) {
    DIAG_MENU& m = G_diagMenu;
    m.savedMarkerY = m.markerY;
    m.savedItem = m.item;
    G_calPage = page;
}

void HandleKey(int32_t event) {
    DIAG_MENU& m = G_diagMenu;
    switch (CalKey(event)) {
        case kCalKeyReturn:
            G_calPage = CalPageParent(kCalPageDiagnostics);
            m.item = 1;
            m.markerY = kFirstY;
            break;
        case kCalKeyNext:
            if (m.item < ItemCount()) ++m.item, m.markerY += kRow;
            break;
        case kCalKeyPrev:
            if (m.item > 1) --m.item, m.markerY -= kRow;
            break;
        case kCalKeySelect:
            switch (m.item) {
                case 1: StartTest(kCalPageArincGps); break;
                case 2: StartTest(kCalPageArincVor); break;
                case 3: StartTest(kCalPageBatteryTest); break;
                case 5:
                    if (m.loopPort >= 0 && m.loopPort < kPortNone) StartTest(kCalPageLoopBack0 + m.loopPort);
                    break;
                case 7: StartTest(kCalPageNavPanelTest); break;
                case 8:
                    if (G_NVRam.adminUser == 1) StartTest(kCalPageAutoCal);
                    break;
                default: break;
            }
            break;
        default: break;
    }
}

// The raw-logging request: one bit per serial port, taken at the next start.
void StoreCaptureRequest(int32_t selection) {
    uint8_t bits = 0;
    if (selection > kPortNone) bits = kCaptureBits;
    else if (selection >= 0 && selection < kPortNone) bits = static_cast<uint8_t>(1u << selection);
    G_NVRam.serialCapture = static_cast<uint8_t>((G_NVRam.serialCapture & ~kCaptureBits) | bits);
    WriteNVRam(1);
}

void HandleKnob(int32_t count) {
    DIAG_MENU& m = G_diagMenu;
    switch (m.item) {
        case 4:
            m.outputState = m.outputState != 0 ? 0 : 1;
            SetGpio(kAlertOutputPin, m.outputState);
            break;
        case 5: m.loopPort = WrapIndex(PosMod(m.loopPort, kPortNone + 1), kPortNone + 1, count % (kPortNone + 1)); break;
        case 6:
            // An even count leaves the selection where it is.
            m.rawLogSel = PosMod(static_cast<int64_t>(PosMod(m.rawLogSel, kPortAll + 1)) + count % 2, kPortAll + 1);
            StoreCaptureRequest(m.rawLogSel);
            break;
        case 9: G_analogReadMode = AbsMod(static_cast<int64_t>(count) + G_analogReadMode, 2); break;
        default: break;
    }
}

}  // namespace

float DiagMenuBottom() { return static_cast<float>(kFirstY + kRow * ItemCount() + 2); }

void ResetDiagnosticsState() {
    G_diagMenu = DIAG_MENU{};
    ForgetElevationPicture();
    ResetNavPanelTest();
    ResetBatteryTest();
    ResetLoopBackTest();
}

void DiagnosticsMenu(int32_t takeKeys) {
    SetGpio(kAlertOutputPin, G_diagMenu.outputState);
    Draw();
    if (takeKeys == 0) return;
    if (G_keyEvent != 0) {
        HandleKey(G_keyEvent);
        G_keyEvent = 0;
    }
    const int32_t count = G_knobRight.detents;
    G_knobRight.detents = 0;
    if (count != 0) HandleKnob(count);
}
