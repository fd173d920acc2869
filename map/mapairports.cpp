// The airport layer: which cached airports qualify at the zoom level, their
// symbols, runway bands, weather flags and labels, and the list of the
// airports drawn for the selection at the pan cursor.
#include <cmath>
#include <cstring>

#include "core/geodesy.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "mapdata/map_geodesy.h"
#include "mapdata/mapdb.h"
#include "map/maplayers.h"
#include "map/map_view_writers.h"
#include "ui/screen.h"
#include "weather/wxstate.h"

// These point into the cache slots and copy nothing, so an entry is good only while its slot keeps
// the same records. Only the first G_mapDrawnAptCount entries belong to the last redraw.
const MAP_AIRPORT* G_mapDrawnApt[kMapDrawnAptMax] = {};
int32_t G_mapDrawnAptCount = 0;

namespace {

// Flag bits by flag byte (byte 1 at offset 101, byte 2 at 102, byte 3 at 103).
constexpr uint32_t kShownFromTen = 1u << 0;   // byte 1 bit 0: without it only from zoom 10
constexpr uint32_t kTowered = 1u << 2;
constexpr uint32_t kPrivate = 1u << 3;
constexpr uint32_t kFuel100LL = 1u << 4;
// Either bit alone is enough to fail the declutter.
constexpr uint32_t kNeverShown = (1u << 6) | (1u << 7);
constexpr uint32_t kShownFromSeven = 1u << 8;  // byte 2 bit 0: also the runway outline
constexpr uint32_t kMarked = 1u << 9;          // byte 2 bit 1: symbol 3
constexpr uint32_t kFuelJetA = 1u << 10;
constexpr uint32_t kCatVfr = 1u << 17, kCatMvfr = 1u << 18, kCatIfr = 1u << 19, kCatLifr = 1u << 20;
constexpr uint32_t kMetarKnown = 1u << 21;
constexpr uint32_t kTafKnown = 1u << 22;

constexpr double kRunwayHalfWidthRad = 7.181105956988176e-06;  // 150 feet of arc
constexpr float kHalfPi = 1.5707963267948966f;

// Boxes that only touch along an edge count as meeting.
bool BoxesMeet(const MAP_BBOX& a, const MAP_BBOX& b) {
    return !(a.lonMax < b.lonMin || a.lonMin > b.lonMax || a.latMax < b.latMin || a.latMin > b.latMax);
}

// The declutter rules of one airport at zoom z.
bool Qualifies(uint32_t f, int32_t z, uint32_t runway) {
    // Each rule can only reject, so an airport appears at the first zoom that passes them all. A
    // towered public airport with 100LL, a 6000 foot runway and both shown-from bits set passes
    // from zoom 2.
    if ((f & kNeverShown) != 0) return false;
    const bool towered = (f & kTowered) != 0, priv = (f & kPrivate) != 0;
    if (z == 0 && !(runway >= 10000 && towered)) return false;
    if (runway < 7500 && z < 2) return false;
    if (runway < 5000 && z < 4) return false;
    if (!towered && z < 5) return false;
    if ((f & kFuel100LL) == 0 && z < 6) return false;
    if ((f & kShownFromSeven) == 0 && z < 7) return false;
    // This decides only for marked private airports at zooms 4 to 6: below 4 the 5000 foot rule
    // has rejected them already, and unmarked ones wait for zoom 8 anyway.
    if (priv && runway < 2000 && z < 7) return false;
    if (priv && (f & kMarked) == 0 && z < 8) return false;
    if ((f & kShownFromTen) == 0 && z < 10) return false;
    return true;
}

int32_t Truncate(double v) { return static_cast<int32_t>(v); }

// The white band of one runway, 300 feet wide.
void DrawRunway(const MAP_RUNWAY& r) {
    // A zero in any coordinate is taken as a missing runway end.
    if (r.lat1 == 0 || r.lon1 == 0 || r.lat2 == 0 || r.lon2 == 0) return;
    // Two equal ends have no bearing to build the band on.
    if (r.lat1 == r.lat2 && r.lon1 == r.lon2) return;
    const GEO_POS end1{r.lat1, r.lon1}, end2{r.lat2, r.lon2};
    const float b = static_cast<float>(CalcBearingRad(end1, end2));
    float pts[8];
    auto corner = [&](const GEO_POS& end, float course, int i) {
        const GEO_POS at = *CalcDestinationRad(kRunwayHalfWidthRad, course, end);
        double out[2];
        MapLatLonToScreen(at, out);
        pts[2 * i] = static_cast<float>(out[0]);
        pts[2 * i + 1] = static_cast<float>(out[1]);
    };
    // The corners go round the rectangle in order; swapping two would make the fan cross itself.
    // The one bearing from end1 to end2 serves both ends.
    corner(end1, b - kHalfPi, 0);
    corner(end1, b + kHalfPi, 1);
    corner(end2, b + kHalfPi, 2);
    corner(end2, b - kHalfPi, 3);
    GRL2_AddPoints(&G_drawListMap2, pts, 2, 4, 0, 0, GRL2_MODE_TRIFAN);
}

// The identifier on its octagon box, large or small.
void DrawLabel(const char* ident, float x, float y, bool small) {
    const float size = small ? 13.0f : 19.0f;
    const float top = small ? y - 19.0f : y - 28.0f;
    const float cy = small ? y - 14.0f : y - 20.0f;
    const float h = small ? 5.0f : 8.0f;
    const float hs = small ? 4.1666667f : 6.6666667f;
    const float w = GRL2_TextWidth(&G_font, ident, static_cast<int>(std::strlen(ident)), size) + 4.0f;
    // The box is the text width plus 4, with its corners cut by a twelfth of that at each side.
    // Text 44 wide gives w 48, a 24 and b 20.
    const float a = w / 2.0f, b = 5.0f * w / 12.0f;
    const float box[16] = {x - a, cy - hs, x - a, cy + hs, x - b, cy + h, x + b, cy + h,
                           x + a, cy + hs, x + a, cy - hs, x + b, cy - h, x - b, cy - h};
    // The box must be added before the text, which would otherwise be covered.
    GRL2_SetColorIndex(&G_drawListMap2, 52);
    GRL2_AddPoints(&G_drawListMap2, box, 2, 8, 0, 0, GRL2_MODE_TRIFAN);
    DrawText(31, size, DT_CENTER, x, top, "%s", ident);
}

}  // namespace

