// The ENG region: its builder (layout by page, the six-pack option), the page
// frame with the group labels, the RPM and manifold dials, the readout boxes
// and the per-frame drawing; the layout-block operations every gauge shares.
#include "engine_pages/page.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "ui/clock_widgets.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/bio_monitor.h"
#include "engine/calibration.h"
#include "engine/fuel.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine_pages/oat_box.h"
#include "records/engine_values.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/palette.h"
#include "records/map_page_state.h"
#include "records/menu.h"
#include "ui/toolkit_hooks.h"
#include "ui/screen.h"

namespace {

// Draws and updates the engine instruments in two phases. When the toolkit builds the region, the
// builder picks a layout from the page, then the frame code fills each gauge's layout block and
// records drawing commands whose handles it keeps in that block. On later frames the readout code
// turns instrument values into text, percent and alarm colour, and patches the recorded pointers
// through those handles. The gauge state table links the two phases: a build starts by clearing
// it, and a pointer is patched only if the current layout built it.
constexpr double kPi = 3.14159265358979323846;
// Degrees between the two ends of a dial. The pointer stands at 237 for zero percent and at 0 for
// full scale, so angles fall as the reading rises.
constexpr float kDialSweep = 237.0f;
constexpr int kFrameColor = 62;  // translucent black behind the gauges

// Indexed by instrument. The draw-list handles in a layout block mean something only while the
// entry here is kGaugeBuilt.
int g_gaugeState[INST_COUNT];
// Tells DrawEnginePage whether DrawEngineRegion already refreshed the bar values in this frame.
bool g_barsUpdated = false;

constexpr bool PageIs(int32_t page, std::initializer_list<int32_t> pages) {
    for (int32_t p : pages)
        if (p == page) return true;
    return false;
}

float DegToRad(double deg) { return static_cast<float>(deg * kPi / 180.0); }

// The dial template: pivot, value text, readout box, the two label anchors and
// the five band arcs (red, yellow, green, yellow, green).
constexpr LAYOUT_BLOCK MakeDialTemplate() {
    LAYOUT_BLOCK t{};
    t.w[kLbPointer] = 54;
    t.w[kLbPointer + 1] = 60;
    const int32_t value[5] = {102, 65, 24, 1164, 31};
    const int32_t box[5] = {34, 102, 10, 1161, 31};
    const int32_t label0[5] = {55, 87, 16, 137, 8};
    const int32_t label1[5] = {55, 87, 27, 137, 8};
    for (int i = 0; i < 5; ++i) {
        t.w[kLbText0 + i] = value[i];
        t.w[kLbText1 + i] = box[i];
        t.w[kLbAnchor0 + i] = label0[i];
        t.w[kLbAnchor1 + i] = label1[i];
    }
    const int32_t colours[5] = {2, 14, 5, 14, 5};
    for (int k = 0; k < 5; ++k) {
        const int a = kLbArcs[k];
        t.w[a] = 54;
        t.w[a + 1] = 60;
        t.w[a + 2] = 47;
        t.w[a + 3] = 53;
        t.w[a + 6] = colours[k];
    }
    return t;
}

// Pointer outlines of the two layouts.
constexpr float kPointer0[10] = {40, 0, 0, 4, -4, 0, 0, -4, 40, 0};
// The same outline as kPointer0 at twice the size, chosen when G_engLayout is 1.
constexpr float kPointer1[10] = {80, 0, 0, 8, -8, 0, 0, -8, 80, 0};

// Raw input at a display value by the calibration in reverse: the piece for
// the value, (value - offset) / slope. Rounded or truncated; 0 on a zero slope.
double RawAt(int32_t n, int32_t value) {
    // The piece must be selected before slope and offset are read from the gauge. With offset 20
    // and slope 2, the value 100 gives raw 40. The result keeps its fraction, so callers choose
    // the rounding.
    SelectCalSegment(n, value, 0);
    const INST_GAUGE& g = G_instGauge[n];
    if (g.slope == 0.0f) return 0.0;
    return (static_cast<double>(value) - static_cast<double>(g.offset)) / static_cast<double>(g.slope);
}

// The two anchors carry their own text sizes, so a label picks the entry for its layout instead of
// having its size scaled.
const int32_t* Anchor(const INST_GAUGE& g) { return &g.layout[G_engLayout == 1 ? kLbAnchor1 : kLbAnchor0]; }

// A group label above a gauge.
void GroupLabel(const char* text, int32_t x, int32_t y) {
    EngineText(8, LayoutSize(16.0f, G_engLayout), 138, static_cast<float>(x), static_cast<float>(y), "%s", text);
}
// Works in 64 bits so that extreme coordinates cannot overflow. The halved difference is cut
// toward zero, so an odd distance leans toward the first argument: (10, 5) gives 8 and (5, 10)
// gives 7.
int32_t Midpoint(int32_t a, int32_t b) { return EngSat(int64_t{a} - (int64_t{a} - b) / 2); }
// Five pixels above the gauge origin, less one extent of the shape at entry 25. It reads the
// layout block, so the gauge has to be placed first.
int32_t LabelY(int32_t n) {
    const INST_GAUGE& g = G_instGauge[n];
    return EngSat(int64_t{g.y} - 5 - g.layout[30]);
}

// Placing comes first because drawing works from the layout block that placing prepares.
void PlaceAndBuildBar(int32_t n) {
    PlaceBarGauge(n);
    DrawBarGauge(n, 0);
}

// The readout box of a temperature ("CARB", "TEMP", "COOL") at a box entry.
void TempReadout(const char* label, int32_t inst, const int32_t* box) {
    const INST_VALUE& v = G_instValue[inst];
    const char unit = G_instLimits[inst].UNITS == 1 ? 'C' : 'F';
    const float x = static_cast<float>(box[kAnX]), y = static_cast<float>(box[kAnY]);
    const float size = static_cast<float>(box[kAnSize]);
    const uint32_t flags = static_cast<uint32_t>(box[kAnFlags]);
    if (v.sensorValid) {
        // The displayed value is in tenths of a degree, so 1234 is shown as 123.
        const int32_t t = EngRound(ToDisplayUnits(inst, v.value) * 0.1);
        EngineText(v.alarmColor, size, flags, x, y, "%s %3d %c   ", label, t, unit);
    } else {
        // Without a valid sensor the text takes the box's own colour, not the alarm colour, so a
        // stale alarm is not shown.
        EngineText(box[kAnColor], size, flags, x, y, "%s --- %c   ", label, unit);
    }
}

bool MapListShown() {
    return G_menuPath == kMenuMapNearest || G_menuPath == kMenuMapNearestInfo || (G_mapPageFlags & 0x02) != 0;
}

}  // namespace

