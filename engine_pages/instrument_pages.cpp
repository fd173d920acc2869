// The set-up pages of the RPM instrument, of the thermocouples (EGT, CHT and
// TIT with their calibration table) and of the two trim senders, on the
// common page mechanics of engine_pages/setup_page.h.
#include <cstdio>

#include "core/nvram.h"
#include "engine/calibration.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine/engine.h"
#include "engine_pages/setup_page.h"
#include "records/engine_values.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "panel/buttons.h"
#include "panel/iop.h"
#include "records/setup_mode.h"
#include "ui/screen.h"

namespace {

// ------------------------------------------------------------------- RPM

SetupPageCursor g_rpmCursor;

// Items 1 to 5: the limit words, kept in tenths of RPM.
int32_t* RpmWord(INST_LIMITS& l, int32_t item) { return item <= 5 ? SetupPageLimitWord(l, item) : nullptr; }

// Shows the limits in whole RPM by dropping the tenths: a stored 27564 reads 2756. The stored
// words are not changed here.
void DrawRpmPage(bool live) {
    INST_LIMITS& l = G_instLimits[RPM];
    const int32_t item = g_rpmCursor.item;
    SetupPageClear();
    SetupPageTitle("Configure RPM");
    static constexpr const char* kLabels[5] = {"1. Max", "2. Red High At", "3. Yellow High At",
                                               "4. Yellow Mid-Band Top", "5. Yellow Mid-Band Botton"};
    for (int32_t i = 1; i <= 5; ++i)
        SetupPageItemF(static_cast<float>(55 + 13 * (i - 1)), kLabels[i - 1], item == i, "%d",
                       static_cast<int>(*RpmWord(l, i) / 10));
    SetupPageItem(120.0f, "6. Audio On/Off", SetupPageOnOff(l.AUDIO), item == 6);
    SetupPageItem(133.0f, "7. Instrument On/Off", SetupPageOnOff(l.ENABLE), item == 7);
    const int32_t pulses = l.SHIFT_ADJ;  // PULSES_PER_2REVS
    // Counts below 9 are shown as they are and larger ones halved, so 8 reads 8 and 9 reads 4.5.
    // The knob still works on the undivided word.
    if (pulses < 9)
        SetupPageItemF(146.0f, "8. Pulses Per 2 Revolutions", item == 8, "%d", static_cast<int>(pulses));
    else
        SetupPageItemF(146.0f, "8. Pulses Per 2 Revolutions", item == 8, "%.1f", pulses * 0.5);
    if (live) {
        // The remainder keeps the running count within three digits, so the text does not grow as
        // pulses accumulate.
        DrawText(14, 16.0f, DT_TEXT_LEFT, kSetupPageLabelX, 41.0f, "Pulse Count: %4d  ",
                 static_cast<int>(G_rpmPulseCount % 1000u));
        DrawCalLiveValue(RPM, 590, 41);
    }
    SetupPageMark(g_rpmCursor);
}

// Edits the item under the cursor by d detents. RpmWord gives null from item 6 on, which is what
// sends those items to the switch.
void RpmKnob(int32_t d) {
    INST_LIMITS& l = G_instLimits[RPM];
    const int32_t item = g_rpmCursor.item;
    // The integer division drops any odd remainder as it steps: 27564 goes to 27600 one detent up
    // and to 27400 one detent down. Results below zero are held at 0, and the sum is made in 64
    // bits so that a large word cannot overflow before it is limited.
    if (int32_t* w = RpmWord(l, item)) {
        // Whole hundreds of tenths: ten RPM a detent.
        const int64_t v = (int64_t{*w} + int64_t{100} * d) / 100 * 100;
        *w = v < 0 ? 0 : SetupPageSat(v);
        // Of the five limits, only the maximum calls for the pulse set-up to be run again, and it
        // must already be stored by then.
        if (item == 1) InitRpmPulse();
        return;
    }
    switch (item) {
        // Toggles once per call, whatever the size or sign of d; item 7 does the same.
        case 6: l.AUDIO = l.AUDIO != 0 ? 0 : 1; break;
        case 7: l.ENABLE = l.ENABLE != 0 ? 0 : 1; break;
        case 8:
            l.SHIFT_ADJ = SetupPageSat(int64_t{l.SHIFT_ADJ} + d);
            InitRpmPulse();
            break;
        default: break;
    }
}

// ------------------------------------------------------------ thermocouples

constexpr int32_t kTcItems = 11, kTcAdminItems = 16;
// The table starts below the sixteen fixed items: those end at 55 + 16 * 13 = 263, the headings
// stand at 276 and the first row at 289. TcItems derives its gap from the same constants, so the
// cursor and the rows stay aligned.
constexpr int32_t kTcHeadingY = 276, kTcTableY = 289;
// The two columns of a table row; tableMode holds the one that the knob edits.
constexpr int32_t kTableTemp = 0, kTableAd = 1;

// One state serves the EGT, CHT and TIT pages, so only one of them can be open at a time. The
// pointers are null until ConfigEgtChtPage has filled them, and the thermocouple helpers that read
// them must not run before that.
struct TcPageState {
    SetupPageCursor cursor;
    // While this is 0, the next call of ConfigEgtChtPage takes over its instrument, record
    // pointers and live flag; after that they stay fixed until the state is reset.
    int32_t initialised = 0;
    int32_t inst = EGT_1;
    INST_LIMITS* limits = nullptr;
    INST_CAL* cal = nullptr;
    // Taken once on entry, unlike the RPM and trim pages, which ask SetupPageLive on each call.
    int32_t live = 0;
    int32_t tableMode = kTableTemp;
};
TcPageState g_tc;

// Decides whether items 12 to 16 and the table rows exist at all. Drawing, item count and row
// handling all ask here, so they agree on what can be selected.
bool AdminItems() { return G_NVRam.adminUser == 1 && g_tc.live != 0; }

// The points the table shows: the count is held to what the record holds.
int32_t TcPoints() {
    const int32_t n = g_tc.cal->NUM_CAL_PTS;
    return n < 0 ? 0 : n > kCalMaxPoints ? kCalMaxPoints : n;
}

// Builds the item list from the present point count. With 5 points an admin has 21 items, where
// item 17 is the first table row; without admin rights the list ends at 11 and the gap after item
// 16 is not reached.
SetupPageItems TcItems() {
    SetupPageItems items;
    items.count = AdminItems() ? kTcAdminItems + TcPoints() : kTcItems;
    items.gapAfter = kTcAdminItems;
    items.gap = kTcTableY - (kSetupPageFirstY + kTcAdminItems * kSetupPageRow);  // 26: the headings
    return items;
}

// The shift adjust joins the limit words so that the knob and the held push can share their path.
// Items without a word must give null, because TcKnob tests for that before its switch.
int32_t* TcWord(INST_LIMITS& l, int32_t item) {
    return item == 10 ? &l.SHIFT_ADJ : SetupPageLimitWord(l, item);
}

// The TIT page opens only for these types; SetEngineTypeEnables switches on TIT_1 for the same
// four.
bool TurboType(int32_t type) {
    return type == ENGINE_4CYL_1TURBO || type == ENGINE_4CYL_2TURBO || type == ENGINE_6CYL_1TURBO ||
           type == ENGINE_6CYL_2TURBO;
}

const char* const kTcTitles[3] = {"Configure EGT", "Configure CHT", "Configure TIT"};
const char* TcTitle(int32_t inst) { return kTcTitles[inst == CHT_1 ? 1 : inst == TIT_1 ? 2 : 0]; }

// The thermocouple input without its reference correction.
int32_t UncorrectedInput(int32_t inst) {
    const ANALOG_CHANNEL& c = G_analogChannels[inst];
    return SetupPageSat(int64_t{c.value} - c.offset);
}

// Draws one row per calibration point, with the temperature on the left and the raw input on the
// right. The cursor item and tableMode together pick the single cell that is highlighted.
void DrawTcTable() {
    INST_CAL& cal = *g_tc.cal;
    const int32_t step = G_instEditStep[g_tc.inst];
    DrawText(31, 16.0f, DT_TEXT_LEFT, kSetupPageLabelX, static_cast<float>(kTcHeadingY), "TEMP F");
    DrawText(31, 16.0f, DT_TEXT_RIGHT, 473.0f, static_cast<float>(kTcHeadingY), "AD VALUE");
    // A long table runs below the page area: the rows are clipped to it.
    const GRL2_RECT area = {260, 41, 590, 459};
    // Shapes and text are clipped separately, so both clips have to be set here and both removed
    // at the end.
    GRL2_SetClipRect(&G_drawList, &area);
    GRL2_ClipText(G_curFontList, &area);
    // Each row is painted black under a separator line at its top; the rows
    // touch, so one rectangle and one batch of lines paint them all.
    const int32_t rows = TcPoints();
    if (rows > 0) {
        const float top = static_cast<float>(kTcTableY);
        GRL2_SetColorIndex(&G_drawList, 0);
        GRL2_Rect(&G_drawList, 260.0f, top, 590.0f, top + static_cast<float>(kSetupPageRow * rows), GRL2_MODE_TRIFAN);
        SetupPageRowLines(top, rows);
    }
    for (int32_t k = 1; k <= rows; ++k) {
        const float y = static_cast<float>(kTcTableY + kSetupPageRow * (k - 1));
        // Table rows follow item 16, so row k is item 16 + k: item 18 selects the second row.
        const bool onRow = g_tc.cursor.item == kTcAdminItems + k;
        auto colour = [&](int32_t col) { return onRow && g_tc.tableMode == col ? 14 : 31; };
        auto box = [&](int32_t col) { return onRow && g_tc.tableMode == col ? DT_BOX : 0u; };
        const auto& p = cal.points[k - 1];
        // The edit step turns the stored value into the shown one: with a step of 10, a stored
        // 2500 reads 250. A step of 0 shows the stored value and avoids a division by zero.
        DrawText(colour(kTableTemp), 16.0f, DT_TEXT_RIGHT | box(kTableTemp), 360.0f, y, "%d",
                 static_cast<int>(step != 0 ? p.DISPLAY_VALUE / step : p.DISPLAY_VALUE));
        DrawText(colour(kTableAd), 16.0f, DT_TEXT_RIGHT | box(kTableAd), 473.0f, y, "%d", static_cast<int>(p.AD_VALUE));
    }
    // Without this, the live readings that DrawTcPage draws next would be clipped to the table
    // area as well.
    GRL2_SetClipRect(&G_drawList, nullptr);
    GRL2_ClipText(G_curFontList, nullptr);
}

// Besides drawing, this brings an out-of-range point count in the record back into range, and does
// so before the table is drawn.
void DrawTcPage() {
    const int32_t n = g_tc.inst;
    INST_LIMITS& l = *g_tc.limits;
    INST_CAL& cal = *g_tc.cal;
    const int32_t item = g_tc.cursor.item;
    SetupPageClear();
    SetupPageTitle(TcTitle(n));
    static constexpr const char* kLabels[6] = {"1. Max (Top Of Gauge)", "2. Red High At", "3. Yellow High At",
                                               "4. Yellow Low At",      "5. Red Low At",  "6. Min (Bottom of Gauge)"};
    for (int32_t i = 1; i <= 6; ++i)
        SetupPageItemF(static_cast<float>(55 + 13 * (i - 1)), kLabels[i - 1], item == i, "%.0f",
                       ToDisplayUnits(n, *TcWord(l, i)) * 0.1);
    // A value outside 0 to 2 gives an empty text instead of a misleading setting.
    const char* audio = l.AUDIO == 0 ? " OFF" : l.AUDIO == 1 ? " ON" : l.AUDIO == 2 ? " ABOVE 1500 RPM" : "";
    SetupPageItem(133.0f, "7. Audio On/Off", audio, item == 7);
    SetupPageItem(146.0f, "8. Instrument On/Off", SetupPageOnOff(l.ENABLE), item == 8);
    SetupPageItem(159.0f, "9. Display Units", l.UNITS == 1 ? " CELSIUS" : " FAHRENHEIT", item == 9);
    SetupPageItemF(172.0f, "10. Shift Adjust", item == 10, "%.1f",
                   static_cast<double>(SetupPageRound(FromDisplayUnits(n, l.SHIFT_ADJ))) * 0.1);
    const int32_t type = G_engineCfg.engineType;
    // An unknown type is shown under the name of the standard four-cylinder engine, which keeps
    // the index inside G_engineTypes; the stored type is left alone.
    SetupPageItem(185.0f, "11. Engine Type",
                  G_engineTypes[type >= 0 && type < ENGINE_TYPE_COUNT ? type : ENGINE_STD_4CYL].name, item == 11);
    // The live line goes one row below the last fixed item: at 198 for the short list, and at 263
    // for the admin list, just above the table headings.
    int32_t lastItemY = 185;
    if (AdminItems()) {
        if (cal.NUM_CAL_PTS > kCalMaxPoints) cal.NUM_CAL_PTS = 19;
        if (cal.NUM_CAL_PTS < 0) cal.NUM_CAL_PTS = 0;
        SetupPageItemF(198.0f, "12. Calibration Temp", item == 12, "%d", static_cast<int>(cal.TEMP_CAL_AD_VALUE));
        SetupPageItemF(211.0f, "13. High Temp Slope", item == 13, "%.2f", cal.HI_TEMP_SLOPE * 0.01);
        SetupPageItemF(224.0f, "14. Low Temp Slope", item == 14, "%.2f", cal.LOW_TEMP_SLOPE * 0.01);
        SetupPageItemF(237.0f, "15. Num Cal Points", item == 15, "%d", static_cast<int>(cal.NUM_CAL_PTS));
        // This item has no value of its own; turning the knob on it shifts the raw values of all
        // points together.
        SetupPageItem(250.0f, "16. AD Adjust (ALL)", nullptr, item == 16);
        lastItemY = 250;
        DrawTcTable();
    }
    if (g_tc.live != 0) {
        DrawCalLiveValue(n, 590, 41);
        const float y = static_cast<float>(lastItemY + kSetupPageRow);
        DrawText(14, 16.0f, DT_TEXT_LEFT, kSetupPageLabelX, y, " Temp: %4d", static_cast<int>(GetAnalogValue(THRMCPL_TEMP)));
        // This is the same uncorrected figure that Select copies into a table row, so it can be
        // checked before it is captured.
        DrawText(14, 16.0f, DT_TEXT_RIGHT, 473.0f, y, " AD_VALUE: %4d", static_cast<int>(UncorrectedInput(n)));
        DrawText(14, 16.0f, DT_TEXT_RIGHT, 590.0f, y, " AD_TC: %4d", static_cast<int>(GetAnalogValue(n)));
    }
    SetupPageMark(g_tc.cursor);
}

// Sets the enable flag of every thermocouple from the engine type, replacing whatever was chosen
// by hand with item 8. For a four-cylinder engine with one turbo, EGT_1 to EGT_4, CHT_1 to CHT_4
// and TIT_1 come on and the rest go off.
void SetEngineTypeEnables(int32_t type) {
    bool on[kThermocoupleCount] = {};  // EGT_1..EGT_6, TIT_1, TIT_2, CHT_1..CHT_6
    // The offset from EGT_1 works only while the instrument numbers run without a break in the
    // order EGT, TIT, CHT.
    auto set = [&](int32_t first, int32_t last) {
        for (int32_t i = first; i <= last; ++i) on[i - EGT_1] = true;
    };
    switch (type) {
        case ENGINE_STD_4CYL:
        case ENGINE_4CYL_1TURBO:
        case ENGINE_4CYL_2TURBO:
            set(EGT_1, EGT_4);
            set(CHT_1, CHT_4);
            // The turbo variants share the cylinder ranges above and differ only in how many TIT
            // inputs they add.
            if (type != ENGINE_STD_4CYL) set(TIT_1, TIT_1);
            if (type == ENGINE_4CYL_2TURBO) set(TIT_2, TIT_2);
            break;
        case ENGINE_STD_6CYL:
        case ENGINE_6CYL_1TURBO:
        case ENGINE_6CYL_2TURBO:
            set(EGT_1, EGT_6);
            set(CHT_1, CHT_6);
            if (type != ENGINE_STD_6CYL) set(TIT_1, TIT_1);
            if (type == ENGINE_6CYL_2TURBO) set(TIT_2, TIT_2);
            break;
        case ENGINE_ROTAX:
            set(EGT_1, EGT_2);
            set(CHT_1, CHT_2);
            break;
        // Nothing is set, so all the thermocouples are switched off for this type.
        case ENGINE_SUBARU: break;
        // The range runs across the TIT numbers too, so any other type gets every thermocouple.
        default: set(EGT_1, CHT_6); break;
    }
    for (int32_t i = 0; i < kThermocoupleCount; ++i) G_instLimits[EGT_1 + i].ENABLE = on[i] ? 1 : 0;
}

// Applies d detents to the selected item: words first, then the settings, the admin values and
// finally the table rows, which fall to the default case.
void TcKnob(int32_t d) {
    const int32_t n = g_tc.inst;
    INST_LIMITS& l = *g_tc.limits;
    INST_CAL& cal = *g_tc.cal;
    const int32_t item = g_tc.cursor.item;
    if (int32_t* w = TcWord(l, item)) {
        // One display degree a detent; the shift adjust in tenths.
        *w = SetupPageAddDisplay(n, *w, item == 10 ? int64_t{d} : int64_t{10} * d);
        return;
    }
    switch (item) {
        case 7: l.AUDIO = SetupPageAbsMod(int64_t{l.AUDIO} + d, 3); break;
        case 8: l.ENABLE = l.ENABLE != 0 ? 0 : 1; break;
        case 9: l.UNITS = l.UNITS != 0 ? 0 : 1; break;
        case 11: {
            // Going past either end lands on the opposite end, however large the overshoot: a sum
            // of -3 selects ENGINE_M14_9CHT, and anything above that type selects ENGINE_STD_4CYL.
            const int64_t t = int64_t{G_engineCfg.engineType} + d;
            G_engineCfg.engineType = t < 0 ? ENGINE_M14_9CHT : t > ENGINE_M14_9CHT ? ENGINE_STD_4CYL : static_cast<int32_t>(t);
            SetEngineTypeEnables(G_engineCfg.engineType);
            break;
        }
        case 12: cal.TEMP_CAL_AD_VALUE = SetupPageSat(int64_t{cal.TEMP_CAL_AD_VALUE} + d); break;
        case 13: cal.HI_TEMP_SLOPE = SetupPageSat(int64_t{cal.HI_TEMP_SLOPE} + d); break;
        case 14: cal.LOW_TEMP_SLOPE = SetupPageSat(int64_t{cal.LOW_TEMP_SLOPE} + d); break;
        case 15: cal.NUM_CAL_PTS = SetupPageAbsMod(int64_t{TcPoints()} + d, 20); break;
        case 16:
            // Each raw value is held at 0 on its own, so the shift cannot always be undone: 3 and
            // 10 turned down by 5 become 0 and 5, and turning up by 5 gives 5 and 10.
            for (int32_t k = 0; k < TcPoints(); ++k) {
                const int64_t v = int64_t{cal.points[k].AD_VALUE} + d;
                cal.points[k].AD_VALUE = v < 0 ? 0 : SetupPageSat(v);
            }
            // Once after the loop is enough, since the curve is built from the finished points.
            BuildCalCurve(n);
            break;
        default: {
            // Item 17 is point 0. The bounds check keeps an item that has no row from reaching
            // outside the table.
            const int32_t k = item - kTcAdminItems - 1;
            if (k < 0 || k >= TcPoints()) break;
            auto& p = cal.points[k];
            // The temperature moves by the instrument's edit step, which is one shown unit when
            // the step is not 0; the raw value moves by one and stops at 0.
            if (g_tc.tableMode == kTableTemp) {
                p.DISPLAY_VALUE = SetupPageSat(int64_t{p.DISPLAY_VALUE} + int64_t{d} * G_instEditStep[n]);
            } else {
                const int64_t v = int64_t{p.AD_VALUE} + d;
                p.AD_VALUE = v < 0 ? 0 : SetupPageSat(v);
            }
            // Either column changes the curve, so it is rebuilt after both kinds of edit.
            BuildCalCurve(n);
            break;
        }
    }
}

// The TIT page of an engine without a turbocharger: the warning only.
void TitWarning() {
    SetupPageClear();
    DrawText(5, 17.0f, DT_INERT_080 | DT_TOP | DT_CENTER, 425.0f, 45.0f, "WARNING: Invalid Engine Type.");
    DrawText(5, 14.0f, DT_INERT_080 | DT_TOP | DT_CENTER, 425.0f, 65.0f,
             "(You must select a Turbo enabled engine type ");
    DrawText(5, 13.0f, DT_INERT_080 | DT_TOP | DT_CENTER, 425.0f, 81.0f,
             "from the Aircraft Info menu before configuring");
    DrawText(5, 13.0f, DT_INERT_080 | DT_TOP | DT_CENTER, 425.0f, 97.0f, "this instrument.)");
    // This screen has no items and handles the key itself. The key and the detents are taken even
    // when unused, so that neither is left over for the page that follows.
    const int32_t event = G_keyEvent;
    G_keyEvent = 0;
    SetupPageTakeDetents();
    if (CalKey(event) == kCalKeyReturn) {
        // Without the reset, the next thermocouple page opened would still hold TIT_1 as its
        // instrument.
        g_tc = TcPageState{};
        G_calPage = kCalPageMenu;
    }
}

void SaveTcPage() {
    static constexpr SetupPageWriter kWriters[] = {{WriteEgtChtCalFile}, {WriteEngineCfgFile}};
    static constexpr void (*kLoads[])() = {LoadEgtChtCalFile, LoadEngineCfgFile};
    SetupPageSave(kWriters, 2, kLoads, 2);
}

// ------------------------------------------------------------------ trims

constexpr int32_t kTrimFirstY = 41;
// Every trim sender is mapped to the same scale: one end at 0, the centre at 500 and the other end
// at 1000, whatever raw values the sender gives.
constexpr int32_t kTrimDisplay[3] = {0, 500, 1000};
// The trim items begin higher on the page than the others, so the cursor needs its own starting
// position; the reset below must use the same pair.
SetupPageCursor g_trimCursor{1, kTrimFirstY};

// Point k (0..2) takes a raw value; the curve keeps its three points.
void SetTrimPoint(int32_t n, int32_t k, int32_t raw) {
    INST_CAL& cal = G_instCal[n];
    cal.points[k].AD_VALUE = raw;
    cal.points[k].DISPLAY_VALUE = kTrimDisplay[k];
    cal.NUM_CAL_PTS = 3;
    BuildCalCurve(n);
}

// Serves both trims: n selects the records, the title and the labels, while the cursor is shared
// between them.
void DrawTrimPage(int32_t n, bool live) {
    INST_CAL& cal = G_instCal[n];
    INST_LIMITS& l = G_instLimits[n];
    const int32_t item = g_trimCursor.item;
    const bool ail = n == AIL_TRIM;
    SetupPageClear();
    SetupPageTitle(ail ? "Configure Aileron Trim" : "Configure Elevator Trim");
    static constexpr const char* kElev[3] = {"1. UP (AD_VALUE_0)", "2. CENTER (AD_VALUE_1)", "3. DOWN (AD_VALUE_2)"};
    static constexpr const char* kAil[3] = {"1. LEFT (AD_VALUE_0) ", "2. CENTER (AD_VALUE_1) ",
                                            "3. RIGHT (AD_VALUE_2) "};
    for (int32_t k = 0; k < 3; ++k)
        SetupPageItemF(static_cast<float>(kTrimFirstY + kSetupPageRow * k), (ail ? kAil : kElev)[k], item == k + 1,
                       "%d", static_cast<int>(cal.points[k].AD_VALUE));
    // Any other stored value is rewritten as 2, so that the record agrees with the ALWAYS ON text.
    if (l.ENABLE != 0 && l.ENABLE != 1) l.ENABLE = 2;
    SetupPageItem(80.0f, "4. Instrument On/Off",
                  l.ENABLE == 0   ? " OFF"
                  : l.ENABLE == 1 ? " AUTO HIDE"
                                  : " ALWAYS ON",
                  item == 4);
    if (live) DrawText(14, 16.0f, DT_TEXT_RIGHT, kSetupPageValueX, 25.0f, "%d", static_cast<int>(GetAnalogValue(n)));
    SetupPageMark(g_trimCursor);
}

}  // namespace

