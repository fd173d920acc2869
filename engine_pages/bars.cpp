// Bar gauges and their value boxes: fuel flow and pressure, oil temperature
// and pressure, volts and amps, and on the SUBARU gearbox and coolant
// temperatures. The placement and the static parts are built with the layout;
// each frame moves the pointer, recolours it and writes the value.
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/numeric.h"
#include "engine/calibration.h"
#include "engine_pages/page.h"
#include "records/engine_values.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "grl2/palette.h"
#include "ui/screen.h"

namespace {

constexpr int kBarArea = 9;       // shape 1: the bar area {x1, y1, x2, y2, width, height}
constexpr int kGaugeBox = 1;      // shape 0: the gauge's box (entry 3 its right edge)
constexpr int kUnitsBox = 25;     // shape 3: the units line (entry 30 its height)
constexpr int kBoxColour = 54;    // a green value: white with alpha 0xAA

constexpr LAYOUT_BLOCK MakeBarTemplate(int32_t narrowX2) {
    LAYOUT_BLOCK t{};
    const int32_t box[6] = {0, 0, 30, 95, 30, 95};
    const int32_t bar[6] = {9, 15, narrowX2 != 0 ? narrowX2 : 21, 73, 12, 58};
    const int32_t units[6] = {0, 0, 30, 13, 30, 13};
    for (int i = 0; i < 6; ++i) {
        t.w[kGaugeBox + i] = box[i];
        t.w[kBarArea + i] = bar[i];
        t.w[kUnitsBox + i] = units[i];
    }
    const int32_t value0[5] = {15, 78, 16, 138, 31}, value1[5] = {15, 76, 27, 138, 31};
    const int32_t units0[5] = {15, 0, 12, 138, 31}, units1[5] = {15, 0, 17, 138, 31};
    for (int i = 0; i < 5; ++i) {
        t.w[kLbText0 + i] = value0[i];
        t.w[kLbText1 + i] = value1[i];
        t.w[kLbAnchor0 + i] = units0[i];
        t.w[kLbAnchor1 + i] = units1[i];
    }
    t.w[kLbPointer] = 4;
    t.w[kLbPointer + 1] = 15;
    t.w[kLbPointer + 2] = narrowX2 != 0 ? narrowX2 : 26;
    t.w[kLbPointer + 3] = 19;
    t.w[kLbPointerColor] = 0;
    const int32_t colours[3] = {2, 14, 5};
    for (int k = 0; k < 3; ++k) {
        const int b = kLbBands[k];
        t.w[b] = 10;
        t.w[b + 1] = 16;
        t.w[b + 2] = narrowX2 != 0 ? 13 : 21;
        t.w[b + 3] = 72;
        t.w[b + 6] = colours[k];
    }
    return t;
}

bool Electrical(int32_t n) { return n == VOLTS || n == BACKVOLTS || n == AMPS_SHUNT || n == AMPS_HALL; }
bool Ammeter(int32_t n) { return n == AMPS_SHUNT || n == AMPS_HALL; }
// The electrical values of a compact engine have no bar.
bool NoBar(int32_t n) { return Electrical(n) && CompactEngine(); }

bool DualAmmeter() { return G_instLimits[AMPS_SHUNT].ENABLE != 0 && G_instLimits[AMPS_HALL].ENABLE != 0; }
int32_t PrimaryAmmeter() { return G_instLimits[AMPS_SHUNT].ENABLE == 1 ? AMPS_SHUNT : AMPS_HALL; }

const int32_t* ValueText(int32_t n) {
    return &G_instGauge[n].layout[G_engLayout == 1 ? kLbText1 : kLbText0];
}
const int32_t* UnitsText(int32_t n) {
    return &G_instGauge[n].layout[G_engLayout == 1 ? kLbAnchor1 : kLbAnchor0];
}

void TextAt(const int32_t* e, int colour, float dx, const char* text) {
    EngineText(colour, static_cast<float>(e[kAnSize]), static_cast<uint32_t>(e[kAnFlags]),
               static_cast<float>(e[kAnX]) + dx, static_cast<float>(e[kAnY]), "%s", text);
}

// A value keeps its element's size however long it is, as its neighbours do:
// a healthy value fits its column.
void ValueTextAt(int32_t at, int colour, const char* text) { TextAt(ValueText(at), colour, 0.0f, text); }

// The value of n at the value element of `at`, outlined on a compact engine
// while it is red or yellow.
void ValueAt(int32_t n, int32_t at, bool outlineOnAlarm) {
    const INST_VALUE& v = G_instValue[n];
    if (outlineOnAlarm && (v.alarmColor == ALARM_RED || v.alarmColor == ALARM_YELLOW)) {
        const int32_t* e = ValueText(at);
        EngineTextOutlined(&G_drawList3, v.alarmColor, static_cast<float>(e[kAnSize]), 1162,
                           static_cast<float>(e[kAnX]), static_cast<float>(e[kAnY]), "%s", v.text);
    } else {
        ValueTextAt(at, v.alarmColor, v.text);
    }
}

// A label of a pair, outlined in red or yellow when either of the pair is.
void PairLabel(int32_t a, int32_t b, const char* label) {
    const int32_t* e = UnitsText(a);
    const int32_t ca = G_instValue[a].alarmColor, cb = G_instValue[b].alarmColor;
    int colour = 0;
    if (ca == ALARM_RED || cb == ALARM_RED)
        colour = ALARM_RED;
    else if (ca == ALARM_YELLOW || cb == ALARM_YELLOW)
        colour = ALARM_YELLOW;
    if (colour != 0)
        EngineTextOutlined(&G_drawList3, colour, static_cast<float>(e[kAnSize]), static_cast<uint32_t>(e[kAnFlags]),
                           static_cast<float>(e[kAnX]), static_cast<float>(e[kAnY]), "%s", label);
    else
        TextAt(e, e[kAnColor], 0.0f, label);
}

// Alternating pair: the first two seconds of four the primary, then the other.
bool PrimarySeconds() { return (G_upTime % 4 + 4) % 4 < 2; }

void DrawVoltTexts(int32_t n) {
    const bool compact = CompactEngine();
    const bool dual = GaugeState(VOLTS) == kGaugeBuilt && GaugeState(BACKVOLTS) == kGaugeBuilt;
    if (dual) {
        if (compact) {
            if (n == VOLTS) PairLabel(VOLTS, BACKVOLTS, "VOLT");
            ValueAt(n, n, false);
        } else if ((n == VOLTS) == PrimarySeconds()) {
            TextAt(UnitsText(VOLTS), UnitsText(VOLTS)[kAnColor], 0.0f, n == VOLTS ? "VLT1 " : "VLT2 ");
            ValueAt(n, VOLTS, false);
        }
    } else if (n == VOLTS) {
        TextAt(UnitsText(VOLTS), UnitsText(VOLTS)[kAnColor], 0.0f, "VOLT");
        ValueAt(VOLTS, VOLTS, compact);
    }
}

void DrawAmpTexts(int32_t n) {
    const bool compact = CompactEngine();
    const bool dual = GaugeState(AMPS_SHUNT) == kGaugeBuilt && GaugeState(AMPS_HALL) == kGaugeBuilt;
    if (dual) {
        const int32_t primary = PrimaryAmmeter();
        const int32_t secondary = primary == AMPS_SHUNT ? AMPS_HALL : AMPS_SHUNT;
        if (compact) {
            if (n == primary) PairLabel(primary, secondary, "AMP");
            ValueAt(n, n, false);
        } else if ((n == primary) == PrimarySeconds()) {
            const int32_t* u = UnitsText(primary);
            TextAt(u, u[kAnColor], 5.0f, n == primary ? " AMP1 " : " AMP2 ");
            char text[16];
            snprintf(text, sizeof text, " %s ", G_instValue[n].text);
            ValueTextAt(primary, G_instValue[n].alarmColor, text);
        }
    } else {
        TextAt(UnitsText(n), UnitsText(n)[kAnColor], 0.0f, "AMP ");
        ValueAt(n, n, compact);
    }
}

// Row of a limit on the bar, held to the bar.
int32_t LimitRow(int32_t limit, int32_t top, int32_t height, const INST_LIMITS& l) {
    double span = static_cast<double>(l.MAX) - l.MIN;
    if (span == 0.0) span = 1.0;
    const int64_t bottom = int64_t{top} + height;
    const double row = static_cast<double>(bottom) - (static_cast<double>(limit) - l.MIN) * height / span;
    int32_t r = EngSatD(row);
    if (r < top) r = top;
    if (r > bottom) r = EngSat(bottom);
    return r;
}

}  // namespace

