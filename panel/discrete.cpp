#include "panel/discrete.h"

#include <poll.h>

#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/syslog.h"
#include "platform/devnodes.h"
#include "panel/buttons.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "ui/screen.h"

uint8_t G_inputState = 0;

namespace {

// Debounce: the two latest samples; the state moves only when they agree.
struct INPUT_DEBOUNCE {
    int32_t sampleIndex;
    uint8_t samples[2];
    uint8_t state;
};
INPUT_DEBOUNCE g_debounce = {};

void SetLabel(INPUT_CFG& in, const char* text) {
    // At most 10 characters and the terminator, the rest of the field cleared.
    memset(in.label, 0, sizeof in.label);
    memcpy(in.label, text, strnlen(text, 10));
}

}  // namespace

void ClearInputBlock() {
    G_inputBits = 0;
    memset(G_inputs, 0, sizeof G_inputs);
}

void InitInputs() {
    G_inputBits = 0;
    g_debounce = {};
    if (FileExists(kDiscreteNodePath) &&
        FileOpen(kDiscreteNodePath, kSlotDiscretes, kFileRead | kFileWrite | kFileNonblock, InputsRx)) {
        // The state byte when the device has one ready: a read that finds
        // none would mark the slot failed and the dispatcher would never read
        // the inputs again.
        uint8_t state = G_inputState;
        pollfd ready{FileGetFd(kSlotDiscretes), POLLIN, 0};
        if (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0 && FileRead(kSlotDiscretes, &state, 1) == 1)
            G_inputState = state;
        SysLog("INFO: Inputs Initialized, State:%02x\n", G_inputState);
    }
    for (int n = 1; n <= kInputCount; ++n) {
        INPUT_CFG& in = G_inputs[n - 1];
        if (in.usage > INPUT_BUTTON_5) in.usage = INPUT_NONE;
        if (in.usage == INPUT_TANK_TRANSFER) {
            SetLabel(in, n == 1 ? "TANK3 XFR" : (n == 2 ? "TANK4 XFR" : "FUEL XFR"));
        } else if (in.usage == INPUT_GENERIC && (in.label[0] == ' ' || in.label[0] == '\0')) {
            char text[24];
            snprintf(text, sizeof text, "INPUT-%d", n);
            SetLabel(in, text);
        }
        in.label[sizeof in.label - 1] = '\0';
        SysLog("INFO: INPUT1: use:%d, Label:%s\n", in.usage, in.label);
    }
}

void InputsRx(const uint8_t* data, int32_t length) {
    if (data == nullptr || length <= 0) return;
    const uint8_t b = data[0];
    G_inputState = b;

    // Inputs are active low: pins 5, 6, 7 down to bits 0, 1, 2.
    const uint8_t sample = static_cast<uint8_t>((~b >> 5) & 0x07);
    g_debounce.samples[g_debounce.sampleIndex] = sample;
    g_debounce.sampleIndex ^= 1;
    if (g_debounce.samples[0] == g_debounce.samples[1]) g_debounce.state = g_debounce.samples[0];

    int32_t bits = g_debounce.state;
    for (int i = 0; i < kInputCount; ++i) {
        if (G_inputs[i].logic == 1) bits ^= 1 << i;
    }
    // A push-button input acts when it goes off, like a softkey released; a
    // pending event is never overwritten.
    for (int i = 0; i < kInputCount; ++i) {
        const int32_t usage = G_inputs[i].usage;
        if (usage != INPUT_BUTTON_1 && usage != INPUT_BUTTON_5) continue;
        const bool wentOff = (G_inputBits & (1 << i)) && !(bits & (1 << i));
        if (wentOff && G_keyEvent == 0) G_keyEvent = usage == INPUT_BUTTON_1 ? 1 : 5;
    }
    G_inputBits = bits;
}

