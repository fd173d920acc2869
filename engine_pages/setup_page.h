// The common mechanics of the engine monitor's set-up pages: the page layout
// and softkeys, the title, item and cursor drawing, the RETURN / NEXT / PREV
// handling of the cursor, SAVE through the page's writers and loaders, and
// the knob detents. A page keeps one SetupPageCursor between frames and per
// frame: SetupPageBegin, draws its items, then SetupPageTakeEvent and
// SetupPageTakeDetents for what is left to it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "engine_pages/cal_live_value.h"
#include "ui/calpage.h"  // the key numbers kCalKey*

constexpr int32_t kSetupPageFirstY = 55, kSetupPageRow = 13;

// The edit step of an instrument's value in its stored unit, by instrument
// number: 10 for values kept in tenths, 1 otherwise, 0 for the times and the
// instruments no page edits.
extern const int32_t G_instEditStep[INST_COUNT];
constexpr float kSetupPageLabelX = 260.0f, kSetupPageValueX = 590.0f, kSetupPageCursorX = 250.0f;

// The selected item (1 = first) and the y of its row.
struct SetupPageCursor {
    int32_t item = 1;
    int32_t y = kSetupPageFirstY;
};

// The items a page shows this frame. A page with a table after its heading
// rows gives gapAfter (the item after which the gap lies) and gap (the extra
// pixels NEXT and PREV skip between that item and the next); 0 for none.
struct SetupPageItems {
    int32_t count = 0;
    int32_t firstY = kSetupPageFirstY;
    int32_t gapAfter = 0;
    int32_t gap = 0;
};

// Step 1: page layout 52 ("RETURN", "NEXT", "PREV", "SELECT", "SAVE", knob
// label) and the softkeys refreshed.
void SetupPageBegin();
// Paints (260, 41)-(590, 459) black in G_drawList.
void SetupPageClear();
// Step 2: the title at (260, 25), colour 5, size 17.
void SetupPageTitle(const char* title);
// An item: the label at x 260 (colour 31, size 16) and, when value is not
// null, the value right-aligned at x 590 in colour 14, framed when selected.
void SetupPageItem(float y, const char* label, const char* value, bool selected);
// The same with a printf-formatted value.
void SetupPageItemF(float y, const char* label, bool selected, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// The cursor mark "*" at (250, cursor y), colour 14, size 16.
void SetupPageMark(const SetupPageCursor& c);
// The y of item k (1 = first) without gap.
inline float SetupPageRowY(const SetupPageItems& items, int32_t k) {
    return static_cast<float>(items.firstY + kSetupPageRow * (k - 1) + (items.gapAfter > 0 && k > items.gapAfter ? items.gap : 0));
}

// The grey (10) lines of a calibration table, pen width 1.5, from x 260 to
// 590: lines lines 13 pixels apart from y firstY (at most 24).
void SetupPageRowLines(float firstY, int32_t lines);

// Step 3: takes the pending key event. RETURN leaves the page (G_calPage 0)
// with the cursor back on item 1; NEXT and PREV move the cursor within
// 1..count. Returns what is left to the page: kCalKeySelect (4), kCalKeySave
// (5), kCalKeyPush (6) or the held knob push (22), a held softkey read as its
// short press; 0 for nothing. G_keyEvent is cleared.
int32_t SetupPageTakeEvent(SetupPageCursor& c, const SetupPageItems& items);
constexpr int32_t kSetupPageHeldPush = 22;

// Step 4: the main knob's pending detents, cleared.
int32_t SetupPageTakeDetents();

// A cursor beyond the last item goes back to item 1; true when it moved.
bool SetupPageWrap(SetupPageCursor& c, const SetupPageItems& items);

// SAVE: runs every writer (each shows its own DONE or ERROR), and only when
// all succeeded the loaders, so that the repairs and derived words of the
// loaders apply; a failed write leaves the edits in memory.
struct SetupPageWriter {
    bool (*write)();
};
void SetupPageSave(const SetupPageWriter* writers, size_t nWriters, void (*const* loads)(), size_t nLoads);

// This display measures the engine (the engine module is not offline and
// does not receive its values over the network).
bool SetupPageLive();

// Nearest integer, halves away from zero, held to the int32 range.
int32_t SetupPageRound(double v);
// word + FromDisplayUnits(inst, displaySteps) rounded halves away from zero,
// held to the int32 range.
int32_t SetupPageAddDisplay(int32_t inst, int32_t word, int64_t displaySteps);
// "%1.1f" (gallons) or "%1.0f" (litres, unitsWord 1) of ToDisplayUnits(inst,
// word) x 0.1.
void SetupPageQuantityText(int32_t inst, int32_t word, int32_t unitsWord, char* out, size_t size);
// The common on/off and audio texts.
const char* SetupPageOnOff(int32_t word);                // " OFF" for 0, else " ON"
const char* SetupPageAudio(int32_t word);                // " OFF", " ON", " ABOVE 1500 RPM" (others " OFF")
const char* SetupPageFuelUnits(int32_t word);            // " GALLONS" (0) / " LITERS" (1)
// |(word + detents) mod n|, as the count and audio items step.
int32_t SetupPageAbsMod(int64_t v, int32_t n);
// A knob sum held to the int32 range.
int32_t SetupPageSat(int64_t v);
// Items 1 to 6 of a limits page: MAX, RED_HIGH, YELLOW_HIGH, YELLOW_LOW, RED_LOW, MIN;
// nullptr for any other item.
int32_t* SetupPageLimitWord(INST_LIMITS& l, int32_t item);

// The set-up pages' channel refresh: in Analog Read Mode the channel's value
// (with the reference corrections of channels 1 and 44), else one sampling step
// of the supply voltages and the air data and the instruments' update,
// returning 1.
int32_t RefreshAnalogInput(int32_t channel);
