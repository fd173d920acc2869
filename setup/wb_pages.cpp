// Weight and balance (CHECK sub-page 21): the station loads set with knob 0,
// payload, fuel, takeoff weight and the two CGs checked against the aircraft's
// limits, the CG marker on the picture; its configuration page (22) edits the
// station table. Both work on the stores of the aircraft file and save with
// WriteAircraftFile. Main loop only.
#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/engine.h"
#include "records/engine_values.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "setup/aircraft_data.h"
#include "setup/check_pages.h"
#include "setup/setup.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

// Turns the station table into weights, moments and CGs and shows them against the limits. Except
// on a page switch, WbPage applies one event to the selected station, recomputes everything from
// the table, recolours the boxes and the marker through their handles and then draws the figures,
// so no result is carried from one pass to the next. WbConfigPage splits this work: event 0 draws,
// and the other events change state. Both pages share G_wbStations, G_wbConfig and the selections
// below. PrepareWbStatic has to run before WbPage, because it fills the box handles and supplies a
// missing density.
int32_t G_wbSel = 2;
// Unlike G_wbSel, this index may rest on stations 0 and 1. Neither index is trusted as it stands:
// SelectedLoad and SelectedConfig bring them back into the table, whose length can change under
// them.
int32_t G_wbCfgSel = 2;
// An index into kCfgColumnX. StepConfigField acts on the values 1, 3, 5, 6 and 9; any other value
// makes a knob step do nothing.
int32_t G_wbCfgField = 1;

namespace {

// The result boxes: takeoff weight, full-fuel CG, minimum-fuel CG.
constexpr int kResultBoxes[3] = {kWbResultBoxes, kWbResultBoxes + 1, kWbResultBoxes + 2};

// Key events.
constexpr int32_t kPrev = 2, kNext = 3, kSwitchPage = 4, kSave = 5, kKnobPush = 6, kKnobUp = 100, kKnobDown = -100;

// Palette entries.
constexpr int kBlack = 0, kRed = 2, kGreen = 5, kGrey = 8, kLabel = 14, kWhite = 31;

// Where a cursor goes when nothing is selected: far off the screen.
constexpr float kHidden = -1000.0f;

// The first station that can be loaded on sub-page 21.
constexpr int32_t kFirstLoad = 2;

// The right edge of each configuration column: cursor x by G_wbCfgField.
constexpr int32_t kCfgColumnX[10] = {180, 180, 190, 260, 270, 340, 380, 460, 470, 580};
// The indexes left out are the unit columns (2, 4, 8) and the computed moment (7), which the
// cursor passes over. A new editable column needs an entry here, in NextConfigField and in
// StepConfigField.
constexpr int32_t kFieldQuantity = 1, kFieldLength = 3, kFieldX = 5, kFieldY = 6, kFieldDensity = 9;

// The stations the store really holds.
int32_t StationCount() {
    // Held to 0..kWbStations because the loops of both pages index G_wbStations up to this number.
    const int32_t n = G_wbStationCount;
    return n < 0 ? 0 : n > kWbStations ? kWbStations : n;
}

// Bounded so that a text filling its whole field without a terminator is not read past its end.
// For the same reason these texts are printed with "%.*s" and this length.
int TextLen(const char* text) { return static_cast<int>(strnlen(text, kAircraftText)); }

// The first letter decides: a liquid station's quantity is a volume that must be multiplied by the
// density, any other quantity is already a weight.
bool IsLiquid(const WB_STATION& s) { return s.type[0] == 'L' || s.type[0] == 'l'; }

// 1..4 for a station named TANK1 .. TANK4 (any case), else 0.
int TankNumber(const WB_STATION& s) {
    // The length test comes first and makes desc[4] the last character: "tank3" gives 3, while
    // "TANK12" and "TANK" give 0.
    if (TextLen(s.desc) != 5 || strncasecmp(s.desc, "TANK", 4) != 0) return 0;
    return s.desc[4] >= '1' && s.desc[4] <= '4' ? s.desc[4] - '0' : 0;
}

// The size of fuel tank n (1..4) in whole fuel display units; 0 when the tank
// is not configured.
int32_t TankCap(int tank) {
    // The limits of the four tanks lie one after another from TANK_1, so tank 1 uses offset 0. The
    // converted value is in tenths: 425 becomes 42.5 and is rounded to 43.
    const int32_t tenths = ToDisplayUnits(FUEL_FLOW, G_instLimits[TANK_1 + tank - 1].MAX);
    return static_cast<int32_t>(std::lround(static_cast<double>(tenths) * 0.1));
}

// A value shown or used as a whole number: rounded half away from zero and
// held inside the int32 range; anything not finite becomes 0.
int32_t ToInt(double v) {
    // The range is tested before the rounding, because casting a value outside int32 is undefined.
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::lround(v));
}

