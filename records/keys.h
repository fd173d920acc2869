// The pending key event G_keyEvent: the button decoder (panel/buttons.cpp)
// sets it, the screen-event router and the pages that take keys read it.
//
// Events: 1-5 softkeys released within 1 s, 6/7 knob pushes, 8-11 arrow keys
// right, left, down, up (repeating every 0.2 s while held), 12-15 diagonal
// pairs, key + 16 for a key held past 1 s, 21 softkey 5 held while a screen
// shot is pending, 24-27 late arrow releases, 28-31 softkeys 1-4 held together
// with softkey 5.
#pragma once
#include <cstdint>

// Key events. Softkey k (1..5) is kKeySoftkey1 + k - 1, and kKeyHeld more when
// held past 1 s; so are the knob pushes.
constexpr int32_t kKeySoftkey1 = 1;
constexpr int32_t kKeySoftkey3 = 3;
constexpr int32_t kKeySoftkey5 = 5;
constexpr int32_t kKeyKnob0Push = 6;
constexpr int32_t kKeyKnob1Push = 7;
constexpr int32_t kKeyArrowFirst = 8;  // right, left, down, up
constexpr int32_t kKeyArrowLast = 11;
constexpr int32_t kKeyDiagonalLast = 15;  // 12-15 the diagonal pairs
constexpr int32_t kKeyHeld = 16;
constexpr int32_t kKeySoftkey1Held = kKeySoftkey1 + kKeyHeld;
constexpr int32_t kKeySoftkey5Held = kKeySoftkey5 + kKeyHeld;
constexpr int32_t kKeyKnob0Held = 22;
constexpr int32_t kKeyKnob1Held = 23;
constexpr int32_t kKeySoftkeys3And5 = 30;  // softkeys 3 and 5 held together
constexpr int32_t kKeySoftkeys4And5 = 31;  // softkeys 4 and 5 held together
// What the key handlers of the pages that take the knobs (the CHECK screens)
// receive for a batch of knob 0 or knob 1 detents: + clockwise, - the other way.
constexpr int32_t kKeyKnob0Turn = 100, kKeyKnob1Turn = 200;

// The pending input event; set only while it is 0, cleared by the router.
extern int32_t G_keyEvent;
