// The point layers of the moving map: navaids, intersections and obstacles of
// the cached squares, each a symbol (navaids and intersections with their
// identifier below).
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_text.h"
#include "mapdata/mapdb.h"
#include "map/maplayers.h"
#include "map/map_view_writers.h"
#include "records/flightdata.h"
#include "ui/screen.h"

namespace {

// Boxes that merely share an edge count as meeting, because the comparisons are strict. This lets
// MapDrawIntersections use a box of zero size as a point-in-view test.
bool BoxesMeet(const MAP_BBOX& a, const MAP_BBOX& b) {
    return !(a.lonMax < b.lonMin || a.lonMin > b.lonMax || a.latMax < b.latMin || a.latMin > b.latMax);
}

// Limits a count stored in a cached square to the room of its array, so the loops stay inside it.
// A negative count turns into a huge unsigned number and also comes out as room.
template <typename T>
uint32_t Within(T count, uint32_t room) {
    return static_cast<uint32_t>(count) < room ? static_cast<uint32_t>(count) : room;
}

// The intersection qualifies at zoom z by its layer bits.
bool IntersectionShown(uint32_t bits, int32_t z) {
    // One qualifying bit is enough: 0x80 from zoom 5, 0x10 from 7, 0x01 and 0x40 from 9, 0x20 from
    // 10. Bits 0x30 at zoom 7 pass through 0x10. MapDrawIntersections returns at zoom 5 and below,
    // so 0x80 takes effect there from 6.
    return ((bits & 0x10) != 0 && z > 6) || ((bits & 0x01) != 0 && z > 8) || ((bits & 0x40) != 0 && z > 8) ||
           ((bits & 0x20) != 0 && z > 9) || ((bits & 0x80) != 0 && z > 4);
}

}  // namespace

void MapDrawNavaids() {
    if (MapZoom <= 2) return;
    const SCREEN_REGION& r = G_mapRegion;
    for (const MAP_SQUARE& slot : G_mapCache) {
        const uint32_t n = Within(slot.numNavaids, kSqNavaids);
        for (uint32_t i = 0; i < n; ++i) {
            const MAP_NAVAID& nav = slot.navaids[i];
            const int32_t pos[2] = {nav.lat, nav.lon};
            const MAP_XY xy = MapProjectFixed(pos);
            const int32_t x = xy.x, y = xy.y;
            if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1) continue;
            const int symbol = MapNavaidSymbol(&nav);
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // A negative symbol number leaves out the symbol, but the identifier is still drawn.
            if (symbol >= 0) GRL2_AddSymbol(&G_symbols, &G_fontListMapSymbols, symbol, fx, fy, 1.0f);
            char ident[9];
            MapCopyIdent(ident, nav.ident);
            DrawText(11, 10.5f, DT_CENTER, fx, fy + 6.0f, "%s", ident);
        }
    }
}

void MapDrawIntersections() {
    const int32_t z = MapZoom;
    if (z <= 5) return;
    GRL2_SetColorIndex(&G_drawListMap, 10);
    for (const MAP_SQUARE& slot : G_mapCache) {
        const uint32_t n = Within(slot.numIntersections, kSqIntersections);
        for (uint32_t i = 0; i < n; ++i) {
            const MAP_INTERSECTION& ix = slot.intersections[i];
            if (!IntersectionShown(ix.layerBits, z)) continue;
            const MAP_POINT p{ix.lat, ix.lon};
            MAP_BBOX box;
            MapBoxFromPoints(&box, &p, &p);
            if (!BoxesMeet(box, G_mapView.viewBox)) continue;
            const MAP_XY xy = MapProjectFixed(p);
            const int32_t x = xy.x, y = xy.y;
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            GRL2_AddSymbol(&G_symbols, &G_fontListMapSymbols, 27, fx, fy, 1.0f);
            char ident[9];
            MapCopyIdent(ident, ix.ident);
            DrawText(11, 10.5f, DT_CENTER, fx, fy + 3.0f, "%s", ident);
        }
    }
}

void MapDrawObstacles() {
    const int32_t z = MapZoom;
    if (z < 3) return;
    const float eye = SVN_GetEyeAltitude();
    const MAP_BBOX& tex = G_mapView.texBox;
    for (const MAP_SQUARE& slot : G_mapCache) {
        if (!BoxesMeet(slot.obstacleBox, tex) || slot.numObstacles == 0) continue;
        const uint32_t n = Within(slot.numObstacles, kSqObstacles);
        for (uint32_t k = 0; k < n; ++k) {
            // The order array gives the record number of entry k, while obstacleDist is read by k
            // itself. Mixing the two would pair an obstacle with the distance of another.
            const int32_t index = slot.obstacleOrder[k];
            if (index < 0 || static_cast<uint32_t>(index) >= n) continue;
            const MAP_OBSTACLE& o = slot.obstacles[index];
            const int32_t dist = slot.obstacleDist[k];
            const uint32_t h = o.height;
            if (h <= 249) continue;
            // A lower obstacle past this limit is skipped with continue, because a taller one
            // behind it may still be drawn. The break at 131072 relies on distances ascending with
            // k, the order MapSortObstacles makes.
            if (h < 1000 && dist > 87381) continue;
            if (dist > 131072) break;
            const float top = static_cast<float>(o.elevation);
            const bool tall = h >= 1000;
            int clearance;  // 0 below the top + 100, 1 up to the top + 600, 2 above
            // With top 1500, an eye at 1599 gives 0, at 1600 gives 1 and at 2100 gives 2. Heights
            // of 250 to 999 then need zoom 5 for 0 and zoom 6 for 1, and drop out for 2. Taller
            // ones show from zoom 3, or from zoom 6 for 2.
            if (eye < top + 100.0f) {
                clearance = 0;
                if (z <= 4 && !tall) continue;
            } else if (eye < top + 600.0f) {
                clearance = 1;
                if (z <= 5 && !tall) continue;
            } else {
                clearance = 2;
                if (z <= 5 || !tall) continue;
            }
            const int32_t pos[2] = {o.lat, o.lon};
            const MAP_XY xy = MapProjectFixed(pos);
            const int32_t x = xy.x, y = xy.y;
            int symbol;
            float raise;
            if (!tall) {
                // Clearance 2 cannot reach this branch, since lower obstacles were dropped for it
                // above, so 16 stands for clearance 1.
                symbol = clearance == 0 ? 15 : 16;
                raise = 10.0f;
            } else {
                symbol = clearance == 0 ? 13 : clearance == 1 ? 14 : 20;
                raise = 13.0f;
            }
            GRL2_AddSymbol(&G_symbols, &G_fontListMapSymbols, symbol, static_cast<float>(x),
                           static_cast<float>(y) - raise, 1.0f);
        }
    }
}