// value + step inside the int32 range; a step down stops at 0 (a value
// already below 0 is not raised by it).
int32_t AddStep(int32_t value, int64_t step) {
    // Summed in 64 bits so that the addition can't overflow before it is clamped. With value 5 and
    // step -10 the result is 0; with value -3 and step -1 it stays -3; with value -3 and step 1 it
    // is -2.
    int64_t r = int64_t{value} + step;
    if (step < 0 && r < 0) r = value < 0 ? value : 0;
    return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : static_cast<int32_t>(r);
}

// The results of sub-page 21.
struct WbResults {
    double payload = 0, payloadMoment = 0, fuel = 0, fuelMoment = 0;
    double emptyWeight = 0, takeoffWeight = 0, fullFuelCg = 0, minFuelCg = 0;
};

// Sums the loads from station 2 on, then adds the two fixed stations. Example with density 6:
// empty 1000 at 80, payload 200 at 90 and 50 of fuel at 95 give 126500 / 1500 = 84.3 as the
// full-fuel CG. With 5 of minimum fuel at 95 the other CG is 100850 / 1230 = 82.0.
WbResults ComputeWb() {
    WbResults r;
    const int32_t count = StationCount();
    const double density = G_wbConfig.liquidDensity;
    for (int32_t i = kFirstLoad; i < count; ++i) {
        const WB_STATION& s = G_wbStations[i];
        if (IsLiquid(s)) {
            // The weight of each liquid station is cut to a whole number before it is added, but
            // its moment is not: 10 at density 2.72 adds 27 to the fuel and 27.2 times the length
            // to the moment.
            r.fuel += std::trunc(s.quantity * density);
            r.fuelMoment += s.quantity * density * s.length;
        } else {
            r.payload += s.quantity;
            r.payloadMoment += static_cast<double>(s.quantity) * s.length;
        }
    }
    // Station 0, the empty aircraft, and station 1, the minimum fuel, count
    // only when the file had them.
    double emptyMoment = 0, minFuel = 0, minFuelMoment = 0;
    if (count > 0) {
        r.emptyWeight = G_wbStations[0].quantity;
        emptyMoment = r.emptyWeight * G_wbStations[0].length;
    }
    if (count > 1) {
        // Station 1 is taken as liquid by its position, whatever its type says. It replaces the
        // loaded fuel in the minimum-fuel CG and is no part of the takeoff weight.
        minFuel = G_wbStations[1].quantity * density;
        minFuelMoment = minFuel * G_wbStations[1].length;
    }
    r.takeoffWeight = r.fuel + r.payload + r.emptyWeight;
    // An empty table weighs 0; dividing by 1 instead keeps the CG a finite number.
    const double full = r.takeoffWeight != 0 ? r.takeoffWeight : 1.0;
    r.fullFuelCg = (r.payloadMoment + emptyMoment + r.fuelMoment) / full;
    const double minWeight = r.payload + r.emptyWeight + minFuel;
    r.minFuelCg = (r.payloadMoment + emptyMoment + minFuelMoment) / (minWeight != 0 ? minWeight : 1.0);
    return r;
}

// A CG equal to a limit is inside; one that is not a number is not.
bool CgInside(double cg) {
    return std::isfinite(cg) && cg >= G_wbConfig.designCgLower && cg <= G_wbConfig.designCgUpper;
}


