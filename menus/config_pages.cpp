// The PAGE CONFIG (pages 30-33) and KNOB CONFIG (34-37) overlays: the bottom
// strip lists the flight pages of the PAGE rotation, or the first nine
// functions of a knob, each ENABLED or DISABLED; softkeys step and save, knob 0
// switches the selected row (menus/knob_actions.cpp).
#include "menus/config_overlays.h"

#include <cstdint>

#include "core/nvram.h"
#include "core/syslog.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "menus/menu_table.h"
#include "menus/router.h"
#include "menus/router_internal.h"
#include "ui/screen.h"

int32_t G_configCursor = 0;
int32_t G_knobConfigSel = 0;
int32_t G_configLogOnce[2] = {1, 1};

void ResetConfigPageState() {
    G_configCursor = 0;
    G_knobConfigSel = 0;
    G_configLogOnce[0] = G_configLogOnce[1] = 1;
}

namespace {

constexpr int32_t kStripX0 = 0, kStripY0 = 340, kStripX1 = 640, kStripY1 = 460;
constexpr int32_t kColName = 100, kColState = 250, kColHelp = 400;
constexpr float kTitleSize = 13.0f, kStateSize = 13.0f, kNameSize = 14.0f, kHelpSize = 13.0f;
constexpr uint32_t kTitleFlags = DT_TALL | DT_TEXT_CENTER, kTextFlags = DT_TALL | DT_TEXT_LEFT;
constexpr int kGreen = 5, kWhite = 31, kGrey = 21, kYellow = 14;
constexpr int32_t kPageRows = 7, kKnobRows = 9;

constexpr const char* kPageNames[8] = {"None", "EMS", "EFIS", "EFIS and EMS", "SIX PACK", "EFIS and MAP",
                                       "EFIS, MAP, and EMS", "MAP"};
constexpr const char* kFunctionNames[10] = {"None",    "DIM",        "BARO SET", "CRS ADJ",  "HDG BUG",
                                            "ALT BUG", "MINALT BUG", "SPD BUG",  "VSPD LIM", "ZOOM"};

bool Bit(uint32_t mask, int32_t n) { return ((mask >> n) & 1u) != 0; }

// One row: its name, and its state (the selected row marked with "*").
void DrawRow(int32_t i, int32_t y, const char* name, bool usable, bool enabled) {
    DrawText(usable ? kWhite : kGrey, kNameSize, kTextFlags, static_cast<float>(kStripX0 + kColName),
             static_cast<float>(y), "%d:  %s  ", static_cast<int>(i), name);
    const char* state = enabled ? " ENABLED " : " DISABLED ";
    const float x = static_cast<float>(kStripX0 + kColState);
    if (G_configCursor == i - 1)
        DrawText(usable ? kYellow : kGrey, kStateSize, kTextFlags, x, static_cast<float>(y), "* %s ", state);
    else
        DrawText(usable ? kWhite : kGrey, kStateSize, kTextFlags, x, static_cast<float>(y), " %s ", state);
}

void DrawHelp(const char* const* lines, int count) {
    for (int n = 0; n < count; ++n)
        DrawText(kWhite, kHelpSize, kTextFlags, static_cast<float>(kStripX0 + kColHelp),
                 static_cast<float>(kStripY0 + 10 + 16 * n), "%s", lines[n]);
}

void SaveMessage() { ShowMessage(6, 320, 240, 32768, "Saving Configuration"); }

// The saved page at path 0; the edited masks are saved as they are.
void LeaveOverlay() {
    WriteNVRam(1);
    router::BackToSavedPage();
}

}  // namespace

