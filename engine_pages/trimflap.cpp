// The trim cross (elevator and aileron trim), the flap bar and the flap
// set-up page. Both indicators are placed when the screen layout is built and
// drawn every frame into G_drawList3, on the engine page, the flight pages and
// the CHECK screen. Main loop only.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/netlink.h"
#include "core/power_state.h"
#include "engine/calibration.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "engine_pages/setup_page.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "panel/iop.h"
#include "records/setup_mode.h"
#include "ui/screen.h"
#include "vpx/vpx_link.h"

// Positive while an auto-hidden trim or flap indicator is to be shown (the
// once-a-second task writes it).

namespace {

bool PageIn(int32_t page, std::initializer_list<int32_t> pages) {
    for (int32_t p : pages)
        if (p == page) return true;
    return false;
}

// The flight pages that place the indicators in the EFIS region, the compact
// ones beside the attitude, and the CHECK-screen pages.
constexpr std::initializer_list<int32_t> kEfisPages = {
    kPageEfis,           kPageEfisEms,       kPageMapEngine,      kPageMap,          kPageEfisEmsUnoffered,
    kPagePageConfigEfis, kPagePageConfigMap, kPageKnobConfigEfis, kPageKnobConfigMap};
constexpr std::initializer_list<int32_t> kCompactPages = {kPageSixPack, kPageCheckSixPack, kPagePageConfigSixPack,
                                                          kPageKnobConfigSixPack};
constexpr std::initializer_list<int32_t> kCheckPages = {kPageCheckEfisEms, kPageCheckFull,     kPageCheckEms,
                                                        kPageCheckEfis,    kPageCheckMap,      kPageCheckMapEms,
                                                        kPagePageConfigEms, kPageKnobConfigEms};
// The pages that show the indicators one and a half times as large.
bool LargePage(int32_t page) { return page == kPageEms || page == kPagePageConfigEms || page == kPageKnobConfigEms; }

bool EngineOffline() { return G_modules[MOD_ENG].hwMode == OFFLINE; }

// The raw input that gives a display value through the instrument's curve,
// rounded halves away from zero; 0 when the piece is flat.
int32_t RawAtDisplay(int32_t n, int32_t value) {
    SelectCalSegment(n, value, 0);
    const INST_GAUGE& g = G_instGauge[n];
    if (g.slope == 0.0f) return 0;
    return EngRound((static_cast<double>(value) - static_cast<double>(g.offset)) / static_cast<double>(g.slope));
}

// Hidden on battery, on pages 5 and 6, behind a CHECK status page (except on
// page 14), and on pages 2 and 3 once the auto-hide count has run out.
bool IndicatorHidden() {
    const int32_t page = G_pageId;
    if (G_powerState != 0) return true;
    if (page == kPageEfisMap || page == kPageEfisMapEms) return true;
    if (G_checkRegion.active && G_checkPage >= kCheckPageVpx && page != kPageCheckSixPack) return true;
    if ((page == kPageEfis || page == kPageEfisEms) && G_trimFlapShow <= 0) return true;
    return false;
}

// ---- trim template ---------------------------------------------------------
// Of the trim block only shape 0 is used: the marker rectangle, whose width
// gives the marker's size.
constexpr int kTrimMarker = kLbShapes[0];

constexpr LAYOUT_BLOCK MakeTrimTemplate() {
    LAYOUT_BLOCK b{};
    const int32_t marker[4] = {0, 0, 6, 6};
    for (int i = 0; i < 4; ++i) b.w[kTrimMarker + i] = marker[i];
    return b;
}

// ---- flap template -----------------------------------------------------------
// Shape 0 is the bar column, shapes 1 to 4 and the first second-group shape the
// five tick lines; the label x stands in the two layout anchors.
constexpr int kFlapColumn = kLbShapes[0];
constexpr int kFlapTicks[5] = {kLbShapes[1], kLbShapes[2], kLbShapes[3], kLbShapes[4], kLbShapesB[0]};

constexpr LAYOUT_BLOCK MakeFlapTemplate() {
    LAYOUT_BLOCK b{};
    const int32_t column[4] = {3, 1, 11, 37};
    for (int i = 0; i < 4; ++i) b.w[kFlapColumn + i] = column[i];
    const int32_t ticks[5] = {1, 10, 19, 28, 37};
    for (int t = 0; t < 5; ++t) {
        b.w[kFlapTicks[t]] = 0;
        b.w[kFlapTicks[t] + 1] = ticks[t];
        b.w[kFlapTicks[t] + 2] = 15;
        b.w[kFlapTicks[t] + 3] = ticks[t];
    }
    b.w[kLbAnchor0 + kAnX] = 7;
    b.w[kLbAnchor1 + kAnX] = 7;
    return b;
}

}  // namespace