const LAYOUT_BLOCK G_dialTemplate = MakeDialTemplate();

ENGINE_TEXT_HOOK G_engineTextHook = nullptr;

// The text is formatted once, cut to the buffer size, so that the hook sees exactly what is drawn.
// It goes on through "%s" so that a percent sign in the finished text is not read as a format
// again.
int EngineText(int colour, float size, uint32_t flags, float x, float y, const char* fmt, ...) {
    char text[kDrawTextBufSize];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (G_engineTextHook != nullptr) G_engineTextHook(text, colour, x, y);
    return DrawText(colour, size, flags, x, y, "%s", text);
}

int EngineTextOutlined(GRL2_DRAW_LIST* list, int colour, float size, uint32_t flags, float x, float y,
                       const char* fmt, ...) {
    char text[kDrawTextBufSize];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (G_engineTextHook != nullptr) G_engineTextHook(text, colour, x, y);
    return DrawTextOutlined(list, colour, size, flags, x, y, "%s", text);
}

// An instrument number out of range is ignored. Formatting goes through a large local buffer, then
// only what fits the field is copied.
void SetValueText(int32_t inst, const char* fmt, ...) {
    if (inst < 0 || inst >= INST_COUNT) return;
    char text[kDrawTextBufSize];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    char* out = G_instValue[inst].text;
    const size_t n = sizeof G_instValue[inst].text - 1;
    std::strncpy(out, text, n);
    // strncpy adds no terminator when the text fills the field, so the last byte is set by hand.
    out[n] = '\0';
}

