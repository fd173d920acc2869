// The button decoder: the key bits of the I/O processor link become one key
// event at a time for the screen-event router.
//
// Events (G_keyEvent): 1-5 softkeys released within 1 s, 6/7 knob pushes,
// 8-11 arrow keys right, left, down, up (repeating every 0.2 s while held),
// 12-15 diagonal pairs, key + 16 for a key held past 1 s, 21 softkey 5 held
// while a screen shot is pending, 24-27 late arrow releases, 28-31 softkeys 1-4
// held together with softkey 5.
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

// The pending input event; set only while it is 0, cleared by the router.
extern int32_t G_keyEvent;
// Keys still accepted; a key found stuck twice is removed for the run.
extern uint16_t G_buttonMask;

struct BUTTON_DECODER {
    int32_t sampleIndex;    // slot the next masked key word goes to
    int32_t samples[2];     // the masked key words of the last two calls
    int32_t state;          // the key word the decoder works on
    int32_t prevState;      // state of the previous call
    uint32_t pressTick;     // when the current pattern was first seen
    uint32_t releaseTick;   // when the keys were released
    int32_t holdSent;       // a hold, repeat or stuck action was taken for this press
    uint32_t repeatTick;    // last arrow-key repeat
    uint16_t lastStuck;     // pattern found stuck once, not yet disabled
};
extern BUTTON_DECODER G_buttonDecoder;

// pressed = 1 while exactly that key alone is down (keys 0..11).
struct BUTTON_STATE {
    int16_t pressed;
};
extern BUTTON_STATE G_buttonState[12];

// Set by the router when softkey 1 acknowledges an alert; cleared by the
// decoder 0.5 s after G_alertAckTick.
extern int32_t G_alertAckLock;
extern uint32_t G_alertAckTick;

// One decoder step on G_buttonBits; returns the key event (0 none).
int32_t DecodeButtons();
// Back to the start state: all keys up, mask full, no key event, no
// acknowledgement lock.
void ResetButtonState();
