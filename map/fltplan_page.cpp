// The flight-plan page: a static frame of seven rows built once per layout
// in G_drawList2, placed, coloured and labelled each frame; the keys of its
// four states (53 view, 535 edit, 5354 identifier entry, 633 chart).
#include "map/fltplan_page.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/nvram.h"
#include "core/numeric.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_tex.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "grl2/texture.h"
#include "autopilot/ap_control.h"
#include "instruments/instruments.h"
#include "map/chart.h"
#include "map/fltplan_edit.h"
#include "mapdata/flight_plans.h"
#include "map/maplayers.h"
#include "map/mappan.h"
#include "map/map_page.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "records/keys.h"
#include "records/menu.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

// Runs the flight-plan page: keys first, then drawing. FltPlanPageBuild lays down the rows once
// and keeps handles to their colours and positions; in a frame ResetRows moves the rows off the
// page and DrawRow brings back those in use, recolours them and writes their texts. FltPlanPageKey
// sends an event to the handler of the state in G_menuPath, and false means the event belongs to
// the knob actions. In the entry state the page shows the edit copy, otherwise the plan in
// G_Nav.fltPlan.activePlan. The rows must have been built before the handles have any effect.
FLT_PLAN_ROW G_fltPlanRows[kFltPlanRows] = {};