// A number out of range reads as kGaugeNone, so callers that test the state skip it without a
// check of their own.
int GaugeState(int32_t n) { return n >= 0 && n < INST_COUNT ? g_gaugeState[n] : kGaugeNone; }
void SetGaugeState(int32_t n, int state) {
    if (n >= 0 && n < INST_COUNT) g_gaugeState[n] = state;
}
// Zero bytes are a valid reset because kGaugeNone is 0.
void ClearGaugeStates() { std::memset(g_gaugeState, 0, sizeof g_gaugeState); }

// Also removes the text hook, so a test has to install its hook after this call. g_barsUpdated
// needs no reset here since DrawEnginePage clears it at the start of each frame.
void ResetEnginePagesState() {
    ResetTankPageState();
    ResetFuelFlowPageState();
    ResetTimerPageState();
    ResetInstrumentPagesState();
    ResetFlapPageState();
    G_egtPeak = {};
    std::memset(G_egtPeakCyl, 0, sizeof G_egtPeakCyl);
    std::memset(&G_egtGraphRect, 0, sizeof G_egtGraphRect);
    ClearGaugeStates();
    G_engineTextHook = nullptr;
    ResetFuelBoxState();
    ResetFuelPagesState();
}

int32_t EngPercentRounded(int32_t inst, int32_t value) {
    const INST_LIMITS& l = G_instLimits[inst];
    if (l.MAX == l.MIN) return 0;
    // The differences are taken in double so that wide limits cannot overflow. With MIN 100 and
    // MAX 300, the value 151 gives 25.5 and is shown as 26.
    const double p = (static_cast<double>(value) - l.MIN) * 100.0 / (static_cast<double>(l.MAX) - l.MIN);
    int32_t r = EngRound(p);
    if (r < 0) r = 0;
    if (r > 100) r = 100;
    return r;
}

// ---- layout-block operations ------------------------------------------------

void GaugeTranslate(int32_t n) {
    if (n < 0 || n >= INST_COUNT) return;
    INST_GAUGE& g = G_instGauge[n];
    int32_t* b = g.layout;
    auto move = [&](int k) {
        b[k] = EngSat(int64_t{b[k]} + g.x);
        b[k + 1] = EngSat(int64_t{b[k + 1]} + g.y);
    };
    for (int s : kLbShapes) {
        move(s);
        move(s + 2);
    }
    move(kLbText0);
    move(kLbText1);
    for (int s : kLbShapesB) {
        move(s);
        move(s + 2);
    }
    move(kLbAnchor0);
    move(kLbAnchor1);
    move(kLbPointer);
    move(kLbPointer + 2);
    for (int s : kLbBands) {
        move(s);
        move(s + 2);
    }
    for (int a : kLbArcs) move(a);
}

// Has to run before GaugeTranslate, otherwise the gauge origin would be multiplied as well. A
// factor of 175 turns a pivot y of 60 into 105. Colours, flags and arc angles are left alone.
void GaugeScale(int32_t n, float factor) {
    if (n < 0 || n >= INST_COUNT) return;
    int32_t* b = G_instGauge[n].layout;
    const float f = factor * 0.01f;
    auto scale = [&](int k) { b[k] = EngSatD(static_cast<double>(static_cast<float>(b[k]) * f)); };
    const bool dial = n == RPM || n == MANIFOLD;
    for (int s : kLbShapes)
        for (int i = 0; i < 6; ++i) scale(s + i);
    for (int t : {kLbText0, kLbText1}) {
        scale(t);
        scale(t + 1);
        // Both dial texts serve both layouts, so their size is adapted here by LayoutSize and not
        // by the factor: 24 becomes 43.2 and is stored as 43. Bars hold a separate value text for
        // each layout and keep their sizes.
        if (dial) b[t + kAnSize] = static_cast<int32_t>(LayoutSize(static_cast<float>(b[t + kAnSize]), G_engLayout));
    }
    for (int s : kLbShapesB)
        for (int i = 0; i < 6; ++i) scale(s + i);
    for (int t : {kLbAnchor0, kLbAnchor1}) {
        scale(t);
        scale(t + 1);
    }
    for (int i = 0; i < 8; ++i) scale(kLbPointer + i);
    for (int s : kLbBands)
        for (int i = 0; i < 6; ++i) scale(s + i);
    // Only the first four words of an arc are lengths or positions; the angles and the colour
    // follow them.
    for (int a : kLbArcs)
        for (int i = 0; i < 4; ++i) scale(a + i);
}

