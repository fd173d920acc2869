// The frame the four air-data set-up pages share.
#include "attitude_pages/airdata_pages.h"

#include <cstdio>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "engine/calibration.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "panel/iop.h"

// Lays out, draws and edits the calibration part that the air-data set-up pages have in common,
// with an AirCalPart telling where a page's items and table lie and which instrument they edit.
// AirPagePass is the frame: it sizes the item list, wraps the cursor, lets the page draw, then
// takes the key event, while AirCalKnob applies the turns of the knob. Edits go straight into
// G_instCal, so they count at once but are written out only by AirPageSave. The table rows are
// items too, numbered on from lastItem, and their number follows the calibration's point count.
void AirPageBegin() { SetupPageBegin(); }

// Leaves the draw list's colour index at 0, so anything drawn after it that relies on the current
// colour must set its own.
void AirPageBox(float x0, float y0, float x1, float y1) {
    GRL2_SetColorIndex(&G_drawList, 0);
    GRL2_Rect(&G_drawList, x0, y0, x1, y1, GRL2_MODE_TRIFAN);
}

// The limit is the smaller of countMod - 1 and the table size, so with a countMod of 6 a stored 40
// gives 5 rows, provided the table holds that many. Every loop over the points takes its count
// from here, which keeps them inside the array.
int32_t AirCalRows(const AirCalPart& p) {
    const int32_t top = p.countMod - 1 < kCalMaxPoints ? p.countMod - 1 : kCalMaxPoints;
    return AirClamp(G_instCal[p.inst].NUM_CAL_PTS, 0, top);
}

SetupPageItems AirPageItems(const AirCalPart& p, bool calShown, int32_t plainItems) {
    SetupPageItems items;
    items.firstY = p.firstY;
    if (!calShown) {
        items.count = plainItems;
        return items;
    }
    // One item per row follows the fixed ones: with lastItem 6 and 4 rows there are 10 items. The
    // gap after lastItem leaves room for the table's header line.
    items.count = p.lastItem + AirCalRows(p);
    items.gapAfter = p.lastItem;
    items.gap = kAirHeaderSkip;
    return items;
}

// Items count from 1 and rows from 0, so with lastItem 6 item 7 is row 0. The result is -1 when
// the cursor is on a fixed item, past the last row or the calibration is hidden.
int32_t AirCursorRow(const AirPageState& s, const AirCalPart& p, bool calShown) {
    if (!calShown) return -1;
    const int32_t k = s.cursor.item - p.lastItem - 1;
    return k >= 0 && k < AirCalRows(p) ? k : -1;
}

// Besides drawing, this writes the limited point count back into the calibration.
void DrawAirCalItems(const AirPageState& s, const AirCalPart& p) {
    INST_CAL& cal = G_instCal[p.inst];
    // The count is kept within the page's range (a file may hold any number).
    cal.NUM_CAL_PTS = AirCalRows(p);
    const int32_t item = s.cursor.item;
    char label[40];
    // A tempItem of 0 means that the page has no temperature items; otherwise three consecutive
    // numbers are used. The slopes are kept in hundredths, so 25 shows as 0.25.
    if (p.tempItem != 0) {
        const int32_t n = p.tempItem;
        snprintf(label, sizeof label, "%d. Calibration Temp", static_cast<int>(n));
        SetupPageItemF(AirItemY(p, n), label, item == n, "%d", static_cast<int>(cal.TEMP_CAL_AD_VALUE));
        snprintf(label, sizeof label, "%d. High Temp Slope", static_cast<int>(n + 1));
        SetupPageItemF(AirItemY(p, n + 1), label, item == n + 1, "%.2f", cal.HI_TEMP_SLOPE * 0.01);
        snprintf(label, sizeof label, "%d. Low Temp Slope", static_cast<int>(n + 2));
        SetupPageItemF(AirItemY(p, n + 2), label, item == n + 2, "%.2f", cal.LOW_TEMP_SLOPE * 0.01);
    }
    snprintf(label, sizeof label, "%d. Num Cal Points", static_cast<int>(p.countItem));
    SetupPageItemF(AirItemY(p, p.countItem), label, item == p.countItem, "%d", static_cast<int>(cal.NUM_CAL_PTS));
}

