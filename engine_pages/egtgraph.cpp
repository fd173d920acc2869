// The EGT/TIT/CHT bar graph of the engine page in its three styles (normal,
// peak-detect and the nine-cylinder radial style), and the lean-peak
// detection of the peak-detect style.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/nvram.h"
#include "engine_pages/page.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/palette.h"
#include "records/menu.h"
#include "ui/softkeys.h"

EGT_PEAK_ORDER G_egtPeak = {};
EGT_PEAK G_egtPeakCyl[kEgtPeakCyls] = {};
GRL2_RECT G_egtGraphRect = {};

namespace {

constexpr int kStyleEntry = 181;  // layout block: the style the channel was built in
enum : int32_t { kStyleNormal = 1, kStylePeak = 2, kStyleRadial = 3 };

struct Graph {
    int layout;
    int32_t x0, y0, W, H;
    int32_t step, travel;
    bool six;      // six EGT channels
    bool fourTit;  // four cylinders with TIT
    bool rotax;
    int32_t M, Mp, L, O;
};

bool IsEgt(int32_t c) { return c >= EGT_1 && c <= EGT_6; }
bool IsTit(int32_t c) { return c == TIT_1 || c == TIT_2; }
bool IsCht(int32_t c) { return c >= CHT_1 && c <= CHT_6; }
bool RadialType() {
    const int32_t t = G_engineCfg.engineType;
    return t == ENGINE_M14_9EGT || t == ENGINE_M14_9CHT;
}

Graph Geometry() {
    Graph g{};
    g.layout = G_engLayout == 1 ? 1 : 0;
    const int32_t box = g.layout == 1 ? 320 : 168;
    g.H = g.layout == 1 ? 161 : 119;
    const int32_t cgt = G_NVRam.cylGaugeType;
    int32_t widening = (G_engineCfg.numEgt > 5 && g.layout == 0 && cgt == 0) ? 18 : 0;
    if (CompactEngine()) widening += 30;
    g.W = box + 10 + widening;
    g.x0 = G_instGauge[EGT_1].x;
    g.y0 = G_instGauge[EGT_1].y;
    g.step = static_cast<int32_t>(std::lround(g.H / 7.0));
    g.travel = g.H - 2 * g.step;
    g.six = G_engineCfg.numEgt >= 6;
    g.fourTit = !g.six && G_engineCfg.numTit != 0;
    g.rotax = G_engineCfg.engineType == ENGINE_ROTAX;
    if (g.six) {
        g.M = box + 10 + ((g.layout == 0 && cgt == 0) ? 18 : 0);
        g.L = (g.M - g.M / 4) / 12;
    } else {
        g.M = g.fourTit ? (g.layout == 0 ? box : box - 10) : box + 10;
        g.L = (g.M - g.M / 4) / 8;
    }
    g.O = g.M / 8;
    g.Mp = g.fourTit ? g.M + (g.layout == 1 ? 20 : 10) : g.M;
    return g;
}

// Cylinder number 1..6 of an EGT or CHT channel, 0 otherwise.
int32_t Cyl(int32_t c) { return IsEgt(c) ? c - EGT_1 + 1 : (IsCht(c) ? c - CHT_1 + 1 : 0); }

int32_t BarX(const Graph& g, int32_t c) {
    if (c == TIT_1) return g.x0 + g.Mp - (g.layout == 1 ? 28 : 13);
    if (c == TIT_2) return g.x0 + g.Mp - (g.layout == 1 ? 20 : 5);
    const int32_t x0 = g.x0, M = g.M, O = g.O, L = g.L;
    switch (Cyl(c)) {
        case 1: return g.rotax ? x0 + O + 2 * L : x0 + O + L;
        case 2: return g.rotax ? x0 + M - O - 2 * L : x0 + O + 3 * L;
        case 3: return g.six ? x0 + O + 5 * L : x0 + M - O - 3 * L;
        case 4: return g.six ? x0 + M - O - 5 * L : x0 + M - O - L;
        case 5: return x0 + M - O - 3 * L;
        default: return x0 + M - O - L;
    }
}

int32_t TextX(const Graph& g, int32_t c) {
    if (IsTit(c)) return g.x0 + g.Mp - (g.layout == 1 ? 22 : 7);
    const int32_t x = BarX(g, c), L = g.L;
    if (g.rotax) return x;
    switch (Cyl(c)) {
        case 1: return x - L / 6;
        case 2: return x - L / 12;
        case 3: return g.six ? x - L / 24 : x + L / 12;
        case 4: return g.six ? x + L / 24 : x + L / 6;
        case 5: return x + L / 12;
        default: return x + L / 6;
    }
}

int32_t TextK(const Graph& g, int32_t c) {
    if (!g.six) return 0;
    if (IsTit(c)) return 2;
    return Cyl(c) % 2 == 1 ? 2 : -5;
}

float NormalSize(const Graph& g) { return g.layout == 1 ? (g.six ? 16.0f : 18.0f) : (g.six ? 11.5f : 12.0f); }
float PeakSize(const Graph& g) { return g.layout == 1 ? (g.six ? 12.0f : 27.0f) : (g.six ? 11.0f : 13.0f); }

// Whole degrees of a temperature in tenths of a degree F, Celsius when the
// instrument shows Celsius.
int32_t Degrees(int32_t inst, int32_t tenths) {
    const double f = tenths * 0.1;
    return G_instLimits[inst].UNITS == 1 ? EngRound((f - 32.0) * 5.0 / 9.0) : EngRound(f);
}
int32_t FahrenheitToShown(int32_t inst, int32_t f) {
    return G_instLimits[inst].UNITS == 1 ? EngRound((f - 32.0) * 5.0 / 9.0) : f;
}

int WhiteForGreen(int32_t colour) { return colour == ALARM_GREEN ? ALARM_WHITE : colour; }

void SetText(int32_t c, const char* text) { SetValueText(c, "%s", text); }

// The shaded bar from y0 to y0 + travel: edges at half colour, the centre
// line at full colour, the bottom right corner black.
void ShadedBar(float x, float w, float y0, float travel, int colour) {
    const float* c = G_palette[colour];
    const float h[6] = {0, 0, c[0] / 2.0f, c[1] / 2.0f, c[2] / 2.0f, 0.5f};
    const float f[6] = {0, 0, c[0], c[1], c[2], c[3]};
    const float k[6] = {0, 0, 0.0f, 0.0f, 0.0f, 1.0f};
    const float y1 = y0 + travel;
    struct V {
        float x, y;
        const float* col;
    };
    const V lt{x - w, y0, h}, lb{x - w, y1, h}, ct{x, y0, f}, cb{x, y1, f}, rt{x + w, y0, h}, rb{x + w, y1, k};
    const V tri[12] = {lt, lb, ct, lb, cb, ct, ct, cb, rt, cb, rb, rt};
    float v[12 * 6];
    for (int i = 0; i < 12; ++i) {
        v[i * 6] = tri[i].x;
        v[i * 6 + 1] = tri[i].y;
        for (int j = 2; j < 6; ++j) v[i * 6 + j] = tri[i].col[j];
    }
    GRL2_AddPoints(&G_drawList, v, 6, 12, 0.0f, 0.0f, GRL2_MODE_TRIANGLES);
}

void ClipBar(float x, float w, int32_t y0, float bottom) {
    const GRL2_RECT r = {static_cast<int16_t>(x - w - 1), static_cast<int16_t>(y0 - 1), static_cast<int16_t>(x + w + 1),
                         static_cast<int16_t>(bottom)};
    GRL2_SetClipRect(&G_drawList, &r);
}

void BuildChtTick(int32_t c, float x, const Graph& g, bool keepOutline) {
    int32_t* b = G_instGauge[c].layout;
    const float w = g.layout == 1 ? 4.0f : 3.0f, h = g.layout == 1 ? 3.0f : 2.0f;
    const float y0 = static_cast<float>(g.y0);
    b[kLbColorHandle] = GRL2_SetColorIndex(&G_drawList, ALARM_WHITE);
    b[kLbMoveHandle] = GRL2_Translate(&G_drawList, 0.0f, 0.0f);
    GRL2_Rect(&G_drawList, x - 2 * w - 2, y0 - h, x + 2 * w + 2, y0 + h, GRL2_MODE_TRIFAN);
    GRL2_EndColorIndex(&G_drawList);
    const int out = GRL2_SetColorIndex(&G_drawList, kColorBlack);
    GRL2_Rect(&G_drawList, x - 2 * w - 2, y0 - h, x + 2 * w + 2, y0 + h, GRL2_MODE_LINE_LOOP);
    GRL2_EndColorIndex(&G_drawList);
    if (keepOutline) b[kLbOutlineColor] = out;
    GRL2_TRSOff(&G_drawList);
}

// Normal and radial EGT and TIT bars; the radial ones with an outline whose
// colour marks the hottest and coldest cylinder.
void BuildMovingBar(int32_t c, float x, const Graph& g, bool outline) {
    int32_t* b = G_instGauge[c].layout;
    const float w = IsTit(c) ? 2.0f : (g.layout == 1 ? 4.0f : 3.0f);
    const float y0 = static_cast<float>(g.y0), travel = static_cast<float>(g.travel);
    ClipBar(x, w, g.y0, y0 - 1 + g.step + travel);
    b[kLbColorHandle] = GRL2_SetColorIndex(&G_drawList, ALARM_GREEN);
    b[kLbMoveHandle] = GRL2_Translate(&G_drawList, 0.0f, 0.0f);
    ShadedBar(x, w, y0, travel, ALARM_GREEN);
    GRL2_EndColorIndex(&G_drawList);
    if (outline) {
        b[kLbOutlineColor] = GRL2_SetColorIndex(&G_drawList, kColorBlack);
        GRL2_Rect(&G_drawList, x - w, y0, x + w, y0 + travel, GRL2_MODE_LINE_LOOP);
        GRL2_EndColorIndex(&G_drawList);
    }
    GRL2_TRSOff(&G_drawList);
    GRL2_SetClipRect(&G_drawList, nullptr);
}

void Built(int32_t c, int32_t style) {
    G_instGauge[c].layout[kStyleEntry] = style;
    SetGaugeState(c, kGaugeBuilt);
}

bool Enabled(int32_t c) { return G_instLimits[c].ENABLE != 0; }

// The value of a TIT channel as shown: the higher of the two on two-turbo
// engines (on equal values the channel's own).
int32_t TitShown(int32_t c) {
    if (G_engineCfg.numTit >= 2 && G_instLimits[TIT_1].ENABLE != 0 && G_instLimits[TIT_2].ENABLE != 0) {
        const int32_t other = c == TIT_1 ? TIT_2 : TIT_1;
        if (G_instValue[other].value > G_instValue[c].value) return other;
    }
    return c;
}

// The bar position below the graph top at a percent.
float BarY(const Graph& g, int32_t percent) {
    return static_cast<float>(g.step) + static_cast<float>(g.travel) * (1.0f - static_cast<float>(percent) / 100.0f);
}

void RemoveFromSequence(int32_t cyl) {
    EGT_PEAK_ORDER& s = G_egtPeak;
    int32_t count = s.peakCount < 0 ? 0 : (s.peakCount > 6 ? 6 : s.peakCount);
    for (int32_t i = 0; i < count; ++i) {
        if (s.peakSeq[i] != cyl) continue;
        for (int32_t j = i; j + 1 < count; ++j) s.peakSeq[j] = s.peakSeq[j + 1];
        s.peakSeq[count - 1] = 0;
        --count;
        break;
    }
    s.peakCount = count;
}

void AppendToSequence(int32_t cyl) {
    EGT_PEAK_ORDER& s = G_egtPeak;
    if (s.peakCount < 0) s.peakCount = 0;
    if (s.peakCount >= 6) return;
    s.peakSeq[s.peakCount++] = cyl;
}

}  // namespace

