// The common mechanics of the engine monitor's set-up pages.
#include "engine_pages/setup_page.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "engine/engine.h"
#include "records/engine_values.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "panel/buttons.h"
#include "panel/iop.h"
#include "panel/power_supervisor.h"
#include "records/setup_mode.h"
#include "ui/calpage.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

// Gives the engine set-up pages one shared way to draw rows, move a cursor, take keys and knob
// turns, edit stored words and save. A page draws its items first and then calls
// SetupPageTakeEvent, which uses up the cursor keys itself and hands back what the page must act
// on. The cursor holds both an item number and a pixel y, and the functions here change the two
// together. The adding and rounding helpers clamp to int32 instead of wrapping.
const int32_t G_instEditStep[INST_COUNT] = {
    10, 10, 1, 10, 1, 1, 10, 1, 10, 1, 10, 1, 1, 1, 1, 1, 10, 10, 10, 1, 1, 1, 1,   // 0..22
    10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10,          // 23..40
    0, 0, 0, 0, 0, 0, 0,                                                             // 41..47
};
// The table is filled by position (23 + 18 + 7 entries). A further instrument would silently get
// step 0, as missing initialisers are zero, so the build stops here instead.
static_assert(INST_COUNT == 48);

void SetupPageBegin() {
    G_pageId = kPageSetupCopySave;
    UpdateSoftkeys();
}

void SetupPageClear() {
    GRL2_SetColorIndex(&G_drawList, 0);
    GRL2_Rect(&G_drawList, 260.0f, 41.0f, 590.0f, 459.0f, GRL2_MODE_TRIFAN);
}

void SetupPageTitle(const char* title) { DrawText(5, 17.0f, DT_TEXT_LEFT, kSetupPageLabelX, 25.0f, "%s", title); }

void SetupPageItem(float y, const char* label, const char* value, bool selected) {
    DrawText(31, 16.0f, DT_TEXT_LEFT, kSetupPageLabelX, y, "%s", label);
    if (value != nullptr)
        DrawText(14, 16.0f, DT_TEXT_RIGHT | (selected ? DT_BOX : 0u), kSetupPageValueX, y, "%s", value);
}

void SetupPageItemF(float y, const char* label, bool selected, const char* fmt, ...) {
    char text[64];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    SetupPageItem(y, label, text, selected);
}

void SetupPageMark(const SetupPageCursor& c) {
    DrawText(14, 16.0f, DT_TEXT_LEFT, kSetupPageCursorX, static_cast<float>(c.y), "*");
}

void SetupPageRowLines(float firstY, int32_t lines) {
    if (lines > kCalMaxPoints) lines = kCalMaxPoints;
    if (lines <= 0) return;
    float points[kCalMaxPoints * 4];
    for (int32_t k = 0; k < lines; ++k) {
        const float y = firstY + static_cast<float>(kSetupPageRow * k);
        points[4 * k] = kSetupPageLabelX;
        points[4 * k + 1] = y;
        points[4 * k + 2] = kSetupPageValueX;
        points[4 * k + 3] = y;
    }
    GRL2_SetColorIndex(&G_drawList, 10);
    GRL2_PenWidth(&G_drawList, 1.5f);
    GRL2_AddPoints(&G_drawList, points, 2, 2 * lines, 0.0f, 0.0f, GRL2_MODE_LINES);
}

int32_t SetupPageTakeEvent(SetupPageCursor& c, const SetupPageItems& items) {
    const int32_t event = G_keyEvent;
    // Cleared before it is examined, so an event is used once even when no case below knows it.
    G_keyEvent = 0;
    if (event == 0) return 0;
    // Returned before the softkeys' held codes are folded, so a page can tell a held knob push
    // from a short one.
    if (event == kSetupPageHeldPush) return event;
    const int32_t key = event >= 17 && event <= 21 ? event - kCalKeyHeld : event;
    switch (key) {
        case kCalKeyReturn:
            c = SetupPageCursor{};
            // The default cursor has y 55, so a page with another first row, such as 41, needs y
            // set as well.
            c.y = items.firstY;
            G_calPage = kCalPageMenu;
            return 0;
        case kCalKeyNext:
            if (c.item < items.count) {
                // Tested on the item being left: on the tank page item 7 lies at y 133 and the gap
                // is 26, so NEXT goes to 133 + 26 + 13 = 172.
                if (items.gapAfter > 0 && c.item == items.gapAfter) c.y += items.gap;
                c.y += kSetupPageRow;
                ++c.item;
            }
            return 0;
        case kCalKeyPrev:
            if (c.item > 1) {
                if (items.gapAfter > 0 && c.item == items.gapAfter + 1) c.y -= items.gap;
                c.y -= kSetupPageRow;
                --c.item;
            }
            return 0;
        case kCalKeySelect:
        case kCalKeySave:
        case kCalKeyPush: return key;
        default: return 0;
    }
}

