// The serial loop-back test (set-up pages 39 to 43): with the port's transmit
// line wired to its receive line, a numbered line goes out every 0.1 s and
// whatever comes back is counted and shown.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/cfgfile.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_text.h"
#include "panel/buttons.h"
#include "setup/calpage_table.h"
#include "ui/calpage_util.h"
#include "setup/diagnostics.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "ui/softkeys.h"

using namespace setuppage;

namespace {

constexpr int32_t kTestBaud = 5;    // 9600 bps
constexpr uint32_t kWaitTicks = 3276;  // 0.1 s
constexpr int32_t kCountWrap = 10000;
constexpr float kTextSize = 17.0f, kLineStep = 15.0f, kRightEnd = 590.0f, kPageBottom = 459.0f;
constexpr size_t kShownMax = 512;   // received bytes kept for the display

struct LOOP_BACK_TEST {
    int32_t initialised = 0;
    int32_t sent = 0;          // lines sent
    int32_t received = 0;      // bytes received, modulo 10000
    uint32_t sendTick = 0;     // 0: no send pending
    uint32_t receiveTick = 0;
    size_t shownLength = 0;    // the last bytes received, as they are shown
    char shown[kShownMax] = {};
};
LOOP_BACK_TEST g_loop;

void SetUpPort(int32_t port) {
    SERIAL_PORT& p = G_Serial[port];
    if (p.func == kSerialKindDisabled) {
        p.func = kSerialKindTest;
        p.baud = kTestBaud;
    }
    if (port < kSerialUartCount) InitUartInt(port, p.baud);
    p.fpFramer = SerialFrameRaw;
    p.fpMsgParse = SerialParseRaw;
    p.msgParsed = 0;
    SysLog("Init Port:%d, func:%d\n", static_cast<int>(port), static_cast<int>(p.func));
    g_loop.initialised = 1;
}

float Width(const char* text) { return GRL2_TextWidth(&G_font, text, static_cast<int>(std::strlen(text)), kTextSize); }

// Takes what the parser left: the count, and the bytes as they are shown
// (letters and digits as they are, anything else "*", CR a new line).
void TakeReception(SERIAL_PORT& p, uint32_t now) {
    const int32_t n = std::clamp<int32_t>(p.msgParsed, 0, kSerialMsgMax);
    p.msgParsed = 0;
    if (n == 0) return;
    LOOP_BACK_TEST& t = g_loop;
    t.received = (t.received + n) % kCountWrap;
    t.shownLength = std::min(static_cast<size_t>(n), kShownMax);
    for (size_t i = 0; i < t.shownLength; ++i) {
        const unsigned char c = G_scratchBuf[i];
        t.shown[i] = c == '\r' ? '\r' : std::isalnum(c) ? static_cast<char>(c) : '*';
    }
    t.receiveTick = now;
}

// The received bytes after the label, row by row; rows below the page are left out.
void ShowReception(float x0, float y) {
    const LOOP_BACK_TEST& t = g_loop;
    char row[kGrl2TextMaxChars + 1];
    size_t used = 0;
    float x = x0;
    const auto flush = [&] {
        row[used] = '\0';
        if (used > 0 && y + kLineStep <= kPageBottom)
            DrawText(kWhite, kTextSize, DT_TEXT_LEFT, x0, y, "%s", row);
        used = 0;
        x = x0;
        y += kLineStep;
    };
    for (size_t i = 0; i < t.shownLength && y + kLineStep <= kPageBottom; ++i) {
        if (t.shown[i] == '\r') {
            flush();
            continue;
        }
        const char one[2] = {t.shown[i], '\0'};
        const float w = Width(one);
        if (x + w > kRightEnd || used == kGrl2TextMaxChars) flush();
        row[used++] = t.shown[i];
        x += w;
    }
    if (used > 0) flush();
}

}  // namespace

void ResetLoopBackTest() { g_loop = LOOP_BACK_TEST{}; }

void LoopBackTestPage(int32_t port, int32_t xPos, int32_t yPos) {
    if (port < 0 || port >= kSerialUartCount) {
        G_calPage = kCalPageDiagnostics;
        return;
    }
    LOOP_BACK_TEST& t = g_loop;
    if (t.initialised == 0) SetUpPort(port);
    SetSoftkeyLabel(4, "STOP");
    const int32_t key = CalKey(G_keyEvent);
    G_keyEvent = 0;
    if (key == kCalKeySelect || key == kCalKeyReturn) {
        G_calPage = kCalPageDiagnostics;
        t = LOOP_BACK_TEST{};
        return;
    }
    SERIAL_PORT& p = G_Serial[port];
    const float x = static_cast<float>(xPos), y = static_cast<float>(yPos);
    const uint32_t now = GetNowTicks();

    constexpr const char* kSending = "Sending: ";
    DrawText(kWhite, kTextSize, DT_TEXT_LEFT, x, y + 10.0f, "%s", kSending);
    DrawText(kYellow, kTextSize, DT_TEXT_LEFT, x + Width(kSending), y + 10.0f, "UART #%d Testing %d",
             static_cast<int>(port), static_cast<int>(t.sent));
    if (t.sendTick != 0 && TicksSince(now, t.sendTick) > kWaitTicks) t.sendTick = 0;  // dropped: send again
    if (t.sendTick == 0) {
        SerialPrintf(port, "UART #%d Testing %d\r\n", static_cast<int>(port), static_cast<int>(t.sent));
        t.sent = t.sent == INT32_MAX ? 0 : t.sent + 1;
        t.sendTick = now != 0 ? now : 1;
    }

    char label[32];
    snprintf(label, sizeof label, "Receive (%04d): ", static_cast<int>(t.received));
    DrawText(kWhite, kTextSize, DT_TEXT_LEFT, x, y + 26.0f, "%s", label);
    if (p.msgParsed != 0) TakeReception(p, now);
    ShowReception(x + Width(label), y + 26.0f);
}