float LayoutSize(float size, int layout) { return layout == 1 ? size * 1.8f : size; }

// ---- region builder and frame -----------------------------------------------

namespace {

// The ENG region's builder.
void BuildEngineRegion() {
    // Has to come before every early exit, so that handles of the previous layout are not patched
    // in lists that have since been rebuilt.
    ClearGaugeStates();
    bool build = true;
    const int32_t page = G_pageId;
    if (PageIs(page, {1, 31, 35})) {
        G_engLayout = 1;
        InitClockBoxes();
    } else if (PageIs(page, {2, 3, 6, 7, 9, 10, 12, 16, 20})) {
        G_engLayout = 0;
    } else if (PageIs(page, {4, 14})) {
        G_engLayout = 0;
        // On these pages the engine strip is a display option. With the bit clear, the trim and
        // flap gauges are still placed and the fuel computer refreshed, but no frame or dial is
        // built.
        build = (G_NVRam.displayOpts & 0x08) != 0;
    } else {
        G_engLayout = 1;
        return;
    }
    PlaceFlapGauge();
    PlaceTrimGauges();
    RefreshFuelComputer();
    if (build && G_modules[MOD_ENG].hwMode != OFFLINE) BuildEngineFrame();
}

}  // namespace

// The backing rectangles are recorded before the gauges so that they lie behind them.
void BuildEngineFrame() {
    const SCREEN_REGION& r = G_engRegion;
    GRL2_SetColorIndex(&G_drawList, kFrameColor);
    GRL2_Rect(&G_drawList, static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1),
              static_cast<float>(r.y1), GRL2_MODE_TRIFAN);
    // The second rectangle spans the map's width but keeps the engine region's height.
    if (G_mapRegion.active)
        GRL2_Rect(&G_drawList, static_cast<float>(G_mapRegion.x0), static_cast<float>(r.y0),
                  static_cast<float>(G_mapRegion.x1), static_cast<float>(r.y1), GRL2_MODE_TRIFAN);
    GRL2_EndColorIndex(&G_drawList);
    LayoutEngineGauges();
}

