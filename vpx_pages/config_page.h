// What the VP-X set-up pages share: the per-page state, the entry, the
// softkeys, the drawing of titles, items and the save result, the keys every
// page takes (RETURN, NEXT, PREV, SAVE and the name editing) and the knob
// steps. Only the files of the VP-X set-up pages include it.
#pragma once
#include <cstdint>

namespace vpxcfg {

constexpr float kRow = 16.0f;       // item rows
constexpr float kTextSize = 16.0f;
constexpr float kValueX = 640.0f;   // right edge of the values
constexpr int32_t kNameCells = 11;  // a name edits at most 11 characters
constexpr int kGreen = 5, kRed = 2, kValueColor = 14, kLabelColor = 31;

struct PageState {
    int32_t item;    // selected item, 0-based
    int32_t cursor;  // cell of the name under edit, 0..10
    int32_t entry;   // 1: the next pass enters the page
};
constexpr PageState kPageStart = {0, 0, 1};

// One pass of a device page: what it edits and what shows its save result.
struct PageDef {
    int32_t self;      // the page's id, returned to stay
    int32_t device;    // G_vpxEditDevice while shown
    bool clearFault;   // clear the device's fault on entry and after a save
    bool trimOnSave;   // trim the name before a save (pin pages)
    char* name;        // the name of item 0; null: no name item
    int32_t items;     // item count (at least 1)
    uint32_t cfgTick;  // the configuration's time and its acknowledgement's
    uint32_t ackTick;
    int32_t ackError;
};

// Key events as the pages take them: a held softkey or knob push counts as
// the short press.
int32_t ShortKey(int32_t event);
// Sets G_vpxEditDevice and, on entry, clears the item and the cursor, trims
// the name and asks the controller for the device (after clearing its fault).
void BeginPage(PageState& p, const PageDef& d);
// RETURN NEXT PREV <fourth> SAVE and the knob label.
void PageSoftkeys(const char* fourth, const char* knob);
// The title line (with a right-aligned text when right is given) and the save
// result below it; returns the y of the first item.
float DrawHeader(float x, float y, const char* title, const char* right, const PageDef& d);
// The "*" that marks the selected item, ending 7 px left of it.
void DrawMark(float x, float y);
// An item: its label at x, its value right-aligned at the value column, boxed
// when selected, and the "*" 7 px left of the label when selected.
void DrawItem(float x, float y, const char* label, const char* value, bool selected);
// The name item as 11 cells with the cursor cell boxed while selected.
void DrawNameItem(float x, float y, const char* label, const PageState& p, const char* name);
// RETURN, NEXT, PREV, SAVE, and on the name item DELETE and the knob push;
// false for any other event. RETURN writes -1 into result.
bool CommonKey(PageState& p, const PageDef& d, int32_t event, int32_t* result);
// The knob on the name item: the character under the cursor steps.
void NameKnob(const PageState& p, char* name, int32_t count);
// The step of a ±1 item: the turn's direction for an odd count, else 0.
int32_t OddStep(int32_t count);
// The pending key event and knob count (held to +-10000), each taken
// (cleared) by the page.
int32_t TakeKey();
int32_t TakeKnob();
// "VP-X OFFLINE, OPERATION NOT PERMITTED" for 5 s.
void ShowOffline();
// 1 when the ticks are less than 10 s old.
bool Recent(uint32_t tick, uint32_t now);
// Every page of a file at its entry (tests).
void ResetDevicePages();
void ResetMotorPages();

}  // namespace vpxcfg
