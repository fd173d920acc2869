// Set-up page 34: the three discrete inputs.
#include <cstdio>
#include <cstring>

#include "core/numeric.h"
#include "core/nvram.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "panel/buttons.h"
#include "panel/discrete.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "ui/calpage_util.h"
#include "setup/setup_pages.h"
#include "attitude/syscfg.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace {

constexpr int32_t kUsages = 8;
constexpr char kUsageNames[kUsages][16] = {"NONE", "GENERIC", "TANK TRANSFER", "CANOPY",
                                           "FLAPS", "GEAR",    "BUTTON_1",      "BUTTON_5"};
constexpr int32_t kAudios = 3;
constexpr const char* kAudioNames[kAudios] = {" OFF", " ON", " ABOVE 1500 RPM"};
constexpr const char* kTankTransferLabels[kInputCount] = {"TANK3 XFR", "TANK4 XFR", "FUEL XFR"};

constexpr int32_t kLabelChars = 11;  // the terminator at index 11
constexpr int32_t kItemsPerInput = 5, kItems = kInputCount * kItemsPerInput, kTop = 41, kRow = 13;

struct INPUTS_PAGE {
    int32_t item;
    int32_t cursorY;
    int32_t labelCursor[kInputCount];
    int32_t entered;  // the labels were tidied on entry
    int32_t itemCount;
};
INPUTS_PAGE g_inputsPage = {1, kTop, {}, 0, kItems};

// Input (0..2) and its item kind (0 label, 1 usage, 2 logic, 3 timeout, 4 audio).
int InputOf(int32_t item) { return (item - 1) / kItemsPerInput; }
int KindOf(int32_t item) { return (item - 1) % kItemsPerInput; }

// Without its leading and trailing blanks, and at most 11 characters.
void TidyLabel(char* label) {
    constexpr int kSize = static_cast<int>(sizeof G_inputs[0].label);
    label[kSize - 1] = '\0';
    TrimLeadingSpace(label, kSize);
    label[kLabelChars] = '\0';
    TrimTrailingSpace(label, kLabelChars);
}

void DefaultLabel(int input) {
    INPUT_CFG& in = G_inputs[input];
    char text[sizeof in.label] = {};
    switch (in.usage) {
    case INPUT_NONE: snprintf(text, sizeof text, "  "); break;
    case INPUT_GENERIC: snprintf(text, sizeof text, "INPUT-%d", input + 1); break;
    case INPUT_TANK_TRANSFER: snprintf(text, sizeof text, "%s", kTankTransferLabels[input]); break;
    case INPUT_CANOPY: snprintf(text, sizeof text, "CANOPY"); break;
    case INPUT_FLAPS: snprintf(text, sizeof text, "FLAPS"); break;
    case INPUT_GEAR: snprintf(text, sizeof text, "GEAR"); break;
    default: break;
    }
    memcpy(in.label, text, sizeof in.label);
    TidyLabel(in.label);
    g_inputsPage.labelCursor[input] = 0;
}

void DeleteChar(int input) {
    char* label = G_inputs[input].label;
    const int32_t cur = setuppage::PosMod(g_inputsPage.labelCursor[input], kLabelChars);  // below 11
    label[kLabelChars] = '\0';
    memmove(label + cur, label + cur + 1, static_cast<size_t>(kLabelChars - cur));
    TrimLeadingSpace(label, static_cast<int>(sizeof G_inputs[0].label));
}

void Key(int32_t event) {
    INPUTS_PAGE& p = g_inputsPage;
    const int input = InputOf(p.item);
    const bool labelItem = KindOf(p.item) == 0;
    switch (event) {
    case kCalKeyReturn:
    case kCalKeyReturn + kCalKeyHeld:
        for (INPUT_CFG& in : G_inputs) TidyLabel(in.label);
        G_calPage = kCalPageMenu;
        p.cursorY = kTop;
        p.item = 1;
        break;
    case kCalKeyNext:
    case kCalKeyNext + kCalKeyHeld:
        if (p.item < p.itemCount) {
            p.cursorY += kRow;
            ++p.item;
        }
        break;
    case kCalKeyPrev:
    case kCalKeyPrev + kCalKeyHeld:
        if (p.item > 1) {
            p.cursorY -= kRow;
            --p.item;
        }
        break;
    case kCalKeySelect:
    case kCalKeySelect + kCalKeyHeld:
        if (labelItem) DeleteChar(input);
        break;
    case kCalKeySave:
    case kCalKeySave + kCalKeyHeld:
        for (INPUT_CFG& in : G_inputs) TidyLabel(in.label);
        WriteNVRam(1);
        WriteSystemCfg();
        ApplySystemConfig();
        InitInputs();
        p.entered = 0;
        break;
    case kCalKeyPush:
    case kCalKeyPush + kCalKeyHeld:
        if (labelItem) {
            int32_t& cur = p.labelCursor[input];
            cur = setuppage::PosMod(cur + 1, kLabelChars);  // from 10 back to 0
            char* label = G_inputs[input].label;
            // The label grows by a blank; nothing left behind an earlier,
            // longer label may show after it.
            if (label[cur] == '\0') {
                label[cur] = ' ';
                for (int32_t k = cur + 1; k <= kLabelChars; ++k) label[k] = '\0';
            }
        }
        break;
    default: break;
    }
}