namespace {

constexpr int kPageRect = 11;  // row of G_screenRects: (384, 0)-(640, 460)
constexpr int32_t kView = kMenuFltPlan, kEdit = kMenuFltPlanEdit, kEntry = kMenuFltPlanEntry, kChart = kMenuChart;
// Ticks run at 32768 a second, so 45 s is 45 * 32768.
constexpr uint32_t kEditTimeoutTicks = 1474560;  // 45 s
constexpr float kRowPitch = 57.0f, kRowTop = 30.0f;
// Frame elements are hidden by giving them the colour kHidden; they stay in the draw list.
constexpr int kHidden = 61, kBoxBg = 62, kWhite = 31, kOlive = 15, kMagenta = 17, kOrange = 22, kRed = 2;
constexpr int kFieldIdent = 0, kFieldRunway = 1, kFieldAngle = 2, kFieldCross = 3, kFieldKind = 4, kFieldAlt = 5;
constexpr int kIntfp = 3;
constexpr int32_t kMessageColour = 2;        // red
constexpr uint32_t kMessageTicks = 65536;    // 2 s

// Box rectangles by field, relative to the row origin.
constexpr float kBox[6][4] = {
    {30, 20, 82, 33}, {103, 20, 130, 33}, {140, 20, 165, 33}, {37, 37, 82, 48}, {140, 37, 185, 48}, {192, 37, 248, 48},
};

struct PAGE_STATE {
    // Set on entering the edit state and by its cursor and value keys; FltPlanPageDraw measures
    // the idle time from it.
    uint32_t lastKeyTick;
};
PAGE_STATE g_page = {};
MAP_ITEM g_symbolItem;  // the map record of a row's symbol (large: kept off the stack)

const GRL2_RECT& Area() { return G_screenRects[kPageRect]; }
// With the area starting at 384 the origin is 386, and a row 253 wide ends at 639, just inside the
// area's edge at 640.
float OriginX() { return static_cast<float>(Area().x0 + 2); }
float OriginY() { return static_cast<float>(Area().y0); }

FLT_PLAN* ShownPlan() {
    // Identifier entry changes the edit copy, so that is what has to be seen while dialling.
    if (G_menuPath == kEntry) return &G_fltPlanEdit;
    return FltPlanGet(G_Nav.fltPlan.activePlan);
}
int32_t Count(const FLT_PLAN* p) { return p->count < 0 ? 0 : p->count > kFltPlanWpts ? kFltPlanWpts : p->count; }

void Stamp() { g_page.lastKeyTick = GetNowTicks(); }

// INSERT on a plan that holds all its waypoints: told, not done.
void PlanFullMessage() {
    const GRL2_RECT& a = Area();
    ShowMessage(kMessageColour, (a.x0 + a.x1) / 2, (a.y0 + a.y1) / 2, kMessageTicks, "FLIGHT PLAN FULL");
}

// The path is set first, so that the knob masks and softkeys are renewed for the new state.
void ToState(int32_t path) {
    G_menuPath = path;
    UpdateKnobMasks();
    RequestSoftkeyUpdate();
}

// ---- the frame ----

void Box(float x0, float y0, float x1, float y1, uint16_t mode) {
    // The coordinates place the box in a row at the page's top; the row's own translation moves it
    // down.
    GRL2_Rect(&G_drawList2, OriginX() + x0, OriginY() + y0, OriginX() + x1, OriginY() + y1, mode);
}

// The row's bevelled frame: ten triangles shaded from the light outer corners
// to the dark inner ones.
void Bevel() {
    const float outer[4][2] = {{0, 0}, {0, 54}, {253, 54}, {253, 0}};
    const float inner[4][2] = {{5, 5}, {5, 49}, {248, 49}, {248, 5}};
    float pts[10 * 6];
    // Five pairs of outer and inner corners, the fifth equal to the first, close the strip around
    // the row.
    for (int i = 0; i < 5; ++i) {
        const int k = i % 4;
        float* a = &pts[(2 * i) * 6];
        float* b = &pts[(2 * i + 1) * 6];
        a[0] = OriginX() + outer[k][0], a[1] = OriginY() + outer[k][1];
        b[0] = OriginX() + inner[k][0], b[1] = OriginY() + inner[k][1];
        // A point has six floats: x, y and four colour components. The shading between the two
        // palette colours comes from giving them to opposite edges of the strip.
        for (int c = 0; c < 4; ++c) a[2 + c] = G_palette[7][c], b[2 + c] = G_palette[21][c];
    }
    GRL2_AddPoints(&G_drawList2, pts, 6, 10, 0, 0, GRL2_MODE_TRISTRIP);
}

// A changeable colour: the handle of its colour command, the run ended after
// the element so that a later change recolours this element only.
template <typename Draw>
int32_t Changeable(int index, Draw draw) {
    const int32_t handle = GRL2_SetColorIndex(&G_drawList2, index);
    draw();
    GRL2_EndColorIndex(&G_drawList2);
    return handle;
}

// Stores the handles in the row. The order is the painting order: box fills before their edges,
// and the character cells after the identifier box they lie on. The colours given here are
// starting values that ResetRows and DrawRow replace.
void BuildRow(FLT_PLAN_ROW& row) {
    Bevel();
    row.outline = Changeable(kHidden, [] { Box(0, 0, 253, 54, GRL2_MODE_LINE_LOOP); });
    row.arrow = Changeable(kMagenta, [] {
        GRL2_PenWidth(&G_drawList2, 1);
        // Points in pairs, a line for each pair: a short bar, the shaft and the three sides of the
        // head.
        const float arrow[] = {6, 21, 6, 26, 6, 26, 16, 26, 16, 26, 10, 23, 10, 23, 10, 29, 10, 29, 15, 26};
        GRL2_AddPoints(&G_drawList2, arrow, 2, 10, OriginX(), OriginY(), GRL2_MODE_LINES);
        GRL2_PenWidth(&G_drawList2, 2);
    });
    row.steep = Changeable(kRed, [] { Box(82, 5, 165, 17, GRL2_MODE_LINE_LOOP); });
    for (int f = 0; f < 6; ++f) {
        const float* b = kBox[f];
        row.fill[f] = Changeable(kBoxBg, [b] { Box(b[0], b[1], b[2], b[3], GRL2_MODE_TRIFAN); });
        row.edge[f] = Changeable(kBoxBg, [b] { Box(b[0], b[1], b[2], b[3], GRL2_MODE_LINE_LOOP); });
    }
    // Five cells of width 10 from x 30 to 80, inside the identifier box that ends at 82.
    for (int k = 0; k < 5; ++k)
        row.cells[k] = Changeable(kBoxBg, [k] { Box(30.0f + 10 * k, 20, 40.0f + 10 * k, 33, GRL2_MODE_TRIFAN); });
}

// ---- per-frame texts ----

const char* DistUnit(double* factor) {
    // The unit follows the airspeed setting. The factor converts from nautical miles: 10 NM become
    // 11.5 SM or 18.5 KM.
    const int32_t u = G_instLimits[AIRSPEED].UNITS;
    *factor = u == 1 ? 1.1507795 : u == 2 ? 1.852 : 1.0;
    return u == 1 ? "SM" : u == 2 ? "KM" : "NM";
}
bool MetricAlt() {
    const int32_t u = G_instLimits[ALTITUDE].UNITS;
    return u == 1 || u == 3;
}

void Colour(int handle, int index) {
    // A row that has not been built has handles of 0, which are passed over.
    if (handle > 0) ChangeColorIndex(&G_drawList2, handle, index);
}
void BoxColour(const FLT_PLAN_ROW& row, int f, int fill, int edge) {
    Colour(row.fill[f], fill);
    Colour(row.edge[f], edge);
}

// The highlight of box f on the selected row in the edit state.
void FieldBox(const FLT_PLAN_ROW& row, const FLT_PLAN* plan, int32_t index, int f) {
    // The selected box is olive while its value is being changed and just framed in white while
    // the cursor moves. In the entry state these boxes stay plain.
    if (G_menuPath == kEdit && index == plan->sel && plan->editField == f)
        BoxColour(row, f, plan->editing ? kOlive : kBoxBg, kWhite);
    else
        BoxColour(row, f, kBoxBg, kBoxBg);
}

void Symbol(const FLT_PLAN_WP& wp, float x, float y) {
    char ident[9];
    std::memcpy(ident, wp.ident, 8);
    ident[8] = '\0';
    // An empty identifier, one the map does not know, a record that fails to load or a kind
    // without a symbol draws nothing.
    if (ident[0] == '\0') return;
    const int32_t index = MapFindIdent(ident);
    if (index < 0) return;
    int symbol = -1;
    float scale = 1.0f;
    switch (MapIdentKind(G_mapIdentList[index].kindByte)) {
    case 2:
        if (MapLoadNavaid(index, &g_symbolItem)) symbol = MapNavaidSymbol(&g_symbolItem.navaid), scale = 0.6f;
        break;
    case 3: symbol = 27; break;
    case 1:
        if (MapLoadAirport(index, &g_symbolItem)) symbol = MapAirportSymbol(&g_symbolItem.airport), scale = 0.6f;
        break;
    default: break;
    }
    if (symbol < 0) return;
    // Symbols and letters share one text list, so the texture is switched for the symbol and back
    // to the font afterwards; without the second switch the texts that follow would use the symbol
    // texture.
    GRL2_ChangeTextureText(&G_fontList2, G_symbolTex.glName);
    GRL2_AddSymbol(&G_symbols, &G_fontList2, symbol, x + 23.0f, y + 26.5f, scale);
    GRL2_ChangeTextureText(&G_fontList2, G_fontTex.glName);
}

// From an hour up the text is hours and minutes, below it minutes and seconds: 3700 s gives 01:01
// and 125 s gives 02:05. A negative time means none, and 100 hours or more read 99:59.
void Ete(int32_t ete, char* out, size_t size) {
    if (ete < 0) {
        std::snprintf(out, size, "--:--");
    } else if (ete >= 3600) {
        const int32_t hours = ete / 3600;
        if (hours > 99)
            std::snprintf(out, size, "99:59");
        else
            std::snprintf(out, size, "%02d:%02d", static_cast<int>(hours), static_cast<int>(ete % 3600 / 60));
    } else {
        std::snprintf(out, size, "%02d:%02d", static_cast<int>(ete / 60), static_cast<int>(ete % 60));
    }
}

// Replaces NaN and infinity by 0 before rounding or printing.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

void AltBugMark(float x, float y) {
    GRL2_SetColorIndex(&G_drawList3, 0);
    float pts[14];
    // The outline is the shape at 0.4 and the filling the same shape at 0.3, drawn after it so
    // that a border remains.
    for (int i = 0; i < 14; ++i) pts[i] = G_altBugShape[i] * 0.4f;
    GRL2_AddPoints(&G_drawList3, pts, 2, 7, x, y, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(&G_drawList3, 14);
    for (int i = 0; i < 14; ++i) pts[i] = G_altBugShape[i] * 0.3f;
    GRL2_AddPoints(&G_drawList3, pts, 2, 7, x, y, GRL2_MODE_TRIFAN);
}

void DrawRow(const FLT_PLAN* plan, int32_t index, int32_t r) {
    const FLT_PLAN_ROW& row = G_fltPlanRows[r];
    const FLT_PLAN_WP& wp = plan->wp[index];
    // The texts are placed by ox and oy, the frame by the translation below; both use the same row
    // formula and must be changed together. Row 2 lies at 30 + 2 * 57 = 144.
    const float ox = OriginX(), oy = OriginY() + kRowTop + kRowPitch * static_cast<float>(r);
    ChangeTranslate(&G_drawList2, row.translate, 0.0f, kRowTop + kRowPitch * static_cast<float>(r));
    const bool editing = G_menuPath == kEdit || G_menuPath == kEntry;
    const bool active = (wp.seqFlags & kSeqActive) != 0;
    const bool selected = index == plan->sel;
    // Waypoints already passed keep their identifier, symbol, distance and altitude; the other
    // fields are hidden.
    const bool fromHere = index >= plan->curLeg;
    // While editing, the outline marks the selected row and the arrow alone the active one.
    // Otherwise the active row gets both.
    if (editing) {
        if (selected) Colour(row.outline, kOrange);
        if (active) Colour(row.arrow, kMagenta);
    } else if (active) {
        Colour(row.outline, kMagenta);
        Colour(row.arrow, kMagenta);
    }

    // The identifier box and its character cells.
    if (selected && plan->editField == kFieldIdent && editing) {
        if (G_menuPath == kEdit) {
            BoxColour(row, kFieldIdent, plan->editing ? kOlive : kBoxBg, kWhite);
        } else {
            BoxColour(row, kFieldIdent, kBoxBg, kWhite);
            // charPos is limited to the five cells before it is used as an index.
            const int32_t pos = plan->charPos < 0 ? 0 : plan->charPos > 4 ? 4 : plan->charPos;
            Colour(row.cells[pos], kOlive);
        }
    } else if (!fromHere) {
        BoxColour(row, kFieldIdent, kHidden, kHidden);
    }
    Symbol(wp, ox, oy);
    char ident[9];
    std::memcpy(ident, wp.ident, 8);
    ident[8] = '\0';
    if (G_menuPath == kEntry && selected) {
        // The letters are drawn one by one so that they stand centred in their cells.
        for (int k = 0; k < 5 && ident[k] != '\0'; ++k)
            DrawText(kWhite, 14, 138, ox + 34.5f + 10.0f * k, oy + 21, "%c", ident[k]);
    } else {
        DrawText(kWhite, 14, 137, ox + 32, oy + 21, "%s", ident);
    }

    if (fromHere) {
        // DrawText returns where the label ended, and the number starts there.
        const int end = DrawText(kWhite, 10, 137, ox + 32, oy + 7, "DTK: ");
        DrawText(kWhite, 13, 137, static_cast<float>(end), oy + 6, "%03d", FltRoundInt(Finite(wp.dtk)));
    }

    // Runway and path angle of an airport with its approach.
    if ((wp.rwyFlags & kRwyAirport) && fromHere) {
        FieldBox(row, plan, index, kFieldRunway);
        FieldBox(row, plan, index, kFieldAngle);
        const bool approach = (wp.vnavFlags & kVnavApproach) != 0;
        DrawText(kWhite, 11, 137, ox + 84, oy + 21, "RW:");
        char name[9];
        std::snprintf(name, sizeof name, "%.7s", wp.rwyName);
        // Until a runway has been chosen for the approach, both the runway and the angle show
        // dashes.
        DrawText(kWhite, 14, 138, ox + 116.5f, oy + 21, "%s", approach ? name : "---");
        DrawText(kWhite, 11, 137, ox + 131, oy + 21, ">");
        const float angle = (wp.setFlags & kSetApproachDefaults) ? wp.pathAngle : wp.legAngle;
        if (approach)
            DrawText(kWhite, 14, 138, ox + 152.5f, oy + 21, "%0.1f", static_cast<double>(Finite(angle)));
        else
            DrawText(kWhite, 14, 138, ox + 152.5f, oy + 21, "---");
    } else {
        BoxColour(row, kFieldRunway, kHidden, kHidden);
        BoxColour(row, kFieldAngle, kHidden, kHidden);
    }

    // Vertical speed needed from here.
    if (fromHere) {
        const int end = DrawText(kWhite, 11, 137, ox + 84, oy + 7, "VSR:");
        const float mid = (static_cast<float>(end) + ox + 165) / 2.0f;
        // A negative value stands for no vertical speed. The red frame then stays hidden, as
        // ResetRows left it.
        if (wp.vsFromHere < 0) {
            DrawText(kWhite, 13, 138, mid, oy + 6, "---");
        } else {
            int32_t vs;
            const char* unit;
            if (MetricAlt()) {
                // Feet per minute become metres per second: 1000 gives 5.08, shown as 5. In feet
                // the value is rounded to steps of 50.
                vs = FltRoundInt(wp.vsFromHere * 0.3048 / 60.0);
                unit = "MS";
            } else {
                vs = RoundToStep(static_cast<float>(wp.vsFromHere), 50);
                unit = "FM";
            }
            if (vs > 9999) vs = 9999;
            DrawText(kWhite, 13, 138, mid, oy + 6, "%d%s", static_cast<int>(vs), unit);
            Colour(row.steep, (wp.vnavFlags & kVnavTooSteep) ? kRed : kHidden);
        }
    }

    // Distance: to the waypoint for the current legs and an approach, else the leg.
    double factor;
    const char* unit = DistUnit(&factor);
    // The two ends of the active leg and a chosen approach show the distance to the waypoint,
    // labelled DTW; the others show their leg length, labelled DIS.
    const bool toWp = index == plan->curLeg - 1 || index == plan->curLeg ||
                      ((wp.rwyFlags & kRwyAirport) && (wp.vnavFlags & kVnavApproach));
    const double dist = Finite(toWp ? wp.distToWp : wp.legDist) * factor;
    DrawText(kWhite, 10, 140, ox + 192, oy + 7, "%s", toWp ? "DTW:" : "DIS:");
    // From 100 up the decimal is dropped to keep the text short.
    if (std::fabs(dist) >= 100.0)
        DrawText(kWhite, 13, 138, ox + 220, oy + 6, "%.0f%s", dist, unit);
    else
        DrawText(kWhite, 13, 138, ox + 220, oy + 6, "%.1f%s", dist, unit);

    // The time is given for waypoints after the active one.
    if (index > plan->curLeg) {
        char ete[8];
        Ete(wp.ete, ete, sizeof ete);
        DrawText(kWhite, 10, 140, ox + 192, oy + 21, "ETE: ");
        DrawText(kWhite, 13, 138, ox + 220, oy + 20, "%s", ete);
    }

    if (fromHere) {
        DrawText(kWhite, 11, 161, ox + 5, oy + 50, "Cross:");
        DrawText(kWhite, 13, 162, ox + 59.5f, oy + 51, "%.1f%s", std::fabs(Finite(wp.crossBefore)) * factor, unit);
        DrawText(kWhite, 11, 161, ox + 84, oy + 50, "Before");
        static constexpr const char* kKinds[] = {"AT", "ABOVE", "BELOW"};
        const int kind = wp.vnavFlags & kVnavKindMask;
        // The masked kind may lie beyond the three names, so it is tested before it indexes the
        // table.
        DrawText(kWhite, 13, 162, ox + 162.5f, oy + 51, "%s", kind < 3 ? kKinds[kind] : "---");
        FieldBox(row, plan, index, kFieldCross);
        FieldBox(row, plan, index, kFieldKind);
    } else {
        BoxColour(row, kFieldCross, kHidden, kHidden);
        BoxColour(row, kFieldKind, kHidden, kHidden);
    }

    const bool metric = MetricAlt();
    // The cast cuts the fraction: 1000 ft are 304.8 m and show as 304.
    const int32_t alt = metric ? static_cast<int32_t>(wp.alt * 0.3048) : wp.alt;
    char text[24];
    std::snprintf(text, sizeof text, "%d%s", static_cast<int>(alt), metric ? "M" : "FT");
    DrawText(kWhite, 13, 162, ox + 220, oy + 51, "%s", text);
    // The mark tells that the altitude was not dialled, and it needs bit 0x20 of G_Nav.flags as
    // well.
    if (!(wp.vnavFlags & kVnavAltSet) && (G_Nav.flags & 0x20)) AltBugMark(ox + 189, oy + 43);
    FieldBox(row, plan, index, kFieldAlt);
}

// Must run before DrawRow, which places and colours just the rows in use; a row left out would
// otherwise keep its place and colours from the frame before.
void ResetRows() {
    for (const FLT_PLAN_ROW& row : G_fltPlanRows) {
        // At -100 a row 54 high lies wholly above the page.
        if (row.translate > 0) ChangeTranslate(&G_drawList2, row.translate, 0.0f, -100.0f);
        Colour(row.outline, kHidden);
        Colour(row.arrow, kHidden);
        Colour(row.steep, kHidden);
        for (int k = 0; k < 5; ++k) Colour(row.cells[k], kHidden);
        for (int f : {kFieldIdent, kFieldCross, kFieldKind, kFieldAlt}) BoxColour(row, f, kBoxBg, kBoxBg);
        for (int f : {kFieldRunway, kFieldAngle}) BoxColour(row, f, kBoxBg, kBoxBg);
    }
}

// ---- the states' actions ----

void NextSource() {
    int32_t n = NextCrsSource(G_Nav.fltPlan.activePlan, 0);
    // The last plan is passed over if another can be had. After three more tries it is accepted,
    // so the loop ends even when no other source is available.
    for (int tries = 1; n == kFltPlanCount - 1 && tries < 4; ++tries) n = NextCrsSource(kFltPlanCount - 1, 0);
    G_Nav.fltPlan.activePlan = n;
}

void AutopilotPrompt() {
    const int32_t plan[1] = {G_Nav.fltPlan.activePlan};
    // If this plan is already being followed, the prompt offers to hold instead. Following is
    // offered when the vertical guidance is valid; otherwise the key does nothing.
    if (G_Nav.crsSel == plan[0] && G_NVRam.apVertMode == 7 && G_NVRam.apLatMode == 2)
        PromptChange(PROMPT_HOLD_CURRENT, plan, 1);
    else if (FltPlanVnavValid())
        PromptChange(PROMPT_FOLLOW_PLAN, plan, 1);
}

// Looks for the first in-route waypoint whose airport has charts, opens its chart and switches to
// the chart state if the page can be shown.
void ShowChart() {
    FLT_PLAN* plan = FltPlanGet(G_Nav.fltPlan.activePlan);
    if (plan == nullptr || !plan->valid) return;
    const int32_t count = Count(plan);
    for (int32_t i = 0; i < count; ++i) {
        // The search starts at the active waypoint and wraps: with 5 waypoints and curLeg 3 the
        // order is 3, 4, 0, 1, 2. The second remainder keeps the index from going negative.
        const int32_t k = ((plan->curLeg + i) % count + count) % count;
        const FLT_PLAN_WP& wp = plan->wp[k];
        if (!(wp.seqFlags & kSeqInRoute)) continue;
        char ident[9];
        std::memcpy(ident, wp.ident, 8);
        ident[8] = '\0';
        const int32_t pos[2] = {wp.lat, wp.lon};
        if (MapLoadRunwayWaypoint(ident, pos, &g_symbolItem) != 1) continue;
        const char* name = MapItemName(&g_symbolItem);
        MapLoadAirportCharts(name != nullptr ? name : ident);
        // No chart opened for this airport, so the search goes on with the next waypoint.
        if (!G_chart.open) continue;
        if (ChartShowPage(G_chart.page)) {
            G_mapPageFlags |= kMapChartShown;
            G_menuPath = kChart;
            SetKnobFunction(&G_knobRight, KNOB_PAN_VER);
        }
        ChartUploadPage();
        return;
    }
}

void StartEdit() {
    // Plans from number 4 on cannot be edited here.
    if (G_Nav.fltPlan.activePlan >= 4) return;
    FLT_PLAN* plan = FltPlanGet(G_Nav.fltPlan.activePlan);
    G_menuPath = kEdit;
    plan->editing = 0;
    Stamp();
    plan->sel = plan->curLeg;
    // The waypoint before the active one is the top row, as in the view state, so the list does
    // not jump on entering the edit.
    plan->topRow = plan->curLeg - 1;
    plan->editField = 0;
}

// Knob 0 pushed with the pan cursor shown; without it the push is the knob
// action's (false).
bool ViewKnobPush() {
    if (!G_mapPan.active) return false;
    // The first push after the cursor has moved selects what lies under it; a push without a move
    // since then closes the information and ends panning.
    if (G_mapPan.x != G_mapPan.ackX || G_mapPan.y != G_mapPan.ackY) {
        MapPanAck();
        MapSelectAtCursor();
    } else {
        MapInfoClose();
        G_mapPan.active = 0;
    }
    return true;
}

// Besides the state it clears the information, find and chart flags and asks for the map region
// and its texture to be made again, since the chart had taken their place.
void ChartReturn() {
    InitScreenConfig();
    ToState(kView);
    G_mapPageFlags &= ~(kMapInfoOpen | kMapFindOpen | kMapChartShown);
    G_mapRegion.redraw = 1;
    G_mapTexJob.request = 1;
    G_mapTexJob.step = 0;
    G_pictureTex.content = GRL2_PICTURE_CHART;
}

void ChartStep(int32_t step) {
    // Stepping forward needs a chart page on show; stepping back works without one and stops at
    // page 0.
    if (step > 0 && !(G_mapPageFlags & kMapChartShown)) return;
    int32_t page = G_chart.page + step;
    if (page < 0) page = 0;
    if (ChartShowPage(page)) {
        G_mapPageFlags |= kMapChartShown;
        ChartUploadPage();
    }
    if (step < 0) SetKnobFunction(&G_knobRight, KNOB_PAN_VER);
}

// The knob 1 events, which every state leaves to the knob actions.
bool KnobOneEvent(int32_t event) {
    return event == kKeyKnob1Push || event == kKeyKnob1Held || event == kKeyKnob1Turn || event == -kKeyKnob1Turn;
}

// Each state's keys return false for what they leave to the knob actions.
bool ViewKey(int32_t event, bool chart) {
    if (KnobOneEvent(event)) return false;
    switch (event) {
    case 1:
    case 17:
        if (chart) {
            ChartReturn();
        } else {
            UpdateKnobMasks();
            GetNextScreen();
            InitScreenConfig();
        }
        return true;
    case 2:
    case 18:
        if (!chart) NextSource();
        return true;
    case 3:
    case 19:
        if (chart)
            ChartStep(-1);
        else
            AutopilotPrompt();
        return true;
    case 4:
    case 20:
        if (chart)
            ChartStep(1);
        else
            ShowChart();
        return true;
    case 5:
    case 21:
        if (!chart) StartEdit();
        return true;
    case 6: return ViewKnobPush();
    case 8:
    case 9:
    case 10:
    case 11:
    case 22:
    case 100:
    case -100: return false;
    default: return true;
    }
}

bool EditKey(int32_t event) {
    if (KnobOneEvent(event)) return false;
    FLT_PLAN* plan = FltPlanGet(G_Nav.fltPlan.activePlan);
    // With no plan there is nothing to edit, but the event still counts as handled.
    if (plan == nullptr) return true;
    const bool intfp = G_Nav.fltPlan.activePlan == kIntfp;
    // The row count changes with the engine region, so it is asked for at each key.
    const int32_t rows = FltPlanPageRows();
    switch (event) {
    case 1:
    case 17: ToState(kView); return true;
    case 2:
    case 18:
        // On a navigator's plan the key copies it to plan 3, which then is the shown one; a second
        // press flies the selected leg and returns to the view.
        if (intfp) {
            FltPlanFlyLeg();
            G_menuPath = kView;
            SetKnobFunction(&G_knobRight, KNOB_NONE);
        } else {
            FltPlanCopyToIntfp();
        }
        return true;
    case 3:
    case 19:
        if (intfp && FltPlanDirectTo()) {
            G_menuPath = kView;
            SetKnobFunction(&G_knobRight, KNOB_NONE);
        }
        return true;
    case 4:
    case 20:
        if (!intfp) return true;
        // The entry state is entered when the insert has prepared the edit copy. A refusal on a
        // full plan brings the message.
        if (FltPlanStartInsert(rows))
            G_menuPath = kEntry;
        else if (Count(plan) >= kFltPlanWpts)
            PlanFullMessage();
        return true;
    case 5:
    case 21:
        if (intfp) FltPlanRemove();
        return true;
    default: break;
    }
    switch (event) {
    // Switches between moving the cursor (0) and changing the value under it (1), which decides
    // what a knob turn does below.
    case 6: plan->editing = 1 - plan->editing; break;
    case 8: FltPlanCursorNext(plan, rows); break;
    case 9: FltPlanCursorPrev(plan); break;
    case 10: FltPlanRowDown(plan, rows); break;
    case 11: FltPlanRowUp(plan); break;
    case 22: FltPlanResetField(plan); break;
    case 100:
    case -100:
        if (!plan->editing) {
            if (event > 0)
                FltPlanCursorNext(plan, rows);
            else
                FltPlanCursorPrev(plan);
        } else if (plan->editField == kFieldIdent) {
            // Identifiers can be dialled in plan 3 alone; the turn opens the entry state instead
            // of changing a value.
            if (intfp) {
                FltPlanStartIdentEntry(rows);
                G_menuPath = kEntry;
            }
        } else {
            // The detents counted by the knob give the size of the change; if it reports none, the
            // event's sign stands for one step.
            FltPlanEditValue(plan, G_knobRight.detents != 0 ? G_knobRight.detents : (event > 0 ? 1 : -1));
        }
        break;
    default: return true;
    }
    // Reached by the cursor and value keys, which restart the idle time. The keys handled in the
    // first switch return before it.
    Stamp();
    return true;
}

bool EntryKey(int32_t event) {
    if (KnobOneEvent(event)) return false;
    FLT_PLAN& edit = G_fltPlanEdit;
    switch (event) {
    case 1:
    // Goes back without saving, so what was dialled stays in the edit copy and plan 3 is
    // unchanged.
    case 17: ToState(kEdit); return true;
    case 4:
    case 20:
        FltPlanSaveEntry();
        G_menuPath = kEdit;
        SetKnobFunction(&G_knobRight, KNOB_NONE);
        return true;
    case 6:
        // The push goes round the five characters, from the last to the first, while events 8 and
        // 9 stop at the ends. In each case the new position is given a character at once, and
        // those after it are cut.
        edit.charPos = (edit.charPos + 1) % 5;
        FltPlanEditIdentChar(&edit, 100);
        return true;
    case 8:
        if (edit.charPos < 4) edit.charPos += 1;
        FltPlanEditIdentChar(&edit, 100);
        return true;
    case 9:
        if (edit.charPos > 0) edit.charPos -= 1;
        FltPlanEditIdentChar(&edit, 100);
        return true;
    case 22: return false;
    case 100:
    case -100: FltPlanEditIdentChar(&edit, event); return true;
    default: return true;
    }
}

}  // namespace

int32_t FltPlanPageRows() { return G_engRegion.active ? 5 : 7; }

int32_t FltPlanPageBuild() {
    // The rows lie between this jump and JumpEnd, and the jump's handle is returned to the caller.
    const int32_t group = GRL2_Jump(&G_drawList2, GRL2_SKIP);
    GRL2_PenWidth(&G_drawList2, 2);
    GRL2_SetColorIndex(&G_drawList2, 21);
    for (int r = 0; r < kFltPlanRows; ++r) {
        FLT_PLAN_ROW& row = G_fltPlanRows[r];
        row.translate = GRL2_Translate(&G_drawList2, 0.0f, kRowPitch * static_cast<float>(r));
        BuildRow(row);
    }
    // Translation, colour and pen width are set back, so that what follows in the list does not
    // inherit them from the rows.
    GRL2_TRSOff(&G_drawList2);
    GRL2_SetColorIndex(&G_drawList2, kWhite);
    GRL2_PenWidth(&G_drawList2, 1);
    JumpEnd(&G_drawList2);
    return group;
}

// Event 0 is a frame without a key and counts as handled. After a handled key the softkeys are
// renewed, as the state may have changed.
bool FltPlanPageKey(int32_t event) {
    if (event == 0) return true;
    const bool chartWasOpen = G_chart.open != 0;
    bool taken = false;
    switch (G_menuPath) {
    case kEdit: taken = EditKey(event); break;
    case kEntry: taken = EntryKey(event); break;
    case kChart: taken = ViewKey(event, true); break;
    default: taken = ViewKey(event, false); break;
    }
    if (!taken) return false;
    // A chart page that could not be read closed the chart: its state and
    // keys go with it, back to the plan as RETURN leaves it.
    if (G_menuPath == kChart && chartWasOpen && !G_chart.open) ChartReturn();
    UpdateSoftkeys();
    G_softkeyRefresh = 1;
    return true;
}

void FltPlanPageLeaveChart() { ChartReturn(); }

bool FltPlanPageDraw(int32_t event) {
    GRL2_FONT_LIST* previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList2);
    // Tested in frames without a key, so a key that arrives late is still obeyed. The entry state
    // has no such limit.
    if (event == 0 && G_menuPath == kEdit && GetNowTicks() - g_page.lastKeyTick > kEditTimeoutTicks) ToState(kView);
    // An event left to the knob actions is the router's; the page is drawn
    // again by the frame's own call (event 0), which clears the text lists first.
    if (!FltPlanPageKey(event)) {
        // The caller's font list has to be restored on this early way out too.
        GRL2_SetCurFontList(previous);
        return false;
    }

