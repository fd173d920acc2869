// The map branch of the softkey menu tree (menu path 6 and below), on the
// pages with the MAP region.
#include <cstdint>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "instruments/autopilot.h"
#include "map/chart.h"
#include "map/mappan.h"
#include "map/mapstate.h"
#include "map/mapview.h"
#include "grl2/grl2_tex.h"
#include "grl2/texture.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/router.h"
#include "ui/router_internal.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "weather/wxstate.h"

namespace {

using router::Installed;
using router::Knob0;
using router::MapUsable;
using router::SendEvent;

constexpr uint32_t kWxRedrawAgeTicks = 1966080;  // the weather redraw is stamped 60 s old

void SaveNow() { WriteNVRam(1); }
void Refresh() { G_softkeyRefresh = 1; }
void MapRedraw() { G_mapRegion.redraw = 1; }
void PanOff() { G_mapPan.active = 0; }
void PanStamp() { G_mapPan.lastMoveTick = GetNowTicks(); }

bool AirportsDrawn() { return G_mapDrawnAptCount > 0; }

// With the pan cursor shown: the drawn airport nearest the cursor (the first of
// equal distances) becomes the selected item.
void SelectNearestDrawnAirport() {
    if (!G_mapPan.active || !AirportsDrawn()) return;
    MAP_LATLON pos{};
    MapScreenToLatLon(G_mapPan.x, G_mapPan.y, &pos);
    int32_t best = -1;
    int32_t bestDistance = 9999;
    const int32_t count = G_mapDrawnAptCount < kMapDrawnAptMax ? G_mapDrawnAptCount : kMapDrawnAptMax;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t d = MapDistanceTo(&pos, &G_mapDrawnApt[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (best < 0) return;
    char ident[sizeof G_mapDrawnApt[0].ident];
    for (size_t k = 0; k < sizeof ident; ++k) ident[k] = G_mapDrawnApt[best].ident[k];
    MapLoadAirportByID(ident, &G_mapSelItem);
}

bool SetChartFlag() {
    G_mapPageFlags = static_cast<uint8_t>(G_mapPageFlags | kMapChartShown);
    return true;
}

// Key 3 at 62, 63, 622, 632: the selected airport's chart.
void ShowChart() {
    SelectNearestDrawnAirport();
    char ident[sizeof G_mapSelItem.ident + 1] = {};
    for (size_t k = 0; k < sizeof G_mapSelItem.ident; ++k) ident[k] = G_mapSelItem.ident[k];
    MapLoadAirportCharts(ident);
    if (!G_chart.open) return;
    if (ChartShowPage(G_chart.page)) {
        SetChartFlag();
        G_menuPath = 633;
        Knob0(KNOB_PAN_VER);
    }
    ChartUploadPage();
}

bool ItemIdentifies(const MAP_ITEM& item) {
    return item.kind != 0 || item.lat != 0 || item.lon != 0 || item.ident[0] != '\0';
}

// Key 5 at 62, 63, 622, 632, 633: direct to the selected item, after a YES.
void DirectTo() {
    if (G_mapPan.active && AirportsDrawn()) {
        SelectNearestDrawnAirport();
        PanStamp();
    }
    if (!MapUsable() || !ItemIdentifies(G_mapSelItem)) return;
    G_mapGotoItem = G_mapSelItem;
    G_mapNearest.shown = 0;
    G_mapPageFlags = static_cast<uint8_t>(G_mapPageFlags & ~(0x01 | 0x02 | kMapChartShown));
    PromptChange(PROMPT_INTERNAL_NAV, nullptr, 0);
    MapRedraw();
    G_menuPath = 6;
    UpdateKnobMasks();
    InitScreenConfig();
}

void MapKey(int32_t key) {
    switch (key) {
    case 1:  // acts also when its label is blank (page 8 with only the map)
        G_menuPath = 0;
        UpdateKnobMasks();
        G_NVRam.clockMode = static_cast<uint8_t>(G_clockMode);
        SaveNow();
        break;
    case 2:
        if (!MapUsable()) break;
        G_mapNearest.selected = 0;
        G_mapInfo.page = 0;
        G_mapNearest.shown = 1;
        G_menuPath = 62;
        Knob0(KNOB_NRST);
        G_mapRegion.redraw = 2;
        break;
    case 3: MapFindDestination(); break;
    case 4:
        G_menuPath = 64;
        Knob0(KNOB_NONE);
        break;
    case 5: router::OpenCheckScreen(); break;
    default: break;
    }
}

void NearestOrFindKey(int32_t path, int32_t key) {
    switch (key) {
    case 1:
        MapInfoClose();
        PanOff();
        break;
    case 2:
        if (path == 62 && G_mapPan.active)
            MapSelectAtCursor();
        else
            MapInfoOpen();
        break;
    case 3: ShowChart(); break;
    case 4:
        if (G_mapPan.active) PanOff();
        G_menuPath = 6;
        UpdateKnobMasks();
        G_mapNearest.shown = 0;
        PromptChange(PROMPT_STOP_NAV, nullptr, 0);
        break;
    case 5: DirectTo(); break;
    default: break;
    }
}

void InfoKey(int32_t key) {
    switch (key) {
    case 1:
        MapInfoClose();
        if (G_mapPan.active) {
            G_menuPath = 62;
            PanStamp();
        }
        break;
    case 2:
        if (G_mapSelItem.kind == 1 && G_mapInfo.metarFlag) MapInfoShowMetar();
        break;
    case 3: ShowChart(); break;
    case 4: MapInfoShowTaf(); break;
    case 5: DirectTo(); break;
    default: break;
    }
}

void ChartKey(int32_t key) {
    switch (key) {
    case 1:
        MapInfoClose();
        PanOff();
        // The map background is drawn into the shared picture texture again.
        G_mapTexJob.request = 1;
        G_mapTexJob.step = 0;
        G_pictureTex.content = GRL2_PICTURE_CHART;
        break;
    case 3: {
        const int32_t page = G_chart.page - 1;
        if (ChartShowPage(page < 0 ? 0 : page)) {
            SetChartFlag();
            Knob0(KNOB_PAN_VER);
            ChartUploadPage();
        }
        break;
    }
    case 4:
        if (G_chart.open && (G_mapPageFlags & kMapChartShown) != 0 && ChartShowPage(G_chart.page + 1)) {
            SetChartFlag();
            ChartUploadPage();
        }
        break;
    case 5: DirectTo(); break;
    default: break;
    }
}

void MapSettingsKey(int32_t key) {
    switch (key) {
    case 1:
        G_menuPath = 6;
        UpdateKnobMasks();
        break;
    case 2:
        G_menuPath = 642;
        Knob0(KNOB_NONE);
        break;
    case 3:  // not saved: the terrain layer starts as configured
        G_mapTerr = 1 - G_mapTerr;
        G_mapView.textureChanged = 1;
        break;
    case 4: G_menuPath = 643; break;
    case 5:
        G_Nav.mapSrc = NextGpsSource(G_Nav.mapSrc, 1);
        G_NVRam.mapSrc = static_cast<uint8_t>(G_Nav.mapSrc);
        SysLog("INFO: MapSrc:%d, MapGps:%d\n", static_cast<int>(G_Nav.mapSrc), static_cast<int>(G_Nav.mapGps));
        SendEvent(18, G_Nav.mapGps, G_Nav.mapSrc, 0, 0, 1);
        break;
    default: break;
    }
}

uint8_t WithBit(uint8_t byte, int bit, int32_t on) {
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    return static_cast<uint8_t>(on ? (byte | mask) : (byte & ~mask));
}

void MapLayersKey(int32_t key) {
    switch (key) {
    case 1: G_menuPath = 64; break;
    case 2:
        G_mapPvt = 1 - G_mapPvt;
        G_NVRam.mapOpts = WithBit(G_NVRam.mapOpts, 2, G_mapPvt);
        MapRedraw();
        SaveNow();
        Refresh();
        break;
    case 3:
        G_mapInts = 1 - G_mapInts;
        G_NVRam.mapOpts = WithBit(G_NVRam.mapOpts, 4, G_mapInts);
        MapRedraw();
        Refresh();
        SaveNow();
        break;
    case 4:
        G_mapAir = 1 - G_mapAir;
        G_NVRam.mapView = WithBit(G_NVRam.mapView, 7, G_mapAir);
        InitScreenConfig();
        MapRedraw();
        G_menuPath = 642;
        Refresh();
        SaveNow();
        break;
    case 5:
        G_mapEngine = 1 - G_mapEngine;
        G_NVRam.navSel = WithBit(G_NVRam.navSel, 0, G_mapEngine);
        if (G_pageId == 7 && G_mapEngine == 0) {
            G_pageId = 8;
            InitScreenConfig();
        } else if (G_pageId == 8 && G_mapEngine == 1 && Installed(MOD_ENG)) {
            G_pageId = 7;
            InitScreenConfig();
        }
        MapRedraw();
        Refresh();
        SaveNow();
        break;
    default: break;
    }
}

void WeatherRedraw() {
    G_Wx.redrawReq = 1;
    G_Wx.redrawTick = GetNowTicks() - kWxRedrawAgeTicks;
}

void WeatherLayersKey(int32_t key) {
    switch (key) {
    case 1: G_menuPath = 64; break;
    case 2:
        G_mapNxrd ^= 1;
        G_NVRam.mapView = WithBit(G_NVRam.mapView, 6, G_mapNxrd);
        WeatherRedraw();
        MapRedraw();
        Refresh();
        SaveNow();
        break;
    case 3:
        G_mapLght = 1 - G_mapLght;
        G_NVRam.wxOpts = WithBit(G_NVRam.wxOpts, 4, G_mapLght);
        MapRedraw();
        Refresh();
        SaveNow();
        break;
    case 4:
        G_mapWnds = 1 - G_mapWnds;
        G_NVRam.wxOpts = WithBit(G_NVRam.wxOpts, 5, G_mapWnds);
        MapRedraw();
        Refresh();
        SaveNow();
        break;
    case 5: {
        const int32_t device = (G_mapWeatherDevice + 1) % 3;
        G_mapWeatherDevice = device;
        G_NVRam.wxOpts = static_cast<uint8_t>((G_NVRam.wxOpts & 0x3F) | ((device & 0x03) << 6));
        G_NVRam.wxOpts2 = WithBit(G_NVRam.wxOpts2, 0, (device >> 2) & 1);
        WX_ClearDecodedWeather();
        WeatherRedraw();
        WX_ClearAirportMarks();
        G_Wx.changed = 1;
        MapRedraw();
        Refresh();
        SaveNow();
        break;
    }
    default: break;
    }
}

}  // namespace

namespace router {

bool MapMenuKey(int32_t path, int32_t key) {
    switch (path) {
    case 6: MapKey(key); return true;
    case 62:
    case 63: NearestOrFindKey(path, key); return true;
    case 622:
    case 632: InfoKey(key); return true;
    case 633: ChartKey(key); return true;
    case 64: MapSettingsKey(key); return true;
    case 642: MapLayersKey(key); return true;
    case 643: WeatherLayersKey(key); return true;
    default: return false;
    }
}

}  // namespace router
