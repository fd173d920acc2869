// The set-up pages of the fuel computer (its limits, alarm, switch and fuel
// unit) and of percent horsepower (rated power, switch and the table).
#include <cstdint>
#include <cstdio>

#include "engine/calibration.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "engine_pages/setup_page.h"
#include "records/engine_values.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "ui/calpage.h"

namespace {

// ---- fuel computer ----------------------------------------------------------

constexpr int32_t kFuelEditStep = 1;  // edit step of FUEL_COMP's words (whole tenths)
constexpr int32_t kFuelFirstY = 50;
SetupPageCursor g_fuelCursor{1, kFuelFirstY};

// Adds in 64 bits, so that two 32-bit values cannot overflow before EngSat brings the sum back to
// 32 bits.
int32_t SatAdd(int64_t a, int64_t b) { return EngSat(a + b); }

// Applies d detents to the selected item. The limits are stored in internal units, so a turn is
// counted in display tenths and converted before it is added.
void FuelKnob(int32_t item, int32_t d) {
    INST_LIMITS& l = G_instLimits[FUEL_COMP];
    switch (item) {
        case 1:
        case 2: {
            int32_t& w = item == 1 ? l.YELLOW_LOW : l.RED_LOW;
            // The addition is done in double, so a converted step that is not a whole number is
            // not cut off before it is added.
            w = EngSatD(static_cast<double>(w) +
                        FromDisplayUnits(FUEL_FLOW, EngSat(int64_t{d} * kFuelEditStep)));
            break;
        }
        case 3: l.SHIFT_ADJ = SetupPageAddDisplay(FUEL_COMP, l.SHIFT_ADJ, d); break;
        case 4: l.AUDIO = SetupPageAbsMod(int64_t{l.AUDIO} + d, 3); break;
        // The remainder of a negative number is negative in C++, hence the + 2: from 0, one detent
        // back gives -1, then 1. An even number of detents leaves the switch as it was.
        case 5: l.ENABLE = static_cast<int32_t>(((int64_t{l.ENABLE} + d) % 2 + 2) % 2); break;
        case 6:
            // Flips once per call, however many detents came in. FUEL_FLOW holds the unit that the
            // pages and the box read, and FUEL_COMP gets a copy to stay in step. The limits
            // themselves are not changed, only the way they are shown.
            G_instLimits[FUEL_FLOW].UNITS = G_instLimits[FUEL_FLOW].UNITS == 1 ? 0 : 1;
            l.UNITS = G_instLimits[FUEL_FLOW].UNITS;
            break;
        default: break;
    }
}

bool WriteEngineCfg() { return WriteEngineCfgFile(); }

// ---- horsepower -------------------------------------------------------------

constexpr int32_t kHpFirstY = 50;
constexpr int32_t kHpPageRows = 10;  // table rows shown and edited
constexpr int32_t kHpHeadingGap = 26;
SetupPageCursor g_hpCursor{1, kHpFirstY};
bool g_hpTable = false;   // the table items, once shown, stay for the run
int32_t g_hpColumn = 0;   // edited column of a table row

// Limits a stored count for display without changing it: -2 gives 0 and 14 gives 10. Row loops and
// item numbers built on it stay within the ten editable rows.
int32_t Shown(int32_t n) { return n < 0 ? 0 : (n > kHpPageRows ? kHpPageRows : n); }

// The layout of the page this frame: item numbers and row positions.
struct HpLayout {
    // Both are 0 while the table is hidden, which leaves just items 1 and 2. Otherwise the RPM
    // rows start at item 5 and the ALT rows follow directly. With 3 and 2 rows, items 5 to 7 are
    // RPM, 8 and 9 are ALT, and count is 9.
    int32_t nRpm = 0, nAlt = 0;
    int32_t count = 2;
    bool IsRpmRow(int32_t item) const { return item >= 5 && item < 5 + nRpm; }
    bool IsAltRow(int32_t item) const { return item >= 5 + nRpm && item < 5 + nRpm + nAlt; }
    // y of item k: 13 a row, 26 more before each heading row.
    int32_t RowY(int32_t k) const {
        // With 3 RPM rows, item 5 lies at 50 + 52 + 26 = 128 and item 8 at 50 + 91 + 52 = 193.
        int32_t y = kHpFirstY + kSetupPageRow * (k - 1);
        if (k >= 5) y += kHpHeadingGap;
        if (k >= 5 + nRpm) y += kHpHeadingGap;
        return y;
    }
};

// A snapshot of the counts. ConfigHorsepowerPage takes one per frame, so drawing, cursor and knob
// agree on what each item number means.
HpLayout HpPageLayout() {
    HpLayout l;
    if (g_hpTable) {
        l.nRpm = Shown(G_hp.numRpm);
        l.nAlt = Shown(G_hp.numAlt);
        l.count = 4 + l.nRpm + l.nAlt;
    }
    return l;
}

void Separator(float y) {
    GRL2_SetColorIndex(&G_drawList2, 11);
    const float line[4] = {260.0f, y, 590.0f, y};
    GRL2_AddPoints(&G_drawList2, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
}

// A table number: colour 14 boxed when it is the edited one, else 31.
void TableNumber(float x, float y, uint32_t align, bool edited, const char* fmt, double v) {
    // The value comes as a double, so fmt needs a floating-point conversion even for whole keys
    // such as the RPM.
    DrawText(edited ? 14 : 31, 16.0f, align | (edited ? DT_BOX : 0u), x, y, fmt, v);
}

// Draws from the snapshot and changes nothing. Item numbers are rebuilt from the row index in the
// same way as HpKnob takes them apart, so the two must be changed together.
void DrawHpPage(const HpLayout& l) {
    const int32_t item = g_hpCursor.item;
    // Whole horsepower only, the tenths are cut off: 1805 shows as 180.
    SetupPageItemF(static_cast<float>(l.RowY(1)), "1. Rated Horsepower", item == 1, "%d",
                   static_cast<int>(G_hp.ratedTenths / 10));
    SetupPageItem(static_cast<float>(l.RowY(2)), "2. Instrument OFF/ON", SetupPageOnOff(G_hp.enable), item == 2);
    if (!g_hpTable) return;
    SetupPageItemF(static_cast<float>(l.RowY(3)), "3. Num RPM Points", item == 3, "%d", static_cast<int>(l.nRpm));
    SetupPageItemF(static_cast<float>(l.RowY(4)), "4. Num ALT Points", item == 4, "%d", static_cast<int>(l.nAlt));
    // The heading goes into the gap that RowY leaves above item 5: item 4 is at 89, the heading at
    // 115 and the first row at 128.
    float y = static_cast<float>(l.RowY(4) + kHpHeadingGap);
    DrawText(31, 16.0f, DT_TEXT_LEFT, 260.0f, y, "RPM");
    DrawText(31, 16.0f, DT_TEXT_RIGHT, 425.0f, y, "MAP 55%%");
    DrawText(31, 16.0f, DT_TEXT_RIGHT, 590.0f, y, "MAP 75%%");
    for (int32_t r = 0; r < l.nRpm; ++r) {
        const int32_t k = 5 + r;
        const bool on = item == k;
        y = static_cast<float>(l.RowY(k));
        TableNumber(260.0f, y, DT_TEXT_LEFT, on && g_hpColumn == 0, "%.0f", G_hp.rpmRows[r].key);
        TableNumber(425.0f, y, DT_TEXT_RIGHT, on && g_hpColumn == 1, "%1.1f", G_hp.rpmRows[r].value * 0.1);
        TableNumber(590.0f, y, DT_TEXT_RIGHT, on && g_hpColumn == 2, "%1.1f", G_hp.map75Rows[r].value * 0.1);
        Separator(y + kSetupPageRow);
    }
    y = static_cast<float>(l.RowY(4 + l.nRpm) + kHpHeadingGap);
    DrawText(31, 16.0f, DT_TEXT_LEFT, 260.0f, y, "ALT");
    DrawText(31, 16.0f, DT_TEXT_RIGHT, 425.0f, y, "HP DELTA");
    for (int32_t r = 0; r < l.nAlt; ++r) {
        const int32_t k = 5 + l.nRpm + r;
        const bool on = item == k;
        y = static_cast<float>(l.RowY(k));
        TableNumber(260.0f, y, DT_TEXT_LEFT, on && g_hpColumn == 0, "%.0f", G_hp.altRows[r].key);
        TableNumber(425.0f, y, DT_TEXT_RIGHT, on && g_hpColumn == 1, "%1.1f", G_hp.altRows[r].value * 0.1);
        Separator(y + kSetupPageRow);
    }
}

// A count item: the shown count plus the detents, within 0..10. Only a turn
// changes the count, so rows beyond the tenth stay until the installer
// lowers the count.
void StepCount(int32_t& n, int32_t d) {
    // Starts from the shown count, so a stored 14 counts as 10 and one detent down gives 9.
    const int64_t v = int64_t{Shown(n)} + d;
    n = static_cast<int32_t>(v < 0 ? 0 : (v > kHpPageRows ? kHpPageRows : v));
}

// Uses the layout drawn this frame to find the row behind an item. If a turn changes a count, the
// new rows get their items in the next frame.
void HpKnob(const HpLayout& l, int32_t d) {
    const int32_t item = g_hpCursor.item;
    if (item == 1) {
        // The rating is kept in tenths, so a detent is one whole horsepower. Negative results stop
        // at 0.
        const int32_t w = SatAdd(G_hp.ratedTenths, int64_t{d} * 10);
        G_hp.ratedTenths = w < 0 ? 0 : w;
    } else if (item == 2) {
        G_hp.enable = G_hp.enable == 0 ? 1 : 0;
    } else if (item == 3) {
        StepCount(G_hp.numRpm, d);
    } else if (item == 4) {
        StepCount(G_hp.numAlt, d);
    } else if (l.IsRpmRow(item)) {
        const int32_t r = item - 5;
        int32_t& w = g_hpColumn == 0 ? G_hp.rpmRows[r].key
                     : g_hpColumn == 1 ? G_hp.rpmRows[r].value
                                       : G_hp.map75Rows[r].value;
        w = SatAdd(w, d);
        // The 55% and 75% tables each store the RPM key, but the page shows it once. Copying it
        // keeps row r of both tables at the same RPM.
        if (g_hpColumn == 0) G_hp.map75Rows[r].key = w;
    } else if (l.IsAltRow(item)) {
        const int32_t r = item - 5 - l.nRpm;
        int32_t& w = g_hpColumn == 0 ? G_hp.altRows[r].key : G_hp.altRows[r].value;
        w = SatAdd(w, d);
    }
}

}  // namespace

// Draws first and handles input afterwards, so a change shows in the next frame. Event handling
// comes before the knob, so detents go to the item the cursor is on after any move.
void ConfigFuelComputerPage() {
    SetupPageItems items;
    items.count = 6;
    items.firstY = kFuelFirstY;
    SetupPageWrap(g_fuelCursor, items);
    SetupPageBegin();
    SetupPageTitle("Configure Fuel Computer");
    const INST_LIMITS& l = G_instLimits[FUEL_COMP];
    const int32_t units = G_instLimits[FUEL_FLOW].UNITS;
    char text[3][32];
    // The values array below points into these buffers, so they must be filled first and last
    // until the rows are drawn.
    SetupPageQuantityText(FUEL_COMP, l.YELLOW_LOW, units, text[0], sizeof text[0]);
    SetupPageQuantityText(FUEL_COMP, l.RED_LOW, units, text[1], sizeof text[1]);
    SetupPageQuantityText(FUEL_COMP, l.SHIFT_ADJ, units, text[2], sizeof text[2]);
    const char* const labels[6] = {"1. Yellow Low At", "2. Red Low At", "3. Cross Check Error Limit",
                                   "4. Alarm OFF/ON", "5. Instrument OFF/ON", "6. Units"};
    const char* const values[6] = {text[0], text[1], text[2], SetupPageAudio(l.AUDIO), SetupPageOnOff(l.ENABLE),
                                   SetupPageFuelUnits(units)};
    for (int32_t k = 1; k <= 6; ++k)
        SetupPageItem(static_cast<float>(SetupPageRowY(items, k)), labels[k - 1], values[k - 1], g_fuelCursor.item == k);
    SetupPageMark(g_fuelCursor);

    const int32_t key = SetupPageTakeEvent(g_fuelCursor, items);
    if (key == kCalKeySave) {
        static const SetupPageWriter kWriters[] = {{WriteEngineCfg}};
        static void (*const kLoads[])() = {LoadEngineCfgFile};
        SetupPageSave(kWriters, 1, kLoads, 1);
    } else if (key == kSetupPageHeldPush) {
        G_instLimits[FUEL_COMP].YELLOW_LOW = 0;
        G_instLimits[FUEL_COMP].RED_LOW = 0;
        G_instLimits[FUEL_COMP].SHIFT_ADJ = 0;
    }
    const int32_t d = SetupPageTakeDetents();
    if (d != 0) FuelKnob(g_fuelCursor.item, d);
}

void ConfigHorsepowerPage() {
    // Must come before HpPageLayout, so the table items already count in the first frame in which
    // the page is live.
    if (SetupPageLive()) g_hpTable = true;
    HpLayout l = HpPageLayout();
    SetupPageItems items;
    items.count = l.count;
    items.firstY = kHpFirstY;
    // An ALT row has two columns and an RPM row three. Column 2 carried over to an ALT row would
    // box no number while the knob still changed its value, so a moved cursor starts at column 0.
    if (SetupPageWrap(g_hpCursor, items)) g_hpColumn = 0;
    // RowY includes the heading gaps, which are not given in items. The cursor position is
    // therefore set from the layout here, and again after the event.
    g_hpCursor.y = l.RowY(g_hpCursor.item);
    SetupPageBegin();
    DrawHpPage(l);
    SetupPageMark(g_hpCursor);

    const int32_t before = g_hpCursor.item;
    const int32_t key = SetupPageTakeEvent(g_hpCursor, items);
    if (g_hpCursor.item != before) g_hpColumn = 0;
    g_hpCursor.y = l.RowY(g_hpCursor.item);
    if (key == kCalKeySave) {
        static const SetupPageWriter kWriters[] = {{WriteHorsepowerFile}};
        static void (*const kLoads[])() = {LoadHorsepowerFile};
        SetupPageSave(kWriters, 1, kLoads, 1);
    } else if (key == kCalKeyPush || key == kSetupPageHeldPush) {
        if (l.IsRpmRow(g_hpCursor.item)) g_hpColumn = (g_hpColumn + 1) % 3;
        else if (l.IsAltRow(g_hpCursor.item)) g_hpColumn = (g_hpColumn + 1) % 2;
    }
    const int32_t d = SetupPageTakeDetents();
    if (d != 0) HpKnob(l, d);
}

// Hides the horsepower table again until the page next runs live. It touches just the page state,
// not the limits or the table data.
void ResetFuelPagesState() {
    g_fuelCursor = SetupPageCursor{1, kFuelFirstY};
    g_hpCursor = SetupPageCursor{1, kHpFirstY};
    g_hpTable = false;
    g_hpColumn = 0;
}