int32_t SetupPageTakeDetents() {
    const int32_t d = G_knobRight.detents;
    G_knobRight.detents = 0;
    return d;
}

// Needed when the list shrinks between frames, for example from 12 items to 6 with the cursor on
// 9. With a count of 0 it resets and returns true on every call.
bool SetupPageWrap(SetupPageCursor& c, const SetupPageItems& items) {
    if (c.item >= 1 && c.item <= items.count) return false;
    c.item = 1;
    c.y = items.firstY;
    return true;
}

void SetupPageSave(const SetupPageWriter* writers, size_t nWriters, void (*const* loads)(), size_t nLoads) {
    bool ok = true;
    // write() stands left of && so that every writer runs even after one has failed; the other way
    // round would skip the rest.
    for (size_t i = 0; i < nWriters; ++i) ok = writers[i].write() && ok;
    if (!ok) return;
    for (size_t i = 0; i < nLoads; ++i) loads[i]();
}

bool SetupPageLive() {
    const MODULE_CFG& m = G_modules[MOD_ENG];
    return m.hwMode != OFFLINE && m.netMode != NET_RCV;
}

int32_t SetupPageRound(double v) {
    // Only NaN differs from itself. It and both range ends are handled first because lround has no
    // defined result for a value that does not fit.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::lround(v));
}

int32_t SetupPageAddDisplay(int32_t inst, int32_t word, int64_t displaySteps) {
    const int32_t steps = displaySteps > INT32_MAX ? INT32_MAX : displaySteps < INT32_MIN ? INT32_MIN
                                                                                          : static_cast<int32_t>(displaySteps);
    return SetupPageRound(static_cast<double>(word) + static_cast<double>(FromDisplayUnits(inst, steps)));
}

void SetupPageQuantityText(int32_t inst, int32_t word, int32_t unitsWord, char* out, size_t size) {
    // unitsWord picks just the number of decimals; the conversion is left to ToDisplayUnits. A
    // display value of 127 prints as 12.7, or as 13 with unitsWord 1.
    snprintf(out, size, unitsWord == 1 ? "%1.0f" : "%1.1f", ToDisplayUnits(inst, word) * 0.1);
}

const char* SetupPageOnOff(int32_t word) { return word == 0 ? " OFF" : " ON"; }
const char* SetupPageAudio(int32_t word) {
    return word == 1 ? " ON" : word == 2 ? " ABOVE 1500 RPM" : " OFF";
}
const char* SetupPageFuelUnits(int32_t word) { return word == 1 ? " LITERS" : " GALLONS"; }

int32_t SetupPageAbsMod(int64_t v, int32_t n) {
    // The remainder keeps the sign of v, and a negative one is mirrored, not wrapped: with n = 3,
    // stepping 0 down by one gives 1, not 2.
    const int64_t r = v % n;
    return static_cast<int32_t>(r < 0 ? -r : r);
}

int32_t* SetupPageLimitWord(INST_LIMITS& l, int32_t item) {
    switch (item) {
        case 1: return &l.MAX;
        case 2: return &l.RED_HIGH;
        case 3: return &l.YELLOW_HIGH;
        case 4: return &l.YELLOW_LOW;
        case 5: return &l.RED_LOW;
        case 6: return &l.MIN;
        default: return nullptr;
    }
}

int32_t SetupPageSat(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// The result is a reading in Analog Read Mode alone; otherwise it is the constant 1, so a caller
// has to fetch the value elsewhere, as the tank page does with GetAnalogValue.
int32_t RefreshAnalogInput(int32_t channel) {
    if (G_analogReadMode == 1) {
        if (channel == 1) {
            UpdateAnalogRef(0);
            UpdateAnalogRef(3);
            UpdateAnalogRef(2);
        }
        if (channel == 44)
            for (int32_t ch = 26; ch <= 33; ++ch) UpdateAnalogRef(ch);
        return GetAnalogValue(channel);
    }
    SampleVoltages();
    SampleAirData();
    UpdateInstruments();
    if (G_modules[MOD_AIR].hwMode == OFFLINE) SampleAirdataChannel(OAT);  // as the engine task does
    return 1;
}