void PlaceEgtChtBars() {
    if (CompactEngine() || G_engineCfg.engineType == ENGINE_ROTAX) G_NVRam.cylGaugeType = 0;
    const int layout = G_engLayout == 1 ? 1 : 0;
    const int32_t cgt = G_NVRam.cylGaugeType;
    const int32_t tankDiff = G_instPosTable[layout][TANK_3].x - G_instPosTable[layout][TANK_1].x;
    int32_t offset = 0;
    if (G_engineCfg.numEgt > 5 && layout == 0 && cgt == 0)
        offset = 2 * (G_instPosTable[0][TANK_1].x - G_instPosTable[0][TANK_3].x);
    else if (cgt == 1)
        offset = layout == 0 ? tankDiff : 2 * tankDiff;
    for (int32_t c = EGT_1; c <= CHT_6; ++c) {
        INST_GAUGE& g = G_instGauge[c];
        const INST_LIMITS& l = G_instLimits[c];
        g.x = G_instPosTable[layout][c].x - offset;
        g.y = G_instPosTable[layout][c].y;
        g.units = l.UNITS;
        g.enable = l.ENABLE;
        g.valueSpan = EngSat(int64_t{l.MAX} - l.MIN);
        std::memset(g.layout, 0, sizeof g.layout);
        g.layout[kLbScaleStep] = EngRound(g.valueSpan / 5.0);
        SetGaugeState(c, kGaugePlaced);
    }
}

