// The softkey bar's drawing: background, labels or the power warning or the
// YES/NO answers, the marks, the knob lists, then the messages.
#include <algorithm>
#include <cstring>

#include "core/datastore.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/sdcard.h"
#include "core/tick.h"
#include "records/map_view_record.h"
#include "records/setup_mode.h"
#include "ui/alerts.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace {

// Both times rest on 32768 ticks a second: 3 x 32768 = 98304 and 32768 / 2 = 16384.
constexpr uint32_t kListOpenTicks = 98304;       // a knob list closes 3 s after its last step
constexpr uint32_t kDatastoreMarkTicks = 16384;  // the data-store mark shows 0.5 s after a write
constexpr uint32_t kLabelFlags = DT_TALL | DT_INERT_200 | DT_TOP | DT_CENTER;
constexpr float kListEntryHeight = 15.0f;

// The marks at the bar's ends: the card mark (with its cross) reaches column 13;
// the recorder mark begins at column 624 (a circle) or 625 (a triangle).
constexpr float kCardMarkRight = 13.0f;
constexpr float kPlayMarkX = 625.0f, kRecordMarkX = 629.0f, kRecordMarkRadius = 5.0f;
constexpr float kScreenRight = 637.0f;  // short of the data-store mark in columns 638 to 640
constexpr float kMarkGap = 2.0f;        // between a label and a mark

// Levels outside 1 to 4 show no icon, and LabelRoomNow then keeps no columns free for it. The same
// test keeps the level within the five entries of kBarColors.
bool PowerIconShown() { return G_batteryLevel >= 1 && G_batteryLevel <= 4; }
// Left end of the battery icon: at the bar's left on single-knob panels,
// beside the main knob's label on two-knob panels.
float PowerIconX() {
    // On single-knob panels the offset of 15 puts the icon past the card mark, which reaches
    // column 13 (with the bar starting at column 0).
    return TwoKnobPanel() ? static_cast<float>(G_softkeyX[6] + 5) : 15.0f + G_softkeyBarRect.x0;
}
constexpr float kPowerIconWidth = 8.0f;

// The columns the labels may use: the bar without the marks drawn at its ends.
struct LabelRoom {
    float left, right;
};

// Worked out anew for each drawing, since the recorder mode and battery level change the marks.
// With no marks at the right the room is 15 to 637; playback ends it at 625 - 2 = 623, recording
// at 629 - 5 - 2 = 622. A battery icon at x 15 moves the left end to 15 + 8 + 2 = 25.
LabelRoom LabelRoomNow() {
    LabelRoom room{kCardMarkRight + kMarkGap, kScreenRight};
    // Starts one gap too far right, because the gap is taken off again at the end whichever mark
    // wins.
    float rightMark = kScreenRight + kMarkGap;
    if (G_NVRam.systemMode == SYSMODE_PLAYBACK) rightMark = kPlayMarkX;
    if (G_NVRam.systemMode == SYSMODE_RECORD) rightMark = kRecordMarkX - kRecordMarkRadius;
    if (PowerIconShown()) {
        const float x = PowerIconX();
        if (TwoKnobPanel())
            rightMark = std::min(rightMark, x);
        else
            room.left = std::max(room.left, x + kPowerIconWidth + kMarkGap);
    }
    room.right = rightMark - kMarkGap;
    return room;
}

// A label, never more than its cell's 16 characters, centred on its cell; one
// that would reach past the room at the bar's ends (the knob labels of a
// two-knob panel are centred near the screen's edges) is moved inwards and
// drawn whole.
void DrawLabel(int n, int32_t cell, const LabelRoom& room) {
    // A label may fill its cell with no terminator, so the length is bounded here and passed on to
    // both the measuring and the "%.*s".
    const int len = static_cast<int>(strnlen(G_softkeyLabels[n], kSoftkeyLabelLen));
    const float half = GRL2_TextWidth(&G_font, G_softkeyLabels[n], len, kSoftkeyTextSize) / 2.0f;
    float x = static_cast<float>(cell);
    // With a right limit of 637, a label of half width 30 centred on 620 moves to 607. The left
    // limit is applied last, so it wins when a label is wider than the room.
    if (x + half > room.right) x = room.right - half;
    if (x - half < room.left) x = room.left + half;
    DrawText(kColorWhite, kSoftkeyTextSize, kLabelFlags, x, kSoftkeyTextY, "%.*s", len, G_softkeyLabels[n]);
}