const LAYOUT_BLOCK G_barTemplateWide = MakeBarTemplate(0);
const LAYOUT_BLOCK G_barTemplateNarrow = MakeBarTemplate(14);

bool CompactEngine() {
    const int32_t type = G_engineCfg.engineType;
    return G_engineCfg.numTit != 0 || type == ENGINE_M14_9EGT || type == ENGINE_M14_9CHT;
}

void PlaceBarGauge(int32_t n) {
    if (n < 0 || n >= INST_COUNT) return;
    INST_GAUGE& g = G_instGauge[n];
    const INST_LIMITS& l = G_instLimits[n];
    const int layout = G_engLayout == 1 ? 1 : 0;
    const bool compact = CompactEngine();
    const bool elec = Electrical(n);
    int32_t x = G_instPosTable[layout][n].x, y = G_instPosTable[layout][n].y;
    if (G_pageId == kPageEfisEmsUnoffered) {
        x -= 178;
    } else if (compact) {
        x += 30;
        if (elec) {
            x = G_instPosTable[layout][VOLTS].x + 30;
            y = G_instPosTable[layout][VOLTS].y;
            if (n == BACKVOLTS) y += layout == 1 ? 40 : 30;
            if (Ammeter(n)) y += l.ENABLE == 1 ? (layout == 1 ? 70 : 45) : (layout == 1 ? 110 : 75);
        }
    }
    g.x = x;
    g.y = y;
    g.units = l.UNITS;
    g.enable = l.ENABLE;
    g.valueSpan = EngSat(int64_t{l.MAX} - l.MIN);

    // The raw inputs at MIN and MAX.
    BuildCalCurve(n);
    auto raw = [&](int32_t value) {
        SelectCalSegment(n, value, 0);
        const double slope = g.slope == 0.0f ? 1.0 : static_cast<double>(g.slope);
        return EngRound((static_cast<double>(value) - static_cast<double>(g.offset)) / slope);
    };
    g.rawMin = raw(l.MIN);
    g.rawMax = raw(l.MAX);
    g.rawSpan = EngSat(int64_t{g.rawMax} - g.rawMin);

    const bool narrow = !(compact && elec) &&
                        (((n == VOLTS || n == BACKVOLTS) && G_instLimits[VOLTS].ENABLE == 1 &&
                          G_instLimits[BACKVOLTS].ENABLE == 1) ||
                         (Ammeter(n) && DualAmmeter()));
    std::memcpy(g.layout, (narrow ? G_barTemplateNarrow : G_barTemplateWide).w, sizeof g.layout);
    int32_t* b = g.layout;
    if (compact && elec) {
        const bool first = n == VOLTS || (Ammeter(n) && l.ENABLE == 1);
        b[kLbText0 + kAnY] = b[kLbText1 + kAnY] = first ? (layout == 1 ? 10 : 15) : 0;
    }
    if (layout == 1) {
        GaugeScale(n, 150.0f);
        for (int k = 0; k < 3; ++k) {
            b[kLbBands[k]] = b[kBarArea] + 1;
            b[kLbBands[k] + 2] = b[kBarArea + 2] - 1;
        }
    }
    if (Ammeter(n) && DualAmmeter() && !compact && l.ENABLE == 2) {
        g.x += layout == 1 ? 11 : 8;
        b[kLbPointer] += layout == 1 ? 7 : 5;
        b[kLbPointer + 2] += layout == 1 ? 7 : 5;
    }
    GaugeTranslate(n);

    // Limit rows and bands: red over the whole bar, yellow between the red
    // limits, green between the yellow ones.
    const int32_t top = b[kBarArea + 1], height = b[kBarArea + 5];
    const int32_t bottom = EngSat(int64_t{top} + height);
    const int32_t limits[4] = {l.RED_HIGH, l.YELLOW_HIGH, l.YELLOW_LOW, l.RED_LOW};
    for (int i = 0; i < 4; ++i) {
        b[kLbRows[i]] = LimitRow(limits[i], top, height, l);
        g.limitPos[i] = b[kLbRows[i]];
    }
    b[kLbBands[0] + 1] = top;
    b[kLbBands[0] + 3] = bottom;
    b[kLbBands[1] + 1] = b[kLbRows[0]];
    b[kLbBands[1] + 3] = b[kLbRows[3]];
    b[kLbBands[2] + 1] = b[kLbRows[1]];
    b[kLbBands[2] + 3] = b[kLbRows[2]];

    if (n == BACKVOLTS && G_instLimits[VOLTS].ENABLE == 1 && G_instLimits[BACKVOLTS].ENABLE == 1) {
        b[kLbPointer] += layout == 1 ? 7 : 5;
        b[kLbPointer + 2] += layout == 1 ? 7 : 5;
    }
    SetGaugeState(n, kGaugePlaced);
}

