// On-screen messages and confirmations.
#include "ui/messages.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "records/nav.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "ui/toolkit_hooks.h"
#include "ui/softkeys.h"

// Keeps short on-screen texts and questions in two fixed rings, draws them, and runs the action
// tied to an answer. A post picks a slot, clears it, formats and measures the text and stamps the
// current tick; drawing comes later and compares that stamp with the duration to free entries past
// their time. Keys go to the confirmation at its ring's cursor. An entry with inUse at 0 is free,
// so zeroing the struct is all it takes to release one.
MSG_ENTRY G_msgRing[kMsgRingSize];
MSG_ENTRY G_confirmRing[kMsgRingSize];
int32_t G_msgCursor = 0;
int32_t G_confirmCursor = 0;

void ResetMessageState() {
    memset(G_msgRing, 0, sizeof G_msgRing);
    memset(G_confirmRing, 0, sizeof G_confirmRing);
    G_msgCursor = G_confirmCursor = 0;
}

namespace {

constexpr uint32_t kConfirmGraceTicks = 0x8000;  // a confirmation stays one second longer
constexpr uint32_t kConfirmedTicks = 0x8000;
constexpr int32_t kKeySoftkey1 = 1;
constexpr int32_t kKeySoftkey5 = 5;
constexpr int32_t kKeyKnob0Push = 6;

int32_t* CursorOf(const MSG_ENTRY* ring) { return ring == G_confirmRing ? &G_confirmCursor : &G_msgCursor; }

// Halves round away from zero, so an odd width gives a centred box one pixel wider than its text:
// 75 gives 38 on each side, 76 in all.
int32_t HalfOf(int32_t width) { return static_cast<int32_t>(std::lround(width * 0.5)); }

int32_t MeasureText(const char* text, float size) {
    return static_cast<int32_t>(GRL2_TextWidth(&G_font, text, static_cast<int>(strnlen(text, kMsgTextSize)), size));
}

int32_t ClampCount(int32_t count) { return count < 0 ? 0 : count > kMsgMaxArgs ? kMsgMaxArgs : count; }

// Copies an action's argument words (at most ten; the caller's array may be temporary).
void CopyArgs(int32_t* dst, int32_t* dstCount, const int32_t* src, int32_t count) {
    *dstCount = src != nullptr ? ClampCount(count) : 0;
    if (*dstCount > 0) std::memcpy(dst, src, static_cast<size_t>(*dstCount) * sizeof(int32_t));
}

// An action taken out of its entry before the entry is cleared, so that the
// action may post into the same ring.
struct PendingAction {
    MSG_ACTION action = nullptr;
    int32_t count = 0;
    int32_t args[kMsgMaxArgs] = {};
    // Copies the words out, so the entry may be cleared or reused before Run. When n is above 0,
    // words must not be null; the callers pass the entry's own arrays.
    void Take(MSG_ACTION a, const int32_t* words, int32_t n) {
        action = a;
        count = ClampCount(n);
        if (count > 0) std::memcpy(args, words, static_cast<size_t>(count) * sizeof(int32_t));
    }
    void Run() const {
        if (action != nullptr) action(args, count);
    }
};

void DrawEntry(const MSG_ENTRY& e) {
    GRL2_SetColorIndex(&G_drawList3, e.boxColour);
    GRL2_Rect(&G_drawList3, static_cast<float>(e.boxLeft), static_cast<float>(e.boxTop),
              static_cast<float>(e.boxRight), static_cast<float>(e.boxBottom), GRL2_MODE_TRIFAN);
    // The text is drawn as it stands: it is not a format again.
    DrawText(kColorYellow, e.textSize, DT_INERT_200 | DT_TOP | DT_CENTER, static_cast<float>(e.centreX), static_cast<float>(e.textY), "%.*s",
             kMsgTextSize - 1, e.text);
}

}  // namespace

int32_t RequestSoftkeyUpdate(int32_t value) {
    G_softkeyRefresh = 1;
    return value;
}

void ClearMessage(MSG_ENTRY* entry) {
    if (entry != nullptr) std::memset(entry, 0, sizeof *entry);
}

