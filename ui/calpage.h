// The drawing rules every set-up page follows, and their key events: the page
// paints its area black, draws its title in colour 5 at (260, 25), its items
// as labels in colour 31 from x 260 with the value right-aligned in colour 14
// (boxed on the cursor's row) and the cursor "*" at x 250.
#pragma once
#include <cstdint>

#include "records/keys.h"
#include "ui/knobs.h"

// Key events on the set-up pages; a held key (+16) acts as the short press.
constexpr int32_t kCalKeyReturn = 1, kCalKeyNext = 2, kCalKeyPrev = 3, kCalKeySelect = 4, kCalKeySave = 5,
                  kCalKeyPush = 6, kCalKeyHeld = 16;
constexpr int32_t CalKey(int32_t event) { return event > kCalKeyHeld ? event - kCalKeyHeld : event; }

// Paints (x0, y0)-(640, 459) black in G_drawList.
void CalPageArea(float x0, float y0);
// The title of a page: colour 5, size 17, at (260, y).
void CalPageTitle(const char* title, float y = 25.0f);
// An item row: the label (colour 31, size 16, x 260) and, when value is given,
// the value right-aligned at valueX in colour 14, boxed when boxed.
void CalItem(float y, const char* label, float valueX, const char* value, bool boxed);
// The cursor "*" (colour 14, size 16) at (250, y).
void CalCursor(float y);

// The text-entry alphabet " A..Za..z0..9_-+" stepped by steps places, wrapping
// at both ends; the terminator counts as the place after "+", and a character
// not in the alphabet gives a blank.
char NextEditChar(char c, int32_t steps);

// Hands the pending key event and then the right knob's detents, each only
// when there is one, to the page's handlers, and clears them.
template <typename KeyFn, typename KnobFn>
void TakeCalInput(KeyFn key, KnobFn knob) {
    if (G_keyEvent != 0) {
        key(G_keyEvent);
        G_keyEvent = 0;
    }
    if (G_knobRight.detents != 0) {
        knob(G_knobRight.detents);
        G_knobRight.detents = 0;
    }
}
