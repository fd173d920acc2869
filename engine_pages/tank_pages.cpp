// The fuel tanks' set-up page (limits, units and the calibration table with
// its ground and flight columns) and the tank columns of the engine page.
#include <cstdio>
#include <cstring>

#include "core/numeric.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "engine/tanks.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine_pages/page.h"
#include "engine_pages/setup_page.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "panel/iop.h"

namespace {

// Edits one fuel tank's limits and calibration on a set-up page, and draws the tanks' level
// columns. ConfigFuelTankPage runs once a frame: it samples, draws, then applies the key and the
// knob straight to G_instLimits and G_tankCal, so edits count before SAVE writes them. A changed
// calibration is followed by BuildTankSegments. For the columns the order is PlaceTankGauge, which
// lays out the block, BuildTankGauge, which records the drawing and its handles, and
// UpdateTankTexts, which works out text and fill and has UpdateTankGauge move the drawing.
bool IsTank(int32_t n) { return n >= TANK_1 && n <= TANK_4; }

int32_t Sat(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

}  // namespace

namespace {

constexpr int32_t kColumnQuantity = 0, kColumnGround = 1, kColumnFlight = 2;
constexpr int32_t kTableY = 172, kHeadingY = 159;

// One state serves all four tanks. NEXT and PREV leave the column alone, so a whole A/D column can
// be captured row after row.
struct TankPageState {
    SetupPageCursor cursor;
    int32_t column = kColumnQuantity;
};
TankPageState g_tankPage;

// The unit is taken from the fuel flow record whichever tank is shown; a word other than 1 counts
// as gallons.
int32_t FuelUnits() { return G_instLimits[FUEL_FLOW].UNITS == 1 ? 1 : 0; }

SetupPageItems TankItems(int32_t n, bool live) {
    SetupPageItems items;
    // Items 8 and up are the table rows. When this display does not measure the engine, the point
    // count and the table are left out and six items remain.
    items.count = live ? 7 + TankPointCount(G_tankCal[n - TANK_1].numCalPts) : 6;
    items.gapAfter = 7;
    items.gap = kTableY - (kSetupPageFirstY + 7 * kSetupPageRow);  // 26: the headings
    return items;
}

void DrawTankPage(int32_t n, bool live) {
    TANK_CAL& tc = G_tankCal[n - TANK_1];
    INST_LIMITS& l = G_instLimits[n];
    const SetupPageCursor& c = g_tankPage.cursor;
    const int32_t units = FuelUnits();
    SetupPageClear();
    static constexpr const char* kTitles[4] = {"Configure Fuel Tank #1", "Configure Fuel Tank #2",
                                               "Configure Fuel Tank #3", "Configure Fuel Tank #4"};
    SetupPageTitle(kTitles[n - TANK_1]);
    char text[48];
    const char* kQuantityLabels[3] = {"1. TankSize", "2. Yellow Low At", "3. Red Low At"};
    const int32_t words[3] = {l.MAX, l.YELLOW_LOW, l.RED_LOW};
    for (int i = 0; i < 3; ++i) {
        SetupPageQuantityText(n, words[i], units, text, sizeof text);
        SetupPageItem(55.0f + 13.0f * i, kQuantityLabels[i], text, c.item == i + 1);
    }
    SetupPageItem(94.0f, "4. Audio On/Off", SetupPageAudio(l.AUDIO), c.item == 4);
    SetupPageItem(107.0f, "5. Instrument On/Off", SetupPageOnOff(l.ENABLE), c.item == 5);
    SetupPageItem(120.0f, "6. Units", SetupPageFuelUnits(units), c.item == 6);
    if (live) {
        const int32_t count = tc.numCalPts < 0 ? 0 : tc.numCalPts > kTankMaxPoints ? kTankMaxPoints : tc.numCalPts;
        SetupPageItemF(133.0f, "7. Num Cal Points", c.item == 7, "%d", static_cast<int>(count));
        DrawText(31, 16.0f, DT_TEXT_LEFT, 260.0f, static_cast<float>(kHeadingY), "%s", SetupPageFuelUnits(units));
        DrawText(31, 16.0f, DT_TEXT_RIGHT, 455.0f, static_cast<float>(kHeadingY), "AD VAL GROUND");
        DrawText(31, 16.0f, DT_TEXT_RIGHT, 590.0f, static_cast<float>(kHeadingY), "AD VAL FLIGHT");
        const int32_t rows = TankPointCount(tc.numCalPts);
        for (int32_t k = 0; k < rows; ++k) {
            const float y = static_cast<float>(kTableY + kSetupPageRow * k);
            GRL2_SetColorIndex(&G_drawList, 0);
            GRL2_Rect(&G_drawList, 260.0f, y, 590.0f, y + 13.0f, GRL2_MODE_TRIFAN);
            GRL2_SetColorIndex(&G_drawList, 10);
            GRL2_PenWidth(&G_drawList, 1.5f);
            const float line[] = {260.0f, y, 590.0f, y};
            GRL2_AddPoints(&G_drawList, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
            const bool onRow = c.item == 8 + k;
            // Just the active column of the cursor's row is highlighted and framed; it is the cell
            // that the knob changes.
            auto colour = [&](int32_t col) { return onRow && g_tankPage.column == col ? 14 : 31; };
            auto box = [&](int32_t col) { return onRow && g_tankPage.column == col ? DT_BOX : 0u; };
            SetupPageQuantityText(n, tc.points[k].displayValue, units, text, sizeof text);
            DrawText(colour(kColumnQuantity), 16.0f, DT_TEXT_LEFT | box(kColumnQuantity), 260.0f, y, "%s", text);
            DrawText(colour(kColumnGround), 16.0f, DT_TEXT_LEFT | box(kColumnGround), 425.0f, y, "%d",
                     static_cast<int>(tc.points[k].adGround));
            DrawText(colour(kColumnFlight), 16.0f, DT_TEXT_RIGHT | box(kColumnFlight), 590.0f, y, "%d",
                     static_cast<int>(tc.points[k].adFlight));
        }
        DrawText(14, 16.0f, DT_TEXT_RIGHT, 473.0f, 146.0f, " AD_VALUE: %4d", static_cast<int>(GetAnalogValue(n)));
        DrawCalLiveValue(n, 590, 41);
    }
    SetupPageMark(c);
}

void TankKnob(int32_t n, int32_t detents) {
    TANK_CAL& tc = G_tankCal[n - TANK_1];
    INST_LIMITS& l = G_instLimits[n];
    const int32_t item = g_tankPage.cursor.item;
    // Litres are shown without decimals, so a detent moves 10 tenths, one visible litre. This step
    // is for quantities; the A/D columns use G_instEditStep directly.
    const int64_t s = FuelUnits() == 1 ? 10 : G_instEditStep[n];
    switch (item) {
        case 1: l.MAX = SetupPageAddDisplay(n, l.MAX, s * detents); break;
        case 2: l.YELLOW_LOW = SetupPageAddDisplay(n, l.YELLOW_LOW, s * detents); break;
        case 3: l.RED_LOW = SetupPageAddDisplay(n, l.RED_LOW, s * detents); break;
        case 4: l.AUDIO = SetupPageAbsMod(int64_t{l.AUDIO} + detents, 3); break;
        case 5: l.ENABLE = l.ENABLE == 0 ? 1 : 0; break;
        case 6: {
            const int32_t u = WrapIndex(FuelUnits(), 2, detents > 0 ? 1 : -1);
            l.UNITS = u;
            // FuelUnits reads this word, so without the second store the page would go on showing
            // the old unit.
            G_instLimits[FUEL_FLOW].UNITS = u;
            break;
        }
        case 7: {
            // The count steps round 1..15, the points the table holds.
            const int64_t v = (int64_t{TankPointCount(tc.numCalPts)} - 1 + detents) % kTankMaxPoints;
            // v is the count less one, and a negative remainder is lifted by 15: from 1 point, one
            // detent back gives -1, then 14, then a count of 15.
            tc.numCalPts = static_cast<int32_t>(v < 0 ? v + kTankMaxPoints : v) + 1;
            BuildTankSegments(n);
            break;
        }
        default: {
            const int32_t k = item - 8;
            if (k < 0 || k >= TankPointCount(tc.numCalPts)) break;
            TANK_POINT& p = tc.points[k];
            if (g_tankPage.column == kColumnQuantity) {
                p.displayValue = SetupPageAddDisplay(n, p.displayValue, s * detents);
            } else if (g_tankPage.column == kColumnGround) {
                const int32_t v = Sat(int64_t{p.adGround} + int64_t{detents} * G_instEditStep[n]);
                p.adGround = v < 0 ? 0 : v;
            } else {
                p.adFlight = Sat(int64_t{p.adFlight} + int64_t{detents} * G_instEditStep[n]);
            }
            BuildTankSegments(n);
            break;
        }
    }
}

void SaveTankPage() {
    // Both files are written because the page edits limits and calibration alike; SetupPageSave
    // reloads them after both writes succeed. The counts passed below must follow the arrays.
    static constexpr SetupPageWriter kWriters[] = {{WriteEngineCfgFile}, {WriteTankCalFile}};
    static constexpr void (*kLoads[])() = {LoadEngineCfgFile, LoadTankCalFile};
    SetupPageSave(kWriters, 2, kLoads, 2);
}

}  // namespace

void ResetTankPageState() { g_tankPage = TankPageState{}; }

void ConfigFuelTankPage(int32_t n) {
    if (!IsTank(n)) return;
    SetupPageBegin();
    // Sampled before drawing, so the live value shown and a value captured by SELECT rest on this
    // frame's refresh. The results are ignored; the page reads GetAnalogValue.
    for (int i = 0; i < 41; ++i) RefreshAnalogInput(n);
    const bool live = SetupPageLive();
    SetupPageItems items = TankItems(n, live);
    // The list may have shrunk from a table to six items since the last frame, and the cursor must
    // be valid before it is drawn.
    SetupPageWrap(g_tankPage.cursor, items);
    DrawTankPage(n, live);

    TANK_CAL& tc = G_tankCal[n - TANK_1];
    const int32_t event = SetupPageTakeEvent(g_tankPage.cursor, items);
    // Item 8 is table row 0, so items 1 to 7 give a negative row and fail the test below.
    const int32_t row = g_tankPage.cursor.item - 8;
    const bool onRow = live && row >= 0 && row < TankPointCount(tc.numCalPts);
    switch (event) {
        case kCalKeySelect:
            if (onRow && g_tankPage.column != kColumnQuantity) {
                const int32_t input = GetAnalogValue(n);
                if (g_tankPage.column == kColumnGround)
                    tc.points[row].adGround = input;
                else
                    tc.points[row].adFlight = input;
                BuildTankSegments(n);
            }
            break;
        case kCalKeySave: SaveTankPage(); break;
        case kCalKeyPush: g_tankPage.column = (g_tankPage.column + 1) % 3; break;
        case kSetupPageHeldPush: {
            INST_LIMITS& l = G_instLimits[n];
            if (g_tankPage.cursor.item == 1) l.MAX = 0;
            if (g_tankPage.cursor.item == 2) l.YELLOW_LOW = 0;
            if (g_tankPage.cursor.item == 3) l.RED_LOW = 0;
            break;
        }
        default: break;
    }
    // Applied after the key: when NEXT and a turn arrive in one frame, the turn edits the item
    // just reached.
    if (const int32_t d = SetupPageTakeDetents(); d != 0) TankKnob(n, d);
    // The knob may have changed the number of points, so the range is worked out anew, and the
    // page is redrawn if the cursor had to move.
    items = TankItems(n, live);
    if (SetupPageWrap(g_tankPage.cursor, items)) DrawTankPage(n, live);
}

// ---------------------------------------------------------------- tank columns

namespace {

// Layout block words of a tank column beyond the shared arrangement: the
// column rectangle is shape 0, its fourth extent word the fill travel, its
// spare word the count of tick lines (shapes 1 to 3).
constexpr int kTankRect = kLbShapes[0];
constexpr int kTankTravel = kTankRect + 5;
constexpr int kTankTicks = kTankRect + 7;
constexpr int32_t kTankTextFlags = 138;  // centred

constexpr LAYOUT_BLOCK MakeTankTemplate() {
    LAYOUT_BLOCK b{};
    const int32_t rect[8] = {5, 0, 15, 46, 0, 46, 0, 3};
    for (int i = 0; i < 8; ++i) b.w[kTankRect + i] = rect[i];
    // The quarters of the height 46, cut to whole pixels: 11.5, 23 and 34.5.
    const int32_t ticks[3] = {11, 23, 34};
    for (int t = 0; t < 3; ++t) {
        b.w[kLbShapes[1 + t]] = 3;
        b.w[kLbShapes[1 + t] + 1] = ticks[t];
        b.w[kLbShapes[1 + t] + 2] = 17;
        b.w[kLbShapes[1 + t] + 3] = ticks[t];
    }
    // x 10 is the middle of the column and y 48 lies two pixels below it. The two records differ
    // in text size, 13 or 16, and UpdateTankGauge picks one by layout.
    const int32_t text0[5] = {10, 48, 13, kTankTextFlags, 31};
    const int32_t text1[5] = {10, 48, 16, kTankTextFlags, 31};
    // The TANK(S) label's anchor: centred on the column, as far below the
    // origin as the label stands above it (the page mirrors it), so that the
    // label ends just above the column.
    const int32_t anchor0[5] = {10, 16, 13, kTankTextFlags, 31};
    const int32_t anchor1[5] = {10, 16, 16, kTankTextFlags, 31};
    for (int i = 0; i < 5; ++i) {
        b.w[kLbText0 + i] = text0[i];
        b.w[kLbText1 + i] = text1[i];
        b.w[kLbAnchor0 + i] = anchor0[i];
        b.w[kLbAnchor1 + i] = anchor1[i];
    }
    return b;
}

// A smaller column, 7 by 30, with no ticks. Words it does not set keep their old contents, so the
// caller clears the block first.
void SetAuxTankBlock(int32_t* b) {
    const int32_t rect[8] = {0, 0, 7, 30, 0, 30, 0, 0};
    for (int i = 0; i < 8; ++i) b[kTankRect + i] = rect[i];
    const int32_t text0[5] = {4, 33, 13, kTankTextFlags, 31};
    const int32_t text1[5] = {4, 33, 16, kTankTextFlags, 31};
    for (int i = 0; i < 5; ++i) {
        b[kLbText0 + i] = text0[i];
        b[kLbText1 + i] = text1[i];
    }
}

// The text of a value, cut to the 7 characters its record holds.
void SetText(INST_VALUE& v, const char* text) {
    const size_t n = strnlen(text, sizeof v.text - 1);
    std::memcpy(v.text, text, n);
    v.text[n] = '\0';
}

// The clip rectangle takes 16-bit edges; a plain cast could wrap a large coordinate to the other
// side.
int16_t ClampI16(int32_t v) { return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v); }

}  // namespace

// The main tanks' column: a 10-pixel column with three tick lines and the
// quantity below it.
extern const LAYOUT_BLOCK G_tankTemplate;
const LAYOUT_BLOCK G_tankTemplate = MakeTankTemplate();

// With numEgt above 5 in layout 0, tanks 3 and 4 give up their place, and PlaceTankGauge moves the
// main tanks there.
bool TankHidden(int32_t n) {
    return (n == TANK_3 || n == TANK_4) && G_engineCfg.numEgt > 5 && G_engLayout == 0;
}

void PlaceTankGauge(int32_t n) {
    if (!IsTank(n)) return;
    INST_GAUGE& g = G_instGauge[n];
    const int row = G_engLayout == 1 ? 1 : 0;
    std::memset(g.layout, 0, sizeof g.layout);
    if (n == TANK_3 || n == TANK_4) {
        g.x = G_instPosTable[row][n].x;
        g.y = G_instPosTable[row][n].y;
        SetAuxTankBlock(g.layout);
    } else if (G_engineCfg.numEgt > 5 && G_engLayout == 0) {
        const INST_POS* p = G_instPosTable[0];
        // Shifts both main tanks by the distance between tanks 1 and 3: if those stood at x 300
        // and 260, tank 1 would go to 260 and tank 2 would also move 40 to the left.
        g.x = EngSat(int64_t{p[n].x} - (int64_t{p[TANK_1].x} - p[TANK_3].x));
        g.y = p[n].y;
        std::memcpy(g.layout, G_tankTemplate.w, sizeof g.layout);
    } else {
        g.x = G_instPosTable[row][n].x;
        g.y = G_instPosTable[row][n].y;
        std::memcpy(g.layout, G_tankTemplate.w, sizeof g.layout);
        if (G_engLayout == 1) GaugeScale(n, 150.0f);
    }
    g.units = G_instLimits[n].UNITS;
    g.enable = G_instLimits[n].ENABLE;
    GaugeTranslate(n);
    SetGaugeState(n, kGaugePlaced);
    // A disabled tank stops at the placed state with nothing drawn, and UpdateTankGauge then
    // passes it over.
    if (G_instLimits[n].ENABLE != 0) BuildTankGauge(n);
}

void BuildTankGauge(int32_t n) {
    if (!IsTank(n) || TankHidden(n)) return;
    int32_t* b = G_instGauge[n].layout;
    const float x0 = static_cast<float>(b[kTankRect]), y0 = static_cast<float>(b[kTankRect + 1]);
    const float x1 = static_cast<float>(b[kTankRect + 2]), y1 = static_cast<float>(b[kTankRect + 3]);
    GRL2_TRSOff(&G_drawList);
    const GRL2_RECT clip = {ClampI16(b[kTankRect]), ClampI16(b[kTankRect + 1]), ClampI16(b[kTankRect + 2]),
                            ClampI16(b[kTankRect + 3])};
    // The fill is drawn at full height and later slid down; clipping to the column hides the part
    // that slides out.
    GRL2_SetClipRect(&G_drawList, &clip);
    // The two handles are kept in the block so that UpdateTankGauge can change colour and height
    // without building again.
    b[kLbColorHandle] = GRL2_SetColorIndex(&G_drawList, 31);
    b[kLbMoveHandle] = GRL2_Translate(&G_drawList, 0.0f, 0.0f);
    // Brightest along the centre line: half colour and alpha on the sides.
    const float* c = G_palette[31];
    const float half[4] = {c[0] * 0.5f, c[1] * 0.5f, c[2] * 0.5f, 0.5f};
    const float xs[3] = {x0, (x0 + x1) * 0.5f, x1};
    float v[6 * 6];
    for (int i = 0; i < 3; ++i) {
        const float* col = i == 1 ? c : half;
        for (int j = 0; j < 2; ++j) {
            float* p = &v[(2 * i + j) * 6];
            p[0] = xs[i];
            // Bottom and top alternate, as a triangle strip needs to cover the column with six
            // vertices.
            p[1] = j == 0 ? y1 : y0;
            for (int k = 0; k < 4; ++k) p[2 + k] = col[k];
        }
    }
    GRL2_AddPoints(&G_drawList, v, 6, 6, 0.0f, 0.0f, GRL2_MODE_TRISTRIP);
    GRL2_EndColorIndex(&G_drawList);
    // Clip and translation end here, so the outline and ticks stay put while the fill moves.
    GRL2_SetClipRect(&G_drawList, nullptr);
    GRL2_TRSOff(&G_drawList);
    GRL2_SetColorIndex(&G_drawList, 31);
    float lines[4 * 4 * 2 + 3 * 4];
    int k = 0;
    const float sides[16] = {x0, y0, x1, y0, x1, y0, x1, y1, x1, y1, x0, y1, x0, y1, x0, y0};
    for (float s : sides) lines[k++] = s;
    const int ticks = b[kTankTicks] < 0 ? 0 : b[kTankTicks] > 3 ? 3 : b[kTankTicks];
    for (int t = 0; t < ticks; ++t)
        for (int i = 0; i < 4; ++i) lines[k++] = static_cast<float>(b[kLbShapes[1 + t] + i]);
    // k counts floats, two to a point: with three ticks 16 + 12 = 28 floats make 14 points, or 7
    // lines.
    GRL2_AddPoints(&G_drawList, lines, 2, k / 2, 0.0f, 0.0f, GRL2_MODE_LINES);
    GRL2_EndColorIndex(&G_drawList);
    SetGaugeState(n, kGaugeBuilt);
}

void UpdateTankTexts() {
    const int32_t unitsSource = FUEL_FLOW;
    for (int32_t n = TANK_1; n <= TANK_4; ++n) {
        INST_VALUE& v = G_instValue[n];
        const INST_LIMITS& l = G_instLimits[n];
        if (TankHidden(n)) {
            v.sensorValid = 0;
            continue;
        }
        const bool main = n == TANK_1 || n == TANK_2;
        if (v.sensorValid == 1) {
            int64_t q;
            bool atLeast = false;
            // With auxValue 1 a quantity below MAX is treated as a lower bound: a main tank shows
            // it with a plus sign, a display value of 127 as 12+.
            if (v.auxValue == 1) {
                q = v.value < l.MAX ? v.value : l.MAX;
                atLeast = q != l.MAX;
            } else {
                q = v.value < 0 ? 0 : v.value > l.MAX ? l.MAX : v.value;
                // With a negative MAX the line above would give 0 for a negative value, which is
                // above MAX.
                if (l.MAX < 0) q = l.MAX;
            }
            const int32_t d = ToDisplayUnits(unitsSource, static_cast<int32_t>(q));
            // The digit is taken without its sign, so that -15 prints as -1.5 and not as -1.-5.
            const int r = static_cast<int>(d % 10 < 0 ? -(d % 10) : d % 10);
            char text[24];
            if (!main)
                snprintf(text, sizeof text, "%d", static_cast<int>(d / 10));
            else if (atLeast)
                snprintf(text, sizeof text, "%d+", static_cast<int>(d / 10));
            else
                snprintf(text, sizeof text, "%d.%d", static_cast<int>(d / 10), r);
            SetText(v, text);
            // Done after the text is made: the lower bound gives way to MAX, so the column is
            // drawn full unless the range is empty.
            if (v.auxValue == 1) q = l.MAX;
            AlarmColor(n);
            const int64_t span = int64_t{l.MAX} - l.MIN;
            // Whole-number division drops the fraction: 150 in a range of 0 to 400 gives 37. An
            // empty range gives 0 instead of a division by zero.
            v.percent = span == 0 ? 0 : Sat(100 * (q - l.MIN) / span);
        } else {
            SetText(v, "--");
            v.percent = 0;
        }
        if (l.ENABLE != 0) UpdateTankGauge(n);
    }
}

// The handles in the block can be used once BuildTankGauge has run, hence the state test.
void UpdateTankGauge(int32_t n) {
    if (!IsTank(n) || TankHidden(n) || GaugeState(n) != kGaugeBuilt) return;
    const int32_t* b = G_instGauge[n].layout;
    const INST_VALUE& v = G_instValue[n];
    ChangeColorIndex(&G_drawList, b[kLbColorHandle], v.alarmColor & 0xFFFF);
    const int64_t travel = b[kTankTravel];
    // How far the full-height fill is pushed down: with travel 46 and 25 percent, 46 - 11 = 35
    // pixels, which leaves the lowest 11 in view.
    const int64_t dy = travel - int64_t{v.percent} * travel / 100;
    ChangeTranslate(&G_drawList, b[kLbMoveHandle], 0.0f, static_cast<float>(dy));
    const int t = G_engLayout == 1 ? kLbText1 : kLbText0;
    char text[sizeof v.text + 1] = {};
    std::memcpy(text, v.text, sizeof v.text);
    EngineText(31, static_cast<float>(b[t + kAnSize]), static_cast<uint32_t>(b[t + kAnFlags]),
               static_cast<float>(b[t + kAnX]), static_cast<float>(b[t + kAnY]), "%s", text);
}