// Returns all the pages here to their first item. Clearing g_tc also makes the next thermocouple
// page take its instrument afresh.
void ResetInstrumentPagesState() {
    g_rpmCursor = SetupPageCursor{};
    g_tc = TcPageState{};
    g_trimCursor = SetupPageCursor{1, kTrimFirstY};
}

// Runs one pass of the page: refresh the input, draw, handle the event, then apply the detents. An
// edit therefore appears on the next pass.
void ConfigRpmPage() {
    SetupPageBegin();
    RefreshAnalogInput(RPM);
    SetupPageItems items;
    items.count = 8;
    SetupPageWrap(g_rpmCursor, items);
    DrawRpmPage(SetupPageLive());
    switch (SetupPageTakeEvent(g_rpmCursor, items)) {
        case kCalKeySave: {
            static constexpr SetupPageWriter kWriters[] = {{WriteEngineCfgFile}};
            static constexpr void (*kLoads[])() = {LoadEngineCfgFile};
            SetupPageSave(kWriters, 1, kLoads, 1);
            break;
        }
        case kSetupPageHeldPush:
            if (int32_t* w = RpmWord(G_instLimits[RPM], g_rpmCursor.item)) *w = 0;
            if (g_rpmCursor.item == 8) G_instLimits[RPM].SHIFT_ADJ = 0;
            break;
        default: break;
    }
    if (const int32_t d = SetupPageTakeDetents(); d != 0) RpmKnob(d);
}

