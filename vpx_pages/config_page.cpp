// The mechanics shared by the VP-X set-up pages.
#include "vpx_pages/config_page.h"

#include <cstring>

#include "core/tick.h"
#include "grl2/drawtext.h"
#include "panel/buttons.h"
#include "ui/calpage.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "vpx/vpx_link.h"
#include "vpx_pages/vpx_setup_pages.h"

namespace vpxcfg {

namespace {

constexpr uint32_t kResultTicks = 327680;  // 10 s
constexpr uint32_t kOfflineTicks = 163840;  // 5 s
constexpr int32_t kNameSize = static_cast<int32_t>(sizeof G_Vpx.dev[0].name);

int32_t Wrap(int64_t v, int32_t n) {
    const int64_t r = v % n;
    return static_cast<int32_t>(r < 0 ? r + n : r);
}

// Leading white space within the field, trailing within the edited cells.
void TrimName(char* name) {
    TrimLeadingSpace(name, kNameSize);
    TrimTrailingSpace(name, kNameCells);
}

// The cell under the cursor becomes part of the name: every terminator before
// it a blank, so that no hidden bytes show up behind it.
void OpenCellsBefore(char* name, int32_t cur) {
    for (int32_t i = 0; i < cur; ++i)
        if (name[i] == '\0') name[i] = ' ';
}

void DeleteChar(const PageState& p, char* name) {
    const int32_t cur = Wrap(p.cursor, kNameCells);
    for (int32_t i = cur; i < kNameCells; ++i) name[i] = name[i + 1];
    name[kNameCells] = '\0';
    TrimLeadingSpace(name, kNameSize);
}

void MoveCursor(PageState& p, char* name) {
    p.cursor = Wrap(static_cast<int64_t>(p.cursor) + 1, kNameCells);
    if (name[p.cursor] != '\0') return;
    OpenCellsBefore(name, p.cursor);
    name[p.cursor] = ' ';
    for (int32_t i = p.cursor + 1; i < kNameSize; ++i) name[i] = '\0';
}

}  // namespace

int32_t ShortKey(int32_t event) { return event >= 17 && event <= 22 ? event - 16 : event; }

bool Recent(uint32_t tick, uint32_t now) { return tick != 0 && TicksSince(now, tick) < kResultTicks; }

void BeginPage(PageState& p, const PageDef& d) {
    G_vpxEditDevice = d.device;
    if (p.entry == 0) return;
    p.entry = 0;
    p.item = 0;
    p.cursor = 0;
    if (d.name != nullptr) TrimName(d.name);
    if (d.clearFault) VPX_SendDeviceClear(d.device);
    VPX_SendSpecQuery(d.device);
}

void PageSoftkeys(const char* fourth, const char* knob) {
    G_pageId = kPageSetupSelectSave;
    UpdateSoftkeys();
    SetSoftkeyLabel(4, fourth);
    SetSoftkeyLabel(5, "SAVE");
    SetSoftkeyLabel(6, knob);
}

float DrawHeader(float x, float y, const char* title, const char* right, const PageDef& d) {
    DrawText(kGreen, 17.0f, DT_TEXT_LEFT, x, y, "%s", title);
    if (right != nullptr) DrawText(kValueColor, 13.0f, DT_TEXT_RIGHT, kValueX - 4.0f, y + 2.0f, "%s", right);
    const uint32_t now = GetNowTicks();
    if (Recent(d.cfgTick, now) && Recent(d.ackTick, now)) {
        if (d.ackError != 0)
            DrawText(kRed, kTextSize, DT_TEXT_LEFT | DT_BOX, x, y + 19.0f, "SAVE ERROR: %s", VPX_AckErrorText(d.ackError));
        else
            DrawText(kGreen, kTextSize, DT_TEXT_LEFT | DT_BOX, x, y + 19.0f, "SAVE COMPLETE");
    }
    return y + 42.0f;
}

void DrawMark(float x, float y) { DrawText(kValueColor, kTextSize, DT_TEXT_RIGHT, x - 7.0f, y, "*"); }

void DrawItem(float x, float y, const char* label, const char* value, bool selected) {
    DrawText(kLabelColor, kTextSize, DT_TEXT_LEFT, x, y, "%s", label);
    if (value != nullptr && value[0] != '\0')
        DrawText(kValueColor, kTextSize, DT_TEXT_RIGHT | (selected ? DT_BOX : 0u), kValueX - 2.0f, y, "%s", value);
    if (selected) DrawMark(x, y);
}

void DrawNameItem(float x, float y, const char* label, const PageState& p, const char* name) {
    const bool selected = p.item == 0;
    DrawItem(x, y, label, nullptr, selected);
    const int yy = static_cast<int>(y);
    DrawEditText(kLabelColor, kValueColor, kTextSize, name, kNameCells, static_cast<int>(kValueX) - 8, yy,
                 Wrap(p.cursor, kNameCells), selected ? yy : -1);
}

bool CommonKey(PageState& p, const PageDef& d, int32_t event, int32_t* result) {
    const int32_t items = d.items > 0 ? d.items : 1;
    const bool onName = d.name != nullptr && p.item == 0;
    switch (ShortKey(event)) {
    case kCalKeyReturn:
        p.item = 0;
        p.entry = 1;
        *result = -1;
        return true;
    case kCalKeyNext: p.item = Wrap(static_cast<int64_t>(p.item) + 1, items); return true;
    case kCalKeyPrev: p.item = Wrap(static_cast<int64_t>(p.item) - 1, items); return true;
    case kCalKeySave:
        if (G_Vpx.online == 0) {
            ShowOffline();
            return true;
        }
        if (d.trimOnSave && d.name != nullptr) TrimName(d.name);
        VPX_SaveEditedDevice();
        if (d.clearFault) VPX_SendDeviceClear(d.device);
        return true;
    case kCalKeySelect:
        if (!onName) return false;
        DeleteChar(p, d.name);
        return true;
    case kCalKeyPush:
        if (!onName) return false;
        MoveCursor(p, d.name);
        return true;
    default: return false;
    }
}

void NameKnob(const PageState& p, char* name, int32_t count) {
    const int32_t cur = Wrap(p.cursor, kNameCells);
    OpenCellsBefore(name, cur);
    const bool grows = name[cur] == '\0';
    name[cur] = NextEditChar(name[cur], count);
    if (grows)
        for (int32_t i = cur + 1; i < kNameSize; ++i) name[i] = '\0';
}

int32_t OddStep(int32_t count) {
    if (count % 2 == 0) return 0;
    return count > 0 ? 1 : -1;
}

int32_t TakeKey() {
    const int32_t e = G_keyEvent;
    G_keyEvent = 0;
    return e;
}

int32_t TakeKnob() {
    // Far more than a pass can turn; keeps every value + count in range.
    constexpr int32_t kMaxCount = 10000;
    const int32_t n = G_knobRight.detents;
    G_knobRight.detents = 0;
    return n > kMaxCount ? kMaxCount : n < -kMaxCount ? -kMaxCount : n;
}

void ShowOffline() { ShowMessage(kRed, 320, 240, kOfflineTicks, "VP-X OFFLINE, OPERATION NOT PERMITTED"); }

}  // namespace vpxcfg
