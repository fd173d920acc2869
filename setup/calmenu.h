// The set-up menu on the left of the screen and the page dispatch of one
// set-up pass (the loop itself is the program's: app/mainloop.h).
#pragma once
#include <cstdint>

// The menu's state, kept for the whole run.
struct CAL_MENU {
    int32_t listShown;  // 1 items 1 to 25, 0 items 26 to 36
    int32_t cursorY;    // screen pixels
    int32_t item;       // 1 to 36
};
extern CAL_MENU G_calMenu;
// The first list, cursor on item 1 (tests).
void ResetCalMenuState();

// Draws the menu; with keysEnabled it also handles the pending key event.
void CalibrationMenuPage(int32_t keysEnabled);
// "Instrument Calibration" and "Config:".
void DrawCalTitle();
// Clear the screen black and draw items 1 to 25 (or 26 to 36); each returns
// the cursor y below its last item.
int32_t DrawCalMenuList1();
int32_t DrawCalMenuList2();

// Passes of "Please Wait..." before the set-up mode ends.
constexpr int32_t kCalLeavingPasses = 10;
// The leaving page: the whole screen black, "Please Wait...", one pass less.
void DrawLeavingPage(int32_t* passesLeft);
// Step 5 of a pass: the page of G_calPage (the leaving page counts passesLeft
// down); an id without a row shows the menu alone.
void DispatchCalPage(int32_t* passesLeft);
