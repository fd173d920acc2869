// The frame the four air-data set-up pages share (airspeed, altitude, AOA,
// OAT), on the common set-up page mechanics of engine_pages/setup_page.h: the page
// state (cursor and table column), the item rows, the calibration part of a
// page (temperature compensation items, point count and the point table after
// the header skip), COPY of a live reading, the knob on those items and SAVE.
// A page describes its calibration part once in an AirCalPart and hands it to
// the calls below.
#pragma once
#include <cstdint>

#include "engine/engine.h"
#include "engine_pages/setup_page.h"

// The four pages (set-up mode); their RETURN goes back to the menu.
void AltitudeConfigPage();
void AirspeedConfigPage();
void AoaConfigPage();
void OatConfigPage();
// The four pages' cursors and table columns back to their start (tests).
void ResetAirdataPagesState();

// Columns of the calibration table.
constexpr int32_t kAirColDisplay = 0, kAirColAd = 1;
// Pixels between two rows, and the extra pixels NEXT and PREV skip between
// the last item and the first point row (the status line and the header).
constexpr int32_t kAirRow = 13, kAirHeaderSkip = 26;

struct AirPageState {
    SetupPageCursor cursor;
    int32_t column = kAirColDisplay;
};

// How a table shows its display value.
enum class AirCalShow : uint8_t { Tenths, Whole, OneDecimal };  // value / 10, value, "%.1f" of value x 0.1

// The calibration part of a page.
struct AirCalPart {
    int32_t inst;         // the curve, and the analog channel COPY reads
    int32_t tempItem;     // item of "Calibration Temp" (the two slopes follow); 0 for none
    int32_t countItem;    // item of "Num Cal Points"
    int32_t countMod;     // the count steps modulo this and is kept below it
    int32_t lastItem;     // the last item before the table
    int32_t firstY;       // y of item 1
    int32_t displayStep;  // display-column change per detent
    // Table drawing.
    const char* header;  // left header text at x 260
    float textSize;
    float adX;          // right end of the A/D column
    float rowBoxRight;  // each row painted black from x 260 to here; 0 for none
    AirCalShow show;
};

// Step 1 of every page: page layout 52 with its softkeys.
void AirPageBegin();
// A black rectangle in G_drawList.
void AirPageBox(float x0, float y0, float x1, float y1);

// The y of item n.
inline float AirItemY(const AirCalPart& p, int32_t n) { return static_cast<float>(p.firstY + kAirRow * (n - 1)); }
// The y of point row k (0 = first).
inline float AirRowY(const AirCalPart& p, int32_t k) {
    return static_cast<float>(p.firstY + kAirRow * p.lastItem + kAirHeaderSkip + kAirRow * k);
}

// The point rows shown: the count held to 0..countMod - 1 and to the 24
// points a record holds.
int32_t AirCalRows(const AirCalPart& p);
// The items the cursor runs over: with the calibration part, the items up to
// lastItem and one per point row, the header skipped; without it, plainItems.
SetupPageItems AirPageItems(const AirCalPart& p, bool calShown, int32_t plainItems);
// The point row (0 = first) under the cursor, -1 when the cursor is on an item.
int32_t AirCursorRow(const AirPageState& s, const AirCalPart& p, bool calShown);

// The three temperature-compensation items and the point count, labelled
// with their item numbers, each value boxed under the cursor.
void DrawAirCalItems(const AirPageState& s, const AirCalPart& p);
// The header at headerY and the point rows, each underlined in grey; in the
// cursor's row the active column yellow and boxed, the other white.
void DrawAirCalTable(const AirPageState& s, const AirCalPart& p, float headerY);
// The administrator's status line at y: " Temp: %4d" (x 260), " AD_VALUE: %4d"
// (right at 473) and " AD_TC: %4d" (right at 590) of the page's channel.
void DrawAirStatusLine(const AirCalPart& p, float y);
// The channel's filtered value without its temperature correction.
int32_t AirUncorrected(int32_t channel);

// Takes the pending key: RETURN, NEXT and PREV move the cursor; the knob push
// toggles the table column. Returns what is left to the page: kCalKeySelect
// (COPY), kCalKeySave or kSetupPageHeldPush; 0 for nothing.
int32_t AirPageTakeEvent(AirPageState& s, const SetupPageItems& items);
// The column toggle of the knob push.
void AirToggleColumn(AirPageState& s);
// COPY on the calibration part: on "Calibration Temp" the sensor-temperature
// channel, on a point row in the A/D column the page's channel without its
// correction; then the curve is rebuilt. Nothing elsewhere.
void AirCalCopy(const AirPageState& s, const AirCalPart& p, bool calShown);
// The knob on the calibration part; false when the cursor is on another item.
bool AirCalKnob(const AirPageState& s, const AirCalPart& p, bool calShown, int32_t d);

// The common part of a pass, after the page's refreshes: the items of this
// pass, the cursor held within them, the page drawn (draw is given whether
// the calibration part is shown), the key taken and COPY done. Returns the key
// left to the page: kCalKeySave, kSetupPageHeldPush or 0.
int32_t AirPagePass(AirPageState& s, const AirCalPart& p, bool calShown, int32_t plainItems,
                    void (*draw)(bool calShown));

// SAVE of the airspeed, altitude and OAT pages: AIRDATA.QXD and AIRDATA.QXC
// written, then both loaded again; the loads run only when both writes
// succeeded, so that a failed write keeps the edits in memory.
void AirPageSave();

// Administrator mode with this display measuring the air data.
bool AirAdminLocal();
// This display measures the air data (module not OFFLINE, not receiving).
bool AirLocalSensor();
// The wrap of the unit items: v, plus n when negative, modulo n and made
// non-negative (0 - 1 gives n - 1).
int32_t AirWrap(int64_t v, int32_t n);
// v held to lo..hi.
int32_t AirClamp(int64_t v, int32_t lo, int32_t hi);

// The page states back to their start: cursor on item 1, display column.
void ResetAirspeedPageState();
void ResetAltitudePageState();
void ResetAoaPageState();
void ResetOatPageState();