void BuildEgtChtGraph() {
    if (G_engineCfg.engineType == ENGINE_SUBARU || G_NVRam.cylGaugeType != 0) return;
    const Graph g = Geometry();
    const int32_t q = EngRound(g.W / 8.0);
    const int32_t x1 = g.x0 + 2 + q, x2 = g.x0 + g.W - 2 - q;
    G_egtGraphRect = {static_cast<int16_t>(x1), static_cast<int16_t>(g.y0), static_cast<int16_t>(x2),
                      static_cast<int16_t>(g.y0 + g.H)};
    const int32_t half = EngRound((x1 - g.x0) / 2.0);
    const int32_t xl = g.x0 + half, xr = x2 + half;
    GRL2_SetColorIndex(&G_drawList, ALARM_WHITE);
    for (int32_t k = 1; k <= 6; ++k) {
        const float y = static_cast<float>(g.y0 + k * g.step);
        const float line[4] = {static_cast<float>(x1), y, static_cast<float>(x2), y};
        GRL2_AddPoints(&G_drawList, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
    }
    GRL2_EndColorIndex(&G_drawList);
    const float size = g.layout == 1 ? 17.0f : 12.0f;
    auto scale = [&](int32_t inst, int32_t k) {
        const INST_LIMITS& l = G_instLimits[inst];
        const int64_t step = G_instGauge[inst].layout[kLbScaleStep];
        if (l.UNITS == 1)
            return EngRound(((l.MAX / 10 - 32) - k * step / 10.0) * 5.0 / 9.0);
        return EngSat((int64_t{l.MAX} - k * step) / 10);
    };
    for (int32_t k = 0; k < 5; ++k) {
        const float y = static_cast<float>(g.y0 + (k + 1) * g.step);
        EngineText(ALARM_WHITE, size, 146, static_cast<float>(xr), y, "%d", scale(EGT_1, k));
        EngineText(ALARM_WHITE, size, 146, static_cast<float>(xl), y, "%d", scale(CHT_1, k));
    }
    if (G_egtPeakDetect == 1) {
        const float px = static_cast<float>(G_engineCfg.numTit != 0 ? g.x0 + (g.W - 40) / 2 : g.x0 + g.W / 2);
        for (int32_t k = 0; k < 4; ++k)
            EngineText(8, 17.0f, 138, px, static_cast<float>(g.y0 + (k + 1) * g.step + 3), "%c", "PEAK"[k]);
    }
    const float yl = static_cast<float>(g.y0 + 6 * g.step);
    EngineText(ALARM_WHITE, size, 146, static_cast<float>(xr + 2), yl, "EGT");
    EngineText(ALARM_WHITE, size, 146, static_cast<float>(xl), yl, "CHT");
    BuildEgtChtBars();
}

void BuildEgtChtBars() {
    const int32_t type = G_engineCfg.engineType;
    if (type == ENGINE_SUBARU) return;
    if (type == ENGINE_ROTAX) {
        for (int32_t c : {EGT_1, EGT_2, CHT_1, CHT_2})
            if (Enabled(c)) BuildEgtNormalBar(c);
        return;
    }
    if (RadialType()) {
        const int32_t* row = G_cylMap[G_engineCfg.cylMap == 0 ? 0 : 1];
        for (int i = 0; i < kThermocoupleCount; ++i)
            if (Enabled(row[i])) BuildEgtRadialBar(row[i]);
        return;
    }
    if (G_NVRam.cylGaugeType != 0) return;
    for (int32_t c = EGT_1; c <= CHT_6; ++c) {
        if (!Enabled(c)) continue;
        if (G_egtPeakDetect == 1)
            BuildEgtPeakBar(c);
        else
            BuildEgtNormalBar(c);
    }
}

void BuildEgtNormalBar(int32_t c) {
    const Graph g = Geometry();
    const float x = static_cast<float>(BarX(g, c));
    if (IsCht(c))
        BuildChtTick(c, x, g, false);
    else
        BuildMovingBar(c, x, g, false);
    Built(c, kStyleNormal);
}

void BuildEgtRadialBar(int32_t c) {
    const Graph g = Geometry();
    const GRL2_RECT& r = G_egtGraphRect;
    const int32_t pitch = EngRound((r.x1 - r.x0) / 9.0);
    const float x = static_cast<float>(r.x0 + pitch / 2 + CylMapSlot(c) * pitch);
    if (CylMapIsEgt(c))
        BuildMovingBar(c, x, g, true);
    else
        BuildChtTick(c, x, g, true);
    Built(c, kStyleRadial);
}

void BuildEgtPeakBar(int32_t c) {
    const Graph g = Geometry();
    int32_t* b = G_instGauge[c].layout;
    const float x = static_cast<float>(BarX(g, c));
    const float y0 = static_cast<float>(g.y0), travel = static_cast<float>(g.travel);
    if (IsCht(c)) {
        BuildChtTick(c, x, g, false);
    } else if (IsTit(c)) {
        const float w = 2.0f;
        ClipBar(x, w, g.y0, y0 - 1 + g.step + travel);
        b[kLbColorHandle] = GRL2_SetColorIndex(&G_drawList, ALARM_GREEN);
        b[kLbMoveHandle] = GRL2_Translate(&G_drawList, 0.0f, 0.0f);
        GRL2_Rect(&G_drawList, x - w, y0, x + w, y0 + travel, GRL2_MODE_TRIFAN);
        GRL2_EndColorIndex(&G_drawList);
        GRL2_SetColorIndex(&G_drawList, kColorBlack);
        GRL2_Rect(&G_drawList, x - w, y0, x + w, y0 + travel, GRL2_MODE_LINE_LOOP);
        GRL2_EndColorIndex(&G_drawList);
        GRL2_SetClipRect(&G_drawList, nullptr);
        GRL2_TRSOff(&G_drawList);
    } else {
        const float w = g.layout == 1 ? 4.0f : 3.0f;
        b[kLbPeakColor] = GRL2_SetColorIndex(&G_drawList, ALARM_GREEN);
        b[kLbPeakMove] = GRL2_Translate(&G_drawList, 0.0f, 0.0f);
        GRL2_Rect(&G_drawList, x - w, y0, x + w, y0 + 1, GRL2_MODE_TRIFAN);
        GRL2_EndColorIndex(&G_drawList);
        GRL2_TRSOff(&G_drawList);
        // Room below the bar for the drop text.
        ClipBar(x, w, g.y0, y0 - 1 + g.step + 0.8f * travel);
        b[kLbMoveHandle] = GRL2_Translate(&G_drawList, 0.0f, 0.0f);
        b[kLbColorHandle] = GRL2_SetColorIndex(&G_drawList, ALARM_GREEN);
        ShadedBar(x, w, y0, travel, ALARM_GREEN);
        GRL2_EndColorIndex(&G_drawList);
        GRL2_TRSOff(&G_drawList);
        GRL2_SetClipRect(&G_drawList, nullptr);
    }
    Built(c, kStylePeak);
}

void DrawEgtChtBars() {
    if (G_engineCfg.engineType == ENGINE_SUBARU) return;
    bool peak = false;
    for (int32_t c = EGT_1; c <= CHT_6; ++c) {
        if (GaugeState(c) != kGaugeBuilt) continue;
        switch (G_instGauge[c].layout[kStyleEntry]) {
            case kStyleNormal: DrawEgtNormalBar(c); break;
            case kStyleRadial: DrawEgtRadialBar(c); break;
            case kStylePeak:
                DrawEgtPeakBar(c);
                peak = true;
                break;
            default: break;
        }
    }
    if (peak && G_menuPath == kMenuEgtCht) G_softkeyRefresh = 1;
}

void DrawEgtNormalBar(int32_t c) {
    const Graph g = Geometry();
    const int32_t shown = IsTit(c) ? TitShown(c) : c;
    INST_VALUE& v = G_instValue[c];
    const INST_VALUE& sv = G_instValue[shown];
    const int32_t colour = AlarmColor(shown);
    if (shown != c) v.alarmColor = colour;
    const bool valid = sv.sensorValid != 0;
    v.percent = EngPercentRounded(c, sv.value);
    float barY = BarY(g, v.percent);
    const float size = NormalSize(g);
    const float tx = static_cast<float>(TextX(g, c));
    const float y0 = static_cast<float>(g.y0);
    float ty;
    uint32_t flags;
    if (IsCht(c)) {
        ty = y0 + (g.six ? 1.0f : -1.0f);
        flags = 1162;
    } else {
        ty = y0 + static_cast<float>(g.H + TextK(g, c) + 1);
        if (IsEgt(c) && !g.six && g.layout == 1) ty += 3.0f;
        flags = 1186;
    }
    // Both TIT numbers stand at one place: the second only when it is alone.
    const bool drawText = !(c == TIT_2 && GaugeState(TIT_1) == kGaugeBuilt);
    if (valid) {
        char text[8];
        snprintf(text, sizeof text, "%d", Degrees(shown, sv.value));
        SetText(c, text);
        if (drawText) EngineText(WhiteForGreen(colour), size, flags, tx, ty, "%s", text);
    } else {
        barY = static_cast<float>(g.step + g.travel);
        if (G_engDataFresh > 0) {
            SetText(c, "--");
            if (drawText) EngineText(WhiteForGreen(colour), size, flags, tx, ty, "--");
        } else {
            SetText(c, "");
        }
    }
    const int32_t* b = G_instGauge[c].layout;
    ChangeColorIndex(&G_drawList, b[kLbColorHandle], IsCht(c) ? WhiteForGreen(colour) : colour);
    ChangeTranslate(&G_drawList, b[kLbMoveHandle], 0.0f, barY);
}

void DrawEgtRadialBar(int32_t c) {
    const Graph g = Geometry();
    const GRL2_RECT& r = G_egtGraphRect;
    const int32_t pitch = EngRound((r.x1 - r.x0) / 9.0);
    const float x = static_cast<float>(r.x0 + pitch / 2 + CylMapSlot(c) * pitch);
    INST_VALUE& v = G_instValue[c];
    const int32_t colour = AlarmColor(c);
    const bool egt = CylMapIsEgt(c) != 0;
    const bool valid = v.sensorValid != 0;
    v.percent = EngPercentRounded(c, v.value);
    float barY = BarY(g, v.percent);
    const float size = g.layout == 1 ? 12.0f : 11.0f;
    const int32_t type = G_engineCfg.engineType;
    const bool nineKind = (type == ENGINE_M14_9EGT && egt) || (type == ENGINE_M14_9CHT && !egt);
    const int32_t hot = egt ? G_engineCfg.hottestEgt : G_engineCfg.hottestCht;
    const int32_t cold = egt ? G_engineCfg.coldestEgt : G_engineCfg.coldestCht;
    const bool marked = nineKind && (c == hot || c == cold);
    const int32_t* b = G_instGauge[c].layout;
    if (!valid) barY = static_cast<float>(g.step + g.travel);
    char text[16];
    if (marked) {
        const char* tag = c == hot ? "HI" : "LO";
        if (valid)
            snprintf(text, sizeof text, "%s: %d", tag, Degrees(c, v.value));
        else
            snprintf(text, sizeof text, "%s: ---", tag);
        SetText(c, valid ? text + 4 : "---");
        if (egt)
            EngineText(WhiteForGreen(colour), size, 1185, x, static_cast<float>(r.y1), "%s", text);
        else
            EngineText(WhiteForGreen(colour), size, 1161, x, static_cast<float>(r.y0 + 1), "%s", text);
    } else if (valid || G_engDataFresh > 0) {
        if (valid)
            snprintf(text, sizeof text, "%d", Degrees(c, v.value));
        else
            snprintf(text, sizeof text, "--");
        SetText(c, text);
        if (egt)
            EngineText(WhiteForGreen(colour), size, 1186, x, static_cast<float>(g.y0 + g.H + 1), "%s", text);
        else
            EngineText(WhiteForGreen(colour), size, 1162, x, static_cast<float>(r.y0 + 1), "%s", text);
    } else {
        SetText(c, "");
    }
    if (nineKind && b[kLbOutlineColor] > 0)
        ChangeColorIndex(&G_drawList, b[kLbOutlineColor], marked ? kColorOrange : kColorBlack);
    ChangeColorIndex(&G_drawList, b[kLbColorHandle], egt ? colour : WhiteForGreen(colour));
    ChangeTranslate(&G_drawList, b[kLbMoveHandle], 0.0f, barY);
}

void EgtDropText(int32_t cyl, char* out, int size) {
    if (cyl < 0 || cyl >= kEgtPeakCyls || size <= 0) return;
    const EGT_PEAK& p = G_egtPeakCyl[cyl];
    if (p.peaked != 1) {
        snprintf(out, static_cast<size_t>(size), "    ");
        return;
    }
    int32_t drop = p.dropBelowPeak;
    if (G_instLimits[EGT_1 + cyl].UNITS == 1) {
        const int32_t egt = EngSat(int64_t{p.maxEgt} - p.dropBelowPeak);
        drop = EngRound((p.maxEgt - 32.0) * 5.0 / 9.0 - (egt - 32.0) * 5.0 / 9.0);
    }
    snprintf(out, static_cast<size_t>(size), "%3d%c", drop, p.mixtureLetter);
}

void DrawEgtPeakBar(int32_t c) {
    const Graph g = Geometry();
    const int32_t* b = G_instGauge[c].layout;
    const float y0 = static_cast<float>(g.y0);
    const float tx = static_cast<float>(TextX(g, c));
    const float size = PeakSize(g);
    const int32_t K = TextK(g, c);
    if (IsEgt(c)) {
        INST_VALUE& v = G_instValue[c];
        const int32_t colour = AlarmColor(c);
        v.percent = EngPercentRounded(c, v.value);
        const float barY = BarY(g, v.percent);
        const int32_t egt = EngRound(v.value / 10.0);
        const int32_t cyl = c - EGT_1;
        EGT_PEAK& p = G_egtPeakCyl[cyl];
        // An invalid sensor reads 0: it must not count as a fall below the peak.
        if (v.sensorValid == 1) {
            if (egt > p.maxEgt) {
                p.peakY = barY;
                p.maxEgt = egt;
                p.peakFuelFlow = G_instValue[FUEL_FLOW].value;
                p.peakColor = static_cast<uint16_t>(colour);
                if (p.peaked == 1) {
                    p.peaked = 0;
                    RemoveFromSequence(cyl);
                }
            }
            p.dropBelowPeak = EngSat(int64_t{p.maxEgt} - egt);
            if (p.dropBelowPeak > 9 && p.peaked != 1) {
                p.peaked = 1;
                AppendToSequence(cyl);
            }
            if (p.peaked == 0) {
                p.mixtureLetter = ' ';
            } else {
                const int32_t flow = G_instValue[FUEL_FLOW].value;
                p.mixtureLetter = flow < p.peakFuelFlow ? 'L' : (flow > p.peakFuelFlow ? 'R' : 'P');
            }
            char drop[16];
            EgtDropText(cyl, drop, sizeof drop);
            char now[8];
            snprintf(now, sizeof now, "%d", FahrenheitToShown(c, egt));
            SetText(c, now);
            const int textColour = WhiteForGreen(colour);
            EngineText(textColour, size, 1186, tx, y0 + static_cast<float>(g.H + K + 1), "%s", now);
            EngineText(textColour, size, 1162, tx, y0 + static_cast<float>((K < 0 ? -K : K) - 1), "%d",
                       FahrenheitToShown(c, p.maxEgt));
            EngineText(ALARM_WHITE, size, 522, tx, y0 + static_cast<float>(3 + g.H - 2 * g.step), "%s", drop);
        } else if (G_engDataFresh > 0) {
            SetText(c, "---");
            EngineText(WhiteForGreen(colour), size, 1186, tx, y0 + static_cast<float>(g.H + K + 1), "---");
        } else {
            SetText(c, "");
        }
        ChangeColorIndex(&G_drawList, b[kLbPeakColor], p.peakColor);
        ChangeTranslate(&G_drawList, b[kLbPeakMove], 0.0f, p.peakY);
        ChangeColorIndex(&G_drawList, b[kLbColorHandle], colour);
        ChangeTranslate(&G_drawList, b[kLbMoveHandle], 0.0f, v.sensorValid == 1 ? barY : BarY(g, 0));
    } else if (IsTit(c)) {
        const int32_t shown = TitShown(c);
        INST_VALUE& v = G_instValue[c];
        const INST_VALUE& sv = G_instValue[shown];
        const int32_t colour = AlarmColor(shown);
        v.percent = EngPercentRounded(c, sv.value);
        float barY = BarY(g, v.percent);
        const bool drawText = !(c == TIT_2 && GaugeState(TIT_1) == kGaugeBuilt);
        const float ty = y0 + static_cast<float>(g.H + K + 1);
        if (sv.sensorValid) {
            char text[8];
            snprintf(text, sizeof text, "%d", Degrees(shown, sv.value));
            SetText(c, text);
            if (drawText) EngineText(WhiteForGreen(colour), size, 162, tx, ty, "%s", text);
        } else {
            barY = static_cast<float>(g.step + g.travel);
            if (G_engDataFresh > 0) {
                SetText(c, "--");
                if (drawText) EngineText(WhiteForGreen(colour), size, 162, tx, ty, "--");
            } else {
                SetText(c, "");
            }
        }
        ChangeColorIndex(&G_drawList, b[kLbColorHandle], colour);
        ChangeTranslate(&G_drawList, b[kLbMoveHandle], 0.0f, barY);
    } else {
        INST_VALUE& v = G_instValue[c];
        const int32_t colour = AlarmColor(c);
        v.percent = EngPercentRounded(c, v.value);
        const float barY = v.sensorValid ? BarY(g, v.percent) : static_cast<float>(g.step + g.travel);
        ChangeColorIndex(&G_drawList, b[kLbColorHandle], WhiteForGreen(colour));
        ChangeTranslate(&G_drawList, b[kLbMoveHandle], 0.0f, barY);
    }
}
