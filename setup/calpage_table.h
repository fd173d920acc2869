// The set-up mode's pages, written once: a constant row per page id (G_calPage)
// holds the pane drawn above the page, the call of the page's own function
// with its arguments and the page its RETURN goes back to; a second table
// holds the 36 items of the set-up menu and the page each opens. The set-up
// loop (app/) dispatches through the first, the menu (setup/calmenu.cpp)
// draws and selects through the second, and no other code names a page id
// but by the names of records/setup_mode.h.
#pragma once
#include <cstdint>
#include <span>

#include "records/setup_mode.h"

// What is drawn above a page opened from the files menu or the diagnostics
// menu; only the files menu of pages 36 and 49 takes the keys.
enum class CalPane : uint8_t { None, FilesMenuKeys, FilesMenu, DiagMenu };

struct CAL_PAGE_ROW {
    int32_t page;
    CalPane pane;
    void (*draw)();  // the page's function with its arguments; none for 48
    int32_t parent;  // where its RETURN goes
    const char* name;
};
// The rows in ascending page order.
std::span<const CAL_PAGE_ROW> CalPageRows();
// The row of a page id, nullptr for an id without one (the menu alone).
const CAL_PAGE_ROW* FindCalPage(int32_t page);
// The page that RETURN on a page goes back to (0 for an id without a row).
int32_t CalPageParent(int32_t page);
// Draws the pane and then the page of a row (not the leaving page).
void DrawCalPage(const CAL_PAGE_ROW& row);

// Colour of a menu item, by the modules and the engine type it depends on.
enum class CalItemRule : uint8_t { Normal, Grey, Air, Aoa, Oat, Engine, Egt, Tit };

struct CAL_MENU_ITEM {
    const char* text;
    const char* subaruText;  // item 23 with engine type 7; else none
    CalItemRule rule;
    int32_t page;
};
constexpr int kCalMenuItems = 36;
// Item k (1..36) at index k - 1.
std::span<const CAL_MENU_ITEM> CalMenuItems();
// The palette colour of item k: 31, or 21 when greyed.
int CalMenuItemColour(int item);
// Its text (item 23 depends on the engine type).
const char* CalMenuItemText(int item);