// The airport is copied into the item, so the item does not depend on the cache slot it came from.
// A null argument leaves the item as it was.
void MapItemFromAirport(MAP_ITEM* item, const MAP_AIRPORT* airport) {
    if (item == nullptr || airport == nullptr) return;
    item->itemKind = 1;
    item->airportLoaded = 1;
    item->airport = *airport;
    // Clearing the loaded flags and the weather keeps details of the item's previous airport from
    // passing for this one's.
    item->runwaysLoaded = item->freqsLoaded = item->remarksLoaded = 0;
    item->metar = {};
    item->taf = {};
    item->intersectionLoaded = item->navaidLoaded = 0;
}

// Refreshes the two flag bits that MapDrawAirports reads, so it has to run before drawing whenever
// the zoom, the view box or the cached records have changed.
void MapDeclutterAirports() {
    const int32_t z = MapZoom;
    for (MAP_SQUARE& slot : G_mapCache) {
        const uint32_t n = slot.numAirports < kSqAirports ? slot.numAirports : kSqAirports;
        for (uint32_t i = 0; i < n; ++i) {
            MAP_AIRPORT& a = slot.airports[i];
            // Both bits are cleared first, so an airport that left the view or no longer qualifies
            // loses them; the other flags are kept.
            uint32_t f = a.aptFlags & ~(kAptDrawMark | kAptInView);
            if (BoxesMeet(a.box, G_mapView.viewBox)) f |= kAptInView;
            if (Qualifies(f, z, a.longestRunway)) f |= kAptDrawMark;
            a.aptFlags = f;
        }
    }
}

// The order of the tests sets the priority: marked, then private, then towered. A private towered
// airport with fuel therefore gets 2, not 7.
int MapAirportSymbol(const MAP_AIRPORT* a) {
    if (a == nullptr) return 0;
    const uint32_t f = a->aptFlags;
    const bool fuel = (f & (kFuel100LL | kFuelJetA)) != 0;
    if ((f & kMarked) != 0) return 3;
    if ((f & kPrivate) != 0) return 2;
    if ((f & kTowered) != 0) return fuel ? 7 : 1;
    return fuel ? 6 : 0;
}

