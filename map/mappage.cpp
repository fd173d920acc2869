// The map page's frame: when the map lists are rebuilt, the layers in their
// order with their switches, the panels over the map, the air-data insets and
// the static part of the map region.
#include <cstring>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "engine_pages/oat_box.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "instruments/instruments.h"
#include "mapdata/mapdb.h"
#include "map/maplayers.h"
#include "map/mappan.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "weather/wxstate.h"
#include "weather_pages/fisb_graphics_draw.h"
#include "weather_pages/traffic_draw.h"
#include "weather_pages/wxdraw.h"

uint32_t G_mapDrawCalls = 0;
uint32_t G_mapRedrawTick = 0;
MAP_APT_LIST G_mapNearestCopy = {};

namespace {

constexpr uint32_t kRedrawIntervalTicks = 16384;  // 0.5 s
constexpr uint32_t kFileStatusTicks = 65536;      // 2 s

uint32_t g_panelCalls = 0;   // MapRefreshPanels calls, modulo 15
int32_t g_findResult = 0;    // the last MapFindPage result

bool Online(int module) { return G_modules[module].hwMode != OFFLINE; }

}  // namespace

void ResetMapPageState() {
    G_mapDrawCalls = 0;
    G_mapRedrawTick = 0;
    G_mapNearestCopy = {};
    g_panelCalls = 0;
    g_findResult = 0;
}

int32_t MapPageHook(int32_t value) { return value; }

void MapPageDraw() {
    const GRL2_RECT clip = MapLayerClip();
    ++G_mapDrawCalls;
    if (G_mapDrawCalls <= 9) {
        G_mapView.redrawState = 1;
    } else if (MapViewChanged() == 1) {
        G_mapView.redrawState = 1;
    }
    MapDrawLayers(&clip);
    G_mapRegion.redraw = 0;
    if (MapTapesShown()) {
        if (Online(MOD_AHRS)) {
            DrawGMeter();
            DrawSlipBall();
        }
        if (Online(MOD_AIR)) {
            DrawAltTape();
            DrawVsiTape();
            DrawSpeedTape();
            BuildAoaGauge();
            DrawAoaGauge();
        }
        if (AirInstrumentShown(OAT)) DrawOatBox();
    }
}

int MapViewChanged() {
    const uint32_t now = GetNowTicks();
    if (G_mapRegion.redraw == 1) {
        G_mapRedrawTick = now;
        G_mapView.layoutChanged[0] = G_mapView.layoutChanged[1] = 0;
        return 1;
    }
    if (G_mapRegion.redraw == 2) {
        MapRefreshPanels(1);
        return 0;
    }
    if (G_mapView.redrawState >= 1 && G_mapView.redrawState <= 4) return 0;
    if (now - G_mapRedrawTick > kRedrawIntervalTicks) {
        G_mapRedrawTick = now;
        return 1;
    }
    return 0;
}

void MapDrawLayers(const GRL2_RECT* clip) {
    GRL2_FONT_LIST* const remembered = G_curFontList;
    MapSetZoom();
    const int32_t state = G_mapView.redrawState;
    if (state == 0) return;
    const bool full = state < 5;
    if (full) {
        // Stage 1: empty lists, base colour and clips, the background.
        GRL2_ClearDrawList(&G_drawListMap);
        GRL2_ClearDrawList(&G_drawListMap2);
        GRL2_ClearDrawList(&G_drawListMap3);
        GRL2_ClearFontList(&G_fontListMap);
        GRL2_ClearFontList(&G_fontListMap2);
        GRL2_ClearFontList(&G_fontListMap3);
        GRL2_ClearFontList(&G_fontListMapSymbols);
        GRL2_ClearFontList(&G_fontListMapTerrain);
        GRL2_SetCurFontList(&G_fontListMap);
        GRL2_SetColorIndex(&G_drawListMap, 21);
        GRL2_SetClipRect(&G_drawListMap, clip);
        GRL2_ClipText(&G_fontListMap, clip);
        GRL2_ClipText(&G_fontListMap2, clip);
        GRL2_ClipText(&G_fontListMapSymbols, clip);
        if ((G_mapPageFlags & kMapChartShown) == 0) MapDrawBackground();
        G_mapView.redrawState = 2;
        G_mapView.layoutChanged[0] = G_mapView.layoutChanged[1] = 0;
        G_mapView.redrawState = 3;

        // Stage 2: points and airports, XM lightning and winds.
        MapDrawObstacles();
        MapDrawNavaids();
        if (G_mapInts == 1) MapDrawIntersections();
        MapDeclutterAirports();
        MapDrawAirports();
        if (G_mapWeatherDevice == 1) {
            if (G_Wx.lightning.valid != 0 && G_mapLght != 0) WX_DrawLightning();
            WX_DrawWinds();
        }
        G_mapView.redrawState = 4;

        // Stage 3: airspaces, weather graphics, plan, traffic, own ship, boxes.
        MapDrawAirspaces();
        if (G_mapWeatherDevice == 1) WX_DrawTfrs();
        else if (G_mapWeatherDevice == 2) FISB_DrawGraphics();
        MapDrawFltPlan();
        Traffic_DrawPage();
        const int32_t orient = G_mapOrient & 3;
        DrawAirplane((G_mapOrient >> 1) & 1, G_mapOwnShipXY[orient][0], G_mapOwnShipXY[orient][1]);
        DrawSourceBox();
        if (DrawMapHeadingBox(clip)) MapDrawRangeRing();
        MapDrawDataBoxes();
        WX_DrawLegend();
        MapDrawFileStatus();
        G_mapView.layoutChanged[0] = G_mapView.layoutChanged[1] = 0;
        G_mapView.redrawState = 5;
    }
    if (G_mapPan.active) DrawPan(G_mapPan.x, G_mapPan.y);
    MapRefreshPanels(0);
    if (full) {
        GRL2_SetClipRect(&G_drawListMap, nullptr);
        GRL2_ClipText(&G_fontListMap, nullptr);
        GRL2_ClipText(&G_fontListMap2, nullptr);
        GRL2_ClipText(&G_fontListMapSymbols, nullptr);
        GRL2_SetCurFontList(remembered);
    }
}

