// The VP-X page of the CHECK screen (sub-page 24): a 256 x 340 panel at the
// right edge of the CHECK region with every output in use and its status dot,
// the controller's bus status and the details of the selected entry. NEXT and
// PREV step the selection over the outputs in use and the wig-wag, RESET
// clears an output's fault, CHECK goes back to the checklist the engine
// speed selects; the right knob acts on the selection through its VP-X
// function.
#include <cstdint>
#include <cstdio>

#include "engine/engine.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "panel/buttons.h"
#include "records/setup_mode.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "vpx/vpx_link.h"
#include "vpx_pages/vpx_setup_pages.h"
#include "vpx_pages/vpx_status_page.h"

namespace {

constexpr int kBlack = 0, kRed = 2, kGreen = 5, kGrey = 8, kDim = 21, kWhite = 31;
constexpr float kPanelWidth = 256.0f, kPanelHeight = 340.0f;
constexpr float kTitleSize = 14.0f, kListSize = 11.5f, kStatusSize = 13.0f, kDetailSize = 11.5f;
constexpr float kRowStep = 13.0f, kListTop = 132.0f;
constexpr float kStatusRows[3] = {30.0f, 44.0f, 58.0f};
constexpr float kDetailRows[3] = {81.0f, 95.0f, 109.0f};
constexpr int32_t kWigwagEntry = kVpxDevWigwag;
constexpr int32_t kFlapSlot = 0;
constexpr uint8_t kWigwagNone = 255;
constexpr uint32_t kFlagOn = 0x01, kFlagOff = 0x02, kFlagFault = 0x04;
constexpr uint8_t kStatusWigwagFlashing = 0x10, kStatusWigwagSteady = 0x40;

const char* const kStatusTexts[17] = {
    "OK",        "RESERVED",     "RESERVED",    "RESERVED",      "RESERVED",     "RESERVED",
    "OVER_VOLT", "SHORT_CIR",    "OVER_CURR",   "CURR_FAULT",    "FLAP_RUNAWAY", "FLAP_ACTIVE",
    "FLAP_DISABLED", "RESERVED", "TRIM_RUNAWAY", "TRIM_DISABLED", "TRIM_ACTIVE"};
const char* const kErrorTexts[6] = {"NONE", "EEPROM", "SYSTEM CFG", "DEVICE CFG", "FLAP CFG", "TRIM CFG"};

// The panel: the size of the right-top screen rectangle, its right edge on the
// CHECK region's, its top on the region's top.
struct PANEL {
    float left, top, right, bottom, mid;
};
PANEL Panel() {
    const float right = static_cast<float>(G_checkRegion.x1);
    const float top = static_cast<float>(G_checkRegion.y0);
    const float left = right - kPanelWidth;
    return {left, top, right, top + kPanelHeight, left + kPanelWidth / 2.0f};
}

bool Online() { return G_Vpx.status.totalCurrent != 0; }
bool IsOutput(int32_t slot) { return slot >= 0 && slot < kVpxOutputs; }
bool InUse(int32_t slot) { return G_Vpx.dev[slot].enable != 0; }
const char* Name(int32_t slot) { return G_Vpx.dev[slot].name; }  // nameEnd keeps it terminated

const char* StatusText(uint8_t code) { return code < 17 ? kStatusTexts[code] : "UNKNOWN"; }
const char* ErrorText(uint8_t code) { return code < 6 ? kErrorTexts[code] : "UNKNOWN"; }
// The switch input's text (the set-up pages' names) for its number modulo 12,
// the remainder's magnitude taken, so any number names a text.
const char* SwitchText(int32_t id) {
    const int32_t r = id % 12;
    return VPX_SwitchName(r < 0 ? -r : r);
}

// A position instrument in tenths as a percentage: rounded, halves away from
// zero, and held to 0..100.
int32_t PositionPercent(int32_t tenths) {
    const int64_t v = tenths;
    const int64_t rounded = v >= 0 ? (v + 5) / 10 : -((-v + 5) / 10);
    return static_cast<int32_t>(rounded < 0 ? 0 : rounded > 100 ? 100 : rounded);
}

void Line(GRL2_DRAW_LIST* l, float x0, float y0, float x1, float y1) {
    const float p[] = {x0, y0, x1, y1};
    GRL2_AddPoints(l, p, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
}

void Triangle(GRL2_DRAW_LIST* l, float x, float y, const float (&corners)[6]) {
    GRL2_AddPoints(l, corners, 2, 3, x, y, GRL2_MODE_TRIANGLES);
}

// One entry of the list: its dot, its text and, when selected, the white box.
void ListRow(const PANEL& p, float x, float y, int colour, bool selected, const char* fmt, const char* name) {
    GRL2_SetColorIndex(&G_drawList3, colour);
    GRL2_Circle(&G_drawList3, x - 12.0f, y + 6.0f, 4.0f, GRL2_MODE_TRIFAN);
    DrawText(kWhite, kListSize, DT_TEXT_LEFT, x, y, fmt, name);
    if (selected) {
        // Eleven "W" wide and 5 px more, but inside the panel (the right
        // column's box would end just past the screen's edge).
        const float w = GRL2_TextWidth(&G_font, "W", 1, kListSize) * 11.0f + 5.0f;
        const float boxRight = x + w < p.right - 1.0f ? x + w : p.right - 1.0f;
        GRL2_SetColorIndex(&G_drawList3, kWhite);
        GRL2_PenWidth(&G_drawList3, 1.0f);
        GRL2_Rect(&G_drawList3, x - 20.0f, y - 3.0f, boxRight, y + 13.0f, GRL2_MODE_LINE_LOOP);
    }
}

// The outputs in use in slot order, then the wig-wag entry, down the left
// column and on in the right one.
void DrawList(const PANEL& p) {
    float x = p.left + 25.0f, y = p.top + kListTop;
    bool secondColumn = false;
    // The next row's place; false when the panel is full.
    const auto place = [&]() {
        if (y <= p.bottom - kRowStep) return true;
        if (secondColumn) return false;
        secondColumn = true;
        x = p.mid + 25.0f;
        y = p.top + kListTop;
        return true;
    };
    for (int32_t slot = 0; slot < kVpxOutputs; ++slot) {
        if (!InUse(slot)) continue;
        if (!place()) return;
        ListRow(p, x, y, VPX_StatusColor(slot), G_vpxSelDevice == slot, "%s", Name(slot));
        y += kRowStep;
    }
    if (G_Vpx.wigwagCfg.dev1 == kWigwagNone || !place()) return;
    const bool selected = G_vpxSelDevice == kWigwagEntry;
    const char* name = G_Vpx.dev[kVpxDevices - 1].name;
    if (!Online())
        ListRow(p, x, y, kDim, selected, "%s", name);
    else if ((G_Vpx.status.flags & kStatusWigwagSteady) != 0)
        ListRow(p, x, y, kGreen, selected, "%s STEADY", name);
    else
        ListRow(p, x, y, kWhite, selected, "%s AUTO", name);
}

// A label at x and its value right-aligned at valueRight.
void Field(float size, float x, float valueRight, float y, const char* label, const char* value) {
    DrawText(kWhite, size, DT_TEXT_LEFT, x, y, "%s", label);
    DrawText(kWhite, size, DT_TEXT_RIGHT, valueRight, y, "%s", value);
}

void DrawStatus(const PANEL& p) {
    const VPX_STATUS& s = G_Vpx.status;
    const float x = p.left + 5.0f, right = p.right - 5.0f, x2 = p.mid + 13.0f;
    const float y1 = p.top + kStatusRows[0], y2 = p.top + kStatusRows[1], y3 = p.top + kStatusRows[2];
    char value[32];
    if (Online() && s.errorCode != 0) {
        // The red box lies over the per-frame texts; its own go on above it.
        GRL2_SetColorIndex(&G_drawList3, kRed);
        GRL2_Rect(&G_drawList3, p.left + 3.0f, y1, p.mid + 2.0f, y2, GRL2_MODE_TRIFAN);
        GRL2_FONT_LIST* list = G_curFontList;
        GRL2_SetCurFontList(&G_fontList3);
        Field(kStatusSize, x, p.mid, y1, "ERROR: ", ErrorText(s.errorCode));
        GRL2_SetCurFontList(list);
    } else {
        Field(kStatusSize, x, p.mid, y1, "STATUS: ", Online() ? "ONLINE" : "OFFLINE");
    }
    snprintf(value, sizeof value, "%.1fA", s.totalCurrent * 0.1);
    Field(kStatusSize, x2, right, y1, "CURRENT: ", value);
    Field(kStatusSize, x, p.mid, y2, "WIGWAG: ", (s.flags & kStatusWigwagFlashing) != 0 ? "ACTIVE" : "OFFLINE");
    snprintf(value, sizeof value, "%.1fV", s.mainVolts * 0.1);
    Field(kStatusSize, x2, right, y2, "PRI VOLTS: ", value);
    snprintf(value, sizeof value, "%.1fV", s.auxVolts * 0.1);
    Field(kStatusSize, x2, right, y3, "AUX VOLTS: ", value);
}

void DrawOutputDetails(const PANEL& p, int32_t slot) {
    const VPX_DEVICE& d = G_Vpx.dev[slot];
    const float x = p.left + 5.0f, x2 = p.mid + 13.0f;
    const float y1 = p.top + kDetailRows[0], y2 = p.top + kDetailRows[1], y3 = p.top + kDetailRows[2];
    DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x, y1, "NAME: %s", d.name);
    if (slot >= 4 && slot <= 28) DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x2, y1, "LOC: %s", G_vpxSlots[slot].prefix);
    DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x, y2, "CURRENT: %.1f", static_cast<double>(d.current));
    DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x2, y2, "BREAKER: %dA", d.breakerAmps);
    if (slot == kFlapSlot)
        DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x, y3, "POSN: %d%% DWN", PositionPercent(G_instValue[FLAP_ANG].value));
    else if (slot == kVpxRollSlot)
        DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x, y3, "POSN: %d%% RHT", PositionPercent(G_instValue[AIL_TRIM].value));
    else if (slot == kVpxPitchSlot)
        DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x, y3, "POSN: %d%% DWN", PositionPercent(G_instValue[ELEV_TRIM].value));
    else if (d.switchId != 0)
        DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x, y3, "SWITCH: %s ", SwitchText(d.switchId));
    else
        DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x, y3, "SWITCH: --");
    DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x2, y3, "STAT: %s", StatusText(d.statusCode));
}