    const GRL2_RECT& a = Area();
    const int32_t shown = G_Nav.fltPlan.activePlan;
    const NAV_SOURCE* src = shown >= 0 && shown < kFltPlanCount ? NavSource(shown) : nullptr;
    // An unknown source or a name index beyond the table falls back to the entry for no name.
    const int name = src != nullptr && src->nameIdx < kNavSrcNameCount ? src->nameIdx : kNavSrcNameNone;
    const float x0 = static_cast<float>(a.x0), x1 = static_cast<float>(a.x1);
    DrawText(kWhite, 16, 138, x0 + 2 + ((x1 - 3) - (x0 + 2)) / 2, static_cast<float>(a.y0) + 5, "FLIGHT PLAN FOR %s",
             G_NavSrcNames[name]);
    ResetRows();

    const FLT_PLAN* plan = ShownPlan();
    const int32_t count = plan != nullptr ? Count(plan) : 0;
    // Fewer than two waypoints make no leg.
    if (count < 2) {
        const float c = static_cast<float>(a.y0) + 30 + static_cast<float>(a.y1 - a.y0 - 30) / 2;
        DrawText(kWhite, 24, 138, (x0 + x1) / 2, c - 24, "FLIGHT PLAN");
        DrawText(kWhite, 24, 138, (x0 + x1) / 2, c, "UNAVAILABLE");
    } else {
        const int32_t rows = FltPlanPageRows();
        // The edit states follow the scrolled list. Otherwise the rows begin with the waypoint
        // before the active one: curLeg 4 puts waypoint 3 on top.
        int32_t first = G_menuPath == kEdit || G_menuPath == kEntry ? plan->topRow : plan->curLeg - 1;
        if (first < 0) first = 0;
        if (G_menuPath != kEdit && G_menuPath != kEntry) {
            FLT_PLAN* live = FltPlanGet(shown);
            // In the view a plan without a selection (-1) gets its active waypoint selected; an
            // existing selection is kept.
            for (int32_t i = 0; i < count; ++i)
                if ((plan->wp[i].seqFlags & kSeqActive) && live != nullptr && live->sel == -1) live->sel = i;
        }
        for (int32_t r = 0; r < rows && first + r < count; ++r) DrawRow(plan, first + r, r);
    }
    GRL2_SetCurFontList(previous);
    return true;
}