// Recolours and moves items that are already in the draw lists, so it adds nothing to them. The
// marker turns green when both CGs are inside, yet its position follows the minimum-fuel CG alone.
void ColourResults(const WbResults& r) {
    const bool fullIn = CgInside(r.fullFuelCg), minIn = CgInside(r.minFuelCg);
    // A weight that is not a number is no weight within the limit either.
    const bool withinGross = r.takeoffWeight <= G_wbConfig.maxGrossWeight;
    CheckHandleColour(kResultBoxes[0], withinGross ? kBlack : kRed);
    CheckHandleColour(kResultBoxes[1], fullIn ? kBlack : kRed);
    CheckHandleColour(kResultBoxes[2], minIn ? kBlack : kRed);
    CheckHandleColour(kCgMarkerColour, fullIn && minIn ? kGreen : kRed);
    // The marker line stands at cgLowerX: move it to the picture x of the
    // minimum-fuel CG.
    const double lower = G_wbConfig.designCgLower, upper = G_wbConfig.designCgUpper;
    // Equal limits would divide by zero. With limits 80 and 90 drawn at x 100 and 200 the scale is
    // 10 per unit of length, so a CG of 84 moves the marker by 40.
    const double span = upper != lower ? upper - lower : 1.0;
    const double scale = (static_cast<double>(G_wbConfig.cgUpperX) - G_wbConfig.cgLowerX) / span;
    double dx = scale * (r.minFuelCg - lower);
    // Kept on the near side of the screen's edges.
    if (!std::isfinite(dx)) dx = 0;
    dx = dx < -2000.0 ? -2000.0 : dx > 2000.0 ? 2000.0 : dx;
    CheckHandleMove(kCgMarkerTranslate, static_cast<float>(ToInt(dx)), 0.0f);
}

// "12.3" of a CG limit: its whole number and first decimal, truncated.
void CgLimitText(char* out, size_t size, float v) {
    // For 12.39 this is 123.9, cut to 123 and printed as "12.3". The 2e9 bound keeps the cast
    // below within int32.
    const float tenths = v * 10.0f;
    if (!std::isfinite(tenths) || std::fabs(tenths) >= 2e9f) {
        snprintf(out, size, "---");
        return;
    }
    const int32_t t = static_cast<int32_t>(tenths);
    const int32_t a = t < 0 ? -t : t;
    // The sign is printed separately because the whole part can be 0: -0.5 gives t = -5, and -5 /
    // 10 alone would lose the minus.
    snprintf(out, size, "%s%d.%d", t < 0 ? "-" : "", a / 10, a % 10);
}

// The selected loadable station, or -1 when the table has none.
int32_t SelectedLoad() {
    const int32_t count = StationCount();
    if (count <= kFirstLoad) return -1;
    // Writes the corrected index back, so that the next key press starts from a valid station.
    // With no loadable station G_wbSel is left as it is.
    if (G_wbSel < kFirstLoad || G_wbSel >= count) G_wbSel = kFirstLoad;
    return G_wbSel;
}

// The selected station of the configuration page, or -1 with no stations.
int32_t SelectedConfig() {
    const int32_t count = StationCount();
    if (count == 0) return -1;
    if (G_wbCfgSel < 0 || G_wbCfgSel >= count) G_wbCfgSel = 0;
    return G_wbCfgSel;
}

void OpenPage(int32_t page) {
    G_checkPage = page;
    UpdateSoftkeys();
    RequestSoftkeyUpdate();
}