extern const LAYOUT_BLOCK G_trimTemplate;
const LAYOUT_BLOCK G_trimTemplate = MakeTrimTemplate();
extern const LAYOUT_BLOCK G_flapTemplate;
const LAYOUT_BLOCK G_flapTemplate = MakeFlapTemplate();

// ---- trims -------------------------------------------------------------------

void PlaceTrimGauges() {
    if (EngineOffline()) return;
    const int32_t page = G_pageId;
    int32_t x, y;
    if (PageIn(page, kEfisPages)) {
        x = EngSat(int64_t{G_efisRegion.cx} + 143);
        y = EngSat(int64_t{G_efisRegion.y0} + 58);
    } else if (PageIn(page, kCompactPages)) {
        x = EngSat(int64_t{G_efisRegion.x0} + 12);
        y = EngSat(int64_t{G_efisRegion.cy} + 10);
    } else if (PageIn(page, kCheckPages)) {
        x = EngSat(int64_t{G_checkRegion.x1} - 50);
        y = EngSat(int64_t{G_checkRegion.y1} - 50);
    } else {
        const int row = G_engLayout == 1 ? 1 : 0;
        x = G_instPosTable[row][ELEV_TRIM].x;
        y = G_instPosTable[row][ELEV_TRIM].y;
    }
    // The three position instruments share the origin: the flap label is
    // placed from it (its bar keeps the block PlaceFlapGauge moved).
    for (int32_t n : {ELEV_TRIM, AIL_TRIM, FLAP_ANG}) {
        INST_LIMITS& l = G_instLimits[n];
        INST_GAUGE& g = G_instGauge[n];
        l.MIN = 0;
        l.MAX = 1000;
        g.x = x;
        g.y = y;
        BuildCalCurve(n);
        g.rawMin = RawAtDisplay(n, 0);
        g.rawMax = RawAtDisplay(n, 1000);
        g.rawSpan = EngSat(int64_t{g.rawMax} - g.rawMin);
        if (n == ELEV_TRIM) {
            std::memcpy(g.layout, G_trimTemplate.w, sizeof g.layout);
            if (page == kPageEms) GaugeScale(n, 150.0f);
            GaugeTranslate(n);
        }
    }
}

namespace {

// The distance along a scale of the given length for a position in tenths of
// a per cent, held to the scale.
float ScaleOffset(float length, int32_t value) {
    int32_t p = value / 10;
    p = p < 0 ? 0 : p > 100 ? 100 : p;
    return length * static_cast<float>(p) / 100.0f;
}

}  // namespace

