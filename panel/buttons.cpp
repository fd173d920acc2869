#include "panel/buttons.h"

#include <bit>

#include "core/power_state.h"
#include "core/sdcard.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "records/engine_values.h"
#include "records/map_page_state.h"
#include "panel/iop.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

uint16_t G_buttonMask = 0xFFFF;
BUTTON_DECODER G_buttonDecoder = {};
BUTTON_STATE G_buttonState[12] = {};
int32_t G_alertAckLock = 0;
uint32_t G_alertAckTick = 0;

namespace {

constexpr uint32_t kRepeatTicks = 6554;       // 0.2 s
constexpr uint32_t kShortTicks = 8192;        // 0.25 s
constexpr uint32_t kHoldTicks = 32768;        // 1 s
constexpr uint32_t kPowerOffTicks = 163840;   // 5 s
constexpr uint32_t kStuckTicks = 491520;      // 15 s
constexpr uint32_t kAckLockTicks = 16384;     // 0.5 s
constexpr int32_t kNoLinePower = 1499;        // VOLTS and BACKVOLTS at or below: on battery

constexpr int32_t kArrowRight = 0x100, kArrowLeft = 0x200, kArrowDown = 0x400, kArrowUp = 0x800;

bool IsSingleArrow(int32_t keys) {
    return keys == kArrowRight || keys == kArrowLeft || keys == kArrowDown || keys == kArrowUp;
}

// The event bit of an arrow pattern (single keys and diagonal pairs), 0 for
// any other pattern.
uint32_t ArrowEventBit(int32_t keys) {
    switch (keys) {
    case kArrowRight: return 1u << 8;
    case kArrowLeft: return 1u << 9;
    case kArrowDown: return 1u << 10;
    case kArrowUp: return 1u << 11;
    case kArrowRight | kArrowDown: return 1u << 12;
    case kArrowRight | kArrowUp: return 1u << 13;
    case kArrowLeft | kArrowDown: return 1u << 14;
    case kArrowLeft | kArrowUp: return 1u << 15;
    default: return 0;
    }
}

// Moves the map pan cursor 2 pixels in the arrows' direction, each coordinate
// only while it stays more than 12 pixels inside the map region.
void StepPanCursor(int32_t keys, uint32_t now) {
    if (!G_mapPan.active) return;
    const SCREEN_REGION& r = G_mapRegion;
    const int x = G_mapPan.x, y = G_mapPan.y;
    const bool right = keys & kArrowRight, left = keys & kArrowLeft;
    const bool down = keys & kArrowDown, up = keys & kArrowUp;
    int dx = 0, dy = 0;
    bool ok = true;
    if (right) {
        ok = ok && x + 12 < r.x1;
        dx = 2;
    }
    if (left) {
        ok = ok && x - 12 > r.x0;
        dx = -2;
    }
    if (down) {
        ok = ok && y + 12 < r.y1;
        dy = 2;
    }
    if (up) {
        ok = ok && y - 12 > r.y0;
        dy = -2;
    }
    if (ok) {
        G_mapPan.x = static_cast<int16_t>(x + dx);
        G_mapPan.y = static_cast<int16_t>(y + dy);
    }
    G_mapPan.moveTick = now;
}

}  // namespace

void ResetButtonState() {
    G_keyEvent = 0;
    G_buttonDecoder = {};
    G_buttonMask = 0xFFFF;
    for (BUTTON_STATE& s : G_buttonState) s = {};
    G_alertAckLock = 0;
    G_alertAckTick = 0;
}