void Line(GRL2_DRAW_LIST* list, float x0, float y0, float x1, float y1) {
    const float p[] = {x0, y0, x1, y1};
    GRL2_AddPoints(list, p, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
}

// One label of the results column, "<name> (<units>):", and its value.
void ResultRow(float y, const char* name, const char* units, const char* value) {
    DrawText(kLabel, 15.0f, DT_TEXT_LEFT, static_cast<float>(G_checkRegion.x0 + 412), y, "%s (%.*s):", name,
             TextLen(units), units);
    DrawText(kLabel, 15.0f, DT_TEXT_RIGHT, static_cast<float>(G_checkRegion.x1 - 10), y, "%s", value);
}
void ResultRow(float y, const char* name, const char* units, int32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    ResultRow(y, name, units, text);
}
// A CG that is not a number is never printed as one.
void CgRow(float y, const char* name, double cg) {
    char text[48] = "---";
    if (std::isfinite(cg)) snprintf(text, sizeof text, "%1.1f", cg);
    ResultRow(y, name, G_wbConfig.lengthUnits, text);
}

// Draws with the font list the caller has set. sel must be -1 or a valid station index, since it
// is used on the table unchecked.
void DrawWbPage(const WbResults& r, int32_t sel) {
    const WB_CONFIG& c = G_wbConfig;
    const float left = static_cast<float>(G_checkRegion.x0), top = static_cast<float>(G_checkRegion.y0);
    const float right = static_cast<float>(G_checkRegion.x1);
    DrawText(kLabel, 27.0f, DT_TEXT_LEFT, left + 401, top + 5, "Weight & Balance");

    GRL2_SetColorIndex(&G_drawList3, kGrey);
    GRL2_PenWidth(&G_drawList3, 1.0f);
    for (float y : {70.0f, 150.0f, 250.0f, 310.0f}) Line(&G_drawList3, left + 401, top + y, right, top + y);
    Line(&G_drawList3, left + 401, top + 70, left + 401, top + 310);

    if (sel >= 0)
        DrawText(kLabel, 19.0f, DT_TEXT_LEFT, left + 412, top + 45, "%.*s", TextLen(G_wbStations[sel].desc),
                 G_wbStations[sel].desc);
    DrawText(kLabel, 16.0f, DT_TEXT_LEFT, left + 412, top + 85, "%.*s", TextLen(c.aircraft), c.aircraft);

    char lower[16], upper[16];
    CgLimitText(lower, sizeof lower, c.designCgLower);
    CgLimitText(upper, sizeof upper, c.designCgUpper);
    char range[40];
    snprintf(range, sizeof range, "%s - %s", lower, upper);
    ResultRow(top + 105, "Max Gross Weight", c.weightUnits, c.maxGrossWeight);
    ResultRow(top + 125, "CG Range", c.lengthUnits, range);
    ResultRow(top + 165, "Empty Weight", c.weightUnits, ToInt(r.emptyWeight));
    ResultRow(top + 185, "Total Payload", c.weightUnits, ToInt(r.payload));
    ResultRow(top + 205, "Total Fuel", c.weightUnits, ToInt(r.fuel));
    GRL2_SetColorIndex(&G_drawList3, kWhite);
    Line(&G_drawList3, right - 70, top + 223, right, top + 223);
    ResultRow(top + 225, "Takeoff Weight", c.weightUnits, ToInt(r.takeoffWeight));
    CgRow(top + 265, "Full Fuel CG", r.fullFuelCg);
    CgRow(top + 285, "Min Fuel CG", r.minFuelCg);

    const int32_t count = StationCount();
    for (int32_t i = kFirstLoad; i < count; ++i) {
        const WB_STATION& s = G_wbStations[i];
        // The station's x and y come from the table and can be any int32, so the offset is added
        // in 64 bits. "%.3d" pads to three digits: 7 is shown as 007.
        DrawText(kLabel, 27.0f, DT_INERT_080 | DT_CENTER | DT_BOTTOM, static_cast<float>(s.x),
                 static_cast<float>(int64_t{s.y} + 15), "%.3d", s.quantity);
    }
    if (sel >= 0)
        CheckHandleMove(kWbCursor, static_cast<float>(int64_t{G_wbStations[sel].x} - 25),
                   static_cast<float>(int64_t{G_wbStations[sel].y} - 12));
    else
        CheckHandleMove(kWbCursor, kHidden, kHidden);
}

// One step of a configuration field of station s.
void StepConfigField(WB_STATION& s, int32_t step) {
    switch (G_wbCfgField) {
    case kFieldQuantity: {
        // AddStep stops a downward step at 0. The tank size is checked on upward steps only, so
        // stepping down from an oversized quantity goes one at a time instead of jumping to the
        // size.
        s.quantity = AddStep(s.quantity, step);
        const int tank = TankNumber(s);
        // A tank is held to its size, even a size of 0 (not configured).
        if (step > 0 && tank != 0 && s.quantity > TankCap(tank)) s.quantity = TankCap(tank);
        break;
    }
    case kFieldLength:
        s.length += 0.1f * static_cast<float>(step);
        if (step < 0 && s.length < 0.0f) s.length = 0.0f;
        break;
    case kFieldX: s.x = AddStep(s.x, step); break;
    case kFieldY: s.y = AddStep(s.y, step); break;
    case kFieldDensity:
        if (!IsLiquid(s)) break;
        // There is one density for the whole aircraft: changing it on one liquid station changes
        // it for all of them, and for the minimum fuel too.
        G_wbConfig.liquidDensity += 0.01f * static_cast<float>(step);
        if (step < 0 && G_wbConfig.liquidDensity < 0.0f) G_wbConfig.liquidDensity = 0.0f;
        break;
    default: break;
    }
}

// The cursor goes 1, 3, 5, 6, 9 and back to 1 on a liquid station. On others, or with no station,
// 6 leads straight back to 1, as their density column shows N/A. The even values and 7 are
// accepted so that a stray field finds its way back into the cycle.
int32_t NextConfigField(int32_t field, const WB_STATION* s) {
    switch (field) {
    case 0:
    case 1: return kFieldLength;
    case 2:
    case 3: return kFieldX;
    case 4:
    case 5: return kFieldY;
    case 6:
    case 7:
    case 8: return s != nullptr && IsLiquid(*s) ? kFieldDensity : kFieldQuantity;
    default: return kFieldQuantity;
    }
}

void DrawConfigPage(int32_t sel) {
    const WB_CONFIG& c = G_wbConfig;
    const float x0 = static_cast<float>(G_checkRegion.x0), y0 = static_cast<float>(G_checkRegion.y0);
    const float x1 = static_cast<float>(G_checkRegion.x1);
    const int wu = TextLen(c.weightUnits), lu = TextLen(c.lengthUnits), qu = TextLen(c.liquidUnits);
    DrawText(kLabel, 27.0f, DT_TEXT_CENTER, (x1 - x0 - 10) / 2, y0 + 5, "Weight & Balance Configuration");
    DrawText(kLabel, 17.0f, DT_TEXT_LEFT, x0 + 5, y0 + 35, "%.*s", TextLen(c.aircraft), c.aircraft);
    DrawText(kLabel, 17.0f, DT_TEXT_LEFT, x0 + 5, y0 + 53, "Max Gross Weight: %d (%.*s)", c.maxGrossWeight, wu,
             c.weightUnits);
    // DrawText returns the x where the text ended, and each piece of this line starts there. The
    // pieces must therefore stay in this order.
    float x = static_cast<float>(DrawText(kLabel, 17.0f, DT_TEXT_LEFT, x0 + 305, y0 + 53, "Design CG Range:  "));
    x = static_cast<float>(DrawText(kLabel, 17.0f, DT_TEXT_LEFT, x, y0 + 53, "%1.1f", c.designCgLower));
    x = static_cast<float>(DrawText(kLabel, 17.0f, DT_TEXT_LEFT, x, y0 + 53, " - "));
    x = static_cast<float>(DrawText(kLabel, 17.0f, DT_TEXT_LEFT, x, y0 + 53, "%1.1f", c.designCgUpper));
    DrawText(kLabel, 17.0f, DT_TEXT_LEFT, x, y0 + 53, "  (%.*s)", lu, c.lengthUnits);

    const float head = y0 + 82;
    DrawText(kLabel, 17.0f, DT_TEXT_LEFT, x0 + 5, head, "Description");
    struct Head {
        float x;
        const char* text;
    };
    // The same x values are used for the rows below and in kCfgColumnX; moving a column means
    // changing all three.
    static constexpr Head kHeads[] = {{180, "Quantity"}, {260, "Length"}, {340, "X"},
                                      {380, "Y"},        {460, "Moment"}, {580, "Density"}};
    for (const Head& h : kHeads) DrawText(kLabel, 17.0f, DT_TEXT_RIGHT, h.x, head, "%s", h.text);

    const int32_t count = StationCount();
    for (int32_t i = 0; i < count; ++i) {
        const WB_STATION& s = G_wbStations[i];
        const bool liquid = IsLiquid(s);
        // Rows are 18 apart, so station 3 stands at y0 + 159. The cursor at the end of this
        // function uses the same formula.
        const float y = y0 + 105 + 18.0f * static_cast<float>(i);
        DrawText(kWhite, 16.0f, DT_TEXT_LEFT, x0 + 5, y, "%.*s", TextLen(s.desc), s.desc);
        DrawText(kWhite, 16.0f, DT_TEXT_RIGHT, 180, y, "%d", s.quantity);
        if (liquid)
            DrawText(kWhite, 16.0f, DT_TEXT_LEFT, 190, y, "%.*s", qu, c.liquidUnits);
        else
            DrawText(kWhite, 16.0f, DT_TEXT_LEFT, 190, y, "%.*s", wu, c.weightUnits);
        DrawText(kWhite, 16.0f, DT_TEXT_RIGHT, 260, y, "%1.1f", static_cast<double>(s.length));
        DrawText(kWhite, 16.0f, DT_TEXT_LEFT, 270, y, "%.*s", lu, c.lengthUnits);
        DrawText(kWhite, 16.0f, DT_TEXT_RIGHT, 340, y, "%d", s.x);
        DrawText(kWhite, 16.0f, DT_TEXT_RIGHT, 380, y, "%d", s.y);
        // Here the moment uses the exact product and covers stations 0 and 1 by their own type, so
        // a row is one station's share and not a copy of a sum from ComputeWb.
        const double moment = liquid ? static_cast<double>(c.liquidDensity) * s.length * s.quantity
                                     : static_cast<double>(s.quantity) * s.length;
        DrawText(kWhite, 16.0f, DT_TEXT_RIGHT, 460, y, "%1.1f", moment);
        DrawText(kWhite, 16.0f, DT_TEXT_LEFT, 470, y, "%.*s-%.*s", lu, c.lengthUnits, wu, c.weightUnits);
        if (liquid)
            DrawText(kWhite, 16.0f, DT_TEXT_RIGHT, 580, y, "%.2f", static_cast<double>(c.liquidDensity));
        else
            DrawText(kWhite, 16.0f, DT_TEXT_RIGHT, 580, y, "N/A");
    }
    if (sel >= 0) {
        // G_wbCfgField can be set from outside, so it is checked before it indexes the ten
        // columns.
        const int32_t f = G_wbCfgField >= 0 && G_wbCfgField < 10 ? G_wbCfgField : kFieldQuantity;
        CheckHandleMove(kWbConfigCursor, static_cast<float>(kCfgColumnX[f] - 35), y0 + 105 + 18.0f * static_cast<float>(sel));
    } else {
        CheckHandleMove(kWbConfigCursor, kHidden, kHidden);
    }
}

// The comparison relies on the check pages having consecutive ids between these two.
bool WbPageShown() { return G_pageId >= kPageCheckFull && G_pageId <= kPageCheckEfis; }

}  // namespace

