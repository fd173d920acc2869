// The angle-of-attack ladder: red chevrons at the top, yellow chevrons and
// bars, green bars at the bottom and the landing dot, with a three-character
// read-out under it. As the angle rises each band is cut from the bottom, by
// the vertex counts of its line list. One builder and one update serve the
// tape screen, the round-gauge screen and the map inset, placed by page.
#include <cstdio>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "grl2/drawtext.h"
#include "grl2/palette.h"
#include "instruments/efis.h"
#include "instruments/efis_draw.h"
#include "instruments/instruments.h"
#include "ui/screen.h"

namespace {

// Vertex counts of the red, yellow and green line lists by segment 0..31:
// each list keeps its first (highest) points.
constexpr uint8_t kRedPoints[32] = {36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36,
                                    36, 36, 36, 36, 36, 36, 36, 32, 28, 24, 20, 16, 12, 8,  4,  4};
constexpr uint8_t kYellowPoints[32] = {24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 22,
                                       20, 18, 16, 12, 8,  4,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0};
constexpr uint8_t kGreenPoints[32] = {18, 18, 18, 18, 18, 18, 18, 16, 14, 12, 10, 8, 6, 2, 0, 0,
                                      0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0};

bool MapInsetPage() { return MapLayoutPage(G_pageId); }
bool RoundGaugePage() {
    return G_pageId == kPageSixPack || G_pageId == kPageCheckSixPack || G_pageId == kPagePageConfigSixPack ||
           G_pageId == kPageKnobConfigSixPack;
}

// Left x and top y of the ladder on this page.
struct Place {
    float c, e;
};
Place GaugePlace() {
    if (MapInsetPage()) return {static_cast<float>(G_mapRegion.x0 + 95), static_cast<float>(G_mapRegion.y0 + 20)};
    const SCREEN_REGION& r = G_efisRegion;
    if (RoundGaugePage()) return {static_cast<float>(r.x0 + 6), static_cast<float>(r.y0 + 40)};
    return {static_cast<float>(r.x0 + 95), static_cast<float>(r.y0 + 2)};
}
GRL2_DRAW_LIST* GaugeList() { return MapInsetPage() ? &G_drawList3 : &G_drawList; }

bool GaugeExists() { return G_modules[MOD_AOA].hwMode != OFFLINE && G_AoaCfg.AOA_ENABLE != 0; }

// A chevron (a V pointing down) at y: four points.
float* Chevron(float* p, float c, float y) {
    const float f = c + 20;
    const float v[8] = {c, y, f, y + 12, f, y + 12, c + 40, y};
    for (float x : v) *p++ = x;
    return p;
}
float* Line(float* p, float x0, float x1, float y) {
    *p++ = x0;
    *p++ = y;
    *p++ = x1;
    *p++ = y;
    return p;
}

}  // namespace