void DrawAirCalTable(const AirPageState& s, const AirCalPart& p, float headerY) {
    const INST_CAL& cal = G_instCal[p.inst];
    DrawText(31, p.textSize, DT_TEXT_LEFT, 260.0f, headerY, "%s", p.header);
    DrawText(31, p.textSize, DT_TEXT_RIGHT, 473.0f, headerY, "AD VALUE");
    const int32_t rows = AirCalRows(p);
    if (rows == 0) return;
    // The rows touch: one black rectangle under them all, then one batch of
    // grey lines, one under each row.
    const float top = AirRowY(p, 0);
    if (p.rowBoxRight > 0.0f) AirPageBox(260.0f, top, p.rowBoxRight, top + static_cast<float>(kAirRow * rows));
    SetupPageRowLines(top + static_cast<float>(kAirRow), rows);

    // On a fixed item this is -1, which matches no k, so no row is highlighted.
    const int32_t cursorRow = AirCursorRow(s, p, true);
    for (int32_t k = 0; k < rows; ++k) {
        const float y = AirRowY(p, k);
        const bool onRow = k == cursorRow;
        auto colour = [&](int32_t col) { return onRow && s.column == col ? 14 : 31; };
        auto box = [&](int32_t col) { return onRow && s.column == col ? DT_BOX : 0u; };
        const auto& pt = cal.points[k];
        const uint32_t dFlags = DT_TEXT_RIGHT | box(kAirColDisplay);
        // The stored value is the same integer in every case and only its unit differs: 1234 shows
        // as 123 with Tenths, the last digit cut and not rounded, as 1234 with Whole and as 123.4
        // with OneDecimal.
        switch (p.show) {
            case AirCalShow::Tenths:
                DrawText(colour(kAirColDisplay), p.textSize, dFlags, 360.0f, y, "%d",
                         static_cast<int>(pt.DISPLAY_VALUE / 10));
                break;
            case AirCalShow::Whole:
                DrawText(colour(kAirColDisplay), p.textSize, dFlags, 360.0f, y, "%d",
                         static_cast<int>(pt.DISPLAY_VALUE));
                break;
            case AirCalShow::OneDecimal:
                DrawText(colour(kAirColDisplay), p.textSize, dFlags, 360.0f, y, "%.1f", pt.DISPLAY_VALUE * 0.1);
                break;
        }
        DrawText(colour(kAirColAd), p.textSize, DT_TEXT_RIGHT | box(kAirColAd), p.adX, y, "%d",
                 static_cast<int>(pt.AD_VALUE));
    }
}

// The subtraction is done in 64 bits so that extreme readings cannot overflow. AirCalCopy stores
// this same figure, so AD_VALUE on the status line shows what a select would put into the row.
int32_t AirUncorrected(int32_t channel) {
    const ANALOG_CHANNEL& c = G_analogChannels[channel];
    return SetupPageSat(int64_t{c.value} - c.offset);
}

void DrawAirStatusLine(const AirCalPart& p, float y) {
    DrawText(14, 16.0f, DT_TEXT_LEFT, 260.0f, y, " Temp: %4d", static_cast<int>(GetAnalogValue(SENSORTEMP)));
    DrawText(14, 16.0f, DT_TEXT_RIGHT, 473.0f, y, " AD_VALUE: %4d", static_cast<int>(AirUncorrected(p.inst)));
    DrawText(14, 16.0f, DT_TEXT_RIGHT, 590.0f, y, " AD_TC: %4d", static_cast<int>(GetAnalogValue(p.inst)));
}

void AirToggleColumn(AirPageState& s) { s.column = s.column == kAirColDisplay ? kAirColAd : kAirColDisplay; }

// The push key is used up here: it changes the column and reports 0, so the page never sees it.
// Every other event is passed on.
int32_t AirPageTakeEvent(AirPageState& s, const SetupPageItems& items) {
    const int32_t event = SetupPageTakeEvent(s.cursor, items);
    if (event == kCalKeyPush) {
        AirToggleColumn(s);
        return 0;
    }
    return event;
}

int32_t AirPagePass(AirPageState& s, const AirCalPart& p, bool calShown, int32_t plainItems,
                    void (*draw)(bool calShown)) {
    const SetupPageItems items = AirPageItems(p, calShown, plainItems);
    // Wrapping comes before drawing because the item count may have shrunk since the last pass,
    // for instance after the point count was turned down. The event comes last, so a key acts on
    // the cursor position just drawn and its effect shows in the next pass.
    SetupPageWrap(s.cursor, items);
    draw(calShown);
    const int32_t event = AirPageTakeEvent(s, items);
    // Select is used up as well, even when the calibration is hidden and AirCalCopy does nothing.
    if (event != kCalKeySelect) return event;
    AirCalCopy(s, p, calShown);
    return 0;
}