// Accepts only the first instrument of each group. The n of the first call is the one that counts;
// later calls use the stored instrument until the state is reset.
void ConfigEgtChtPage(int32_t n) {
    if (n != EGT_1 && n != CHT_1 && n != TIT_1) return;
    SetupPageBegin();
    if (g_tc.initialised == 0) {
        g_tc.inst = n;
        g_tc.limits = &G_instLimits[n];
        g_tc.cal = &G_instCal[n];
        g_tc.initialised = 1;
        g_tc.live = SetupPageLive() ? 1 : 0;
    }
    n = g_tc.inst;
    // Tested on every call because item 11 of this same page can change the engine type: turning
    // it to a type without a turbo brings up the warning on the next call.
    if (n == TIT_1 && !TurboType(G_engineCfg.engineType)) {
        TitWarning();
        return;
    }
    RefreshAnalogInput(THRMCPL_TEMP);
    RefreshAnalogInput(n);
    SetupPageItems items = TcItems();
    SetupPageWrap(g_tc.cursor, items);
    DrawTcPage();

    // The key has to be looked at before SetupPageTakeEvent takes it.
    const bool leaving = CalKey(G_keyEvent) == kCalKeyReturn;
    const int32_t event = SetupPageTakeEvent(g_tc.cursor, items);
    // The return is essential: clearing the state sets the limits and cal pointers to null, and
    // the code below uses both.
    if (leaving) {
        g_tc = TcPageState{};
        SetupPageTakeDetents();
        return;
    }
    // Computed after the event, so it refers to the item the cursor is on now. Item 17 gives row
    // 0, and the fixed items give a negative row.
    const int32_t row = g_tc.cursor.item - kTcAdminItems - 1;
    const bool onRow = AdminItems() && row >= 0 && row < TcPoints();
    switch (event) {
        case kCalKeySelect:
            // Select captures a live reading: the thermocouple temperature input for item 12, or
            // the uncorrected input for a table row in its AD column. In the temperature column it
            // does nothing.
            if (g_tc.cursor.item == 12 && AdminItems()) {
                g_tc.cal->TEMP_CAL_AD_VALUE = GetAnalogValue(THRMCPL_TEMP);
            } else if (onRow && g_tc.tableMode == kTableAd) {
                g_tc.cal->points[row].AD_VALUE = UncorrectedInput(n);
                BuildCalCurve(n);
            }
            break;
        case kCalKeySave: SaveTcPage(); break;
        case kCalKeyPush: g_tc.tableMode = g_tc.tableMode == kTableTemp ? kTableAd : kTableTemp; break;
        case kSetupPageHeldPush:
            // Clears a limit or the shift adjust; the remaining items give null and keep their
            // values.
            if (int32_t* w = TcWord(*g_tc.limits, g_tc.cursor.item)) *w = 0;
            break;
        default: break;
    }
    if (const int32_t d = SetupPageTakeDetents(); d != 0) {
        TcKnob(d);
        // Item 15 may have changed the number of rows, so the list is rebuilt and the cursor
        // checked against it, with a second drawing only if SetupPageWrap returns true.
        items = TcItems();
        if (SetupPageWrap(g_tc.cursor, items)) DrawTcPage();
    }
}