void DrawWigwagDetails(const PANEL& p) {
    const VPX_WIGWAG_CFG& w = G_Vpx.wigwagCfg;
    const float x = p.left + 5.0f, x2 = p.mid + 13.0f;
    DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x, p.top + kDetailRows[0], "NAME: %s", G_Vpx.dev[kVpxDevices - 1].name);
    const float y2 = p.top + kDetailRows[1], y3 = p.top + kDetailRows[2];
    if (w.dev1 == kWigwagNone)
        DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x, y2, "MODE: OFFLINE");
    else
        DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x, y2, "MODE: %s",
                 (G_Vpx.status.flags & kStatusWigwagSteady) != 0 ? "STEADY" : "AUTO");
    if (w.dev1 < kVpxOutputs) {
        DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x, y3, "DEV1: %s", Name(w.dev1));
        if (w.dev2 < kVpxOutputs) DrawText(kWhite, kDetailSize, DT_TEXT_LEFT, x2, y3, "DEV2: %s", Name(w.dev2));
    }
}

// The next entry from sel by step (+1 NEXT, -1 PREV): the outputs in use and
// the wig-wag entry, which is always taken. Any selection that is neither an
// output nor the wig-wag counts as the wig-wag.
int32_t StepSelection(int32_t sel, int32_t step) {
    int32_t s = IsOutput(sel) ? sel : kWigwagEntry;
    for (int n = 0; n <= kVpxOutputs; ++n) {
        if (s == kWigwagEntry)
            s = step > 0 ? 0 : kVpxOutputs - 1;
        else
            s += step;
        if (!IsOutput(s)) s = kWigwagEntry;
        if (s == kWigwagEntry || InUse(s)) return s;
    }
    return kWigwagEntry;
}