// Places and records the gauges that suit the page and the engine. Each group label follows the
// gauges it names, since its position comes from their finished layout blocks.
void LayoutEngineGauges() {
    if (!G_engRegion.active) return;
    const int32_t page = G_pageId;
    BuildDialGauge(RPM);
    BuildDialGauge(MANIFOLD);
    if (page != kPagePageConfigEms && page != kPageKnobConfigEms) {
        // This engine type shows these two temperatures as bars of their own; for others
        // UpdateEngineReadouts writes them into the dial boxes.
        if (G_engineCfg.engineType == ENGINE_SUBARU) {
            if (page != kPageEfisEmsUnoffered) {
                PlaceAndBuildBar(CARB_TEMP);
                GroupLabel("GEARBX", Anchor(G_instGauge[CARB_TEMP])[kAnX], LabelY(CARB_TEMP));
                PlaceAndBuildBar(COOL_TEMP);
                GroupLabel("COOL", Anchor(G_instGauge[COOL_TEMP])[kAnX], LabelY(COOL_TEMP));
            } else if (G_instLimits[CARB_TEMP].ENABLE != 0) {
                PlaceBarGauge(CARB_TEMP);
            }
        }
        PlaceAndBuildBar(FUEL_PSI);
        PlaceAndBuildBar(FUEL_FLOW);
        // Centred between the origin of one gauge and the second x (layout[3]) of the first shape
        // of the other, so the label spans the pair.
        GroupLabel("FUEL", Midpoint(G_instGauge[FUEL_PSI].x, G_instGauge[FUEL_FLOW].layout[3]), LabelY(FUEL_PSI));
        PlaceAndBuildBar(OIL_PSI);
        PlaceAndBuildBar(OIL_TEMP);
        GroupLabel("OIL", Midpoint(G_instGauge[OIL_PSI].x, G_instGauge[OIL_TEMP].layout[3]), LabelY(OIL_PSI));
        if (page != kPageEfisEmsUnoffered) {
            PlaceAndBuildBar(VOLTS);
            if (G_instLimits[VOLTS].ENABLE == 1 && G_instLimits[BACKVOLTS].ENABLE == 1) PlaceAndBuildBar(BACKVOLTS);
            PlaceAndBuildBar(AMPS_SHUNT);
            PlaceAndBuildBar(AMPS_HALL);
            const INST_GAUGE& v = G_instGauge[VOLTS];
            if (CompactEngine()) {
                // Volts stand alone in the compact form, so the label is centred over that gauge
                // by half the width of its first shape.
                GroupLabel("ELEC", EngSat(int64_t{v.x} + (int64_t{v.layout[3]} - v.layout[1]) / 2), LabelY(VOLTS));
            } else {
                int32_t amp = AMPS_SHUNT;
                // The label follows the hall sensor's gauge only if that one is enabled and the
                // shunt is not; otherwise the shunt's position serves.
                if (G_instLimits[AMPS_SHUNT].ENABLE != 1 && G_instLimits[AMPS_HALL].ENABLE == 1) amp = AMPS_HALL;
                GroupLabel("ELEC", Midpoint(G_instGauge[amp].x, v.layout[3]), LabelY(amp));
            }
        }
    }
    int tanks = 0;
    for (int32_t t = TANK_1; t <= TANK_4; ++t) {
        // All four tanks are placed, enabled or not; the count of enabled ones only decides the
        // heading and its plural.
        PlaceTankGauge(t);
        if (G_instLimits[t].ENABLE == 1) ++tanks;
    }
    if (tanks > 0) {
        const int32_t* a1 = Anchor(G_instGauge[TANK_1]);
        const int32_t* a2 = Anchor(G_instGauge[TANK_2]);
        // A size of zero in the anchor suppresses the heading. Its y mirrors the anchor about the
        // tank's origin: origin 300 and anchor 320 put the heading at 280.
        if (a1[kAnSize] > 0)
            EngineText(31, static_cast<float>(a1[kAnSize]), 138, static_cast<float>(Midpoint(a1[kAnX], a2[kAnX])),
                       static_cast<float>(EngSat(2 * int64_t{G_instGauge[TANK_1].y} - a1[kAnY])), "%s",
                       tanks == 1 ? "TANK" : "TANKS");
    }
    if (page != kPagePageConfigEms && page != kPageKnobConfigEms && page != kPageEfisEmsUnoffered) {
        PlaceEgtChtBars();
        BuildEgtChtGraph();
    }
}

// ---- dials ----------------------------------------------------------------

void PlaceDialGauge(int32_t n) {
    INST_GAUGE& g = G_instGauge[n];
    const INST_LIMITS& l = G_instLimits[n];
    g.x = G_instPosTable[G_engLayout][n].x;
    g.y = G_instPosTable[G_engLayout][n].y;
    g.units = l.UNITS;
    g.enable = l.ENABLE;
    g.valueSpan = EngSat(int64_t{l.MAX} - l.MIN);
    // The curve has to exist before RawAt can search it for the limits below.
    BuildCalCurve(n);
    const double rawMin = std::round(RawAt(n, l.MIN));
    const double rawMax = std::round(RawAt(n, l.MAX));
    g.rawMin = EngSatD(rawMin);
    g.rawMax = EngSatD(rawMax);
    double span = static_cast<double>(g.rawMax) - g.rawMin;
    // Equal raw ends would divide by zero in the angle formula.
    if (span == 0.0) span = 1.0;
    g.rawSpan = EngSatD(span);
    const int32_t limits[4] = {l.RED_HIGH, l.YELLOW_HIGH, l.YELLOW_LOW, l.RED_LOW};
    int32_t angle[4];
    for (int i = 0; i < 4; ++i) {
        g.rawLimits[i] = EngSatD(std::trunc(RawAt(n, limits[i])));
        // Raw minimum lands on 237 degrees and raw maximum on 0. With a raw range of 0 to 1000, a
        // limit at 900 lies at about 23.7 degrees.
        const float a = 237.0f + static_cast<float>(static_cast<double>(g.rawLimits[i]) - g.rawMin) * -237.0f *
                                     static_cast<float>(1.0 / span);
        angle[i] = EngSatD(a);
        g.limitPos[i] = angle[i];
    }
    // A fresh copy on each placing keeps scaling and translation from piling up; scaling then has
    // to come before translation.
    std::memcpy(g.layout, G_dialTemplate.w, sizeof g.layout);
    if (G_engLayout == 1) GaugeScale(n, 175.0f);
    GaugeTranslate(n);
    int32_t* b = g.layout;
    auto arc = [&](int k, int32_t start, int32_t end) {
        b[kLbArcs[k] + 4] = start;
        b[kLbArcs[k] + 5] = end;
    };
    const int32_t red = angle[0], yellow = angle[1], yellowLow = angle[2], redLow = angle[3];
    // The red band keeps the template's start angle of 0, the full-scale end of the dial.
    arc(0, b[kLbArcs[0] + 4], red);
    // Each band starts one degree before the previous one ends, which leaves no gap between
    // colours. With limits at 24 and 47 degrees, red covers 0 to 24 and yellow 23 to 47.
    arc(1, EngSat(int64_t{red} - 1), yellow);
    if (n == RPM) {
        arc(2, EngSat(int64_t{yellow} - 1), yellowLow);
        arc(3, EngSat(int64_t{yellowLow} - 1), redLow);
        arc(4, EngSat(int64_t{redLow} - 1), 237);
    } else {
        // The manifold dial has no low bands: green runs on to the end of the dial, and the last
        // two arcs get equal angles so that DrawDialBands skips them.
        arc(2, EngSat(int64_t{yellow} - 1), 237);
        arc(3, 237, 237);
        arc(4, 237, 237);
    }
    SetGaugeState(n, kGaugePlaced);
}