void MapDrawAirportWxFlag(const MAP_AIRPORT* a, float x, float y) {
    if (a == nullptr) return;
    const uint32_t f = a->aptFlags;
    const bool taf = G_Wx.taf.valid != 0 && (f & kTafKnown) != 0;
    int fill, mark;
    // A known METAR decides the fill even when a TAF is there too; the TAF then only adds its
    // mark. With a TAF alone the flag is filled with 52.
    if (G_Wx.metar.valid != 0 && (f & kMetarKnown) != 0) {
        // The first category bit set wins, and a METAR without a category falls back to 52.
        fill = (f & kCatVfr) != 0 ? 11 : (f & kCatMvfr) != 0 ? 5 : (f & kCatIfr) != 0 ? 14 : (f & kCatLifr) != 0 ? 2 : 52;
        mark = 0;
    } else if (taf) {
        fill = 52;
        mark = 31;
    } else {
        return;
    }
    static const float kFlag[12] = {-15, 1, -15, 3, -9, 9, -3, 3, 0, 3, 0, 1};
    GRL2_PenWidth(&G_drawListMap2, 1.0f);
    GRL2_SetColorIndex(&G_drawListMap2, fill);
    GRL2_AddPoints(&G_drawListMap2, kFlag, 2, 6, x, y, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(&G_drawListMap2, 0);
    GRL2_AddPoints(&G_drawListMap2, kFlag, 2, 6, x, y, GRL2_MODE_LINE_LOOP);
    if (taf) {
        // Two separate segments, a bar and a stem below its middle, forming a T inside the flag.
        static const float kMark[8] = {-11, 3, -6, 3, -9, 3, -9, 7};
        GRL2_SetColorIndex(&G_drawListMap2, mark);
        GRL2_AddPoints(&G_drawListMap2, kMark, 2, 4, x, y, GRL2_MODE_LINES);
    }
}

// Draws in one pass over the cache and refills the drawn list on the way. The font list in force
// at entry is put back at the end and the clip is removed.
void MapDrawAirports() {
    GRL2_FONT_LIST* const remembered = G_curFontList;
    GRL2_SetCurFontList(&G_fontListMap2);

    // The airports to show whatever the declutter says.
    const MAP_AIRPORT* highlight[4];
    // The array has four places and one is for the selected item, so G_navWptItems can supply at
    // most three without a larger array.
    int highlights = 0;
    for (const MAP_ITEM& w : G_navWptItems)
        if (w.airportLoaded != 0) highlight[highlights++] = &w.airport;
    if (G_mapSelItem.airportLoaded != 0) highlight[highlights++] = &G_mapSelItem.airport;

    const GRL2_RECT region = MapLayerClip();
    GRL2_SetClipRect(&G_drawListMap2, &region);
    G_mapDrawnAptCount = 0;
    const int32_t z = MapZoom;

    for (MAP_SQUARE& slot : G_mapCache) {
        const uint32_t n = slot.numAirports < kSqAirports ? slot.numAirports : kSqAirports;
        for (uint32_t i = 0; i < n; ++i) {
            const MAP_AIRPORT& a = slot.airports[i];
            // The box is tested afresh against the current view, besides the in-view bit left by
            // the last declutter.
            if (!BoxesMeet(a.box, G_mapView.viewBox)) continue;
            bool highlighted = false;
            // The highlight entries are copies, so they are matched by exact position, not by
            // address. A match skips both the declutter mark and the private switch below.
            if ((a.aptFlags & kAptInView) != 0)
                for (int h = 0; h < highlights && !highlighted; ++h)
                    highlighted = highlight[h]->lat == a.lat && highlight[h]->lon == a.lon;
            if (!highlighted) {
                if ((a.aptFlags & kAptDrawMark) == 0 || (a.aptFlags & kAptInView) == 0) continue;
                if ((a.aptFlags & kPrivate) != 0 && G_mapPvt == 0) continue;
            }
            // When the list is full, further airports are still drawn but not recorded.
            if (G_mapDrawnAptCount <= kMapDrawnAptMax - 1) G_mapDrawnApt[G_mapDrawnAptCount++] = &a;

            const GEO_POS pos{a.lat, a.lon};
            double screen[2];
            MapLatLonToScreen(pos, screen);
            // Whole pixels, cut toward zero, are shared by the symbol, flag and label so that they
            // keep their places relative to each other.
            const float x = static_cast<float>(Truncate(screen[0]));
            const float y = static_cast<float>(Truncate(screen[1]));
            GRL2_AddSymbol(&G_symbols, &G_fontListMapSymbols, MapAirportSymbol(&a), x, y, 1.0f);

            if (z > 8 && (a.aptFlags & kShownFromSeven) != 0) {
                // The label of the airport before may have left another colour, which DrawRunway
                // would use since it sets none itself.
                if (GRL2_GetColorIndex(&G_drawListMap2) != 31) GRL2_SetColorIndex(&G_drawListMap2, 31);
                if (GRL2_GetPenWidth(&G_drawListMap2) != 1.0f) GRL2_PenWidth(&G_drawListMap2, 1.0f);
                // The record's runway range, kept within the slot's runway list.
                const uint32_t first = a.firstRunway;
                const uint32_t rows = slot.numRunways < kSqRunways ? slot.numRunways : kSqRunways;
                // With firstRunway 5, numRunways 3 and 7 rows in the slot, only runways 5 and 6
                // are drawn.
                for (uint32_t r = first; r < first + a.numRunways && r < rows; ++r) DrawRunway(slot.runways[r]);
            }
            // The flag reaches 15 to the left of its origin, so it covers x - 26 to x - 11, beside
            // the symbol.
            if ((a.aptFlags & (kMetarKnown | kTafKnown)) != 0) MapDrawAirportWxFlag(&a, x - 11.0f, y - 2.0f);

            char ident[9];
            MapCopyIdent(ident, a.ident);
            DrawLabel(ident, x, y, (a.aptFlags & kPrivate) != 0 && z <= 10);
            // The precision stops the read at the end of the name field, so the name needs no
            // terminating zero.
            if (z > 8) DrawText(31, 10.5f, DT_CENTER, x, y + 16.0f, "%.*s", static_cast<int>(sizeof a.name), a.name);
        }
    }
    GRL2_SetClipRect(&G_drawListMap2, nullptr);
    GRL2_SetCurFontList(remembered);
}
