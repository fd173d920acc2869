// The map branch of the softkey menu tree (menu path 6 and below), on the
// pages with the MAP region: its labels and actions.
#include <cstdint>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "autopilot/ap_control.h"
#include "map/chart.h"
#include "map/maplayers.h"
#include "map/mappan.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "grl2/grl2_tex.h"
#include "grl2/texture.h"
#include "ui/knobs.h"
#include "menus/menu_table.h"
#include "ui/messages.h"
#include "menus/router.h"
#include "menus/router_internal.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "weather/wxstate.h"

namespace {

using router::Knob0;
using router::MapUsable;
using router::SaveNow;
using router::SendEvent;

// 60 s at 32768 ticks per second: 60 * 32768 = 1966080.
constexpr uint32_t kWxRedrawAgeTicks = 1966080;  // the weather redraw is stamped 60 s old

void Refresh() { G_softkeyRefresh = 1; }
void MapRedraw() { G_mapRegion.redraw = 1; }
void PanOff() { G_mapPan.active = 0; }
void PanStamp() { G_mapPan.moveTick = GetNowTicks(); }

bool AirportsDrawn() { return G_mapDrawnAptCount > 0; }

// With the pan cursor shown: the drawn airport nearest the cursor becomes the
// selected item.
void SelectNearestDrawnAirport() {
    // Without the pan cursor nothing changes, and the callers go on with the item that was
    // selected before.
    if (G_mapPan.active) MapLoadNearestDrawnAirport();
}

bool SetChartFlag() {
    // ChartNext turns no page unless this flag is set, and DirectTo clears it, so each path that
    // shows a chart page has to come through here.
    G_mapPageFlags |= kMapChartShown;
    return true;
}

// Key 3 at 62, 63, 622, 632: the selected airport's chart.
void ShowChart() {
    // This has to come before the ident is read: with the pan cursor on, the chart wanted is that
    // of the airport nearest the cursor, not of the earlier selection.
    SelectNearestDrawnAirport();
    // MapItemIdent is not told the size of this buffer, so an ident with its terminating zero has
    // to fit in 9 bytes.
    char ident[9];
    MapItemIdent(&G_mapSelItem, ident);
    MapLoadAirportCharts(ident);
    // With no chart open after the load, the menu path, the flags and the knob stay as they were,
    // so the pilot remains in the menu the key was pressed in.
    if (!G_chart.open) return;
    // The menu changes to the chart's keys, and knob 0 to vertical panning, when the page could be
    // shown. The upload below runs in either case.
    if (ChartShowPage(G_chart.page)) {
        SetChartFlag();
        G_menuPath = kMenuChart;
        Knob0(KNOB_PAN_VER);
    }
    ChartUploadPage();
}

// Kind 0 marks an empty item; DirectTo refuses it, so no prompt comes up without a target.
bool ItemIdentifies(const MAP_ITEM& item) {
    return item.itemKind != 0;
}

// Key 5 at 62, 63, 622, 632, 633: direct to the selected item, after a YES.
void DirectTo() {
    // The cursor picks the target only if at least one airport is drawn. Over an empty stretch of
    // map the item selected earlier stays the target. PanStamp renews the time of the last pan
    // movement, so the key press counts as use of the cursor.
    if (G_mapPan.active && AirportsDrawn()) {
        SelectNearestDrawnAirport();
        PanStamp();
    }
    // Tested after the cursor's choice, so the selected item may have changed even when the key
    // goes no further.
    if (!MapUsable() || !ItemIdentifies(G_mapSelItem)) return;
    // The target gets its own variable because the prompt is answered later, and the selection can
    // move on in the meantime.
    G_mapGotoItem = G_mapSelItem;
    G_mapNearest.shown = 0;
    // The info page, the FIND page and the chart are closed together with the nearest list, so the
    // plain map is what remains behind the prompt.
    G_mapPageFlags &= ~(kMapInfoOpen | kMapFindOpen | kMapChartShown);
    PromptChange(PROMPT_INTERNAL_NAV, nullptr, 0);
    MapRedraw();
    G_menuPath = kMenuMap;
    UpdateKnobMasks();
    InitScreenConfig();
}

// ---- map, path 6 ----

// RETURN is blank on page 8 of a unit with only the map, but acts.
bool MapReturnShown() {
    // One installed module of the three is enough to show the label, and so is any page other than
    // the map page. The key's entry sets actsBlank, so MapReturn runs in both cases.
    return !(G_pageId == kPageMap && !ModuleInstalled(MOD_AHRS) && !ModuleInstalled(MOD_ENG) &&
             !ModuleInstalled(MOD_AIR));
}

void MapReturn(int32_t) { router::UpToTopLevel(); }

void OpenNearest(int32_t) {
    if (!MapUsable()) return;
    // The list opens at its first entry, and the info page count starts over, so nothing is left
    // from the last time it was used.
    G_mapNearest.selected = 0;
    G_mapInfo.page = 0;
    G_mapNearest.shown = 1;
    G_menuPath = kMenuMapNearest;
    Knob0(KNOB_NRST);
    // The request here is 2, where MapRedraw writes 1, so the two are not interchangeable.
    G_mapRegion.redraw = 2;
}

void FindDestination(int32_t) { MapFindDestination(); }

void OpenMapSettings(int32_t) {
    G_menuPath = 64;
    Knob0(KNOB_NONE);
}

void Check(int32_t) { router::OpenCheckScreen(); }

// ---- nearest airports and FIND, paths 62 and 63 ----

void CloseInfo(int32_t) {
    MapInfoClose();
    PanOff();
}

bool InfoOffered() {
    const int32_t kind = G_mapSelItem.itemKind;
    // Kinds 1 to 3 show the INFO label; kind 0 (no item) or, say, 4 blanks it, though the key
    // still calls its action.
    return kind >= 1 && kind <= 3;
}

// With the pan cursor shown, INFO first has to settle which item is meant, so it goes through the
// selection at the cursor. FindInfo lacks this step and opens the page for the item already
// selected.
void NearestInfo(int32_t) {
    if (G_mapPan.active)
        MapSelectAtCursor();
    else
        MapInfoOpen();
}

void FindInfo(int32_t) { MapInfoOpen(); }

void Chart(int32_t) { ShowChart(); }

void StopNav(int32_t) {
    // The key stops nothing by itself. It ends panning, goes back to the map menu and hides the
    // nearest list, then raises the prompt that asks about stopping.
    if (G_mapPan.active) PanOff();
    G_menuPath = kMenuMap;
    UpdateKnobMasks();
    G_mapNearest.shown = 0;
    PromptChange(PROMPT_STOP_NAV, nullptr, 0);
}

void Goto(int32_t) { DirectTo(); }

// ---- airport information, paths 622 and 632 ----

void InfoReturn(int32_t) {
    // The close comes first because the path is set again below: while panning, RETURN ends in the
    // nearest menu even if the information was opened from FIND. Without the pan cursor the path
    // is whatever MapInfoClose leaves.
    MapInfoClose();
    if (G_mapPan.active) {
        G_menuPath = kMenuMapNearest;
        PanStamp();
    }
}

void Metar(int32_t) {
    // Needs an item of kind 1 with at least one METAR page; otherwise the key does nothing. TAF
    // makes no such test here.
    if (G_mapSelItem.itemKind == 1 && G_mapInfo.metarPages != 0) MapInfoShowMetar();
}

void Taf(int32_t) { MapInfoShowTaf(); }

// ---- chart, path 633 ----

void ChartReturn(int32_t) {
    // LeaveChart runs this same sequence, so a change here affects both the RETURN key and the
    // callers of that function.
    MapInfoClose();
    PanOff();
    // The map background is drawn into the shared picture texture again.
    G_mapTexJob.request = 1;
    // The drawing job starts over from its first step, so a job that was interrupted halfway is
    // not continued from the middle.
    G_mapTexJob.step = 0;
    G_pictureTex.content = GRL2_PICTURE_CHART;
}

void ChartPrev(int32_t) {
    // PREV on page 0 computes -1 and shows page 0 again. Flag, knob and upload follow only if the
    // page could be shown.
    const int32_t page = G_chart.page - 1;
    if (ChartShowPage(page < 0 ? 0 : page)) {
        SetChartFlag();
        Knob0(KNOB_PAN_VER);
        ChartUploadPage();
    }
}

void ChartNext(int32_t) {
    // The open and shown tests come first, so a page is not turned behind a map without a chart.
    // The last page is not checked here: the step past it depends on ChartShowPage returning
    // false. Unlike PREV, NEXT leaves knob 0 as it is.
    if (G_chart.open && (G_mapPageFlags & kMapChartShown) != 0 && ChartShowPage(G_chart.page + 1)) {
        SetChartFlag();
        ChartUploadPage();
    }
}

// ---- map settings, path 64 ----

void MapUp(int32_t) {
    G_menuPath = kMenuMap;
    UpdateKnobMasks();
}

void OpenMapLayers(int32_t) {
    G_menuPath = 642;
    Knob0(KNOB_NONE);
}

void Terrain(int32_t) {  // not saved: the terrain layer starts as configured
    // 1 - x toggles properly only while the value is 0 or 1. The map is told through texChanged
    // here, not through MapRedraw as for the other layers.
    G_mapTerr = 1 - G_mapTerr;
    G_mapView.texChanged = 1;
}

// Knob 0 keeps its function here, whereas OpenMapLayers sets it to none.
void OpenWeatherLayers(int32_t) { G_menuPath = 643; }

// Name of the map source for the SRC label.
const char* MapSourceName(int32_t index) {
    // The index is checked before the record is fetched, and the name number before the table is
    // read, so a bad value in either gives "NONE" instead of a read past the end.
    if (index < 0 || index > 4) return "NONE";
    const int32_t name = NavSource(index)->nameIdx;
    return name < kNavSrcNameCount ? G_NavSrcNames[name] : "NONE";
}

void MapSourceLabel(int n) { FormatSoftkeyLabel(n, "SRC/%s", MapSourceName(G_Nav.mapSrc)); }

void NextMapSource(int32_t) {
    // The new source is stored first because the saved byte, the log line and the event below all
    // read it back from G_Nav.
    G_Nav.mapSrc = NextGpsSource(G_Nav.mapSrc);
    G_NVRam.mapSrc = static_cast<uint8_t>(G_Nav.mapSrc);
    SysLog("INFO: MapSrc:%d, MapGps:%d\n", static_cast<int>(G_Nav.mapSrc), static_cast<int>(G_Nav.mapGps));
    SendEvent(NET_EV_MAP_SOURCE, G_Nav.mapGps, G_Nav.mapSrc, 0, 0, 1);
}

// Bit 5 of mapView holds the orientation. The same byte carries the NEXRAD layer in bit 6 and the
// air layer in bit 7, so writers must change single bits.
void NorthUpKnobLabel(int n) { SetSoftkeyLabel(n, G_NVRam.mapView & 0x20 ? "NORTH UP" : "TRACK UP"); }

// ---- map layers, path 642 ----

uint8_t WithBit(uint8_t byte, int bit, int32_t on) {
    // The bit must be 0 to 7, since a higher one is lost in the cast to a byte. WithBit(0x10, 2,
    // 1) gives 0x14, and WithBit(0x14, 2, 0) gives 0x10 again; the other bits are kept.
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    return static_cast<uint8_t>(on ? (byte | mask) : (byte & ~mask));
}

void BackToMapSettings(int32_t) { G_menuPath = 64; }

// A layer switched on or off, with its bit in the saved byte.
void ToggleLayer(int32_t* layer, uint8_t* saved, int bit) {
    *layer = 1 - *layer;
    *saved = WithBit(*saved, bit, *layer);
}

// After a layer changed: the map redrawn, the labels refreshed, the save.
void LayerChanged() {
    // Called after the layer variable and its saved bit have both changed, so that the save at the
    // end contains the new state.
    MapRedraw();
    Refresh();
    SaveNow();
}

// A layer key that only switches its layer.
template <int32_t* Layer, uint8_t NVRAM_RECORD::*Saved, int Bit>
void LayerKey(int32_t) {
    // Layer, saved byte and bit are template arguments, so each instance is a plain function that
    // fits the action field of the constexpr table.
    ToggleLayer(Layer, &(G_NVRam.*Saved), Bit);
    LayerChanged();
}

void AirLayer(int32_t) {
    ToggleLayer(&G_mapAir, &G_NVRam.mapView, 7);
    InitScreenConfig();
    // Written after InitScreenConfig, so the key ends in the layers menu whatever that call does
    // to the path.
    G_menuPath = 642;
    LayerChanged();
}

void EngineLayer(int32_t) {
    // The engine layer has its bit in navSel, not in mapView or mapOpts like the other map layers.
    ToggleLayer(&G_mapEngine, &G_NVRam.navSel, 0);
    // The page follows the layer: switching it off on the map and engine page leads to the plain
    // map. Switching it on from the plain map leads back, provided the engine module is installed.
    // On other pages, or without the module, just the flag and its saved bit change.
    if (G_pageId == kPageMapEngine && G_mapEngine == 0) {
        G_pageId = kPageMap;
        InitScreenConfig();
    } else if (G_pageId == kPageMap && G_mapEngine == 1 && ModuleInstalled(MOD_ENG)) {
        G_pageId = kPageMapEngine;
        InitScreenConfig();
    }
    LayerChanged();
}

// The distance units, repaired to KTS/NM when out of range.
void NavUnitsKnobLabel(int n) {
    static const char* const kUnits[3] = {"KTS/NM", "MPH/SM", "KPH/KM"};
    // The repair happens while the label is drawn and protects the table index below. The mask
    // clears the top two bits of mapOpts and keeps the layer bits: 0xD4 becomes 0x14, with PVT
    // (bit 2) and INTS (bit 4) still set.
    if (G_navUnits < 0 || G_navUnits > 2) {
        G_navUnits = 0;
        G_NVRam.mapOpts = static_cast<uint8_t>(G_NVRam.mapOpts & ~0xC0);
    }
    SetSoftkeyLabel(n, kUnits[G_navUnits]);
}

// ---- weather layers, path 643 ----

void WeatherRedraw() {
    G_Wx.nexradChanged = 1;
    // The paint time is set back instead of to now, so a check of its age finds the picture old.
    G_Wx.nexradPaintTick = GetNowTicks() - kWxRedrawAgeTicks;
}

void NexradLayer(int32_t) {
    // The flag has to stay 0 or 1: the NXRD label tests for exactly 1, unlike the other layer
    // labels, which test for not 0.
    G_mapNxrd ^= 1;
    G_NVRam.mapView = WithBit(G_NVRam.mapView, 6, G_mapNxrd);
    WeatherRedraw();
    LayerChanged();
}

// The weather receiver; a device number out of range leaves the label as it was.
void WeatherDeviceLabel(int n) {
    switch (G_mapWeatherDevice) {
    case 0: SetSoftkeyLabel(n, "WX: OFF"); break;
    case 1: SetSoftkeyLabel(n, "WX: XM"); break;
    case 2: SetSoftkeyLabel(n, "WX: ADS-B"); break;
    default: break;
    }
}

void NextWeatherDevice(int32_t) {
    // Cycles 0 (off), 1 (XM), 2 (ADS-B) and back to 0.
    const int32_t device = (G_mapWeatherDevice + 1) % 3;
    G_mapWeatherDevice = device;
    // The low two bits of the device go into bits 6 and 7, and the lightning and winds bits 4 and
    // 5 survive: device 2 with 0x30 gives 0xB0. A third bit goes to wxOpts2; for devices 0 to 2 it
    // is 0, so that bit is cleared.
    G_NVRam.wxOpts = static_cast<uint8_t>((G_NVRam.wxOpts & 0x3F) | ((device & 0x03) << 6));
    G_NVRam.wxOpts2 = WithBit(G_NVRam.wxOpts2, 0, (device >> 2) & 1);
    // Weather decoded from the former receiver is dropped, and so are the marks on the airports,
    // so that neither passes for data of the new one.
    WX_ClearDecodedWeather();
    WeatherRedraw();
    WX_ClearAirportMarks();
    G_Wx.forceReload = 1;
    LayerChanged();
}

using menu::MenuPath;

// The nearest airports (62) and the FIND page (63) differ only in INFO, which
// acts also while blank: the map's info page opens nothing without an item.
constexpr MenuPath NearestOrFindMenu(int32_t path, menu::ActionFn info) {
    return {.path = path,
            .keys = {{.text = "RETURN", .action = CloseInfo},
                     {.text = "INFO", .shows = InfoOffered, .blank = " ", .action = info, .actsBlank = true},
                     {.text = "CHART", .action = Chart},
                     {.text = "STOPNAV", .action = StopNav},
                     {.text = "GOTO", .action = Goto}}};
}

// An airport's information, opened from 62 or 63.
constexpr MenuPath InfoMenu(int32_t path) {
    return {.path = path,
            .keys = {{.text = "RETURN", .action = InfoReturn},
                     {.text = "METAR", .action = Metar},
                     {.text = "CHART", .action = Chart},
                     {.text = "TAF", .action = Taf},
                     {.text = "GOTO", .action = Goto}}};
}

// A key's place in its list is its number: CHART is key 3 and GOTO key 5 in 62. Keys with a label
// function write their own text, for labels that depend on more than an on or off state. The
// conditions read the live variables, so a label follows its layer after a refresh.
constexpr MenuPath kMapMenus[] = {
    {.path = 6,
     .keys = {{.text = "RETURN", .shows = MapReturnShown, .blank = " ", .action = MapReturn, .actsBlank = true},
              {.text = "NRST", .action = OpenNearest},
              {.text = "-D->", .action = FindDestination},
              {.text = "SETTINGS", .action = OpenMapSettings},
              {.text = "CHECK", .action = Check}}},
    NearestOrFindMenu(62, NearestInfo),
    NearestOrFindMenu(63, FindInfo),
    InfoMenu(622),
    InfoMenu(632),
    {.path = 633,
     .keys = {{.text = "RETURN", .action = ChartReturn},
              {.text = " "},
              {.text = "PREV", .action = ChartPrev},
              {.text = "NEXT", .action = ChartNext},
              {.text = "GOTO", .action = Goto}}},
    {.path = 64,
     .keys = {{.text = "RETURN", .action = MapUp},
              {.text = "MORE", .action = OpenMapLayers},
              {.text = "TERR ON", .on = [] { return G_mapTerr != 0; }, .offText = "TERR OFF", .action = Terrain},
              {.text = "WX", .action = OpenWeatherLayers},
              {.label = MapSourceLabel, .action = NextMapSource}},
     .knob0 = NorthUpKnobLabel},
    {.path = 642,
     .keys = {{.text = "RETURN", .action = BackToMapSettings},
              {.text = "PVT ON", .on = [] { return G_mapPvt != 0; }, .offText = "PVT OFF",
               .action = LayerKey<&G_mapPvt, &NVRAM_RECORD::mapOpts, 2>},
              {.text = "INTS ON", .on = [] { return G_mapInts != 0; }, .offText = "INTS OFF",
               .action = LayerKey<&G_mapInts, &NVRAM_RECORD::mapOpts, 4>},
              {.text = "AIR ON", .on = [] { return G_mapAir != 0; }, .offText = "AIR OFF", .action = AirLayer},
              {.text = "ENGINE ON", .on = [] { return G_mapEngine != 0; }, .offText = "ENGINE OFF",
               .action = EngineLayer}},
     .knob0 = NavUnitsKnobLabel},
    {.path = 643,
     .keys = {{.text = "RETURN", .action = BackToMapSettings},
              {.text = "NXRD ON", .on = [] { return G_mapNxrd == 1; }, .offText = "NXRD OFF", .action = NexradLayer},
              {.text = "LGHT ON", .on = [] { return G_mapLght != 0; }, .offText = "LGHT OFF",
               .action = LayerKey<&G_mapLght, &NVRAM_RECORD::wxOpts, 4>},
              {.text = "WNDS ON", .on = [] { return G_mapWnds != 0; }, .offText = "WNDS OFF",
               .action = LayerKey<&G_mapWnds, &NVRAM_RECORD::wxOpts, 5>},
              {.label = WeatherDeviceLabel, .action = NextWeatherDevice}}},
};

}  // namespace

// Lets other code leave the chart exactly as the RETURN key does; the argument is ignored.
void router::LeaveChart() { ChartReturn(0); }

// The span points at the constexpr table, which lasts as long as the program, so callers may keep
// it.
std::span<const menu::MenuPath> menu::MapMenus() { return kMapMenus; }
