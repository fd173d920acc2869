// The pan cursor the pilot moves over the map with the arrow keys to pick an
// airport, and its time-out.
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "mapdata/mapdb.h"
#include "map/maplayers.h"
#include "map/mappan.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "records/flightdata.h"
#include "ui/knobs.h"
#include "records/menu.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace {

constexpr int32_t kNoDistance = 9999;       // MapDistanceTo's "not nearer"
constexpr uint32_t kPanelFlags = 0x01 | 0x02 | 0x10;  // info page, FIND page, chart

}  // namespace

void MapPanStart() {
    const int32_t orient = G_mapOrient >= 0 && G_mapOrient < 4 ? G_mapOrient : 0;
    G_mapPan.active = 1;
    G_mapPan.x = G_mapOwnShipXY[orient][0];
    G_mapPan.y = G_mapOwnShipXY[orient][1];
    G_mapPan.ackX = G_mapPan.ackY = -1;
    G_mapPan.moveTick = GetNowTicks();
}

int MapPanMoved() { return G_mapPan.x != G_mapPan.ackX || G_mapPan.y != G_mapPan.ackY ? 1 : 0; }

void MapPanAck() {
    G_mapPan.ackX = G_mapPan.x;
    G_mapPan.ackY = G_mapPan.y;
}

void MapPanTimeout() {
    if (G_mapPan.active == 0 || GetNowTicks() - G_mapPan.moveTick <= kMapPanTimeoutTicks) return;
    if (G_menuPath == kMenuMapNearest) {
        G_menuPath = kMenuMap;
        UpdateKnobMasks();
        G_mapNearest.shown = 0;
        G_mapPageFlags = static_cast<decltype(G_mapPageFlags)>(G_mapPageFlags & ~kPanelFlags);
        InitScreenConfig();
        G_mapRegion.redraw = 1;
    }
    G_mapPan.active = 0;
}

void DrawPan(int32_t x, int32_t y) {
    if (!MapPointInView(x, y)) {
        SysLog("DrawPan: Out-of-View XY:%d,%d\n", x, y);
        return;
    }
    GRL2_DRAW_LIST* list = &G_drawList3;
    GRL2_SetColorIndex(list, 31);
    GRL2_PenWidth(list, 1.0f);
    const float ticks[16] = {0, -16, 0, -4, 0, 4, 0, 16, 16, 0, 4, 0, -4, 0, -16, 0};
    GRL2_AddPoints(list, ticks, 2, 8, static_cast<float>(x), static_cast<float>(y), 1);
    GRL2_PenWidth(list, 2.0f);
    GRL2_Circle(list, static_cast<float>(x), static_cast<float>(y), 12.0f, 2);
}

int32_t MapNearestDrawnAirport() {
    const int32_t count = G_mapDrawnAptCount < kMapDrawnAptMax ? G_mapDrawnAptCount : kMapDrawnAptMax;
    if (count <= 0) return -1;
    MAP_LATLON cursor{};
    MapScreenToLatLon(G_mapPan.x, G_mapPan.y, &cursor);
    int32_t best = 0;
    int32_t bestDistance = kNoDistance;
    for (int32_t i = 0; i < count; ++i) {
        const MAP_AIRPORT* a = G_mapDrawnApt[i];
        if (a == nullptr) continue;
        const MAP_LATLON pos{a->lat, a->lon};
        const int32_t d = MapDistanceTo(&cursor, &pos);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int MapLoadNearestDrawnAirport() {
    const int32_t i = MapNearestDrawnAirport();
    if (i < 0 || G_mapDrawnApt[i] == nullptr) return 0;
    char ident[9] = {};
    MapCopyIdent(ident, G_mapDrawnApt[i]->ident);
    if (MapLoadAirportByID(ident, &G_mapSelItem) == 1) return 1;
    // Not found by its identifier: the drawn record itself, as it is shown.
    MapItemFromAirport(&G_mapSelItem, G_mapDrawnApt[i]);
    return 1;
}

void MapSelectAtCursor() {
    if (G_mapDrawnAptCount <= 0) {
        SysLog("WARNING: Map Unable to select Airport %d, of %d\n", 0, 0);
        return;
    }
    G_mapNearest.selected = 0;
    G_mapInfo.page = 0;
    G_mapNearest.shown = 1;
    G_menuPath = kMenuMapNearest;
    SetKnobFunction(&G_knobRight, KNOB_NRST);
    G_mapRegion.redraw = 2;
    MapLoadNearestDrawnAirport();
    G_mapPageFlags = static_cast<decltype(G_mapPageFlags)>(G_mapPageFlags | 0x01);
    MapInfoOpen();
}
