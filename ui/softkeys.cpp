// The softkey labels: the label cells, the fixed labels of the start-up screen
// and the set-up mode; the pages of the menu tree and the CHECK screens have
// theirs set by the menus (G_uiHooks.menuLabels).
#include "ui/softkeys.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "records/ahrs.h"
#include "records/airdata.h"
#include "records/engine_values.h"
#include "records/nav.h"
#include "records/setup_mode.h"
#include "ui/toolkit_hooks.h"
#include "ui/screen.h"
#include "records/vpx_mirror.h"

char G_softkeyLabels[kSoftkeyLabels][kSoftkeyLabelLen];
int32_t G_softkeyRefresh = 0;
const GRL2_RECT G_softkeyBarRect = {0, 460, 641, 481};

const char* const G_knobFuncNames[32] = {
    nullptr,      " DIM ",     " BARO ",   " CRS ",    " HDG ",    " ALT ",     " MINS ",     " SPD ",
    " VSPD ",     " ZOOM ",    " FASTF ",  " FUEL ",   " TIMER ",  " CLOCK ",   " WINDS ",    " PADJ ",
    " HADJ ",     " RADJ ",    " NRST ",   " DIRECT ", " INFO ",   " MIN ",     " MAX ",      " ROLL/ALT ",
    " LOC/GS ",   nullptr,     " FDGAIN ", " PAN VER ", " PAN LAT ", " PAGELST ", " KNOBLST ", " VP-X ",
};

void SetSoftkeyLabel(int n, const char* text) {
    if (n < 1 || n >= kSoftkeyLabels) return;
    char* cell = G_softkeyLabels[n];
    int i = 0;
    if (text != nullptr)
        for (; i < kSoftkeyLabelLen && text[i] != '\0'; ++i) cell[i] = text[i];
    for (; i < kSoftkeyLabelLen; ++i) cell[i] = '\0';
}

void FormatSoftkeyLabel(int n, const char* fmt, ...) {
    if (n < 1 || n >= kSoftkeyLabels) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(G_softkeyLabels[n], kSoftkeyLabelLen, fmt, ap);
    va_end(ap);
}

namespace {

// The fixed labels of the start-up screen and of the set-up mode's pages.
void SetupLabels(int32_t page) {
    struct SetupSet {
        int32_t page;
        const char* labels[7];
    };
    static constexpr SetupSet kSets[] = {
        {kPageSetupSelect, {"RETURN", "NEXT", "PREV", "SELECT", "", "<-ADJ->", " "}},
        {kPageSetupCopySave, {"RETURN", "NEXT", "PREV", "COPY", "SAVE", "<-(COL)->", " "}},
        {kPageSetupSelectSave, {"RETURN", "NEXT", "PREV", "SELECT", "SAVE", "<-ADJ->", " "}},
        {kPageSetupZeroSave, {"RETURN", "NEXT", "PREV", "ZERO", "SAVE", "<-ADJ->", " "}},
        {kPageSetupSave, {"RETURN", " ", " ", " ", "SAVE", "<-ADJ->", " "}},
        {kPageSetupReturn, {"RETURN", " ", " ", " ", " ", " ", " "}},
        {kPageStartup, {" ", " ", "I AGREE", " ", " ", " ", " "}},
    };
    for (const SetupSet& s : kSets) {
        if (s.page != page) continue;
        for (int n = 0; n < 7; ++n) SetSoftkeyLabel(n + 1, s.labels[n]);
    }
}

}  // namespace

void UpdateSoftkeys() {
    G_softkeyRefresh = 1;
    const int32_t page = G_pageId;
    if (MenuTreePage(page) || CheckScreenPage(page)) {
        if (G_uiHooks.menuLabels) G_uiHooks.menuLabels(page);
    } else
        SetupLabels(page);
}
