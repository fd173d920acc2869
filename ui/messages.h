// On-screen messages and confirmations: two rings of ten entries, one of plain
// messages (every entry in use is shown) and one of confirmations (only the
// active one, at the ring's cursor, is shown and answered). The softkey bar
// draws and times them out once per frame; the screen-event router offers every
// key event to the active confirmation first. Main loop only.
#pragma once
#include <cstdint>

// An answer's action: its copied argument words and their count.
using MSG_ACTION = void (*)(const int32_t* args, int32_t count);

constexpr int kMsgRingSize = 10;
constexpr int kMsgTextSize = 128;  // a text holds at most 127 characters
constexpr int kMsgMaxArgs = 10;

constexpr float kMsgTextSizePlain = 18.0f;
constexpr float kMsgTextSizeConfirm = 16.0f;  // one-key confirmation
constexpr float kMsgTextSizeYesNo = 24.0f;

// One posted message or confirmation; all zero when free.
struct MSG_ENTRY {
    int32_t inUse;
    int32_t textWidth;  // pixels, truncated
    char text[kMsgTextSize];
    float textSize;
    uint32_t duration;   // ticks shown
    uint32_t startTick;  // when posted
    int32_t boxLeft, boxRight;
    int32_t centreX;  // middle of the text
    int32_t boxTop, boxBottom;
    int32_t textY;  // top of the text
    int32_t boxColour;
    int32_t isConfirm;
    int32_t isYesNo;
    int32_t confirmKey;  // key event that answers a one-key confirmation
    MSG_ACTION yesAction;
    int32_t yesCount;
    int32_t yesArgs[kMsgMaxArgs];
    MSG_ACTION noAction;  // also run when a YES/NO question times out
    int32_t noCount;
    int32_t noArgs[kMsgMaxArgs];
};

extern MSG_ENTRY G_msgRing[kMsgRingSize];
extern MSG_ENTRY G_confirmRing[kMsgRingSize];
extern int32_t G_msgCursor;      // never moved: free slots are searched from entry 0
extern int32_t G_confirmCursor;  // the active confirmation
// Both rings empty, both cursors at 0 (tests).
void ResetMessageState();

// Posts a message in a box of the palette colour, centred at x with its top at
// y, for duration ticks. A message at the same place replaces the one shown
// there. Returns the entry, or none when the ring is full.
MSG_ENTRY* ShowMessage(int32_t colour, int32_t x, int32_t y, uint32_t duration, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

// A confirmation answered by pressing confirmKey again (after half the
// duration) or the knob-0 push (at once); the box's right end is at x. Asking
// again with the same YES action replaces the pending one. Nothing is posted
// when the ring is full.
void AskConfirm(int32_t colour, int32_t x, int32_t y, uint32_t duration, MSG_ACTION yes, const int32_t* yesArgs,
                int32_t yesCount, int32_t confirmKey, const char* fmt, ...) __attribute__((format(printf, 9, 10)));

// A YES (softkey 1) / NO (softkey 5) question centred at x; left unanswered
// for its duration and one second more it counts as NO.
void AskYesNo(int32_t colour, int32_t x, int32_t y, uint32_t duration, MSG_ACTION yes, const int32_t* yesArgs,
              int32_t yesCount, MSG_ACTION no, const int32_t* noArgs, int32_t noCount, const char* fmt, ...)
    __attribute__((format(printf, 11, 12)));

// The navigation and autopilot changes that need a YES (kinds 1 to 5, 7, 8, 9).
enum : int32_t {
    PROMPT_CDI_SOURCE = 1,
    PROMPT_MAP_SOURCE = 2,
    PROMPT_VNAV_ALT = 3,
    PROMPT_AP_MODES = 4,
    PROMPT_INTERNAL_NAV = 5,
    PROMPT_STOP_NAV = 7,
    PROMPT_FOLLOW_PLAN = 8,
    PROMPT_HOLD_CURRENT = 9,
    kPromptKinds = 10,
};
// Asks the question of kind unless the change is already made; YES runs the
// kind's action of G_uiHooks.promptYes (ui/toolkit_hooks.h) with the words it needs.
void PromptChange(int32_t kind, const int32_t* words, int32_t count);

// Offers a key event to the active confirmation: 1 when it took the event (the
// caller drops it), 0 when there is none.
int HandleConfirmKey(int32_t keyEvent);

// Frees the entry (a missing entry is ignored).
void ClearMessage(MSG_ENTRY* entry);
// The entry at the ring's cursor after moving the cursor to the next entry in
// use; callers test inUse.
MSG_ENTRY* GetActiveMessage(MSG_ENTRY* ring, int32_t count);
// Index of the entry to use for a post at (x, y) with that YES action, or -1.
// Free entries are tried from the ring's cursor onwards.
int32_t FindMessageSlot(const MSG_ENTRY* ring, int32_t count, int32_t x, int32_t y, MSG_ACTION action);
// Turns an accepted one-key confirmation into its green " CONFIRMED " display.
void ShowConfirmed(MSG_ENTRY* entry);

// The per-frame pass of the softkey bar (text list G_fontList3 current): draws
// the plain messages and the active confirmation found at the start of the
// bar's drawing, clears those that have expired and runs the NO action of an
// unanswered YES/NO question.
void DrawMessages(MSG_ENTRY* activeConfirm);

// Asks the softkey bar to rebuild its labels on the next frame; returns value.
int32_t RequestSoftkeyUpdate(int32_t value = 0);
