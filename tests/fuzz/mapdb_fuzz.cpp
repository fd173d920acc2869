// The map database as it comes from the card: the map file, whatever its
// bytes, through the start-up (header, identifier list and index, the default
// airport), the square loads around the data, the record loaders with their
// runways, frequencies, remarks and strings, both identifier searches, and the
// map layers (declutter, airports, navaids, intersections, obstacles,
// airspaces) and the background painters over what was loaded; then the
// flight plan, the data boxes and the range indication over navigation records,
// routes and plans made of the input's bytes, and the FIND page's searches
// over a knob script taken from the input's last bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "grl2/backend.h"
#include "grl2/grl2.h"
#include "grl2/grl2_tex.h"
#include "devices/navdata.h"
#include "mapdata/mapheader.h"
#include "mapdata/mapdb.h"
#include "map/mapinfo.h"
#include "map/maplayers.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "svn/flightdata_merge.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/screen.h"

namespace {

// The map's display lists in memory (no GL): the layers append to them.
void MapListsOnce() {
    static bool made = false;
    if (made) return;
    made = true;
    static GRL2_VERTEX drawVerts[3][60000];
    static GRL2_TEXVERTEX fontVerts[5][60000];
    GRL2_DRAW_LIST* draws[3] = {&G_drawListMap, &G_drawListMap2, &G_drawListMap3};
    GRL2_FONT_LIST* fonts[5] = {&G_fontListMap, &G_fontListMap2, &G_fontListMap3, &G_fontListMapSymbols,
                                &G_fontListMapTerrain};
    for (int i = 0; i < 3; ++i) GRL2_CreateDrawList(draws[i], drawVerts[i], 60000, 0, "fuzz");
    for (int i = 0; i < 5; ++i) GRL2_CreateFontList(fonts[i], fontVerts[i], 60000, 0, "fuzz", 0, GRL2_PROGRAM{});
    // The panels' per-frame lists.
    static GRL2_VERTEX panelVerts[4000];
    static GRL2_TEXVERTEX panelTextVerts[8000];
    GRL2_CreateDrawList(&G_drawList4, panelVerts, 4000, 0, "fuzz");
    GRL2_CreateFontList(&G_fontList4, panelTextVerts, 8000, 0, "fuzz", 0, GRL2_PROGRAM{});
    G_curFontList = &G_fontListMap;
}

// The panel lists before the next panel: cleared when new or past half full, since
// each clear zeroes the whole command table, which cost far more than the
// drawing of a page.
void ClearPanelLists() {
    const GRL2_DRAW_LIST& d = G_drawList4;
    const GRL2_FONT_LIST& f = G_fontList4;
    if (d.numcmds > 0 && d.numcmds < kGrl2MaxCmds / 2 && d.numverts < d.maxverts / 2 && f.numcmds < kGrl2MaxCmds / 2 &&
        f.numverts < f.maxverts / 2)
        return;
    GRL2_ClearDrawList(&G_drawList4);
    GRL2_ClearFontList(&G_fontList4);
}

// The FIND page driven by a knob script of up to 64 bytes from the input's
// end: turns of -4..+3 detents (each asks for a search, as the knob does),
// cursor moves, refreshes and new selections, then a last refresh.
void FindScripts(const uint8_t* data, size_t size) {
    MapListsOnce();
    const int32_t count = static_cast<int32_t>(G_mapHeader.identCount < kIdentMax ? G_mapHeader.identCount : 0);
    G_mapInfo.findIdent[0] = '\0';
    G_mapPageFlags |= 0x02;
    const size_t take = size < 64 ? size : 64;
    const uint8_t* script = data + (size - take);
    static auto scratch = std::make_unique<MAP_ITEM>();
    auto refresh = [] {
        ClearPanelLists();
        G_curFontList = &G_fontList4;
        MapFindPage();
        G_curFontList = &G_fontListMap;
    };
    for (size_t i = 0; i < take; ++i) {
        const uint8_t b = script[i];
        switch (b & 3) {
        case 0:
            MapInfoScroll(((b >> 2) & 7) - 4);
            G_mapPageFlags |= kMapFindPending;
            break;
        case 1: MapFindCursorMove((b & 4) != 0 ? 1 : -1); break;
        case 2: refresh(); break;
        default:
            if (count > 0) {
                char ident[9] = {};
                std::memcpy(ident, G_mapIdentList[(b >> 2) % count].ident, 8);
                MapLoadById(ident, scratch.get());
                G_mapSelItem = *scratch;
                G_mapInfo.findIdent[0] = '\0';
            }
            break;
        }
    }
    refresh();
}

// Every layer of the loaded squares at a few zoom levels, north-up and turned,
// and the vector painters over a block taken from the input's last bytes.
void DrawLayers(const uint8_t* data, size_t size) {
    MapListsOnce();
    const MAP_HEADER& h = G_mapHeader;
    G_mapRegion.x0 = 0, G_mapRegion.y0 = 0, G_mapRegion.x1 = 640, G_mapRegion.y1 = 460;
    G_mapRegion.cx = 320, G_mapRegion.cy = 230;
    const int64_t lat = (static_cast<int64_t>(h.latMin) * 262144) + 131072;
    const int64_t lon = (static_cast<int64_t>(h.lonMin) * 262144) + 131072;
    if (lat < -90LL * 262144 || lat > 90LL * 262144 || lon < -180LL * 262144 || lon > 180LL * 262144) return;
    G_mapView.centreLat = static_cast<int32_t>(lat);
    G_mapView.centreLon = static_cast<int32_t>(lon);
    MapBuildStatic();
    G_mapPvt = G_mapInts = 1;
    for (int zoom : {3, 7, 10}) {
        for (int32_t rotation : {0, 1234}) {
            MapZoom = zoom;
            G_mapOrient = rotation == 0 ? 2 : 0;
            G_mapRotation = rotation;
            G_mapRotationRad = rotation * 3.14159265f / 1800.0f;
            G_mapView.viewBox = MAP_BBOX{static_cast<int16_t>(h.lonMin * 180 - 200), static_cast<int16_t>(h.latMin * 180 - 200),
                                         static_cast<int16_t>(h.lonMin * 180 + 400), static_cast<int16_t>(h.latMin * 180 + 400)};
            MapSetTextureBox();
            for (GRL2_DRAW_LIST* l : {&G_drawListMap, &G_drawListMap2}) GRL2_ClearDrawList(l);
            for (GRL2_FONT_LIST* l : {&G_fontListMap, &G_fontListMap2, &G_fontListMapSymbols}) GRL2_ClearFontList(l);
            MapDrawObstacles();
            MapDrawNavaids();
            MapDrawIntersections();
            MapDeclutterAirports();
            MapDrawAirports();
            MapDrawAirspaces();
        }
    }
    // A vector block from the input: counts and records as they come.
    static VECTOR_BLOCK block;
    const size_t take = size < sizeof block ? size : sizeof block;
    std::memset(&block, 0, sizeof block);
    std::memcpy(&block, data + (size - take), take);
    static uint8_t image[3145728];
    G_mapTexJob.zoom = 7;
    G_mapTexJob.centreLat = G_mapView.centreLat;
    G_mapTexJob.centreLon = G_mapView.centreLon;
    G_mapTexJob.lonScale = G_mapLonScale;
    G_mapView.texBox = MAP_BBOX{-32768, -32768, 32767, 32767};
    MapPaintAreas(&block, image);
    MapPaintLines(&block, image);
    // The last rows of the relief.
    G_mapTexShown.reliefRow = 1020;
    MapPaintTerrain(image);
}

// The panel lists in memory (no GL).
void PanelListsOnce() {
    static bool made = false;
    if (made) return;
    made = true;
    static GRL2_VERTEX drawVerts[20000];
    static GRL2_TEXVERTEX fontVerts[20000];
    GRL2_CreateDrawList(&G_drawList4, drawVerts, 20000, 0, "fuzz4");
    GRL2_CreateFontList(&G_fontList4, fontVerts, 20000, 0, "fuzz4", 0, GRL2_PROGRAM{});
}

// Every information page and the runway diagram of an item: the one loaded
// from the file, then (withInput) the same item with its bytes taken from the
// input (counts, indexes, positions and weather records as they come), as an
// airport, a navaid and an intersection, with remark texts from the input.
void DrawInfoPages(const MAP_ITEM& loaded, const uint8_t* data, size_t size, bool withInput) {
    PanelListsOnce();
    GRL2_FONT_LIST* const remembered = G_curFontList;
    G_curFontList = &G_fontList4;
    const size_t textTake = size < sizeof G_mapRemarkText ? size : sizeof G_mapRemarkText;
    for (int variant = 0; variant < (withInput ? 4 : 1); ++variant) {
        G_mapSelItem = loaded;
        if (variant > 0) {
            const size_t take = size < sizeof(MAP_ITEM) ? size : sizeof(MAP_ITEM);
            std::memcpy(&G_mapSelItem, data, take);
            G_mapSelItem.itemKind = variant;
            std::memset(G_mapRemarkText, 0, sizeof G_mapRemarkText);
            std::memcpy(G_mapRemarkText, data + (size - textTake), textTake);
        }
        G_mapRegion.variant = variant & 1;
        G_mapEngine = variant >> 1;
        G_navUnits = variant == 2 ? 2 : 0;
        MapWrapRemarks(&G_mapSelItem);
        Map_InfoSetPageCounts(&G_mapSelItem);
        G_mapPageFlags |= kMapInfoOpen;
        for (int32_t page = -1; page <= G_mapInfo.pageCount && page <= kMapInfoPages; ++page) {
            ClearPanelLists();
            G_mapInfo.page = page;
            MapInfoDraw();
        }
        // Past the last runway every index draws as the last one (and as
        // none in the runway panel): one of them is enough.
        const int32_t runways = G_mapSelItem.airport.numRunways;
        const int32_t lastRunway = runways < 0 ? 0 : runways < kItemRunways ? runways : kItemRunways;
        for (int32_t runway = -1; runway <= lastRunway; ++runway) {
            ClearPanelLists();
            MapDrawRunwayDiagram(&G_mapSelItem, runway);
            MapDrawRunwayInfo(runway, &kMapInfoPanel, 366);
        }
        for (int32_t page = -1; page < 20; ++page) {
            ClearPanelLists();
            MapDrawFreqPage(page, &kMapInfoPanel, 366);
            MapDrawRemarkPage(page * 10, &kMapInfoPanel, 366);
        }
        // These panels draw the same whatever their page.
        ClearPanelLists();
        MapDrawMetar(0, &kMapInfoPanel, 366);
        MapDrawTaf(0, &kMapInfoPanel, 366);
        MapDrawAirportInfo(0, &kMapInfoPanel, 366);
    }
    G_mapPageFlags = 0;
    G_curFontList = remembered;
}

// The nearest-airport lists over the loaded squares from an own position, a
// heading and a variation taken from the input (any float, not-a-number too),
// with the panel shown and drawn, and a selection that may be past the list.
void RunNearest(const uint8_t* data, size_t size) {
    PanelListsOnce();
    float values[2] = {};
    std::memcpy(values, data, size < sizeof values ? size : sizeof values);
    uint32_t offset = 0;
    if (size >= 12) std::memcpy(&offset, data + 8, 4);
    const MAP_HEADER h = G_mapHeader;
    const int64_t lat = static_cast<int64_t>(h.latMin) * 262144 + (offset & 0x7FFFF);
    const int64_t lon = static_cast<int64_t>(h.lonMin) * 262144 + (offset >> 13);
    if (lat <= -90LL * 262144 || lat >= 90LL * 262144 || lon <= -180LL * 262144 || lon >= 180LL * 262144) return;
    G_mapHeader.ownLat = static_cast<int32_t>(lat);
    G_mapHeader.ownLon = static_cast<int32_t>(lon);
    G_FlightData.heading = values[0];
    G_FlightData.variation = values[1];
    G_mapPvt = static_cast<int32_t>(offset & 1);
    G_mapNearest.shown = 1;
    G_mapNearest.selected = static_cast<int32_t>(offset % 11) - 1;
    for (int pass = 0; pass < 2; ++pass) {
        MapUpdateNearest();
        G_mapNearestCopy = G_mapNearest;
        GRL2_ClearDrawList(&G_drawList4);
        GRL2_ClearFontList(&G_fontListMap);
        MapDrawNearestList(&G_mapNearestCopy);
        G_mapNearest.selected = 7;
    }
    G_navUnits = static_cast<int32_t>(offset % 3);
    MapDrawNearestList(&G_mapNearestCopy);
}

// The navigation record (source records with their routes, the selections and
// the five plans), the selected item and the page switches from the input's
// bytes, as they come; the plan layer, the data boxes and the range
// indication drawn over them on the map pages, north-up and track-up.
void DrawPlansAndBoxes(const uint8_t* data, size_t size) {
    MapListsOnce();
    auto take = [&](size_t offset, void* out, size_t n) {
        std::memset(out, 0, n);
        if (size == 0) return;
        const size_t at = offset % size, have = size - at < n ? size - at : n;
        std::memcpy(out, data + at, have);
    };
    take(0, &G_Nav, sizeof G_Nav);
    int32_t words[8];
    take(sizeof G_Nav, words, sizeof words);
    take(size / 2, &G_mapSelItem.navaid, sizeof G_mapSelItem.navaid);
    G_mapSelItem.itemKind = words[0] & 3;
    G_mapSelItem.navaidLoaded = 1;
    G_mapNearest.shown = words[1] & 1;
    G_mapPageFlags = static_cast<decltype(G_mapPageFlags)>(words[1] >> 1);
    G_navUnits = words[2];
    MapZoom = words[3];
    G_mapHeader.ownLat = words[4];
    G_mapHeader.ownLon = words[5];
    for (int i = 0; i < 3; ++i) {
        MAP_ITEM& item = G_navWptItems[i];
        item = {};
        item.itemKind = (words[6] >> (2 * i)) & 3;
        item.navaidLoaded = 1;
        const int32_t lat = static_cast<int32_t>(static_cast<uint32_t>(words[7]) + static_cast<uint32_t>(i));
        const int32_t lon = static_cast<int32_t>(static_cast<uint32_t>(words[4]) - static_cast<uint32_t>(i));
        item.navaid.lat = item.airport.lat = item.intersection.lat = lat;
        item.navaid.lon = item.airport.lon = item.intersection.lon = lon;
    }
    G_mapRegion.active = 1;
    for (int32_t page : {5, 8, 9}) {
        for (int32_t orient : {0, 2}) {
            G_pageId = page;
            G_mapOrient = orient;
            for (GRL2_DRAW_LIST* l : {&G_drawListMap, &G_drawListMap2, &G_drawListMap3}) GRL2_ClearDrawList(l);
            for (GRL2_FONT_LIST* l : {&G_fontListMap, &G_fontListMap3}) GRL2_ClearFontList(l);
            GRL2_SetCurFontList(&G_fontListMap);
            MapDrawFltPlan();
            MapDrawDataBoxes();
            MapDrawRangeRing();
        }
    }
    G_navUnits = 0;
    MapZoom = 7;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    static bool sideFiles = false;
    if (!sideFiles) {
        std::filesystem::create_directories(fuzz::Path("map"));
        uint8_t vector[16] = {3};
        uint8_t terrain[64] = {4};
        fuzz::WriteFile("map/QX2VECUS.QXM", vector, sizeof vector);
        fuzz::WriteFile("map/QX2TERUS.QXM", terrain, sizeof terrain);
        sideFiles = true;
    }
    fuzz::WriteFile("map/QX2MAPUS.QXM", data, size);
    ResetMapState();
    InstallMapHooks();
    MapInit();
    if (G_mapFileState != 0) return 0;

    // The squares of the south-west corner of the data, and one past the east edge.
    const MAP_HEADER h = G_mapHeader;
    for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 3; ++dx) {
            const int64_t lon = static_cast<int64_t>(h.lonMin) + dx, lat = static_cast<int64_t>(h.latMin) + dy;
            if (lon > INT32_MAX || lat > INT32_MAX) continue;
            MAP_SQUARE_HDR sh;
            if (MapLoadSquareHeader(static_cast<int32_t>(lon), static_cast<int32_t>(lat), &h, &sh))
                MapLoadSquare(static_cast<int32_t>(lon), static_cast<int32_t>(lat), &h, &G_mapCache[dx + 5 * dy], &sh);
        }
    }
    DrawLayers(data, size);
    RunNearest(data, size);
    DrawPlansAndBoxes(data, size);
    FindScripts(data, size);
    MAP_SQUARE_HDR east;
    if (h.lonMax < INT32_MAX && MapLoadSquareHeader(h.lonMax + 1, h.latMin, &h, &east)) abort();
    static auto item = std::make_unique<MAP_ITEM>();
    static auto texts = std::make_unique<char[]>(kRemarkBufSize);
    const int32_t count = static_cast<int32_t>(h.identCount < 24 ? h.identCount : 24);
    for (int32_t i = 0; i < count; ++i) {
        char ident[9] = {};
        std::memcpy(ident, G_mapIdentList[i].ident, 8);
        MapLoadById(ident, item.get());
        MapLoadAirport(i, item.get());
        MapLoadRunways(item.get(), &h);
        MapLoadFrequencies(item.get(), &h);
        MapLoadRemarks(item.get(), &h);
        MapLoadRemarkStrings(item.get(), texts.get());
        for (int r = 0; r < item->airport.numRunways && r < kItemRunways; ++r) {
            MapLoadRunwayName(item->runways[r].nameIndex);
            MapLoadSurfaceName(item->runways[r].surface);
            MapLoadMarkingName(item->runways[r].marking1);
            MapLoadIlsName(item->runways[r].ils2);
        }
        for (int f = 0; f < item->airport.numFreqs && f < kItemFreqs; ++f) {
            MapLoadFreqType(item->freqs[f].typeIndex);
            MapLoadFreqName(item->freqs[f].descIndex);
        }
        MapLoadCityName(item->airport.cityIndex);
        MapLoadStateName(item->airport.stateIndex);
        MapLoadAirportFromSquare(item.get(), &G_mapCache[i % 6 % 3 + 5 * (i % 6 / 3)], i % 300);
        MapFindIdent(ident);
        for (int32_t p = 0; p < 6; ++p) MapIdentNextChar(ident, p, (i & 1) ? 1 : -1);
        // The items made of the input's bytes are the same for every loaded item.
        if (i < 2) DrawInfoPages(*item, data, size, i == 0);
    }
    if (count == 0) {
        *item = MAP_ITEM{};
        DrawInfoPages(*item, data, size, true);
    }
    return 0;
}