void DrawCardMark() {
    SD_CARD_STATE& card = G_sdCard;
    // The busy flag is refreshed here as part of drawing, so this step is skipped while the power
    // warning or a YES/NO question replaces the labels.
    card.busy = (G_screenshotReq != 0 || G_datastore.exportActive != 0) ? 1 : 0;
    // State 0 is "no card" (1 found at start, 2 mounted and ready).
    const bool noCard = card.state == 0;
    // Busy outranks the card's state; a card that is found but not yet ready keeps the black.
    int colour = kColorBlack;
    if (card.busy)
        colour = kColorRed;
    else if (card.state == kSdCardReady)
        colour = 8;
    else if (noCard)
        colour = kColorYellow;
    static const float kCard[] = {0, 0, 6, 0, 8, 2, 8, 12, 0, 12};
    GRL2_SetColorIndex(&G_drawList3, colour);
    GRL2_AddPoints(&G_drawList3, kCard, 2, 5, 3.0f, 465.0f, GRL2_MODE_TRIFAN);
    if (noCard) {
        // Two separate lines, given in screen coordinates and hence added with no offset, unlike
        // the card's outline.
        static const float kCross[] = {1, 462, 13, 479, 1, 479, 13, 462};
        GRL2_SetColorIndex(&G_drawList3, kColorRed);
        GRL2_AddPoints(&G_drawList3, kCross, 2, 4, 0.0f, 0.0f, GRL2_MODE_LINES);
    }
}

void DrawRecorderMark() {
    const uint8_t mode = G_NVRam.systemMode;
    if (mode == SYSMODE_PLAYBACK) {
        static const float kPlay[] = {0, 0, 12, 6, 0, 12};
        GRL2_SetColorIndex(&G_drawList3, kColorGreen);
        GRL2_AddPoints(&G_drawList3, kPlay, 2, 3, kPlayMarkX, 466.0f, GRL2_MODE_TRIFAN);
    } else if (mode == SYSMODE_RECORD) {
        GRL2_SetColorIndex(&G_drawList3, kColorRed);
        GRL2_Circle(&G_drawList3, kRecordMarkX, 472.0f, kRecordMarkRadius, GRL2_MODE_TRIFAN);
    }
}

// The battery icon beside the softkey bar (every frame).
void DrawPowerIcon() {
    if (!PowerIconShown()) return;
    const int32_t level = G_batteryLevel;
    const float x = PowerIconX();
    const float y = static_cast<float>(G_softkeyBarRect.y0) + 5.0f;
    GRL2_DRAW_LIST* list = &G_drawList3;
    GRL2_SetColorIndex(list, 31);
    GRL2_PenWidth(list, 1.0f);
    GRL2_Translate(list, x, y);
    static constexpr float kOutline[] = {0, -1, 2, -1, 2, -2, 6, -2, 6, -1, 8, -1, 8, 13, 0, 13};
    GRL2_AddPoints(list, kOutline, 2, 8, 0.0f, 0.0f, GRL2_MODE_LINE_LOOP);
    // The translation serves the outline only. The charge bars below are computed in screen
    // coordinates and would be shifted twice if it stayed on.
    GRL2_TRSOff(list);
    static constexpr int kBarColors[5] = {0, 2, 14, 5, 5};
    GRL2_SetColorIndex(list, kBarColors[level]);
    // The casts drop fractions so that the bars fall on whole pixels. Bars stack upwards 3 rows
    // apart, one per level: with the icon's y at 467, yc is 478, the first bar spans rows 477 to
    // 478 and the second 474 to 475.
    const float yc = static_cast<float>(static_cast<int>(y + 11.5f));
    for (int i = 0; i < level; ++i) {
        const float y0 = static_cast<float>(static_cast<int>(yc - 3.0f * i - 0.5f));
        const float y1 = static_cast<float>(static_cast<int>(yc - 3.0f * i + 0.5f));
        GRL2_Rect(list, static_cast<float>(static_cast<int>(x + 1.25f)), y0, static_cast<float>(static_cast<int>(x + 7.75f)),
                  y1, GRL2_MODE_TRIFAN);
    }
}