int32_t DecodeButtons() {
    BUTTON_DECODER& d = G_buttonDecoder;
    const uint32_t now = GetNowTicks();
    uint32_t code = 0;
    bool powerOff = false;

    // 1. Sample. A new key word is taken once two calls in a row agree, so a
    //    one-packet glitch never reaches the decoder.
    d.samples[d.sampleIndex] = G_buttonMask & G_buttonBits;
    d.sampleIndex ^= 1;
    if (d.samples[0] == d.samples[1]) d.state = d.samples[0];

    // 2. Transitions; 3. held keys.
    if (d.prevState == 0 && d.state != 0) {
        d.pressTick = now;
    } else if (d.prevState != 0 && d.state == 0) {
        d.releaseTick = now;
        if (d.holdSent) {
            d.holdSent = 0;
        } else {
            const uint32_t held = d.releaseTick - d.pressTick;
            if (held > kHoldTicks) {
                code = static_cast<uint32_t>(d.prevState) << 16;
            } else if (held > kShortTicks || !IsSingleArrow(d.prevState)) {
                code = static_cast<uint32_t>(d.prevState);
            }
        }
    } else if (d.prevState != 0 && d.state != 0) {
        const uint32_t h = now - d.pressTick;
        const bool holdDue = h > kHoldTicks && !d.holdSent;
        switch (d.prevState) {
        case 0x02: case 0x04: case 0x08: case 0x10:  // softkeys 1-4: 17-20
        case 0x40: case 0x80:                        // knob pushes: 22, 23
            if (holdDue) {
                d.holdSent = 1;
                code = static_cast<uint32_t>(d.prevState) << 16;
            }
            break;
        case 0x20:  // softkey 5: a screen shot, or 21 while one is pending
            if (holdDue) {
                d.holdSent = 1;
                if (!G_screenshotReq) {
                    G_screenshotReq = 1;
                    G_softkeyRefresh = 1;
                } else {
                    code = 1u << 21;
                }
            }
            break;
        case 0x22: case 0x24: case 0x28: case 0x30:  // softkey 1-4 with 5: 28-31
            if (holdDue) {
                d.holdSent = 1;
                code = 1u << (28 + std::countr_zero(static_cast<uint32_t>(d.prevState & 0x1E)) - 1);
            }
            break;
        default:
            if (uint32_t bit = ArrowEventBit(d.prevState); bit != 0) {
                StepPanCursor(d.prevState, now);
                if (h > kRepeatTicks && now - G_knobRight.lastTurnTick > kHoldTicks &&
                    now - d.repeatTick > kRepeatTicks) {
                    d.repeatTick = now;
                    d.holdSent = 1;
                    code = bit;
                }
            }
            break;
        }
        // Held 5 s without an outside supply: switch the unit off.
        if (h > kPowerOffTicks && G_analogChannels[VOLTS].value <= kNoLinePower &&
            G_analogChannels[BACKVOLTS].value <= kNoLinePower) {
            G_powerState = POWER_SHUTDOWN;
            powerOff = true;
        }
    }

    // 4. On battery waiting for the pilot: the first key only authorises.
    if (!powerOff && G_powerState == POWER_BAT_WAITING && code != 0) {
        G_powerState = POWER_BAT_AUTH;
        code = 0;
    }

    // 5. Which single key is down.
    for (int i = 0; i < 12; ++i) G_buttonState[i].pressed = d.state == (1 << i) ? 1 : 0;

    // 6. Stuck keys: reported at 15 s, disabled the second time.
    if (d.prevState != 0 && now - d.pressTick > kStuckTicks) {
        SysLog("ERROR: Stuck Button 0x%04x\n", static_cast<unsigned>(d.prevState));
        if (d.lastStuck == static_cast<uint16_t>(d.prevState)) {
            SysLog("Disabling Stuck Buttons 0x%04x\n", static_cast<unsigned>(d.prevState));
            G_buttonMask = static_cast<uint16_t>(G_buttonMask & ~d.prevState);
            d.lastStuck = 0;
        } else {
            d.lastStuck = static_cast<uint16_t>(d.prevState);
        }
        d.pressTick = now;
        // Suppresses the pattern's events until it is released; a disabled
        // pattern is never seen again, so nothing is left to suppress and the
        // next press of another key must act.
        d.holdSent = d.lastStuck != 0 ? 1 : 0;
        code = 0;
        d.state = 0;
    }

    // 7.
    d.prevState = d.state;

    // 8. The alert acknowledgement lock lasts 0.5 s.
    if (G_alertAckLock == 1 && now - G_alertAckTick > kAckLockTicks) G_alertAckLock = 0;

    // 9. The lowest set bit is the event.
    if (code == 0 || (code & 1)) return 0;
    return std::countr_zero(code);
}