void DrawBarGauge(int32_t n, int mode) {
    if (n < 0 || n >= INST_COUNT) return;
    if (mode == 0) {
        if (G_instLimits[n].ENABLE == 0 || GaugeState(n) < kGaugePlaced) return;
        DrawGaugeUnits(n);
        BuildBarBands(n);
        BuildBarPointer(n);
        SetGaugeState(n, kGaugeBuilt);
    } else if (mode == 1) {
        if (GaugeState(n) != kGaugeBuilt) return;
        UpdateBarPointer(n);
        if (n == VOLTS || n == BACKVOLTS)
            DrawVoltTexts(n);
        else if (Ammeter(n))
            DrawAmpTexts(n);
        else
            ValueTextAt(n, G_instValue[n].alarmColor, G_instValue[n].text);
    }
}

void DrawGaugeUnits(int32_t n) {
    const char* text = nullptr;
    const int32_t units = G_instLimits[n].UNITS;
    switch (n) {
        case FUEL_PSI:
        case OIL_PSI: text = units == 1 ? "BAR" : "PSI"; break;
        case FUEL_FLOW: text = units == 1 ? "LPH" : "GPH"; break;
        case OIL_TEMP:
        case CARB_TEMP:
        case COOL_TEMP: text = "TEMP"; break;
        default: return;
    }
    const int32_t* e = UnitsText(n);
    TextAt(e, e[kAnColor], 0.0f, text);
}