// Closing takes two calls. The one that finds the time run out still draws the list, clears
// listOpen and writes the NVRAM; the next sees listShown alone and does the clean-up. The unsigned
// tick difference stays right when the counter wraps.
void KnobListStep(KNOB& knob, uint32_t now) {
    if (knob.listOpen) {
        DrawKnobFunctionList(knob.knobNum);
        knob.listShown = 1;
        if (now - knob.listTick > kListOpenTicks) {
            knob.listOpen = 0;
            WriteNVRam(0);
        }
    } else if (knob.listShown) {
        DrawKnobFunctionList(knob.knobNum);
        // The list stood over the page, so the map is asked for a full redraw once it goes.
        // quickSelect is cleared only after the last DrawKnobFunctionList call, which it keeps
        // from drawing; cleared earlier, a suppressed list would appear for one frame.
        G_mapRegion.redraw = 1;
        knob.listShown = 0;
        knob.quickSelect = 0;
    }
}

void DrawLabelsAndMarks(uint32_t now) {
    if (!G_enterCal && G_currentAlert != -1 && G_pageId != kPageStartup) {
        const float x = static_cast<float>(G_softkeyX[1]);
        const int len = static_cast<int>(strnlen(G_softkeyLabels[1], kSoftkeyLabelLen));
        // Half the text width in whole pixels plus a margin of 5: a label 41 wide gives 20 + 5 =
        // 25 to each side of the key's centre.
        const float w =
            static_cast<float>(static_cast<int>(0.5f * GRL2_TextWidth(&G_font, G_softkeyLabels[1], len, kSoftkeyTextSize)) + 5);
        GRL2_SetColorIndex(&G_drawList3, kColorRed);
        GRL2_Rect(&G_drawList3, x - w, kSoftkeyTextY, x + w, 479.0f, GRL2_MODE_TRIFAN);
    }
    const LabelRoom room = LabelRoomNow();
    for (int n = 1; n <= 5; ++n) DrawLabel(n, G_softkeyX[n], room);
    if (TwoKnobPanel()) DrawLabel(7, G_softkeyX[7], room);
    DrawLabel(6, G_softkeyX[6], room);

    if (now - G_datastore.lastWriteTick < kDatastoreMarkTicks) {
        GRL2_SetColorIndex(&G_drawList3, kColorWhite);
        GRL2_Rect(&G_drawList3, 638.0f, 478.0f, 640.0f, 480.0f, GRL2_MODE_TRIFAN);
    }
    DrawCardMark();
    DrawRecorderMark();
    DrawPowerIcon();
    KnobListStep(G_knobRight, now);
    KnobListStep(G_knobLeft, now);
}

}  // namespace