void UpdateInputTimers() {
    const int32_t bits = G_inputBits;
    for (int i = 0; i < kInputCount; ++i) {
        INPUT_CFG& in = G_inputs[i];
        if (bits & (1 << i)) {
            if (in.timeout != 0) in.onTime++;
        } else if (in.usage != INPUT_TANK_TRANSFER) {
            in.onTime = 0;
            continue;
        }
        if (in.onTime != 0 && in.timeout == 0) in.onTime = 0;
    }
}

void DrawInputLabels() {
    int x, y, size;
    switch (G_pageId) {
    case kPageEfis: case kPageEfisEms: case kPageEfisEmsUnoffered: case kPageListedOnly:
        x = G_efisRegion.x1 - 85;
        y = G_efisRegion.y0 + 3;
        size = 16;
        break;
    case kPageEfisMap: case kPageEfisMapEms: case kPageCheckEfisEms: case kPageCheckEfis:
        x = G_efisRegion.x1 - 85;
        y = G_efisRegion.y0 + 30;
        size = 11;
        break;
    case kPageEms:
        x = G_engRegion.x0 + 256;
        y = G_engRegion.y0 + 183;
        size = 16;
        break;
    case kPageSixPack:
        x = G_efisRegion.x1 - 2;
        y = G_efisRegion.y0 + 15;
        size = 16;
        break;
    default:
        return;
    }
    if (x < 0 || x > 639) return;
    const int step = size - 1;
    constexpr uint32_t kFlags = DT_INERT_200 | DT_TOP | DT_RIGHT;

    GRL2_FONT_LIST* saved = G_curFontList;
    GRL2_SetCurFontList(&G_fontList3);

    auto box = [&](int colour, float lineY, const char* text) {
        GRL2_SetColorIndex(&G_drawList3, colour);
        const int w = static_cast<int>(GRL2_TextWidth(&G_font, text, static_cast<int>(strlen(text)),
                                                     static_cast<float>(size)));
        GRL2_Rect(&G_drawList3, static_cast<float>(x - w), lineY, static_cast<float>(x),
                  lineY + static_cast<float>(size - 2), 6);
    };

    for (int n = 1; n <= kInputCount; ++n) {
        if (!(G_inputBits & (1 << (n - 1)))) continue;
        const INPUT_CFG& in = G_inputs[n - 1];
        const float lineY = static_cast<float>(y + (n - 1) * step);
        char label[33];
        snprintf(label, sizeof label, "%.32s", in.label);
        switch (in.usage) {
        case INPUT_NONE:
            break;
        case INPUT_TANK_TRANSFER:
            if (n <= 2) {
                // At most 31 characters.
                char text[48];
                snprintf(text, sizeof text, "%s %d:%02d", label, in.onTime / 60, in.onTime % 60);
                text[31] = '\0';
                if (in.onTime >= in.timeout && in.onTime % 2 == 0) box(14, lineY, text);
                DrawText(31, static_cast<float>(size), kFlags, static_cast<float>(x), lineY, "%s", text);
            } else {
                DrawText(31, static_cast<float>(size), kFlags, static_cast<float>(x), lineY, "%s", label);
            }
            break;
        case INPUT_CANOPY:
            box(2, lineY, label);
            DrawText(31, static_cast<float>(size), kFlags, static_cast<float>(x), lineY, "%s", label);
            break;
        case INPUT_GEAR:
            box(6, lineY, label);
            DrawText(31, static_cast<float>(size), kFlags, static_cast<float>(x), lineY, "%s", label);
            break;
        case INPUT_BUTTON_1:
            DrawText(31, static_cast<float>(size), kFlags, static_cast<float>(x), lineY, "%s", "BUTTON_1");
            break;
        case INPUT_BUTTON_5:
            DrawText(31, static_cast<float>(size), kFlags, static_cast<float>(x), lineY, "%s", "BUTTON_5");
            break;
        default:  // GENERIC, FLAPS and any other value: the label
            DrawText(31, static_cast<float>(size), kFlags, static_cast<float>(x), lineY, "%s", label);
            break;
        }
    }
    GRL2_SetCurFontList(saved);
}
