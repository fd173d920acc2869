// The chart page drawn instead of the map, with the marks of a
// georeferenced page: its frame, reference points, the selected airport, the
// traffic and the own aircraft.
#include <cmath>

#include "devices/navdata.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "grl2/texture.h"
#include "map/chart.h"
#include "map/mappan.h"
#include "map/map_page.h"
#include "weather/traffic.h"
#include "weather_pages/traffic_draw.h"

namespace {

constexpr int kFrameColour = 5;
constexpr int kRef1Colour = 14;
constexpr int kRef2Colour = 5;
constexpr int kAirportColour = 17;
constexpr int kAirplaneSymbol = 18;
constexpr float kAirplaneScale = 0.3f;
constexpr float kMarkRadius = 3.0f;
constexpr int kFrameMaxX = 639;
constexpr int kFrameMaxY = 458;

// Limits the value while it is still 32 bits wide, so the narrowing cannot change it as long as lo
// and hi fit 16 bits.
int16_t Clamp(int32_t v, int32_t lo, int32_t hi) { return static_cast<int16_t>(v < lo ? lo : v > hi ? hi : v); }

// Corners in reverse order, or clamped onto the same pixel, give a frame that holds no point, so
// Mark() and DrawOwnAircraft() then draw nothing.
struct Frame {
    int16_t x1, y1, x2, y2;  // screen pixels
    // Strictly inside: a point on the border is outside.
    bool Holds(double x, double y) const { return x > x1 && x < x2 && y > y1 && y < y2; }
};

// The floats come straight from the file. Besides the positions, this protects the rotation that
// DrawOwnAircraft() rounds to an integer.
bool GeoFinite(const CHART_PAGE& p) {
    return std::isfinite(p.xScale) && std::isfinite(p.yScale) && std::isfinite(p.xOffset) &&
           std::isfinite(p.yOffset) && std::isfinite(p.rotation);
}

// Only the centre is tested, so a circle near the border can reach almost kMarkRadius pixels past
// it.
void Mark(const Frame& f, double x, double y, int colour) {
    if (!f.Holds(x, y)) return;
    GRL2_SetColorIndex(&G_drawList3, colour);
    GRL2_Circle(&G_drawList3, static_cast<float>(x), static_cast<float>(y), kMarkRadius, GRL2_MODE_TRIFAN);
}

void DrawPageQuad() {
    const CHART_TEXTURE& t = G_chart.pageTexture;
    const int32_t height = ChartPageHeight();
    int32_t rows = height - G_chart.scrollY;
    if (rows > kChartQuadHeight) rows = kChartQuadHeight;
    // ChartLoadPage() clears pageTexture, so a freshly loaded page has width 0 and is not drawn
    // until ChartShowPage() has set up the window.
    if (rows <= 0 || t.width == 0) return;
    constexpr float texels = static_cast<float>(kChartMaxSide);
    // Texture coordinates are page pixels over 1024: a 640-wide window at scrollX 360 runs from
    // 0.3515625 to 0.9765625.
    const float u0 = static_cast<float>(G_chart.scrollX) / texels;
    const float u1 = static_cast<float>(G_chart.scrollX + t.width) / texels;
    const float v0 = static_cast<float>(G_chart.scrollY) / texels;
    const float v1 = static_cast<float>(G_chart.scrollY + rows) / texels;
    GRL2_ChangeTextureText(&G_fontList2, G_pictureTex.glName);
    G_chartQuadHandle = GRL2_AddBitmap(&G_fontList2, u0, v0, u1, v1, 0.0f, 0.0f, static_cast<float>(t.width),
                                       static_cast<float>(rows), 0);
    // Back to the font texture, so that text added to this list later does not draw from the page
    // picture.
    GRL2_ChangeTextureText(&G_fontList2, G_fontTex.glName);
}

void DrawOwnAircraft(const CHART_PAGE& page, const Frame& f) {
    const int32_t src = G_Nav.mapSrc >= 0 && G_Nav.mapSrc < 5 ? G_Nav.mapSrc : 0;
    const NAV_SOURCE* nav = NavSource(src);
    double x = 0, y = 0;
    if (!ChartPagePoint(page, nav->lat, nav->lon, &x, &y)) return;
    y -= G_chart.scrollY;
    if (!f.Holds(x, y)) return;
    // Tenths of a degree. fmod() keeps a huge rotation within what the integer can hold.
    const int32_t turn = static_cast<int32_t>(std::lround(std::fmod(static_cast<double>(page.rotation), 360.0) * 10.0));
    // Wrapped to 0..3599: 3500 + 305 gives 205, and 100 - 200 gives 3500. The second addition is
    // needed because % keeps the sign of a negative sum.
    const int32_t heading = ((MapOwnShipHeading() + turn) % 3600 + 3600) % 3600;
    const float angle = static_cast<float>(-heading / 10.0 * M_PI / 180.0);
    GRL2_ChangeTextureText(&G_fontList3, G_symbolTex.glName);
    GRL2_AddTextRotated(&G_symbols, &G_fontList3, kAirplaneSymbol, static_cast<float>(x), static_cast<float>(y),
                        kAirplaneScale, angle);
    GRL2_ChangeTextureText(&G_fontList3, G_fontTex.glName);
}

void DrawGeoMarks(const CHART_PAGE& page) {
    const int32_t sy = G_chart.scrollY;
    // Page rows become screen rows by taking off the scroll, then are held to the window: with sy
    // 341, rows 100 and 900 become -241 and 559, clamped to 1 and 458.
    const Frame f{Clamp(page.frame[0], 1, kFrameMaxX), Clamp(page.frame[1] - sy, 1, kFrameMaxY),
                  Clamp(page.frame[2], 1, kFrameMaxX), Clamp(page.frame[3] - sy, 1, kFrameMaxY)};
    GRL2_SetColorIndex(&G_drawList3, kFrameColour);
    GRL2_PenWidth(&G_drawList3, 2.5f);
    GRL2_Rect(&G_drawList3, f.x1, f.y1, f.x2, f.y2, GRL2_MODE_LINE_LOOP);
    GRL2_PenWidth(&G_drawList3, 2.0f);
    Mark(f, page.ref1[0], page.ref1[1] - sy, kRef1Colour);
    Mark(f, page.ref2[0], page.ref2[1] - sy, kRef2Colour);
    if (G_mapSelItem.itemKind == 1) {
        double x = 0, y = 0;
        // Airport positions are in units of 2^-18 degree: 11796480 / 262144 is 45 degrees.
        if (ChartPagePoint(page, G_mapSelItem.airport.lat / 262144.0, G_mapSelItem.airport.lon / 262144.0, &x, &y))
            Mark(f, x, y - sy, kAirportColour);
    }
    const CHART_GEOREF geo{page.xScale, page.yScale, page.xOffset, page.yOffset, page.rotation};
    const int16_t clip[4] = {f.x1, f.y1, f.x2, f.y2};
    Traffic_DrawMap(&geo, clip, sy);
    DrawOwnAircraft(page, f);
}

}  // namespace

void ChartDrawOwnShip() {
    if (!G_chart.open) {
        // A page that fails to load closes the chart, so the flag is dropped here. An open chart
        // with no page loaded keeps the flag and draws nothing.
        G_mapPageFlags &= ~kMapChartShown;
        return;
    }
    if (!G_chart.pageLoaded || G_chart.pageRecord == nullptr) return;
    DrawPageQuad();
    const CHART_PAGE& page = *G_chart.pageRecord;
    // Without the georeference bit, or with a value that is not finite, the page is still shown
    // but without marks.
    if ((page.pageFlags & kChartGeoreferenced) != 0 && GeoFinite(page)) DrawGeoMarks(page);
    GRL2_TRSOff(&G_drawList3);
}