// Looks through the whole ring for an entry to reuse before it considers a free one, so a repeated
// post overwrites its predecessor instead of filling the ring. A null action matches nothing,
// which leaves the place as the only test. The confirmation posts pass 0, 0 and rely on the
// action.
int32_t FindMessageSlot(const MSG_ENTRY* ring, int32_t count, int32_t x, int32_t y, MSG_ACTION action) {
    if (ring == nullptr || count <= 0) return -1;
    for (int32_t i = 0; i < count; ++i) {
        const MSG_ENTRY& e = ring[i];
        if (!e.inUse) continue;
        if ((e.centreX == x && e.textY == y) || (action != nullptr && e.yesAction == action)) return i;
    }
    int32_t cursor = *CursorOf(ring);
    if (cursor < 0 || cursor >= count) cursor = 0;
    for (int32_t n = 0; n < count; ++n) {
        int32_t i = (cursor + n) % count;
        if (!ring[i].inUse) return i;
    }
    return -1;
}

// The cursor stays on its entry while that is in use, so a later question cannot push aside the
// one being shown. Once it is freed the search goes on from there and wraps: from cursor 9 with
// only entry 2 in use, n = 3 gives (9 + 3) % 10 = 2. In an empty ring the cursor stays and a free
// entry is returned.
MSG_ENTRY* GetActiveMessage(MSG_ENTRY* ring, int32_t count) {
    int32_t* cursor = CursorOf(ring);
    if (*cursor < 0 || *cursor >= count) *cursor = 0;
    if (!ring[*cursor].inUse) {
        for (int32_t n = 1; n < count; ++n) {
            int32_t i = (*cursor + n) % count;
            if (ring[i].inUse) {
                *cursor = i;
                break;
            }
        }
    }
    return &ring[*cursor];
}

namespace {
// Clears an entry and fills what every message and question has: the text,
// its size and width, the line it sits on, the box colour and the time-out.
void StartEntry(MSG_ENTRY& e, int32_t textSize, int32_t colour, int32_t y, uint32_t duration, const char* fmt,
                va_list ap) {
    // Clearing first drops the old actions, arguments and flags, so a reused slot carries nothing
    // over from the entry it replaces.
    ClearMessage(&e);
    vsnprintf(e.text, sizeof e.text, fmt, ap);
    e.inUse = 1;
    e.textSize = textSize;
    e.textWidth = MeasureText(e.text, e.textSize);
    e.boxTop = y - 2;
    e.textY = y;
    e.boxColour = colour;
    e.duration = duration;
    e.startTick = GetNowTicks();
}

// A box centred on x.
void CentreBox(MSG_ENTRY& e, int32_t x, int32_t height) {
    // Needs textWidth and textY from StartEntry. With x = 320 and a width of 75 the box runs from
    // 282 to 358.
    const int32_t half = HalfOf(e.textWidth);
    e.boxLeft = x - half;
    e.boxRight = x + half;
    e.boxBottom = e.textY + height;
    e.centreX = x;
}

}  // namespace

MSG_ENTRY* ShowMessage(int32_t colour, int32_t x, int32_t y, uint32_t duration, const char* fmt, ...) {
    int32_t slot = FindMessageSlot(G_msgRing, kMsgRingSize, x, y, nullptr);
    if (slot < 0) return nullptr;
    MSG_ENTRY& e = G_msgRing[slot];
    va_list ap;
    va_start(ap, fmt);
    StartEntry(e, kMsgTextSizePlain, colour, y, duration, fmt, ap);
    va_end(ap);
    CentreBox(e, x, 18);
    return &e;
}

void AskConfirm(int32_t colour, int32_t x, int32_t y, uint32_t duration, MSG_ACTION yes, const int32_t* yesArgs,
                int32_t yesCount, int32_t confirmKey, const char* fmt, ...) {
    // A repeated request overwrites the pending one and restarts its time. An entry already turned
    // into its green display has no yesAction left, so it does not match by action and the new
    // request takes another slot.
    int32_t slot = FindMessageSlot(G_confirmRing, kMsgRingSize, 0, 0, yes);
    if (slot < 0) return;
    MSG_ENTRY& e = G_confirmRing[slot];
    va_list ap;
    va_start(ap, fmt);
    StartEntry(e, kMsgTextSizeConfirm, colour, y, duration, fmt, ap);
    va_end(ap);
    // Right-aligned on x.
    e.boxRight = x;
    // The width is taken off the fixed right end: x = 600 and a width of 75 give a left edge of
    // 525 and a centre of 525 + 38 = 563.
    e.boxLeft = x - e.textWidth;
    e.centreX = e.boxLeft + HalfOf(e.textWidth);
    e.boxBottom = y + 16;
    e.yesAction = yes;
    CopyArgs(e.yesArgs, &e.yesCount, yesArgs, yesCount);
    e.isConfirm = 1;
    e.confirmKey = confirmKey;
}