// Fills in the density if it is missing and puts the three result boxes into the second draw list,
// keeping their handles for ColourResults.
void PrepareWbStatic() {
    WB_CONFIG& c = G_wbConfig;
    // A density of 0 counts as not given. The default follows both units: with weights in pounds,
    // fuel unit 1 gives 1.585 and "ltr", fuel unit 0 gives 6.0 and "gal". A density from the file
    // keeps its own unit text.
    if (c.liquidDensity == 0.0f || !std::isfinite(c.liquidDensity)) {
        const int32_t fuelUnits = G_instLimits[FUEL_FLOW].UNITS;
        const bool kilograms = c.weightUnits[0] == 'K' || c.weightUnits[0] == 'k';
        if (kilograms)
            c.liquidDensity = fuelUnits == 1 ? 0.72f : 2.72f;
        else
            c.liquidDensity = fuelUnits == 1 ? 1.585f : 6.0f;
        snprintf(c.liquidUnits, sizeof c.liquidUnits, "%s", fuelUnits != 0 ? "ltr" : "gal");
    }
    const float left = static_cast<float>(G_checkRegion.x0 + 401), right = static_cast<float>(G_checkRegion.x1);
    const float top = static_cast<float>(G_checkRegion.y0);
    // Each box starts one pixel above its text row in DrawWbPage (225, 265 and 285); the two sets
    // of numbers belong together.
    static constexpr float kBoxY[3] = {224, 264, 284};
    for (int b = 0; b < 3; ++b) {
        // Red is just the starting colour; ColourResults sets the real one through this handle on
        // each drawn pass.
        G_checkHandles[kResultBoxes[b]] = GRL2_SetColorIndex(&G_drawList2, kRed);
        GRL2_Rect(&G_drawList2, left, top + kBoxY[b], right, top + kBoxY[b] + 16, GRL2_MODE_TRIFAN);
        GRL2_EndColorIndex(&G_drawList2);
    }
}

