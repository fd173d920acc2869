// The VP-X software load page of the set-up mode (page 256 of the VP-X menu):
// START runs the load one step per pass, the page shows each step's result,
// RETURN puts the port back to normal operation.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/syslog.h"
#include "devices/serial.h"
#include "grl2/drawtext.h"
#include "panel/buttons.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/softkeys.h"
#include "vpx/vpx_link.h"
#include "vpx/vpx_internal.h"
#include "vpx/vpx_loader.h"
#include "vpx_pages/vpx_setup_pages.h"

namespace {

constexpr int32_t kStayOnPage = 256;
constexpr uint32_t kMessageShown = 163840;  // 5 s
constexpr int kWhite = 31;
constexpr float kWarningSize = 16.0f, kLineSize = 14.0f;
constexpr int32_t kResultX = 180;

int32_t g_entry = 1;

bool IsErrorState(int32_t s) {
    return s == 1 || s == 3 || s == 6 || s == 9 || s == 12 || s == 15 || s == 18 || s == 21;
}

bool LocalPort() { return G_vpxPort >= 0 && G_vpxPort < kSerialUartCount && G_vpxPort != kVpxRemotePort; }

void Enter() {
    g_entry = 0;
    VPX_STATE& v = G_Vpx;
    const size_t from = offsetof(VPX_STATE, hexName);
    const size_t to = offsetof(VPX_STATE, verifyErrors) + sizeof v.verifyErrors;
    std::memset(reinterpret_cast<uint8_t*>(&v) + from, 0, to - from);
    v.loadState = -1;
    snprintf(v.hexName, sizeof v.hexName, "VPXHW%02d.HEX", static_cast<int>(v.hwVersion));
    snprintf(v.hexPath, sizeof v.hexPath, "/media/card/%.60s", v.hexName);
}

// The port back to normal operation, the loader reset. The controller is
// restarted only on an image that was read back whole: otherwise it stays in
// its boot loader (a restart would run a broken image) and a new load from
// this page reaches it there.
int32_t Leave() {
    const int32_t s = G_Vpx.loadState;
    if (s == 13 || s == 14 || s == 16 || s == 17) {
        ShowMessage(22, 320, 240, kMessageShown, " PLEASE STAND BY ");
        return kStayOnPage;
    }
    const bool keepBootLoader = VpxFlashUnverified() && G_Vpx.bootMode != 0;
    if (keepBootLoader) {
        SysLog("WARNING: VPX flash not verified, VP-X left in its boot loader\n");
        ShowMessage(2, 320, 240, kMessageShown, "VP-X LEFT IN BOOT LOADER");
        ShowMessage(2, 320, 258, kMessageShown, "LOAD SOFTWARE AGAIN BEFORE USE");
    }
    if (LocalPort() && G_Serial[G_vpxPort].baud != 1) {
        if (!keepBootLoader) {
            VPX_BootSendExit();
            VPX_BootSendExit();
        }
        SysLog("INFO: VPX Changing baud rate for normal operation\n");
        VpxSetPortMode(VPX_FrameRx, VPX_ParseMsg, 1);
    }
    // Everything from bootMode up to msg: the end of boot-loader mode.
    const size_t from = offsetof(VPX_STATE, bootMode), to = offsetof(VPX_STATE, msg);
    std::memset(reinterpret_cast<uint8_t*>(&G_Vpx) + from, 0, to - from);
    // The flash stays unverified until a load verifies it, so that a later
    // load that stops before its erase still leaves the controller there.
    g_entry = 1;
    return -1;
}

// Percent of the way from first to last (inclusive), 0..100 whatever the numbers.
int32_t Percent(int32_t position, int32_t first, int32_t last) {
    const int64_t span = static_cast<int64_t>(last) - first + 1;
    if (span <= 0) return 0;
    int64_t pct = (static_cast<int64_t>(position) - first) * 100 / span;
    if (pct < 0) pct = 0;
    if (pct > 100) pct = 100;
    return static_cast<int32_t>(pct);
}

// One line of the progress list: shown from state first, failed in state
// error with errorText, done past it.
struct ProgressLine {
    const char* label;
    int32_t first, error;
    const char* errorText;
};
constexpr ProgressLine kLines[] = {
    {"Loading Software", 0, 1, "File Not Found"},   {"Validating Software", 2, 3, "FAILED"},
    {"Starting Bootloader", 4, 6, "ERROR"},         {"Detecting BootLoader", 7, 9, "ERROR"},
    {"Confirming Signature", 10, 12, "ERROR"},      {"Erasing FLASH", 13, 15, "ERROR"},
    {"Writing FLASH", 16, 18, "ERROR"},             {"Verifying FLASH", 19, 21, "ERROR"},
    {"Issuing Reboot", 22, 24, "ERROR"},
};
constexpr int kWriteLine = 6, kVerifyLine = 7;

}  // namespace