void ConfigTrimPage(int32_t n) {
    if (n != ELEV_TRIM && n != AIL_TRIM) return;
    SetupPageBegin();
    RefreshAnalogInput(n);
    SetupPageItems items;
    items.count = 4;
    items.firstY = kTrimFirstY;
    SetupPageWrap(g_trimCursor, items);
    DrawTrimPage(n, SetupPageLive());
    // Kept from before the event, so that Select stores into the item that was highlighted when
    // the page was drawn.
    const int32_t item = g_trimCursor.item;
    switch (SetupPageTakeEvent(g_trimCursor, items)) {
        case kCalKeySelect:
            // The present reading becomes the raw value of the selected point: with the trim
            // centred, Select on item 2 ties that reading to 500.
            if (item >= 1 && item <= 3) SetTrimPoint(n, item - 1, GetAnalogValue(n));
            break;
        case kCalKeySave: {
            static constexpr SetupPageWriter kWriters[] = {{WriteEngineCalFile}, {WriteEngineCfgFile}};
            static constexpr void (*kLoads[])() = {LoadEngineCalFile, LoadEngineCfgFile};
            SetupPageSave(kWriters, 2, kLoads, 2);
            break;
        }
        default: break;
    }
    if (const int32_t d = SetupPageTakeDetents(); d != 0) {
        const int32_t k = g_trimCursor.item - 1;
        // Fine adjustment of a captured point, one raw count per detent; going through
        // SetTrimPoint rebuilds the curve as well.
        if (k >= 0 && k < 3) {
            SetTrimPoint(n, k, SetupPageSat(int64_t{G_instCal[n].points[k].AD_VALUE} + d));
        } else if (g_trimCursor.item == 4) {
            INST_LIMITS& l = G_instLimits[n];
            // Steps once per call and in one direction only, from OFF to AUTO HIDE to ALWAYS ON
            // and back to OFF.
            l.ENABLE = l.ENABLE == 0 ? 1 : l.ENABLE == 1 ? 2 : 0;
        }
    }
}
