// The button decoder: the key bits of the I/O processor link become one key
// event at a time (G_keyEvent, records/keys.h) for the screen-event router.
#pragma once
#include <cstdint>

#include "records/keys.h"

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