void BuildBarBands(int32_t n) {
    if (NoBar(n)) return;
    const int32_t* b = G_instGauge[n].layout;
    const float left = static_cast<float>(b[kLbBands[0]]) - 1.0f;
    const float right = static_cast<float>(b[kLbBands[0] + 2]) + 1.0f;
    const float inset = (right - left) * 4.0f / 9.0f;
    for (int k = 0; k < 3; ++k) {
        const int e = kLbBands[k];
        const int colour = b[e + 6];
        const float top = static_cast<float>(b[e + 1]), bottom = static_cast<float>(b[e + 3]);
        GRL2_SetColorIndex(&G_drawList, colour);
        const float* c = G_palette[colour & 0xFF];
        const float h[4] = {c[0] / 2.0f, c[1] / 2.0f, c[2] / 2.0f, 0.5f};
        const float xs[4] = {left, left + inset, right - inset, right};
        float v[8 * 6];
        for (int i = 0; i < 4; ++i) {
            const float* col = (i == 0 || i == 3) ? h : c;
            for (int j = 0; j < 2; ++j) {
                float* p = &v[(2 * i + j) * 6];
                p[0] = xs[i];
                p[1] = j == 0 ? bottom : top;
                p[2] = col[0];
                p[3] = col[1];
                p[4] = col[2];
                p[5] = col[3];
            }
        }
        GRL2_AddPoints(&G_drawList, v, 6, 8, 0.0f, 0.0f, GRL2_MODE_TRISTRIP);
        const float x1 = static_cast<float>(b[e]), x2 = static_cast<float>(b[e + 2]);
        const float outline[4 * 6] = {x1, top, 0, 0, 0, 0.25f, x2, top, 0, 0, 0, 0.25f,
                                      x2, bottom, 0, 0, 0, 0.25f, x1, bottom, 0, 0, 0, 0.25f};
        GRL2_AddPoints(&G_drawList, outline, 6, 4, 0.0f, 0.0f, GRL2_MODE_LINE_LOOP);
        GRL2_EndColorIndex(&G_drawList);
    }
}