void DrawDialBands(int32_t n) {
    const int32_t* b = G_instGauge[n].layout;
    const float width = G_engLayout == 1 ? 12.0f : 8.0f;
    for (int a : kLbArcs) {
        const int32_t start = b[a + 4], end = b[a + 5];
        if (start == end) continue;
        // Angles from files: a band never sweeps more than the dial.
        const double s = start < -360 ? -360 : (start > 720 ? 720 : start);
        const double e = end < -360 ? -360 : (end > 720 ? 720 : end);
        GRL2_SetColorIndex(&G_drawList, b[a + 6]);
        GRL2_WideArcShaded(&G_drawList, static_cast<float>(b[a]), static_cast<float>(b[a + 1]),
                           static_cast<float>(b[a + 2]), width, DegToRad(s + 90.0), DegToRad(e + 90.0));
        GRL2_EndColorIndex(&G_drawList);
    }
}

// A disabled dial returns as placed but not built: its pointer is left alone, while
// UpdateEngineReadouts can still use its readout box.
void BuildDialGauge(int32_t n) {
    PlaceDialGauge(n);
    INST_GAUGE& g = G_instGauge[n];
    if (g.enable == 0) return;
    DrawDialBands(n);
    int32_t* b = g.layout;
    const float px = static_cast<float>(b[kLbPointer]), py = static_cast<float>(b[kLbPointer + 1]);
    // The outline is added around (320, 240), so the shift takes that amount off again and the
    // pointer turns on its pivot. The first angle is that of zero percent.
    b[kLbMoveHandle] = GRL2_TransRot(&G_drawList, px - 320.0f, py - 240.0f, DegToRad(kDialSweep));
    // The colour is provisional; UpdateDialPointer replaces it through this handle with the alarm
    // colour.
    b[kLbColorHandle] = GRL2_SetColorIndex(&G_drawList, 31);
    GRL2_AddPoints(&G_drawList, G_engLayout == 1 ? kPointer1 : kPointer0, 2, 5, 320.0f, 240.0f,
                   GRL2_MODE_TRISTRIP);
    GRL2_EndColorIndex(&G_drawList);
    // The transform has to end before the label, or the text would turn with the pointer.
    GRL2_TRSOff(&G_drawList);
    const int32_t* label = Anchor(g);
    EngineText(label[kAnColor], static_cast<float>(label[kAnSize]), static_cast<uint32_t>(label[kAnFlags]),
               static_cast<float>(label[kAnX]), static_cast<float>(label[kAnY]), "%s", n == RPM ? "RPM" : "MAN");
    // Set last, once both handles are stored, because this state permits UpdateDialPointer to use
    // them.
    SetGaugeState(n, kGaugeBuilt);
}