void WbPage(int32_t event) {
    if (!WbPageShown()) return;
    GRL2_FONT_LIST* previous = G_curFontList;
    const int32_t count = StationCount();
    int32_t sel = SelectedLoad();
    switch (event) {
    case kPrev:
        // Wraps within the loadable stations: with 6 stations, previous goes from 2 to 5 and next
        // from 5 to 2. Stations 0 and 1 are never reached here.
        if (sel >= 0) G_wbSel = sel = sel - 1 <= 1 ? count - 1 : sel - 1;
        break;
    case kNext:
    case kKnobPush:
        if (sel >= 0) G_wbSel = sel = sel + 1 >= count ? kFirstLoad : sel + 1;
        break;
    case kSwitchPage:
        OpenPage(kCheckPageWbConfig);
        // This way out draws nothing, since the other page is now the current one, and it leaves
        // G_fontList set.
        GRL2_SetCurFontList(&G_fontList);
        return;
    case kSave: WriteAircraftFile(); break;
    case kKnobUp:
    case kKnobDown: {
        if (sel < 0) break;
        WB_STATION& s = G_wbStations[sel];
        // The step is the knob's own detent count with its sign, which is why both directions
        // share this code and the event's sign is not looked at.
        s.quantity = AddStep(s.quantity, G_knobRight.detents);
        const int tank = TankNumber(s);
        const int32_t cap = tank != 0 ? TankCap(tank) : 0;
        // A size of 0 means no limit here, unlike on the configuration page, where it holds the
        // quantity at 0.
        if (cap != 0 && s.quantity > cap) s.quantity = cap;
        break;
    }
    default: break;
    }
    GRL2_SetCurFontList(&G_fontList2);
    // Computed after the event is handled, so the colours and figures already show the new
    // quantity.
    const WbResults r = ComputeWb();
    ColourResults(r);
    DrawWbPage(r, sel);
    GRL2_SetCurFontList(previous);
}