// The checklist chosen by the engine speed: 0 stopped, 2 below this speed, 5 from it.
constexpr int32_t kRpmCruise = 15000;  // 1500.0 RPM in tenths

}  // namespace

int VPX_StatusColor(int32_t slot) {
    if (!Online() || !IsOutput(slot)) return kDim;
    const uint32_t flags = G_Vpx.dev[slot].flags;
    if ((flags & kFlagFault) != 0) return kRed;
    if ((flags & kFlagOff) != 0) return kWhite;
    if ((flags & kFlagOn) != 0) return kGreen;
    return kDim;
}

void VPX_BuildStatusFrame() {
    const PANEL p = Panel();
    GRL2_DRAW_LIST* l = &G_drawList2;
    G_checkHandles[kVpxGroup] = GRL2_Jump(l, 0);
    GRL2_SetColorIndex(l, kBlack);
    GRL2_Rect(l, p.left, p.top, p.right, p.bottom, GRL2_MODE_TRIFAN);
    // The panel's icon: three white triangles around (left + 20, top + 8).
    GRL2_SetColorIndex(l, kWhite);
    static constexpr float kIcon[3][6] = {{-7, 0, -7, -7, 0, -7}, {0, -7, 7, -7, 7, 0}, {-7, 7, 0, 0, 7, 7}};
    for (const auto& t : kIcon) Triangle(l, p.left + 20.0f, p.top + 8.0f, t);
    GRL2_SetColorIndex(l, kGrey);
    GRL2_PenWidth(l, 1.5f);
    Line(l, p.left, p.top + 20.0f, p.right, p.top + 20.0f);
    JumpEnd(l);
}