// Dials through the map's identifier list instead of the alphabet, so that the letters up to the
// cursor are the start of a listed identifier.
void FltPlanEditIdentChar(FLT_PLAN* plan, int32_t direction) {
    if (plan == nullptr || plan->sel < 0 || plan->sel >= Count(plan)) return;
    FLT_PLAN_WP& wp = plan->wp[plan->sel];
    const int32_t pos = plan->charPos < 0 ? 0 : plan->charPos > 4 ? 4 : plan->charPos;
    char text[9] = {};
    std::memcpy(text, wp.ident, 8);
    // Everything after the cursor is cut before the search, so just the letters up to it take
    // part.
    for (int i = pos + 1; i < 9; ++i) text[i] = '\0';
    const int32_t index = MapIdentNextChar(text, pos, direction == 100 ? 1 : -1);
    // When the list offers no further match, the identifier stays as it is.
    if (index < 0 || index >= kIdentMax) return;
    std::memset(wp.ident, 0, sizeof wp.ident);
    std::memcpy(wp.ident, G_mapIdentList[index].ident, static_cast<size_t>(pos + 1));
}

void ResetFltPlanPageState() {
    g_page = {};
    // Zeroed handles make Colour and ResetRows pass over the rows until they are built again.
    for (FLT_PLAN_ROW& row : G_fltPlanRows) row = {};
}