void AskYesNo(int32_t colour, int32_t x, int32_t y, uint32_t duration, MSG_ACTION yes, const int32_t* yesArgs,
              int32_t yesCount, MSG_ACTION no, const int32_t* noArgs, int32_t noCount, const char* fmt, ...) {
    int32_t slot = FindMessageSlot(G_confirmRing, kMsgRingSize, 0, 0, yes);
    if (slot < 0) return;
    MSG_ENTRY& e = G_confirmRing[slot];
    va_list ap;
    va_start(ap, fmt);
    StartEntry(e, kMsgTextSizeYesNo, colour, y, duration, fmt, ap);
    va_end(ap);
    CentreBox(e, x, 24);
    e.yesAction = yes;
    CopyArgs(e.yesArgs, &e.yesCount, yesArgs, yesCount);
    e.noAction = no;
    CopyArgs(e.noArgs, &e.noCount, noArgs, noCount);
    e.isConfirm = 1;
    e.isYesNo = 1;
    SysLog("MSG: %s\n", e.text);
}

// Keeps the entry and turns it into a notice. The null yesAction is the mark HandleConfirmKey
// tests, so a second press does not run the action again. Time restarts here, and with the grace
// that DrawMessages adds the text stays for 0x8000 + 0x8000 ticks, two seconds. The right edge is
// kept, so the box changes width at its left.
void ShowConfirmed(MSG_ENTRY* entry) {
    if (entry == nullptr) return;
    MSG_ENTRY& e = *entry;
    e.yesAction = nullptr;
    e.duration = kConfirmedTicks;
    e.startTick = GetNowTicks();
    e.boxColour = kColorGreen;
    snprintf(e.text, sizeof e.text, "%s", " CONFIRMED ");
    e.textWidth = MeasureText(e.text, e.textSize);
    e.boxLeft = e.boxRight - e.textWidth;
    e.centreX = e.boxLeft + HalfOf(e.textWidth);
}

// While a confirmation is active every key is taken, whether it answers or not, so no key reaches
// the page behind it.
int HandleConfirmKey(int32_t keyEvent) {
    MSG_ENTRY* e = GetActiveMessage(G_confirmRing, kMsgRingSize);
    if (!e->inUse || !e->isConfirm) return 0;
    if (e->isYesNo) {
        PendingAction run;
        if (keyEvent == kKeySoftkey1) {
            SysLog("MSG: %s User Ack YES\n", e->text);
            // Take must come before ClearMessage, which zeroes the action and its words. Run waits
            // until after the clearing, so an action that posts a new question finds this slot
            // free. Other keys leave run empty and the question standing.
            run.Take(e->yesAction, e->yesArgs, e->yesCount);
            ClearMessage(e);
        } else if (keyEvent == kKeySoftkey5) {
            SysLog("MSG: %s User Ack NO\n", e->text);
            run.Take(e->noAction, e->noArgs, e->noCount);
            ClearMessage(e);
        }
        run.Run();
        return 1;
    }
    if (e->yesAction == nullptr) return 1;  // already showing " CONFIRMED "
    // The unsigned difference stays right when the tick counter wraps: 0x10 - 0xFFFFFFF0 is 0x20.
    // With a duration of 163840 the confirm key counts only once the age is above 81920; an
    // earlier press is swallowed.
    const uint32_t age = GetNowTicks() - e->startTick;
    const bool accept = keyEvent == kKeyKnob0Push || (keyEvent == e->confirmKey && age > e->duration / 2);
    if (!accept) return 1;
    SysLog("MSG: %s User Ack YES\n", e->text);
    PendingAction run;
    run.Take(e->yesAction, e->yesArgs, e->yesCount);
    run.Run();
    ShowConfirmed(e);
    return 1;
}

