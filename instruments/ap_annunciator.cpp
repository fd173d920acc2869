// The autopilot annunciator: three boxes near the bottom right of the EFIS
// region, the lateral mode, the autopilot link ("AP", or its trim request) and
// the vertical mode, each coloured by the mode and by whether the guidance is
// engaged. Redrawn every frame into the per-frame lists.
#include <cstdint>
#include <cstring>

#include "core/nvram.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "autopilot/ap_guidance.h"
#include "autopilot/ap_control.h"
#include "instruments/efis.h"
#include "ui/screen.h"

namespace {

// Draws the autopilot strip from G_Autopilot, records a backing for it and supplies the flight
// director's inputs. DrawApAnnunciator takes its texts and colours from the three query functions
// and paints the boxes afresh on each call. BuildApAnnunciatorBacking records two plain rectangles
// at the place of the mode boxes and keeps their colour handles, so it has to run before
// ApBackingColorHandle is of use. Both find their place through StripTop and TextWidth.
constexpr float kRefTextSize = 11.0f;
constexpr float kModeTextSize = 12.5f;
constexpr float kApTextSize = 10.0f;

struct AP_BACKING_HANDLES {
    int lateralColor, verticalColor;
};
AP_BACKING_HANDLES g_backing;

// Measures at the fixed reference size, not the size the modes are drawn in, so box and backing
// widths do not follow a change of kModeTextSize.
float TextWidth(const char* text) {
    return GRL2_TextWidth(&G_font, text, static_cast<int>(std::strlen(text)), kRefTextSize);
}

// The strip's top: 17 pixels above the region's bottom, or at the bottom of the
// screen area on the round-gauge pages while their engine gauges are hidden.
float StripTop() {
    // The strip asks for this on every draw, but the recorded backing only when it is built. The
    // backing must be built again when the page or bit 0x08 changes the answer, or the two part.
    const bool roundPage = G_pageId == kPageSixPack || G_pageId == kPageCheckSixPack;
    if (roundPage && (G_NVRam.displayOpts & 0x08) == 0) return 443.0f;
    return static_cast<float>(G_efisRegion.y1) - 17.0f;
}

// A box as a fan: the middle in the full colour, the corners at half intensity.
void ShadedBox(GRL2_DRAW_LIST* l, float x0, float y0, float x1, float y1, float xm, float ym, int centre,
               int corner, bool halveCorner) {
    const float* c = G_palette[centre & 0xFF];
    const float* k = G_palette[corner & 0xFF];
    const float h = halveCorner ? 0.5f : 1.0f;
    const float cr = k[0] * h, cg = k[1] * h, cb = k[2] * h, ca = k[3];
    // Each vertex is x, y and four colour parts. The fan starts at the middle and names the first
    // corner twice to close. Halving leaves alpha alone, so the corners darken without turning
    // more transparent.
    const float v[6 * 6] = {
        xm, ym, c[0], c[1], c[2], c[3],  //
        x0, y0, cr,   cg,   cb,   ca,    //
        x1, y0, cr,   cg,   cb,   ca,    //
        x1, y1, cr,   cg,   cb,   ca,    //
        x0, y1, cr,   cg,   cb,   ca,    //
        x0, y0, cr,   cg,   cb,   ca,
    };
    GRL2_AddPoints(l, v, 6, 6, 0, 0, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kColorBlack);
    GRL2_Rect(l, x0, y0, x1, y1, GRL2_MODE_LINE_LOOP);
}

}  // namespace

AP_ANNUNCIATION ApLateralAnnunciation() {
    const AP_LATERAL& lat = G_Autopilot.lat;
    switch (lat.state) {
        case 1: return {G_NVRam.apLatMode == 3 ? "L:ARM " : "L:HDG ", lat.engaged ? 14 : 2};
        case 2: return {"L:NAV ", !lat.engaged ? 2 : lat.navKind == 1 ? 17 : 5};
        default: return {"L:OFF ", kColorBlack};
    }
}

AP_ANNUNCIATION ApVerticalAnnunciation() {
    const AP_VERTICAL& vert = G_Autopilot.vert;
    // The vertical mode is coloured as engaged only together with the lateral one. GetFdInputs
    // passes vertEngaged by itself, so the two can differ.
    const bool engaged = G_Autopilot.lat.engaged && vert.vertEngaged;
    switch (vert.state) {
        case 5:
            if (vert.minsCapture) return {" V:MINS", engaged ? 22 : 2};
            return {" V:NAV", !engaged ? 2 : vert.navKind == 1 ? 17 : 5};
        case 7:
            if (vert.minsCapture) return {" V:MINS", engaged ? 22 : 2};
            return {" V:FPL", engaged ? 17 : 2};
        case 4: return {G_NVRam.apVertMode == 6 ? " V:ARM" : " V:ALT", engaged ? 14 : 2};
        default: return {" V:OFF", kColorBlack};
    }
}