void VPX_DrawStatusPage() {
    GRL2_FONT_LIST* previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList2);
    const PANEL p = Panel();
    DrawText(kWhite, kTitleSize, DT_TEXT_CENTER, p.mid, p.top, "Vertical Power VP-X");
    DrawList(p);
    DrawStatus(p);
    if (IsOutput(G_vpxSelDevice))
        DrawOutputDetails(p, G_vpxSelDevice);
    else if (G_vpxSelDevice == kWigwagEntry)
        DrawWigwagDetails(p);
    if (!Online()) {
        GRL2_SetColorIndex(&G_drawList3, kRed);
        GRL2_PenWidth(&G_drawList3, 5.0f);
        Line(&G_drawList3, p.left, p.top + 20.0f, p.right, p.bottom);
        Line(&G_drawList3, p.right, p.top + 20.0f, p.left, p.bottom);
        GRL2_PenWidth(&G_drawList3, 1.0f);
    }
    GRL2_SetCurFontList(previous);
}

bool VPX_PageKey(int32_t event) {
    G_keyEvent = 0;
    switch (event) {
    case kKeySoftkey1:
    case kKeySoftkey1Held:
        UpdateKnobMasks();
        GetNextScreen();
        InitScreenConfig();
        break;
    case 2:
    case 2 + kKeyHeld: G_vpxSelDevice = StepSelection(G_vpxSelDevice, 1); break;
    case 3:
    case 3 + kKeyHeld: G_vpxSelDevice = StepSelection(G_vpxSelDevice, -1); break;
    case 4:
    case 4 + kKeyHeld:
        if (IsOutput(G_vpxSelDevice) && G_Vpx.dev[G_vpxSelDevice].statusCode != 0)
            VPX_SendDeviceClear(G_vpxSelDevice);
        break;
    case kKeySoftkey5:
    case kKeySoftkey5Held:
        SetKnobFunction(&G_knobRight, KNOB_DIM);
        SelectChecklistByRpm();
        break;
    // The knob pushes, turns and arrow keys are the knob actions' (knob 0 jogs
    // or switches the selected output); 12 to 16 and the rest do nothing.
    default: return false;
    }
    UpdateSoftkeys();
    G_softkeyRefresh = 1;
    return true;
}

void SelectChecklistByRpm() {
    const int32_t rpm = G_instValue[RPM].value;  // tenths of RPM
    G_checkPage = rpm == 0 ? 0 : rpm < kRpmCruise ? 2 : 5;
}