namespace router {

void PageConfigKey(int32_t key) {
    switch (key) {
    case 1: LeaveOverlay(); break;
    case 2: G_configCursor = (G_configCursor + 1) % kPageRows; break;
    case 4: {
        G_menuPath = kMenuKnobConfig;
        UpdateKnobMasks();
        router::Knob0(KNOB_KNOBLST);
        G_knobConfigSel = 0;
        const int32_t page = G_pageId;
        if (page >= kPagePageConfigFirst && page <= kPagePageConfigLast) {
            G_pageId = page + (kPageKnobConfigFirst - kPagePageConfigFirst);
        } else {
            G_menuPath = kMenuPageConfig;
            router::Knob0(KNOB_PAGELST);
            G_pageId = kPagePageConfigEfis;
        }
        G_configCursor = 0;
        break;
    }
    case 5: {
        const uint32_t mask = G_NVRam.screenEnable & G_availScreens;
        G_NVRam.screenEnable = mask;
        // A zero mask is stored; the next PAGE press repairs it.
        if (mask == SCFG_NO_SCREEN) SysLog("PAGE: G_NVRam.SysNV.screenEnable == SCFG_NO_SCREEN\n");
        SysLog("PAGE: Saving screenEnable:0x%03X\n", static_cast<unsigned>(mask));
        WriteNVRam(1);
        InitScreenConfig();
        SaveMessage();
        break;
    }
    default: break;
    }
}

void KnobConfigKey(int32_t key) {
    switch (key) {
    case 1: LeaveOverlay(); break;
    case 2: G_configCursor = (G_configCursor + 1) % kKnobRows; break;
    case 3:
        G_knobSelectMode = 1 - G_knobSelectMode;
        G_NVRam.mapOpts = static_cast<uint8_t>((G_NVRam.mapOpts & ~0x08) | (G_knobSelectMode ? 0x08 : 0));
        WriteNVRam(1);
        break;
    case 4:
        if (G_knobConfigSel == 0 && G_knobLeft.present) {
            G_knobConfigSel = 1;
        } else {
            G_menuPath = kMenuPageConfig;
            UpdateKnobMasks();
            router::Knob0(KNOB_PAGELST);
            const int32_t page = G_pageId;
            G_pageId = page >= kPageKnobConfigFirst && page <= kPageKnobConfigLast
                           ? page - (kPageKnobConfigFirst - kPagePageConfigFirst)
                           : kPagePageConfigEfis;
        }
        G_configCursor = 0;
        break;
    case 5:
        // Functions 10 and above are always offered; bits 0-9 hold the choice.
        G_NVRam.knobFuncMask[0] = G_NVRam.knobFuncMask[0] | 0xFFFFFC00u;
        G_NVRam.knobFuncMask[1] = G_NVRam.knobFuncMask[1] | 0xFFFFFC00u;
        WriteNVRam(1);
        InitScreenConfig();
        SaveMessage();
        break;
    default: break;
    }
}

void OpenPageConfig() {
    const int32_t page = G_pageId;
    G_menuPath = kMenuPageConfig;
    Knob0(KNOB_PAGELST);
    G_savedPageId = page;
    G_pageId = page == kPageEms                             ? kPagePageConfigEms
               : page == kPageSixPack                       ? kPagePageConfigSixPack
               : (page == kPageMapEngine || page == kPageMap) ? kPagePageConfigMap
                                                            : kPagePageConfigEfis;
    G_configCursor = 0;
    InitScreenConfig();
}

}  // namespace router

void DrawPageConfigPage() {
    GRL2_FONT_LIST* previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList2);
    G_configLogOnce[1] = 0;
    DrawText(kGreen, kTitleSize, kTitleFlags, static_cast<float>(kStripX0 + 50), static_cast<float>(kStripY0 + 5),
             "PAGE CONFIG");
    const uint32_t enabled = G_NVRam.screenEnable;
    for (int32_t i = 1; i <= kPageRows; ++i) {
        const bool available = Bit(G_availScreens, i);
        DrawRow(i, kStripY0 - 11 + 16 * i, kPageNames[i], available, available && Bit(enabled, i));
    }
    static constexpr const char* kHelp[5] = {"To add a screen to the", "PAGE button rotation,",
                                             "set the screen to ENABLED.", "Grey selections are not",
                                             "available in the current setup."};
    DrawHelp(kHelp, 5);
    GRL2_SetCurFontList(previous);
}

void DrawKnobConfigPage() {
    GRL2_FONT_LIST* previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList2);
    const int32_t sel = G_knobConfigSel == 1 ? 1 : 0;
    const KNOB& knob = sel == 1 ? G_knobLeft : G_knobRight;
    if (G_configLogOnce[0]) {
        SysLog("KnobList tmpRect{%d,%d,%d,%d}, col123{%d,%d,%d}\n", kStripX0, kStripY0, kStripX1, kStripY1,
               kStripX0 + kColName, kStripX0 + kColState, kStripX0 + kColHelp);
        G_configLogOnce[0] = 0;
    }
    const float tx = static_cast<float>(kStripX0 + 50);
    if (G_NVRam.systemType > 1) {
        DrawText(kGreen, kTitleSize, kTitleFlags, tx, static_cast<float>(kStripY0 + 5), "%s KNOB",
                 sel == 1 ? "LEFT" : "RIGHT");
        DrawText(kGreen, kTitleSize, kTitleFlags, tx, static_cast<float>(kStripY0 + 21), "CONFIG");
    } else {
        DrawText(kGreen, kTitleSize, kTitleFlags, tx, static_cast<float>(kStripY0 + 5), "KNOB CONFIG");
    }
    const uint32_t chosen = G_NVRam.knobFuncMask[sel];
    for (int32_t i = 1; i <= kKnobRows; ++i)
        DrawRow(i, kStripY0 + 5 + 13 * (i - 1), kFunctionNames[i], Bit(knob.allowedMask, i), Bit(chosen, i));
    static constexpr const char* kHelp[3] = {"To add a knob function to the", "knob press rotation,",
                                             "set the function to ENABLED."};
    DrawHelp(kHelp, 3);
    GRL2_SetCurFontList(previous);
}