AP_LINK_COLOURS ApLinkColours() {
    // The link is tested first, so apEngaged has no say in the colours while the link is down.
    if (!G_Autopilot.apLinkAlive) return {74, 72};
    if (G_Autopilot.apEngaged == 1) return {14, 15};
    if (G_Autopilot.apEngaged == 2) return {5, 6};
    return {74, 72};
}

void DrawApAnnunciator() {
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_FONT_LIST* previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList3);
    const float x1 = static_cast<float>(G_efisRegion.x1);
    const float yt = StripTop(), ym = yt + 7.5f, yb = yt + 15.0f;
    const float w = TextWidth("L:MINS ");

    GRL2_PenWidth(l, 1.0f);
    const AP_ANNUNCIATION la = ApLateralAnnunciation();
    // Both mode boxes come out w + 6 wide. With w = 50 this one runs from x1 - 104 to x1 - 48 and
    // the vertical one from x1 - 44 to x1 + 12.
    const float lx0 = x1 - 54.0f - w, lx1 = x1 - 48.0f;
    ShadedBox(l, lx0, yt, lx1, yb, (lx0 + lx1) * 0.5f, ym, la.colour, la.colour, true);
    DrawText(kColorWhite, kModeTextSize, DT_TEXT_RIGHT | DT_TALL, x1 - 50.0f, yt, "%s", la.text);

    const AP_ANNUNCIATION va = ApVerticalAnnunciation();
    const float vx0 = x1 - 44.0f, vx1 = x1 - 38.0f + w;
    ShadedBox(l, vx0, yt, vx1, yb, (vx0 + vx1) * 0.5f, ym, va.colour, va.colour, true);
    DrawText(kColorWhite, kModeTextSize, DT_TEXT_LEFT | DT_TALL, x1 - 42.0f, yt, "%s", va.text);

    const AP_LINK_COLOURS ap = ApLinkColours();
    const float v = x1 - 46.0f;
    // Drawn after the mode boxes because it overlaps the inner end of each by 3 pixels.
    ShadedBox(l, x1 - 51.0f, yt, x1 - 41.0f, yb, v, ym, ap.centre, ap.corner, false);

    GRL2_PenWidth(l, 2.0f);
    const int32_t trim = G_Autopilot.apTrim;
    if (trim == -1 || trim == 1) {
        // Screen y grows downwards, so -1 puts the arrow's tip at the bottom and 1 at the top. The
        // three point pairs are the shaft and two barbs.
        const float tip = trim == -1 ? yb : yt;
        const float pts[] = {v, yt, v, yb, v, tip, x1 - 51.0f, ym, v, tip, x1 - 41.0f, ym};
        GRL2_SetColorIndex(l, kColorWhite);
        GRL2_AddPoints(l, pts, 2, 6, 0, 0, GRL2_MODE_LINES);
    } else {
        DrawText(kColorWhite, kApTextSize, DT_CENTER | DT_BOTTOM, v, ym + 2.0f, "A");
        DrawText(kColorWhite, kApTextSize, DT_CENTER | DT_TOP, v, ym, "P");
    }
    GRL2_PenWidth(l, 1.0f);
    GRL2_SetCurFontList(previous);
}

void BuildApAnnunciatorBacking() {
    GRL2_DRAW_LIST* l = &G_drawList2;
    const float x1 = static_cast<float>(G_efisRegion.x1);
    const float yt = StripTop(), yb = yt + 15.0f;
    GRL2_PenWidth(l, 2.0f);
    g_backing.lateralColor = GRL2_SetColorIndex(l, 52);
    GRL2_Rect(l, x1 - (TextWidth("L:MINS ") + 4.0f) - 48.0f, yt, x1 - 46.5f, yb, GRL2_MODE_TRIFAN);
    g_backing.verticalColor = GRL2_SetColorIndex(l, 50);
    GRL2_Rect(l, x1 - 43.5f, yt, x1 + (TextWidth("V:MINS ") + 4.0f) - 42.0f, yb, GRL2_MODE_TRIFAN);
}

int ApBackingColorHandle(int vertical) { return vertical ? g_backing.verticalColor : g_backing.lateralColor; }

// The flight director's share of the autopilot record.
void GetFdInputs(FD_INPUTS* out) {
    // The record is filled by position, so the values must keep the order of the fields of
    // FD_INPUTS.
    const AP_LATERAL& lat = G_Autopilot.lat;
    const AP_VERTICAL& vert = G_Autopilot.vert;
    *out = FD_INPUTS{lat.engaged, vert.vertEngaged, lat.rollCmd, vert.pitchCmd, lat.bankMin, lat.bankMax, vert.ias};
}