void MapRefreshPanels(int32_t force) {
    g_panelCalls = (g_panelCalls + 1) % 15;
    // The frame empties the panel lists every time, so an open panel (the
    // nearest list, the FIND page or an information page) is drawn on every
    // call; it does not wait for the panels' turn, or it would show in one
    // frame of fifteen.
    const bool panelShown = G_mapNearest.shown == 1 || (G_mapPageFlags & kMapFindOpen) != 0;
    const bool due = force == 1 || G_mapRegion.redraw == 1 || G_mapRegion.redraw == 2 || g_findResult == 1 ||
                     g_panelCalls == 0 || panelShown;
    if (!due) return;
    GRL2_FONT_LIST* const remembered = G_curFontList;
    GRL2_SetCurFontList(&G_fontList4);
    if (G_mapNearest.shown == 1) {
        if ((G_mapPageFlags & kMapInfoOpen) != 0) {
            MapInfoDraw();
        } else {
            G_mapNearestCopy = G_mapNearest;
            const int32_t sel = G_mapNearestCopy.selected;
            // Only an entry in use: an empty one would clear the selection.
            if (sel >= 0 && sel < kAptListMax && G_mapNearestCopy.items[sel].airportLoaded != 0) {
                const MAP_ITEM& entry = G_mapNearestCopy.items[sel];
                if (G_mapSelItem.airportLoaded == 0 ||
                    std::strncmp(G_mapSelItem.airport.ident, entry.airport.ident, 6) != 0) {
                    char ident[9] = {};
                    std::memcpy(ident, entry.airport.ident, 8);
                    MapLoadById(ident, &G_mapSelItem);
                }
            }
            MapDrawNearestList(&G_mapNearestCopy);
        }
    } else if ((G_mapPageFlags & kMapFindOpen) != 0) {
        if ((G_mapPageFlags & kMapInfoOpen) != 0) MapInfoDraw();
        else g_findResult = MapFindPage();
    }
    GRL2_SetCurFontList(remembered);
}

void MapDrawFileStatus() {
    const char* text = nullptr;
    switch (G_mapFileState) {
    case 0: return;
    case 1: text = "Map File Too Old"; break;
    case 2: text = "Map File Too New"; break;
    default: text = "No Map File"; break;
    }
    ShowMessage(2, G_mapRegion.cx, G_mapRegion.cy, kFileStatusTicks, "%s", text);
}

void MapBuildStatic() {
    G_mapView.redrawState = 1;
    MapSetOwnShipPoints(G_mapRegion.cx, G_mapRegion.cy, G_mapRegion.y1, G_engRegion.active != 0);
    // The view box rests on the own-ship points and the region: the one the
    // map start computed before any region existed covers nothing.
    if (G_mapReady != 0) MapUpdateViewBox();
    MapBuildInsets();
}

void MapBuildInsets() {
    if (!MapTapesShown()) return;
    const SCREEN_REGION& r = G_mapRegion;
    const float bottom = static_cast<float>(r.y1 - (G_engRegion.active ? 120 : 0));
    GRL2_SetColorIndex(&G_drawList, 62);
    GRL2_Rect(&G_drawList, static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x0 + 90), bottom,
              GRL2_MODE_TRIFAN);
    GRL2_Rect(&G_drawList, static_cast<float>(r.x1 - 90), static_cast<float>(r.y0), static_cast<float>(r.x1), bottom,
              GRL2_MODE_TRIFAN);
    if (Online(MOD_AHRS)) {
        BuildGMeter();
        BuildSlipIndicator();
    }
    if (Online(MOD_AIR)) {
        BuildAltTape();
        BuildVsiTape();
        BuildSpeedTape();
        BuildAoaGauge();
    }
}