// Expects percent, text and alarm colour to be up to date, so UpdateEngineReadouts calls it after
// setting them.
void UpdateDialPointer(int32_t n) {
    if (GaugeState(n) != kGaugeBuilt) return;
    const INST_VALUE& v = G_instValue[n];
    const int32_t* b = G_instGauge[n].layout;
    ChangeColorIndex(&G_drawList, b[kLbColorHandle], v.alarmColor);
    // 2.37 degrees per percent: 0 percent gives 237 degrees, 50 gives 118.5 and 100 gives 0.
    ChangeRotate(&G_drawList, b[kLbMoveHandle], DegToRad(237.0 - 2.37 * v.percent));
    const int32_t* t = &b[kLbText0];
    EngineText(v.alarmColor, static_cast<float>(t[kAnSize]), static_cast<uint32_t>(t[kAnFlags]),
               static_cast<float>(t[kAnX]), static_cast<float>(t[kAnY]), "%s", v.text);
}

void UpdateEngineReadouts() {
    // RPM: whole revolutions, shown rounded to tens.
    {
        INST_VALUE& v = G_instValue[RPM];
        const INST_LIMITS& l = G_instLimits[RPM];
        const int32_t r = v.value / 10;
        // The stored value is in tenths of a revolution. 24567 becomes 2456 revolutions, then
        // 245.6 plus 0.5 gives 246, shown as 2460.
        SetValueText(RPM, "%d", EngSat(10 * int64_t{EngSatD(0.5 + r * 0.1)}));
        AlarmColor(RPM);
        // Back to tenths, the scale of the limits, before clamping. With limits 0 and 30000, 24560
        // gives 81 percent because the division drops the fraction; a zero span is replaced by 1.
        int64_t t = 10 * int64_t{r};
        if (t < l.MIN) t = l.MIN;
        if (t > l.MAX) t = l.MAX;
        const int64_t span = int64_t{l.MAX} - l.MIN;
        int64_t p = 100 * (t - l.MIN) / (span == 0 ? 1 : span);
        v.percent = static_cast<int32_t>(p < 0 ? 0 : (p > 100 ? 100 : p));
        if (l.ENABLE != 0) UpdateDialPointer(RPM);
    }
    // Manifold pressure: inches of mercury with one decimal, or hPa.
    {
        INST_VALUE& v = G_instValue[MANIFOLD];
        const INST_LIMITS& l = G_instLimits[MANIFOLD];
        if (v.sensorValid) {
            // The clamped value feeds the text as well as the pointer, so a reading beyond the
            // limits is shown as the limit.
            int64_t x = v.value;
            if (x < l.MIN) x = l.MIN;
            if (x > l.MAX) x = l.MAX;
            const int64_t span = int64_t{l.MAX} - l.MIN;
            int64_t p = 100 * (x - l.MIN) / (span == 0 ? 1 : span);
            v.percent = static_cast<int32_t>(p < 0 ? 0 : (p > 100 ? 100 : p));
            if (l.UNITS == 1) {
                // x is in tenths of an inch of mercury, and the factor converts one tenth to hPa:
                // 299 is shown as 1013.
                SetValueText(MANIFOLD, "%d", EngRound(static_cast<double>(x) * 3.3863880157470705));
            } else {
                const int64_t rem = x % 10;
                // The remainder of a negative number is negative, so its sign is dropped: -15
                // prints as -1.5 and not -1.-5.
                SetValueText(MANIFOLD, "%d.%d", static_cast<int32_t>(x / 10),
                         static_cast<int32_t>(rem < 0 ? -rem : rem));
            }
            // Green is replaced by white, so a normal reading is drawn in white and colour stands
            // out as a warning.
            if (AlarmColor(MANIFOLD) == ALARM_GREEN) v.alarmColor = ALARM_WHITE;
        } else {
            // A failed sensor parks the pointer at the low end instead of leaving it at the last
            // reading.
            v.percent = 0;
            v.alarmColor = ALARM_RED;
            SetValueText(MANIFOLD, "--");
        }
        if (l.ENABLE != 0) UpdateDialPointer(MANIFOLD);
    }
    if (AlarmColor(CARB_TEMP) == ALARM_GREEN) G_instValue[CARB_TEMP].alarmColor = ALARM_WHITE;
    const bool subaru = G_engineCfg.engineType == ENGINE_SUBARU;
    // The box needs the manifold dial only to be placed, so this temperature still shows when that
    // dial is disabled.
    if (GaugeState(MANIFOLD) >= kGaugePlaced && G_instLimits[CARB_TEMP].ENABLE != 0 && !subaru) {
        const char* label = G_modules[MOD_ENG].netState == 1 && G_fadec.inUse ? "TEMP" : "CARB";
        TempReadout(label, CARB_TEMP, &G_instGauge[MANIFOLD].layout[kLbText1]);
    }
    if (GaugeState(RPM) >= kGaugePlaced) {
        const int32_t* box = &G_instGauge[RPM].layout[kLbText1];
        if (G_instLimits[COOL_TEMP].ENABLE != 0 && !subaru) {
            if (AlarmColor(COOL_TEMP) == ALARM_GREEN) G_instValue[COOL_TEMP].alarmColor = ALARM_WHITE;
            TempReadout("COOL", COOL_TEMP, box);
        } else {
            // With no coolant readout to show in it, the box beside the RPM dial holds the
            // tachometer time.
            EngineText(box[kAnColor], static_cast<float>(box[kAnSize]), static_cast<uint32_t>(box[kAnFlags]),
                       static_cast<float>(box[kAnX]), static_cast<float>(box[kAnY]), "TACH %7.2f",
                       static_cast<double>(G_NVRam.tachTime));
        }
    }
}