void DrawMessages(MSG_ENTRY* activeConfirm) {
    const uint32_t now = GetNowTicks();
    for (MSG_ENTRY& e : G_msgRing) {
        if (!e.inUse) continue;
        if (now - e.startTick > e.duration) {
            ClearMessage(&e);
            continue;
        }
        DrawEntry(e);
        G_softkeyRefresh = 1;
    }
    if (activeConfirm == nullptr || !activeConfirm->inUse) return;
    MSG_ENTRY& c = *activeConfirm;
    // Only the confirmation handed in is aged. Others in the ring keep the stamp of their posting,
    // so their time runs on while they wait. A five-second question goes once its age passes
    // 163840 + 32768 = 196608 ticks.
    if (now - c.startTick > c.duration + kConfirmGraceTicks) {
        SysLog("MSG: %s No User Ack, Timeout\n", c.text);
        PendingAction run;
        run.Take(c.noAction, c.noArgs, c.noCount);
        ClearMessage(&c);
        // The NO action may post into the slot just freed; returning at once leaves drawing that
        // entry to a later call.
        run.Run();
        return;
    }
    DrawEntry(c);
    G_softkeyRefresh = 1;
}

void PromptChange(int32_t kind, const int32_t* words, int32_t count) {
    if (FindMessageSlot(G_msgRing, kMsgRingSize, 0, 0, nullptr) < 0) return;
    // Without words the kinds that need them return unasked, while the two internal navigation
    // kinds, which use fixed arguments, still ask.
    if (words == nullptr) count = 0;
    constexpr int32_t kColour = kColorOrange, kX = 320, kY = 120;
    constexpr uint32_t kDuration = 163840;  // 5 s
    int32_t args[2] = {0, 0};
    // With a null action the question is still shown, but YES merely removes it.
    const MSG_ACTION yes = kind >= 0 && kind < kPromptKinds ? G_uiHooks.promptYes[kind] : nullptr;
    switch (kind) {
    case PROMPT_CDI_SOURCE:
        if (count < 2 || (words[0] == G_Nav.crsSel && words[1] == G_Nav.brgSel)) return;
        args[0] = words[0];
        args[1] = words[1];
        AskYesNo(kColour, kX, kY, kDuration, yes, args, 2, nullptr, nullptr, 0, " CHANGE CDI SOURCE? ");
        return;
    case PROMPT_MAP_SOURCE:
        if (count < 2 || words[1] == G_Nav.mapSrc) return;
        args[0] = words[1];
        AskYesNo(kColour, kX, kY, kDuration, yes, args, 1, nullptr, nullptr, 0,
                 " CHANGE MAP SOURCE? ");
        return;
    case PROMPT_VNAV_ALT:
        if (count < 1 || words[0] == G_Nav.altBug) return;
        args[0] = words[0];
        AskYesNo(kColour, kX, kY, kDuration, yes, args, 1, nullptr, nullptr, 0,
                 " FOLLOW FLIGHT PLAN VNAV? ");
        return;
    case PROMPT_AP_MODES:
        if (count < 2 || (words[0] == G_NVRam.apLatMode && words[1] == G_NVRam.apVertMode)) return;
        args[0] = words[0];
        args[1] = words[1];
        AskYesNo(kColour, kX, kY, kDuration, yes, args, 2, nullptr, nullptr, 0, " CHANGE AP MODE? ");
        return;
    case PROMPT_INTERNAL_NAV:
        // The fixed argument is 0 here and 1 for PROMPT_STOP_NAV. Both sources being 3 already
        // changes only the wording, not the action or its argument.
        args[0] = 0;
        if (G_Nav.crsSel == 3 && G_Nav.mapSrc == 3)
            AskYesNo(kColour, kX, kY, kDuration, yes, args, 1, nullptr, nullptr, 0,
                     " RESET INTERNAL NAVIGATION? ");
        else
            AskYesNo(kColour, kX, kY, kDuration, yes, args, 1, nullptr, nullptr, 0,
                     " SWITCH TO INTERNAL NAVIGATION? ");
        return;
    case PROMPT_STOP_NAV:
        args[0] = 1;
        AskYesNo(kColour, kX, kY, kDuration, yes, args, 1, nullptr, nullptr, 0,
                 " STOP INTERNAL NAVIGATION? ");
        return;
    case PROMPT_FOLLOW_PLAN:
        if (count < 1) return;
        args[0] = words[0];
        AskYesNo(kColour, kX, kY, kDuration, yes, args, 1, nullptr, nullptr, 0,
                 " SWITCH NAV TO FOLLOW FLIGHT PLAN? ");
        return;
    case PROMPT_HOLD_CURRENT:
        if (count < 1) return;
        args[0] = words[0];
        AskYesNo(kColour, kX, kY, kDuration, yes, args, 1, nullptr, nullptr, 0,
                 " CHANGE AP MODE TO HOLD CURRENT? ");
        return;
    default:
        return;
    }
}