// Takes the live reading into the item under the cursor: the sensor temperature for the
// temperature item, the raw reading for a row in its AD column. On other items, and in the display
// column, no value changes.
void AirCalCopy(const AirPageState& s, const AirCalPart& p, bool calShown) {
    if (!calShown) return;
    INST_CAL& cal = G_instCal[p.inst];
    const int32_t k = AirCursorRow(s, p, true);
    if (p.tempItem != 0 && s.cursor.item == p.tempItem)
        cal.TEMP_CAL_AD_VALUE = GetAnalogValue(SENSORTEMP);
    else if (k >= 0 && s.column == kAirColAd)
        cal.points[k].AD_VALUE = AirUncorrected(p.inst);
    BuildCalCurve(p.inst);
}

// True means that the turn belonged to the calibration part; on false the page has to handle its
// own item.
bool AirCalKnob(const AirPageState& s, const AirCalPart& p, bool calShown, int32_t d) {
    if (!calShown) return false;
    INST_CAL& cal = G_instCal[p.inst];
    const int32_t item = s.cursor.item;
    if (p.tempItem != 0 && item == p.tempItem) {
        cal.TEMP_CAL_AD_VALUE = SetupPageSat(int64_t{cal.TEMP_CAL_AD_VALUE} + d);
        return true;
    }
    if (p.tempItem != 0 && (item == p.tempItem + 1 || item == p.tempItem + 2)) {
        int32_t& slope = item == p.tempItem + 1 ? cal.HI_TEMP_SLOPE : cal.LOW_TEMP_SLOPE;
        // Limited to -50..50, which the page shows as -0.50 to 0.50: a slope of 48 turned by 5
        // stops at 50.
        slope = AirClamp(int64_t{slope} + d, -50, 50);
        return true;
    }
    if (item == p.countItem) {
        // Only the count changes. The points beyond it keep their values, so turning the count
        // down and up again brings the old rows back.
        cal.NUM_CAL_PTS = SetupPageAbsMod(int64_t{cal.NUM_CAL_PTS} + d, p.countMod);
        return true;
    }
    const int32_t k = AirCursorRow(s, p, true);
    if (k < 0) return false;
    auto& pt = cal.points[k];
    if (s.column == kAirColAd)
        pt.AD_VALUE = AirClamp(int64_t{pt.AD_VALUE} + d, 0, INT32_MAX);
    else
        pt.DISPLAY_VALUE = SetupPageSat(int64_t{pt.DISPLAY_VALUE} + int64_t{d} * p.displayStep);
    // The curve is derived from the points, so it has to be rebuilt after either column of a row
    // changes.
    BuildCalCurve(p.inst);
    return true;
}

void AirPageSave() {
    // Configuration and calibration are saved together, each writer having its loader at the same
    // index. The counts passed below are the lengths of these arrays and must grow with them.
    static constexpr SetupPageWriter kWriters[] = {{SaveAirdataConfig}, {SaveAirdataCal}};
    static constexpr void (*kLoads[])() = {LoadAirdataConfig, LoadAirdataCal};
    SetupPageSave(kWriters, 2, kLoads, 2);
}

// True when the air-data module is neither offline nor fed by another unit over the network, so
// the readings are this display's own.
bool AirLocalSensor() {
    const MODULE_CFG& m = G_modules[MOD_AIR];
    return m.hwMode != OFFLINE && m.netMode != NET_RCV;
}

bool AirAdminLocal() { return G_NVRam.adminUser == 1 && AirLocalSensor(); }

// One step past either end wraps: with n = 10, -1 gives 9 and 10 gives 0. The result stays within
// 0 to n - 1, and an n of 0 or less gives 0 instead of a division by zero.
int32_t AirWrap(int64_t v, int32_t n) {
    if (n <= 0) return 0;
    if (v < 0) v += n;
    const int64_t r = v % n;
    return static_cast<int32_t>(r < 0 ? -r : r);
}

// The 64-bit input lets callers add a knob turn first and limit afterwards without overflow.
int32_t AirClamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : static_cast<int32_t>(v); }

// Resets the pages' own state only; the calibration in G_instCal is not touched here.
void ResetAirdataPagesState() {
    ResetAirspeedPageState();
    ResetAltitudePageState();
    ResetAoaPageState();
    ResetOatPageState();
}