void BuildBarPointer(int32_t n) {
    if (NoBar(n)) return;
    int32_t* b = G_instGauge[n].layout;
    const float x1 = static_cast<float>(b[kLbPointer]), y1 = static_cast<float>(b[kLbPointer + 1]);
    const float x2 = static_cast<float>(b[kLbPointer + 2]), y2 = static_cast<float>(b[kLbPointer + 3]);
    b[kLbMoveHandle] = GRL2_Translate(&G_drawList, 0.0f, 0.0f);
    b[kLbColorHandle] = GRL2_SetColorIndex(&G_drawList, kBoxColour);
    GRL2_Rect(&G_drawList, x1, y1, x2, y2, GRL2_MODE_TRIFAN);
    GRL2_EndColorIndex(&G_drawList);
    GRL2_SetColorIndex(&G_drawList, b[kLbPointerColor]);
    GRL2_Rect(&G_drawList, x1, y1, x2, y2, GRL2_MODE_LINE_LOOP);
    GRL2_EndColorIndex(&G_drawList);
    GRL2_TRSOff(&G_drawList);
}

void UpdateBarPointer(int32_t n) {
    if (NoBar(n) || GaugeState(n) != kGaugeBuilt) return;
    const int32_t* b = G_instGauge[n].layout;
    const int64_t travel = int64_t{b[kBarArea + 5]} - (int64_t{b[kLbPointer + 3]} - b[kLbPointer + 1]) / 2;
    const int64_t dy = travel - int64_t{G_instValue[n].percent} * travel / 100;
    ChangeTranslate(&G_drawList, b[kLbMoveHandle], 0.0f, static_cast<float>(dy));
    ChangeColorIndex(&G_drawList, b[kLbColorHandle], G_instValue[n].alarmColor);
}

void UpdateBarGaugeValues() {
    static constexpr int32_t kList[] = {FUEL_FLOW, FUEL_PSI, OIL_TEMP, OIL_PSI, VOLTS,
                                        AMPS_SHUNT, BACKVOLTS, AMPS_HALL, CARB_TEMP, COOL_TEMP};
    const int count = G_pageId == kPageEfisEmsUnoffered ? 4 : 10;
    for (int i = 0; i < count; ++i) {
        const int32_t n = kList[i];
        const INST_LIMITS& l = G_instLimits[n];
        // Only the gauges of the current layout: the handles of an earlier one
        // belong to lists that were cleared since.
        if (l.ENABLE == 0 || GaugeState(n) != kGaugeBuilt) continue;
        INST_VALUE& v = G_instValue[n];
        const double d = ToDisplayUnits(n, v.value);
        const int32_t rounded = EngRound(d * 0.1);
        switch (n) {
            case VOLTS:
            case BACKVOLTS: SetValueText(n, "%.1f", v.value * 0.1); break;
            case FUEL_FLOW: {
                double f = d;
                if (l.UNITS == 1) f = RoundToStep(static_cast<float>(d), 5);
                SetValueText(n, "%.1f", f * 0.1);
                break;
            }
            case FUEL_PSI:
                if (l.UNITS == 1 || l.MAX <= ToDisplayUnits(FUEL_PSI, 210))
                    SetValueText(n, "%.1f", d * 0.1);
                else
                    SetValueText(n, "%d", rounded);
                break;
            case OIL_PSI:
                if (l.UNITS == 1)
                    SetValueText(n, "%.1f", d * 0.1);
                else
                    SetValueText(n, "%d", rounded);
                break;
            case CARB_TEMP:
            case COOL_TEMP:
                if (G_engineCfg.engineType != ENGINE_SUBARU) continue;
                SetValueText(n, "%d", rounded);
                break;
            default: SetValueText(n, "%d", rounded); break;
        }
        if (AlarmColor(n) == ALARM_GREEN) v.alarmColor = kBoxColour;
        int64_t x = v.value;
        if (x < l.MIN) x = l.MIN;
        if (x > l.MAX) x = l.MAX;
        if (v.sensorValid && l.MAX != l.MIN) {
            const int64_t p = (x - l.MIN) * 100 / (int64_t{l.MAX} - l.MIN);
            v.percent = static_cast<int32_t>(p < 0 ? 0 : (p > 100 ? 100 : p));
        } else {
            v.percent = 0;
            SetValueText(n, "--");
        }
        DrawBarGauge(n, 1);
    }
}
