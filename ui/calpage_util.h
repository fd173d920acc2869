// Small helpers shared by the set-up pages: the admin, sensor and file pages,
// the ARINC upgrade page, the VP-X menu.
#pragma once
#include <cstdint>

#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "ui/calpage.h"

namespace setuppage {

// Key events of the set-up pages (ui/calpage.h); a key held longer
// than 1 s arrives as the same number plus 16.
constexpr int32_t kKeyReturn = kCalKeyReturn, kKeyNext = kCalKeyNext, kKeyPrev = kCalKeyPrev,
                  kKeyFourth = kCalKeySelect, kKeySave = kCalKeySave, kKeyKnobPush = kCalKeyPush;
constexpr int32_t kKeyHeld = kCalKeyHeld;
constexpr int32_t kKeyKnobPushHeld = kKeyKnobPush + kKeyHeld;
// A held softkey (17..21) counts as its short press; the knob push keeps its
// own held number.
inline int32_t ShortKey(int32_t event) { return event >= 17 && event <= 21 ? event - kKeyHeld : event; }

// Palette indexes used by the pages.
constexpr int kBlack = 0, kRed = 2, kGreen = 5, kMessage = 6, kGrey8 = 8, kRowLine = 10, kYellow = 14,
              kGrey = 21, kWhite = 31;
constexpr float kTitleSize = 17.0f, kItemSize = 16.0f, kSmallSize = 13.0f;

// v modulo n, never negative (n > 0).
inline int32_t PosMod(int64_t v, int32_t n) {
    const int64_t r = v % n;
    return static_cast<int32_t>(r < 0 ? r + n : r);
}
// v modulo n "without sign": the magnitude of the remainder, so that one step
// down from 0 gives 1.
inline int32_t AbsMod(int64_t v, int32_t n) {
    const int64_t r = v % n;
    return static_cast<int32_t>(r < 0 ? -r : r);
}
// A 64-bit result held to the int32 range.
inline int32_t Sat32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Steps a choice of 0..n-1 by steps (non-negative modulo) and then on by one
// in the turn's direction while the choice cannot be taken, at most once round.
// A net step of 0 leaves the value as it is.
template <typename Allowed>
int32_t StepChoice(int32_t value, int32_t n, int64_t steps, Allowed allowed) {
    if (steps == 0) return value;
    int32_t v = PosMod(static_cast<int64_t>(value) + steps % n, n);
    const int32_t dir = steps > 0 ? 1 : -1;
    for (int32_t i = 0; i < n && !allowed(v); ++i) v = PosMod(static_cast<int64_t>(v) + dir, n);
    return allowed(v) ? v : value;
}

// Paints a page's area black in G_drawList.
inline void PaintArea(float x0, float y0, float x1, float y1) {
    GRL2_SetColorIndex(&G_drawList, kBlack);
    GRL2_Rect(&G_drawList, x0, y0, x1, y1, GRL2_MODE_TRIFAN);
}

}  // namespace setuppage