void BuildAoaGauge() {
    EFIS_HANDLES& h = G_efisHandles;
    h.aoaGroup = h.aoaRed = h.aoaYellow = h.aoaGreen = h.aoaDot = h.aoaInvalid = 0;
    if (!GaugeExists()) return;
    GRL2_DRAW_LIST* l = GaugeList();
    const Place pl = GaugePlace();
    const float c = pl.c, e = pl.e, f = c + 20;

    h.aoaGroup = GRL2_Jump(l, GRL2_SKIP);
    GRL2_SetColorIndex(l, 21);  // dark grey
    GRL2_Rect(l, c - 2, e - 2, c + 42, e + 96, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_Rect(l, c, e, c + 40, e + 94, GRL2_MODE_LINE_LOOP);
    const GRL2_RECT clip = efis::Rect(c + 3, e + 2, c + 38, e + 92);
    GRL2_SetClipRect(l, &clip);
    GRL2_PenWidth(l, 3.0f);

    float red[72], *p = red;
    for (int k = -2; k <= 6; ++k) p = Chevron(p, c, e + 4.0f * static_cast<float>(k));
    GRL2_SetColorIndex(l, kColorRed);
    h.aoaRed = GRL2_AddPoints(l, red, 2, 36, 0, 0, GRL2_MODE_LINES);

    float yellow[48];
    p = Chevron(yellow, c, e + 28);
    p = Chevron(p, c, e + 32);
    p = Line(p, c, c + 6, e + 39);
    p = Line(p, c + 36, c + 40, e + 39);
    p = Line(p, c, c + 12, e + 43);
    p = Line(p, c + 28, c + 40, e + 43);
    for (int k = 0; k < 4; ++k) p = Line(p, c, c + 40, e + 47 + 4.0f * static_cast<float>(k));
    GRL2_SetColorIndex(l, kColorYellow);
    h.aoaYellow = GRL2_AddPoints(l, yellow, 2, 24, 0, 0, GRL2_MODE_LINES);

    float green[36];
    p = Line(green, c, c + 40, e + 63);
    p = Line(p, c, f - 2, e + 67);
    p = Line(p, f + 2, c + 40, e + 67);
    for (int k = 0; k < 6; ++k) p = Line(p, c, c + 40, e + 71 + 4.0f * static_cast<float>(k));
    GRL2_SetColorIndex(l, kColorGreen);
    h.aoaGreen = GRL2_AddPoints(l, green, 2, 18, 0, 0, GRL2_MODE_LINES);

    GRL2_SetClipRect(l, nullptr);
    GRL2_PenWidth(l, 1.0f);
    const float dy = static_cast<float>(static_cast<int32_t>(e + 53));
    GRL2_SetColorIndex(l, kColorBlack);
    GRL2_Circle(l, f, dy, 6, GRL2_MODE_TRIFAN);
    h.aoaDot = GRL2_SetColorIndex(l, kColorGreen);
    GRL2_Circle(l, f, dy, 5, GRL2_MODE_TRIFAN);
    GRL2_EndColorIndex(l);  // the centre stays black whatever the dot's colour
    GRL2_SetColorIndex(l, kColorBlack);
    GRL2_Circle(l, f, dy, 2, GRL2_MODE_TRIFAN);
    JumpEnd(l);

    h.aoaInvalid = GRL2_Jump(l, GRL2_SKIP);
    GRL2_SetColorIndex(l, kColorRed);
    GRL2_PenWidth(l, 3.0f);
    efis::Poly(l, {c, e, c + 40, e + 122, c, e + 122, c + 40, e}, 0, 0, GRL2_MODE_LINES);
    GRL2_PenWidth(l, 1.0f);
    JumpEnd(l);
}

void DrawAoaGauge() {
    const EFIS_HANDLES& h = G_efisHandles;
    if (!GaugeExists() || h.aoaGroup <= 0) return;
    GRL2_DRAW_LIST* l = GaugeList();
    const AOA_STATE& s = G_AoaState;

    // The read-out (three characters at most, whatever the link sent) and the
    // segment the ladder shows.
    char text[4];
    int32_t b = s.aoaSegment;
    const int landing = s.aoaLanding >= 0 && s.aoaLanding <= 9 ? static_cast<int>(s.aoaLanding) : 1;
    const char* point = nullptr;
    switch (s.aoaCapture) {
        case 1: point = "0L"; b = 6; break;
        case 2: point = "AA"; b = 23; break;
        case 3: point = "AP"; b = 16; break;
        case 4: point = "PF"; b = 12; break;
        case 6: point = "SA"; b = 32; break;
        default: break;
    }
    if (point != nullptr) {
        snprintf(text, sizeof text, "%1d%2s", landing, point);
    } else {
        const int32_t a = s.aoa < -99 ? -99 : s.aoa > 999 ? 999 : s.aoa;
        snprintf(text, sizeof text, "%03d", static_cast<int>(a));
    }
    const bool valid = G_AirData.validCount > 0 && !AoaCalRefused();
    if (!valid) {
        snprintf(text, sizeof text, "---");
        b = 6;
    }

    if (G_NVRam.aoaGaugeOn == 0 || (G_NVRam.aoaDeclutterOn != 0 && b <= G_AoaCfg.DECLUTTER_SEGMENT)) {
        ChangeSkip(l, h.aoaGroup, 1);
        ChangeSkip(l, h.aoaInvalid, 1);
        return;
    }
    ChangeSkip(l, h.aoaGroup, 0);
    const Place pl = GaugePlace();
    GRL2_FONT_LIST* saved = G_curFontList;
    if (MapInsetPage()) GRL2_SetCurFontList(&G_fontList3);
    DrawText(kColorWhite, 24, DT_TEXT_CENTER, pl.c + 20, pl.e + 98, "%s", text);
    GRL2_SetCurFontList(saved);

    const int32_t i = b < 0 ? 0 : b > 31 ? 31 : b;
    ChangeDrawNumPoints(l, h.aoaRed, kRedPoints[i]);
    ChangeDrawNumPoints(l, h.aoaYellow, kYellowPoints[i]);
    ChangeDrawNumPoints(l, h.aoaGreen, kGreenPoints[i]);
    ChangeColorIndex(l, h.aoaDot, s.aoaLanding == 1 ? kColorGreen : kColorBlack);
    ChangeSkip(l, h.aoaInvalid, valid ? 1 : 0);
}