// Builds the mask of functions to offer, bit f for function f, then draws one box for each that
// has a name. The null test comes before knobNum is used as an index into the NVRAM masks.
void DrawKnobFunctionList(int32_t knobNum) {
    const KNOB* knob = KnobByNum(knobNum);
    if (knob == nullptr) return;
    // Functions 1 to 9 pass the first term whatever allowedMask says, so the NVRAM mask alone
    // decides them. Function 14 needs both masks; 10 to 13 and 15 to 31 need only allowedMask.
    uint32_t m = (knob->allowedMask | 0x3FEu) & (G_NVRam.knobFuncMask[knobNum] | ~0x43FFu);
    // The page now overrides the stored choice: winds are offered only with the map shown and
    // G_mapWnds set, and zoom is added whenever the map is shown.
    if (!G_mapRegion.active) {
        m &= ~(1u << KNOB_WINDS);
    } else {
        m |= 1u << KNOB_ZOOM;
        if (G_mapWnds != 0)
            m |= 1u << KNOB_WINDS;
        else
            m &= ~(1u << KNOB_WINDS);
    }
    // On the CHECK screens dimming is added for either knob, while VPX stays only for knob 0 on
    // its own check page. Elsewhere both bits keep what the masks gave.
    if (CheckScreenPage(G_pageId)) {
        m |= 1u << KNOB_DIM;
        if (knobNum == 0 && G_checkPage == kCheckPageVpx)
            m |= 1u << KNOB_VPX;
        else
            m &= ~(1u << KNOB_VPX);
    }
    if (knob->quickSelect) return;

    float x0, x1;
    // On single-knob panels the 80-wide list is centred on label 6: a label at 600 gives 560 to
    // 640. On two-knob panels it ends at the label's centre instead, and the other knob's list
    // starts at the centre of label 7.
    if (knobNum == 0) {
        x1 = static_cast<float>(TwoKnobPanel() ? G_softkeyX[6] : G_softkeyX[6] + 40);
        x0 = x1 - 80.0f;
    } else {
        x0 = static_cast<float>(G_softkeyX[7]);
        x1 = x0 + 80.0f;
    }
    GRL2_FONT_LIST* saved = G_curFontList;
    GRL2_SetCurFontList(&G_fontList4);
    float y = static_cast<float>(G_softkeyBarRect.y0);
    // The list grows upwards from the bar, so the lowest function number ends at the top. y moves
    // only after a drawn entry, so skipped functions leave no gap.
    for (int32_t f = 31; f >= 1; --f) {
        if ((m & (1u << f)) == 0 || G_knobFuncNames[f] == nullptr) continue;
        const bool current = f == knob->function;
        GRL2_SetColorIndex(&G_drawList4, current ? kColorGrey : kColorBlack);
        GRL2_Rect(&G_drawList4, x0, y - kListEntryHeight, x1, y, GRL2_MODE_TRIFAN);
        GRL2_SetColorIndex(&G_drawList4, kColorWhite);
        GRL2_Rect(&G_drawList4, x0 + 1.0f, y - kListEntryHeight + 1.0f, x1 - 1.0f, y - 1.0f, GRL2_MODE_LINE_LOOP);
        DrawText(current ? kColorBlack : kColorWhite, 16.0f, DT_INERT_080 | DT_BOTTOM | DT_CENTER,
                 x0 + (x1 - x0) / 2.0f, y, "%s", G_knobFuncNames[f]);
        y -= kListEntryHeight;
    }
    // DrawSoftkeyBar still has its messages to draw after the knob lists and relies on getting its
    // own font list back.
    GRL2_SetCurFontList(saved);
}

// Goes into the static G_drawList, so it must run before InitScreenConfig pushes that list. Any
// transform left by a region builder is switched off first, as the line is in screen coordinates.
void DrawSoftkeySeparator() {
    static const float kLine[] = {0, 461, 641, 461};
    GRL2_TRSOff(&G_drawList);
    GRL2_SetColorIndex(&G_drawList, kColorWhite);
    GRL2_PenWidth(&G_drawList, 1.0f);
    GRL2_AddPoints(&G_drawList, kLine, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
}

// The power warning outranks a YES/NO question, which outranks the labels. While either is up, the
// marks and knob lists are not run, so a knob list whose time runs out meanwhile is closed only
// once the labels return.
void DrawSoftkeyBar() {
    GRL2_FONT_LIST* saved = G_curFontList;
    const uint32_t now = GetNowTicks();
    GRL2_SetColorIndex(&G_drawList3, G_softkeyBarColor);
    GRL2_Rect(&G_drawList3, 0.0f, 462.0f, 641.0f, 481.0f, GRL2_MODE_TRIFAN);
    GRL2_SetCurFontList(&G_fontList3);

    // Fetched before the branches because DrawMessages needs the entry whichever of them is taken.
    MSG_ENTRY* confirm = GetActiveMessage(G_confirmRing, kMsgRingSize);
    if (G_powerMsgOn == 1) {
        DrawText(kColorGrey, 17.0f, DT_INERT_200 | DT_TOP | DT_CENTER, 320.0f, kSoftkeyTextY, "%.*s",
                 kPowerMsgSize - 1, G_powerMsg);
    } else if (confirm->inUse && confirm->isConfirm && confirm->isYesNo) {
        DrawText(kColorWhite, kSoftkeyTextSize, kLabelFlags, static_cast<float>(G_softkeyX[1]), kSoftkeyTextY, "YES");
        DrawText(kColorWhite, kSoftkeyTextSize, kLabelFlags, static_cast<float>(G_softkeyX[5]), kSoftkeyTextY, "NO");
    } else {
        DrawLabelsAndMarks(now);
    }
    // Cleared in all three cases, since each has drawn the bar afresh.
    G_softkeyRefresh = 0;
    DrawMessages(confirm);
    GRL2_SetCurFontList(saved);
}