void ResetVpxLoaderState() {
    g_entry = 1;
    ResetVpxLoaderFlash();
}

namespace {

// The warning and progress lines of the load page from (x, y).
void VPX_LoadProgressDraw(int32_t x, int32_t y) {
    const VPX_STATE& v = G_Vpx;
    const int32_t s = v.loadState;
    const float fx = static_cast<float>(x);
    if (s < 0) {
        DrawText(kWhite, kWarningSize, DT_TEXT_LEFT, fx, static_cast<float>(y), "WARNING: Improper use of this function may");
        DrawText(kWhite, kWarningSize, DT_TEXT_LEFT, fx, static_cast<float>(y + 20), "require factory service of VP-X to restore");
        DrawText(kWhite, kWarningSize, DT_TEXT_LEFT, fx, static_cast<float>(y + 40), "proper operation.");
        DrawText(kWhite, kWarningSize, DT_TEXT_LEFT, fx, static_cast<float>(y + 64), "PRESS START TO CONTINUE");
        return;
    }
    DrawText(2, kWarningSize, DT_TEXT_LEFT | DT_BOX, fx, static_cast<float>(y), "WARNING: DO NOT POWER CYCLE VP-X");
    int32_t row = y + 24;
    for (int i = 0; i < static_cast<int>(sizeof kLines / sizeof kLines[0]); ++i) {
        const ProgressLine& l = kLines[i];
        if (s < l.first) break;
        DrawText(kWhite, kLineSize, DT_TEXT_LEFT, fx, static_cast<float>(row), "%s", l.label);
        const float rx = static_cast<float>(x + kResultX);
        if (s == l.error) {
            DrawText(2, kLineSize, DT_TEXT_LEFT | DT_BOX, rx, static_cast<float>(row), "%s", l.errorText);
        } else if (s > l.error) {
            DrawText(kWhite, kLineSize, DT_TEXT_LEFT, rx, static_cast<float>(row), "DONE");
        } else if (i == kWriteLine) {
            DrawText(kWhite, kLineSize, DT_TEXT_LEFT, rx, static_cast<float>(row), "%d%%",
                     static_cast<int>(Percent(v.image.curAddr, 0, v.image.maxAddr)));
        } else if (i == kVerifyLine) {
            DrawText(kWhite, kLineSize, DT_TEXT_LEFT, rx, static_cast<float>(row), "%d%%",
                     static_cast<int>(Percent(v.readback.curAddr, VpxVerifyStart(v.image), v.readback.maxAddr)));
        }
        row += 16;
    }
    if (s == 26) DrawText(kWhite, kLineSize, DT_TEXT_LEFT, fx, static_cast<float>(row), "VP-X Software Load Complete");
}

}  // namespace

int32_t VPX_SoftwareLoadPage(int32_t x, int32_t y) {
    G_vpxEditDevice = kVpxDevSystem;
    if (g_entry != 0) Enter();
    VPX_STATE& v = G_Vpx;

    VPX_LoadStep();

    DrawText(kWhite, kWarningSize, DT_TEXT_LEFT, static_cast<float>(x), static_cast<float>(y), "Software Load");
    DrawText(kWhite, kWarningSize, DT_TEXT_LEFT, static_cast<float>(x + 150), static_cast<float>(y), "Hex File: <%s>",
             v.hexName);
    VPX_LoadProgressDraw(x, y + 32);

    // The labels of the state after this pass's step.
    SetSoftkeyLabel(1, "RETURN");
    SetSoftkeyLabel(2, "");
    SetSoftkeyLabel(3, v.loadState == -1 ? "START" : IsErrorState(v.loadState) ? "RETRY" : "");
    SetSoftkeyLabel(4, "");
    SetSoftkeyLabel(5, "");

    const int32_t key = G_keyEvent;
    G_keyEvent = 0;
    G_knobRight.detents = 0;
    if (key == kKeySoftkey1 || key == kKeySoftkey1Held) return Leave();
    if (key == kKeySoftkey3 || key == kKeySoftkey3 + kKeyHeld) {
        if (v.loadState == -1) {
            SysLog("INFO: VPX Starting Software Load\n");
            v.loadState = 0;
        } else if (IsErrorState(v.loadState)) {
            v.loadState = 0;
        }
    }
    return kStayOnPage;
}