void Knob(int32_t count) {
    INPUTS_PAGE& p = g_inputsPage;
    const int input = InputOf(p.item);
    INPUT_CFG& in = G_inputs[input];
    switch (KindOf(p.item)) {
    case 0: {
        const int32_t cur = setuppage::PosMod(p.labelCursor[input], kLabelChars);
        in.label[cur] = NextEditChar(in.label[cur], count);
        break;
    }
    case 1:
        in.usage = WrapIndex(setuppage::PosMod(in.usage, kUsages), kUsages, count);
        DefaultLabel(input);
        break;
    case 2: in.logic = WrapIndex(setuppage::PosMod(in.logic, 2), 2, count); break;
    case 3: {
        const int64_t t = static_cast<int64_t>(in.timeout) + count;
        in.timeout = t < 0 ? 0 : t > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t);
        break;
    }
    case 4: in.audio = WrapIndex(setuppage::PosMod(in.audio, kAudios), kAudios, count); break;
    default: break;
    }
}

// The three live squares: green while the input is active.
void DrawInputStates() {
    static constexpr float kX[kInputCount] = {300.0f, 360.0f, 420.0f};
    GRL2_PenWidth(&G_drawList, 1.5f);
    for (int i = 0; i < kInputCount; ++i) {
        DrawText(31, 27.0f, DT_TEXT_LEFT, kX[i] + 5.0f, 300.0f, "%d", i + 1);
        GRL2_SetColorIndex(&G_drawList, kColorWhite);
        GRL2_Rect(&G_drawList, kX[i] - 3.0f, 327.0f, kX[i] + 33.0f, 363.0f, GRL2_MODE_LINE_LOOP);
        const bool pinHigh = (G_inputState >> (5 + i)) & 1;
        const bool active = G_inputs[i].logic == 0 ? !pinHigh : pinHigh;
        GRL2_SetColorIndex(&G_drawList, active ? 5 : 0);
        GRL2_Rect(&G_drawList, kX[i], 330.0f, kX[i] + 30.0f, 360.0f, GRL2_MODE_TRIFAN);
    }
}

}  // namespace

void InputsItemTexts(int item, char* label, size_t labelSize, char* value, size_t valueSize) {
    if (item < 1 || item > kItems) {
        snprintf(label, labelSize, "%s", "");
        snprintf(value, valueSize, "%s", "");
        return;
    }
    const int i = InputOf(item);
    const INPUT_CFG& in = G_inputs[i];
    switch (KindOf(item)) {
    case 0:
        snprintf(label, labelSize, "%d. Input %d Label", item, i + 1);
        snprintf(value, valueSize, "%.*s", static_cast<int>(kLabelChars), in.label);
        break;
    case 1:
        snprintf(label, labelSize, "%d. Input %d Usage", item, i + 1);
        snprintf(value, valueSize, " %s ", kUsageNames[setuppage::PosMod(in.usage, kUsages)]);
        break;
    case 2:
        snprintf(label, labelSize, "%d. Input %d Logic", item, i + 1);
        snprintf(value, valueSize, " %s ", in.logic == 0 ? "Norm Open" : "Norm Closed");
        break;
    case 3: {
        snprintf(label, labelSize, "%d. Input %d Timeout  (mm:ss)", item, i + 1);
        const int32_t t = in.timeout < 0 ? 0 : in.timeout;
        snprintf(value, valueSize, " %d:%02d ", static_cast<int>(t / 60), static_cast<int>(t % 60));
        break;
    }
    default:
        snprintf(label, labelSize, "%d. Input %d Audio OFF/ON/etc", item, i + 1);
        snprintf(value, valueSize, " %s ", kAudioNames[setuppage::PosMod(in.audio, kAudios)]);
        break;
    }
}

void ResetInputsConfigState() { g_inputsPage = INPUTS_PAGE{1, kTop, {}, 0, kItems}; }

void InputsConfigPage() {
    INPUTS_PAGE& p = g_inputsPage;
    const bool labelItem = KindOf(p.item) == 0;
    G_pageId = kPageSetupSelectSave;
    UpdateSoftkeys();
    SetSoftkeyLabel(4, labelItem ? "DELETE" : "");
    SetSoftkeyLabel(5, "SAVE");
    SetSoftkeyLabel(6, "ADJ/NEXT");

    if (p.entered == 0) {
        for (int i = 0; i < kInputCount; ++i) {
            p.labelCursor[i] = 0;
            TidyLabel(G_inputs[i].label);
        }
        p.entered = 1;
    }
    CalPageArea(260.0f, 41.0f);
    CalPageTitle("Configure Inputs");
    DrawInputStates();

    p.itemCount = 0;
    for (int item = 1; item <= kItems; ++item) {
        const int i = InputOf(item);
        INPUT_CFG& in = G_inputs[i];
        in.label[kLabelChars] = '\0';
        const int32_t y = kTop + kRow * (item - 1);
        char label[48];
        char value[40];
        InputsItemTexts(item, label, sizeof label, value, sizeof value);
        ++p.itemCount;
        if (KindOf(item) == 0) {
            CalItem(static_cast<float>(y), label, 640.0f, nullptr, false);
            DrawEditText(14, 14, 16.0f, in.label, kLabelChars, 640, y, setuppage::PosMod(p.labelCursor[i], kLabelChars), p.cursorY);
        } else {
            CalItem(static_cast<float>(y), label, 640.0f, value, y == p.cursorY);
        }
    }
    CalCursor(static_cast<float>(p.cursorY));

    TakeCalInput(Key, Knob);
}