// ---- per frame ----------------------------------------------------------------

void DrawEngineRegion() {
    if (!G_engRegion.active) return;
    const int32_t page = G_pageId;
    if (G_engLayout == 1) {
        UpdateEngineReadouts();
        if (page != kPagePageConfigEms && page != kPageKnobConfigEms) {
            UpdateBarGaugeValues();
            g_barsUpdated = true;
            DrawEgtChtBars();
        }
        DrawFuelComputerBox();
        UpdateTankTexts();
        DrawFlapGauge();
        DrawTrimGauges();
        if (AirInstrumentShown(OAT)) DrawOatBox();
        const SCREEN_REGION& r = G_engRegion;
        DrawClock(r.x0 + 3, r.y0 + 3);
        if (G_clockMode == 20) {
            // In this mode the timer takes the place of the clock boxes, so their recorded
            // commands are skipped. A jump handle that is not positive is left untouched.
            if (G_clockBox1Jump > 0) ChangeSkip(&G_drawList2, G_clockBox1Jump, 1);
            if (G_clockBox2Jump > 0) ChangeSkip(&G_drawList2, G_clockBox2Jump, 1);
            DrawTimer(r.x0 + 1, r.y0 + 15);
        }
    } else if (MapListShown()) {
        // With this flag set, the cylinder bars, fuel box and tank texts are left out and only the
        // dial readouts are refreshed.
        if ((G_mapPageFlags & 0x01) != 0) {
            UpdateEngineReadouts();
        } else {
            DrawEgtChtBars();
            DrawFuelComputerBox();
            UpdateTankTexts();
            UpdateEngineReadouts();
        }
    } else {
        UpdateEngineReadouts();
        UpdateBarGaugeValues();
        g_barsUpdated = true;
        if (page != kPageEfisEmsUnoffered) DrawEgtChtBars();
        DrawFuelComputerBox();
        UpdateTankTexts();
    }
    // With a FADEC in use the horsepower box is drawn even if the HP instrument is disabled.
    if (G_fadec.inUse) {
        DrawFadecStatusLines();
        DrawHorsepowerBox();
    } else if (G_instLimits[HP].ENABLE != 0) {
        DrawHorsepowerBox();
    }
}

void DrawEnginePage() {
    // Must be cleared before DrawEngineRegion, or the flag from an earlier frame would suppress
    // the bar update below.
    g_barsUpdated = false;
    BioPageHook(0);  // the CO monitor's place on the engine page, empty for now
    DrawEngineRegion();
    // The bar values once per frame: a second pass would only draw every
    // value text twice.
    if (!g_barsUpdated) UpdateBarGaugeValues();
}

void InstallEnginePagesHooks() {
    G_uiHooks.placeTrimFlap = [] {
        PlaceTrimGauges();
        PlaceFlapGauge();
    };
    // The builder is local to this source file, so the toolkit reaches it through this pointer;
    // the hooks have to be installed before the ENG region is first built.
    G_regionBuilders[kRegionSlotEng].build = BuildEngineRegion;
}