void DrawTrimGauges() {
    const bool elev = G_instLimits[ELEV_TRIM].ENABLE != 0;
    const bool ail = G_instLimits[AIL_TRIM].ENABLE != 0;
    if (!elev && !ail) return;
    if (IndicatorHidden()) return;
    const int32_t page = G_pageId;
    const bool large = LargePage(page);
    const float length = (large ? 150.0f : 100.0f) * 37.0f / 100.0f;
    const float half = static_cast<float>(static_cast<int32_t>(length / 2.0f));
    const INST_GAUGE& g = G_instGauge[ELEV_TRIM];
    const float x0 = static_cast<float>(g.x), y0 = static_cast<float>(g.y);
    const float xc = x0 + half, yc = y0 + half, xe = x0 + length, ye = y0 + length;
    const float stub = 0.15f * length;

    float lines[8];
    float elevOffset = half, ailOffset = half;
    if (elev) {
        const float v[4] = {xc, y0, xc, ye};
        std::memcpy(lines, v, sizeof v);
        elevOffset = ScaleOffset(ye - y0, G_instValue[ELEV_TRIM].value);
    } else {
        const float v[4] = {xc, yc - stub, xc, yc + stub};
        std::memcpy(lines, v, sizeof v);
    }
    if (ail) {
        const float v[4] = {x0, yc, xe, yc};
        std::memcpy(lines + 4, v, sizeof v);
        ailOffset = ScaleOffset(xe - x0, G_instValue[AIL_TRIM].value);
    } else {
        const float v[4] = {xc - stub, yc, xc + stub, yc};
        std::memcpy(lines + 4, v, sizeof v);
    }

    GRL2_DRAW_LIST* list = &G_drawList3;
    GRL2_PenWidth(list, 1.0f);
    GRL2_SetColorIndex(list, ALARM_WHITE);
    GRL2_AddPoints(list, lines, 2, 4, 0.0f, 0.0f, GRL2_MODE_LINES);

    // A domed marker: the outer corners at half the colour and half alpha,
    // the inner square (inset by a quarter of the side) at the full colour.
    const int32_t* m = &g.layout[kTrimMarker];
    const float hx = 2.0f / 3.0f * static_cast<float>(int64_t{m[2]} - m[0]);
    const float hy = 2.0f / 3.0f * static_cast<float>(int64_t{m[3]} - m[1]);
    const float cx = x0 + ailOffset, cy = y0 + elevOffset;
    const float* c = G_palette[ALARM_GREEN];
    const float outer[4] = {c[0] * 0.5f, c[1] * 0.5f, c[2] * 0.5f, 0.5f};
    // Corners 0 top left, 1 top right, 2 bottom right, 3 bottom left.
    const float sx[4] = {-1.0f, 1.0f, 1.0f, -1.0f}, sy[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    auto vertex = [&](float* out, int corner, bool inner) {
        const float k = inner ? 0.5f : 1.0f;
        const float* col = inner ? c : outer;
        const float v[6] = {cx + sx[corner] * hx * k, cy + sy[corner] * hy * k, col[0], col[1], col[2], col[3]};
        std::memcpy(out, v, sizeof v);
    };
    // The inner square, then once round the ring: twelve vertices, ten
    // triangles, no overlap.
    struct Corner {
        int8_t corner;
        bool inner;
    };
    static constexpr Corner kStrip[12] = {{0, true},  {1, true},  {3, true},  {2, true},  {2, false}, {1, true},
                                          {1, false}, {0, true},  {0, false}, {3, true},  {3, false}, {2, false}};
    float strip[12 * 6];
    for (int i = 0; i < 12; ++i) vertex(strip + 6 * i, kStrip[i].corner, kStrip[i].inner);
    GRL2_AddPoints(list, strip, 6, 12, 0.0f, 0.0f, GRL2_MODE_TRISTRIP);
    GRL2_EndColorIndex(list);

    const float size = large ? 20.7f : 11.5f;
    if (elev) {
        EngineText(ALARM_WHITE, size, 1186, xc, y0, "UP");
        EngineText(ALARM_WHITE, size, 1162, xc, ye, "DOWN");
    }
    if (ail) {
        EngineText(ALARM_WHITE, size, 1172, x0, yc, "L");
        EngineText(ALARM_WHITE, size, 1169, xe, yc, "R");
    }
}

// ---- flap ----------------------------------------------------------------------

void PlaceFlapGauge() {
    if (EngineOffline()) return;
    const int32_t page = G_pageId;
    INST_GAUGE& g = G_instGauge[FLAP_ANG];
    if (PageIn(page, kEfisPages)) {
        g.x = EngSat(int64_t{G_efisRegion.cx} + 120);
        g.y = EngSat(int64_t{G_efisRegion.y0} + 58);
    } else if (PageIn(page, kCompactPages)) {
        g.x = EngSat(int64_t{G_efisRegion.x0} + 23);
        g.y = EngSat(int64_t{G_efisRegion.cy} + 100);
    } else if (PageIn(page, kCheckPages)) {
        g.x = EngSat(int64_t{G_checkRegion.x1} - 73);
        g.y = EngSat(int64_t{G_checkRegion.y1} - 50);
    } else {
        const int row = G_engLayout == 1 ? 1 : 0;
        g.x = G_instPosTable[row][FLAP_ANG].x;
        g.y = G_instPosTable[row][FLAP_ANG].y;
    }
    std::memcpy(g.layout, G_flapTemplate.w, sizeof g.layout);
    if (page == kPageEms) GaugeScale(FLAP_ANG, 150.0f);
    GaugeTranslate(FLAP_ANG);
}

void DrawFlapGauge() {
    if (G_instLimits[FLAP_ANG].ENABLE == 0) return;
    if (IndicatorHidden()) return;
    const int32_t page = G_pageId;
    const INST_GAUGE& g = G_instGauge[FLAP_ANG];
    const int32_t* b = g.layout;
    const float left = static_cast<float>(b[kFlapColumn]), top = static_cast<float>(b[kFlapColumn + 1]);
    const float right = static_cast<float>(b[kFlapColumn + 2]), bottom = static_cast<float>(b[kFlapColumn + 3]);
    const float span = bottom - top;
    float bar = static_cast<float>(static_cast<double>(G_instValue[FLAP_ANG].value) * 0.1 * span * 0.01);
    if (!(bar > 0.0f)) bar = 0.0f;
    if (bar > span) bar = span;

    const bool large = LargePage(page);
    const int32_t d = large ? -5 : (page == kPageSixPack || page == kPageCheckSixPack) ? 87 : 0;
    const int32_t* anchor = &b[large ? kLbAnchor1 : kLbAnchor0];
    EngineText(ALARM_WHITE, LayoutSize(11.5f, large ? 1 : 0), DT_TEXT_CENTER, static_cast<float>(anchor[kAnX]),
               static_cast<float>(EngSat(int64_t{g.y} - 12 + d)), "FLAP");

    GRL2_DRAW_LIST* list = &G_drawList3;
    GRL2_PenWidth(list, 1.0f);
    GRL2_SetColorIndex(list, ALARM_WHITE);
    float lines[7 * 4] = {left, top, left, bottom, right, top, right, bottom};
    for (int t = 0; t < 5; ++t) {
        const int32_t* s = &b[kFlapTicks[t]];
        for (int i = 0; i < 4; ++i) lines[8 + 4 * t + i] = static_cast<float>(s[i]);
    }
    GRL2_AddPoints(list, lines, 2, 14, 0.0f, 0.0f, GRL2_MODE_LINES);
    GRL2_EndColorIndex(list);

    // Brightest along the centre line; it grows downwards as the flaps extend.
    GRL2_SetColorIndex(list, ALARM_GREEN);
    const float* c = G_palette[ALARM_GREEN];
    const float mid = left + (right - left) / 2.0f;
    const float edge[4] = {c[0] * 0.1f, c[1] * 0.1f, c[2] * 0.1f, 0.5f};
    const float end = top + bar;
    const float strip[6 * 6] = {
        left, top, edge[0], edge[1], edge[2], edge[3], left,  end, edge[0], edge[1], edge[2], edge[3],
        mid,  top, c[0],    c[1],    c[2],    c[3],    mid,   end, c[0],    c[1],    c[2],    c[3],
        right, top, edge[0], edge[1], edge[2], edge[3], right, end, edge[0], edge[1], edge[2], edge[3],
    };
    GRL2_AddPoints(list, strip, 6, 6, 0.0f, 0.0f, GRL2_MODE_TRISTRIP);
    GRL2_EndColorIndex(list);
}

// ---- flap set-up page ------------------------------------------------------------

namespace {

constexpr int32_t kFlapFirstY = 41;
constexpr int32_t kFlapItems = 3;

SetupPageCursor g_flapCursor{1, kFlapFirstY};

// A VP-X drives the flaps: it is installed and its flap device has the
// position instrument switched on.
bool VpxFlapsOn() {
    if (G_modules[MOD_VPX].hwMode == OFFLINE) return false;
    int32_t position = 0;
    return VPX_TrimFlapPosition(FLAP_ANG, &position) != 0;
}

const char* FlapEnableText(int32_t& enable) {
    if (enable == 0) return " OFF";
    if (enable == 1) return " AUTO HIDE";
    enable = 2;
    return " ALWAYS ON";
}

void DrawFlapPage(bool live, bool vpx, int32_t input) {
    INST_CAL& cal = G_instCal[FLAP_ANG];
    const int32_t item = g_flapCursor.item;
    SetupPageTitle("Configure Flap Position");
    SetupPageItemF(41.0f, "1. UP (AD_VALUE_0)", item == 1, "%d", static_cast<int>(cal.points[0].AD_VALUE));
    SetupPageItemF(54.0f, "2. DOWN (AD_VALUE_1)", item == 2, "%d", static_cast<int>(cal.points[1].AD_VALUE));
    SetupPageItem(67.0f, "3. Instrument On/Off", FlapEnableText(G_instLimits[FLAP_ANG].ENABLE), item == 3);
    if (vpx) DrawText(31, 16.0f, DT_TEXT_LEFT, 260.0f, 96.0f, "Please Configure Flaps in VP-X Configuration");
    if (live) DrawText(14, 16.0f, DT_TEXT_RIGHT, kSetupPageValueX, 25.0f, "%d", static_cast<int>(input));
    SetupPageMark(g_flapCursor);
}

void SaveFlapPage(bool vpx) {
    if (vpx) {
        // The VP-X message carries one byte per position: the low 8 bits.
        const INST_CAL& cal = G_instCal[FLAP_ANG];
        G_Vpx.flapCfg.up = static_cast<uint8_t>(cal.points[0].AD_VALUE & 0xFF);
        G_Vpx.flapCfg.down = static_cast<uint8_t>(cal.points[1].AD_VALUE & 0xFF);
        VPX_SendFlapCfg();
    }
    static constexpr SetupPageWriter kWriters[] = {{WriteEngineCalFile}, {WriteEngineCfgFile}};
    static constexpr void (*kLoads[])() = {LoadEngineCalFile, LoadEngineCfgFile};
    SetupPageSave(kWriters, 2, kLoads, 2);
}

}  // namespace

void ResetFlapPageState() { g_flapCursor = SetupPageCursor{1, kFlapFirstY}; }

void ConfigFlapPage() {
    SetupPageBegin();
    const bool vpx = VpxFlapsOn();
    const bool live = !EngineOffline() && (G_modules[MOD_ENG].netMode != NET_RCV || vpx);
    RefreshAnalogInput(FLAP_ANG);
    const int32_t input = GetAnalogValue(FLAP_ANG);
    SetupPageItems items;
    items.count = kFlapItems;
    items.firstY = kFlapFirstY;
    SetupPageWrap(g_flapCursor, items);
    DrawFlapPage(live, vpx, input);

    INST_CAL& cal = G_instCal[FLAP_ANG];
    const int32_t item = g_flapCursor.item;
    switch (SetupPageTakeEvent(g_flapCursor, items)) {
        case kCalKeySelect:
            if (item == 1 || item == 2) cal.points[item - 1].AD_VALUE = input;
            break;
        case kCalKeySave: SaveFlapPage(vpx); break;
        default: break;
    }
    if (const int32_t d = SetupPageTakeDetents(); d != 0) {
        if (item == 1 || item == 2) {
            int32_t& w = cal.points[item - 1].AD_VALUE;
            const int32_t v = EngSat(int64_t{w} + d);
            w = v < 0 ? 0 : v;
        } else if (item == 3) {
            int32_t& e = G_instLimits[FLAP_ANG].ENABLE;
            e = e == 1 ? 2 : e == 2 ? 0 : 1;
        }
    }
}