// A key changes the state and draws nothing; the change appears with the next event 0. Keys are
// handled even when the page is not shown, as the check stands in the drawing case alone.
void WbConfigPage(int32_t event) {
    const int32_t count = StationCount();
    const int32_t sel = SelectedConfig();
    switch (event) {
    case 0:
        if (WbPageShown()) {
            GRL2_FONT_LIST* previous = G_curFontList;
            GRL2_SetCurFontList(&G_fontList2);
            DrawConfigPage(sel);
            GRL2_SetCurFontList(previous);
        }
        break;
    case kPrev:
        if (sel >= 0) G_wbCfgSel = sel - 1 < 0 ? count - 1 : sel - 1;
        break;
    case kNext:
        // sel >= 0 implies at least one station, so the remainder never divides by zero.
        if (sel >= 0) G_wbCfgSel = (sel + 1) % count;
        break;
    case kSwitchPage: OpenPage(kCheckPageWb); break;
    case kSave: WriteAircraftFile(); break;
    case kKnobPush: G_wbCfgField = NextConfigField(G_wbCfgField, sel >= 0 ? &G_wbStations[sel] : nullptr); break;
    case kKnobUp:
    case kKnobDown:
        // One unit per event, by the event's sign; the detent count is not used here.
        if (sel >= 0) StepConfigField(G_wbStations[sel], event > 0 ? 1 : -1);
        break;
    default: break;
    }
}
